// The UTF-8 calls as hosts meet them: names of every kind, lines in every
// encoding cut into pieces at every size, and the message cut at every size,
// never a byte written past the size given.

#include "support/library_calls.h"
#include "support/platform.h"
#include "support/scratch_dir.h"
#include "support/wide_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tokenfile::testing {
namespace {

constexpr std::size_t guardBytes = 16;
constexpr char guardByte = '\x5A';

// The length of the UTF-8 character that starts with `lead` (the tests'
// texts are well formed).
std::size_t characterLength(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The code points of well-formed UTF-8.
std::u32string codePoints(const std::string& text)
{
    std::u32string out;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = characterLength(lead);
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        }
        out += value;
        at += length;
    }
    return out;
}

std::string utf16Bytes(const std::u32string& text, bool bigEndian)
{
    std::string out;
    const auto unit = [&](char32_t u) {
        const char low = static_cast<char>(u & 0xFF);
        const char high = static_cast<char>(u >> 8);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    for (const char32_t c : text) {
        if (c > 0xFFFF) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

std::string latin1Bytes(const std::u32string& text)
{
    std::string out;
    for (const char32_t c : text) {
        out += static_cast<char>(c);
    }
    return out;
}

// The scratch folder's name as UTF-8 bytes, and a file in it named by
// `bytes` (any bytes on POSIX).
std::string utf8Name(const scratchDir& dir, const std::string& bytes)
{
    const std::u8string folder = dir.path().u8string();
    return std::string(folder.begin(), folder.end()) + static_cast<char>(std::filesystem::path::preferred_separator)
        + bytes;
}

// Writes a file whose name is the bytes `name` (POSIX), which need not be
// UTF-8.
void writeRawName(const std::string& name, const std::string& content)
{
    std::ofstream out(std::filesystem::path(name), std::ios::binary);
    out << content;
    ASSERT_TRUE(out.good()) << name;
}

// The message as lastErrorMessageUtf8() gives it into a large buffer.
std::string lastMessageUtf8()
{
    std::vector<char> buffer(20000, guardByte);
    EXPECT_EQ(lastErrorMessageUtf8(buffer.data(), static_cast<int32_t>(buffer.size())), 1);
    return buffer.data();
}

// A buffer of `size` bytes followed by a guard region that no call may
// touch.
class guardedBuffer {
public:
    explicit guardedBuffer(std::size_t size) : m_Size(size), m_Bytes(size + guardBytes, guardByte) {}
    char* data() { return m_Bytes.data(); }
    int32_t size() const { return static_cast<int32_t>(m_Size); }
    // The text up to its terminator, which must lie inside the size.
    std::string text() const
    {
        const std::string all(m_Bytes.begin(), m_Bytes.begin() + static_cast<std::ptrdiff_t>(m_Size));
        const std::size_t end = all.find('\0');
        EXPECT_NE(end, std::string::npos) << "no terminator inside the size";
        return all.substr(0, end);
    }
    bool guardIntact() const
    {
        for (std::size_t i = m_Size; i < m_Bytes.size(); ++i) {
            if (m_Bytes[i] != guardByte) {
                return false;
            }
        }
        return true;
    }

private:
    std::size_t m_Size;
    std::vector<char> m_Bytes;
};

// Lines with characters of every UTF-8 length, at every place of a cut.
const std::string mixedLines = "plain ASCII\n"
                               "gr\xC3\xBC\xC3\x9F"
                               "e \xE2\x82\xAC 5\n"
                               "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n"
                               "\xF0\x9F\x98\x80\xF0\x9F\x8E\x89 beyond U+FFFF\n"
                               "a\xC2\xA2\xE2\x82\xAC\xF0\x9F\x98\x80z\n"
                               "\n"
                               "a long line of ASCII that fills more than eight words of the copy, "
                               "then \xC3\xA9 and more\n"
                               "no line feed at the end \xF0\x9F\x98\x80";
// What latin-1 can hold.
const std::string latin1Lines = "caf\xC3\xA9 cr\xC3\xA8me\n\xC3\xBF\xC3\x80\n\nend";

struct fileCase {
    const char* what;
    std::string text;                              // the lines as UTF-8, as a host reads them
    const char* encoding;                          // the name given to the open; nullptr for the mark
    std::string (*bytes)(const std::string& text); // the file's bytes
};

std::vector<fileCase> fileCases()
{
    const auto utf8 = [](const std::string& text) { return text; };
    const auto utf8Mark = [](const std::string& text) { return "\xEF\xBB\xBF" + text; };
    const auto utf16le = [](const std::string& text) { return utf16Bytes(codePoints(text), false); };
    const auto utf16beMark = [](const std::string& text) { return "\xFE\xFF" + utf16Bytes(codePoints(text), true); };
    const auto utf16leMark = [](const std::string& text) { return "\xFF\xFE" + utf16Bytes(codePoints(text), false); };
    const auto latin1 = [](const std::string& text) { return latin1Bytes(codePoints(text)); };
    return {
        {"UTF-8 named", mixedLines, "utf-8", utf8},
        {"UTF-8 by its mark", mixedLines, nullptr, utf8Mark},
        {"UTF-16LE named", mixedLines, "UTF-16LE", utf16le},
        {"UTF-16BE by its mark", mixedLines, "utf-16", utf16beMark},
        {"UTF-16LE by its mark", mixedLines, nullptr, utf16leMark},
        {"latin-1 named", latin1Lines, "latin-1", latin1},
    };
}

// Reads the whole file in pieces of `size` bytes, checking each: at most
// size - 1 bytes, whole characters, as long as the room allows, the guard
// untouched. A size too small for the next character fails, consuming
// nothing: a size of 5 then takes it.
std::string readInPieces(int32_t handle, std::size_t size, const std::string& expected)
{
    std::string read;
    for (int pieces = 0; pieces < 10000; ++pieces) {
        guardedBuffer buffer(size);
        const int32_t result = getLineUtf8(handle, buffer.data(), buffer.size());
        EXPECT_TRUE(buffer.guardIntact()) << "size " << size;
        const std::string piece = buffer.text();
        if (result == 0) {
            if (read.size() == expected.size()) {
                return read;
            }
            const std::size_t next = characterLength(static_cast<unsigned char>(expected[read.size()]));
            EXPECT_GT(next, size - 1) << "size " << size << " failed after " << read;
            EXPECT_EQ(lastMessageUtf8(),
                      "getLineUtf8(): size " + std::to_string(size) + " too small for the next character");
            EXPECT_EQ(piece, "");
            guardedBuffer wide(5);
            if (getLineUtf8(handle, wide.data(), wide.size()) != 1) {
                ADD_FAILURE() << "size 5 took nothing after " << read;
                return read;
            }
            read += wide.text();
            continue;
        }
        EXPECT_LE(piece.size(), size - 1);
        EXPECT_EQ(expected.compare(read.size(), piece.size(), piece), 0) << "size " << size << " after " << read;
        read += piece;
        // Cut only between characters, and only where the next one does
        // not fit.
        if (read.size() < expected.size() && piece.back() != '\n') {
            const std::size_t next = characterLength(static_cast<unsigned char>(expected[read.size()]));
            EXPECT_GT(piece.size() + next, size - 1) << "size " << size << " cut short after " << read;
        }
    }
    ADD_FAILURE() << "no end at size " << size;
    return read;
}

TEST(Utf8Calls, LinesOfEveryEncodingArriveInWholeCharactersAtEverySize)
{
    scratchDir dir;
    for (const fileCase& c : fileCases()) {
        SCOPED_TRACE(c.what);
        // Written as a text file of the platform: CR LF on Windows, which
        // text mode turns back into LF in every encoding.
        const std::string name = utf8Name(dir, std::string(c.what) + ".txt");
        dir.write(std::string(c.what) + ".txt", c.bytes(textMode(c.text)));
        const std::size_t longest = 100;
        for (std::size_t size = 2; size <= longest; ++size) {
            int32_t handle = -1;
            ASSERT_EQ(openFileHandleUtf8(name.c_str(), c.encoding, &handle), 1) << lastMessageUtf8();
            EXPECT_EQ(readInPieces(handle, size, c.text), c.text) << "size " << size;
            EXPECT_EQ(closeFileHandle(handle), 1);
        }
        // The wide call reads the same text.
        int32_t handle = -1;
        ASSERT_EQ(openFileHandleUtf8(name.c_str(), c.encoding, &handle), 1);
        std::wstring wide;
        for (const std::wstring& line : readAllLines(handle)) {
            wide += line;
        }
        EXPECT_EQ(utf8FromWide(wide), c.text);
        EXPECT_EQ(closeFileHandle(handle), 1);
    }
}

TEST(Utf8Calls, SizeOneTakesNothingAndTheEndAndReadErrorsRecordNothing)
{
    scratchDir dir;
    const std::string name = utf8Name(dir, "bad.txt");
    dir.write("bad.txt", "\xC3\xA9\nok\xFFrest\n");
    int32_t handle = -1;
    ASSERT_EQ(openFileHandleUtf8(name.c_str(), "utf-8", &handle), 1);
    guardedBuffer one(1);
    EXPECT_EQ(getLineUtf8(handle, one.data(), one.size()), 1);
    EXPECT_EQ(one.text(), "");
    EXPECT_TRUE(one.guardIntact());
    ASSERT_EQ(closeFileHandle(99), 0);
    const std::string before = lastMessageUtf8();
    // Nothing taken by size 1, nor by the failures that record nothing.
    char untouched[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(getLineUtf8(handle, nullptr, 16), 0);
    EXPECT_EQ(getLineUtf8(handle, untouched, 0), 0);
    EXPECT_EQ(getLineUtf8(handle, untouched, -1), 0);
    EXPECT_EQ(std::string(untouched, 4), "xxxx");
    guardedBuffer buffer(64);
    ASSERT_EQ(getLineUtf8(handle, buffer.data(), buffer.size()), 1);
    EXPECT_EQ(buffer.text(), "\xC3\xA9\n");
    // Bytes that do not decode: what stands before them, then a read error
    // from there on, as getLine() gives them.
    ASSERT_EQ(getLineUtf8(handle, buffer.data(), buffer.size()), 1);
    EXPECT_EQ(buffer.text(), "ok");
    EXPECT_EQ(getLineUtf8(handle, buffer.data(), buffer.size()), 0);
    EXPECT_EQ(getLineUtf8(handle, buffer.data(), 2), 0);
    EXPECT_EQ(lastMessageUtf8(), before);
    EXPECT_EQ(closeFileHandle(handle), 1);
}

TEST(Utf8Calls, ALoneSurrogateInUtf16IsAReadErrorOnEveryPlatform)
{
    scratchDir dir;
    const std::string name = utf8Name(dir, "lone.txt");
    // "ab\n", a lone high surrogate, "cd\n".
    dir.write("lone.txt",
              std::string("a\0b\0\n\0\x00\xD8"
                          "c\0d\0\n\0",
                          14));
    int32_t handle = -1;
    ASSERT_EQ(openFileHandleUtf8(name.c_str(), "utf-16le", &handle), 1);
    guardedBuffer buffer(64);
    ASSERT_EQ(getLineUtf8(handle, buffer.data(), buffer.size()), 1);
    EXPECT_EQ(buffer.text(), "ab\n");
    EXPECT_EQ(getLineUtf8(handle, buffer.data(), buffer.size()), 0);
    EXPECT_EQ(getLineUtf8(handle, buffer.data(), buffer.size()), 0);
    EXPECT_EQ(closeFileHandle(handle), 1);
}

TEST(Utf8Calls, HandleFailuresNameTheCall)
{
    scratchDir dir;
    const std::string name = utf8Name(dir, "a.txt");
    dir.write("a.txt", "x\n");
    int32_t handle = -1;
    ASSERT_EQ(openFileHandleUtf8(name.c_str(), nullptr, &handle), 1);
    EXPECT_EQ(handle, 0);
    ASSERT_EQ(closeFileHandle(handle), 1);
    char buffer[16];
    EXPECT_EQ(getLineUtf8(0, buffer, 16), 0);
    EXPECT_EQ(lastMessageUtf8(), "getLineUtf8(): Invalid handle 0");
    EXPECT_EQ(getLineUtf8(-1, buffer, 16), 0);
    EXPECT_EQ(lastMessageUtf8(), "getLineUtf8(): Handle out of range. -1");
    EXPECT_EQ(getLineUtf8(1, nullptr, 16), 0);
    EXPECT_EQ(lastMessageUtf8(), "getLineUtf8(): Handle out of range. 1");
}

// Names the host gives as UTF-8, non-ASCII and beyond U+FFFF: each opens
// the file that the same name in wide text opens.
TEST(Utf8Calls, NamesOfEveryCharacterLengthOpen)
{
    scratchDir dir;
    const std::vector<std::string> names = {
        "plain.txt",
        "gr\xC3\xBC\xC3\x9F"
        "e.txt",
        "\xE6\x97\xA5\xE6\x9C\xAC.txt",
        "\xF0\x9F\x98\x80 smile.txt",
    };
    for (const std::string& fileName : names) {
        SCOPED_TRACE(fileName);
        dir.write(fileName, "12 first\n");
        int32_t handle = -1;
        ASSERT_EQ(openFileHandleUtf8(utf8Name(dir, fileName).c_str(), "utf-8", &handle), 1) << lastMessageUtf8();
        int32_t value = 0;
        EXPECT_EQ(getInt(handle, &value), 1);
        EXPECT_EQ(value, 12);
        guardedBuffer buffer(32);
        ASSERT_EQ(getLineUtf8(handle, buffer.data(), buffer.size()), 1);
        EXPECT_EQ(buffer.text(), "first\n");
        EXPECT_EQ(closeFileHandle(handle), 1);
        // A missing one fails with the name as given.
        const std::string missing = utf8Name(dir, "no " + fileName);
        EXPECT_EQ(openFileHandleUtf8(missing.c_str(), nullptr, &handle), 0);
        EXPECT_EQ(lastMessageUtf8(), "File \"" + missing + "\" could not be opened");
        EXPECT_EQ(lastMessage(), L"File \"" + dir.name("no " + fileName) + L"\" could not be opened");
    }
}

// Names that are not UTF-8: on POSIX their bytes go to the system as they
// are, and the message gives them back; on Windows they open nothing.
const std::vector<std::string> bytesNotUtf8 = {
    "caf\xE9.txt",           // latin-1
    "\xFF\xFE.txt",          // no lead byte
    "cut \xE2\x82.txt",      // a character cut short
    "\xED\xA0\x80.txt",      // an encoded surrogate
    "\xC0\xAE overlong.txt", // an overlong form
};

TEST(Utf8Calls, NamesThatAreNotUtf8OpenAsTheirBytesOnPosix)
{
    if constexpr (onWindows) {
        GTEST_SKIP() << "Windows names files by UTF-16: such a name opens nothing there";
    }
    scratchDir dir;
    for (const std::string& fileName : bytesNotUtf8) {
        SCOPED_TRACE(fileName);
        const std::string name = utf8Name(dir, fileName);
        writeRawName(name, "raw\n");
        int32_t handle = -1;
        ASSERT_EQ(openFileHandleUtf8(name.c_str(), nullptr, &handle), 1) << lastMessageUtf8();
        guardedBuffer buffer(16);
        ASSERT_EQ(getLineUtf8(handle, buffer.data(), buffer.size()), 1);
        EXPECT_EQ(buffer.text(), "raw\n");
        EXPECT_EQ(closeFileHandle(handle), 1);
        // Missing: the UTF-8 message gives the bytes back, the wide one the
        const std::string missing = name + ".gone";
        EXPECT_EQ(openFileHandleUtf8(missing.c_str(), nullptr, &handle), 0);
        EXPECT_EQ(lastMessageUtf8(), "File \"" + missing + "\" could not be opened");
        // bytes as lone surrogates, by which the wide call opens the file.
        std::wstring escaped;
        for (const char byte : fileName) {
            const auto value = static_cast<unsigned char>(byte);
            escaped += static_cast<wchar_t>(value < 0x80 ? value : 0xDC00 + value);
        }
        const std::u8string folder = dir.path().u8string();
        const std::wstring wideName = wideFromUtf8(std::string(folder.begin(), folder.end())) + L"/" + escaped;
        EXPECT_EQ(lastMessage(), L"File \"" + wideName + L".gone\" could not be opened");
        ASSERT_EQ(openFileHandle(wideName.c_str(), &handle), 1);
        EXPECT_EQ(closeFileHandle(handle), 1);
    }
}

TEST(Utf8Calls, NamesThatAreNotUtf8FailClearlyOnWindows)
{
    if constexpr (!onWindows) {
        GTEST_SKIP() << "POSIX names are bytes: such a name opens as it is there";
    }
    scratchDir dir;
    for (const std::string& fileName : bytesNotUtf8) {
        SCOPED_TRACE(fileName);
        const std::string name = utf8Name(dir, fileName);
        int32_t handle = 42;
        setSystemReason(0);
        EXPECT_EQ(openFileHandleUtf8(name.c_str(), nullptr, &handle), 0);
        EXPECT_EQ(handle, 42);
#ifdef _WIN32
        EXPECT_EQ(systemReason(), static_cast<long>(ERROR_NO_UNICODE_TRANSLATION));
#endif
        EXPECT_EQ(lastMessageUtf8(), "File name \"" + name + "\" is not UTF-8");
    }
}

TEST(Utf8Calls, OpenTakesTheEncodingsNamesAndFailsAsTheWideOpen)
{
    scratchDir dir;
    const std::string name = utf8Name(dir, "latin.txt");
    dir.write("latin.txt", "\xE9t\xE9\n");
    int32_t handle = -1;
    ASSERT_EQ(openFileHandleUtf8(name.c_str(), "ISO-8859-1", &handle), 1);
    guardedBuffer buffer(16);
    ASSERT_EQ(getLineUtf8(handle, buffer.data(), buffer.size()), 1);
    EXPECT_EQ(buffer.text(), "\xC3\xA9t\xC3\xA9\n");
    EXPECT_EQ(closeFileHandle(handle), 1);

    handle = 42;
    EXPECT_EQ(openFileHandleUtf8(name.c_str(), "morse", &handle), 0);
    EXPECT_EQ(lastMessageUtf8(), "Unknown encoding \"morse\"");
    EXPECT_EQ(openFileHandleUtf8(nullptr, nullptr, &handle), 0);
    EXPECT_EQ(lastMessageUtf8(), "File \"\" could not be opened");
    EXPECT_EQ(openFileHandleUtf8(name.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(lastMessageUtf8(), "File \"" + name + "\" could not be opened");
    EXPECT_EQ(handle, 42);
}

TEST(Utf8Calls, TheMessageIsCutBetweenCharactersAtEverySizeAndNeverOverruns)
{
    scratchDir dir;
    const std::string missing = utf8Name(dir, "\xC3\xBC\xF0\x9F\x98\x80\xE6\x97\xA5 x.txt");
    int32_t handle = -1;
    ASSERT_EQ(openFileHandleUtf8(missing.c_str(), nullptr, &handle), 0);
    const std::string full = "File \"" + missing + "\" could not be opened";
    for (std::size_t size = 1; size <= full.size() + 2; ++size) {
        guardedBuffer buffer(size);
        ASSERT_EQ(lastErrorMessageUtf8(buffer.data(), buffer.size()), 1);
        EXPECT_TRUE(buffer.guardIntact()) << "size " << size;
        // The longest run of whole characters that fits.
        std::size_t fits = 0;
        while (fits < full.size()) {
            const std::size_t next = characterLength(static_cast<unsigned char>(full[fits]));
            if (fits + next > size - 1) {
                break;
            }
            fits += next;
        }
        EXPECT_EQ(buffer.text(), full.substr(0, fits)) << "size " << size;
    }
    // Nothing written without a buffer or room.
    guardedBuffer none(0);
    EXPECT_EQ(lastErrorMessageUtf8(none.data(), 0), 0);
    EXPECT_EQ(lastErrorMessageUtf8(none.data(), -5), 0);
    EXPECT_TRUE(none.guardIntact());
    EXPECT_EQ(lastErrorMessageUtf8(nullptr, 16), 0);
}

TEST(Utf8Calls, TheWholeLongMessageAndLoneSurrogatesComeOutAsUtf8)
{
    // A name that no bytes stand for, from the wide open: its lone
    // surrogate is U+FFFD in UTF-8.
    int32_t handle = -1;
    const std::wstring lone = std::wstring(L"x") + static_cast<wchar_t>(0xD800) + L"y.txt";
    ASSERT_EQ(openFileHandle(lone.c_str(), &handle), 0);
    EXPECT_EQ(lastMessageUtf8(), "File \"x\xEF\xBF\xBDy.txt\" could not be opened");

    // A message longer than the 255 characters lastErrorMessage() gives
    // comes out whole, up to its 4048 characters.
    std::string name;
    for (int i = 0; i < 5000; ++i) {
        name += "\xC3\xA9";
    }
    ASSERT_EQ(openFileHandleUtf8(name.c_str(), nullptr, &handle), 0);
    std::string expected = "File \"" + name;
    expected.resize(6 + (4048 - 6) * 2);
    EXPECT_EQ(lastMessageUtf8(), expected);
    // Before any message, or after one: the text is the whole of it.
    ASSERT_EQ(closeFileHandle(7), 0);
    EXPECT_EQ(lastMessageUtf8(), "File 7 does not exist");
}

} // namespace
} // namespace tokenfile::testing
