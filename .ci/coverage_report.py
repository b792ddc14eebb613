#!/usr/bin/env python3
"""The line and branch coverage of src/ after a run of the suite built with
-DTOKENFILE_COVERAGE=ON, from gcov's JSON (GCC 9 and later), and the list of
branches never taken. A report, not a gate: it always exits 0 once it has
read the counts.

    coverage_report.py BUILD_DIR SOURCE_DIR
"""

import gzip
import json
import os
import subprocess
import sys
import tempfile


def gcov_documents(build, objects):
    """gcov's JSON for every object of the library that ran."""
    notes = []
    for folder, _, files in os.walk(os.path.join(build, objects)):
        notes += [os.path.join(folder, name) for name in files if name.endswith(".gcda")]
    with tempfile.TemporaryDirectory() as work:
        subprocess.run(["gcov", "--json-format", "--branch-probabilities"] + notes,
                       cwd=work, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for name in os.listdir(work):
            if name.endswith(".gcov.json.gz"):
                with gzip.open(os.path.join(work, name), "rt") as document:
                    yield json.load(document)


def main():
    build, source = (os.path.abspath(p) for p in sys.argv[1:3])
    src = os.path.join(source, "src") + os.sep
    # (file, line) -> [executed, branches taken by position]; a header's
    # line counts as run, and a branch as taken, where any object ran it.
    lines = {}
    for document in gcov_documents(build, "src"):
        for entry in document["files"]:
            path = os.path.normpath(os.path.join(document.get("current_working_directory", ""), entry["file"]))
            if not path.startswith(src):
                continue
            name = path[len(src):]
            for line in entry["lines"]:
                key = (name, line["line_number"])
                branches = [b["count"] > 0 for b in line["branches"] if not b.get("throw")]
                seen = lines.setdefault(key, [False, []])
                seen[0] = seen[0] or line["count"] > 0
                if len(branches) > len(seen[1]):
                    seen[1] += [False] * (len(branches) - len(seen[1]))
                for i, taken in enumerate(branches):
                    seen[1][i] = seen[1][i] or taken
    files = {}
    for (name, _), (run, taken) in lines.items():
        total = files.setdefault(name, [0, 0, 0, 0])
        total[0] += run
        total[1] += 1
        total[2] += sum(taken)
        total[3] += len(taken)

    def share(part, whole):
        return "%5.1f%%" % (100.0 * part / whole) if whole else "     -"

    print("%-40s %14s %16s" % ("src/", "lines", "branches"))
    sums = [0, 0, 0, 0]
    for name in sorted(files):
        t = files[name]
        sums = [a + b for a, b in zip(sums, t)]
        print("%-40s %s %4d/%-4d %s %4d/%-4d" % (name, share(t[0], t[1]), t[0], t[1], share(t[2], t[3]), t[2], t[3]))
    print("%-40s %s %4d/%-4d %s %4d/%-4d" % ("all", share(sums[0], sums[1]), sums[0], sums[1],
                                             share(sums[2], sums[3]), sums[2], sums[3]))
    print("\nBranches never taken (file:line, not taken of the line's branches):")
    for (name, number), (run, taken) in sorted(lines.items()):
        missed = taken.count(False)
        if missed:
            with open(os.path.join(src, name), encoding="utf-8", errors="replace") as text:
                code = text.read().splitlines()[number - 1].strip() if number > 0 else ""
            print("  %s:%d  %d of %d%s  %s" % (name, number, missed, len(taken), "" if run else " (line never run)", code[:90]))


if __name__ == "__main__":
    main()
