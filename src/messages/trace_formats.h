#pragma once
// The line of each trace call point. %ls is a wide string, %d a 32-bit
// signed integer.

namespace tokenfile::traceFormats {

inline constexpr const wchar_t* openEntry = L"Hi, I'm openFileHandle(%ls, *)\n";
inline constexpr const wchar_t* openWithEncodingEntry = L"Hi, I'm openFileHandleWithEncoding(%ls, %ls, *)\n";
inline constexpr const wchar_t* recordCreated = L"fileInfo::fileInfo(%ls, file = %ls)\n";
inline constexpr const wchar_t* closeEntry = L"Hi, I'm closeFileHandle(%d)\n";
inline constexpr const wchar_t* recordDestroyed = L"fileInfo::~fileInfo() m_File = %ls\n";
inline constexpr const wchar_t* getLineEntry = L"Hi, I'm getLine(%d, *, %d)\n";
inline constexpr const wchar_t* lineReaderEntry = L"Hi, I'm fileInfo::getLine(*, %d)\n";
inline constexpr const wchar_t* lineRead = L"read \"%ls\" from file\n";
inline constexpr const wchar_t* getIntEntry = L"Hi, I'm getInt(%d, *)\n";
inline constexpr const wchar_t* getDoubleEntry = L"Hi, I'm getDouble(%d, *)\n";
inline constexpr const wchar_t* errorLine = L"  Error:\"%ls\"\n";
// The array calls: one line a call, after it, with what it stored.
inline constexpr const wchar_t* arrayCallDone = L"Hi, I'm %ls(%d, *, %d, *), stored %d\n";

// The UTF-8 calls.
inline constexpr const wchar_t* openUtf8Entry = L"Hi, I'm openFileHandleUtf8(%ls, %ls, *)\n";
inline constexpr const wchar_t* getLineUtf8Entry = L"Hi, I'm getLineUtf8(%d, *, %d)\n";
inline constexpr const wchar_t* lineReaderUtf8Entry = L"Hi, I'm fileInfo::getLineUtf8(*, %d)\n";
// The signed readers and the position calls (1.2.0).
inline constexpr const wchar_t* getRealEntry = L"Hi, I'm getReal(%d, *)\n";
inline constexpr const wchar_t* getInt64Entry = L"Hi, I'm getInt64(%d, *)\n";
inline constexpr const wchar_t* getPositionEntry = L"Hi, I'm getPosition(%d, *, *)\n";
inline constexpr const wchar_t* getEndOfDataEntry = L"Hi, I'm getEndOfData(%d, *)\n";

} // namespace tokenfile::traceFormats
