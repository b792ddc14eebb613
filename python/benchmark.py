"""How much the module adds to the library's calls: each read through the
module against a bare ctypes loop of the same calls on the same file.

    TOKENFILE_LIBRARY=../build/src/libtokenfile.so python3 benchmark.py [--count N] [--repeat R]

Prints, for lines, integers and reals, the best time per item of R runs of
each loop over N items (the loops take turns, so that a busy machine slows
all of them alike) and the ratio module / bare. Two bare loops: one with
the declared calls of ``load_library().raw``, as ctypes code usually calls
a library, and one with the same calls undeclared, which ctypes calls
without checking or converting their arguments (the way the module calls
them). Both make their ctypes objects once.
"""

import argparse
import ctypes
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tokenfile  # noqa: E402  (the copy next to this script)


def bare_lines(raw, handle, count):
    buffer = ctypes.create_unicode_buffer(4096)
    get_line = raw.getLine
    while get_line(handle, buffer, 4096):
        buffer.value


def module_lines(f, count):
    for _ in f:
        pass


def bare_numbers(function, kind):
    def loop(raw, handle, count):
        value = kind()
        reference = ctypes.byref(value)
        call = getattr(raw, function)
        for _ in range(count):
            call(handle, reference)
            value.value
    return loop


def module_numbers(method):
    def loop(f, count):
        read = getattr(f, method)
        for _ in range(count):
            read()
    return loop


def best(runs, repeat):
    """The best time of each run, the runs taking turns."""
    times = [[] for _ in runs]
    for _ in range(repeat):
        for run, spent in zip(runs, times):
            started = time.perf_counter()
            run()
            spent.append(time.perf_counter() - started)
    return [min(spent) for spent in times]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, default=100000)
    parser.add_argument("--repeat", type=int, default=7)
    arguments = parser.parse_args()
    count = arguments.count
    library = tokenfile.load_library()
    raw = library.raw
    cases = [
        ("lines", "".join("line %d of the file\n" % n for n in range(count)),
         bare_lines, module_lines),
        ("integers", "".join("%d\n" % (n * 7919) for n in range(count)),
         bare_numbers("getInt", ctypes.c_int32), module_numbers("read_int")),
        ("reals", "".join("%d.%03d\n" % (n, n % 1000) for n in range(count)),
         bare_numbers("getDouble", ctypes.c_double), module_numbers("read_float")),
    ]
    undeclared = ctypes.CDLL(library.path)
    print("library %s, %d items, best of %d, ns per item" % (library.path, count, arguments.repeat))
    print("%-10s %9s %11s %9s %14s %16s" % ("", "declared", "undeclared", "module",
                                             "/ declared", "/ undeclared"))
    with tempfile.TemporaryDirectory() as folder:
        for name, text, bare, through_module in cases:
            path = os.path.join(folder, name + ".txt")
            with open(path, "w", encoding="ascii") as output:
                output.write(text)

            def run_bare(calls):
                handle = ctypes.c_int32()
                raw.openFileHandle(path, ctypes.byref(handle))
                bare(calls, handle.value, count)
                raw.closeFileHandle(handle.value)

            def run_module():
                with tokenfile.open(path, library) as f:
                    through_module(f, count)

            declared_time, undeclared_time, module_time = best(
                [lambda: run_bare(raw), lambda: run_bare(undeclared), run_module], arguments.repeat)
            print("%-10s %9.0f %11.0f %9.0f %14.2f %16.2f" % (
                name, declared_time / count * 1e9, undeclared_time / count * 1e9,
                module_time / count * 1e9, module_time / declared_time, module_time / undeclared_time))


if __name__ == "__main__":
    main()
