// The six calls that hosts see. Each checks its arguments and hands over to
// the table or to a record; nothing here throws.

#include "tokenfile.h"

#include "boundary/file_table.h"
#include "boundary/last_error.h"
#include "boundary/messages.h"
#include "trace/trace.h"

using namespace tokenfile;

extern "C" {

TOKENFILE_API int32_t openFileHandle(const wchar_t* fileName, int32_t* handle)
{
    return openFile(fileName, handle);
}

TOKENFILE_API int32_t closeFileHandle(int32_t handle)
{
    return closeFile(handle);
}

TOKENFILE_API int32_t getLine(int32_t handle, wchar_t* buffer, int32_t size)
{
    traceMessage(traceFormats::getLineEntry, handle, size);
    fileInfo* record = checkedRecord(handle, messages::getLineOutOfRange, messages::getLineInvalid);
    return record != nullptr ? record->getLine(buffer, size) : 0;
}

TOKENFILE_API int32_t getInt(int32_t handle, int32_t* value)
{
    traceMessage(traceFormats::getIntEntry, handle);
    fileInfo* record = checkedRecord(handle, messages::getIntOutOfRange, messages::getIntInvalid);
    if (record == nullptr) {
        return 0;
    }
    if (value == nullptr) {
        reportError(messages::readError);
        return 0;
    }
    return record->getInt(value);
}

TOKENFILE_API int32_t getDouble(int32_t handle, double* value)
{
    traceMessage(traceFormats::getDoubleEntry, handle);
    fileInfo* record = checkedRecord(handle, messages::getDoubleOutOfRange, messages::getDoubleInvalid);
    if (record == nullptr) {
        return 0;
    }
    if (value == nullptr) {
        reportError(messages::readError);
        return 0;
    }
    return record->getDouble(value);
}

TOKENFILE_API int32_t lastErrorMessage(wchar_t* destination)
{
    if (destination == nullptr) {
        return 0;
    }
    copyLastError(destination);
    return 1;
}

} // extern "C"
