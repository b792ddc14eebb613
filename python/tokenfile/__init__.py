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
- an encoding that the library does not know raises EncodingError, a
  LookupError, as the built-in open() does;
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

from ._errors import EncodingError, NumberError, OpenError, TokenFileError, _IsADirectoryError, _NotFoundError
from ._file import TokenFile
from ._file import open as open
from ._loader import LIBRARY_VARIABLE as LIBRARY_VARIABLE
from ._loader import Library, load_library, lock
from ._loader import _bundled as _bundled
from ._version import __version__ as __version__

# open() is left out so that a star import cannot hide the built-in one.
__all__ = [
    "EncodingError",
    "Library",
    "NumberError",
    "OpenError",
    "TokenFile",
    "TokenFileError",
    "load_library",
    "lock",
]

# The classes and functions keep the package as their home, as tracebacks,
# help() and pickle name them: tokenfile.NumberError, not the module that
# defines it.
for _public in (EncodingError, Library, NumberError, OpenError, TokenFile, TokenFileError, _IsADirectoryError, _NotFoundError,
                load_library, open):
    _public.__module__ = __name__
del _public
