#!/usr/bin/env python3
"""Writes the seed corpus of tokenfile_call_sequence_fuzzer into fuzz/corpus/call_sequence.

Each seed is a file's content and a list of calls in the layout that
call_sequence_fuzzer.cpp reads. Together they reach every message and every
token shape; the fuzzer grows the rest from them. Run it again after changing
the layout and commit the result.
"""
import pathlib
import struct

OPEN, OTHER, CLOSE, LINE, INT, DOUBLE, MESSAGE, LINE_NULL, NULL_VALUE, NAMED = range(10)
UTF8, UTF16, UTF16LE, UTF16BE, LATIN1, EMPTY_NAME, NULL_ENCODING, UNKNOWN_LOOKALIKE, UNKNOWN = range(9)
ALIAS_LATIN1, ALIAS_UTF8, ALIAS_UTF16BE, BEYOND_BMP_BETWEEN, LONE_HIGH, LONE_LOW = range(9, 15)
NO_MARK, UTF8_MARK, LE_MARK, BE_MARK = range(4)
MISSING, DIRECTORY, EMPTY, NULL_NAME, NULL_HANDLE, LONG_NAME, SURROGATE = range(7)
MIN_HANDLE, MAX_HANDLE = "min", "max"
# The UTF-8 calls, and the names and encodings of their opens.
OPEN_UTF8, LINE_UTF8, MESSAGE_UTF8 = range(10, 13)
THE_FILE, GONE_UTF8, GONE_BYTES, NULL_UTF8_NAME, NULL_UTF8_HANDLE = range(5)
BY_MARK, EMPTY_UTF8, NAMED_UTF8, NAMED_UTF16, NAMED_LATIN1, UNKNOWN_UTF8, NOT_UTF8 = range(7)


def handle(h):
    if h == MIN_HANDLE:
        return [0xFF]
    if h == MAX_HANDLE:
        return [0xFE]
    assert -2 <= h <= 9
    return [h + 2]


def size(n):
    if -1 <= n <= 190:
        return [n + 1]
    assert n < 4096
    return [0xC0 | ((n + 1) >> 8), (n + 1) & 0xFF]


def open_():
    return [OPEN]


def other(kind, length=0):
    return [OTHER, kind, length]


def named(encoding):
    return [NAMED, encoding]


def close(h):
    return [CLOSE] + handle(h)


def line(h, n=100):
    return [LINE] + handle(h) + size(n)


def int_(h=0):
    return [INT] + handle(h)


def double(h=0):
    return [DOUBLE] + handle(h)


def message():
    return [MESSAGE]


def line_null(h=0, n=10):
    return [LINE_NULL] + handle(h) + size(n)


def null_int(h=0):
    return [NULL_VALUE, 0] + handle(h)


def null_double(h=0):
    return [NULL_VALUE, 1] + handle(h)


def open_utf8(kind=THE_FILE, encoding=BY_MARK):
    return [OPEN_UTF8, kind, encoding]


def line_utf8(h=0, n=100):
    return [LINE_UTF8] + handle(h) + size(n)


def message_utf8(n=4095):
    return [MESSAGE_UTF8] + size(n)
# The calls of 1.2.0, behind NULL_VALUE's picks from 0x80 on: pick % 4 is the
# call, pick & 4 a null pointer.
REAL, INT64, POSITION, END_OF_DATA = range(4)


def signed(call, h=0, null=False):
    return [NULL_VALUE, 0x80 | call | (4 if null else 0)] + handle(h)


# The array calls: the opcode's bits 2 and 3 choose the call (getInts,
# getDoubles, getReals, getInt64s), bit 1 passes a null stored, bit 0 a null
# values; then a handle and a count (0xF8.. are -8..-1).
ARRAY = 0xF0
INTS, DOUBLES, REALS, INT64S = range(4)


def ints_(h=0, count=4, null_values=False, null_stored=False, call=INTS):
    op = ARRAY | (call << 2) | (2 if null_stored else 0) | (1 if null_values else 0)
    return [op] + handle(h) + [count & 0xFF]


def doubles_(h=0, count=4, **flags):
    return ints_(h, count, call=DOUBLES, **flags)


def reals_(h=0, count=4, **flags):
    return ints_(h, count, call=REALS, **flags)


def int64s_(h=0, count=4, **flags):
    return ints_(h, count, call=INT64S, **flags)


def seed(content, *calls, blanks_short_of_block=0, mark=NO_MARK, widened=False):
    """With blanks_short_of_block = k (1 to 16), the file starts with 65536 - k blanks;
    otherwise `mark` comes first, and with `widened` each byte of the content
    becomes a UTF-16 unit."""
    assert 0 <= blanks_short_of_block <= 16
    assert not blanks_short_of_block or (mark == NO_MARK and not widened)
    body = [byte for call in calls for byte in call]
    if blanks_short_of_block:
        padding = 0xEF + blanks_short_of_block
    elif mark != NO_MARK or widened:
        padding = 0xE0 | mark | (4 if widened else 0)
    else:
        padding = 0
    header = struct.pack("<HB", len(content), padding)
    return header + content + bytes(body)


def repeat(call, times):
    return [call] * times


SEEDS = {
    "lines": seed(b"first line\nsecond\nlast", open_(), *repeat(line(0), 4), message()),
    "line_pieces": seed(b"abcdef\nxyz\n", open_(), *repeat(line(0, 4), 3),
                        line(0, 1), line(0, 0), line(0, -1), line(0, 4000), line(0, 2)),
    "int_separators": seed(b" 12,34,,-5 007 3.5\n", open_(),
                           *[c for _ in range(9) for c in (int_(), message())]),
    "int_end_after_line_feed": seed(b"42\n", open_(), *repeat(int_(), 3), message()),
    "int_end_without_line_feed": seed(b"42", open_(), *repeat(int_(), 2), message()),
    "int_saturation": seed(b"99999999999999999999 2147483647 2147483648 " + b"7" * 300 + b"\n",
                           open_(), *repeat(int_(), 5)),
    "double_shapes": seed(b"3.25 .5 7. . 1e5 1E5 1e 1e-5 -2.5 e7 .e5 1.5.3 1e999 1e-999 "
                          b"0.1 00.000e0000\n",
                          open_(), *[c for _ in range(24) for c in (double(), message())]),
    "double_long_token": seed(b"1" * 300 + b".25e3 ." + b"0" * 400 + b"1e400\n",
                              open_(), *repeat(double(), 4)),
    "handles": seed(b"1 2 3\n", open_(), open_(), close(0), open_(), open_(), close(0),
                    close(0), message(), close(-1), message(), close(5), message(),
                    int_(0), message(), int_(7), message(), int_(MIN_HANDLE), message(),
                    line(9), message(), line(0), message(), double(0), message(),
                    double(-2), message(), int_(MAX_HANDLE), message(), close(1), close(2),
                    close(3)),
    "failed_opens": seed(b"x\n", other(MISSING), message(), other(DIRECTORY), message(),
                         other(EMPTY), message(), other(NULL_NAME), message(),
                         other(NULL_HANDLE), message(), other(LONG_NAME, 10), message(),
                         other(LONG_NAME, 200), message(), other(SURROGATE, 3), message(),
                         open_(), line(0)),
    "utf8": seed("\u00e9 12\n\u65e5\u672c\n\U0001F600 7\n".encode() + b"\xff34\n",
                 open_(), line(0), open_(), int_(1), line(1), int_(1), line(1), int_(1),
                 line(0, 3), line(0), line(0), message()),
    "utf8_cut_at_end": seed(b"ab\xc3", open_(), line(0), line(0), int_(0), message()),
    "overlong_and_surrogate": seed(b"5 \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80", open_(),
                                   int_(0), int_(0), open_(), line(1)),
    "nul_bytes": seed(b"12\x00 34\n\x00\x00\n", open_(), int_(0), int_(0), line(0),
                      open_(), line(1), line(1), line(1)),
    "null_pointers": seed(b"5 6\n", open_(), line_null(0), message(), null_int(0),
                          message(), null_double(0), message(), null_int(4), message(),
                          line_null(4), int_(0)),
    "numbers_then_lines": seed(b"12\nnext line\n34 \nafter\n", open_(), int_(0), line(0),
                               int_(0), line(0), line(0)),
    "whitespace_only": seed(b" \t\r\n\v\f", open_(), int_(0), int_(0), open_(), double(1),
                            double(1), message()),
    "empty_file": seed(b"", open_(), line(0), int_(0), open_(), double(1), double(1),
                       line(1, 1)),
    "same_file_twice": seed(b"1 2.5 three\n4\n", open_(), open_(), int_(0), double(1),
                            double(0), line(1), int_(0), line(0), int_(1), close(0),
                            int_(0), message(), open_(), int_(0)),
    # Content that straddles the end of the stream's first block: a character
    # of two, three and four bytes cut by the boundary, and a line read in
    # pieces across it.
    "block_boundary_utf8": seed("\u00e9\u65e5\U0001F600 12.5e3 4\n".encode(), open_(),
                                double(0), int_(0), open_(), *repeat(line(1, 4095), 17),
                                blanks_short_of_block=1),
    "block_boundary_utf8_late": seed("x\U0001F600\n".encode(), open_(),
                                     *repeat(line(0, 4095), 17), blanks_short_of_block=2),
    "marks": seed(b"12 x\n", open_(), int_(0), line(0), named(UTF8), int_(1), named(LATIN1),
                  line(2), mark=UTF8_MARK),
    "utf16_by_mark": seed(b"3.5 7\nlast", open_(), double(0), int_(0), line(0), named(UTF16),
                          line(1), named(UTF16LE), line(2), named(UTF8), line(3), mark=LE_MARK,
                          widened=True),
    "utf16_big_endian": seed(b"1 2\n", open_(), int_(0), named(UTF16BE), int_(1), named(UTF16),
                             line(2), mark=BE_MARK, widened=True),
    "utf16_raw": seed("\u00e9 5\n\U0001F600".encode("utf-16-le") + b"\x00\xdc1", named(UTF16LE),
                      line(0), line(0), line(0), named(UTF16), int_(1), int_(1), message()),
    "encoding_names": seed(b"9\n", named(EMPTY_NAME), named(NULL_ENCODING), named(UNKNOWN),
                           message(), named(UNKNOWN_LOOKALIKE), message(), int_(0), int_(1)),
    "block_boundary_number": seed(b"123456789 .5e1\n", open_(), int_(0), double(0),
                                  double(0), blanks_short_of_block=4),
    # The UTF-8 calls: pieces cut before characters of every length, a size
    # too small for the next one, and messages cut at every size.
    "utf8_calls": seed("a\u00e9\u65e5\U0001F600b\n\u00e9\n".encode(), open_utf8(), open_utf8(encoding=NAMED_UTF8),
                       *[c for n in range(1, 7) for c in (line_utf8(0, n), message_utf8())],
                       line_utf8(1, 3), line_utf8(1, 100), line_utf8(1, 2), line_utf8(1, 0), line_utf8(5),
                       message_utf8(), open_utf8(encoding=NAMED_LATIN1), line_utf8(2, 5), line_utf8(2, 4)),
    "utf8_opens": seed(b"7\n", open_utf8(GONE_UTF8), *[c for n in range(0, 40, 3) for c in (message_utf8(n),)],
                       open_utf8(GONE_BYTES), message_utf8(), message_utf8(40), open_utf8(NULL_UTF8_NAME),
                       message_utf8(), open_utf8(NULL_UTF8_HANDLE), message_utf8(), open_utf8(encoding=UNKNOWN_UTF8),
                       message_utf8(), open_utf8(encoding=NOT_UTF8), message_utf8(), open_utf8(encoding=EMPTY_UTF8),
                       open_utf8(encoding=NAMED_UTF16), int_(0), other(SURROGATE, 1), message_utf8(), message_utf8(7),
                       message_utf8(-1)),
    "utf8_line_of_utf16": seed("x\u00e9\n".encode("utf-16-le") + b"\x00\xd8z\x00", open_utf8(encoding=NAMED_UTF16),
                               line_utf8(0, 3), line_utf8(0, 2), line_utf8(0), line_utf8(0), int_(0), message()),
    # 1.2.0: signed tokens, malformed ones, the words, the range edges,
    # positions after lines and tokens, and the look ahead.
    "signed_reals": seed(b"1.2345e+02 -5.0e-01\n+.5 -inf NaN infin 1e+ - . -.e5 x,,2.5E-3\n",
                         open_(), *repeat(signed(REAL), 14), message(), signed(POSITION),
                         signed(END_OF_DATA), signed(REAL, null=True), message()),
    "signed_integers": seed(b"-9223372036854775808 9223372036854775808 +0007 - x 99999999999999999999999\n",
                            open_(), *repeat(signed(INT64), 7), message(), signed(INT64, null=True),
                            signed(POSITION, null=True), signed(END_OF_DATA, null=True), message()),
    "positions_and_end": seed(b"title\n 12 -3\n \t\n", open_(), signed(END_OF_DATA), line(0, 3),
                              signed(POSITION), line(0), signed(INT64), signed(POSITION),
                              signed(END_OF_DATA), int_(0), signed(END_OF_DATA), line(0), line(0),
                              signed(END_OF_DATA), signed(POSITION, 5), message(), signed(END_OF_DATA, 5)),
    "end_of_data_at_block_edge": seed(b"  \n 7", open_(), signed(END_OF_DATA), int_(0), signed(END_OF_DATA),
                                      int_(0), blanks_short_of_block=3),
    "encoding_aliases": seed(b"\xe9 7\n", named(ALIAS_LATIN1), line(0), named(ALIAS_UTF8), line(1),
                             named(BEYOND_BMP_BETWEEN), int_(2), named(LONE_HIGH), message(),
                             named(LONE_LOW), message(), named(ALIAS_UTF16BE), line(3)),
    # The array calls: to the end with and without a final line feed, a bad
    # token inside a block, a read error inside one, their arguments.
    "arrays_to_the_end": seed(b"1 22 333 4444 55555 x 7\n8 9", open_(), ints_(0, 3), message(),
                              ints_(0, 5), message(), ints_(0, 200), message(), ints_(0, 1), message(),
                              open_(), doubles_(1, 9), message(), doubles_(1, 9), message()),
    "arrays_read_error": seed(b"1 2 3 \xff 5", open_(), ints_(0, 8), message(), ints_(0, 8), message(),
                              int_(0), message()),
    "arrays_arguments": seed(b"12 34\n", open_(), ints_(0, 0), ints_(0, -1), message(),
                             ints_(0, 2, null_values=True), message(), ints_(0, 2, null_stored=True), message(),
                             ints_(0, 0, null_values=True, null_stored=True), message(), ints_(5, 2), message(),
                             open_(), close(1), doubles_(1, 2), message(), doubles_(MIN_HANDLE, -8), message(),
                             doubles_(0, 2), message()),
    "arrays_signed": seed(b"-1.5e-3 +2 - 3 1e+ 4 -9223372036854775809 5 nan\n", open_(), reals_(0, 3), message(),
                          reals_(0, 9), message(), open_(), int64s_(1, 9), message(), int64s_(1, 9), message(),
                          int64s_(1, 9), message(), reals_(5, 1), message(), int64s_(0, -2), message(),
                          int64s_(0, 1, null_stored=True), message()),
    "arrays_across_the_block": seed(b"123456789 9.5e1 77 3.25\n", open_(), ints_(0, 2), doubles_(0, 3),
                                    message(), blanks_short_of_block=6),
}


def main():
    folder = pathlib.Path(__file__).resolve().parent / "corpus" / "call_sequence"
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
