#pragma once
// The cost of an open and a close: a small file opened and closed again and
// again through the library, through the C runtime's fopen and through the
// system's own calls, and the same with the whole file read at each open.

#include "contenders.h"
#include "reader_limits.h"

#include <filesystem>

namespace bench {

// Opens and closes of a file per round: rounds of about 60 ms on Linux; an
// open under Wine takes about 13 times as long, a round there 80 ms.
#if defined(_WIN32)
inline constexpr int opensPerRound = 2000;
#else
inline constexpr int opensPerRound = 20000;
#endif

// Writes the small file of numbers (about 100 bytes, a few lines) into `dir`.
std::filesystem::path makeSmallFile(const std::filesystem::path& dir);

// Each opens and closes `path` opensPerRound times; the tally counts the opens.
tally oursOpenClose(const library& api, const std::filesystem::path& path);
tally fopenClose(const std::filesystem::path& path);
tally systemOpenClose(const std::filesystem::path& path);
// The same with the one call that tells a directory from a file.
tally systemOpenStatClose(const std::filesystem::path& path);

// The same with the whole file read at each open: the tally counts the opens
// and sums the numbers. getInt to its end, fwscanf(L"%d") to its end, and
// the bytes read to their end (fread, or the system's read) and parsed by
// std::from_chars: the least any reader of the numbers must do.
tally oursOpenRead(const library& api, const std::filesystem::path& path);
tally fwscanfOpenRead(const std::filesystem::path& path);
tally freadOpenRead(const std::filesystem::path& path);
tally systemOpenRead(const std::filesystem::path& path);

// The system's calls that the system's contenders make, for the table.
extern const char* const systemOpenName;
extern const char* const systemStatName;
extern const char* const systemReadName;

} // namespace bench
