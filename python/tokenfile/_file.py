"""The open file: TokenFile's reads through the library, under the module's
lock, and open()."""

from __future__ import annotations

import ctypes
import os
import warnings
from typing import TYPE_CHECKING, Iterator, List, Optional, Tuple, Union

from ._errors import EncodingError, NumberError, TokenFileError, _open_error
from ._loader import Library, load_library, lock

if TYPE_CHECKING:
    from ._loader import LibraryPath

    FileName = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

# Bound once: the reads take the lock with these, which is quicker than
# "with lock".
_acquire = lock.acquire
_release = lock.release

# Lines are read this many characters at a time.
_LINE_PIECE = 4096
# Between calls a line buffer holds no NUL, so after a call the last NUL in
# it is the library's terminator, even when the line itself holds NULs.
_NO_NUL = "\x01"
# The buffer seen as integers of the size of wchar_t, holding ord(_NO_NUL).
_SIXTEEN_BIT_UNITS = ctypes.sizeof(ctypes.c_wchar) == 2
_UNIT_CODE = "H" if _SIXTEEN_BIT_UNITS else "I"
_NO_NUL_UNIT = ord(_NO_NUL)
_LINE_FILL = (ctypes.c_wchar * _LINE_PIECE)(*(_NO_NUL * _LINE_PIECE))


def _new_line_buffer() -> Tuple[ctypes.Array[ctypes.c_wchar], memoryview]:
    """A line buffer holding no NUL, and the same memory seen as integers:
    storing one of those is quicker than storing a character into the
    ctypes array. Made in locals and handed over whole."""
    buffer = (ctypes.c_wchar * _LINE_PIECE)()
    ctypes.memmove(buffer, _LINE_FILL, ctypes.sizeof(buffer))
    return buffer, memoryview(buffer).cast("B").cast(_UNIT_CODE)


def _joined_utf16(pieces: List[str]) -> str:
    """The pieces of one line read as 16-bit wchar_t, joined. A character
    beyond U+FFFF that the end of a piece cuts arrives as the two halves of
    its surrogate pair, one at the end of a piece and one at the start of
    the next; they become the character again."""
    return "".join(pieces).encode("utf-16-le", "surrogatepass").decode("utf-16-le", "surrogatepass")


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

    def __init__(self, name: FileName, library: Union[Library, LibraryPath, None] = None,
                 encoding: Optional[str] = None) -> None:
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
        self._line: Optional[Tuple[ctypes.Array[ctypes.c_wchar], memoryview]] = None
        self._int = ctypes.c_int32(0)
        self._int_ref = ctypes.byref(self._int)
        self._real = ctypes.c_double(0.0)
        self._real_ref = ctypes.byref(self._real)
        self.name = os.fspath(name)
        path = os.fsdecode(self.name)
        if "\0" in path:
            # The library would open the name up to the NUL: another file.
            raise ValueError("embedded null character in the file name")
        if encoding is not None:
            if "\0" in encoding:
                raise ValueError("embedded null character in the encoding")
            if getattr(raw, "openFileHandleWithEncoding", None) is None:
                raise EncodingError("the library (before 1.1.0) takes no encoding")
        handle = ctypes.c_int32(-1)
        with lock:
            if encoding is None:
                opened = raw.openFileHandle(path, ctypes.byref(handle))
            else:
                opened = raw.openFileHandleWithEncoding(path, encoding, ctypes.byref(handle))
            if opened:
                self._handle = handle.value
                return
            message = library._last_error()
        if message.startswith("Unknown encoding "):
            raise EncodingError(message)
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
        #
        # An interrupt (KeyboardInterrupt) may land between any two steps.
        # The line buffer is taken out of the object while a read has it and
        # put back only once it holds no NUL again, so an interrupted read
        # leaves no buffer of doubtful content behind, only none: the next
        # read makes a new one. The buffer and its view of integers come and
        # go together, as one tuple.
        _acquire()
        try:
            handle = self._handle
            if handle is None:
                raise _closed()
            line_buffer = self._line
            if line_buffer is None:
                line_buffer = _new_line_buffer()
            else:
                self._line = None
            buffer, units = line_buffer
            read = self._getLine(handle, buffer, _LINE_PIECE)
            if read:
                line = buffer.value
                if line[-1:] == "\n":
                    # The usual line: whole in one piece, and no NUL in it,
                    # since the first NUL is where it ends. Its terminator
                    # goes, through the quicker view of the buffer.
                    units[len(line)] = _NO_NUL_UNIT
                    self._line = line_buffer
                    return line
            rest = self._read_pieces(handle, buffer, read)
            self._line = line_buffer
        finally:
            _release()
        if rest is None:
            raise StopIteration
        return rest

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
        if len(pieces) > 1 and _SIXTEEN_BIT_UNITS:
            return _joined_utf16(pieces)
        return "".join(pieces)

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


def open(name: FileName, library: Union[Library, LibraryPath, None] = None, *,
         encoding: Optional[str] = None) -> TokenFile:
    """Opens ``name`` for reading and returns a TokenFile. ``library`` is a
    Library or the path of the library file (see load_library()).
    ``encoding`` is "utf-8", "utf-16", "utf-16-le", "utf-16-be" or
    "latin-1", under any name Python's codecs take for them; without one, a
    byte-order mark decides, else the platform's way. Raises OpenError, an
    OSError with the library's message, when the file cannot be opened, and
    EncodingError, a LookupError, for an encoding the library does not
    know."""
    return TokenFile(name, library, encoding)
