"""The native library: where it is found, its records and its functions.

Everything here mirrors qelvan32.h; the public interface is in __init__.
"""

import ctypes
import ctypes.util
import os
import sys
from typing import List, Optional, Tuple

#: The environment variable that names the library file.
LIBRARY_VARIABLE = "QELVAN32_LIBRARY"

# Result codes.
FOUND = 0
DISABLED = 3
NO_ROWS = 6
NOT_FOUND = -1

# Bits of ReceiverEntry.flags.
FLAG_ENABLED = 0x0001
FLAG_L2 = 0x0100

# Ids are 16-bit signed values.
ID_MIN = -32768
ID_MAX = 32767

_c_short = ctypes.c_int16
_c_uint = ctypes.c_uint32


class ReceiverEntry(ctypes.Structure):
    _fields_ = [
        ("id", _c_short),
        ("oldId", _c_short),
        ("flags", _c_uint),
        ("aliasCount", _c_short),
        ("name", ctypes.c_ubyte * 20),
        ("manufacturerId", _c_short),
        ("manufacturer", ctypes.c_ubyte * 20),
        ("reserved1", ctypes.c_ubyte * 4),
        ("parms", ctypes.c_double * 10),
    ]


class AliasEntry(ctypes.Structure):
    _fields_ = [
        ("receiverId", _c_short),
        ("index", _c_short),
        ("text", ctypes.c_ubyte * 40),
    ]


class ManufacturerEntry(ctypes.Structure):
    _fields_ = [
        ("id", _c_short),
        ("name", ctypes.c_ubyte * 20),
    ]


class BlueBookEntry(ctypes.Structure):
    _fields_ = [
        ("receiverId", _c_short),
        ("ngsCode", ctypes.c_ubyte * 4),
        ("manufacturer", ctypes.c_ubyte * 20),
        ("type", ctypes.c_ubyte * 24),
        ("model", ctypes.c_ubyte * 10),
    ]


class ExtendedObsParms(ctypes.Structure):
    _fields_ = [
        ("receiverId", _c_short),
        ("reserved1", ctypes.c_ubyte * 6),
        ("rows", (ctypes.c_double * 4) * 10),
    ]


# The layouts are part of the interface: a mismatch stops the import rather
# than corrupting memory later.
for _record, _size, _last, _offset in (
    (ReceiverEntry, 136, "parms", 56),
    (AliasEntry, 44, "text", 4),
    (ManufacturerEntry, 22, "name", 2),
    (BlueBookEntry, 60, "model", 50),
    (ExtendedObsParms, 328, "rows", 8),
):
    if ctypes.sizeof(_record) != _size or getattr(_record, _last).offset != _offset:
        raise ImportError("qelvan32: %s is not laid out as the library's" % _record.__name__)

# ---- Text ---------------------------------------------------------------------

# The catalogue's texts are Windows-1252. The five bytes that code page leaves
# undefined stand for the control characters of the same value, as the
# Windows conversion functions have it, so that every byte decodes and every
# decoded text encodes back to its bytes.
_DECODE = []
for _b in range(256):
    try:
        _DECODE.append(bytes([_b]).decode("cp1252"))
    except UnicodeDecodeError:
        _DECODE.append(chr(_b))
_ENCODE = {ord(_c): _b for _b, _c in enumerate(_DECODE)}


def decode(field) -> str:
    """A fixed-width text field as a str: up to its first zero byte, or its
    whole width when it holds none."""
    data = bytes(field).split(b"\0", 1)[0]
    try:
        return data.decode("cp1252")
    except UnicodeDecodeError:
        return "".join(_DECODE[b] for b in data)


def encode(text: str) -> Optional[bytes]:
    """The text in the catalogue's code page, or None when it holds a
    character that the code page cannot represent (no catalogue text can
    then equal it)."""
    try:
        return text.encode("cp1252")
    except UnicodeEncodeError:
        try:
            return bytes(_ENCODE[ord(c)] for c in text)
        except KeyError:
            return None


# ---- Finding the library ----------------------------------------------------------

_FUNCTIONS = (
    # name, result, arguments
    ("qel_GetNextReceiverEntry", [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]),
    ("qel_GetNextAliasEntry", [_c_short, ctypes.c_void_p, ctypes.c_void_p]),
    ("qel_GetNextManufacturerEntry", [ctypes.c_void_p, ctypes.c_void_p]),
    ("qel_GetReceiverEntryById", [_c_short, ctypes.c_void_p]),
    ("qel_GetReceiverEntryByName", [ctypes.c_char_p, ctypes.c_void_p]),
    ("qel_GetReceiverEntryByNameOrAlias", [ctypes.c_char_p, ctypes.c_void_p]),
    ("qel_GetReceiverEntryByOldCVRId", [_c_short, ctypes.c_int, ctypes.c_void_p]),
    ("qel_GetManufacturerEntryByName", [ctypes.c_char_p, ctypes.c_void_p]),
    ("qel_GetManufacturerEntryById", [_c_short, ctypes.c_void_p]),
    ("qel_GetNextCVRReceiverEntry", [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]),
    ("qel_GetBlueBookEntryById", [_c_short, ctypes.c_void_p]),
    ("qel_GetExtendedObsParms", [_c_short, ctypes.c_void_p]),
    ("qel_Initialize", [ctypes.c_char_p]),
    ("qel_Free", []),
)

_WINDOWS = sys.platform == "win32"
_SYSTEM_NAME = "QELVAN32" if _WINDOWS else "qelvan32"


def _installed_path() -> Optional[str]:
    """The library the installation names in _installed.py (inside the
    package or in the prefix's library folder), or None when the package
    runs from the source tree."""
    try:
        from . import _installed  # written by the installation
    except ImportError:
        return None
    return os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                         _installed.LIBRARY))


def _open(path: str):
    # 32-bit Windows exports __stdcall functions; elsewhere there is one
    # calling convention.
    if _WINDOWS and ctypes.sizeof(ctypes.c_void_p) == 4:
        return ctypes.WinDLL(path)
    return ctypes.CDLL(path)


def _candidates() -> List[Tuple[str, Optional[str]]]:
    """Where to look, in order: pairs of what the place is and the path or
    name it gives (None when it gives none)."""
    return [
        ("the installed library", _installed_path()),
        (LIBRARY_VARIABLE, os.environ.get(LIBRARY_VARIABLE) or None),
        ("the system search for %r" % _SYSTEM_NAME, ctypes.util.find_library(_SYSTEM_NAME)),
    ]


def load_library():
    """Loads the library from the first place that has it and declares its
    functions; ImportError names every place tried and why it failed."""
    tried = []
    for place, path in _candidates():
        if path is None:
            tried.append("%s: none" % place)
            continue
        try:
            lib = _open(path)
        except OSError as e:
            tried.append("%s: %s: %s" % (place, path, e))
            continue
        for name, argtypes in _FUNCTIONS:
            try:
                fn = getattr(lib, name)
            except AttributeError:
                raise ImportError("qelvan32: %s (%s) lacks the export %s" % (path, place, name)) from None
            fn.argtypes = argtypes
            fn.restype = ctypes.c_int
        return lib, path
    raise ImportError("qelvan32: cannot load the QELVAN32 library; looked at " + "; ".join(tried))
