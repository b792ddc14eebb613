#pragma once
// Each reader's limit: the file read with read(), then parsed by the fastest
// plain loop we could write for what the reader does.
// A reader's time against its limit's is its share of what this machine
// allows; the limits take no lock, keep no counters and check only what the
// benchmark's own files need (separators are blanks and line feeds).

#include "platform/cpu_features.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// What a contender read: a count and a checksum that every reader of the
// same file must agree on.
struct tally {
    std::uint64_t items = 0;
    std::uint64_t sum = 0;
    bool operator==(const tally&) const = default;
};

// A page-aligned buffer, touched once, that holds a whole file and the
// zeros past its end that the word-at-a-time loops may read.
class fileImage {
public:
    explicit fileImage(const std::filesystem::path& path);
    // Reads the file again into the same buffer with read(); false on a
    // short read.
    bool load();
    const char* data() const noexcept { return m_Data.get(); }
    std::size_t size() const noexcept { return m_Size; }

private:
    struct freer {
        void operator()(char* p) const noexcept;
    };
    std::filesystem::path m_Path;
    std::size_t m_Size;
    std::unique_ptr<char, freer> m_Data;
};

// A file read in 64 KiB blocks into one aligned buffer that stays in cache,
// with room before the block for a token cut by the block's end and zeros
// after the data.
class blockStream {
public:
    static constexpr std::size_t block = 64 * 1024;

    explicit blockStream(std::filesystem::path path);
    bool open();
    void close();
    // Reads the next block to start(); its size, 0 at the end.
    std::size_t next();
    const char* start() const noexcept { return m_Memory.get() + page; }

private:
    static constexpr std::size_t page = 4096;
    struct freer {
        void operator()(char* p) const noexcept;
    };
    std::filesystem::path m_Path;
    std::unique_ptr<char, freer> m_Memory;
    int m_File = -1;
};

// Each limit twice: over the whole file read with one read() (in memory), and
// over 64 KiB blocks (streaming), which is what a reader of a file of any size
// must do.

// Decimal integers, eight digits a step.
tally integersLimit(fileImage& image);
tally integersStreaming(blockStream& stream);
// The same with each number's length computed, not branched on.
tally integersComputedLimit(fileImage& image);
tally integersComputedStreaming(blockStream& stream);
#if defined(TOKENFILE_SSE2)
// The same with getInt's own vector step for the length and the value.
tally integersVectorLimit(fileImage& image);
tally integersVectorStreaming(blockStream& stream);
#endif
// Reals by std::from_chars, and by fast_float where the benchmark was built
// with it (haveFastFloat).
tally realsLimit(fileImage& image);
tally realsStreaming(blockStream& stream);
extern const bool haveFastFloat;
tally realsFastFloat(fileImage& image);
tally realsFastFloatStreaming(blockStream& stream);
// The pieces fgetws would give with a buffer of `size` characters (and 64
// more of room): a search for the line feed, then the widest widening copy
// of this processor (widestCopyName()).
enum class lineFeedSearch { memchr, avx2 };
tally linesLimit(fileImage& image, wchar_t* buffer, std::size_t size, lineFeedSearch search);
tally linesStreaming(blockStream& stream, wchar_t* buffer, std::size_t size, lineFeedSearch search);
const char* widestCopyName();
#if defined(_WIN32)
// The same pieces as a reader through Windows' text mode must make them: one
// search for the line feed, CR and Ctrl-Z at once, CR LF taken as LF, a lone
// CR kept, the text ended at a Ctrl-Z; the search's name.
tally linesStreamingTextMode(blockStream& stream, wchar_t* buffer, std::size_t size);
const char* textModeSearchName();
#endif
// The processor (its name and family), and the vector level that the probe
// of this build gives, which the library of the same build takes too.
std::string processorName();
const char* levelName();
// The searches that race here: memchr and the benchmark's own AVX2 loop
// where the processor has AVX2; on Windows the own loop alone where it can
// (Wine's memchr is a plain loop).
std::vector<lineFeedSearch> lineFeedSearches();
const char* searchName(lineFeedSearch search);

// What the line contenders add for each piece: the count and its first
// character, so that the time is the reader's.
inline void addPiece(tally& t, const wchar_t* text)
{
    ++t.items;
    t.sum += static_cast<std::uint64_t>(text[0]);
}

} // namespace bench
