"""The exceptions of the tokenfile module, and the OpenError that fits a
failed open."""

from __future__ import annotations

import errno
import os
from typing import Optional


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


class EncodingError(TokenFileError, LookupError):
    """open() was given an encoding that the library does not know; a
    LookupError, as the built-in open() raises for one."""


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
