"""A catalogue of GPS receiver models, read from "receiver.ini".

The package calls the QELVAN32 library (QELVAN32.DLL on Windows,
libqelvan32.so elsewhere) through ctypes. The library reads its catalogue
when it is loaded, which happens on import; load() reads another folder's
receiver.ini (or the same file again) and free() releases the catalogue.

    >>> import qelvan32
    >>> qelvan32.load("examples")                # the folder of a receiver.ini
    0
    >>> r = qelvan32.find("model 12 a")          # case and blanks do not count
    >>> r.name, r.id, r.l2
    ('Model12A', 10, True)
    >>> qelvan32.blue_book(r.id).type
    'DUAL CARRIER PHASE PPS'
    >>> [a.text for a in qelvan32.aliases(r.id)]
    ['M12A', 'Model 12 A L2']

Lookups return a frozen record, or None when nothing matches; a disabled
receiver is returned too, with enabled=False. Several receivers may share
an id, and every lookup answers with the first in catalogue order. Ids are
16-bit: an id outside -32768..32767 finds nothing. Texts are matched without
regard to ASCII case and with every blank removed; a lookup by name uses at
most 19 characters of the text, by name or alias 39.

Texts are the catalogue's Windows-1252 text. A text argument must be a str
without NUL characters (ValueError otherwise); one that Windows-1252 cannot
write finds nothing.

Threads: queries may run from several threads at once; load() and free()
wait until running queries are done and hold further queries off until they
return. A walk (receivers(), home_receivers(), aliases(), manufacturers())
reads its whole answer at once, so a load() or free() in another thread
never breaks it: it gives the catalogue as it was when the walk began.

rinex() and sitelog() return the documents of "qelvan --json rinex" and
"qelvan --json sitelog", computed in this process by the tool's own code
(its library, installed beside this package's) on the catalogue in force:

    >>> qelvan32.load("examples/igs")            # the catalogue of the IGS names
    0
    >>> doc = qelvan32.rinex(["tests/data/rinex/georust__rinex__KOSG0010.95O.header.txt"],
    ...                      sitelogs="tests/data/sitelogs")
    >>> f = doc["files"][0]
    >>> f["status"], f["receiver"]["type"], f["match"]["name"]
    ('found', 'ROGUE SNR-8', 'ROGUE SNR-8')

The library is looked for in the installation this package belongs to (pip
puts it inside the package, cmake --install in the prefix's library folder),
else at the path in the environment variable QELVAN32_LIBRARY, else by the
system's library search; ImportError says where it looked.
"""

import ctypes
import json
import os
import warnings
from dataclasses import dataclass
from typing import Any, Dict, Iterable, Iterator, List, Optional, Tuple, Union

from . import _native, _tool
from ._guard import ReadersWriterLock

__all__ = [
    "Receiver", "Alias", "Manufacturer", "BlueBook", "ExtendedRows",
    "load", "free", "find", "by_name", "by_id", "by_old_id", "receivers", "home_receivers",
    "aliases", "manufacturers", "manufacturer", "blue_book", "extended_rows", "library_path",
    "rinex", "sitelog",
]

# library_path: the library file (or name) this package loaded.
_lib, library_path = _native.load_library()

# load() and free() have the catalogue alone; queries share it.
_lock = ReadersWriterLock()

# The folder load() last read (absolute), or None for the library's default
# catalogue, and whether free() has released it since: the tool's documents
# name and use the file in force. Both change only under the writing lock.
_loaded_folder: Optional[bytes] = None
_freed = False


@dataclass(frozen=True)
class Receiver:
    """One receiver model.

    id and old_id are 16-bit ids; manufacturer_id is 0 when the catalogue
    lists no manufacturer of that name; alias_count is the count the
    catalogue states, not the number of aliases stored; parms holds the ten
    observation parameters."""

    id: int
    old_id: int
    name: str
    manufacturer: str
    manufacturer_id: int
    enabled: bool
    l2: bool
    alias_count: int
    parms: Tuple[float, ...]


@dataclass(frozen=True)
class Alias:
    """Another name of a receiver: index is the N of its key "Alias<N>"."""

    receiver_id: int
    index: int
    text: str


@dataclass(frozen=True)
class Manufacturer:
    """A manufacturer: id is the number of its key in the catalogue's list."""

    id: int
    name: str


@dataclass(frozen=True)
class BlueBook:
    """A receiver as described for the NGS Blue Book."""

    receiver_id: int
    ngs_code: str
    manufacturer: str
    type: str
    model: str


Row = Tuple[float, float, float, float]
ExtendedRows = Tuple[Tuple[Row, ...], bool]
"""Ten rows of four extended parameters, and whether any row came from the
file (False: all ten are built-in values)."""


# ---- Arguments ------------------------------------------------------------------

def _int(value: object, what: str) -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError("%s must be an int, not %s" % (what, type(value).__name__))
    return value


def _id(value: object, what: str = "receiver_id") -> Optional[int]:
    """The id, or None when it lies outside the 16-bit range."""
    value = _int(value, what)
    return value if _native.ID_MIN <= value <= _native.ID_MAX else None


def _flag(value: object, what: str) -> int:
    if not isinstance(value, int):
        raise TypeError("%s must be a bool, not %s" % (what, type(value).__name__))
    return 1 if value else 0


def _text(value: object, what: str) -> Optional[bytes]:
    """The text in the catalogue's code page, or None when no catalogue
    text can equal it."""
    if not isinstance(value, str):
        raise TypeError("%s must be a str, not %s" % (what, type(value).__name__))
    if "\0" in value:
        raise ValueError("%s contains a NUL character" % what)
    return _native.encode(value)


def _folder(value: object) -> bytes:
    path = os.fspath(value)  # TypeError for anything but str, bytes and path objects
    if isinstance(path, str):
        # Paths are in the system's 8-bit code page.
        path = path.encode("mbcs") if os.name == "nt" else os.fsencode(path)
    if b"\0" in path:
        raise ValueError("folder contains a NUL byte")
    return path


# ---- Records --------------------------------------------------------------------

def _receiver(e: _native.ReceiverEntry) -> Receiver:
    return Receiver(
        id=e.id, old_id=e.oldId, name=_native.decode(e.name),
        manufacturer=_native.decode(e.manufacturer), manufacturer_id=e.manufacturerId,
        enabled=bool(e.flags & _native.FLAG_ENABLED), l2=bool(e.flags & _native.FLAG_L2),
        alias_count=e.aliasCount, parms=tuple(e.parms))


def _alias(e: _native.AliasEntry) -> Alias:
    return Alias(receiver_id=e.receiverId, index=e.index, text=_native.decode(e.text))


def _manufacturer(e: _native.ManufacturerEntry) -> Manufacturer:
    return Manufacturer(id=e.id, name=_native.decode(e.name))


def _ask(fn, entry: ctypes.Structure, *args) -> int:
    """Calls a query that fills entry (its last argument); its result code."""
    with _lock.reading():
        return fn(*args, ctypes.byref(entry))


def _ask_receiver(fn, *args) -> Optional[Receiver]:
    entry = _native.ReceiverEntry()
    return None if _ask(fn, entry, *args) == _native.NOT_FOUND else _receiver(entry)


# ---- Lifecycle ------------------------------------------------------------------

def load(folder: Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]", None] = None) -> int:
    """Rebuilds the catalogue from receiver.ini in folder ("" for the current
    folder; None reads the same file again). Returns 0 when the catalogue
    holds at least one receiver and one manufacturer, else 1. Waits for
    running queries; walks begun before it go on in the catalogue they
    began in."""
    global _loaded_folder, _freed
    path = None if folder is None else _folder(folder)
    with _lock.writing():
        status = int(_lib.qel_Initialize(path))
        if path is not None:
            _loaded_folder = os.path.abspath(path or b".")
        _freed = False
        return status


def free() -> None:
    """Releases the catalogue: queries find nothing, and rinex() and
    sitelog() raise OSError, until the next load()."""
    global _freed
    with _lock.writing():
        _lib.qel_Free()
        _freed = True


# ---- Receiver lookups ---------------------------------------------------------------

def find(text: str) -> Optional[Receiver]:
    """The first receiver whose name or one of whose aliases matches text."""
    key = _text(text, "text")
    return None if key is None else _ask_receiver(_lib.qel_GetReceiverEntryByNameOrAlias, key)


def by_name(text: str) -> Optional[Receiver]:
    """The first receiver whose name matches text (aliases do not count)."""
    key = _text(text, "text")
    return None if key is None else _ask_receiver(_lib.qel_GetReceiverEntryByName, key)


def by_id(id: int) -> Optional[Receiver]:
    """The first receiver with that id."""
    value = _id(id, "id")
    return None if value is None else _ask_receiver(_lib.qel_GetReceiverEntryById, value)


def by_old_id(old_id: int, l2: bool) -> Optional[Receiver]:
    """The home manufacturer's first receiver with that old id and with
    (l2 true) or without the L2 flag."""
    value = _id(old_id, "old_id")
    want = _flag(l2, "l2")
    return None if value is None else _ask_receiver(_lib.qel_GetReceiverEntryByOldCVRId, value, want)


# ---- Walks --------------------------------------------------------------------------

def _collect(step, entry: ctypes.Structure, record) -> list:
    """Every record of a walk, read in one go under the guard: step(cursor,
    entry) calls the walk's function, record makes the record of an entry."""
    cursor = ctypes.c_void_p()
    out = []
    with _lock.reading():
        while step(ctypes.byref(cursor), ctypes.byref(entry)) != _native.NOT_FOUND:
            out.append(record(entry))
    return out


def _walk(fn, include_disabled: int) -> Iterator[Receiver]:
    """The receivers the walk fn gives, all read when the iteration starts."""
    yield from _collect(lambda cursor, entry: fn(cursor, entry, include_disabled),
                        _native.ReceiverEntry(), _receiver)


def receivers(include_disabled: bool = False) -> Iterator[Receiver]:
    """The receivers in catalogue order; disabled ones only when asked for.
    The whole walk is read when its iteration starts: a load() or free()
    meanwhile, from any thread, changes nothing in it."""
    return _walk(_lib.qel_GetNextReceiverEntry, _flag(include_disabled, "include_disabled"))


def home_receivers(include_disabled: bool = False) -> Iterator[Receiver]:
    """The home manufacturer's receivers in catalogue order, read as
    receivers() reads them."""
    return _walk(_lib.qel_GetNextCVRReceiverEntry, _flag(include_disabled, "include_disabled"))


def aliases(receiver_id: int) -> List[Alias]:
    """The aliases of the first receiver with that id, in key order: a list
    read from one catalogue, whatever load() or free() runs meanwhile."""
    value = _id(receiver_id)
    if value is None:
        return []
    return _collect(lambda cursor, entry: _lib.qel_GetNextAliasEntry(value, cursor, entry),
                    _native.AliasEntry(), _alias)


def manufacturers() -> List[Manufacturer]:
    """The manufacturers in catalogue order: a list read from one catalogue,
    whatever load() or free() runs meanwhile."""
    return _collect(_lib.qel_GetNextManufacturerEntry, _native.ManufacturerEntry(), _manufacturer)


# ---- Details ----------------------------------------------------------------------

def manufacturer(name_or_id: Union[str, int]) -> Optional[Manufacturer]:
    """The first manufacturer with that name (a str, matched as receiver
    names are, at most 19 characters) or that id (an int)."""
    entry = _native.ManufacturerEntry()
    if isinstance(name_or_id, str):
        key = _text(name_or_id, "name_or_id")
        if key is None:
            return None
        fn, arg = _lib.qel_GetManufacturerEntryByName, key
    else:
        if isinstance(name_or_id, bool) or not isinstance(name_or_id, int):
            raise TypeError("name_or_id must be a str or an int, not %s" % type(name_or_id).__name__)
        arg = _id(name_or_id, "name_or_id")
        if arg is None:
            return None
        fn = _lib.qel_GetManufacturerEntryById
    return None if _ask(fn, entry, arg) == _native.NOT_FOUND else _manufacturer(entry)


def blue_book(receiver_id: int) -> Optional[BlueBook]:
    """The Blue Book descriptors of the first receiver with that id."""
    value = _id(receiver_id)
    if value is None:
        return None
    e = _native.BlueBookEntry()
    if _ask(_lib.qel_GetBlueBookEntryById, e, value) == _native.NOT_FOUND:
        return None
    return BlueBook(receiver_id=e.receiverId, ngs_code=_native.decode(e.ngsCode),
                    manufacturer=_native.decode(e.manufacturer), type=_native.decode(e.type),
                    model=_native.decode(e.model))


def extended_rows(receiver_id: int) -> Optional[ExtendedRows]:
    """The ten rows of four extended parameters of the first receiver with
    that id, and whether any of them came from the file."""
    value = _id(receiver_id)
    if value is None:
        return None
    e = _native.ExtendedObsParms()
    rc = _ask(_lib.qel_GetExtendedObsParms, e, value)
    if rc == _native.NOT_FOUND:
        return None
    rows = tuple(tuple(row) for row in e.rows)
    return rows, rc != _native.NO_ROWS


# ---- The tool's documents ---------------------------------------------------------

PathArg = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


def _paths(paths: Union[PathArg, Iterable[PathArg]], what: str) -> List[bytes]:
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    out = []
    for p in paths:
        path = _tool.path_argument(p, what)
        if path == b"-":
            raise ValueError("%s: '-' (standard input) is not read here; name the file" % what)
        out.append(path)
    return out


def _option(name: bytes, value: Optional[PathArg], what: str) -> List[bytes]:
    return [] if value is None else [name, _tool.path_argument(value, what)]


def _document(command: List[bytes]) -> Dict[str, Any]:
    """Runs "qelvan --json COMMAND" on the catalogue in force: the folder
    load() last read is read again (as the tool's --dir reads it), so the
    document names the file it was answered from."""
    result = None
    with _lock.reading():
        if _loaded_folder is None and not _freed:
            # The library's default catalogue: read as it is, beside queries.
            result = _tool.run(library_path, [b"--json"] + command)
    if result is None:
        with _lock.writing():
            if _freed:
                raise OSError("no catalogue: free() released it; load() one first")
            folder = [] if _loaded_folder is None else [b"--dir", _loaded_folder]
            result = _tool.run(library_path, [b"--json"] + folder + command)
    status, refused, out, err = result
    text = _tool.message(err) or "qelvan exited with status %d and wrote nothing" % status
    if refused:
        raise ValueError(text)
    if not out.strip():
        raise OSError(text)
    for line in err.decode("utf-8", "replace").splitlines():
        if line.strip():
            warnings.warn(line[len("qelvan: "):] if line.startswith("qelvan: ") else line,
                          RuntimeWarning, stacklevel=3)
    return json.loads(out.decode("utf-8", "surrogateescape"))


def rinex(paths: Union[PathArg, Iterable[PathArg]], *, sitelogs: Optional[PathArg] = None,
          igs: Optional[PathArg] = None, atx: Optional[PathArg] = None,
          jobs: Optional[int] = None) -> Dict[str, Any]:
    """The document "qelvan --json rinex" prints for these arguments (never
    --fix): how the receivers the RINEX observation files name resolve in
    the catalogue in force. paths: files, or folders to search; sitelogs: a
    folder of IGS site logs to check each header against (--sitelogs); igs:
    the IGS table (--igs); atx: an ANTEX file (--atx); jobs: files read at
    once (--jobs; default the machine's cores). A file that cannot be read
    is an error inside the document; the tool's warnings are issued as
    RuntimeWarning. Raises ValueError for arguments the tool refuses and
    OSError when it reports no document (a table, folder or catalogue that
    cannot be read), each with the tool's message."""
    command = [b"rinex"]
    command += _option(b"--sitelogs", sitelogs, "sitelogs")
    command += _option(b"--igs", igs, "igs")
    command += _option(b"--atx", atx, "atx")
    if jobs is not None:
        command += [b"--jobs", str(_int(jobs, "jobs")).encode()]
    return _document(command + [b"--"] + _paths(paths, "paths"))


def sitelog(paths: Union[PathArg, Iterable[PathArg]], *, igs: Optional[PathArg] = None,
            atx: Optional[PathArg] = None) -> Dict[str, Any]:
    """The document "qelvan --json sitelog" prints for these arguments: the
    receiver and antenna blocks of IGS site logs (ASCII or GeodesyML), each
    receiver type resolved in the catalogue in force; igs and atx as for
    rinex(). Raises as rinex() does."""
    command = [b"sitelog"] + _option(b"--igs", igs, "igs") + _option(b"--atx", atx, "atx")
    return _document(command + [b"--"] + _paths(paths, "paths"))
