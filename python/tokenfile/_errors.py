"""The exceptions of the tokenfile module, and the OpenError that fits a
failed open."""

from __future__ import annotations

import builtins
import errno
import os
import sys
from typing import TYPE_CHECKING, Any, Dict, Optional, Tuple, Type

if TYPE_CHECKING:
    import array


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
    ``errno`` is the system's reason (ENOENT, EACCES, EISDIR, ...), as the
    built-in open() gives it, or None where the library left none. A
    missing path, a file that may not be read and a directory raise the
    subclasses that fit the built-in FileNotFoundError, PermissionError and
    IsADirectoryError as well."""

    def __init__(self, message: str, filename: object = None, code: Optional[int] = None) -> None:
        TokenFileError.__init__(self, message)
        self.errno = code  # type: ignore[assignment]  # None as in OSError's own
        self.strerror = str(self)
        self.filename = filename


class FileNotFoundError(OpenError, builtins.FileNotFoundError):
    """The path does not exist: both an OpenError and the built-in
    FileNotFoundError."""


class PermissionError(OpenError, builtins.PermissionError):
    """The file may not be read: both an OpenError and the built-in
    PermissionError."""


class IsADirectoryError(OpenError, builtins.IsADirectoryError):
    """The path is a directory: both an OpenError and the built-in
    IsADirectoryError."""


class EncodingError(TokenFileError, LookupError):
    """open() was given an encoding that the library does not know; a
    LookupError, as the built-in open() raises for one."""


class NumberError(TokenFileError, ValueError):
    """read_int() or read_float() found no number where one should start
    ("Digit expected\\n", "Digit or '.' expected\\n"), which is also what
    the first read at the end of the file finds; or the file had ended
    before (EndOfData). read_real() and read_int64() raise it for a
    malformed token too, and give ``line`` and ``column``, where the reading
    stands after the token it consumed (from 1), also at the front of
    str(): "line 12, column 7: Digit expected after sign"; elsewhere they
    are None.

    From the array reads (read_ints() and the like), ``values`` holds the
    values read before it, as an array.array, and ``position`` where the
    reading stands after the token that stopped it, (line, column), or
    None where the library does not tell; both None otherwise."""

    line: Optional[int]
    column: Optional[int]
    values: "Optional[array.array[Any]]" = None
    position: Optional[Tuple[int, int]] = None

    def __init__(self, message: str, line: Optional[int] = None, column: Optional[int] = None) -> None:
        super().__init__(message)
        self.line = line
        self.column = column
        if line is not None:
            self.args = ("line %d, column %d: %s" % (line, column if column is not None else 0, message.rstrip("\n")),)


class EndOfData(NumberError, EOFError):
    """A number was asked for after the end of the file, or after a read
    error or bytes that do not decode, which end the reading alike: the
    library's "error reading file"."""


_KINDS: Dict[int, Type[OpenError]] = {
    errno.ENOENT: FileNotFoundError,
    errno.EACCES: PermissionError,
    errno.EPERM: PermissionError,
    errno.EISDIR: IsADirectoryError,
}


def _system_code(windows_error: int) -> int:
    """The errno that Python gives to a Windows error code."""
    return OSError(0, "", None, windows_error).errno or 0


def _open_error(message: str, name: object, path: str, code: int) -> OpenError:
    """The OpenError for a failed open of ``path``, whose reason the
    library left in ``code`` (errno; the errno of GetLastError() on
    Windows). Windows says only access denied for a directory, so there
    the path tells; so it does for a library that left no reason."""
    try:
        if (not code or (sys.platform == "win32" and code == errno.EACCES)) and os.path.isdir(path):
            code = errno.EISDIR
        elif not code and not os.path.lexists(path):
            code = errno.ENOENT
    except (OSError, ValueError):
        pass
    return _KINDS.get(code, OpenError)(message, name, code or None)
