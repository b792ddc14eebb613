"""Read plain text files line by line and number by number through the
tokenfile shared library.

    import tokenfile

    with tokenfile.open("data.txt") as f:
        title = f.read_line()       # "numbers\\n", or None at the end
        count = f.read_int()        # 12
        scale = f.read_float()      # 3.25
        for line in f:              # the remaining lines, line feeds kept
            ...

Errors keep the library's own text in ``message`` (for example
"Digit expected\\n") and are all TokenFileError, which also fits Python's
own hierarchy:

- a file that cannot be opened raises OpenError, an OSError
  (FileNotFoundError when the path does not exist, IsADirectoryError for a
  directory), as the built-in open() does;
- a number that is not there raises NumberError, a ValueError, as int("x")
  does. A number read at the end of the file fails so too ("Digit expected\\n"
  first, "error reading file" after that).

The end of the file is not an exception for lines: read_line() returns None,
readline() returns "" and iteration stops. Bytes that do not decode end the
reading as the end of the file does: the lines before them are read, then
iteration stops without an error, since the library reports both alike.

Threads: calls through this module take one lock for the whole process
(``tokenfile.lock``), held across each library call and the fetch of its
message. The library keeps one handle table and one message for the process
and has no locks of its own, so this makes the module safe to use from any
number of threads: every failure carries its own message, and threads that
share one TokenFile each get different items, every item exactly once. The
lock does not cover code that calls the library without this module: the
raw calls of ``Library.raw`` (take ``tokenfile.lock`` around them), or
another module or host in the same process that loads the library itself.

The library is found in this order: the path given to load_library() or to
open(); the file named by the environment variable TOKENFILE_LIBRARY; the
copy bundled in this package, when it was built with one; then the system's
usual search for "tokenfile" (ctypes.util.find_library, then the plain file
name, which the loader looks up on its own path).
"""

from __future__ import annotations

import ctypes
import ctypes.util
import errno
import os
import sys
import threading
import warnings
from typing import TYPE_CHECKING, Dict, Iterable, Iterator, List, NoReturn, Optional, Tuple, Union

from ._version import __version__

if TYPE_CHECKING:
    FileName = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
    LibraryPath = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

# open() is left out so that a star import cannot hide the built-in one.
__all__ = [
    "Library",
    "NumberError",
    "OpenError",
    "TokenFile",
    "TokenFileError",
    "load_library",
    "lock",
]

LIBRARY_VARIABLE = "TOKENFILE_LIBRARY"

# Serializes every call of the library made through this module. Reentrant,
# because a TokenFile collected while the lock is held closes its handle on
# the same thread.
lock = threading.RLock()
# Bound once: the reads take the lock with these, which is quicker than
# "with lock".
_acquire = lock.acquire
_release = lock.release

# lastErrorMessage() writes exactly 255 characters and no terminator when the
# message is that long; the extra one keeps the buffer terminated.
_MESSAGE_ROOM = 255

# Lines are read this many characters at a time.
_LINE_PIECE = 4096
# Between calls a line buffer holds no NUL, so after a call the last NUL in
# it is the library's terminator, even when the line itself holds NULs.
_NO_NUL = "\x01"
# The buffer seen as integers of the size of wchar_t, holding ord(_NO_NUL).
_UNIT_CODE = "H" if ctypes.sizeof(ctypes.c_wchar) == 2 else "I"
_NO_NUL_UNIT = ord(_NO_NUL)
_LINE_FILL = (ctypes.c_wchar * _LINE_PIECE)(*(_NO_NUL * _LINE_PIECE))


class TokenFileError(Exception):
    """A call of the library failed; ``message`` is the library's text,
    exactly as lastErrorMessage() gives it (at most 255 characters), and
    str() of the error the same without a final line feed."""

    message: str

    def __init__(self, message: str) -> None:
        super().__init__(message.rstrip("\n"))
        self.message = message

    def __str__(self) -> str:
        return str(self.args[0])


class OpenError(TokenFileError, OSError):
    """A file could not be opened. ``filename`` is the name as given;
    ``errno`` is ENOENT or EISDIR where the path shows why, else None."""

    def __init__(self, message: str, filename: object = None, code: Optional[int] = None) -> None:
        TokenFileError.__init__(self, message)
        self.errno = code  # type: ignore[assignment]  # None as in OSError's own
        self.strerror = str(self)
        self.filename = filename


class _NotFoundError(OpenError, FileNotFoundError):
    pass


class _IsADirectoryError(OpenError, IsADirectoryError):
    pass


class NumberError(TokenFileError, ValueError):
    """read_int() or read_float() found no number where one should start,
    or the file had ended before."""


def _open_error(message: str, name: object, path: str) -> OpenError:
    """The OpenError for a failed open of ``path``: a FileNotFoundError when
    nothing is there, an IsADirectoryError for a directory."""
    try:
        if os.path.isdir(path):
            return _IsADirectoryError(message, name, errno.EISDIR)
        if not os.path.lexists(path):
            return _NotFoundError(message, name, errno.ENOENT)
    except (OSError, ValueError):
        pass
    return OpenError(message, name)


def _file_names() -> List[str]:
    """The library's file names that the loader may find on its own."""
    if sys.platform == "win32":
        return ["tokenfile.dll"]
    if sys.platform == "darwin":
        return ["libtokenfile.dylib"]
    return ["libtokenfile.so.1", "libtokenfile.so"]


def _bundled() -> List[str]:
    """The library files that came inside this package."""
    folder = os.path.dirname(os.path.abspath(__file__))
    return [path for path in (os.path.join(folder, name) for name in _file_names())
            if os.path.exists(path)]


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
    for name, argtypes in signatures.items():
        function = getattr(raw, name)
        function.argtypes = argtypes
        function.restype = c_int32
    return raw


class Library:
    """The loaded library. ``raw`` holds the six calls as ctypes functions
    (calling them directly bypasses ``tokenfile.lock``); ``path`` is what
    was handed to the loader."""

    path: str
    raw: ctypes.CDLL

    def __init__(self, path: str) -> None:
        self.path = path
        self.raw = _declare(ctypes.CDLL(path))
        # A second view of the same loaded library, for TokenFile's reads;
        # the loader hands out the same library again, not a second copy.
        unchecked = ctypes.CDLL(path)
        self._unchecked = (unchecked.getLine, unchecked.getInt, unchecked.getDouble)

    def last_error(self) -> str:
        """The last recorded message, as lastErrorMessage() gives it."""
        with lock:
            return self._last_error()

    def fail(self) -> NoReturn:
        """Raises TokenFileError with the last recorded message."""
        raise TokenFileError(self.last_error())

    def _last_error(self) -> str:
        # The caller holds the lock since the call that failed.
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


def load_library(path: Optional[LibraryPath] = None) -> Library:
    """Loads the library once per path and returns it as a Library.

    ``path`` names the library file; without it the variable
    TOKENFILE_LIBRARY is used, then the copy bundled in the package, then
    the system's usual search. Raises OSError naming what was tried when no
    library can be loaded."""
    key = None
    if path is not None:
        candidates: Iterable[Tuple[str, str]] = [(os.fsdecode(path), "given")]
    elif os.environ.get(LIBRARY_VARIABLE):
        candidates = [(os.environ[LIBRARY_VARIABLE], "named by %s" % LIBRARY_VARIABLE)]
    else:
        key = _SEARCHED
        candidates = _search()
    tried = []
    with lock:
        if key in _loaded:
            return _loaded[key]
        for candidate, origin in candidates:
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
    raise OSError("the tokenfile library could not be loaded; tried %s. Set %s to the "
                  "library file's path." % ("; ".join(tried), LIBRARY_VARIABLE))


def _closed() -> ValueError:
    return ValueError("I/O operation on closed tokenfile.TokenFile")


class TokenFile:
    """An open file of the library. Use it as a context manager, or call
    close() when done; iteration gives the remaining lines. An object
    collected while still open closes its handle and warns with a
    ResourceWarning, as Python's own files do."""

    _handle: Optional[int] = None
    name: FileName
    """The name as given to open()."""

    def __init__(self, name: FileName, library: Union[Library, LibraryPath, None] = None) -> None:
        if not isinstance(library, Library):
            library = load_library(library)
        self._library = library
        raw = library.raw
        # The reads call the library through functions without declared
        # argument types: they pass exactly the C types (a 32-bit handle, a
        # buffer and its size, a pointer made by byref) and skip the checks
        # and conversions that ctypes makes for declared ones, which take as
        # long as the call itself. Each file binds them once.
        self._getLine, self._getInt, self._getDouble = library._unchecked
        self._line: Optional[ctypes.Array[ctypes.c_wchar]] = None
        self._int = ctypes.c_int32(0)
        self._int_ref = ctypes.byref(self._int)
        self._real = ctypes.c_double(0.0)
        self._real_ref = ctypes.byref(self._real)
        self.name = os.fspath(name)
        path = os.fsdecode(self.name)
        if "\0" in path:
            # The library would open the name up to the NUL: another file.
            raise ValueError("embedded null character in the file name")
        handle = ctypes.c_int32(-1)
        with lock:
            if raw.openFileHandle(path, ctypes.byref(handle)):
                self._handle = handle.value
                return
            message = library._last_error()
        raise _open_error(message, self.name, path)

    @property
    def handle(self) -> Optional[int]:
        """The library's handle, for the raw calls; None once closed."""
        return self._handle

    @property
    def library(self) -> Library:
        return self._library

    @property
    def closed(self) -> bool:
        return self._handle is None

    def read_line(self) -> Optional[str]:
        """The next line with its line feed (the last line may lack one),
        or None at the end of the file, after a read error or at bytes that
        do not decode. Lines of any length come back whole."""
        try:
            return self.__next__()
        except StopIteration:
            return None

    def __next__(self) -> str:
        # Iteration is the common way to read lines, so the work is done
        # here and read_line() calls this.
        _acquire()
        try:
            handle = self._handle
            if handle is None:
                raise _closed()
            buffer = self._line
            if buffer is None:
                buffer = self._new_line_buffer()
            read = self._getLine(handle, buffer, _LINE_PIECE)
            if read:
                line = buffer.value
                if line[-1:] == "\n":
                    # The usual line: whole in one piece, and no NUL in it,
                    # since the first NUL is where it ends. Its terminator
                    # goes, through the quicker view of the buffer.
                    self._line_units[len(line)] = _NO_NUL_UNIT
                    return line
            rest = self._read_pieces(handle, buffer, read)
        finally:
            _release()
        if rest is None:
            raise StopIteration
        return rest

    def _new_line_buffer(self) -> ctypes.Array[ctypes.c_wchar]:
        buffer = self._line = (ctypes.c_wchar * _LINE_PIECE)()
        ctypes.memmove(buffer, _LINE_FILL, ctypes.sizeof(buffer))
        # The same memory as integers: storing one is quicker than storing
        # a character into the ctypes array.
        self._line_units = memoryview(buffer).cast("B").cast(_UNIT_CODE)
        return buffer

    def _read_pieces(self, handle: int, buffer: ctypes.Array[ctypes.c_wchar], read: int) -> Optional[str]:
        """The rest of read_line(), under the lock, after its first call:
        a line in pieces, holding NULs, or without a line feed."""
        pieces = []
        while read:
            text = ctypes.wstring_at(buffer, _LINE_PIECE)
            end = text.rindex("\0")
            ctypes.memmove(buffer, _LINE_FILL, ctypes.sizeof(buffer))
            piece = text[:end]
            pieces.append(piece)
            if piece[-1:] == "\n" or end < _LINE_PIECE - 1:
                break
            read = self._getLine(handle, buffer, _LINE_PIECE)
        if not read:
            # A call that fails may leave anything in the buffer.
            ctypes.memmove(buffer, _LINE_FILL, ctypes.sizeof(buffer))
        if not pieces:
            return None
        line = "".join(pieces)
        if len(pieces) > 1 and ctypes.sizeof(ctypes.c_wchar) == 2:
            # With 16-bit wchar_t a surrogate pair cut between two pieces
            # arrives as two halves; rejoin them.
            line = line.encode("utf-16-le", "surrogatepass").decode("utf-16-le", "surrogatepass")
        return line

    def readline(self) -> str:
        """As read_line(), but "" at the end of the file, as Python's own
        files give it (no line read is ever empty)."""
        line = self.read_line()
        return "" if line is None else line

    def read_int(self) -> int:
        """Skips whitespace and reads an unsigned decimal integer; the
        character after it is consumed. Raises NumberError on failure."""
        _acquire()
        try:
            handle = self._handle
            if handle is None:
                raise _closed()
            if self._getInt(handle, self._int_ref):
                return self._int.value
            message = self._library._last_error()
        finally:
            _release()
        raise NumberError(message)

    def read_float(self) -> float:
        """Skips whitespace and reads an unsigned real number (digits, an
        optional fraction, an optional exponent without sign); the character
        after it is consumed. Raises NumberError on failure."""
        _acquire()
        try:
            handle = self._handle
            if handle is None:
                raise _closed()
            if self._getDouble(handle, self._real_ref):
                return self._real.value
            message = self._library._last_error()
        finally:
            _release()
        raise NumberError(message)

    def close(self) -> None:
        """Closes the handle; closing again does nothing."""
        with lock:
            handle = self._handle
            if handle is None:
                return
            self._handle = None
            if self._library.raw.closeFileHandle(handle):
                return
            message = self._library._last_error()
        raise TokenFileError(message)

    def __del__(self) -> None:
        if self._handle is None:
            return
        try:
            warnings.warn("unclosed file %r" % (self,), ResourceWarning, source=self)
            self.close()
        except Exception:
            # At interpreter exit parts of the module may be gone already.
            pass

    def __enter__(self) -> TokenFile:
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def __iter__(self) -> Iterator[str]:
        return self

    def __repr__(self) -> str:
        state = "closed" if self._handle is None else "handle=%d" % self._handle
        return "<tokenfile.TokenFile name=%r %s>" % (getattr(self, "name", None), state)


def open(name: FileName, library: Union[Library, LibraryPath, None] = None) -> TokenFile:
    """Opens ``name`` for reading and returns a TokenFile. ``library`` is a
    Library or the path of the library file (see load_library()). Raises
    OpenError, an OSError with the library's message, when the file cannot
    be opened."""
    return TokenFile(name, library)
