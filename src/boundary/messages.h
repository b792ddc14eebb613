/*
 * Supplies the wide format strings that reportError() and traceMessage() expand, the first
 * namespace for the recorded message and the second for the trace. Arguments travel as C varargs,
 * so a caller must match a string's directives in number, order and type.
 */
#pragma once
// Every message the library can record, and the trace line formats. %ls is a
// wide string, %d a 32-bit signed integer.

namespace tokenfile::messages {

inline constexpr const wchar_t* cannotOpen = L"File \"%ls\" could not be opened";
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
// The newline is part of the recorded text, so copyLastError() hands it to the host as well.
inline constexpr const wchar_t* digitExpected = L"Digit expected\n";
inline constexpr const wchar_t* digitOrPointExpected = L"Digit or '.' expected\n";

} // namespace tokenfile::messages

namespace tokenfile::traceFormats {

// No percent sign precedes the star, so it prints as itself and takes no argument: this format
// needs one wide string.
inline constexpr const wchar_t* openEntry = L"Hi, I'm openFileHandle(%ls, *)\n";
inline constexpr const wchar_t* recordCreated = L"fileInfo::fileInfo(%ls, file = %ls)\n";
inline constexpr const wchar_t* closeEntry = L"Hi, I'm closeFileHandle(%d)\n";
inline constexpr const wchar_t* recordDestroyed = L"fileInfo::~fileInfo() m_File = %ls\n";
inline constexpr const wchar_t* getLineEntry = L"Hi, I'm getLine(%d, *, %d)\n";
inline constexpr const wchar_t* lineReaderEntry = L"Hi, I'm fileInfo::getLine(*, %d)\n";
inline constexpr const wchar_t* lineRead = L"read \"%ls\" from file\n";
inline constexpr const wchar_t* getIntEntry = L"Hi, I'm getInt(%d, *)\n";
inline constexpr const wchar_t* getDoubleEntry = L"Hi, I'm getDouble(%d, *)\n";
// Quotes the text already formatted in errorBuffer. After digitExpected, which ends in a newline,
// the closing quote lands on the next line of the trace.
inline constexpr const wchar_t* errorLine = L"  Error:\"%ls\"\n";

} // namespace tokenfile::traceFormats
