#!/usr/bin/env python3
"""Picks from the peers' number corpora the tokens that getReal and getInt64
read whole (the decimal forms, the words), one a line, into a C++ header of
two raw string literals, so that the tests carry them to every platform.

    pick_corpus_numbers.py CORPORA_DIR OUTPUT_HEADER
"""
import gzip
import json
import pathlib
import re
import sys

REAL = re.compile(r"[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?|[+-]?(?:inf|infinity|nan)", re.IGNORECASE)
INT = re.compile(r"[+-]?\d+")
PER_SUITE = 2000  # keeps the test short on two cores and under Wine
LONGEST = 2000


def picked(folder, pattern):
    tokens = []
    for path in sorted(pathlib.Path(folder).glob("*.jsonl.gz")):
        seen = set()
        with gzip.open(path, "rt", encoding="utf-8") as lines:
            for line in lines:
                token = json.loads(line)
                if not isinstance(token, str) or len(token) > LONGEST or token in seen:
                    continue
                if token.isascii() and pattern.fullmatch(token):
                    seen.add(token)
                    tokens.append(token)
                    if len(seen) == PER_SUITE:
                        break
    return tokens


def literal(name, tokens):
    text = "".join(token + "\n" for token in tokens)
    return f'inline constexpr const char {name}[] = R"tokens({text})tokens";\n'


def main():
    corpora, output = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    reals = picked(corpora / "peers" / "floats", REAL) if corpora.is_dir() else []
    ints = picked(corpora / "peers" / "ints", INT) if corpora.is_dir() else []
    output.write_text("#pragma once\n// Made by pick_corpus_numbers.py.\n" + literal("corpusReals", reals)
                      + literal("corpusInts", ints), encoding="utf-8")


if __name__ == "__main__":
    main()
