"""Builds the tokenfile package (pyproject.toml holds the rest).

- The version is the library's: tokenfile/_version.py reads it from the
  library's header, and the built copy of that file holds it as a literal.
- The package is installed one way: as the wheel that the CMake target
  tokenfile_python_wheel builds, with the library inside, tagged for this
  platform (the target places the library in tokenfile/ of a copy of this
  folder first). Without a library there, the build stops and says so: an
  installed module without its library would stay installed when the wheel
  of the same version came next (pip keeps it as "already installed"), and
  fail at its first open. Without installing, python/ on PYTHONPATH finds
  the library through TOKENFILE_LIBRARY.
- Build output (build/, tokenfile.egg-info) goes to a temporary folder, so
  that `pip install ./python` leaves the source tree as it was.
"""

import atexit
import os
import runpy
import shutil
import sys
import tempfile

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE = os.path.join(HERE, "tokenfile")
VERSION = runpy.run_path(os.path.join(PACKAGE, "_version.py"))["__version__"]
BUNDLED = sorted(name for name in os.listdir(PACKAGE)
                 if name.startswith("libtokenfile.") or name == "tokenfile.dll")

if not BUNDLED:
    sys.exit("tokenfile: the Python package is installed as the wheel that holds the library:\n"
             "    cmake --build build --target tokenfile_python_wheel\n"
             "    pip install build/python/dist/tokenfile-*.whl\n"
             "(python/ on PYTHONPATH, with TOKENFILE_LIBRARY naming the library, needs no install)")

from wheel.bdist_wheel import bdist_wheel  # noqa: E402  (only a build with the library needs it)


class build_py_with_version(build_py):
    """Writes the version into the built package, which has no header."""

    def run(self):
        super().run()
        target = os.path.join(self.build_lib, "tokenfile", "_version.py")
        with open(target, "w", encoding="utf-8") as module:
            module.write('"""The package\'s version, which is the library\'s."""\n\n')
            module.write("__version__ = %r\n" % VERSION)


commands = {"build_py": build_py_with_version}

class distribution(Distribution):
    """Holds machine code: installed where platform code goes."""

    def has_ext_modules(self):
        return True


class platform_wheel(bdist_wheel):
    """The library is this platform's machine code; the module itself is
    plain Python for any Python 3."""

    def get_tag(self):
        return ("py3", "none", super().get_tag()[2])


commands["bdist_wheel"] = platform_wheel

options = {}
# An editable install points at the sources and keeps its metadata with them.
if not {"develop", "editable_wheel"} & set(sys.argv):
    OUTPUT = tempfile.mkdtemp(prefix="tokenfile-build-")
    atexit.register(shutil.rmtree, OUTPUT, True)
    options = {"build": {"build_base": os.path.join(OUTPUT, "build")}, "egg_info": {"egg_base": OUTPUT}}

setup(
    options=options,
    version=VERSION,
    package_data={"tokenfile": ["py.typed"] + BUNDLED},
    cmdclass=commands,
    distclass=distribution,
)
