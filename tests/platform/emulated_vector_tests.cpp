// The AVX2 and AVX-512 kernels compiled against SIMDe's emulation of their
// instructions (TOKENFILE_EMULATED_VECTORS), so that a processor without
// them still runs them, each checked against the plain code: getLine's
// AVX-512 line copy, the UTF-16 transcoder's AVX2 runs, and the text-mode
// scans for CR and Ctrl-Z that Windows runs. The copy and the transcoder are
// compiled into this executable from their own sources and take the place
// of the core library's; the scans are the header's.

#include "platform/cpu_features.h"

#if defined(TOKENFILE_WIDE_PATHS)
#include "../../src/stream/line_copy_avx512.cpp"
#include "../../src/stream/utf16.cpp"
#include "platform/stop_scan.h"
#endif

#include "support/library_calls.h"
#include "support/scratch_dir.h"
#include "tokenfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tokenfile::testing {
namespace {

#if defined(TOKENFILE_WIDE_PATHS)

// Bytes of which about one in `rare` is each of `special`, the rest ASCII
// letters and, when `high`, bytes from 0x80 on.
std::vector<unsigned char> someBytes(std::mt19937& random, std::size_t count, std::vector<unsigned char> special,
                                     unsigned rare, bool high)
{
    std::vector<unsigned char> bytes(count);
    for (unsigned char& b : bytes) {
        const unsigned pick = random() % rare;
        if (pick < special.size()) {
            b = special[pick];
        } else {
            b = high && random() % 4 == 0 ? static_cast<unsigned char>(0x80 + random() % 0x80)
                                          : static_cast<unsigned char>('a' + random() % 26);
        }
    }
    return bytes;
}

TEST(EmulatedVectors, Avx512LineCopyCopiesWhatThePlainCopyCopiesAndStoresNothingPast)
{
    std::mt19937 random(12);
    constexpr wchar_t untouched = L'#';
    for (std::size_t count = 0; count <= 300; ++count) {
        for (int round = 0; round < 8; ++round) {
            const bool decodes = round % 2 == 0;
            const std::vector<unsigned char> in =
                someBytes(random, count + 64, {'\n'}, round < 4 ? 40 : 400, round % 4 < 2);
            std::vector<wchar_t> expected(count + 64, untouched);
            std::vector<wchar_t> got(count + 64, untouched);
            const std::size_t plain = stream::copyWords(expected.data(), in.data(), 0, count, decodes);
            const std::size_t wide = stream::copyAvx512(got.data(), in.data(), count, decodes);
            ASSERT_EQ(wide, plain) << "count " << count << ", round " << round;
            for (std::size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i], i < plain ? expected[i] : untouched) << "count " << count << ", character " << i;
            }
        }
    }
}

// Where a scan may stop: `skip` runs up from `text` while 128 bytes are
// left, `from` down from `end`, each 128 bytes a step, stopping at the step
// that holds a CR or a Ctrl-Z. The bytes outside [text, end) are all stops
// or none, so that a scan that reads past its bounds shows either way.
void expectScansRight(const std::vector<unsigned char>& field, std::size_t offset, std::size_t count)
{
    const unsigned char* const text = field.data() + offset;
    const unsigned char* const end = text + count;
    const auto stop = [](unsigned char b) { return b == platform::carriageReturn || b == platform::controlZ; };
    const auto holdsStop = [&](const unsigned char* from, const unsigned char* to) {
        for (; from != to; ++from) {
            if (stop(*from)) {
                return true;
            }
        }
        return false;
    };
    const struct {
        const char* what;
        const unsigned char* (*scan)(const unsigned char*, const unsigned char*) noexcept;
    } upward[] = {{"AVX2", &platform::skipPlainAvx2}, {"AVX-512", &platform::skipPlainAvx512}};
    for (const auto& s : upward) {
        const unsigned char* const p = s.scan(text, end);
        ASSERT_TRUE(p >= text && p <= end && (p - text) % 128 == 0) << s.what << ": stopped outside the bytes";
        ASSERT_FALSE(holdsStop(text, p)) << s.what << ": passed a stop, at " << (p - text) << " of " << count;
        ASSERT_TRUE(end - p < 128 || holdsStop(p, p + 128)) << s.what << ": stopped early";
    }
    const decltype(upward) downward = {{"AVX2 down", &platform::plainFromAvx2},
                                       {"AVX-512 down", &platform::plainFromAvx512}};
    for (const auto& s : downward) {
        const unsigned char* const e = s.scan(text, end);
        ASSERT_TRUE(e >= text && e <= end && (end - e) % 128 == 0) << s.what << ": stopped outside the bytes";
        ASSERT_FALSE(holdsStop(e, end)) << s.what << ": passed a stop, at " << (e - text) << " of " << count;
        ASSERT_TRUE(e - text < 128 || holdsStop(e - 128, e)) << s.what << ": stopped early";
    }
}

TEST(EmulatedVectors, TextModeScansStopAtEveryCrAndCtrlZ)
{
    std::mt19937 random(34);
    for (std::size_t count : {0, 1, 64, 100, 127, 128, 129, 200, 255, 256, 300, 450, 511, 512, 700}) {
        for (unsigned char special : {platform::carriageReturn, platform::controlZ}) {
            // The one stop at each place, and none.
            for (std::size_t at = 0; at <= count; ++at) {
                std::vector<unsigned char> field(count + 512, at % 2 == 0 ? special : 'p');
                std::vector<unsigned char> plain = someBytes(random, count, {}, 1000, true);
                if (at < count) {
                    plain[at] = special;
                }
                std::copy(plain.begin(), plain.end(), field.begin() + 256);
                SCOPED_TRACE(::testing::Message() << "count " << count << ", stop " << int{special} << " at " << at);
                expectScansRight(field, 256, count);
            }
        }
    }
}

TEST(EmulatedVectors, Utf16Avx2RunsTranscodeAsTheSse2Ones)
{
    ASSERT_TRUE(platform::useLevel(platform::cpuLevel::sse2));
    std::mt19937 random(56);
    for (std::size_t units = 0; units <= 200; ++units) {
        for (bool bigEndian : {false, true}) {
            std::vector<unsigned char> in;
            for (std::size_t i = 0; i < units; ++i) {
                const unsigned pick = random() % 50;
                const unsigned unit = pick == 0 ? 0xE9 : pick == 1 ? 0x20AC : pick == 2 ? 0x7F : 'a' + random() % 26;
                in.push_back(static_cast<unsigned char>(bigEndian ? unit >> 8 : unit & 0xFF));
                in.push_back(static_cast<unsigned char>(bigEndian ? unit & 0xFF : unit >> 8));
            }
            std::vector<unsigned char> expected(units * 3 + 16, 0);
            std::vector<unsigned char> got(units * 3 + 16, 0);
            platform::levelNow = platform::cpuLevel::sse2;
            const stream::transcoded plain =
                stream::utf16ToUtf8(in.data(), in.size(), bigEndian, true, expected.data(), expected.size());
            platform::levelNow = platform::cpuLevel::avx2;
            const stream::transcoded wide =
                stream::utf16ToUtf8(in.data(), in.size(), bigEndian, true, got.data(), got.size());
            ASSERT_EQ(wide.read, plain.read) << units << (bigEndian ? " BE" : " LE");
            ASSERT_EQ(wide.written, plain.written)
                << units << (bigEndian ? " BE " : " LE ") << std::string(got.begin(), got.begin() + 40) << " / "
                << std::string(expected.begin(), expected.begin() + 40);
            ASSERT_EQ(got, expected) << units << " units";
        }
    }
    platform::levelNow = platform::bestLevel();
}

// getLine through the library at the AVX-512 level, which this executable
// runs emulated on any processor, against the plain level.
TEST(EmulatedVectors, LinesReadAtTheAvx512LevelAsAtThePlainOne)
{
    std::mt19937 random(78);
    std::string text;
    while (text.size() < 200000) {
        const std::size_t length = random() % 150;
        for (std::size_t i = 0; i < length; ++i) {
            text += random() % 30 == 0 ? "\xC3\xA9" : std::string(1, static_cast<char>('a' + random() % 26));
        }
        text += '\n';
    }
    scratchDir dir;
    const std::wstring file = dir.write("lines.txt", text);
    const auto lines = [&](platform::cpuLevel level) {
        platform::levelNow = level;
        int32_t handle = -1;
        EXPECT_EQ(openFileHandleWithEncoding(file.c_str(), L"utf-8", &handle), 1);
        std::vector<std::wstring> read;
        wchar_t buffer[64];
        while (getLine(handle, buffer, 64)) {
            read.emplace_back(buffer);
        }
        EXPECT_EQ(closeFileHandle(handle), 1);
        platform::levelNow = platform::bestLevel();
        return read;
    };
    EXPECT_EQ(lines(platform::cpuLevel::avx512), lines(platform::cpuLevel::plain));
}

#else

TEST(EmulatedVectors, NeedTheWidePaths)
{
    GTEST_SKIP() << "this build has no AVX2 or AVX-512 paths";
}

#endif

} // namespace
} // namespace tokenfile::testing
