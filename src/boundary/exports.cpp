// The calls that hosts see. Each checks its arguments and hands over to
// the table or to a record; nothing here throws.

#include "tokenfile.h"

#include "boundary/file_table.h"
#include "messages/last_error.h"
#include "messages/messages.h"
#include "messages/trace.h"
#include "platform/file_access.h"
#include "readers/value_array.h"

using namespace tokenfile;

namespace {

// The reading calls' work after their trace line, inline in each call so
// that the usual call, with the trace off, goes straight to the reader, and
// each failure ends the call. The traced calls have a copy of their own,
// out of line.
template <int32_t (fileInfo::*read)(wchar_t*, int32_t) noexcept = &fileInfo::getLine>
[[gnu::always_inline]] inline int32_t readLine(int32_t handle, wchar_t* buffer, int32_t size) noexcept
{
    if (fileInfo* record = findRecord(handle)) [[likely]] {
        return (record->*read)(buffer, size);
    }
    return rejectHandle(handle, messages::getLineOutOfRange, messages::getLineInvalid);
}

// The token calls: the handle's messages are the caller's own, and a null
// value pointer is a read error.
template <typename Value, int32_t (fileInfo::*read)(Value*) noexcept>
[[gnu::always_inline]] inline int32_t readToken(int32_t handle, Value* value, const wchar_t* outOfRange,
                                                const wchar_t* invalid) noexcept
{
    fileInfo* record = findRecord(handle);
    if (record == nullptr) [[unlikely]] {
        return rejectHandle(handle, outOfRange, invalid);
    }
    if (value == nullptr) [[unlikely]] {
        return failWith(messages::readError);
    }
    return (record->*read)(value);
}

[[gnu::always_inline]] inline int32_t readInt(int32_t handle, int32_t* value) noexcept
{
    return readToken<int32_t, &fileInfo::getInt>(handle, value, messages::getIntOutOfRange, messages::getIntInvalid);
}

[[gnu::always_inline]] inline int32_t readDouble(int32_t handle, double* value) noexcept
{
    return readToken<double, &fileInfo::getDouble>(handle, value, messages::getDoubleOutOfRange,
                                                   messages::getDoubleInvalid);
}

[[gnu::always_inline]] inline int32_t readReal(int32_t handle, double* value) noexcept
{
    return readToken<double, &fileInfo::getReal>(handle, value, messages::getRealOutOfRange, messages::getRealInvalid);
}

[[gnu::always_inline]] inline int32_t readInt64(int32_t handle, int64_t* value) noexcept
{
    return readToken<int64_t, &fileInfo::getInt64>(handle, value, messages::getInt64OutOfRange,
                                                   messages::getInt64Invalid);
}

// The position calls check their handle and pointers as the token calls
// do, and then cannot fail.
[[gnu::always_inline]] inline int32_t readPosition(int32_t handle, int64_t* line, int64_t* column) noexcept
{
    const fileInfo* record = findRecord(handle);
    if (record == nullptr) [[unlikely]] {
        return rejectHandle(handle, messages::getPositionOutOfRange, messages::getPositionInvalid);
    }
    if (line == nullptr || column == nullptr) [[unlikely]] {
        return failWith(messages::readError);
    }
    record->getPosition(line, column);
    return 1;
}

[[gnu::always_inline]] inline int32_t readEndOfData(int32_t handle, int32_t* atEnd) noexcept
{
    fileInfo* record = findRecord(handle);
    if (record == nullptr) [[unlikely]] {
        return rejectHandle(handle, messages::getEndOfDataOutOfRange, messages::getEndOfDataInvalid);
    }
    if (atEnd == nullptr) [[unlikely]] {
        return failWith(messages::readError);
    }
    *atEnd = record->getEndOfData();
    return 1;
}

// An open's result for the host: after a failure, the system's reason where
// the host may ask for it, as after a failed fopen; a bad argument tried no
// file.
int32_t openResult(openOutcome outcome) noexcept
{
    switch (outcome) {
    case openOutcome::opened: return 1;
    case openOutcome::refused: platform::leaveOpenFailureReason(platform::failureReason::badArgument); break;
    case openOutcome::badName: platform::leaveOpenFailureReason(platform::failureReason::badName); break;
    case openOutcome::failed: platform::leaveOpenFailureReason(platform::failureReason::system); break;
    }
    return 0;
}

// getLine's handle check, then the UTF-8 read.
template <int32_t (fileInfo::*read)(char*, int32_t) noexcept = &fileInfo::getLineUtf8>
[[gnu::always_inline]] inline int32_t readLineUtf8(int32_t handle, char* buffer, int32_t size) noexcept
{
    if (fileInfo* record = findRecord(handle)) [[likely]] {
        return (record->*read)(buffer, size);
    }
    return rejectHandle(handle, messages::getLineUtf8OutOfRange, messages::getLineUtf8Invalid);
}

[[gnu::noinline, gnu::cold]] int32_t tracedGetLineUtf8(int32_t handle, char* buffer, int32_t size) noexcept
{
    traceMessage(traceFormats::getLineUtf8Entry, handle, size);
    return readLineUtf8<&fileInfo::getTracedLineUtf8>(handle, buffer, size);
}

[[gnu::noinline, gnu::cold]] int32_t tracedGetLine(int32_t handle, wchar_t* buffer, int32_t size) noexcept
{
    traceMessage(traceFormats::getLineEntry, handle, size);
    return readLine<&fileInfo::getTracedLine>(handle, buffer, size);
}

[[gnu::noinline, gnu::cold]] int32_t tracedGetInt(int32_t handle, int32_t* value) noexcept
{
    traceMessage(traceFormats::getIntEntry, handle);
    return readInt(handle, value);
}

[[gnu::noinline, gnu::cold]] int32_t tracedGetDouble(int32_t handle, double* value) noexcept
{
    traceMessage(traceFormats::getDoubleEntry, handle);
    return readDouble(handle, value);
}

[[gnu::noinline, gnu::cold]] int32_t tracedGetReal(int32_t handle, double* value) noexcept
{
    traceMessage(traceFormats::getRealEntry, handle);
    return readReal(handle, value);
}

[[gnu::noinline, gnu::cold]] int32_t tracedGetInt64(int32_t handle, int64_t* value) noexcept
{
    traceMessage(traceFormats::getInt64Entry, handle);
    return readInt64(handle, value);
}

[[gnu::noinline, gnu::cold]] int32_t tracedGetPosition(int32_t handle, int64_t* line, int64_t* column) noexcept
{
    traceMessage(traceFormats::getPositionEntry, handle);
    return readPosition(handle, line, column);
}

[[gnu::noinline, gnu::cold]] int32_t tracedGetEndOfData(int32_t handle, int32_t* atEnd) noexcept
{
    traceMessage(traceFormats::getEndOfDataEntry, handle);
    return readEndOfData(handle, atEnd);
}

// What an array call's messages and trace line name it by.
struct arrayCall {
    const wchar_t* name;
    const wchar_t* outOfRange;
    const wchar_t* invalid;
};

inline constexpr arrayCall getIntsCall{L"getInts", messages::getIntsOutOfRange, messages::getIntsInvalid};
inline constexpr arrayCall getDoublesCall{L"getDoubles", messages::getDoublesOutOfRange, messages::getDoublesInvalid};
inline constexpr arrayCall getRealsCall{L"getReals", messages::getRealsOutOfRange, messages::getRealsInvalid};
inline constexpr arrayCall getInt64sCall{L"getInt64s", messages::getInt64sOutOfRange, messages::getInt64sInvalid};

// An array call whose arguments do not allow a read: nothing read, `*stored`
// set to 0 where there is one, and the first fault recorded.
[[gnu::noinline, gnu::cold]] int32_t refuseArray(const arrayCall& call, int32_t handle, bool noRecord,
                                                 const void* values, int32_t count, int32_t* stored) noexcept
{
    if (stored != nullptr) {
        *stored = 0;
    }
    if (noRecord) {
        return rejectHandle(handle, call.outOfRange, call.invalid);
    }
    if (values == nullptr) {
        reportError(messages::nullValues, call.name);
    } else if (stored == nullptr) {
        reportError(messages::nullStored, call.name);
    } else {
        reportError(messages::negativeCount, call.name, count);
    }
    return 0;
}

// How an array call fills its values once its arguments are checked: as
// readValues() and the record's array readers do.
template <typename Value>
using arrayFill = int32_t (*)(fileInfo& record, Value* values, int32_t count, int32_t* stored) noexcept;

// The integer array readers hold the cursor in registers over their usual
// numbers (value_array.h); the real ones call their single reader again
// and again, in line.
inline int32_t fillInts(fileInfo& record, int32_t* values, int32_t count, int32_t* stored) noexcept
{
    return record.getInts(values, count, stored);
}

inline int32_t fillInt64s(fileInfo& record, int64_t* values, int32_t count, int32_t* stored) noexcept
{
    return record.getInt64s(values, count, stored);
}

// The array calls' work after the trace switch: the checks, then `fill`.
template <typename Value, arrayFill<Value> fill>
[[gnu::always_inline]] inline int32_t fillArray(const arrayCall& call, int32_t handle, Value* values, int32_t count,
                                                int32_t* stored) noexcept
{
    fileInfo* record = findRecord(handle);
    if (record == nullptr || values == nullptr || stored == nullptr || count < 0) [[unlikely]] {
        return refuseArray(call, handle, record == nullptr, values, count, stored);
    }
    return fill(*record, values, count, stored);
}

// The traced array call: its one line comes after the reads, with what they
// stored (a failing read's error line before it).
template <typename Value, arrayFill<Value> fill>
[[gnu::noinline, gnu::cold]] int32_t tracedFillArray(const arrayCall& call, int32_t handle, Value* values,
                                                     int32_t count, int32_t* stored) noexcept
{
    const int32_t result = fillArray<Value, fill>(call, handle, values, count, stored);
    traceMessage(traceFormats::arrayCallDone, call.name, handle, count, stored != nullptr ? *stored : 0);
    return result;
}

// One array call: as `count` calls of its single reader in a row.
template <typename Value, arrayFill<Value> fill>
[[gnu::always_inline]] inline int32_t readArray(const arrayCall& call, int32_t handle, Value* values, int32_t count,
                                                int32_t* stored) noexcept
{
    if (traceEnabled) [[unlikely]] {
        return tracedFillArray<Value, fill>(call, handle, values, count, stored);
    }
    return fillArray<Value, fill>(call, handle, values, count, stored);
}

} // namespace

extern "C" {

TOKENFILE_API int32_t TOKENFILE_CALL openFileHandle(const wchar_t* fileName, int32_t* handle)
{
    return openResult(openFile(fileName, handle));
}

// openFileHandle's own path, with the encoding's name.
TOKENFILE_API int32_t TOKENFILE_CALL openFileHandleWithEncoding(const wchar_t* fileName, const wchar_t* encoding,
                                                                int32_t* handle)
{
    return openResult(openFile(fileName, handle, &encoding));
}

TOKENFILE_API int32_t TOKENFILE_CALL closeFileHandle(int32_t handle)
{
    return closeFile(handle);
}

TOKENFILE_API int32_t TOKENFILE_CALL getLine(int32_t handle, wchar_t* buffer, int32_t size)
{
    if (traceEnabled) [[unlikely]] {
        return tracedGetLine(handle, buffer, size);
    }
    return readLine(handle, buffer, size);
}

// flatten: the reader's whole usual path in the call itself, though the
// traced copy calls it too; its slow paths stay out of line. Aligned to a
// page, so that where its paths fall in the processor's fetch windows and
// predictor tables (which a library loaded at any page keeps) does not
// change with the size of the code before it (DEVELOPERS.md has the
// figures).
[[gnu::flatten, gnu::aligned(4096)]] TOKENFILE_API int32_t TOKENFILE_CALL getInt(int32_t handle, int32_t* value)
{
    if (traceEnabled) [[unlikely]] {
        return tracedGetInt(handle, value);
    }
    return readInt(handle, value);
}

TOKENFILE_API int32_t TOKENFILE_CALL getDouble(int32_t handle, double* value)
{
    if (traceEnabled) [[unlikely]] {
        return tracedGetDouble(handle, value);
    }
    return readDouble(handle, value);
}

TOKENFILE_API int32_t TOKENFILE_CALL lastErrorMessage(wchar_t* destination)
{
    if (destination == nullptr) {
        return 0;
    }
    copyLastError(destination);
    return 1;
}

// The UTF-8 calls: the wide calls' paths, with strings of bytes.
TOKENFILE_API int32_t TOKENFILE_CALL openFileHandleUtf8(const char* fileName, const char* encoding, int32_t* handle)
{
    return openResult(openFileUtf8(fileName, handle, encoding));
}

TOKENFILE_API int32_t TOKENFILE_CALL getLineUtf8(int32_t handle, char* buffer, int32_t size)
{
    if (traceEnabled) [[unlikely]] {
        return tracedGetLineUtf8(handle, buffer, size);
    }
    return readLineUtf8(handle, buffer, size);
}

TOKENFILE_API int32_t TOKENFILE_CALL lastErrorMessageUtf8(char* buffer, int32_t size)
{
    if (buffer == nullptr || size < 1) {
        return 0;
    }
    copyLastErrorUtf8(buffer, static_cast<std::size_t>(size));
    return 1;
}

TOKENFILE_API int32_t TOKENFILE_CALL getReal(int32_t handle, double* value)
{
    if (traceEnabled) [[unlikely]] {
        return tracedGetReal(handle, value);
    }
    return readReal(handle, value);
}

// As getInt: the reader's usual path in the call, aligned to a cache line.
[[gnu::flatten, gnu::aligned(64)]] TOKENFILE_API int32_t TOKENFILE_CALL getInt64(int32_t handle, int64_t* value)
{
    if (traceEnabled) [[unlikely]] {
        return tracedGetInt64(handle, value);
    }
    return readInt64(handle, value);
}

TOKENFILE_API int32_t TOKENFILE_CALL getPosition(int32_t handle, int64_t* line, int64_t* column)
{
    if (traceEnabled) [[unlikely]] {
        return tracedGetPosition(handle, line, column);
    }
    return readPosition(handle, line, column);
}

TOKENFILE_API int32_t TOKENFILE_CALL getEndOfData(int32_t handle, int32_t* atEnd)
{
    if (traceEnabled) [[unlikely]] {
        return tracedGetEndOfData(handle, atEnd);
    }
    return readEndOfData(handle, atEnd);
}

// The array calls. getInts is flattened as getInt is, so that the usual
// number's step lies inline in its loop; getDoubles calls its reader as
// getDouble's export does.
[[gnu::flatten]] TOKENFILE_API int32_t TOKENFILE_CALL getInts(int32_t handle, int32_t* values, int32_t count,
                                                              int32_t* stored)
{
    return readArray<int32_t, &fillInts>(getIntsCall, handle, values, count, stored);
}

TOKENFILE_API int32_t TOKENFILE_CALL getDoubles(int32_t handle, double* values, int32_t count, int32_t* stored)
{
    return readArray<double, &readValues<double, &fileInfo::getDouble>>(getDoublesCall, handle, values, count, stored);
}

// The signed readers' array calls, their readers called as their exports
// call them.
TOKENFILE_API int32_t TOKENFILE_CALL getReals(int32_t handle, double* values, int32_t count, int32_t* stored)
{
    return readArray<double, &readValues<double, &fileInfo::getReal>>(getRealsCall, handle, values, count, stored);
}

TOKENFILE_API int32_t TOKENFILE_CALL getInt64s(int32_t handle, int64_t* values, int32_t count, int32_t* stored)
{
    return readArray<int64_t, &fillInt64s>(getInt64sCall, handle, values, count, stored);
}

} // extern "C"
