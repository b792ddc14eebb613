// The handle table: opening into the lowest free slot, closing, and the failures of a bad handle.

#include "boundary/file_table.h"
#include "boundary/last_error.h"
#include "boundary/messages.h"
#include "trace/trace.h"

#include <new>

namespace tokenfile {

std::vector<fileInfo*> fileTable;

namespace {

// Places `record` in the lowest empty slot, appending one if none is free.
// Throws std::bad_alloc when the table cannot grow.
int32_t place(fileInfo* record)
{
    for (std::size_t slot = 0; slot < fileTable.size(); ++slot) {
        if (fileTable[slot] == nullptr) {
            fileTable[slot] = record;
            return static_cast<int32_t>(slot);
        }
    }
    fileTable.push_back(record);
    return static_cast<int32_t>(fileTable.size() - 1);
}

} // namespace

int32_t openFile(const wchar_t* fileName, int32_t* handle, const wchar_t* const* encoding) noexcept
{
    const wchar_t* name = fileName != nullptr ? fileName : L"";
    const wchar_t* encodingName = encoding != nullptr && *encoding != nullptr ? *encoding : L"";
    platform::decodingPlan plan = platform::planByMark;
    const bool known = platform::planForName(encodingName, plan);
    std::unique_ptr<inputStream> stream;
    auto failure = inputStream::openFailure::cannotOpen;
    if (handle != nullptr && known) {
        stream = inputStream::open(name, &failure, plan);
    }
    if (encoding == nullptr) {
        traceMessage(traceFormats::openEntry, name);
    } else {
        traceMessage(traceFormats::openWithEncodingEntry, name, encodingName);
    }
    if (!known) {
        reportError(messages::unknownEncoding, encodingName);
        return 0;
    }
    if (!stream) {
        // The record includes its stream: a stream without memory for its
        // buffer is a record that cannot be created.
        if (failure == inputStream::openFailure::outOfMemory) {
            reportError(messages::cannotCreateRecord);
        } else {
            reportError(messages::cannotOpen, name);
        }
        return 0;
    }
    fileInfo* record = nullptr;
    try {
        record = new fileInfo(name, std::move(stream));
        *handle = place(record);
        return 1;
    } catch (...) {
        delete record; // closes the stream
        reportError(messages::cannotCreateRecord);
        return 0;
    }
}

int32_t closeFile(int32_t handle) noexcept
{
    traceMessage(traceFormats::closeEntry, handle);
    if (!inRange(handle)) {
        reportError(messages::doesNotExist, handle);
        return 0;
    }
    fileInfo*& slot = fileTable[static_cast<std::size_t>(handle)];
    if (slot == nullptr) {
        reportError(messages::alreadyClosed, handle);
        return 0;
    }
    fileInfo* record = slot;
    slot = nullptr;
    delete record;
    return 1;
}

int32_t rejectHandle(int32_t handle, const wchar_t* outOfRange, const wchar_t* invalid) noexcept
{
    reportError(inRange(handle) ? invalid : outOfRange, handle);
    return 0;
}

} // namespace tokenfile
