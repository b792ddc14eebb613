// The record behind a handle: made at open, destroyed at close.

#include "readers/file_info.h"
#include "messages/trace.h"

namespace tokenfile {

constinit platform::spareLines fileInfo::spareRecord;

namespace {

const wchar_t* streamState(const std::unique_ptr<inputStream>& file) noexcept
{
    return file ? L"not NULL" : L"NULL";
}

} // namespace

fileInfo::fileInfo(const wchar_t* fileName, std::unique_ptr<inputStream> file) noexcept : m_File(std::move(file))
{
    traceMessage(traceFormats::recordCreated, fileName, streamState(m_File));
}

fileInfo::~fileInfo()
{
    // The members go after this line: the stream first, closing the file,
    // then the name.
    traceMessage(traceFormats::recordDestroyed, streamState(m_File));
}

} // namespace tokenfile
