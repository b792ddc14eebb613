#pragma once
// The generated files every mode reads: integers, digits, mixed lengths, reals, short and long lines,
// and some of them again with a UTF-8 mark and as UTF-16.

#include <cstdint>
#include <filesystem>
#include <string>

namespace bench {

// A text again: with a UTF-8 byte-order mark, and as UTF-16LE with its mark.
struct encodedCopies {
    std::filesystem::path markedUtf8, utf16;
};

struct fileSet {
    std::filesystem::path integers, digits, reals, shortLines, longLines;
    // Reals in exponent form, 17 digits times 10^0 to 10^300.
    std::filesystem::path exponentReals;
    // Integers of 1 to 10 digits, each length as likely.
    std::filesystem::path mixedIntegers = {};
    // Reals of both signs with signed exponents, as printf's "%.16e" writes
    // them: -1.2345678901234567e-200, powers -300 to 300.
    std::filesystem::path signedReals = {};
    encodedCopies integersEncoded = {}, realsEncoded = {}, shortLinesEncoded = {}, longLinesEncoded = {};
};

// Which files a run needs.
enum class fileChoice { all, integers, placement };

// Writes the files `choice` needs into `dir`, each of `bytes` bytes, the same
// on every run.
fileSet makeFiles(const std::filesystem::path& dir, std::uint64_t bytes, fileChoice choice);

// The whole file as bytes.
std::string slurp(const std::filesystem::path& path);

} // namespace bench
