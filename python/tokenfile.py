"""Read plain text files line by line and number by number through the
tokenfile shared library.

    import tokenfile

    with tokenfile.open("data.txt") as f:
        title = f.read_line()       # "numbers\\n", or None at the end
        count = f.read_int()        # 12
        scale = f.read_float()      # 3.25
        for line in f:              # the remaining lines, line feeds kept
            ...

Failures raise TokenFileError, whose ``message`` is the library's own text
(for example "Digit expected\\n"). The end of the file is not an exception
for lines: read_line() returns None and iteration stops. A number read at the
end of the file fails like any other number read, with the library's message
("Digit expected\\n" first, "error reading file" after that).

The library is found, in this order: the path given to load_library() or to
open(), the file named by the environment variable TOKENFILE_LIBRARY, then
the system's usual search for "tokenfile" (ctypes.util.find_library, then
the plain file name, which the loader looks up on its own path).

The six calls, with their argument types declared, stay reachable through
``load_library().raw`` (a ctypes.CDLL).

Only the standard library is used. The library keeps one handle table and one
error message for the whole process, and has no locks: use it from one
thread at a time.
"""

import ctypes
import ctypes.util
import os
import sys

# open() is left out so that a star import cannot hide the built-in one.
__all__ = [
    "Library",
    "TokenFile",
    "TokenFileError",
    "load_library",
]

LIBRARY_VARIABLE = "TOKENFILE_LIBRARY"

# lastErrorMessage() writes exactly 255 characters and no terminator when the
# message is that long; the extra one keeps the buffer terminated.
_MESSAGE_ROOM = 255

# Pieces of a line are read this many characters at a time.
_LINE_PIECE = 4096
_LINE_FILL = (ctypes.c_wchar * _LINE_PIECE)(*("\x01" * _LINE_PIECE))


class TokenFileError(Exception):
    """A call of the library failed; ``message`` is the library's text,
    exactly as lastErrorMessage() gives it (at most 255 characters)."""

    def __init__(self, message):
        super().__init__(message.rstrip("\n"))
        self.message = message


def _file_names():
    """The library's file names that the loader may find on its own."""
    if sys.platform == "win32":
        return ["tokenfile.dll"]
    if sys.platform == "darwin":
        return ["libtokenfile.dylib"]
    return ["libtokenfile.so.1", "libtokenfile.so"]


def _declare(raw):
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
    """The loaded library. ``raw`` holds the six calls as ctypes functions;
    ``path`` is what was handed to the loader."""

    def __init__(self, path):
        self.path = path
        self.raw = _declare(ctypes.CDLL(path))

    def last_error(self):
        """The last recorded message, as lastErrorMessage() gives it."""
        buffer = ctypes.create_unicode_buffer(_MESSAGE_ROOM + 1)
        self.raw.lastErrorMessage(buffer)
        return buffer.value

    def fail(self):
        """Raises TokenFileError with the last recorded message."""
        raise TokenFileError(self.last_error())


_loaded = {}


def load_library(path=None):
    """Loads the library once per path and returns it as a Library.

    ``path`` names the library file; without it the variable
    TOKENFILE_LIBRARY is used, and without that the system's usual search.
    Raises OSError when no library can be loaded."""
    if path is None:
        path = os.environ.get(LIBRARY_VARIABLE) or None
    if path is not None:
        candidates = [os.fspath(path)]
    else:
        candidates = [ctypes.util.find_library("tokenfile")] + _file_names()
    errors = []
    for candidate in candidates:
        if not candidate:
            continue
        if candidate in _loaded:
            return _loaded[candidate]
        try:
            library = Library(candidate)
        except OSError as error:
            errors.append(str(error))
            continue
        _loaded[candidate] = library
        return library
    raise OSError("the tokenfile library could not be loaded (%s)" % "; ".join(errors))


class TokenFile:
    """An open file of the library. Use it as a context manager, or call
    close() when done; iteration gives the remaining lines."""

    def __init__(self, name, library=None):
        if not isinstance(library, Library):
            library = load_library(library)
        self._library = library
        handle = ctypes.c_int32(-1)
        if not library.raw.openFileHandle(os.fsdecode(name), ctypes.byref(handle)):
            library.fail()
        self._handle = handle.value

    @property
    def handle(self):
        """The library's handle, for the raw calls; None once closed."""
        return self._handle

    @property
    def library(self):
        return self._library

    def _checked_handle(self):
        if self._handle is None:
            raise ValueError("I/O operation on closed tokenfile.TokenFile")
        return self._handle

    def read_line(self):
        """The next line with its line feed (the last line may lack one),
        or None at the end of the file or after a read error. Lines of any
        length come back whole."""
        handle = self._checked_handle()
        buffer = (ctypes.c_wchar * _LINE_PIECE)()
        pieces = []
        while True:
            # A NUL read from the file would end buffer.value early; the
            # terminator the library writes is the last NUL in a buffer
            # filled with something else beforehand.
            ctypes.memmove(buffer, _LINE_FILL, ctypes.sizeof(buffer))
            if not self._library.raw.getLine(handle, buffer, _LINE_PIECE):
                break
            text = buffer[:]
            piece = text[:text.rindex("\0")]
            pieces.append(piece)
            if piece.endswith("\n") or len(piece) < _LINE_PIECE - 1:
                break
        if not pieces:
            return None
        line = "".join(pieces)
        if len(pieces) > 1 and ctypes.sizeof(ctypes.c_wchar) == 2:
            # With 16-bit wchar_t a surrogate pair cut between two pieces
            # arrives as two halves; rejoin them.
            line = line.encode("utf-16-le", "surrogatepass").decode("utf-16-le", "surrogatepass")
        return line

    def read_int(self):
        """Skips whitespace and reads an unsigned decimal integer; the
        character after it is consumed. Raises TokenFileError on failure."""
        value = ctypes.c_int32(0)
        if not self._library.raw.getInt(self._checked_handle(), ctypes.byref(value)):
            self._library.fail()
        return value.value

    def read_float(self):
        """Skips whitespace and reads an unsigned real number (digits, an
        optional fraction, an optional exponent without sign); the character
        after it is consumed. Raises TokenFileError on failure."""
        value = ctypes.c_double(0.0)
        if not self._library.raw.getDouble(self._checked_handle(), ctypes.byref(value)):
            self._library.fail()
        return value.value

    def close(self):
        """Closes the handle; closing again does nothing."""
        if self._handle is None:
            return
        handle, self._handle = self._handle, None
        if not self._library.raw.closeFileHandle(handle):
            self._library.fail()

    @property
    def closed(self):
        return self._handle is None

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()
        return False

    def __iter__(self):
        return self

    def __next__(self):
        line = self.read_line()
        if line is None:
            raise StopIteration
        return line

    def __repr__(self):
        state = "closed" if self._handle is None else "handle %d" % self._handle
        return "<tokenfile.TokenFile %s>" % state


def open(name, library=None):
    """Opens ``name`` for reading and returns a TokenFile. ``library`` is a
    Library or the path of the library file (see load_library()). Raises
    TokenFileError with the library's message when the file cannot be
    opened."""
    return TokenFile(name, library)
