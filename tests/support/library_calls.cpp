// Short forms of the calls that the tests make over and over.
#include "support/library_calls.h"

#include "stream/input_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tokenfile::testing {

// Wraps the library's calls so that a failed expectation is recorded against the running test, yet
// the helper still returns a value and its caller carries on.
std::wstring lastMessage()
{
    wchar_t text[256];
    std::fill(std::begin(text), std::end(text), L'#');
    EXPECT_EQ(lastErrorMessage(text), 1);
    // A message of full length fills the 255 characters with no terminator among them; this extra
    // last slot ends the string.
    text[255] = L'\0';
    return std::wstring(text);
}

long systemReason()
{
#ifdef _WIN32
    return static_cast<long>(::GetLastError());
#else
    return errno;
#endif
}

void setSystemReason(long reason)
{
#ifdef _WIN32
    ::SetLastError(static_cast<DWORD>(reason));
#else
    errno = static_cast<int>(reason);
#endif
}

int32_t openOrFail(const std::wstring& fileName)
{
    int32_t handle = -1;
    EXPECT_EQ(openFileHandle(fileName.c_str(), &handle), 1) << "cannot open fixture";
    return handle;
}

std::vector<std::wstring> readAllLines(int32_t handle)
{
    std::vector<wchar_t> buffer(inputStream::blockSize * 2);
    std::vector<std::wstring> lines;
    // The end of the file and a read error both stop the loop, so callers must tell them apart by
    // other means.
    while (getLine(handle, buffer.data(), static_cast<int32_t>(buffer.size())) == 1) {
        lines.emplace_back(buffer.data());
    }
    return lines;
}

} // namespace tokenfile::testing
