#pragma once
// The readers that race: the library's calls, loaded at run time as a host
// loads them, and the C and C++ libraries' own wide readers.

#include "reader_limits.h"
#include "tokenfile.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// The library's calls the benchmark uses.
struct library {
    decltype(&::openFileHandle) open = nullptr;
    decltype(&::closeFileHandle) close = nullptr;
    decltype(&::getLine) line = nullptr;
    decltype(&::getInt) integer = nullptr;
    decltype(&::getDouble) real = nullptr;
    // 1.2.0: the signed readers.
    decltype(&::getReal) signedReal = nullptr;
    decltype(&::getInt64) integer64 = nullptr;
    // The array calls, where the library has them (from 1.2.0).
    decltype(&::getInts) integers = nullptr;
    decltype(&::getDoubles) reals = nullptr;
};

// Loads the library at `path` and finds its calls; false (and a message on
// stderr) on failure.
bool load(const std::string& path, library& api);

// A handle or a C stream on `path`, opened in text mode; both end the
// program if the file cannot be opened.
int32_t openHandle(const library& api, const std::filesystem::path& path);
std::FILE* openWide(const std::filesystem::path& path);

// The floor library's empty call (floor_library.c), and the time of one call
// to it, from `calls` of them in a loop.
using emptyCall = int32_t (*)(int32_t, int32_t*);
bool loadFloor(const std::string& path, emptyCall& call);
double floorNanoseconds(emptyCall call, std::uint64_t calls);

std::uint64_t bitsOf(double value);

// The host loops only count the pieces and look at their first character
// (addPiece), so that the time is the reader's; linesIdentical() compares
// the pieces in full.

tally oursIntegers(const library& api, const std::filesystem::path& path);
tally oursReals(const library& api, const std::filesystem::path& path);
tally oursLines(const library& api, const std::filesystem::path& path, std::vector<wchar_t>& buffer);
tally oursSignedReals(const library& api, const std::filesystem::path& path);
tally oursInt64s(const library& api, const std::filesystem::path& path);
// The array calls, `perCall` values a call into one array that stays in the
// cache.
tally oursIntegerArrays(const library& api, const std::filesystem::path& path, int32_t perCall);
tally oursRealArrays(const library& api, const std::filesystem::path& path, int32_t perCall);

tally scanIntegers(const std::filesystem::path& path);
tally scanReals(const std::filesystem::path& path);
tally fgetwsLines(const std::filesystem::path& path, std::vector<wchar_t>& buffer);

// The C runtime's fwscanf and fgetws (on Windows msvcrt's own, see
// runtime_readers.c).

// std::wifstream >> Number, for int and double.
template <typename Number>
tally streamNumbers(const std::filesystem::path& path);

// std::getline gives whole lines, so the pieces differ from the others';
// only the character count is comparable.
tally streamLines(const std::filesystem::path& path);

} // namespace bench
