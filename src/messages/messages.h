#pragma once
// Every message the library can record. %ls is a wide string, %d a 32-bit
// signed integer.

namespace tokenfile::messages {

inline constexpr const wchar_t* cannotOpen = L"File \"%ls\" could not be opened";
inline constexpr const wchar_t* unknownEncoding = L"Unknown encoding \"%ls\"";
inline constexpr const wchar_t* cannotCreateRecord = L"fileInfo object could not be created";
inline constexpr const wchar_t* alreadyClosed = L"File %d already closed";
inline constexpr const wchar_t* doesNotExist = L"File %d does not exist";
inline constexpr const wchar_t* getLineOutOfRange = L"getLine(): Handle out of range. %d";
inline constexpr const wchar_t* getLineInvalid = L"getLine(): Invalid handle %d";
inline constexpr const wchar_t* getIntOutOfRange = L"getInt(): Handle out of range. %d";
inline constexpr const wchar_t* getIntInvalid = L"getInt(): Invalid handle %d";
inline constexpr const wchar_t* getDoubleOutOfRange = L"getDouble(): Handle out of range. %d";
inline constexpr const wchar_t* getDoubleInvalid = L"getDouble(): Invalid handle %d";
inline constexpr const wchar_t* readError = L"error reading file";
inline constexpr const wchar_t* digitExpected = L"Digit expected\n";
inline constexpr const wchar_t* digitOrPointExpected = L"Digit or '.' expected\n";

// The array calls: the handle's messages name the call; the arguments'
// take the call's name as their first argument.
inline constexpr const wchar_t* getIntsOutOfRange = L"getInts(): Handle out of range. %d";
inline constexpr const wchar_t* getIntsInvalid = L"getInts(): Invalid handle %d";
inline constexpr const wchar_t* getDoublesOutOfRange = L"getDoubles(): Handle out of range. %d";
inline constexpr const wchar_t* getDoublesInvalid = L"getDoubles(): Invalid handle %d";
inline constexpr const wchar_t* nullValues = L"%ls(): values is NULL";
inline constexpr const wchar_t* nullStored = L"%ls(): stored is NULL";
inline constexpr const wchar_t* negativeCount = L"%ls(): Negative count %d";

} // namespace tokenfile::messages
