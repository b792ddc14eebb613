// Opening by wide name: names beyond ASCII reach the right file, on POSIX
// escaped bytes reach a name that is not UTF-8, and a directory is not a text
// file.

#include "boundary/file_table.h"
#include "support/library_calls.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <fstream>
#include <string>

namespace tokenfile::testing {
namespace {

namespace fs = std::filesystem;

TEST(FileNames, NamesBeyondAsciiOpenTheFileOfThatName)
{
    struct nameCase {
        const char8_t* stored;
        const wchar_t* wide;
    };
    const nameCase cases[] = {
        {u8"café.txt", L"café.txt"},
        {u8"日本語のファイル.txt", L"日本語のファイル.txt"},
        {u8"smile \U0001F600.txt", L"smile \U0001F600.txt"},
        // The first characters past ASCII, where a name stops being copied
        // as it is and is encoded.
        {u8"x\u0080y.txt", L"x\u0080y.txt"},
        {u8"x\u007F\u0081.txt", L"x\u007F\u0081.txt"},
    };
    scratchDir dir;
    for (const nameCase& c : cases) {
        const std::wstring name = dir.path().wstring() + L"/" + c.wide;
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.wide)));
        {
            std::ofstream out(dir.path() / fs::path(c.stored), std::ios::binary);
            out << "inside\n";
        }
        int32_t handle = -1;
        ASSERT_EQ(openFileHandle(name.c_str(), &handle), 1) << ::testing::PrintToString(lastMessage());
        wchar_t line[16];
        ASSERT_EQ(getLine(handle, line, 16), 1);
        EXPECT_STREQ(line, L"inside\n");
        EXPECT_EQ(closeFileHandle(handle), 1);
    }
}

// ASCII names are copied a few characters at a time, and the rest one by
// one: a character past ASCII at any place among them, or a value no
// character has, leaves the copy to the encoder (which refuses the latter),
// so no other file opens instead: the name with that character dropped to
// its low byte, or cut where it stood.
TEST(FileNames, ACharacterPastAsciiAtAnyPlaceLeavesTheAsciiCopy)
{
    struct pastAscii {
        wchar_t character;
        const char8_t* stored; // nullptr: no file has the name
    };
    const pastAscii cases[] = {
        {L'\u00E9', u8"\u00E9"},
        {L'\u0080', u8"\u0080"},
        {L'\u015F', nullptr}, // '_' in its low byte
#if WCHAR_MAX > 0xFFFF
        {static_cast<wchar_t>(0x8000005F), nullptr}, // no character, where wchar_t has 32 bits
#endif
    };
    scratchDir dir;
    const std::wstring folder = dir.path().wstring() + L"/";
    for (std::size_t place = 0; place < 5; ++place) {
        for (std::size_t after = 0; after < 5; ++after) {
            const std::wstring before(place, L'n');
            const std::wstring rest(after, L'a');
            for (const std::wstring& wrong : {before + L"_" + rest, before}) {
                if (!wrong.empty()) {
                    std::ofstream out(dir.path() / fs::path(wrong), std::ios::binary);
                    out << "wrong\n";
                }
            }
            for (const pastAscii& c : cases) {
                SCOPED_TRACE(::testing::Message() << place << " before, " << after << " after U+" << std::hex
                                                  << static_cast<std::uint32_t>(c.character));
                const std::wstring name = folder + before + c.character + rest;
                if (c.stored != nullptr) {
                    const std::u8string stored = std::u8string(place, u8'n') + c.stored + std::u8string(after, u8'a');
                    std::ofstream out(dir.path() / fs::path(stored), std::ios::binary);
                    out << "inside\n";
                }
                int32_t handle = -1;
                const int32_t opened = openFileHandle(name.c_str(), &handle);
                if (c.stored == nullptr) {
                    EXPECT_EQ(opened, 0);
                    continue;
                }
                ASSERT_EQ(opened, 1) << ::testing::PrintToString(lastMessage());
                wchar_t line[16];
                ASSERT_EQ(getLine(handle, line, 16), 1);
                EXPECT_STREQ(line, L"inside\n");
                EXPECT_EQ(closeFileHandle(handle), 1);
            }
        }
    }
}

// ASCII names are copied for the system in a buffer of their own, the others
// encoded; a name of any length opens its file, short of that buffer, at its
// size and beyond it.
TEST(FileNames, AsciiNamesOfEveryLengthOpen)
{
    scratchDir dir;
    const std::wstring folder = dir.path().wstring() + L"/";
    for (std::size_t length = 250; length <= 260; ++length) {
        SCOPED_TRACE(length);
        const std::wstring name = folder + std::wstring(length - folder.size(), L'n');
        {
            std::ofstream out(fs::path(name), std::ios::binary);
            out << length << "\n";
        }
        int32_t handle = -1;
        ASSERT_EQ(openFileHandle(name.c_str(), &handle), 1) << ::testing::PrintToString(lastMessage());
        int32_t value = 0;
        EXPECT_EQ(getInt(handle, &value), 1);
        EXPECT_EQ(value, static_cast<int32_t>(length));
        EXPECT_EQ(closeFileHandle(handle), 1);
        fs::remove(fs::path(name));
    }
}

TEST(FileNames, DirectoryCannotBeOpened)
{
    scratchDir dir;
    const std::wstring folders[] = {dir.path().wstring(), L"."};
    for (const std::wstring& folder : folders) {
        SCOPED_TRACE(::testing::PrintToString(folder));
        int32_t handle = 42;
        EXPECT_EQ(openFileHandle(folder.c_str(), &handle), 0);
        EXPECT_EQ(handle, 42);
        EXPECT_EQ(lastMessage(), L"File \"" + folder + L"\" could not be opened");
        EXPECT_TRUE(fileTable.empty());
    }
}

#if !defined(_WIN32)
// POSIX only: names are bytes there. A name that is not UTF-8 is named as
// Python's os.fsdecode gives it: each byte 0x80..0xFF that is no part of a
// character becomes the lone surrogate U+DC80..U+DCFF.
TEST(FileNames, EscapedBytesOpenTheFileOfThoseRawBytes)
{
    struct nameCase {
        const char* stored;
        const wchar_t* wide;
    };
    const nameCase cases[] = {
        {"bad\xFF.txt", L"bad\xDCFF.txt"},
        {"\x80low", L"\xDC80low"},
        {"caf\xC3\xA9-latin1-caf\xE9", L"caf\u00E9-latin1-caf\xDCE9"},
        {"cut-\xE2\x82", L"cut-\xDCE2\xDC82"},
    };
    scratchDir dir;
    for (const nameCase& c : cases) {
        const std::string contents = "inside " + std::to_string(&c - cases) + "\n";
        std::ofstream(dir.path().native() + "/" + c.stored, std::ios::binary) << contents;
    }
    for (const nameCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.stored)));
        const std::wstring name = dir.path().wstring() + L"/" + c.wide;
        int32_t handle = -1;
        ASSERT_EQ(openFileHandle(name.c_str(), &handle), 1) << ::testing::PrintToString(lastMessage());
        wchar_t line[16];
        ASSERT_EQ(getLine(handle, line, 16), 1);
        EXPECT_EQ(line, L"inside " + std::to_wstring(&c - cases) + L"\n");
        EXPECT_EQ(closeFileHandle(handle), 1);
    }
    // A missing file so named stands in the message as it was given.
    const std::wstring missing = dir.path().wstring() + L"/absent\xDCFF.txt";
    int32_t handle = 42;
    EXPECT_EQ(openFileHandle(missing.c_str(), &handle), 0);
    EXPECT_EQ(handle, 42);
    EXPECT_EQ(lastMessage(), L"File \"" + missing + L"\" could not be opened");
}

// Every other surrogate, and a value beyond U+10FFFF, stands for no byte and
// no character, so no file can bear it. The files that a looser encoder would
// reach are there: the value's UTF-8-like form, its low byte (which may be a
// NUL that cuts the name short) and the byte below the escaped range.
TEST(FileNames, NameWithoutUtf8FormFailsToOpen)
{
    const auto looseUtf8 = [](unsigned long c) {
        std::string bytes;
        if (c > 0xFFFF) {
            bytes += static_cast<char>(0xF0 | (c >> 18));
            bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        } else {
            bytes += static_cast<char>(0xE0 | (c >> 12));
        }
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
        return bytes;
    };
    const unsigned long values[] = {0xD800, 0xDBFF, 0xDC00, 0xDC7F, 0xDD00, 0xDFFF, 0x110000};
    scratchDir dir;
    const std::string folder = dir.path().native() + "/";
    for (unsigned long bad : values) {
        const std::string lowByte(1, static_cast<char>(bad & 0xFF));
        for (const std::string& near : {looseUtf8(bad), lowByte, std::string("\x7F")}) {
            std::ofstream(folder + "bad" + near + ".txt") << "1\n";
        }
    }
    std::ofstream(folder + "bad") << "1\n";
    for (unsigned long bad : values) {
        SCOPED_TRACE(bad);
        const std::wstring name = dir.path().wstring() + L"/bad" + std::wstring(1, static_cast<wchar_t>(bad)) + L".txt";
        int32_t handle = 42;
        EXPECT_EQ(openFileHandle(name.c_str(), &handle), 0);
        EXPECT_EQ(handle, 42);
        EXPECT_EQ(lastMessage(), L"File \"" + name + L"\" could not be opened");
    }
}
#endif

} // namespace
} // namespace tokenfile::testing
