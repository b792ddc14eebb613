"""Tests of the Python module against the built library, which
TOKENFILE_LIBRARY names; without the variable, against the library bundled in
an installed package. Run from python/:
TOKENFILE_LIBRARY=../build/src/libtokenfile.so python3 -m unittest -v"""

import array
import ctypes
import ctypes.util
import errno
import gc
import itertools
import locale
import os
import pathlib
import pydoc
import re
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import warnings

import tokenfile

HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir,
                      "include", "tokenfile.h")
needs_variable = unittest.skipUnless(os.environ.get(tokenfile.LIBRARY_VARIABLE),
                                     "the library is the bundled one, not named by the variable")


class ScratchFiles(unittest.TestCase):
    """Each test gets a private folder for its fixture files."""

    def setUp(self):
        self._folder = tempfile.TemporaryDirectory()
        self.addCleanup(self._folder.cleanup)
        self.library = tokenfile.load_library()

    def write(self, name, data):
        path = os.path.join(self._folder.name, name)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
        return path

    def expect_failure(self, call, message):
        with self.assertRaises(tokenfile.TokenFileError) as caught:
            call()
        self.assertEqual(caught.exception.message, message)


class Loading(ScratchFiles):
    @needs_variable
    def test_variable_path_and_argument_name_the_same_library(self):
        path = os.environ[tokenfile.LIBRARY_VARIABLE]
        self.assertIs(tokenfile.load_library(path), self.library)
        self.assertEqual(self.library.path, path)

    def test_missing_library_raises_os_error_naming_it(self):
        missing = os.path.join(self._folder.name, "libmissing.so")
        with self.assertRaises(OSError) as caught:
            tokenfile.load_library(missing)
        self.assertIn(missing, str(caught.exception))

    @unittest.skipUnless(sys.platform.startswith("linux"), "the loader's path variable is Linux's")
    @unittest.skipIf(tokenfile._bundled(), "the package's own copy comes before the loader's search")
    @needs_variable
    def test_without_path_or_variable_the_loader_search_finds_it(self):
        folder = os.path.dirname(os.path.abspath(os.environ[tokenfile.LIBRARY_VARIABLE]))
        environment = dict(os.environ, LD_LIBRARY_PATH=folder)
        del environment[tokenfile.LIBRARY_VARIABLE]
        found = subprocess.run(
            [sys.executable, "-B", "-c", "import tokenfile; print(tokenfile.load_library().path)"],
            cwd=os.path.dirname(os.path.dirname(os.path.abspath(tokenfile.__file__))), env=environment,
            capture_output=True, text=True, check=True)
        self.assertIn(found.stdout.strip(), ["libtokenfile.so.1", "libtokenfile.so"])

    def test_load_failure_names_what_was_tried_and_the_variable(self):
        missing = os.path.join(self._folder.name, "libmissing.so")
        environment = dict(os.environ, **{tokenfile.LIBRARY_VARIABLE: missing})
        cases = {"a missing file named by the variable": (environment, [missing])}
        if not tokenfile._bundled() and sys.platform.startswith("linux"):
            environment = dict(os.environ, LD_LIBRARY_PATH=self._folder.name)
            environment.pop(tokenfile.LIBRARY_VARIABLE, None)
            if ctypes.util.find_library("tokenfile") is None:
                cases["nothing on the loader's path"] = (environment, ["libtokenfile.so.1"])
        for name, (environment, tried) in cases.items():
            with self.subTest(name):
                failed = subprocess.run(
                    [sys.executable, "-B", "-c", "import tokenfile; tokenfile.load_library()"],
                    cwd=os.path.dirname(os.path.dirname(os.path.abspath(tokenfile.__file__))),
                    env=environment, capture_output=True, text=True)
                self.assertNotEqual(failed.returncode, 0)
                last = failed.stderr.strip().splitlines()[-1]
                self.assertTrue(last.startswith("OSError: "), last)
                for text in tried + [tokenfile.LIBRARY_VARIABLE]:
                    self.assertIn(text, last)

    @unittest.skipUnless(tokenfile._bundled(), "this package was built without a library")
    def test_bundled_library_is_found_without_the_variable(self):
        folder = os.path.dirname(os.path.abspath(tokenfile.__file__))
        self.assertEqual(os.path.dirname(self.library.path), folder)

    @unittest.skipUnless(os.path.exists(HEADER), "the library's header is not at hand")
    def test_version_is_the_one_set_in_the_header(self):
        with open(HEADER, encoding="utf-8") as header:
            version = re.search(r'#define TOKENFILE_VERSION "(.*)"', header.read()).group(1)
        self.assertEqual(tokenfile.__version__, version)

    def test_raw_calls_refuse_arguments_of_the_wrong_type(self):
        raw = self.library.raw
        cases = [
            (raw.openFileHandle, (b"narrow.txt", ctypes.byref(ctypes.c_int32()))),
            (raw.getInt, (0, ctypes.byref(ctypes.c_double()))),
            (raw.getDouble, (0, ctypes.byref(ctypes.c_int32()))),
            (raw.getLine, (0, ctypes.create_string_buffer(8), 8)),
            (raw.closeFileHandle, ("0",)),
        ]
        for function, arguments in cases:
            with self.subTest(function.__name__):
                with self.assertRaises(ctypes.ArgumentError):
                    function(*arguments)

    def test_raw_calls_read_with_ctypes_buffers(self):
        path = self.write("raw.txt", "first\n42 2.5\n")
        raw = self.library.raw
        handle = ctypes.c_int32(-1)
        self.assertEqual(raw.openFileHandle(path, ctypes.byref(handle)), 1)
        line = ctypes.create_unicode_buffer(16)
        number = ctypes.c_int32()
        real = ctypes.c_double()
        self.assertEqual(raw.getLine(handle, line, 16), 1)
        self.assertEqual(raw.getInt(handle, ctypes.byref(number)), 1)
        self.assertEqual(raw.getDouble(handle, ctypes.byref(real)), 1)
        self.assertEqual((line.value, number.value, real.value), ("first\n", 42, 2.5))
        self.assertEqual(raw.closeFileHandle(handle), 1)
        self.assertEqual(raw.closeFileHandle(handle), 0)
        self.assertEqual(self.library.last_error(), "File %d already closed" % handle.value)


class OpeningAndClosing(ScratchFiles):
    def test_context_manager_closes_the_handle_also_on_an_exception(self):
        path = self.write("numbers.txt", "1\n")
        with self.assertRaises(KeyError):
            with tokenfile.open(path) as f:
                handle = f.handle
                raise KeyError
        self.assertTrue(f.closed)
        self.assertEqual(self.library.raw.closeFileHandle(handle), 0)
        self.assertEqual(self.library.last_error(), "File %d already closed" % handle)

    def test_missing_file_raises_the_library_message_with_the_name(self):
        path = os.path.join(self._folder.name, "missing.txt")
        self.expect_failure(lambda: tokenfile.open(path), 'File "%s" could not be opened' % path)

    def test_long_message_arrives_as_its_first_255_characters(self):
        path = os.path.join(self._folder.name, "n" * 300)
        full = 'File "%s" could not be opened' % path
        self.expect_failure(lambda: tokenfile.open(path), full[:255])

    def test_non_ascii_name_and_text_are_read(self):
        path = self.write("\u00e9t\u00e9.txt", "na\u00efve \u20ac\n")
        with tokenfile.open(path) as f:
            self.assertEqual(f.read_line(), "na\u00efve \u20ac\n")

    def test_closed_file_refuses_reads_and_closes_again_quietly(self):
        f = tokenfile.open(self.write("one.txt", "1\n"))
        f.close()
        f.close()
        for read in (f.read_line, f.read_int, f.read_float):
            with self.subTest(read.__name__):
                with self.assertRaises(ValueError):
                    read()


class Lines(ScratchFiles):
    def test_lines_keep_line_feeds_and_none_marks_the_end(self):
        with tokenfile.open(self.write("two.txt", "first\n  second")) as f:
            self.assertEqual([f.read_line(), f.read_line(), f.read_line()],
                             ["first\n", "  second", None])
            self.assertIsNone(f.read_line())

    def test_iteration_gives_whole_lines_of_any_length(self):
        cases = {
            "empty file": ("", []),
            "longer than one piece": ("x" * 10000 + "\nend\n", ["x" * 10000 + "\n", "end\n"]),
            "exactly one piece without line feed": ("y" * 4095, ["y" * 4095]),
            "embedded NUL": ("a\0b\nc\n", ["a\0b\n", "c\n"]),
            # Shorter lines after a longer one, in the buffer that the
            # longer one has filled further.
            "NUL after a longer line": ("abcdef\nx\0\n", ["abcdef\n", "x\0\n"]),
            "last line after a longer one": ("abcdef\nxy", ["abcdef\n", "xy"]),
            "after a line in pieces": ("p" * 5000 + "\nq\0\nr", ["p" * 5000 + "\n", "q\0\n", "r"]),
        }
        for name, (text, lines) in cases.items():
            with self.subTest(name):
                with tokenfile.open(self.write("lines.txt", text)) as f:
                    self.assertEqual(list(f), lines)

    def test_line_after_a_number_starts_after_its_end_character(self):
        with tokenfile.open(self.write("mixed.txt", "12\nrest\n7 tail\n")) as f:
            self.assertEqual(f.read_int(), 12)
            self.assertEqual(f.read_line(), "rest\n")
            self.assertEqual(f.read_int(), 7)
            self.assertEqual(f.read_line(), "tail\n")


class Numbers(ScratchFiles):
    def test_integers_then_the_end_of_the_file(self):
        with tokenfile.open(self.write("ints.txt", " 12,34\t007 99999999999\n")) as f:
            self.assertEqual([f.read_int() for _ in range(4)], [12, 34, 7, 2147483647])
            self.expect_failure(f.read_int, "Digit expected\n")
            self.expect_failure(f.read_int, "error reading file")

    def test_end_of_data_is_raised_where_the_library_shows_the_end(self):
        # After "7\n" the first read finds no digit before the end, as the
        # library says; after "7" the end is met by the read of 7 itself.
        cases = {
            "line feed after the last number": ("7\n", ["Digit expected\n", "error reading file"]),
            "the last number at the very end": ("7", ["error reading file", "error reading file"]),
        }
        digit = {tokenfile.TokenFile.read_int: "Digit expected\n",
                 tokenfile.TokenFile.read_float: "Digit or '.' expected\n"}
        for name, (text, messages) in cases.items():
            for read, expected in digit.items():
                with self.subTest(name, read=read.__name__):
                    with tokenfile.open(self.write("end.txt", text)) as f:
                        self.assertEqual(read(f), 7)
                        for message in messages:
                            with self.assertRaises(tokenfile.NumberError) as caught:
                                read(f)
                            error = caught.exception
                            if message == "error reading file":
                                self.assertIsInstance(error, tokenfile.EndOfData)
                                self.assertIsInstance(error, EOFError)
                                self.assertEqual(error.message, message)
                            else:
                                self.assertNotIsInstance(error, EOFError)
                                self.assertEqual(error.message, expected)

    def test_reals_then_a_failure_on_a_sign(self):
        with tokenfile.open(self.write("reals.txt", "3.25 .5 1E5,7. -2")) as f:
            self.assertEqual([f.read_float() for _ in range(4)], [3.25, 0.5, 100000.0, 7.0])
            self.expect_failure(f.read_float, "Digit or '.' expected\n")
            self.assertEqual(f.read_float(), 2.0)

    def test_error_string_drops_the_trailing_line_feed(self):
        with tokenfile.open(self.write("word.txt", "word\n")) as f:
            with self.assertRaises(tokenfile.TokenFileError) as caught:
                f.read_int()
        self.assertEqual(str(caught.exception), "Digit expected")



class Encodings(ScratchFiles):
    def test_named_encoding_and_the_mark_decode_the_file_as_python_does(self):
        text = "caf\u00e9 12 \U0001F600\n"
        cases = [("utf-8", None), ("utf-16-le", "UTF-16LE"), ("utf-16-be", "utf_16_be"), ("utf-16", "utf-16"),
                 ("utf-8-sig", None), ("latin-1", "ISO-8859-1")]
        for codec, name in cases:
            data = (text if codec != "latin-1" else "caf\u00e9 12\n").encode(codec)
            with self.subTest(codec=codec, name=name):
                path = self.write("encoded.txt", data)
                with tokenfile.open(path, encoding=name) as f:
                    self.assertEqual(list(f), [data.decode(codec)])

    def test_unknown_encoding_is_the_lookup_error_that_open_raises(self):
        path = self.write("known.txt", "1\n")
        with self.assertRaises(LookupError):
            open(path, encoding="morse")
        with self.assertRaises(LookupError) as caught:
            tokenfile.open(path, encoding="morse")
        self.assertIsInstance(caught.exception, tokenfile.EncodingError)
        self.assertEqual(caught.exception.message, 'Unknown encoding "morse"')
        with self.assertRaises(ValueError):
            tokenfile.open(path, encoding="utf-8\0morse")

    def test_names_that_pythons_codecs_refuse_raise_lookup_error(self):
        path = self.write("known.txt", "1\n")
        for name in ("", "utf\ud800-8", "\udcff"):
            with self.subTest(name=name):
                with self.assertRaises(tokenfile.EncodingError) as caught:
                    tokenfile.open(path, encoding=name)
                self.assertIsInstance(caught.exception, LookupError)
                self.assertEqual(caught.exception.message, 'Unknown encoding "%s"' % name)

    def test_every_alias_in_pythons_table_opens_its_codec_in_the_library(self):
        # Python's own alias table, read now, so that no list is kept by
        # hand: each alias of the library's five codecs, as written there
        # and spelled another way, goes straight to the library, whose
        # lines must be what Python's codec makes of the file. Each file
        # decodes so by its own codec only.
        import encodings.aliases
        text = "\u00e9A\n"
        files = {"utf_8": text.encode("utf-8"), "latin_1": text.encode("latin-1"),
                 "utf_16_le": text.encode("utf-16-le"), "utf_16_be": text.encode("utf-16-be"),
                 "utf_16": b"\xfe\xff" + text.encode("utf-16-be")}
        names = [(codec, codec) for codec in files]
        names += [(alias, codec) for alias, codec in encodings.aliases.aliases.items() if codec in files]
        self.assertGreater(len(names), 20)
        raw = self.library.raw
        buffer = ctypes.create_unicode_buffer(64)
        for alias, codec in names:
            path = self.write("encoded.txt", files[codec])
            for name in (alias, alias.upper().replace("_", "-")):
                with self.subTest(name=name, codec=codec):
                    handle = ctypes.c_int32(-1)
                    self.assertEqual(raw.openFileHandleWithEncoding(path, name, ctypes.byref(handle)), 1)
                    lines = []
                    while raw.getLine(handle.value, buffer, len(buffer)):
                        lines.append(buffer.value)
                    self.assertEqual(raw.closeFileHandle(handle.value), 1)
                    self.assertEqual("".join(lines), files[codec].decode(codec))


class Interrupts(ScratchFiles):
    """KeyboardInterrupt can land between any two steps of the module's
    code. Each call is interrupted at its first step, then its second, and
    so on until it runs through; after each interrupt no lock may be left
    held, and the file must read on correctly. What the interrupted call had
    already taken from the library may be lost, but nothing may come back
    garbled."""

    MODULE_FILES = {os.path.abspath(module.__file__) for module in
                    (tokenfile._file, tokenfile._loader, tokenfile._errors)}

    def interrupted(self, step, call, files=lambda: ()):
        """Runs call with KeyboardInterrupt raised at the step-th trace
        event in the module's own code; returns (where, None) when it was
        interrupted, where being the event and the function, else (None,
        what call returned). No lock of the module or of the files that
        ``files()`` gives may be held afterwards."""
        seen = [0]
        where = []
        sources = {}

        def local(frame, event, argument):
            seen[0] += 1
            if seen[0] == step:
                where.append((event, frame.f_code.co_name))
                raise KeyboardInterrupt
            return local

        def calls(frame, event, argument):
            name = frame.f_code.co_filename
            if name not in sources:
                sources[name] = os.path.abspath(name) in self.MODULE_FILES
            return local(frame, event, argument) if sources[name] else None

        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always", ResourceWarning)
            sys.settrace(calls)
            try:
                result = call()
            except KeyboardInterrupt:
                result = None
            finally:
                sys.settrace(None)
            gc.collect()
        # The files that the collector had to close.
        self.collected = [warning for warning in caught if warning.category is ResourceWarning]
        place = where[0] if where else None
        self.assertFalse(tokenfile.lock._is_owned(), "the module's lock is held after %s" % (place,))
        for f in files():
            self.assertFalse(f._lock.locked(), "the file's lock is held after %s" % (place,))
        return place, result

    def each_interrupt(self, call, files=lambda: ()):
        """Yields where each step of call was interrupted, then returns what
        it gave when it ran through."""
        for step in itertools.count(1):
            where, result = self.interrupted(step, call, files)
            if where is None:
                return result
            yield where

    def test_interrupted_line_reads_leave_the_file_reading_correctly(self):
        # Shorter lines after longer ones and lines with NULs read through
        # the buffer's NUL-free filling, which a half-done read would spoil.
        lines = ["abcdef\n", "x\0\n", "p" * 5000 + "\n", "q\0\n", "xy"]
        text = "".join(lines)
        path = self.write("lines.txt", text)
        for index in range(len(lines) + 1):
            start = len("".join(lines[:index]))
            end = len("".join(lines[:index + 1]))
            # Where reading may go on: the start of the line, each end of a
            # piece in it, or its end.
            resumes = set(range(start, end, 4095)) | {end}
            with self.subTest(line=index):
                f = tokenfile.open(path)
                self.addCleanup(f.close)
                for line in lines[:index]:
                    self.assertEqual(f.read_line(), line)
                steps = self.each_interrupt(lambda: f.read_line(), lambda: [f])
                while True:
                    try:
                        where = next(steps)
                    except StopIteration as ran_through:
                        self.assertEqual(ran_through.value, lines[index] if index < len(lines) else None)
                        break
                    rest = "".join(f)
                    self.assertIn(len(text) - len(rest), resumes, "interrupted at %s" % (where,))
                    self.assertEqual(rest, text[len(text) - len(rest):], "interrupted at %s" % (where,))
                    f.close()
                    f = tokenfile.open(path)
                    self.addCleanup(f.close)
                    for line in lines[:index]:
                        f.read_line()

    def test_interrupted_number_reads_leave_the_file_reading_on(self):
        def rest(read, f):
            values = []
            while True:
                try:
                    values.append(read(f))
                except tokenfile.NumberError:
                    return values

        numbers = {tokenfile.TokenFile.read_int: [12, 34, 56], tokenfile.TokenFile.read_float: [2.5, 0.5, 7.0]}
        for read, values in numbers.items():
            with self.subTest(read.__name__):
                path = self.write("numbers.txt", " ".join(map(str, values)))
                f = tokenfile.open(path)
                for where in self.each_interrupt(lambda: read(f), lambda: [f]):
                    # The value was either not read yet or lost.
                    self.assertIn(rest(read, f), [values, values[1:]], "interrupted at %s" % (where,))
                    f.close()
                    f = tokenfile.open(path)
                self.assertEqual(rest(read, f), values[1:])
                f.close()

    def test_interrupted_opens_and_closes_leave_no_handle_behind(self):
        # Each open either gives a whole file or leaves no handle open; each
        # close either closes or leaves the file open, to be closed again.
        # Only the finished file on its way out of open() can be lost with
        # the interrupt, as any function's result can, and the collector
        # closes it.
        path = self.write("one.txt", "1\n")
        with tokenfile.open(path) as probe:
            lowest = probe.handle
        finished = {("return", "__init__"), ("return", "open")}
        opened = []
        with self.subTest("open"):
            for where in self.each_interrupt(lambda: opened.append(tokenfile.open(path))):
                self.assertEqual(opened, [], where)
                self.assertEqual(len(self.collected), 1 if where in finished else 0, where)
                with tokenfile.open(path) as f:
                    self.assertEqual(f.handle, lowest, "a handle was left open after %s" % (where,))
        for f in opened:
            f.close()
        with self.subTest("close"):
            f = tokenfile.open(path)
            for where in self.each_interrupt(lambda: f.close(), lambda: [f]):
                handle = f.handle
                if handle is not None:
                    self.assertEqual(f.read_line(), "1\n", where)
                f.close()
                self.assertTrue(f.closed)
                if handle is not None:
                    self.assertEqual(self.library.raw.closeFileHandle(handle), 0, where)
                self.assertEqual(self.collected, [], where)
                f = tokenfile.open(path)
        with tokenfile.open(path) as f:
            self.assertEqual(f.handle, lowest)


class SurrogatePairs(unittest.TestCase):
    def test_pair_cut_between_pieces_of_16_bit_units_is_one_character_again(self):
        # Pieces as 16-bit wchar_t gives them: a character beyond U+FFFF is
        # two units, which the end of a piece may part.
        def piece(*units):
            return struct.pack("<%dH" % len(units), *units).decode("utf-16-le", "surrogatepass")

        cases = {
            "pair cut": ([piece(0x61, 0xD83D), piece(0xDE00, 0x0A)], "a\U0001F600\n"),
            "pair whole in a piece": ([piece(0xD83D, 0xDE00), piece(0x0A)], "\U0001F600\n"),
            "lone halves stay": ([piece(0xDE00), piece(0xD83D)], "\ude00\ud83d"),
        }
        for name, (pieces, line) in cases.items():
            with self.subTest(name):
                self.assertEqual(tokenfile._file._joined_utf16(pieces), line)


class PythonFileConventions(ScratchFiles):
    def test_readlines_gives_the_remaining_lines_or_those_up_to_the_hint(self):
        path = self.write("lines.txt", "a\nbb\nccc\nd")
        cases = {"all": ((), ["bb\n", "ccc\n", "d"]), "no hint": ((-1,), ["bb\n", "ccc\n", "d"]),
                 "hint within the second line": ((4,), ["bb\n", "ccc\n"]), "hint of one": ((1,), ["bb\n"])}
        for name, (hint, lines) in cases.items():
            with self.subTest(name):
                with tokenfile.open(path) as f:
                    self.assertEqual(f.readline(), "a\n")
                    self.assertEqual(f.readlines(*hint), lines)
                    self.assertEqual(f.readlines(), ["bb\n", "ccc\n", "d"][len(lines):])

    def test_readline_gives_lines_then_the_empty_text_and_name_is_as_given(self):
        path = self.write("two.txt", "a\nb")
        for given in (path, os.fsencode(path), pathlib.Path(path)):
            with self.subTest(type(given).__name__):
                with tokenfile.open(given) as f:
                    self.assertEqual(f.name, os.fspath(given))
                    self.assertEqual(list(iter(f.readline, "")), ["a\n", "b"])
                    self.assertEqual(f.readline(), "")

    @unittest.skipIf(sys.platform == "win32", "names are bytes on POSIX only")
    def test_name_that_is_not_utf8_opens_as_its_bytes_and_as_the_decoded_name(self):
        raw = os.path.join(os.fsencode(self._folder.name), b"bad\xff.txt")
        with open(raw, "wb") as f:
            f.write(b"7\n")
        for given in (raw, pathlib.Path(os.fsdecode(raw)), os.fsdecode(raw)):
            with self.subTest(type(given).__name__):
                with tokenfile.open(given) as f:
                    self.assertEqual(f.name, os.fspath(given))
                    self.assertEqual(f.read_int(), 7)

    def test_collected_open_files_warn_and_free_their_handles(self):
        path = self.write("one.txt", "1\n")
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always", ResourceWarning)
            files = [tokenfile.open(path) for _ in range(100)]
            handles = [f.handle for f in files]
            del files
            gc.collect()
        self.assertEqual(len(set(handles)), 100)
        self.assertEqual([warning.category for warning in caught], [ResourceWarning] * 100)
        self.assertRegex(str(caught[0].message), "^unclosed file <tokenfile.TokenFile name=")
        with tokenfile.open(path) as f:
            self.assertEqual(f.handle, min(handles))
        for handle in handles:
            self.assertEqual(self.library.raw.closeFileHandle(handle), 0)

    def test_failed_open_is_the_os_error_that_open_would_raise(self):
        missing = os.path.join(self._folder.name, "missing.txt")
        cases = {
            "missing file": (missing, FileNotFoundError, errno.ENOENT),
            "missing folder": (os.path.join(missing, "x.txt"), FileNotFoundError, errno.ENOENT),
            "directory": (self._folder.name, IsADirectoryError, errno.EISDIR),
            "empty name": ("", FileNotFoundError, errno.ENOENT),
        }
        if sys.platform != "win32":
            cases["missing name that is not UTF-8"] = (
                os.path.join(self._folder.name, os.fsdecode(b"absent\xff.txt")), FileNotFoundError, errno.ENOENT)
            cases["a file as a folder"] = (os.path.join(self.write("file", ""), "x"), OSError, errno.ENOTDIR)
            # The superuser reads every file, but not the kernel's
            # write-only settings.
            if os.geteuid() != 0:
                locked = self.write("locked.txt", "1\n")
                os.chmod(locked, 0)
                cases["unreadable"] = (locked, PermissionError, errno.EACCES)
            elif os.path.exists("/proc/sys/vm/drop_caches"):
                cases["unreadable"] = ("/proc/sys/vm/drop_caches", PermissionError, errno.EACCES)
        for name, (path, kind, code) in cases.items():
            with self.subTest(name):
                with self.assertRaises(kind) as caught:
                    tokenfile.open(path)
                error = caught.exception
                self.assertIsInstance(error, tokenfile.TokenFileError)
                self.assertIsInstance(error, tokenfile.OpenError)
                self.assertEqual((error.errno, error.filename), (code, path))
                self.assertEqual(error.message, 'File "%s" could not be opened' % path)
                self.assertEqual(str(error), error.message)
                # A traceback names a class that the package shows.
                self.assertEqual(type(error).__module__, "tokenfile")
                self.assertIs(getattr(tokenfile, type(error).__qualname__), type(error))

    def test_public_names_are_the_package_s_and_help_shows_them(self):
        self.assertIn("open", tokenfile.__all__)
        self.assertIn("EndOfData", tokenfile.__all__)
        for name in tokenfile.__all__ + ["FileNotFoundError", "PermissionError", "IsADirectoryError"]:
            with self.subTest(name):
                thing = getattr(tokenfile, name)
                if isinstance(thing, type) or callable(thing):
                    self.assertEqual(thing.__module__, "tokenfile")
        self.assertTrue(issubclass(tokenfile.EndOfData, EOFError))
        self.assertTrue(issubclass(tokenfile.EndOfData, tokenfile.NumberError))
        text = pydoc.render_doc(tokenfile, renderer=pydoc.plaintext)
        for shown in ("open(name", "class EndOfData", "class TokenFile", "readlines("):
            self.assertIn(shown, text)

    def test_name_with_a_nul_is_refused_instead_of_opening_its_first_part(self):
        path = self.write("real.txt", "1\n")
        with self.assertRaisesRegex(ValueError, "embedded null character"):
            tokenfile.open(path + "\0.hidden")

    def test_missing_number_is_a_value_error_with_the_library_message(self):
        with tokenfile.open(self.write("word.txt", "word word")) as f:
            for read, message in ((f.read_int, "Digit expected\n"),
                                  (f.read_float, "Digit or '.' expected\n")):
                with self.subTest(read.__name__):
                    with self.assertRaises(ValueError) as caught:
                        read()
                    self.assertIsInstance(caught.exception, tokenfile.NumberError)
                    self.assertIsInstance(caught.exception, tokenfile.TokenFileError)
                    self.assertEqual(caught.exception.message, message)

    @unittest.skipUnless(sys.platform != "win32" and locale.nl_langinfo(locale.CODESET) in
                         ("UTF-8", "ANSI_X3.4-1968"), "the locale's character set is not UTF-8")
    def test_bytes_that_do_not_decode_end_iteration_like_the_end_of_the_file(self):
        with tokenfile.open(self.write("bad.txt", b"good\n\xff\xfe bad\nlater\n")) as f:
            self.assertEqual(list(f), ["good\n"])
            self.assertIsNone(f.read_line())


class Threads(ScratchFiles):
    """Different files are read at the same time; the calls on one file go
    one at a time under its lock, and every failure carries its own message,
    though the library keeps one for the whole process. Without the file's
    lock threads lose or repeat values; with a message fetched unchecked
    they swap messages."""

    def setUp(self):
        super().setUp()
        # Hand the interpreter lock over often, so that threads meet inside
        # the module as often as they can.
        interval = sys.getswitchinterval()
        sys.setswitchinterval(1e-5)
        self.addCleanup(sys.setswitchinterval, interval)

    def run_threads(self, targets):
        """Runs each callable on a thread of its own; returns their results
        in order, or fails with the first exception one of them raised."""
        results = [None] * len(targets)
        errors = []

        def run(index, target):
            try:
                results[index] = target()
            except BaseException as error:
                errors.append(error)

        threads = [threading.Thread(target=run, args=item) for item in enumerate(targets)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        if errors:
            raise errors[0]
        return results

    def test_readers_keep_their_files_while_others_open_and_close(self):
        count = 1500
        readers = []
        for index in range(3):
            values = [index * 100000 + value for value in range(count)]
            text = "".join("%d line %d\n" % (value, value) for value in values)
            readers.append((self.write("reader%d.txt" % index, text), sum(values) * 2))
        churners = [self.write("churn%d.txt" % index, "churn %d\n" % index) for index in range(2)]

        def read(path):
            total = 0
            with tokenfile.open(path) as f:
                for _ in range(count):
                    total += f.read_int()
                    _, number = f.read_line().split()
                    total += int(number)
            return total

        def churn(path):
            # Three open at a time: more opens and closes meet in the table.
            seen = []
            for _ in range(300):
                files = [tokenfile.open(path) for _ in range(3)]
                seen += [f.read_line() for f in files]
                for f in files:
                    f.close()
            return set(seen)

        for _ in range(5):
            targets = [lambda path=path: read(path) for path, _ in readers]
            targets += [lambda path=path: churn(path) for path in churners]
            results = self.run_threads(targets)
            self.assertEqual(results[:3], [total for _, total in readers])
            self.assertEqual(results[3:], [{"churn 0\n"}, {"churn 1\n"}])

    def test_every_thread_sees_the_message_of_its_own_failure(self):
        words = self.write("words.txt", "x" * 6000)
        missing = os.path.join(self._folder.name, "missing-%d")

        def failures(read, times):
            messages = set()
            with tokenfile.open(words) as f:
                for _ in range(times):
                    try:
                        read(f)
                    except tokenfile.NumberError as error:
                        messages.add(error.message)
            return messages

        def opens(times):
            wrong = []
            for number in range(times):
                try:
                    tokenfile.open(missing % number)
                except FileNotFoundError as error:
                    if error.message != 'File "%s" could not be opened' % (missing % number):
                        wrong.append(error.message)
            return wrong

        results = self.run_threads([
            lambda: failures(tokenfile.TokenFile.read_int, 5000),
            lambda: failures(tokenfile.TokenFile.read_float, 5000),
            lambda: opens(2500),
        ])
        self.assertEqual(results, [{"Digit expected\n"}, {"Digit or '.' expected\n"}, []])

    @unittest.skipUnless(hasattr(os, "mkfifo"), "no FIFOs here")
    def test_a_file_waiting_on_a_pipe_holds_up_no_other_file(self):
        # One thread waits on a FIFO whose writer is silent, in the open
        # (no writer yet) or in a read (a writer that sends nothing); another
        # opens an ordinary file and reads from it meanwhile. Nothing is
        # timed but that the other file is done within a generous second,
        # long before the writer speaks.
        number = self.write("number.txt", "42\n")

        def read_other():
            with tokenfile.open(number) as f:
                return f.read_int()

        for waits_in in ("open", "read"):
            with self.subTest(waits_in):
                fifo = os.path.join(self._folder.name, "fifo-" + waits_in)
                os.mkfifo(fifo)
                writer = None if waits_in == "open" else os.open(fifo, os.O_RDWR)
                waiting = []

                def wait_on_the_pipe():
                    with tokenfile.open(fifo) as f:
                        waiting.append(f.read_int())

                piped = threading.Thread(target=wait_on_the_pipe, daemon=True)
                piped.start()
                # Time to reach the call that waits; should it not have, the
                # test passes without proving anything, never fails.
                piped.join(0.2)
                other = []
                reader = threading.Thread(target=lambda: other.append(read_other()), daemon=True)
                reader.start()
                reader.join(1.0)
                done = not reader.is_alive()
                if writer is None:
                    writer = os.open(fifo, os.O_WRONLY)
                os.write(writer, b"7\n")
                os.close(writer)
                piped.join(10)
                reader.join(10)
                self.assertTrue(done, "the other file waited for the pipe")
                self.assertEqual((other, waiting), ([42], [7]))

    def test_threads_sharing_a_file_read_every_item_exactly_once(self):
        count = 20000
        lines = ["%d %s\n" % (value, "w" * (value % 5000)) for value in range(count // 10)]

        def ints(f):
            values = []
            while True:
                try:
                    values.append(f.read_int())
                except tokenfile.NumberError:
                    return values

        cases = {
            "integers": ("".join("%d\n" % value for value in range(count)), ints,
                         list(range(count))),
            "lines, some in pieces": ("".join(lines), list, lines),
        }
        for name, (text, read, expected) in cases.items():
            with self.subTest(name):
                with tokenfile.open(self.write("shared.txt", text)) as f:
                    results = self.run_threads([lambda: read(f)] * 4)
                self.assertEqual(sorted(sum(results, []), key=lambda item: int(str(item).split()[0])),
                                 expected)


# A savetxt file of random doubles of both signs in numpy's default format
# ("%.18e"), made by numpy where this interpreter has it, else by Debian's
# /usr/bin/python3 with python3-numpy; None without either.
SAVETXT = """
import numpy, sys
values = numpy.random.default_rng(20270104).standard_normal((500, 4)) * 10.0 ** numpy.arange(-300, 300, 150)
numpy.savetxt(sys.argv[1], values)
"""


def savetxt_file(path):
    for python in (sys.executable, "/usr/bin/python3"):
        try:
            made = subprocess.run([python, "-c", SAVETXT, path], capture_output=True, timeout=120)
        except OSError:
            continue
        if made.returncode == 0:
            return path
    return None


def bits(value):
    return struct.pack("<d", value)


class SignedNumbers(ScratchFiles):
    def test_a_savetxt_file_reads_back_bit_for_bit(self):
        path = savetxt_file(os.path.join(self._folder.name, "savetxt.txt"))
        if path is None:
            self.skipTest("numpy is not installed (Debian: python3-numpy)")
        with open(path, encoding="ascii") as text:
            tokens = text.read().split()
        self.assertEqual(len(tokens), 2000)
        self.assertTrue(any(token.startswith("-") for token in tokens))
        with tokenfile.open(path) as f:
            read = [f.read_real() for _ in tokens]
            self.assertTrue(f.at_end)
        # float() reads as strtod does, and "%.18e" gives each double back.
        self.assertEqual([bits(value) for value in read], [bits(float(token)) for token in tokens])

    def test_reals_and_64_bit_integers_with_signs(self):
        with tokenfile.open(self.write("signed.txt", "-5.0e-01 +2.5E+3 -inf nan 1e-400\n-9223372036854775808 +7")) as f:
            self.assertEqual([f.read_real() for _ in range(3)], [-0.5, 2500.0, float("-inf")])
            nan = f.read_real()
            self.assertNotEqual(nan, nan)
            self.assertEqual(bits(f.read_real()), bits(0.0))
            self.assertEqual([f.read_int64(), f.read_int64()], [-9223372036854775808, 7])
            self.assertTrue(f.at_end)
            with self.assertRaises(tokenfile.EndOfData):
                f.read_int64()

    def test_a_bad_token_raises_number_error_with_its_line_and_column(self):
        cases = [
            (tokenfile.TokenFile.read_real, "1.5\n  1e+ 2", "Digit expected in exponent\n", 2, 7),
            (tokenfile.TokenFile.read_real, "1.5\nx 2", "Digit, sign or '.' expected\n", 2, 2),
            (tokenfile.TokenFile.read_int64, "1\n-9223372036854775809 2", "Number out of 64-bit range\n", 2, 22),
            (tokenfile.TokenFile.read_int64, "1\n- 2", "Digit expected after sign\n", 2, 3),
        ]
        for read, text, message, line, column in cases:
            with self.subTest(text=text):
                with tokenfile.open(self.write("bad.txt", text)) as f:
                    read(f)
                    with self.assertRaises(tokenfile.NumberError) as caught:
                        read(f)
                    error = caught.exception
                    self.assertNotIsInstance(error, EOFError)
                    self.assertEqual((error.message, error.line, error.column), (message, line, column))
                    self.assertEqual(str(error), "line %d, column %d: %s" % (line, column, message.rstrip("\n")))
                    self.assertEqual(read(f), 2)

    def test_position_counts_lines_and_tokens_and_at_end_consumes_nothing(self):
        with tokenfile.open(self.write("where.txt", "title\n 12 -3\n  \n")) as f:
            self.assertEqual(f.position, (1, 1))
            f.read_line()
            self.assertEqual(f.position, (2, 1))
            self.assertEqual(f.read_int64(), 12)
            self.assertEqual(f.position, (2, 5))
            self.assertFalse(f.at_end)
            self.assertEqual(f.read_int64(), -3)
            self.assertEqual(f.position, (3, 1))
            self.assertTrue(f.at_end)
            self.assertEqual(f.read_line(), "  \n")
@unittest.skipIf(sys.platform == "win32", "POSIX only: no signal interrupts a Windows call")
class CtrlC(ScratchFiles):
    """Ctrl-C (SIGINT, whose handler Python installs without SA_RESTART)
    during a wait raises KeyboardInterrupt at once, as Python's own open()
    and reads do, and the file reads on as if it had not come."""

    def setUp(self):
        super().setUp()
        self.fifo = os.path.join(self._folder.name, "fifo")
        os.mkfifo(self.fifo)
        previous = signal.signal(signal.SIGINT, signal.default_int_handler)
        self.addCleanup(signal.signal, signal.SIGINT, previous)

    def ctrl_c_soon(self):
        """SIGINT to this thread every 50 ms until cancelled."""
        target = threading.get_ident()
        stop = threading.Event()

        def rain():
            while not stop.wait(0.05):
                signal.pthread_kill(target, signal.SIGINT)

        thread = threading.Thread(target=rain)
        thread.start()

        def cancel():
            stop.set()
            thread.join()
        return cancel

    def writer(self, first, rest):
        """Writes ``first`` into the FIFO once a reader opens it, and
        ``rest`` when the returned event is set."""
        go = threading.Event()

        def write():
            with open(self.fifo, "wb", buffering=0) as fifo:
                fifo.write(first)
                # Should the read wait on through the signal, it ends
                # (and its test fails) rather than hanging.
                go.wait(5)
                fifo.write(rest)
        thread = threading.Thread(target=write)
        thread.start()
        self.addCleanup(thread.join)
        self.addCleanup(go.set)
        return go

    def interrupted(self, call):
        cancel = self.ctrl_c_soon()
        started = time.monotonic()
        try:
            with self.assertRaises(KeyboardInterrupt):
                call()
        finally:
            cancel()
        self.assertLess(time.monotonic() - started, 10)

    def test_open_of_a_fifo_without_a_writer(self):
        # A writer comes after five seconds, should the open wait on.
        late = threading.Timer(5, lambda: os.close(os.open(self.fifo, os.O_WRONLY | os.O_NONBLOCK)))
        late.start()
        self.addCleanup(late.cancel)
        self.interrupted(lambda: tokenfile.open(self.fifo))
        self.writer(b"5\n", b"")
        with tokenfile.open(self.fifo) as f:
            self.assertEqual(f.read_int(), 5)

    def test_reads_waiting_for_data(self):
        cases = [(b"12 3", b"4 5\n", lambda f: f.read_int(), [34, 5]),
                 (b"1.5 2.", b"25e1\n", lambda f: f.read_float(), [22.5]),
                 (b"ab\ncd", b"ef\ngh\n", lambda f: f.read_line(), ["cdef\n", "gh\n"])]
        for first, rest, read, after in cases:
            with self.subTest(first=first):
                go = self.writer(first, rest)
                with tokenfile.open(self.fifo) as f:
                    read(f)
                    self.interrupted(lambda: read(f))
                    go.set()
                    self.assertEqual([read(f) for _ in after], after)


def _has_end_of_data():
    try:
        return hasattr(ctypes.CDLL(tokenfile.load_library().path), "getEndOfData")
    except OSError:
        return False


needs_end_of_data = unittest.skipUnless(
    _has_end_of_data(), "the library has no getEndOfData, by which a stop at a token that is no number "
    "followed by more is told from the end")


class ArrayReads(ScratchFiles):
    """read_ints() and the like: what the single reads give, in one call of
    the library per block."""

    kinds = {"ints": ("read_ints", "read_int", "readinto_ints", "i", "Digit expected\n"),
             "floats": ("read_floats", "read_float", "readinto_floats", "d", "Digit or '.' expected\n"),
             "reals": ("read_reals", "read_real", "readinto_reals", "d", "Digit, sign or '.' expected\n"),
             "int64s": ("read_int64s", "read_int64", "readinto_int64s", "q", "Digit or sign expected\n")}

    def singles(self, path, kind, count=None):
        """The values that single reads give, up to the first failure or
        ``count``, and that failure."""
        read = getattr(tokenfile.TokenFile, self.kinds[kind][1])
        values = []
        with tokenfile.open(path) as f:
            while count is None or len(values) < count:
                try:
                    values.append(read(f))
                except tokenfile.NumberError as error:
                    return values, error
        return values, None

    def test_to_the_end_gives_every_number_that_single_reads_give(self):
        numbers = "".join("%d%s" % ((n * 2654435761) % 2**31, "\n" if n % 8 == 7 else " ") for n in range(150000))
        cases = {
            "a line feed at the end": "1 22 333\n4444 55555\n",
            "no line feed at the end": "1 22 333\n4444 55555",
            "an empty file": "",
            "only whitespace": " \n\t ",
            "numbers past the first block of the module and of the stream": numbers,
            "reals": "3.25 .5 7. 1e5 1.5.3 1e999\n",
        }
        for name, text in cases.items():
            path = self.write("numbers.txt", text)
            for kind, (method, _, _, code, _) in self.kinds.items():
                if name == "reals" and kind in ("ints", "int64s"):
                    continue  # ".5" is no integer
                with self.subTest(name, kind=kind):
                    expected, _ = self.singles(path, kind)
                    with tokenfile.open(path) as f:
                        values = getattr(f, method)()
                        self.assertEqual((values.typecode, values.tolist()), (code, expected))
                        self.assertEqual(getattr(f, method)().tolist(), [], "the end stays the end")

    @staticmethod
    def read_on(f, read):
        """What single reads give from where ``f`` stands, up to a failure."""
        values = []
        while True:
            try:
                values.append(read(f))
            except tokenfile.NumberError:
                return values

    @needs_end_of_data
    def test_a_token_that_is_no_number_raises_with_the_values_before_it(self):
        # The bad token first, inside and last, before and after the
        # module's first block; single reads go on after it in both files.
        many = " ".join(str(n) for n in range(70000))
        cases = {"first": "x 1 2\n", "inside": "1 2 x 3\n", "last": "1 2 x", "last before a line feed": "1 2 x\n",
                 "a second separator": "1,,2\n", "past the first block": many + " x 5\n"}
        for name, text in cases.items():
            path = self.write("bad.txt", text)
            for kind, (method, single, _, _, message) in self.kinds.items():
                read = getattr(tokenfile.TokenFile, single)
                with self.subTest(name, kind=kind):
                    with tokenfile.open(path) as f:
                        expected = self.read_on(f, read)
                        after = self.read_on(f, read)
                    with tokenfile.open(path) as f:
                        with self.assertRaises(tokenfile.NumberError) as caught:
                            getattr(f, method)()
                        error = caught.exception
                        self.assertNotIsInstance(error, tokenfile.EndOfData)
                        self.assertEqual((error.message, error.values.tolist()), (message, expected))
                        self.assertEqual(self.read_on(f, read), after)

    @needs_end_of_data
    def test_signed_reads_raise_as_the_single_read_of_the_token_that_stopped_them(self):
        # The message, the values before it and the position, as the single
        # reads give them; a malformed token may meet the end as the
        # character after it.
        cases = [("int64s", "-5 +7 - 3\n"), ("int64s", "1 99999999999999999999 2"), ("int64s", "1 2 -"),
                 ("reals", "-1.5e-3 +.5 1e+ 2\n"), ("reals", "-inf 2 -"), ("reals", "1 x 2\n")]
        for kind, text in cases:
            method, single, _, _, _ = self.kinds[kind]
            path = self.write("signed.txt", text)
            with self.subTest(text=text):
                with tokenfile.open(path) as f:
                    read = getattr(f, single)
                    values = []
                    with self.assertRaises(tokenfile.NumberError) as caught:
                        while True:
                            values.append(read())
                    expected = caught.exception
                with tokenfile.open(path) as f:
                    with self.assertRaises(tokenfile.NumberError) as caught:
                        getattr(f, method)()
                error = caught.exception
                self.assertNotIsInstance(error, tokenfile.EndOfData)
                self.assertEqual((error.message, error.values.tolist(), error.position, str(error)),
                                 (expected.message, values, (expected.line, expected.column), str(expected)))

    def test_a_count_reads_that_many_and_the_end_before_them_raises_end_of_data(self):
        path = self.write("count.txt", "1 2 3 4 5\nrest\n")
        for kind, (method, _, _, code, _) in self.kinds.items():
            with self.subTest(kind=kind):
                with tokenfile.open(path) as f:
                    self.assertEqual(getattr(f, method)(0).tolist(), [])
                    self.assertEqual(getattr(f, method)(2).tolist(), [1, 2])
                    self.assertEqual(getattr(f, method)(3).tolist(), [3, 4, 5])
                    self.assertEqual(f.read_line(), "rest\n", "the position is shared with the line reads")
                with tokenfile.open(self.write("short.txt", "1 2 3 4 5\n")) as f:
                    with self.assertRaises(tokenfile.EndOfData) as caught:
                        getattr(f, method)(9)
                    self.assertEqual(caught.exception.values.tolist(), [1, 2, 3, 4, 5])
                    with self.assertRaises(ValueError):
                        getattr(f, method)(-1)
                f.close()
                with self.assertRaises(ValueError):
                    getattr(f, method)()

    def test_readinto_fills_any_writable_buffer_of_the_item_type(self):
        path = self.write("into.txt", "1 2 3 4 5\n")
        for kind, (_, _, method, code, _) in self.kinds.items():
            with self.subTest(kind=kind):
                with tokenfile.open(path) as f:
                    into = getattr(f, method)
                    first = array.array(code, [9] * 2)
                    self.assertEqual(into(first), 2)
                    rest = array.array(code, [9] * 5)
                    self.assertEqual(into(memoryview(rest)[1:]), 3, "fewer at the end of the numbers")
                    self.assertEqual((first.tolist(), rest.tolist()), ([1, 2], [9, 3, 4, 5, 9]))
                    self.assertEqual(into(array.array(code)), 0)
                with tokenfile.open(path) as f:
                    into = getattr(f, method)
                    other = "d" if code == "i" else "i"
                    refused = {"another item type": (array.array(other, [0]), TypeError),
                               "a short item type": (array.array("h", [0]), TypeError),
                               "a read-only buffer": (bytes(8), TypeError),
                               "a buffer with gaps": (memoryview(array.array(code, [0] * 4))[::2], ValueError)}
                    for name, (buffer, exception) in refused.items():
                        with self.assertRaises(exception, msg=name):
                            into(buffer)
                    self.assertEqual(getattr(f, self.kinds[kind][1])(), 1, "a refused buffer reads nothing")

    def test_readinto_fills_numpy_arrays_where_numpy_is_installed(self):
        try:
            import numpy
        except ImportError:
            self.skipTest("numpy is not installed")
        path = self.write("numpy.txt", "7 8 9\n")
        for kind, dtype in {"ints": numpy.int32, "floats": numpy.float64, "reals": numpy.float64,
                            "int64s": numpy.int64}.items():
            with self.subTest(kind=kind):
                with tokenfile.open(path) as f:
                    values = numpy.zeros((2, 2), dtype=dtype)
                    self.assertEqual(getattr(f, self.kinds[kind][2])(values), 3)
                    self.assertEqual(values.tolist(), [[7, 8], [9, 0]])


if __name__ == "__main__":
    unittest.main()
