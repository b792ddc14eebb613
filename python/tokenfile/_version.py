"""The package's version, which is the library's.

The version is set in one place, the library's public header. In the source
tree this file reads it from there; building the package (setup.py) replaces
this file in the built copy by one line holding the version as it read it.
"""

import os
import re

_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                       os.pardir, os.pardir, "include", "tokenfile.h")


def version_from_header(header: str = _HEADER) -> str:
    """The text of the header's TOKENFILE_VERSION macro ("1.0.0")."""
    with open(header, encoding="utf-8") as source:
        match = re.search(r'^#define TOKENFILE_VERSION "([^"]+)"', source.read(), re.MULTILINE)
    if match is None:
        raise RuntimeError("no TOKENFILE_VERSION in " + header)
    return match.group(1)


__version__ = version_from_header()
