"""Tests of the Python module against the built library, which
TOKENFILE_LIBRARY names. Run: python3 -m unittest test_tokenfile"""

import ctypes
import os
import subprocess
import sys
import tempfile
import unittest

import tokenfile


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
    def test_without_path_or_variable_the_loader_search_finds_it(self):
        folder = os.path.dirname(os.path.abspath(os.environ[tokenfile.LIBRARY_VARIABLE]))
        environment = dict(os.environ, LD_LIBRARY_PATH=folder)
        del environment[tokenfile.LIBRARY_VARIABLE]
        found = subprocess.run(
            [sys.executable, "-B", "-c", "import tokenfile; print(tokenfile.load_library().path)"],
            cwd=os.path.dirname(os.path.abspath(tokenfile.__file__)), env=environment,
            capture_output=True, text=True, check=True)
        self.assertIn(found.stdout.strip(), ["libtokenfile.so.1", "libtokenfile.so"])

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


if __name__ == "__main__":
    unittest.main()
