// Writes the benchmark's files from a fixed seed, so that every run reads the same text.

#include "bench_files.h"

#include "bench_platform.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <utility>

namespace bench {

namespace {

namespace fs = std::filesystem;

// Writes `lines` (each made by `makeLine`) until the file holds `bytes`.
void generate(const fs::path& path, std::uint64_t bytes, const std::function<void(std::string&)>& makeLine)
{
    std::FILE* file = openFile(path, "wb");
    if (file == nullptr) {
        std::perror(shown(path).c_str());
        std::exit(1);
    }
    std::string chunk;
    std::uint64_t written = 0;
    while (written < bytes) {
        chunk.clear();
        while (chunk.size() < (1U << 20) && written + chunk.size() < bytes) {
            makeLine(chunk);
        }
        std::fwrite(chunk.data(), 1, chunk.size(), file);
        written += chunk.size();
    }
    std::fclose(file);
}

// The copies of the ASCII text in `path`, beside it.
encodedCopies encode(const fs::path& path)
{
    const encodedCopies copies{fs::path(path).replace_extension(".marked.txt"),
                               fs::path(path).replace_extension(".utf16.txt")};
    const std::string text = slurp(path);
    std::string wide = "\xFF\xFE";
    wide.reserve(2 * text.size() + 2);
    for (const char c : text) {
        wide += c;
        wide += '\0';
    }
    for (const auto& [copy, bytes] :
         {std::pair{copies.markedUtf8, "\xEF\xBB\xBF" + text}, std::pair{copies.utf16, wide}}) {
        std::FILE* file = openFile(copy, "wb");
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()
            || std::fclose(file) != 0) {
            std::perror(shown(copy).c_str());
            std::exit(1);
        }
    }
    return copies;
}

} // namespace

fileSet makeFiles(const fs::path& dir, std::uint64_t bytes, fileChoice choice)
{
    fileSet files{dir / "integers.txt",      dir / "digits.txt",     dir / "reals.txt",
                  dir / "short_lines.txt",   dir / "long_lines.txt", dir / "exponent_reals.txt",
                  dir / "mixed_integers.txt"};
    std::mt19937_64 random(20261220);

    // Ten-digit numbers, eight to a line.
    generate(files.integers, bytes, [&](std::string& out) {
        std::uniform_int_distribution<std::uint32_t> value(1000000000, INT32_MAX);
        for (int i = 0; i < 8; ++i) {
            out += std::to_string(value(random));
            out += i == 7 ? '\n' : ' ';
        }
    });
    auto textLine = [&](std::string& out, std::size_t shortest, std::size_t longest) {
        std::uniform_int_distribution<std::size_t> length(shortest, longest);
        std::uniform_int_distribution<int> letter(' ', '~');
        for (std::size_t n = length(random); n != 0; --n) {
            out += static_cast<char>(letter(random));
        }
        out += '\n';
    };
    if (choice == fileChoice::placement) {
        generate(files.longLines, bytes, [&](std::string& out) { textLine(out, 1000, 30000); });
    }
    if (choice != fileChoice::all) {
        return files;
    }
    // One-digit numbers, eight to a line.
    generate(files.digits, bytes, [&](std::string& out) {
        std::uniform_int_distribution<int> value(0, 9);
        for (int i = 0; i < 8; ++i) {
            out += static_cast<char>('0' + value(random));
            out += i == 7 ? '\n' : ' ';
        }
    });
    generate(files.reals, bytes, [&](std::string& out) {
        // Magnitudes from 2^-10 to 2^50 keep %.17g in plain notation: the
        // readers take no sign, so "1e-05" would be two tokens.
        std::uniform_real_distribution<double> mantissa(1.0, 2.0);
        std::uniform_int_distribution<int> exponent(-10, 50);
        char text[64];
        for (int i = 0; i < 8; ++i) {
            std::snprintf(text, sizeof text, "%.17g", std::ldexp(mantissa(random), exponent(random)));
            out += text;
            out += i == 7 ? '\n' : ' ';
        }
    });
    generate(files.shortLines, bytes, [&](std::string& out) { textLine(out, 0, 80); });
    generate(files.longLines, bytes, [&](std::string& out) { textLine(out, 1000, 30000); });
    generate(files.exponentReals, bytes, [&](std::string& out) {
        // "1.2345678901234567e200": the readers take no sign after the 'e',
        // so the powers are those of values of 1 and more.
        std::uniform_real_distribution<double> mantissa(1.0, 10.0);
        std::uniform_int_distribution<int> exponent(0, 300);
        char text[64];
        for (int i = 0; i < 8; ++i) {
            std::snprintf(text, sizeof text, "%.16fe%d", mantissa(random), exponent(random));
            out += text;
            out += i == 7 ? '\n' : ' ';
        }
    });
    // Numbers of 1 to 10 digits, the length drawn first, eight to a line: no
    // length predicts the next one. Written last, so that the other files
    // stay as they were.
    generate(files.mixedIntegers, bytes, [&](std::string& out) {
        std::uniform_int_distribution<int> digits(1, 10);
        for (int i = 0; i < 8; ++i) {
            std::uint32_t least = 1;
            for (int length = digits(random); length > 1; --length) {
                least *= 10;
            }
            const std::uint32_t most = least == 1000000000 ? INT32_MAX : least * 10 - 1;
            out += std::to_string(std::uniform_int_distribution<std::uint32_t>(least == 1 ? 0 : least, most)(random));
            out += i == 7 ? '\n' : ' ';
        }
    });
    // Written after the others, so that they stay as they were.
    files.signedReals = dir / "signed_reals.txt";
    generate(files.signedReals, bytes, [&](std::string& out) {
        // Written digit by digit, as printf's "%.16e" writes a double, from
        // integers alone: a power of ten computed by the C library's pow
        // may differ between platforms, and both benchmarks must write the
        // same bytes.
        std::uniform_int_distribution<int> lead(1, 9);
        std::uniform_int_distribution<std::uint64_t> fraction(0, 9999999999999999ULL);
        std::uniform_int_distribution<int> exponent(-300, 300);
        std::uniform_int_distribution<int> sign(0, 1);
        for (int i = 0; i < 8; ++i) {
            const int first = lead(random);
            const std::string digits = std::to_string(fraction(random));
            const int power = exponent(random);
            if (sign(random) != 0) {
                out += '-';
            }
            out += static_cast<char>('0' + first);
            out += '.';
            out.append(16 - digits.size(), '0');
            out += digits;
            out += power < 0 ? "e-" : "e+";
            const std::string magnitude = std::to_string(power < 0 ? -power : power);
            if (magnitude.size() < 2) {
                out += '0';
            }
            out += magnitude;
            out += i == 7 ? '\n' : ' ';
        }
    });
    files.integersEncoded = encode(files.integers);
    files.realsEncoded = encode(files.reals);
    files.shortLinesEncoded = encode(files.shortLines);
    files.longLinesEncoded = encode(files.longLines);
    return files;
}

std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace bench
