// A read that fails part-way through a file (a failing disk, a network file
// gone): the system's read is replaced through the core library's seam
// (platform::systemCall) by one that delivers the file's bytes up to a
// given offset and then fails. Whatever the readers, the encoding and the
// offset (each block edge, either side of it, mid-block), the calls give
// exactly what they give for a file that ends at that offset: nothing before
// the failure is read twice or skipped, and the failure is the documented
// read error, never a crash.

#include "platform/file_access.h"
#include "stream/input_stream.h"
#include "support/library_calls.h"
#include "support/scratch_dir.h"
#include "support/wide_text.h"
#include "tokenfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tokenfile::testing {
namespace {

const platform::systemCalls systemOwn = platform::systemCall;
std::uint64_t failAt = 0;
std::uint64_t delivered = 0;

std::ptrdiff_t failingRead(std::intptr_t handle, unsigned char* buffer, std::size_t size) noexcept
{
    const std::uint64_t left = failAt - delivered;
    if (left == 0) {
#ifdef _WIN32
        ::SetLastError(ERROR_READ_FAULT);
#else
        errno = EIO;
#endif
        return -1;
    }
    const std::ptrdiff_t got = systemOwn.read(handle, buffer, size < left ? size : static_cast<std::size_t>(left));
    if (got > 0) {
        delivered += static_cast<std::uint64_t>(got);
    }
    return got;
}

// While it lives, the reads of the one file open fail from `offset` on.
class readsFailFrom {
public:
    explicit readsFailFrom(std::uint64_t offset)
    {
        failAt = offset;
        delivered = 0;
        platform::systemCall.read = &failingRead;
    }
    ~readsFailFrom() { platform::systemCall.read = systemOwn.read; }
    readsFailFrom(const readsFailFrom&) = delete;
    readsFailFrom& operator=(const readsFailFrom&) = delete;
};

enum class reader { integer, real, line };

// What each call of `program` (repeated) gives, until three calls in a row
// fail, as text: the result, the value or line, the message of a failure.
std::vector<std::wstring> outcomes(int32_t handle, const std::vector<reader>& program)
{
    std::vector<std::wstring> seen;
    for (int failures = 0; failures < 3;) {
        for (reader r : program) {
            std::wstring outcome;
            int32_t result = 0;
            if (r == reader::integer) {
                int32_t value = -1;
                result = getInt(handle, &value);
                outcome = L"int " + std::to_wstring(value);
            } else if (r == reader::real) {
                double value = -1;
                result = getDouble(handle, &value);
                outcome = L"real " + std::to_wstring(value);
            } else {
                wchar_t line[48];
                result = getLine(handle, line, 48);
                outcome = L"line " + (result != 0 ? std::wstring(line) : std::wstring());
            }
            if (result == 0) {
                // A failed getLine records no message.
                outcome += L" failed: " + (r == reader::line ? std::wstring() : lastMessage());
                ++failures;
            } else {
                failures = 0;
            }
            seen.push_back(outcome);
        }
    }
    return seen;
}

// Text of numbers, reals, words beyond ASCII, a number and a line longer
// than half a block, over three blocks and a half.
std::u16string content()
{
    const std::size_t block = inputStream::blockSize;
    std::u16string text;
    const std::u16string rows[] = {u"123 4.5e1 w\u00E9rd \u20AC 7\n", u"\t0.25 18 x\n", u"9 .5 \U0001F600 12\n"};
    for (std::size_t row = 0; text.size() < block * 7 / 2; ++row) {
        text += rows[row % 3];
        if (row == 5) {
            text += std::u16string(block * 2 / 3, u'8') + u" " + std::u16string(block * 2 / 3, u'l') + u"\n";
        }
    }
    return text;
}

std::string utf16leOf(const std::u16string& text)
{
    std::string out;
    for (char16_t unit : text) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

// Each block edge, either side of it, and places inside the block.
std::vector<std::uint64_t> failurePlaces(std::size_t size)
{
    const std::uint64_t block = inputStream::blockSize;
    std::vector<std::uint64_t> places{0, 1, 2, 3};
    for (std::uint64_t edge = block; edge < size + block; edge += block) {
        for (std::uint64_t place : {edge - 1, edge, edge + 1, edge + 2, edge - block / 2, edge - block / 3 + 1}) {
            if (place < size) {
                places.push_back(place);
            }
        }
    }
    return places;
}

TEST(ReadFaults, EveryReaderGivesWhatAFileEndingWhereTheReadFailedGives)
{
    const std::u16string text = content();
    struct encoded {
        const char* what;
        const wchar_t* encoding; // nullptr: openFileHandle
        std::string bytes;
    };
    // Without a mark an unmarked file decodes as the platform's: UTF-8 on
    // POSIX, each byte its own character on Windows; either way the same
    // for the file and its cut copy.
    const encoded files[] = {{"platform's", nullptr, utf8FromUtf16(text)}, {"UTF-16LE", L"utf-16le", utf16leOf(text)}};
    const std::vector<reader> programs[] = {
        {reader::integer}, {reader::real}, {reader::line}, {reader::integer, reader::line, reader::real}};
    scratchDir dir;
    for (const encoded& file : files) {
        const std::wstring whole = dir.write("whole.txt", file.bytes);
        const auto open = [&](const std::wstring& name) {
            int32_t handle = -1;
            EXPECT_EQ(file.encoding ? openFileHandleWithEncoding(name.c_str(), file.encoding, &handle)
                                    : openFileHandle(name.c_str(), &handle),
                      1);
            return handle;
        };
        for (std::uint64_t place : failurePlaces(file.bytes.size())) {
            // A failure that cuts a UTF-16 unit or pair gives the text before
            // it, as a UTF-8 character cut by one; at the end of a file, a
            // lone high surrogate is a unit of its own where wchar_t is 16
            // bits.
            std::uint64_t length = place;
            if (file.encoding != nullptr) {
                length &= ~std::uint64_t{1};
                if (length >= 2 && (static_cast<unsigned char>(file.bytes[length - 1]) & 0xFC) == 0xD8) {
                    length -= 2;
                }
            }
            const std::wstring cut = dir.write("cut.txt", file.bytes.substr(0, length));
            for (std::size_t p = 0; p < std::size(programs); ++p) {
                SCOPED_TRACE(::testing::Message() << file.what << ", failing at byte " << place << ", program " << p);
                const int32_t ending = open(cut);
                const std::vector<std::wstring> expected = outcomes(ending, programs[p]);
                ASSERT_EQ(closeFileHandle(ending), 1);
                std::vector<std::wstring> got;
                {
                    readsFailFrom failing(place);
                    const int32_t handle = open(whole);
                    got = outcomes(handle, programs[p]);
                    EXPECT_EQ(closeFileHandle(handle), 1);
                }
                std::size_t same = 0;
                while (same < got.size() && same < expected.size() && got[same] == expected[same]) {
                    ++same;
                }
                ASSERT_TRUE(same == got.size() && same == expected.size())
                    << "call " << same << ": "
                    << ::testing::PrintToString(same < got.size() ? got[same] : std::wstring(L"none")) << ", expected "
                    << ::testing::PrintToString(same < expected.size() ? expected[same] : std::wstring(L"none"));
            }
        }
    }
}

} // namespace
} // namespace tokenfile::testing
