/* SPDX-License-Identifier: MIT */
/*
 * tokenfile: sequential, token-level reading of plain text files.
 *
 * Calls with C linkage. A host opens a file by name and gets a small
 * integer handle; through it the host reads whole lines, decimal integers
 * (32-bit unsigned, or 64-bit signed) or real numbers (unsigned, or as
 * strtod reads them), one call per item, asks where it stands, and closes
 * the handle when done. The array calls (getInts, getDoubles, getReals,
 * getInt64s) read many numbers in one call, exactly as that many single
 * calls would.
 *
 * Common rules:
 *  - Every call returns 1 on success and 0 on failure.
 *  - A failing call records one message (at most 4048 characters; longer
 *    text is cut to its first 4048), which lastErrorMessage() copies out.
 *    A later success never clears it; only the next failure replaces it.
 *    The failures of getLine() after its handle check (end of file, read
 *    error, size below 1) record no message.
 *  - Results are written only through the pointer arguments, and only where
 *    a call's comment says so.
 *  - No exception, C++ or otherwise, ever leaves a call; a null pointer
 *    argument makes the call fail instead of crashing the host.
 *  - All state is process-wide: one handle table and one message.
 *  - Strings are wide (wchar_t: 16-bit units on Windows, 32-bit elsewhere);
 *    every length counts wchar_t units. The calls ending in Utf8 take and
 *    give UTF-8 strings instead, their lengths counting bytes: the same
 *    calls on every platform, for hosts whose strings are bytes or whose
 *    wide strings are not the platform's wchar_t.
 *  - Files are only read, never written. The library reads no environment
 *    variable or settings file. Its diagnostic trace (to "get.log" in the
 *    current directory) is off, and no call or setting turns it on.
 *
 * Threads:
 *  - Any number of threads may call the library at once, provided that each
 *    handle is used by one thread at a time; closing counts as a use.
 *    Opening and closing are safe from any thread at any time. Two opens
 *    never get the same handle, and the lowest free handle is still the one
 *    given out. The reading calls take no lock.
 *  - The message stays one for the whole process: lastErrorMessage() always
 *    gives the whole text of one recorded message, never a mix, and the
 *    last failure is the one that happened last, whichever thread made it.
 *    A host that needs a failing call and its message together keeps its
 *    own lock around the pair.
 *  - The diagnostic trace, when on, never interleaves two lines.
 *
 * Token rules (getInt, getDouble, getReal, getInt64):
 *  - Whitespace before a number is skipped: blank, tab, line feed, vertical
 *    tab, form feed, carriage return, and beyond ASCII what iswspace() says
 *    under the current locale.
 *  - The character that ends a number is consumed, whatever it is, so any
 *    single character separates two numbers: "12,34" reads as 12 and 34,
 *    "3.5" as the integers 3 and 5, "1.5.3" as the reals 1.5 and 3. Two
 *    separators in a row make the second call fail: "12,,34" gives 12, then
 *    "Digit expected\n", then 34.
 *  - getInt and getDouble read no sign: "-5" fails and consumes the '-',
 *    and the next call reads 5. getReal and getInt64 read signs.
 *  - The end of the file: the call that meets it where a number should start
 *    fails with "Digit expected\n" (or "Digit or '.' expected\n"); every
 *    token call after that fails with "error reading file". So after
 *    "7\n" a second getInt() gives "Digit expected\n", and after a
 *    plain "7" it gives "error reading file".
 *  - getLine() shares the position: after getInt() has read "12\n" the next
 *    getLine() returns the following line; after "12 \n" it returns just the
 *    line feed.
 *
 * Encoding and locale:
 *  - Files are read in text mode. On Windows the library's own text mode
 *    (the C runtime's rules) turns CR LF into LF and a Ctrl-Z ends the file;
 *    on POSIX a CR stays in the text of a line (and is whitespace to the
 *    token calls). A directory is never opened. On POSIX a FIFO opens as
 *    fopen(name, "r") opens it: the open waits for a writer, reads wait for
 *    its data, and the end comes when it closes. A signal whose handler
 *    does not restart calls ends such a wait as it ends fopen's and
 *    fgetwc's: the open fails with errno EINTR, a read fails its call with
 *    errno EINTR ("error reading file" for the token calls, the value
 *    untouched), and the next calls read on as without the signal.
 *  - On POSIX a file name is encoded as UTF-8 (a name holding a lone
 *    surrogate or a value beyond U+10FFFF cannot be opened). A file is
 *    decoded as UTF-8 when the locale's character set is UTF-8 or the plain
 *    "C"/"POSIX" locale's ASCII (a host that never calls setlocale() reads
 *    UTF-8), and by the C library's multibyte conversion otherwise.
 *  - On Windows the name goes to the system's CreateFileW() as it is, and
 *    the file is read in binary and translated by the library itself, so it
 *    takes no place in the C runtime's table of streams. In the "C" locale
 *    each byte is the character of the same value; in any other locale the
 *    C runtime's multibyte conversion decodes the file.
 *  - A byte-order mark at the start of a file (UTF-8, UTF-16LE, UTF-16BE)
 *    decides its encoding and is skipped; openFileHandleWithEncoding() names
 *    the encoding instead. On Windows that is the way to read UTF-8, which
 *    no C runtime locale decodes there; text mode applies to the decoded
 *    characters in every encoding.
 *  - Without a mark, the locale current when the file is opened decides.
 *    Bytes that do not decode end the reading as a read error does: what
 *    stands before them reads as usual, and from there every call acts as
 *    at the end of the file (getLine() returns 0; the token calls fail as
 *    above).
 *  - The decimal point is '.' in every locale, and real numbers are
 *    converted the same way in every locale.
 */
#ifndef TOKENFILE_H
#define TOKENFILE_H

/* Only these two, which a freestanding compiler has too; <stddef.h> defines
 * wchar_t for C. */
#include <stddef.h>
#include <stdint.h>

/* The library's version. CMake reads its own version from these lines, so
 * they are the one place where it is set. */
#define TOKENFILE_VERSION_MAJOR 1
#define TOKENFILE_VERSION_MINOR 2
#define TOKENFILE_VERSION_PATCH 2
#define TOKENFILE_VERSION "1.2.2"

/* Exported from the library, imported by Windows hosts; empty when the
 * library's code is linked statically (TOKENFILE_STATIC). */
#if defined(TOKENFILE_STATIC)
#define TOKENFILE_API
#elif defined(_WIN32)
#if defined(TOKENFILE_BUILDING)
#define TOKENFILE_API __declspec(dllexport)
#else
#define TOKENFILE_API __declspec(dllimport)
#endif
#else
#define TOKENFILE_API __attribute__((visibility("default")))
#endif

/* The calling convention of every call: __stdcall on 32-bit Windows, as the
 * Windows API's own calls and the hosts there expect it (VBA's Declare, .NET's
 * DllImport default); empty elsewhere, where each platform has one. */
#if defined(_WIN32) && !defined(_WIN64)
#define TOKENFILE_CALL __stdcall
#else
#define TOKENFILE_CALL
#endif

/* Let C++ hosts include this header directly. */
#ifdef __cplusplus
extern "C" {
#endif

/*
 * Opens the file `fileName` for reading in text mode and writes its handle
 * to `*handle`. The lowest free handle is reused first; the first handle is
 * 0. The same file may be open under several handles, each with its own
 * position. A relative name is taken against the current directory. On POSIX
 * the wide name is encoded as UTF-8; a directory cannot be opened.
 *
 * A byte-order mark at the start decides the encoding and is skipped (it is
 * no character and moves no counter): EF BB BF is UTF-8, FF FE UTF-16
 * little-endian, FE FF UTF-16 big-endian. Without one the bytes decode as
 * the C library would: on POSIX as UTF-8 in a UTF-8 or the "C" locale, else
 * by the locale; on Windows each byte as the character of its value in the
 * "C" locale, else by the locale.
 *
 * Returns 1 and writes `*handle`; or returns 0, leaves `*handle` untouched
 * and records one of:
 *   "File \"<fileName>\" could not be opened"   (also for a null name, shown
 *                                                as empty, or a null handle)
 *   "fileInfo object could not be created"      (out of memory)
 * After a failure the system's reason is left where the platform keeps it,
 * as after a failed fopen(): errno on POSIX (ENOENT, EACCES, EISDIR for a
 * directory, EILSEQ for a name that no bytes stand for, ENOMEM, EINVAL for a
 * null handle, ...), GetLastError() on Windows (ERROR_FILE_NOT_FOUND,
 * ERROR_ACCESS_DENIED, also for a directory, ERROR_NOT_ENOUGH_MEMORY,
 * ERROR_INVALID_PARAMETER for a null handle, ...). A later call may change
 * it; read it before the next call.
 */
TOKENFILE_API int32_t TOKENFILE_CALL openFileHandle(const wchar_t *fileName, int32_t *handle);

/*
 * As openFileHandle(), with the encoding named by the host: "utf-8",
 * "utf-16" (the mark decides the byte order, little-endian without one),
 * "utf-16le", "utf-16be" or "latin-1" (each byte the character of its
 * value), under any name that Python's codecs take for them, in any ASCII
 * case ("UTF8", "utf_16_le", "iso-8859-1", ...); a name holding a lone
 * surrogate is none (since 1.2.0). The named Unicode encoding's own mark at
 * the start is skipped; no other mark counts. A null or empty `encoding` is
 * openFileHandle() exactly. Since 1.1.0.
 *
 * Text that does not decode (invalid UTF-8, an odd last byte of UTF-16, and
 * where wchar_t is 32 bits a lone surrogate) is a read error where it
 * stands. A character beyond U+FFFF is one wchar_t where wchar_t is 32 bits
 * and a surrogate pair where it is 16; there UTF-16 units pass unchanged.
 * Numbers are ASCII digits in every encoding.
 *
 * Fails as openFileHandle() does, with its messages and its system
 * reasons, and also with
 *   "Unknown encoding \"<encoding>\""   (no file is opened; errno EINVAL,
 *                                        ERROR_INVALID_PARAMETER on Windows)
 */
TOKENFILE_API int32_t TOKENFILE_CALL openFileHandleWithEncoding(const wchar_t *fileName, const wchar_t *encoding,
                                                                int32_t *handle);

/*
 * Closes `handle`; its number becomes free for the next open.
 *
 * Returns 1 if the handle named an open file; or returns 0 and records
 *   "File <handle> already closed"   (a handle given out earlier, now closed)
 *   "File <handle> does not exist"   (negative, or beyond the highest handle
 *                                     given out)
 */
TOKENFILE_API int32_t TOKENFILE_CALL closeFileHandle(int32_t handle);

/*
 * Reads the next line, or the next piece of it, into `buffer`, which has room
 * for `size` characters including the terminator: at most size - 1
 * characters are taken, the line feed is kept, and a terminator follows.
 * A longer line arrives in pieces over successive calls. Size 1 succeeds
 * with an empty text.
 *
 * Returns 1 with the text in `buffer`. Returns 0 and records
 *   "getLine(): Handle out of range. <handle>"   (negative, or beyond the
 *                                               highest handle given out)
 *   "getLine(): Invalid handle <handle>"         (a closed handle)
 * Returns 0 and records nothing at the end of the file, on a read error, for
 * a size below 1 or a null buffer.
 */
TOKENFILE_API int32_t TOKENFILE_CALL getLine(int32_t handle, wchar_t *buffer, int32_t size);

/*
 * Skips whitespace, then reads an unsigned decimal integer: the digits up to
 * the first other character, which is consumed too ("12,34" reads as 12 and
 * then 34; "007" as 7). A run of digits of any length is taken whole; a
 * value beyond 2147483647 reads as 2147483647.
 *
 * Returns 1 and writes `*value`. Returns 0 and records
 *   "getInt(): Handle out of range. <handle>"   (`*value` untouched)
 *   "getInt(): Invalid handle <handle>"         (`*value` untouched)
 *   "error reading file"      (the end of the file or a read error was met by
 *                              an earlier read, or `value` is null;
 *                              `*value` untouched)
 *   "Digit expected\n"        (no digit where the number should start; the
 *                              end of the file included; `*value` set to 0)
 */
TOKENFILE_API int32_t TOKENFILE_CALL getInt(int32_t handle, int32_t *value);

/*
 * Skips whitespace, then reads an unsigned real number: digits, an optional
 * fraction after a '.', and an optional exponent of 'e' or 'E' and digits
 * (no sign). The character after the number is consumed. The point is '.'
 * in every locale; the value is correctly rounded. Examples: "3.25" is 3.25,
 * ".5" is 0.5, "7." is 7.0, "." alone and ".e5" are 0.0 (and succeed),
 * "1e5" and "1E5" are 100000.0, "1e-5" is 1.0 (the '-' ends the number and
 * is consumed; the next call reads 5), "1.5.3" is 1.5 and then 3.0, "1e999"
 * is infinity.
 *
 * Returns 1 and writes `*value`. Returns 0 and records
 *   "getDouble(): Handle out of range. <handle>"   (`*value` untouched)
 *   "getDouble(): Invalid handle <handle>"         (`*value` untouched)
 *   "error reading file"        (as for getInt; `*value` untouched)
 *   "Digit or '.' expected\n"   (neither a digit nor a '.' where the number
 *                                should start; `*value` set to 0.0)
 */
TOKENFILE_API int32_t TOKENFILE_CALL getDouble(int32_t handle, double *value);

/*
 * Copies the last recorded message into `destination`, which must have room
 * for 255 characters: exactly 255 are written, a shorter message being
 * followed by terminators (before any failure all 255 are); a message of 255
 * characters or more yields its first 255 and no terminator, so give the
 * buffer a 256th character of your own. Reading does not clear the message.
 *
 * Returns 1; returns 0 and writes nothing when `destination` is null.
 */
TOKENFILE_API int32_t TOKENFILE_CALL lastErrorMessage(wchar_t *destination);

/*
 * openFileHandleWithEncoding() with UTF-8 strings: the same open, the same
 * failures and system reasons. A null or empty `encoding` is
 * openFileHandle() exactly. On POSIX the bytes of `fileName` go to the
 * system as they are, so every file can be named, UTF-8 or not; in the
 * message that lastErrorMessage() gives, a byte that is not UTF-8 stands as
 * the lone surrogate U+DC80..U+DCFF of its value, as Python's os.fsdecode()
 * gives it, and lastErrorMessageUtf8() gives the byte itself. On
 * Windows the name is converted to UTF-16 for CreateFileW(), and a name
 * that is not UTF-8 opens nothing. Since 1.2.0.
 *
 * Fails as openFileHandleWithEncoding() does, and on Windows also with
 *   "File name \"<fileName>\" is not UTF-8"   (GetLastError()
 *                                              ERROR_NO_UNICODE_TRANSLATION)
 */
TOKENFILE_API int32_t TOKENFILE_CALL openFileHandleUtf8(const char *fileName, const char *encoding, int32_t *handle);

/*
 * getLine() into bytes: reads the next line, or the next piece of it, into
 * `buffer`, which has room for `size` bytes including the terminating NUL.
 * The text is UTF-8 whatever the file's encoding, at most size - 1 bytes,
 * and a piece ends only between characters, so it may be up to three bytes
 * shorter than that; a terminator always follows. Everything else is
 * getLine()'s: the pieces, the line feed kept, the end of the file, text
 * mode, the read errors, and size 1 succeeding with an empty text. A lone
 * surrogate in a UTF-16 file, which UTF-8 cannot carry, is a read error
 * where it stands, on every platform. Since 1.2.0.
 *
 * Returns 1 with the text in `buffer`. Returns 0 and records
 *   "getLineUtf8(): Handle out of range. <handle>"
 *   "getLineUtf8(): Invalid handle <handle>"
 *   "getLineUtf8(): size <size> too small for the next character"
 *                     (the next character's UTF-8 form, up to 4 bytes, needs
 *                      more than size - 1 bytes: nothing is consumed, and
 *                      `buffer` holds an empty text; 5 bytes always suffice)
 * Returns 0 and records nothing at the end of the file, on a read error, for
 * a size below 1 or a null buffer, as getLine() does.
 */
TOKENFILE_API int32_t TOKENFILE_CALL getLineUtf8(int32_t handle, char *buffer, int32_t size);

/*
 * Copies the last recorded message into `buffer` as UTF-8, into at most
 * `size` bytes including the terminating NUL: the whole message (at most
 * 4048 characters, so 16193 bytes always suffice), or as many of its first
 * characters as fit whole, always terminated; nothing is written past
 * `size` bytes. A byte of a file name that is not UTF-8 comes back as that
 * byte, as the host gave it. Before any failure the text is empty. Reading
 * does not clear the message. Since 1.2.0.
 *
 * Returns 1; returns 0 and writes nothing when `buffer` is null or `size`
 * is below 1.
 */
TOKENFILE_API int32_t TOKENFILE_CALL lastErrorMessageUtf8(char *buffer, int32_t size);

/*
 * Skips whitespace, then reads a real number as strtod() reads its decimal
 * forms: an optional sign ('+' or '-'); digits with an optional fraction
 * ("12", "12.", "12.5", ".5"); then an optional exponent of 'e' or 'E', an
 * optional sign and digits. Or, after an optional sign, "inf", "infinity"
 * or "nan" in any case. The token rules are getDouble()'s: the character
 * after the number is consumed, so "1e-5,2" reads as 0.00001 and then 2.
 * The value is the correctly rounded double, bit for bit what glibc's
 * strtod() gives, in every locale: beyond the range it is plus or minus
 * infinity, below it plus or minus zero or the subnormal, and the call
 * succeeds. Hexadecimal floats are not read. Since 1.2.0.
 *
 * Returns 1 and writes `*value`. Returns 0 and records
 *   "getReal(): Handle out of range. <handle>"   (`*value` untouched)
 *   "getReal(): Invalid handle <handle>"         (`*value` untouched)
 *   "error reading file"            (as for getInt; `*value` untouched)
 *   "Digit, sign or '.' expected\n" (no number can start there: a letter
 *                                    other than the words', a second
 *                                    separator, the end of the file;
 *                                    `*value` set to 0.0)
 * or, for a malformed token, which is consumed up to the character that
 * ends it, with `*value` untouched:
 *   "Digit expected after sign\n"   (a sign and no digit: "-", "+x")
 *   "Digit expected next to '.'\n"  (a point with no digit on either side:
 *                                    ".", "-.e5")
 *   "Digit expected in exponent\n"  (an exponent mark and no digit: "1e",
 *                                    "2.5e+")
 *   "\"inf\", \"infinity\" or \"nan\" expected\n"   (part of a word: "infin",
 *                                                 "na")
 */
TOKENFILE_API int32_t TOKENFILE_CALL getReal(int32_t handle, double *value);

/*
 * Skips whitespace, then reads an optional sign ('+' or '-') and decimal
 * digits into a signed 64-bit integer; the character after them is
 * consumed. Leading zeros are allowed, "-0" is 0. Since 1.2.0.
 *
 * Returns 1 and writes `*value`. Returns 0 and records
 *   "getInt64(): Handle out of range. <handle>"   (`*value` untouched)
 *   "getInt64(): Invalid handle <handle>"         (`*value` untouched)
 *   "error reading file"          (as for getInt; `*value` untouched)
 *   "Digit or sign expected\n"    (no digit or sign where the number should
 *                                  start; `*value` set to 0)
 *   "Digit expected after sign\n" (a sign and no digit; both consumed,
 *                                  `*value` untouched)
 *   "Number out of 64-bit range\n" (beyond -9223372036854775808 ..
 *                                  9223372036854775807: never saturated;
 *                                  the token is consumed and `*value`
 *                                  untouched)
 */
TOKENFILE_API int32_t TOKENFILE_CALL getInt64(int32_t handle, int64_t *value);

/*
 * Writes the line (from 1) and the column (from 1) of the next character
 * that a call would take, counting everything that every call on the
 * handle has read: lines and pieces of lines, tokens and the characters
 * that end them. Columns count characters as the calls count them (a
 * character beyond U+FFFF is two where wchar_t is 16 bits); a CR LF that
 * Windows' text mode turns into one line feed is one line end, while on
 * POSIX the CR is a character of its own. The end of the file, once a token
 * call has met it, counts as one column. Reads nothing. Since 1.2.0.
 *
 * Returns 1 and writes `*line` and `*column`. Returns 0 and records
 *   "getPosition(): Handle out of range. <handle>"
 *   "getPosition(): Invalid handle <handle>"
 *   "error reading file"   (`line` or `column` is null)
 * and writes nothing.
 */
TOKENFILE_API int32_t TOKENFILE_CALL getPosition(int32_t handle, int64_t *line, int64_t *column);

/*
 * Writes 1 to `*atEnd` when nothing but whitespace (as the token calls
 * skip it) remains before the end of the file, or a read error (bytes that
 * do not decode included) has ended the reading, and 0 when a character
 * that is not whitespace remains. It may read ahead to find out, but
 * consumes nothing: the next call gives what it would have given without
 * it, and a getLine() after it still returns the whitespace. The whitespace
 * looked at stays buffered, so a run of it longer than the stream's block
 * widens the block for as long as the file is open. Since 1.2.0.
 *
 * Returns 1 and writes `*atEnd`. Returns 0 and records
 *   "getEndOfData(): Handle out of range. <handle>"
 *   "getEndOfData(): Invalid handle <handle>"
 *   "error reading file"   (`atEnd` is null)
 * and writes nothing.
 */
TOKENFILE_API int32_t TOKENFILE_CALL getEndOfData(int32_t handle, int32_t *atEnd);

/*
 * Reads up to `count` integers into `values[0]` onwards, exactly as `count`
 * calls of getInt() in a row would, stopping at the first that fails: the
 * same whitespace, token rules, saturation and end of the file. One call
 * fills a whole array, so a host that pays much for each call (Python's
 * ctypes, .NET, VBA) pays it once. Since 1.2.0.
 *
 * Always writes `*stored` (when `stored` is not null): the number of values
 * stored, in `values[0]` to `values[*stored - 1]`. Nothing is written past
 * them, not even the 0 that a failing getInt() sets.
 *
 * Returns 1 when all `count` values were read; a `count` of 0 reads nothing
 * and returns 1. Returns 0 with `*stored` below `count` when a read failed:
 * the message, the position and the end-of-file state are then exactly what
 * that failing getInt() would have left ("Digit expected\n" for a token that
 * is no number and for the first read at the end, "error reading file" once
 * the end or a read error has been met), so a host tells the end of its
 * numbers from a bad token as it does after getInt(). Returns 0 with
 * `*stored` set to 0, having read nothing, and records
 *   "getInts(): Handle out of range. <handle>"
 *   "getInts(): Invalid handle <handle>"
 *   "getInts(): values is NULL"
 *   "getInts(): stored is NULL"   (nothing stored, `*stored` not written)
 *   "getInts(): Negative count <count>"
 * The checks run in that order and the first that fails is recorded.
 */
TOKENFILE_API int32_t TOKENFILE_CALL getInts(int32_t handle, int32_t *values, int32_t count, int32_t *stored);

/*
 * Reads up to `count` real numbers into `values[0]` onwards, exactly as
 * `count` calls of getDouble() in a row would: as getInts() does for
 * getInt(), with getDouble()'s messages for a failed read ("Digit or '.'
 * expected\n", "error reading file"). Since 1.2.0.
 *
 * Returns 1 or 0 and writes `*stored` as getInts() does; having read
 * nothing, returns 0 with `*stored` set to 0 and records
 *   "getDoubles(): Handle out of range. <handle>"
 *   "getDoubles(): Invalid handle <handle>"
 *   "getDoubles(): values is NULL"
 *   "getDoubles(): stored is NULL"   (`*stored` not written)
 *   "getDoubles(): Negative count <count>"
 */
TOKENFILE_API int32_t TOKENFILE_CALL getDoubles(int32_t handle, double *values, int32_t count, int32_t *stored);

/*
 * Reads up to `count` real numbers into `values[0]` onwards, exactly as
 * `count` calls of getReal() in a row would: as getInts() does for
 * getInt(), with getReal()'s messages for a failed read (a token that
 * cannot start, a malformed token, "error reading file"). Since 1.2.0.
 *
 * Returns 1 or 0 and writes `*stored` as getInts() does; having read
 * nothing, returns 0 with `*stored` set to 0 and records
 *   "getReals(): Handle out of range. <handle>"
 *   "getReals(): Invalid handle <handle>"
 *   "getReals(): values is NULL"
 *   "getReals(): stored is NULL"   (`*stored` not written)
 *   "getReals(): Negative count <count>"
 */
TOKENFILE_API int32_t TOKENFILE_CALL getReals(int32_t handle, double *values, int32_t count, int32_t *stored);

/*
 * Reads up to `count` signed 64-bit integers into `values[0]` onwards,
 * exactly as `count` calls of getInt64() in a row would: as getInts() does
 * for getInt(), with getInt64()'s messages for a failed read ("Number out
 * of 64-bit range\n" among them). Since 1.2.0.
 *
 * Returns 1 or 0 and writes `*stored` as getInts() does; having read
 * nothing, returns 0 with `*stored` set to 0 and records
 *   "getInt64s(): Handle out of range. <handle>"
 *   "getInt64s(): Invalid handle <handle>"
 *   "getInt64s(): values is NULL"
 *   "getInt64s(): stored is NULL"   (`*stored` not written)
 *   "getInt64s(): Negative count <count>"
 */
TOKENFILE_API int32_t TOKENFILE_CALL getInt64s(int32_t handle, int64_t *values, int32_t count, int32_t *stored);

#ifdef __cplusplus
}
#endif

#endif /* TOKENFILE_H */
