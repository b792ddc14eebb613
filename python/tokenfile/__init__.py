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

- a file that cannot be opened raises OpenError, an OSError with ``errno``
  and ``filename`` set, as the built-in open() does: FileNotFoundError when
  the path does not exist, PermissionError when the file may not be read,
  IsADirectoryError for a directory (tokenfile's own classes, each both an
  OpenError and the built-in class of the same name);
- an encoding that the library does not know raises EncodingError, a
  LookupError, as the built-in open() does;
- a number that is not there raises NumberError, a ValueError, as int("x")
  does. At the end of the file the first read that finds no number where
  only whitespace is left fails so too ("Digit expected\\n"); every read
  after the end has been met raises EndOfData, a NumberError and an
  EOFError ("error reading file").

The end of the file is not an exception for lines: read_line() returns None,
readline() returns "" and iteration stops. Bytes that do not decode end the
reading as the end of the file does: the lines before them are read, then
iteration stops without an error, since the library reports both alike.

Threads: each TokenFile has a lock of its own, held across each call on
that file, so threads that share one file each get different items, every
item exactly once. Different files are read at the same time, and a call
that waits (on a pipe, or an open of a FIFO that waits for its writer)
holds up no other file; opens and closes of ordinary files go one at a
time. Every failure carries its own message: the reading
calls tell theirs from what the library did, and the fetch of a message
after a failed open or close is checked against what that call can record.
``tokenfile.lock`` is held around each fetch of the message; hosts that
make the raw calls of ``Library.raw`` themselves take it around a failing
call and its message.

The library is found in this order: the path given to load_library() or to
open(); the file named by the environment variable TOKENFILE_LIBRARY; the
copy bundled in this package, when it was built with one; then the system's
usual search for "tokenfile" (ctypes.util.find_library, then the plain file
name, which the loader looks up on its own path).
"""

from __future__ import annotations

from ._errors import (EncodingError, EndOfData, FileNotFoundError, IsADirectoryError, NumberError, OpenError,
                      PermissionError, TokenFileError)
from ._file import TokenFile
from ._file import open as open
from ._loader import LIBRARY_VARIABLE as LIBRARY_VARIABLE
from ._loader import Library, load_library, lock
from ._loader import _bundled as _bundled
from ._version import __version__ as __version__

# The three OpenErrors named as the built-in classes they extend are left
# out, so that a star import cannot hide the built-in ones; tokenfile.open,
# as gzip.open, is in.
__all__ = [
    "EncodingError",
    "EndOfData",
    "Library",
    "NumberError",
    "OpenError",
    "TokenFile",
    "TokenFileError",
    "load_library",
    "lock",
    "open",
]

# The classes and functions keep the package as their home, as tracebacks,
# help() and pickle name them: tokenfile.NumberError, not the module that
# defines it.
for _public in (EncodingError, EndOfData, FileNotFoundError, IsADirectoryError, Library, NumberError, OpenError,
                PermissionError, TokenFile, TokenFileError, load_library, open):
    _public.__module__ = __name__
del _public
