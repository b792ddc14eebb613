// Encodings: one table of contents, each written as UTF-8, UTF-16LE and
// UTF-16BE, with and without a byte-order mark, and as latin-1 where it
// fits, read by both open calls through the stream and every reader; the
// encodings' names; a named encoding against another mark.

#include "boundary/file_table.h"
#include "platform/cpu_features.h"
#include "stream/encoding.h"
#include "stream/input_stream.h"
#include "support/library_calls.h"
#include "support/platform.h"
#include "support/scratch_dir.h"
#include "support/wide_text.h"
#include "tokenfile.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace tokenfile::testing {
namespace {

// Stands in a content for bytes that the form cannot decode: a character cut
// off at the end (one byte of a two-byte UTF-8 character, or one byte of a
// UTF-16 unit).
constexpr char32_t cutOff = 0x110000;

bool isSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// The characters of `text`: a surrogate pair, where wchar_t is 16 bits, is
// one; a lone surrogate stays itself.
std::u32string codePoints(const std::wstring& text)
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[++i]) - 0xDC00);
        }
        out += c;
    }
    return out;
}

void appendWide(std::wstring& out, char32_t c)
{
    if (sizeof(wchar_t) == 2 && c > 0xFFFF) {
        out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        out += static_cast<wchar_t>(c);
    }
}

enum class form { utf8, utf16le, utf16be, latin1 };

struct fileForm {
    const char* what;
    form encoding;
    bool marked;
    const wchar_t* name; // for openFileHandleWithEncoding
};

const fileForm forms[] = {
    {"UTF-8", form::utf8, false, L"utf-8"},          {"UTF-8 with a mark", form::utf8, true, L"UTF8"},
    {"UTF-16LE", form::utf16le, false, L"utf-16"},   {"UTF-16LE with a mark", form::utf16le, true, L"utf_16_le"},
    {"UTF-16BE", form::utf16be, false, L"UTF-16BE"}, {"UTF-16BE with a mark", form::utf16be, true, L"utf-16"},
    {"latin-1", form::latin1, false, L"latin-1"},
};

void appendUnit(std::string& out, unsigned unit, form encoding)
{
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out += encoding == form::utf16le ? low : high;
    out += encoding == form::utf16le ? high : low;
}

// The bytes of `text` in `f`; nothing when latin-1 cannot hold it.
std::optional<std::string> encode(const std::u32string& text, const fileForm& f)
{
    std::string out;
    if (f.marked) {
        out = f.encoding == form::utf8 ? "\xEF\xBB\xBF" : f.encoding == form::utf16le ? "\xFF\xFE" : "\xFE\xFF";
    }
    for (const char32_t c : text) {
        if (f.encoding == form::latin1) {
            if (c > 0xFF) {
                return std::nullopt;
            }
            out += static_cast<char>(c);
        } else if (f.encoding == form::utf8) {
            if (c == cutOff) {
                out += '\xC3';
            } else {
                // A lone surrogate too: the form UTF-8 leaves out.
                out += utf8Of(c);
            }
        } else if (c == cutOff) {
            out += '1';
        } else if (c > 0xFFFF) {
            appendUnit(out, 0xD800 + ((c - 0x10000) >> 10), f.encoding);
            appendUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF), f.encoding);
        } else {
            appendUnit(out, c, f.encoding);
        }
    }
    return out;
}

// What reading `text` written in `f` gives: its characters up to the first
// that does not decode (then a read error), with Windows' text mode.
struct decoded {
    std::wstring text;
    bool readError = false;
};

decoded expectedReading(const std::u32string& text, const fileForm& f)
{
    decoded out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        const bool passes = !isSurrogate(c) || (f.encoding != form::utf8 && sizeof(wchar_t) == 2);
        if (c == cutOff || !passes) {
            out.readError = true;
            break;
        }
        if (onWindows && c == 0x1A) {
            break;
        }
        if (onWindows && c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') {
            continue;
        }
        appendWide(out.text, c);
    }
    return out;
}

// One token call and what it gives.
struct step {
    enum { integer, real, line } call;
    bool succeeds;
    double value = 0; // the number read, for integer and real
    const wchar_t* text = L"";
};

struct content {
    const char* what;
    std::wstring text;
    std::vector<step> steps;
};

// `count` ASCII letters and digits, no two neighbours alike.
std::wstring varied(std::size_t count)
{
    const std::wstring letters = L"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::wstring out;
    for (std::size_t i = 0; i < count; ++i) {
        out += letters[i % letters.size()];
    }
    return out;
}

std::wstring padded(std::size_t count, const wchar_t* tail)
{
    return std::wstring(count, L'p') + tail;
}

const content contents[] = {
    {"ASCII numbers",
     L"12 3.5\n7\n",
     {{step::integer, true, 12}, {step::real, true, 3.5}, {step::integer, true, 7}, {step::integer, false}}},
    {"non-ASCII text",
     L"12\u00E93.5\ncaf\u00E9 \u20AC\n",
     {{step::integer, true, 12}, {step::real, true, 3.5}, {step::line, true, 0, L"caf\u00E9 \u20AC\n"}}},
    {"latin-1 letters", L"9\u00FF1 \u00C0\n", {{step::integer, true, 9}, {step::integer, true, 1}}},
    {"a character beyond U+FFFF",
     L"7 \U0001F600\n",
     {{step::integer, true, 7}, {step::line, true, 0, L"\U0001F600\n"}}},
    {"the first and last characters beyond U+FFFF, and the ends of the surrogate ranges",
     L"\U00010000 \U0010FFFF \U0001F3FF \U000103FF \U0010FC00\n",
     {{step::line, true, 0, L"\U00010000 \U0010FFFF \U0001F3FF \U000103FF \U0010FC00\n"}}},
    {"CR LF", L"12\r\n3.5\r\nend\r\n", {{step::integer, true, 12}, {step::real, true, 3.5}}},
    {"Ctrl-Z", L"12\n\x1A 34\n", {{step::integer, true, 12}, {step::integer, false}}},
    {"a decoding error mid-file",
     std::wstring(L"12\n") + static_cast<wchar_t>(0xDC00) + L"3\n",
     {{step::integer, true, 12}, {step::integer, false}}},
    {"a character cut off at the end",
     std::wstring(L"12\n3") + static_cast<wchar_t>(cutOff & 0xFFFF),
     {{step::integer, true, 12}}},
    {"empty", L"", {{step::integer, false}}},
    {"letters above U+007F among long ASCII runs",
     varied(40) + L"\u00E9" + varied(70) + L"\u00FF\u0080" + varied(20) + L"\n",
     {}},
    {"characters across the block's edge", padded(inputStream::blockSize - 1, L"\u20AC\U0001F600\u00E9\n"), {}},
    {"characters across half the block's edge", padded(inputStream::blockSize / 2 - 1, L"\U0001F600\u20AC\n"), {}},
    {"CR LF across the block's edge", padded(inputStream::blockSize - 1, L"\r\nx\r\n"), {}},
    {"CR LF across half the block's edge", padded(inputStream::blockSize / 2 - 1, L"\r\nx\r\n"), {}},
    // Half the block is where UTF-16's first read ends, without a mark and
    // with one: a lone CR there is held across the read, and kept.
    {"a lone CR at half the block's edge", padded(inputStream::blockSize / 2 - 1, L"\rx\r\n"), {}},
    {"a lone CR just before half the block's edge", padded(inputStream::blockSize / 2 - 2, L"\rx\r\n"), {}},
};

// The content's characters; the cut-off stand-in is told apart from a
// character by its value above U+10FFFF.
std::u32string charactersOf(const content& c)
{
    std::u32string out = codePoints(c.text);
    if (!out.empty() && out.back() == (cutOff & 0xFFFF) && std::string(c.what).find("cut off") != std::string::npos) {
        out.back() = cutOff;
    }
    return out;
}

void checkStream(const std::wstring& file, const stream::decodingPlan& plan, const decoded& expected)
{
    auto stream = inputStream::open(file.c_str(), nullptr, plan);
    ASSERT_TRUE(stream);
    std::wstring got;
    for (wint_t c = stream->getChar(); !(c == WEOF && stream->failed()); c = stream->getChar()) {
        got += static_cast<wchar_t>(c);
    }
    EXPECT_EQ(got, expected.text);
    EXPECT_EQ(stream->error(), expected.readError);
}

void checkReaders(const std::wstring& file, const wchar_t* encoding, const content& c, const decoded& expected)
{
    const auto open = [&] {
        int32_t handle = -1;
        const int32_t opened = encoding == nullptr ? openFileHandle(file.c_str(), &handle)
                                                   : openFileHandleWithEncoding(file.c_str(), encoding, &handle);
        EXPECT_EQ(opened, 1) << lastMessage();
        return handle;
    };
    // In pieces where a line is longer than readAllLines' buffer.
    int32_t handle = open();
    std::wstring lines;
    for (const std::wstring& piece : readAllLines(handle)) {
        lines += piece;
    }
    EXPECT_EQ(lines, expected.text);
    EXPECT_EQ(closeFileHandle(handle), 1);

    handle = open();
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        const step& s = c.steps[i];
        if (s.call == step::integer) {
            int32_t value = -1;
            EXPECT_EQ(getInt(handle, &value), s.succeeds ? 1 : 0);
            if (s.succeeds) {
                EXPECT_EQ(value, s.value);
            }
        } else if (s.call == step::real) {
            double value = -1;
            EXPECT_EQ(getDouble(handle, &value), s.succeeds ? 1 : 0);
            if (s.succeeds) {
                EXPECT_EQ(value, s.value);
            }
        } else {
            wchar_t line[64];
            EXPECT_EQ(getLine(handle, line, 64), s.succeeds ? 1 : 0);
            EXPECT_EQ(std::wstring(line), s.text);
        }
    }
    EXPECT_EQ(closeFileHandle(handle), 1);
}

void readTheTable(const scratchDir& dir, int& number)
{
    for (const content& c : contents) {
        const std::u32string characters = charactersOf(c);
        for (const fileForm& f : forms) {
            const std::optional<std::string> bytes = encode(characters, f);
            if (!bytes) {
                continue;
            }
            SCOPED_TRACE(std::string(c.what) + ", " + f.what);
            const std::wstring file = dir.write("file" + std::to_string(number++), *bytes);
            const decoded expected = expectedReading(characters, f);
            stream::decodingPlan named{};
            ASSERT_TRUE(stream::planForName(f.name, named));
            {
                SCOPED_TRACE(f.name);
                checkStream(file, named, expected);
                checkReaders(file, f.name, c, expected);
            }
            // openFileHandle decodes by the mark, and without one as the
            // platform does: UTF-8 in the "C" locale on POSIX.
            if (f.marked || (f.encoding == form::utf8 && !onWindows)) {
                SCOPED_TRACE("openFileHandle");
                checkStream(file, stream::planByMark, expected);
                checkReaders(file, nullptr, c, expected);
            }
        }
    }
}

// At every vector level of the UTF-16 transcoder's ASCII runs.
TEST(Encodings, EveryContentInEveryFormReadsTheSameByBothOpenCalls)
{
    scratchDir dir;
    int number = 0;
    for (const platform::cpuLevel level : {platform::cpuLevel::sse2, platform::cpuLevel::avx2}) {
        if (!platform::useLevel(level)) {
            continue;
        }
        SCOPED_TRACE(level == platform::cpuLevel::sse2 ? "SSE2" : "AVX2");
        readTheTable(dir, number);
    }
    platform::useLevel(platform::bestLevel());
}

// A named encoding wins over a mark of another: the bytes are taken by the
// name, and only its own mark is skipped.
TEST(Encodings, NamedEncodingWinsOverAnotherMark)
{
    struct namedCase {
        const char* what;
        const wchar_t* encoding;
        std::string bytes;
        decoded expected;
    };
    const namedCase cases[] = {
        {"latin-1 keeps a UTF-8 mark", L"latin1", "\xEF\xBB\xBFx", {L"\u00EF\u00BB\u00BFx"}},
        {"UTF-8 meets a UTF-16 mark", L"utf-8", "\xFF\xFEx\0", {L"", true}},
        {"UTF-16LE takes a big-endian mark as a character", L"utf-16le", std::string("\xFE\xFFx\0", 4), {L"\uFFFEx"}},
        {"UTF-16BE takes a UTF-8 mark as characters",
         L"utf-16be",
         std::string("\xEF\xBB\xBF\0\0x", 6),
         {L"\uEFBB\uBF00x"}},
        {"UTF-8 skips only one mark", L"utf-8", "\xEF\xBB\xBF\xEF\xBB\xBFx", {L"\uFEFFx"}},
        {"openFileHandle skips only one mark", nullptr, std::string("\xFF\xFE\xFF\xFEx\0", 6), {L"\uFEFFx"}},
    };
    scratchDir dir;
    for (const namedCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring file = dir.write("named", c.bytes);
        stream::decodingPlan plan{};
        ASSERT_TRUE(stream::planForName(c.encoding, plan));
        checkStream(file, plan, c.expected);
    }
}

// The names Python's codecs take for the five, in any ASCII case and with
// any punctuation between their parts; others are unknown.
TEST(Encodings, NamesAreTakenAsPythonsCodecsTakeThem)
{
    struct nameCase {
        const wchar_t* name;
        std::optional<stream::encoding> decoding; // without a mark
        unsigned marks = 0;
    };
    using stream::encoding;
    constexpr unsigned both = stream::utf16leMark | stream::utf16beMark;
    const nameCase cases[] = {
        {nullptr, encoding::platform, stream::planByMark.marks},
        {L"", encoding::platform, stream::planByMark.marks},
        {L"utf-8", encoding::utf8, stream::utf8Mark},
        {L"UTF8", encoding::utf8, stream::utf8Mark},
        {L"  U8 ", encoding::utf8, stream::utf8Mark},
        {L"utf", encoding::utf8, stream::utf8Mark},
        {L"cp65001", encoding::utf8, stream::utf8Mark},
        {L"utf8.ucs2", encoding::utf8, stream::utf8Mark},
        {L"utf--8", encoding::utf8, stream::utf8Mark},
        {L"utf-8\u00E9", encoding::utf8, stream::utf8Mark},
        {L"UTF-16", encoding::utf16le, both},
        {L"u16", encoding::utf16le, both},
        {L"utf-16le", encoding::utf16le, stream::utf16leMark},
        {L"UTF_16_LE", encoding::utf16le, stream::utf16leMark},
        {L"unicodelittleunmarked", encoding::utf16le, stream::utf16leMark},
        {L"utf-16-be", encoding::utf16be, stream::utf16beMark},
        {L"UnicodeBigUnmarked", encoding::utf16be, stream::utf16beMark},
        {L"latin-1", encoding::latin1},
        {L"ISO-8859-1", encoding::latin1},
        {L"iso8859.1", encoding::latin1},
        {L"l1", encoding::latin1},
        {L"cp819", encoding::latin1},
        {L"8859", encoding::latin1},
        {L"iso_8859_1:1987", encoding::latin1},
        {L"utf16le", std::nullopt},
        {L"utf.8", std::nullopt},
        {L"utf-8-sig", std::nullopt},
        {L"ascii", std::nullopt},
        {L"-", std::nullopt},
        {L"utf_8_with_a_name_too_long_to_be_any_encoding_at_all", std::nullopt},
        // A lone surrogate is in no codec's name; a character beyond U+FFFF
        // (a pair where wchar_t is 16 bits) is one character between names.
        {L"utf\xD800-8", std::nullopt},
        {L"utf-8\xDBFF", std::nullopt},
        {L"\xDC00utf-8", std::nullopt},
        {L"utf\xDFFF\xD800-8", std::nullopt},
        {L"utf\U0001F600-8", encoding::utf8, stream::utf8Mark},
    };
    for (const nameCase& c : cases) {
        SCOPED_TRACE(c.name == nullptr ? "null" : std::string(c.name, c.name + std::wcslen(c.name)));
        stream::decodingPlan plan{99, encoding::latin1};
        EXPECT_EQ(stream::planForName(c.name, plan), c.decoding.has_value());
        if (c.decoding) {
            EXPECT_EQ(plan.ifNone, *c.decoding);
            EXPECT_EQ(plan.marks, c.marks);
        }
    }
}

TEST(Encodings, UnknownEncodingFailsTheOpenAndLeavesTheHandle)
{
    scratchDir dir;
    const std::wstring file = dir.write("known.txt", "1\n");
    int32_t handle = 42;
    EXPECT_EQ(openFileHandleWithEncoding(file.c_str(), L"utf-7", &handle), 0);
    EXPECT_EQ(handle, 42);
    EXPECT_EQ(lastMessage(), L"Unknown encoding \"utf-7\"");
    EXPECT_EQ(openFileHandleWithEncoding(dir.name("missing.txt").c_str(), L"EBCDIC", &handle), 0);
    EXPECT_EQ(lastMessage(), L"Unknown encoding \"EBCDIC\"") << "the name is checked before the file";
    // The other failures are openFileHandle's.
    EXPECT_EQ(openFileHandleWithEncoding(nullptr, L"utf-8", &handle), 0);
    EXPECT_EQ(lastMessage(), L"File \"\" could not be opened");
    EXPECT_EQ(openFileHandleWithEncoding(file.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(lastMessage(), L"File \"" + file + L"\" could not be opened");
    EXPECT_EQ(handle, 42);
    EXPECT_EQ(openFileHandleWithEncoding(file.c_str(), L"", &handle), 1) << "an empty name is openFileHandle";
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(closeFileHandle(handle), 1);
}

// The mark moves no counter: after the same token the counters stand where
// they stand in the file without it.
TEST(Encodings, MarkIsNoCharacterToTheCounters)
{
    scratchDir dir;
    const std::wstring files[] = {dir.write("plain.txt", "12 x"),
                                  dir.write("marked.txt",
                                            "\xEF\xBB\xBF"
                                            "12 x"),
                                  dir.write("utf16.txt",
                                            std::string("\xFF\xFE"
                                                        "1\0"
                                                        "2\0 \0x\0",
                                                        10))};
    for (const std::wstring& file : files) {
        const int32_t handle = openOrFail(file);
        int32_t value = 0;
        EXPECT_EQ(getInt(handle, &value), 1);
        EXPECT_EQ(value, 12);
        const fileInfo* record = findRecord(handle);
        EXPECT_EQ(record->line(), 1);
        EXPECT_EQ(record->column(), 3);
        closeFileHandle(handle);
    }
}

} // namespace
} // namespace tokenfile::testing
