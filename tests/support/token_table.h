#pragma once
// The table harness of the token readers: a file's text and what each
// getInt or getDouble call makes of it, in order. Each case is read twice:
// once as the file's first token, which the readers take character by
// character since the stream's buffer is still empty, and once after a
// leading token, whose read fills the buffer, so that the rest goes through
// the buffered path.

#include "messages/last_error.h"
#include "support/library_calls.h"
#include "support/scratch_dir.h"
#include "tokenfile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace tokenfile::testing {

// What one call gives. An empty message means the call recorded none, so
// the message from before the call is still there.
template <class Value>
struct tokenRead {
    int32_t result;
    Value value;
    std::wstring message;
};

template <class Value>
struct tokenCase {
    const char* what;
    std::string text;
    std::vector<tokenRead<Value>> reads;
};

template <class Value>
void PrintTo(const tokenCase<Value>& c, std::ostream* out)
{
    *out << c.what;
}

// The reader of each value type, and a value that no call writes.
template <class Value>
struct tokenReader;

template <>
struct tokenReader<int32_t> {
    static constexpr int32_t untouched = -77;
    static int32_t read(int32_t handle, int32_t* value) { return getInt(handle, value); }
    static bool same(int32_t a, int32_t b) { return a == b; }
};

template <>
struct tokenReader<double> {
    static constexpr double untouched = -1.25;
    static int32_t read(int32_t handle, double* value) { return getDouble(handle, value); }
    // The bits, so that a wrong last digit, -0.0 or a NaN shows.
    static bool same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
};

template <>
struct tokenReader<int64_t> {
    static constexpr int64_t untouched = -77;
    static int32_t read(int32_t handle, int64_t* value) { return getInt64(handle, value); }
    static bool same(int64_t a, int64_t b) { return a == b; }
};

// getReal's reads, compared as getDouble's are.
struct signedRealReader : tokenReader<double> {
    static int32_t read(int32_t handle, double* value) { return getReal(handle, value); }
};

inline const std::wstring earlierMessage = L"earlier message";

template <class Value, class Reader = tokenReader<Value>>
void expectRead(int32_t handle, const tokenRead<Value>& expected, std::size_t call)
{
    reportError(earlierMessage.c_str());
    Value value = Reader::untouched;
    EXPECT_EQ(Reader::read(handle, &value), expected.result) << "call " << call;
    EXPECT_TRUE(Reader::same(value, expected.value))
        << "call " << call << ": read " << value << ", expected " << expected.value;
    EXPECT_EQ(lastMessage(), expected.message.empty() ? earlierMessage : expected.message) << "call " << call;
}

// Opens a file holding `text` and makes one call per expected read.
template <class Value, class Reader = tokenReader<Value>>
void expectReads(const std::string& text, const std::vector<tokenRead<Value>>& reads)
{
    scratchDir dir;
    const int32_t handle = openOrFail(dir.write("numbers.txt", text));
    for (std::size_t call = 0; call < reads.size(); ++call) {
        expectRead<Value, Reader>(handle, reads[call], call);
    }
    closeFileHandle(handle);
}

// The case as the first token of the file, then after the leading token
// "0 " (zero for either reader; the blank ends it and is consumed).
template <class Value, class Reader = tokenReader<Value>>
void expectTokens(const tokenCase<Value>& c)
{
    {
        SCOPED_TRACE("first in the file, read character by character");
        expectReads<Value, Reader>(c.text, c.reads);
    }
    {
        SCOPED_TRACE("after a leading token, read from the buffer");
        std::vector<tokenRead<Value>> reads{{1, Value{0}, L""}};
        reads.insert(reads.end(), c.reads.begin(), c.reads.end());
        expectReads<Value, Reader>("0 " + c.text, reads);
    }
}

} // namespace tokenfile::testing
