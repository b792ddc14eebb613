"""The open file: TokenFile's reads through the library, each file under
a lock of its own, and open()."""

from __future__ import annotations

import array
import codecs
import ctypes
import errno
import operator
import os
import sys
import threading
import warnings
from typing import TYPE_CHECKING, Any, Callable, Iterator, List, Optional, Tuple, Union

from ._errors import EncodingError, EndOfData, NumberError, TokenFileError, _open_error, _system_code
from ._loader import Library, _ArrayCalls, load_library, lock

if TYPE_CHECKING:
    from ._loader import LibraryPath

    FileName = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

# What the library records for the failures of the reading calls; each
# call tells which from what it did to the value (see read_int()).
_DIGIT_EXPECTED = "Digit expected\n"
_DIGIT_OR_POINT_EXPECTED = "Digit or '.' expected\n"
_READ_ERROR = "error reading file"
# The signed readers' (1.2.0): where no number can start (the value set to
# 0), and the malformed tokens (the value untouched, as for a read error).
_REAL_EXPECTED = "Digit, sign or '.' expected\n"
_INT64_EXPECTED = "Digit or sign expected\n"
_MALFORMED_REAL = ("Digit expected after sign\n", "Digit expected next to '.'\n", "Digit expected in exponent\n",
                   '"inf", "infinity" or "nan" expected\n')
_MALFORMED_INT64 = ("Digit expected after sign\n", "Number out of 64-bit range\n")
# No value that a successful read gives, and not the 0 of a failure.
_UNTOUCHED_INT = -1
_UNTOUCHED_REAL = -1.0
_CANNOT_CREATE = "fileInfo object could not be created"
_WINDOWS = sys.platform == "win32"
_ERROR_INVALID_PARAMETER = 87
# lastErrorMessage() gives at most this many wchar_t units.
_MESSAGE_UNITS = 255

# _LOCKED: each call on a file takes the file's lock as
#     with self._lock: return self._work()
# on one line. An interrupt cannot come between the taking and the block (the
# with statement takes it in one step), nor between the block and the giving
# back: the work is a function of its own, and the giving back is on the line
# of its call, so no step of this module's own comes in between.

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


def _units_cut(text: str) -> str:
    """``text`` as lastErrorMessage() delivers it: its first 255 wchar_t
    units, which on Windows are 16-bit."""
    if not _SIXTEEN_BIT_UNITS:
        return text[:_MESSAGE_UNITS]
    units = text.encode("utf-16-le", "surrogatepass")[:2 * _MESSAGE_UNITS]
    return units.decode("utf-16-le", "surrogatepass")


def _checked_message(library: Library, possible: Tuple[str, ...], otherwise: str) -> str:
    """The message of a failed open or close, which ran without the lock:
    the library's own text when it is one that this call can record; else
    another thread's failure has replaced it meanwhile, and ``otherwise``,
    the one this call records, stands in."""
    with lock: message = library._last_error()  # noqa: E701  # on one line: see _LOCKED
    return message if message in possible else otherwise


def _open_failure(library: Library, path: str) -> Tuple[str, int]:
    """The message and the system's reason (an errno) of the calling
    thread's failed open of ``path``."""
    # sys.platform itself, not a copy: type checkers know get_last_error
    # only where the test says Windows.
    if sys.platform == "win32":
        code = _system_code(ctypes.get_last_error())
    else:
        code = ctypes.get_errno()
    cannot_open = _units_cut('File "%s" could not be opened' % path)
    # The record that cannot be made is the one failure out of memory.
    likely = _CANNOT_CREATE if code == errno.ENOMEM else cannot_open
    return _checked_message(library, (cannot_open, _CANNOT_CREATE), likely), code


def _interrupted() -> bool:
    """After a failed call: whether a signal ended its wait (EINTR, POSIX
    only), as it ends the wait of Python's own open() and reads. Python has
    run the signal's handler by the time the caller looks; a handler that
    raised (KeyboardInterrupt) has ended the call, and one that did not
    leaves the call to be made again, as Python's own calls are. The code
    is cleared, so a later failure that leaves errno alone is not taken for
    one."""
    if _WINDOWS or ctypes.get_errno() != errno.EINTR:
        return False
    ctypes.set_errno(0)
    return True


# The library's five codecs, as codecs.lookup() names them.
_LIBRARY_CODECS = frozenset(("utf-8", "utf-16", "utf-16-le", "utf-16-be", "iso8859-1"))


def _library_encoding(encoding: str) -> str:
    """The name that open() hands the library for ``encoding``: Python's
    names are the ones Python's own codecs take, so a name that
    codecs.lookup() refuses ("", a lone surrogate) raises EncodingError, a
    LookupError, before any file is tried, and one that it takes for one of
    the library's codecs goes over as that codec's name. Any other codec's
    name goes over as given, for the library to refuse."""
    try:
        codec = codecs.lookup(encoding).name
    except (LookupError, UnicodeError):
        raise EncodingError(_units_cut('Unknown encoding "%s"' % encoding)) from None
    return codec if codec in _LIBRARY_CODECS else encoding


def _unknown_encoding(library: Library, encoding: str) -> Optional[str]:
    """The message of a failed open by an encoding's name when the library
    does not know the name, else None. It then tried no file and left the
    reason of a bad argument, EINVAL (ERROR_INVALID_PARAMETER on Windows),
    which nothing else that this module passes can cause."""
    if sys.platform == "win32":
        bad_argument = ctypes.get_last_error() == _ERROR_INVALID_PARAMETER
    else:
        bad_argument = ctypes.get_errno() == errno.EINVAL
    if not bad_argument:
        return None
    unknown = _units_cut('Unknown encoding "%s"' % encoding)
    return _checked_message(library, (unknown,), unknown)


def _close_failure(library: Library, handle: int) -> str:
    """The message of a failed close of a handle that the library once gave
    out (so it is in range): it was closed behind the module's back."""
    already = "File %d already closed" % handle
    return _checked_message(library, (already, "File %d does not exist" % handle), already)


# The array reads: values a call when reading to the end of the numbers, and
# the most that one call of the library takes.
_ARRAY_BLOCK = 65536
_ARRAY_CALL_LIMIT = 2**31 - 1
# What the single reader records where no number starts, by kind; and for
# the signed readers the other messages of a token that is no number,
# which the message then tells apart.
_NO_NUMBER = {"ints": _DIGIT_EXPECTED, "floats": _DIGIT_OR_POINT_EXPECTED, "reals": _REAL_EXPECTED,
              "int64s": _INT64_EXPECTED}
_MALFORMED = {"reals": _MALFORMED_REAL, "int64s": _MALFORMED_INT64}
# A buffer's item format, its byte order taken off: the signed integer
# codes (their size decides) and the double.
_SIGNED_CODES = "bhilqn"
_FOREIGN_ORDER = "<" if sys.byteorder == "big" else ">!"


def _item_code(view: memoryview) -> Optional[str]:
    """The array module's code of what `view` holds, if it is one that the
    array reads fill: 'i' (32-bit signed), 'q' (64-bit signed) or 'd'
    (double), in the machine's byte order; else None."""
    form = view.format
    if form[:1] in "@=<>!":
        if form[0] in _FOREIGN_ORDER:
            return None
        form = form[1:]
    if form in tuple(_SIGNED_CODES):
        return {4: "i", 8: "q"}.get(view.itemsize)
    if form == "d" and view.itemsize == 8:
        return "d"
    return None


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
        # The calls on one file one at a time, as the library asks; other
        # files go on meanwhile, also while this one waits on a pipe.
        self._lock = threading.Lock()
        self._line: Optional[Tuple[ctypes.Array[ctypes.c_wchar], memoryview]] = None
        self._int = ctypes.c_int32(0)
        self._int_ref = ctypes.byref(self._int)
        self._real = ctypes.c_double(0.0)
        self._real_ref = ctypes.byref(self._real)
        self._getReal, self._getInt64 = library._unchecked_signed
        self._int64 = ctypes.c_int64(0)
        self._int64_ref = ctypes.byref(self._int64)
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
            name_for_library = _library_encoding(encoding)
        handle = ctypes.c_int32(-1)
        # An interrupt once the library has opened the file gives the handle
        # back at once rather than to the collector: the library writes it
        # only on success. The try covers the whole rest, as a return inside
        # it would leave a step outside. No lock across the open: on a FIFO
        # it waits for a writer, which must not hold up the other files, and
        # the library guards its table itself.
        try:
            # A FIFO's open waits for a writer; a signal ends the wait.
            opened = 0
            while not opened:
                if encoding is None:
                    opened = raw.openFileHandle(path, ctypes.byref(handle))
                else:
                    opened = raw.openFileHandleWithEncoding(path, name_for_library, ctypes.byref(handle))
                if opened or not _interrupted():
                    break
            if not opened:
                unknown = _unknown_encoding(library, encoding) if encoding is not None else None
                if unknown is not None:
                    raise EncodingError(unknown)
                message, code = _open_failure(library, path)
                raise _open_error(message, self.name, path, code)
            self._handle = handle.value
        except BaseException:
            if handle.value >= 0:
                self._handle, _ = None, raw.closeFileHandle(handle.value)
            raise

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
        with self._lock: return self._next_line()  # noqa: E701  # on one line: see _LOCKED

    def _next_line(self) -> str:
        # An interrupt (KeyboardInterrupt) may land between any two steps.
        # The line buffer is taken out of the object while a read has it and
        # put back only once it holds no NUL again, so an interrupted read
        # leaves no buffer of doubtful content behind, only none: the next
        # read makes a new one. The buffer and its view of integers come and
        # go together, as one tuple.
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
                # since the first NUL is where it ends. Its terminator goes,
                # through the quicker view of the buffer.
                units[len(line)] = _NO_NUL_UNIT
                self._line = line_buffer
                return line
        rest = self._read_pieces(handle, buffer, read)
        self._line = line_buffer
        if rest is None:
            raise StopIteration
        return rest

    def _read_pieces(self, handle: int, buffer: ctypes.Array[ctypes.c_wchar], read: int) -> Optional[str]:
        """The rest of read_line(), under the file's lock, after its first call:
        a line in pieces, holding NULs, or without a line feed."""
        pieces = []
        if not read:
            read = self._piece_again(handle, buffer)
        while read:
            text = ctypes.wstring_at(buffer, _LINE_PIECE)
            end = text.rindex("\0")
            ctypes.memmove(buffer, _LINE_FILL, ctypes.sizeof(buffer))
            piece = text[:end]
            pieces.append(piece)
            if piece[-1:] == "\n" or end < _LINE_PIECE - 1:
                break
            read = self._getLine(handle, buffer, _LINE_PIECE) or self._piece_again(handle, buffer)
        if not read:
            # A call that fails may leave anything in the buffer.
            ctypes.memmove(buffer, _LINE_FILL, ctypes.sizeof(buffer))
        if not pieces:
            return None
        if len(pieces) > 1 and _SIXTEEN_BIT_UNITS:
            return _joined_utf16(pieces)
        return "".join(pieces)

    def _piece_again(self, handle: int, buffer: ctypes.Array[ctypes.c_wchar]) -> int:
        """After a getLine() that failed: the same call again while a signal
        is what ended it (the library has gone back to where the call began,
        so nothing is lost); 0 when it failed otherwise."""
        while _interrupted():
            # The failed call may have left anything in the buffer.
            ctypes.memmove(buffer, _LINE_FILL, ctypes.sizeof(buffer))
            read = int(self._getLine(handle, buffer, _LINE_PIECE))
            if read:
                return read
        return 0

    def readline(self) -> str:
        """As read_line(), but "" at the end of the file, as Python's own
        files give it (no line read is ever empty)."""
        line = self.read_line()
        return "" if line is None else line

    def readlines(self, hint: int = -1) -> List[str]:
        """The remaining lines, as Python's files give them: all of them,
        or with a positive ``hint`` those up to the one that brings their
        total length to ``hint`` characters."""
        if hint is None or hint <= 0:
            return list(self)
        lines = []
        total = 0
        for line in self:
            lines.append(line)
            total += len(line)
            if total >= hint:
                break
        return lines

    def read_int(self) -> int:
        """Skips whitespace and reads an unsigned decimal integer; the
        character after it is consumed. Raises NumberError ("Digit
        expected\\n") where no digit starts a number, which is also what the
        first read at the end of the file meets when whitespace or a line
        feed ends the file; EndOfData, a NumberError and an EOFError, once
        the end (or a read error) has been met, and for the read that meets
        it right after the last number."""
        with self._lock: return self._read_int()  # noqa: E701  # on one line: see _LOCKED

    def _read_int(self) -> int:
        handle = self._handle
        if handle is None:
            raise _closed()
        value = self._int
        # The library sets the value to 0 for "Digit expected" and leaves it
        # alone for "error reading file", so the failure tells its message
        # without the process-wide one, which another thread's failure may
        # have replaced meanwhile.
        value.value = _UNTOUCHED_INT
        while not self._getInt(handle, self._int_ref):
            if value.value == 0:
                raise NumberError(_DIGIT_EXPECTED)
            # A signal that ended a wait left the value alone too, and the
            # library where the call began.
            if not _interrupted():
                raise EndOfData(_READ_ERROR)
        return value.value

    def read_float(self) -> float:
        """Skips whitespace and reads an unsigned real number (digits, an
        optional fraction, an optional exponent without sign); the character
        after it is consumed. Raises NumberError ("Digit or '.'
        expected\\n") and EndOfData as read_int() does."""
        with self._lock: return self._read_float()  # noqa: E701  # on one line: see _LOCKED

    def _read_float(self) -> float:
        handle = self._handle
        if handle is None:
            raise _closed()
        value = self._real
        value.value = _UNTOUCHED_REAL
        while not self._getDouble(handle, self._real_ref):
            if value.value == 0.0:
                raise NumberError(_DIGIT_OR_POINT_EXPECTED)
            if not _interrupted():
                raise EndOfData(_READ_ERROR)
        return value.value

    def read_real(self) -> float:
        """Skips whitespace and reads a real number as strtod() reads its
        decimal forms: a sign, digits with a fraction, an exponent with a
        sign, or "inf", "infinity", "nan"; the character after it is
        consumed. Raises NumberError with ``line`` and ``column`` where no
        number can start ("Digit, sign or '.' expected\\n") or the token is
        malformed (it is consumed); EndOfData as read_int() does. Needs the
        library of 1.2.0 or later."""
        with self._lock: return self._read_signed(self._getReal, self._real, self._real_ref, _REAL_EXPECTED, _MALFORMED_REAL)  # noqa: E701,E501  # on one line: see _LOCKED

    def read_int64(self) -> int:
        """Skips whitespace and reads an optional sign and decimal digits
        into a signed 64-bit integer; the character after them is consumed.
        Raises NumberError with ``line`` and ``column`` where no number can
        start ("Digit or sign expected\\n"), for a sign alone and for a
        value beyond the 64-bit range ("Number out of 64-bit range\\n"; the
        token is consumed); EndOfData as read_int() does. Needs the library
        of 1.2.0 or later."""
        with self._lock: return int(self._read_signed(self._getInt64, self._int64, self._int64_ref, _INT64_EXPECTED, _MALFORMED_INT64))  # noqa: E701,E501  # on one line: see _LOCKED

    def _read_signed(self, read: Optional[Callable[..., int]], value: Union[ctypes.c_double, ctypes.c_int64],
                     reference: object, not_started: str, malformed: Tuple[str, ...]) -> Union[float, int]:
        handle = self._handle
        if handle is None:
            raise _closed()
        if read is None:
            raise TokenFileError("the library (before 1.2.0) has no signed readers")
        # As read_int(): a number that cannot start sets the value to 0.
        # A malformed token and a read error both leave it alone; the
        # message then tells them apart, checked against what the call can
        # record, for another thread may have replaced it.
        value.value = _UNTOUCHED_INT
        if read(handle, reference):
            return value.value
        if value.value == 0:
            message = not_started
        else:
            message = _checked_message(self._library, malformed + (_READ_ERROR,), _READ_ERROR)
            if message == _READ_ERROR:
                raise EndOfData(_READ_ERROR)
        line, column = self._position(handle)
        raise NumberError(message, line, column)

    def _position(self, handle: int) -> Tuple[int, int]:
        line, column = ctypes.c_int64(0), ctypes.c_int64(0)
        self._library.raw.getPosition(handle, ctypes.byref(line), ctypes.byref(column))
        return line.value, column.value

    @property
    def position(self) -> Tuple[int, int]:
        """The line and column (from 1) of the next character a read would
        take, counting everything read so far, lines included. Needs the
        library of 1.2.0 or later."""
        with self._lock: return self._located()  # noqa: E701  # on one line: see _LOCKED

    def _located(self) -> Tuple[int, int]:
        handle = self._handle
        if handle is None:
            raise _closed()
        return self._position(handle)

    @property
    def at_end(self) -> bool:
        """True when only whitespace remains before the end of the file (or
        a read error has ended the reading); it looks ahead but consumes
        nothing, so the next read gives what it would have given. Needs the
        library of 1.2.0 or later."""
        with self._lock: return self._at_end()  # noqa: E701  # on one line: see _LOCKED

    def _at_end(self) -> bool:
        handle = self._handle
        if handle is None:
            raise _closed()
        answer = ctypes.c_int32(0)
        self._library.raw.getEndOfData(handle, ctypes.byref(answer))
        return answer.value == 1

    def read_ints(self, count: Optional[int] = None) -> "array.array[int]":
        """Reads ``count`` integers as that many read_int() calls would, in
        one call of the library (getInts), into an array.array of type 'i';
        without a count, every integer up to the end of the numbers: the end
        of the file, or a read error, after only whitespace. A token that is
        no number raises NumberError ("Digit expected\\n") with the values
        read before it in ``values`` and where the reading stands after it
        in ``position``; with a count, the end before ``count`` integers
        raises EndOfData, with ``values`` as well."""
        with self._lock: return self._read_array("ints", count)  # noqa: E701  # on one line: see _LOCKED

    def read_floats(self, count: Optional[int] = None) -> "array.array[float]":
        """As read_ints(), for real numbers as read_float() reads them
        (getDoubles), into an array.array of type 'd'; a token that is no
        number raises NumberError ("Digit or '.' expected\\n")."""
        with self._lock: return self._read_array("floats", count)  # noqa: E701  # on one line: see _LOCKED

    def readinto_ints(self, buffer: Any) -> int:
        """Fills ``buffer``, any writable contiguous buffer of 32-bit signed
        integers (an array.array('i'), a memoryview, a numpy int32 array),
        with the next integers, as read_ints(len) would, and returns how
        many were stored: fewer than its length at the end of the numbers.
        A token that is no number raises NumberError, with ``values`` and
        ``position``; the values before it are in the buffer too."""
        with self._lock: return self._readinto("ints", buffer)  # noqa: E701  # on one line: see _LOCKED

    def readinto_floats(self, buffer: Any) -> int:
        """As readinto_ints(), with doubles (array.array('d'), numpy
        float64)."""
        with self._lock: return self._readinto("floats", buffer)  # noqa: E701  # on one line: see _LOCKED

    def read_reals(self, count: Optional[int] = None) -> "array.array[float]":
        """As read_ints(), for real numbers as read_real() reads them, signed
        (getReals), into an array.array of type 'd'. A token that is no
        number, or a malformed one, raises NumberError with read_real()'s
        message, ``values`` and ``position``."""
        with self._lock: return self._read_array("reals", count)  # noqa: E701  # on one line: see _LOCKED

    def read_int64s(self, count: Optional[int] = None) -> "array.array[int]":
        """As read_ints(), for signed 64-bit integers as read_int64() reads
        them (getInt64s), into an array.array of type 'q'. A token that is no
        number, a sign alone or a value beyond the range raises NumberError
        with read_int64()'s message, ``values`` and ``position``."""
        with self._lock: return self._read_array("int64s", count)  # noqa: E701  # on one line: see _LOCKED

    def readinto_reals(self, buffer: Any) -> int:
        """As readinto_ints(), with signed reals into doubles."""
        with self._lock: return self._readinto("reals", buffer)  # noqa: E701  # on one line: see _LOCKED

    def readinto_int64s(self, buffer: Any) -> int:
        """As readinto_ints(), with 64-bit signed integers (array.array('q'),
        numpy int64)."""
        with self._lock: return self._readinto("int64s", buffer)  # noqa: E701  # on one line: see _LOCKED

    def _array_calls(self, kind: str) -> _ArrayCalls:
        calls = self._library._array_calls.get(kind)
        if calls is None:
            raise TokenFileError("the library (before 1.2.0) has no array reads")
        return calls

    def _read_array(self, kind: str, count: Optional[int]) -> "array.array[Any]":
        handle = self._handle
        if handle is None:
            raise _closed()
        calls = self._array_calls(kind)
        if count is not None:
            count = operator.index(count)
            if count < 0:
                raise ValueError("count must not be negative")
            values = array.array(calls.code, bytes(count * array.array(calls.code).itemsize))
            stored = self._fill(calls, handle, values.buffer_info()[0], count)
            if stored < count:
                del values[stored:]
                self._stopped(kind, calls, handle, values, True)
            return values
        # To the end: a block at a time into one buffer, which stays in the
        # processor's cache, each block's values then appended to the array:
        # the array's fresh memory is written once, not filled first.
        values = array.array(calls.code)
        block = array.array(calls.code, bytes(_ARRAY_BLOCK * values.itemsize))
        address = block.buffer_info()[0]
        with memoryview(block) as view, view.cast("B") as octets:
            while True:
                stored = self._fill(calls, handle, address, _ARRAY_BLOCK)
                values.frombytes(octets[:stored * values.itemsize])
                if stored < _ARRAY_BLOCK:
                    self._stopped(kind, calls, handle, values, False)
                    return values

    def _readinto(self, kind: str, buffer: Any) -> int:
        handle = self._handle
        if handle is None:
            raise _closed()
        calls = self._array_calls(kind)
        with memoryview(buffer) as view:
            if view.readonly:
                raise TypeError("readinto_%s() needs a writable buffer" % kind)
            if not view.c_contiguous:
                raise ValueError("readinto_%s() needs a contiguous buffer" % kind)
            if _item_code(view) != calls.code:
                raise TypeError("readinto_%s() needs a buffer of array type %r, not of format %r"
                                % (kind, calls.code, view.format))
            count = view.nbytes // view.itemsize
            if count == 0:
                return 0
            with view.cast("B") as octets:
                memory = (ctypes.c_char * view.nbytes).from_buffer(octets)
                try:
                    stored = self._fill(calls, handle, ctypes.addressof(memory), count)
                finally:
                    del memory
                if stored < count:
                    values = array.array(calls.code, octets[:stored * view.itemsize].tobytes())
                    self._stopped(kind, calls, handle, values, False)
            return stored

    def _fill(self, calls: _ArrayCalls, handle: int, address: int, count: int) -> int:
        """``count`` values into memory at ``address``, in as few calls as
        the library's count allows; how many were stored."""
        stored = ctypes.c_int32(0)
        done = 0
        while done < count:
            piece = min(count - done, _ARRAY_CALL_LIMIT)
            calls.array(handle, ctypes.c_void_p(address), piece, ctypes.byref(stored))
            done += stored.value
            if stored.value < piece:
                break
            address += piece * ctypes.sizeof(calls.value)
        return done

    def _stopped(self, kind: str, calls: _ArrayCalls, handle: int, values: "array.array[Any]",
                 counted: bool) -> None:
        """An array read stopped short, after ``values``: returns at the end
        of the numbers, unless a count was asked for (``counted``), which
        raises EndOfData; raises NumberError at a token that is no number."""
        # The signed readers' failures differ by message, which is fetched
        # before the look at the file records another, and checked against
        # what the call can record, for another thread may have replaced it.
        # A malformed token may have met the end as the character after it,
        # so its message alone tells.
        message = _NO_NUMBER[kind]
        if kind in _MALFORMED:
            message = _checked_message(self._library, (message,) + _MALFORMED[kind] + (_READ_ERROR,), message)
        if message not in _MALFORMED.get(kind, ()) and self._at_end_of_numbers(calls, handle):
            if not counted:
                return
            error: NumberError = EndOfData(_READ_ERROR)
        else:
            if message == _READ_ERROR:
                message = _NO_NUMBER[kind]
            position = self._where_stopped(calls, handle)
            error = NumberError(message, *(position or (None, None)))
            error.position = position
        error.values = values
        raise error

    def _at_end_of_numbers(self, calls: _ArrayCalls, handle: int) -> bool:
        """Why the array call that just stopped short stopped: the end of
        the file or a read error (True), or a token that is no number. The
        message, process-wide, may be another thread's by now, so the file
        tells. Where something other than whitespace is left, that token
        stopped the reading. Where nothing is (or the reading has ended), a
        single read decides, taking nothing: after the end it fails leaving
        its value untouched, and after a last token that was no number it
        fails on the end with 0."""
        if calls.end_of_data is not None:
            at_end = ctypes.c_int32(1)
            calls.end_of_data(handle, ctypes.byref(at_end))
            if not at_end.value:
                return False
        # Without getEndOfData (a library built without it) the single read
        # alone decides, and after a token that is no number followed by a
        # number it takes that number.
        probe = calls.value(_UNTOUCHED_INT)
        if calls.single(handle, ctypes.byref(probe)):
            return False
        return bool(probe.value == _UNTOUCHED_INT)

    def _where_stopped(self, calls: _ArrayCalls, handle: int) -> Optional[Tuple[int, int]]:
        """Where the reading stands (line, column), where the library tells."""
        if calls.position is None:
            return None
        line = ctypes.c_int64(0)
        column = ctypes.c_int64(0)
        if not calls.position(handle, ctypes.byref(line), ctypes.byref(column)):
            return None
        return line.value, column.value

    def close(self) -> None:
        """Closes the handle; closing again does nothing."""
        with self._lock: return self._close()  # noqa: E701  # on one line: see _LOCKED

    def _close(self) -> None:
        handle = self._handle
        if handle is None:
            return
        # The object gives the handle up and the library closes it in one
        # step: an interrupt lands before it (the file is still open, and
        # closing again closes it) or after it, never between, where the
        # handle would be lost or closed twice.
        self._handle, closed = None, self._library.raw.closeFileHandle(handle)
        if not closed:
            raise TokenFileError(_close_failure(self._library, handle))

    def __del__(self) -> None:
        if self._handle is None:
            return
        try:
            warnings.warn("unclosed file %r" % (self,), ResourceWarning, source=self)
            # Nothing else can be using the file now, so the lock is free;
            # should it not be, waiting for it would hang the collector.
            if self._lock.acquire(blocking=False):
                try:
                    self._close()
                finally:
                    self._lock.release()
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
