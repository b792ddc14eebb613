"""Finding and loading the tokenfile library: the search order, the ctypes
prototypes of its calls, and the lock that pairs a failing call with the
fetch of its message."""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import sys
import threading
from typing import TYPE_CHECKING, Callable, Dict, Iterable, Iterator, List, NoReturn, Optional, Tuple, Type, Union

from ._errors import TokenFileError

if TYPE_CHECKING:
    LibraryPath = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

LIBRARY_VARIABLE = "TOKENFILE_LIBRARY"

# Held around the fetch of the message that a failed call recorded, by the
# module and by hosts that make the raw calls, and around the loading.
# Reentrant, because a TokenFile collected while the lock is held closes its
# handle on the same thread.
lock = threading.RLock()

# lastErrorMessage() writes exactly 255 characters and no terminator when the
# message is that long; the extra one keeps the buffer terminated.
_MESSAGE_ROOM = 255


def _file_names() -> List[str]:
    """The library's file names that the loader may find on its own."""
    if sys.platform == "win32":
        return ["tokenfile.dll"]
    return ["libtokenfile.so.1", "libtokenfile.so"]


def _bundled() -> List[str]:
    """The library files that came inside this package."""
    folder = os.path.dirname(os.path.abspath(__file__))
    return [path for path in (os.path.join(folder, name) for name in _file_names())
            if os.path.exists(path)]


# The calls are __stdcall on 32-bit Windows, which ctypes calls through
# WinDLL; everywhere else there is one convention, CDLL's.
_LibraryKind: Type[ctypes.CDLL] = ctypes.CDLL
if sys.platform == "win32" and ctypes.sizeof(ctypes.c_void_p) == 4:
    _LibraryKind = ctypes.WinDLL


def _declare(raw: ctypes.CDLL) -> ctypes.CDLL:
    """Gives each call its exact argument and result types, so that ctypes
    converts and checks arguments instead of guessing."""
    c_int32 = ctypes.c_int32
    signatures = {
        "openFileHandle": [ctypes.c_wchar_p, ctypes.POINTER(c_int32)],
        "closeFileHandle": [c_int32],
        "getLine": [c_int32, ctypes.POINTER(ctypes.c_wchar), c_int32],
        "getInt": [c_int32, ctypes.POINTER(c_int32)],
        "getDouble": [c_int32, ctypes.POINTER(ctypes.c_double)],
        "lastErrorMessage": [ctypes.POINTER(ctypes.c_wchar)],
    }
    # A call that came later, which a library from before it lacks.
    later = {
        "openFileHandleWithEncoding": [ctypes.c_wchar_p, ctypes.c_wchar_p, ctypes.POINTER(c_int32)],
        # 1.2.0: the signed readers and where the reading stands.
        "getReal": [c_int32, ctypes.POINTER(ctypes.c_double)],
        "getInt64": [c_int32, ctypes.POINTER(ctypes.c_int64)],
        "getPosition": [c_int32, ctypes.POINTER(ctypes.c_int64), ctypes.POINTER(ctypes.c_int64)],
        "getEndOfData": [c_int32, ctypes.POINTER(c_int32)],
        # The array calls (1.2.0).
        "getInts": [c_int32, ctypes.POINTER(c_int32), c_int32, ctypes.POINTER(c_int32)],
        "getDoubles": [c_int32, ctypes.POINTER(ctypes.c_double), c_int32, ctypes.POINTER(c_int32)],
        "getReals": [c_int32, ctypes.POINTER(ctypes.c_double), c_int32, ctypes.POINTER(c_int32)],
        "getInt64s": [c_int32, ctypes.POINTER(ctypes.c_int64), c_int32, ctypes.POINTER(c_int32)],
    }
    for name, argtypes in signatures.items():
        function = getattr(raw, name)
        function.argtypes = argtypes
        function.restype = c_int32
    for name, argtypes in later.items():
        function = getattr(raw, name, None)
        if function is not None:
            function.argtypes = argtypes
            function.restype = c_int32
    return raw


class _ArrayCalls:
    """What reads an array of one item type: the array call, the single
    reader it repeats (for the probe at the end; see _file.py), and the
    library's calls that tell the end of the data and the position."""

    def __init__(self, code: str, array: Callable[..., int], single: Callable[..., int], value: type,
                 end_of_data: Optional[Callable[..., int]], position: Optional[Callable[..., int]]) -> None:
        self.code = code
        self.array = array
        self.single = single
        self.value = value
        self.end_of_data = end_of_data
        self.position = position


def _array_calls(unchecked: ctypes.CDLL) -> Dict[str, _ArrayCalls]:
    """The array calls that `unchecked` has, by the kind of number that
    TokenFile's methods name ("ints" for read_ints()), each with its array
    module's item code."""
    end_of_data = getattr(unchecked, "getEndOfData", None)
    position = getattr(unchecked, "getPosition", None)
    kinds = {
        "ints": ("i", "getInts", "getInt", ctypes.c_int32),
        "floats": ("d", "getDoubles", "getDouble", ctypes.c_double),
        "reals": ("d", "getReals", "getReal", ctypes.c_double),
        "int64s": ("q", "getInt64s", "getInt64", ctypes.c_int64),
    }
    calls = {}
    for kind, (code, array, single, value) in kinds.items():
        function = getattr(unchecked, array, None)
        if function is not None:
            calls[kind] = _ArrayCalls(code, function, getattr(unchecked, single), value, end_of_data, position)
    return calls


class Library:
    """The loaded library. ``raw`` holds the calls as ctypes functions,
    with errno (and on Windows GetLastError()) kept for ctypes.get_errno()
    (ctypes.get_last_error()) after each; ``path`` is what was handed to
    the loader."""

    path: str
    raw: ctypes.CDLL

    def __init__(self, path: str) -> None:
        self.path = path
        # A failed open leaves the system's reason where the platform keeps
        # it; ctypes saves it for the calling thread before anything else
        # can change it.
        self.raw = _declare(_LibraryKind(path, use_errno=True, use_last_error=True))
        # A second view of the same loaded library, for TokenFile's reads;
        # the loader hands out the same library again, not a second copy.
        unchecked = _LibraryKind(path)
        self._unchecked = (unchecked.getLine, unchecked.getInt, unchecked.getDouble)
        # The calls of 1.2.0, None in a library from before them.
        self._unchecked_signed = (getattr(unchecked, "getReal", None), getattr(unchecked, "getInt64", None))
        # The array calls and the calls that tell why their reading
        # stopped, by kind; a kind the library lacks is left out.
        self._array_calls = _array_calls(unchecked)

    def last_error(self) -> str:
        """The last recorded message, as lastErrorMessage() gives it."""
        # On one line, so that no interrupt comes between the block and the
        # giving back of the lock (the module's own locks are all taken so).
        with lock: return self._last_error()  # noqa: E701

    def fail(self) -> NoReturn:
        """Raises TokenFileError with the last recorded message."""
        raise TokenFileError(self.last_error())

    def _last_error(self) -> str:
        # The caller holds the lock.
        buffer = ctypes.create_unicode_buffer(_MESSAGE_ROOM + 1)
        self.raw.lastErrorMessage(buffer)
        return buffer.value


_loaded: Dict[str, Library] = {}
# The key under which the library found by the search is kept, so that the
# search (which may start programs) runs once.
_SEARCHED = "\0search"


def _search() -> Iterator[Tuple[str, str]]:
    """Where to look when no path is named: each place and how it came up."""
    for bundled in _bundled():
        yield bundled, "bundled"
    found = ctypes.util.find_library("tokenfile")
    if found:
        yield found, "found by ctypes.util.find_library"
    for name in _file_names():
        yield name, "the loader's search"


def _load(key: Optional[str], candidates: Callable[[], Iterable[Tuple[str, str]]],
          tried: List[str]) -> Optional[Library]:
    """The first of ``candidates()`` that loads, kept under its path (and
    under ``key``); None, and what failed in ``tried``, when none does. The
    search starts only when nothing is kept under ``key``. The caller holds
    the lock."""
    if key in _loaded:
        return _loaded[key]
    search = iter(candidates())
    try:
        for candidate, origin in search:
            library = _loaded.get(candidate)
            if library is None:
                try:
                    library = Library(candidate)
                except OSError as error:
                    tried.append("%s (%s): %s" % (candidate, origin, error))
                    continue
                _loaded[candidate] = library
            if key is not None:
                _loaded[key] = library
            return library
    finally:
        # The search ends here, not in the collector at some later moment.
        close = getattr(search, "close", None)
        if close is not None:
            close()
    return None


def load_library(path: Optional[LibraryPath] = None) -> Library:
    """Loads the library once per path and returns it as a Library.

    ``path`` names the library file; without it the variable
    TOKENFILE_LIBRARY is used, then the copy bundled in the package, then
    the system's usual search. Raises OSError naming what was tried when no
    library can be loaded."""
    key = None
    if path is not None:
        given = os.fsdecode(path)
        candidates: Callable[[], Iterable[Tuple[str, str]]] = lambda: [(given, "given")]  # noqa: E731
    elif os.environ.get(LIBRARY_VARIABLE):
        named = os.environ[LIBRARY_VARIABLE]
        candidates = lambda: [(named, "named by %s" % LIBRARY_VARIABLE)]  # noqa: E731
    else:
        key = _SEARCHED
        candidates = _search
    tried: List[str] = []
    with lock: library = _load(key, candidates, tried)  # noqa: E701  # on one line: see Library.last_error
    if library is not None:
        return library
    raise OSError("the tokenfile library could not be loaded; tried %s. Set %s to the "
                  "library file's path." % ("; ".join(tried), LIBRARY_VARIABLE))
