// The checks that bytes which do not decode end a file as a read error.
#include "support/read_error.h"

#include "messages/last_error.h"
#include "stream/input_stream.h"
#include "support/library_calls.h"
#include "support/scratch_dir.h"
#include "support/token_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace tokenfile::testing {

namespace {

// One fixture with undecodable bytes is checked three ways: through the line reader, through the
// int and double token readers, and on the stream directly. The line and token checks go through
// handles and also compare the last recorded message, while the stream check looks only at the
// indicators.
const std::wstring readError = L"error reading file";

void expectLinesThenReadError(const std::wstring& name)
{
    const int32_t handle = openOrFail(name);
    EXPECT_EQ(readAllLines(handle), (std::vector<std::wstring>{L"good\n", L"before"}));
    // A known message goes in first, so that finding it unchanged after getLine proves that none
    // was recorded. The getInt call that follows must replace it.
    reportError(earlierMessage.c_str());
    wchar_t line[16];
    EXPECT_EQ(getLine(handle, line, 16), 0) << "the error indicator stays set";
    EXPECT_EQ(lastMessage(), earlierMessage) << "getLine records no message";
    int32_t value = 0;
    EXPECT_EQ(getInt(handle, &value), 0);
    EXPECT_EQ(lastMessage(), readError);
    EXPECT_EQ(closeFileHandle(handle), 1);
}

} // namespace

void expectReadErrorAt(const std::string& bytes, bool endTheFile)
{
    scratchDir dir;
    const std::string after = endTheFile ? "" : "after\nmore\n";
    const std::wstring lines = dir.write("lines.txt", "good\nbefore" + bytes + after);
    {
        SCOPED_TRACE("read as lines");
        expectLinesThenReadError(lines);
    }
    {
        SCOPED_TRACE("read as tokens");
        // The 56 after the bytes is a valid number, so the fourth read would succeed if a reader
        // went on past them.
        const std::string text = "12 34\n" + bytes + (endTheFile ? "" : " 56\n");
        // The third call stores 0, while the fourth must leave the caller's variable as it was,
        // which the untouched value shows.
        expectReads<int32_t>(
            text,
            {{1, 12, L""}, {1, 34, L""}, {0, 0, L"Digit expected\n"}, {0, tokenReader<int32_t>::untouched, readError}});
        expectReads<double>(text,
                            {{1, 12.0, L""},
                             {1, 34.0, L""},
                             {0, 0.0, L"Digit or '.' expected\n"},
                             {0, tokenReader<double>::untouched, readError}});
    }

    // The stream itself reports a read error; bytes within the file do not
    // reach its end.
    auto stream = inputStream::open(lines.c_str());
    ASSERT_NE(stream, nullptr);
    // WEOF stands for both end of file and error, so the indicators are checked only after the
    // loop.
    while (stream->getChar() != WEOF) {
    }
    EXPECT_TRUE(stream->error());
    if (!endTheFile) {
        EXPECT_FALSE(stream->eof());
    }
}

} // namespace tokenfile::testing
