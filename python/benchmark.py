"""How much the module adds to the library's calls: each read through the
module against a bare ctypes loop of the same calls on the same file; and
the module's array reads against numpy and pandas on numeric files.

    TOKENFILE_LIBRARY=../build/src/libtokenfile.so python3 benchmark.py [--count N] [--repeat R]
        [--integers N] [--reals N] [--only calls|arrays]

Prints, for lines, integers and reals, the best time per item of R runs of
each loop over N items (the loops take turns, so that a busy machine slows
all of them alike) and the ratio module / bare. Two bare loops: one with
the declared calls of ``load_library().raw``, as ctypes code usually calls
a library, and one with the same calls undeclared, which ctypes calls
without checking or converting their arguments (the way the module calls
them). Both make their ctypes objects once.

The array table reads a file of --integers integers (ten-digit at most,
eight to a line) and one of --reals reals (17 significant digits, eight to
a line) whole: read_ints() and read_floats(), numpy.loadtxt, pandas.read_csv
(C engine, header=None, sep=" "), numpy.fromfile(sep=" ") and a plain
split() with int() or float(), in turns, and prints each one's best time per
number, the spread of its rounds and how many times slower than the module
it is. numpy and pandas are optional: what is missing is left out and named.
"""

import argparse
import array
import ctypes
import os
import random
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


def timed(runs, repeat):
    """Every time of each run, the runs taking turns."""
    times = [[] for _ in runs]
    for _ in range(repeat):
        for run, spent in zip(runs, times):
            started = time.perf_counter()
            run()
            spent.append(time.perf_counter() - started)
    return times


def number_file(folder, name, count, number):
    """A file of ``count`` numbers written by ``number(random)``, eight to a
    line, and its path."""
    generator = random.Random(count)
    path = os.path.join(folder, name)
    with open(path, "w", encoding="ascii") as output:
        for start in range(0, count, 8):
            output.write(" ".join(number(generator) for _ in range(min(8, count - start))) + "\n")
    return path


def array_contenders(kind, path, library):
    """The readers of a whole file of numbers, by name; the module's first.
    Each returns the numbers as a flat sequence."""
    code, method, convert = ("i", "read_ints", int) if kind == "integers" else ("d", "read_floats", float)

    def module():
        with tokenfile.open(path, library) as f:
            return getattr(f, method)()

    def split():
        with open(path, encoding="ascii") as source:
            return array.array(code, map(convert, source.read().split()))

    contenders = [("module: %s()" % method, module), ("split() and %s()" % convert.__name__, split)]
    missing = []
    try:
        import numpy
    except ImportError:
        missing.append("numpy")
    else:
        dtype = numpy.int32 if kind == "integers" else numpy.float64
        contenders.append(("numpy.loadtxt", lambda: numpy.loadtxt(path, dtype=dtype).ravel()))
        contenders.append(("numpy.fromfile(sep=\" \")", lambda: numpy.fromfile(path, dtype=dtype, sep=" ")))
    try:
        import pandas
    except ImportError:
        missing.append("pandas")
    else:
        contenders.append(("pandas.read_csv (C engine)", lambda: pandas.read_csv(
            path, header=None, sep=" ", engine="c").to_numpy().ravel()))
    return contenders, missing


def array_table(folder, library, integers, reals, repeat):
    print("\narray reads, whole files, best of %d (spread of the rounds), ns per number" % repeat)
    print("%-30s %12s %22s %14s" % ("", "best", "spread", "/ module"))
    files = [
        ("integers", integers, lambda g: str(g.randrange(2**31))),
        ("reals", reals, lambda g: repr(g.uniform(1.0, 1e6))),
    ]
    for kind, count, number in files:
        path = number_file(folder, kind + ".txt", count, number)
        contenders, missing = array_contenders(kind, path, library)
        expected = list(contenders[0][1]())
        for name, read in contenders[1:]:
            theirs = list(read())
            differing = sum(1 for ours, other in zip(expected, theirs) if ours != other)
            if differing or len(theirs) != len(expected):
                print("  %s: %d numbers, %d of them differ from the module's" % (name, len(theirs), differing))
        print("%s: %d numbers, %.1f MB%s" % (kind, count, os.path.getsize(path) / 1e6,
                                               "; without " + " and ".join(missing) if missing else ""))
        times = timed([read for _, read in contenders], repeat)
        module_best = min(times[0])
        for (name, _), spent in zip(contenders, times):
            print("  %-28s %12.1f %10.1f to %9.1f %14.2f" % (
                name, min(spent) / count * 1e9, min(spent) / count * 1e9, max(spent) / count * 1e9,
                min(spent) / module_best))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, default=100000)
    parser.add_argument("--repeat", type=int, default=7)
    parser.add_argument("--integers", type=int, default=10**7)
    parser.add_argument("--reals", type=int, default=10**6)
    parser.add_argument("--only", choices=["calls", "arrays"])
    arguments = parser.parse_args()
    count = arguments.count
    library = tokenfile.load_library()
    if arguments.only == "arrays":
        with tempfile.TemporaryDirectory() as folder:
            array_table(folder, library, arguments.integers, arguments.reals, arguments.repeat)
        return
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
        if arguments.only is None:
            array_table(folder, library, arguments.integers, arguments.reals, arguments.repeat)


if __name__ == "__main__":
    main()
