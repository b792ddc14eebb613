/*
 * Supplies the texts that failing calls hand to reportError(), which formats them into
 * errorBuffer. Arguments pass as C varargs, so changing a directive here means changing each call
 * that uses the string. A text without directives can also go through failWith(), which passes it
 * on as the format with no arguments.
 */
#pragma once
// Every message the library can record. %ls is a wide string, %d a 32-bit
// signed integer.

namespace tokenfile::messages {

// openFile() records this for a null handle pointer too, a case in which it tries no file.
inline constexpr const wchar_t* cannotOpen = L"File \"%ls\" could not be opened";
// openFile() tests for this before cannotOpen, because an unknown encoding leaves the stream null
// as well.
inline constexpr const wchar_t* unknownEncoding = L"Unknown encoding \"%ls\"";
inline constexpr const wchar_t* cannotCreateRecord = L"fileInfo object could not be created";
// closeFile() chooses between this and the next by the table's size, which closing does not
// shrink. With handles 0 to 2 given out, closing 1 twice reports "File 1 already closed", while 3
// or -1 "does not exist".
inline constexpr const wchar_t* alreadyClosed = L"File %d already closed";
inline constexpr const wchar_t* doesNotExist = L"File %d does not exist";
// Such pairs fit rejectHandle(), which formats the chosen one with the handle alone, hence a
// single %d in each. Both parameters have the same type, so a swapped pair still compiles.
inline constexpr const wchar_t* getLineOutOfRange = L"getLine(): Handle out of range. %d";
inline constexpr const wchar_t* getLineInvalid = L"getLine(): Invalid handle %d";
inline constexpr const wchar_t* getIntOutOfRange = L"getInt(): Handle out of range. %d";
inline constexpr const wchar_t* getIntInvalid = L"getInt(): Invalid handle %d";
inline constexpr const wchar_t* getDoubleOutOfRange = L"getDouble(): Handle out of range. %d";
inline constexpr const wchar_t* getDoubleInvalid = L"getDouble(): Invalid handle %d";
inline constexpr const wchar_t* readError = L"error reading file";
inline constexpr const wchar_t* digitExpected = L"Digit expected\n";
inline constexpr const wchar_t* digitOrPointExpected = L"Digit or '.' expected\n";

// The UTF-8 calls.
inline constexpr const wchar_t* nameNotUtf8 = L"File name \"%ls\" is not UTF-8";
inline constexpr const wchar_t* getLineUtf8OutOfRange = L"getLineUtf8(): Handle out of range. %d";
inline constexpr const wchar_t* getLineUtf8Invalid = L"getLineUtf8(): Invalid handle %d";
// Unlike in the two above, the %d here is the size, not the handle.
inline constexpr const wchar_t* getLineUtf8NoRoom = L"getLineUtf8(): size %d too small for the next character";
// The signed readers and the position calls (1.2.0).
inline constexpr const wchar_t* getRealOutOfRange = L"getReal(): Handle out of range. %d";
inline constexpr const wchar_t* getRealInvalid = L"getReal(): Invalid handle %d";
inline constexpr const wchar_t* getInt64OutOfRange = L"getInt64(): Handle out of range. %d";
inline constexpr const wchar_t* getInt64Invalid = L"getInt64(): Invalid handle %d";
inline constexpr const wchar_t* getPositionOutOfRange = L"getPosition(): Handle out of range. %d";
inline constexpr const wchar_t* getPositionInvalid = L"getPosition(): Invalid handle %d";
inline constexpr const wchar_t* getEndOfDataOutOfRange = L"getEndOfData(): Handle out of range. %d";
inline constexpr const wchar_t* getEndOfDataInvalid = L"getEndOfData(): Invalid handle %d";
inline constexpr const wchar_t* realExpected = L"Digit, sign or '.' expected\n";
inline constexpr const wchar_t* int64Expected = L"Digit or sign expected\n";
inline constexpr const wchar_t* digitAfterSignExpected = L"Digit expected after sign\n";
inline constexpr const wchar_t* digitBesidePointExpected = L"Digit expected next to '.'\n";
inline constexpr const wchar_t* exponentDigitExpected = L"Digit expected in exponent\n";
inline constexpr const wchar_t* numberWordExpected = L"\"inf\", \"infinity\" or \"nan\" expected\n";
// Concerns the number read and takes no argument; getInt64OutOfRange is the one that reports a
// handle.
inline constexpr const wchar_t* int64OutOfRange = L"Number out of 64-bit range\n";

// The array calls: the handle's messages name the call; the arguments'
// take the call's name as their first argument.
inline constexpr const wchar_t* getIntsOutOfRange = L"getInts(): Handle out of range. %d";
inline constexpr const wchar_t* getIntsInvalid = L"getInts(): Invalid handle %d";
inline constexpr const wchar_t* getDoublesOutOfRange = L"getDoubles(): Handle out of range. %d";
inline constexpr const wchar_t* getDoublesInvalid = L"getDoubles(): Invalid handle %d";
inline constexpr const wchar_t* nullValues = L"%ls(): values is NULL";
inline constexpr const wchar_t* nullStored = L"%ls(): stored is NULL";
// The name comes first, then the count: L"getInts" and -3 give "getInts(): Negative count -3".
inline constexpr const wchar_t* negativeCount = L"%ls(): Negative count %d";
inline constexpr const wchar_t* getRealsOutOfRange = L"getReals(): Handle out of range. %d";
inline constexpr const wchar_t* getRealsInvalid = L"getReals(): Invalid handle %d";
inline constexpr const wchar_t* getInt64sOutOfRange = L"getInt64s(): Handle out of range. %d";
inline constexpr const wchar_t* getInt64sInvalid = L"getInt64s(): Invalid handle %d";

} // namespace tokenfile::messages
