"""The qelvan tool's command line, run in this process through its one entry
point, qelvan_run, in the tool's shared library beside the library this
package loaded."""

import ctypes
import os
from typing import List, Optional, Tuple

# void (*)(void* context, const char* bytes, size_t size)
_SINK = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.POINTER(ctypes.c_char), ctypes.c_size_t)

_entry = None


def _tool_path(library_path: str) -> str:
    """The tool's library: the one the installation names, else the one
    beside the library this package loaded (the build tree's)."""
    try:
        from . import _installed  # written by the installation
        named = getattr(_installed, "TOOL", None)
    except ImportError:
        named = None
    if named:
        return os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), named))
    folder = os.path.dirname(library_path)
    return os.path.join(folder, "libqelvan_tool.so") if folder else "libqelvan_tool.so"


def _load(library_path: str):
    global _entry
    if _entry is None:
        path = _tool_path(library_path)
        try:
            lib = ctypes.CDLL(path)
            entry = lib.qelvan_run
        except (OSError, AttributeError) as e:
            raise OSError("qelvan32: cannot load the qelvan tool's library %s: %s" % (path, e)) from None
        entry.argtypes = [ctypes.c_int, ctypes.POINTER(ctypes.c_char_p), _SINK, _SINK, ctypes.c_void_p,
                          ctypes.POINTER(ctypes.c_int)]
        entry.restype = ctypes.c_int
        _entry = entry
    return _entry


def run(library_path: str, arguments: List[bytes]) -> Tuple[int, bool, bytes, bytes]:
    """Runs "qelvan ARGUMENTS...": the exit status, whether the line was
    refused before a command ran, and what went to standard output and
    standard error."""
    entry = _load(library_path)
    out: List[bytes] = []
    err: List[bytes] = []
    # The pieces are copied out while the call runs: the bytes are the tool's.
    out_sink = _SINK(lambda _, data, size: out.append(ctypes.string_at(data, size)))
    err_sink = _SINK(lambda _, data, size: err.append(ctypes.string_at(data, size)))
    argv = (ctypes.c_char_p * (len(arguments) + 2))(b"qelvan", *arguments, None)
    refused = ctypes.c_int(0)
    status = entry(len(arguments) + 1, argv, out_sink, err_sink, None, ctypes.byref(refused))
    return status, bool(refused.value), b"".join(out), b"".join(err)


def path_argument(value: object, what: str) -> bytes:
    """A path as the tool takes it: bytes in the system's encoding."""
    try:
        path = os.fspath(value)
    except TypeError:
        raise TypeError("%s must be a path (str, bytes or os.PathLike), not %s"
                        % (what, type(value).__name__)) from None
    if isinstance(path, str):
        path = path.encode("mbcs") if os.name == "nt" else os.fsencode(path)
    if b"\0" in path:
        raise ValueError("%s contains a NUL byte" % what)
    return path


def message(err: bytes) -> Optional[str]:
    """The tool's error: its last line on standard error, without the
    program's name."""
    lines = [line for line in err.decode("utf-8", "replace").splitlines() if line.strip()]
    if not lines:
        return None
    text = lines[-1]
    return text[len("qelvan: "):] if text.startswith("qelvan: ") else text
