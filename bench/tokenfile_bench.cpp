// Whole-file read throughput of the library, loaded at run time as a host
// loads it, against the C and C++ libraries' own wide readers on the same
// generated files: every contender reads every file once per round, rounds
// interleave, and the best round counts.
//
//   tokenfile_bench [--size MB] [--rounds N] [--buffer CHARS] [--dir PATH]
//                   [--library PATH] [--only READER] [--keep] [--memory]
//
// --size is the size of each generated file (100 MB unless given). --memory
// reads only the integers file, through the library only, and reports the
// process's peak memory and the heap taken by one open handle, so that runs
// of two sizes show whether memory grows with the file.

#include "tokenfile.h"

#include <dlfcn.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- library

struct library {
    decltype(&::openFileHandle) open = nullptr;
    decltype(&::closeFileHandle) close = nullptr;
    decltype(&::getLine) line = nullptr;
    decltype(&::getInt) integer = nullptr;
    decltype(&::getDouble) real = nullptr;
};

template <typename Function>
bool lookUp(void* module, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(module, name));
    if (function == nullptr) {
        std::fprintf(stderr, "the library has no %s\n", name);
    }
    return function != nullptr;
}

bool load(const std::string& path, library& api)
{
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
        return false;
    }
    return lookUp(module, "openFileHandle", api.open) && lookUp(module, "closeFileHandle", api.close)
        && lookUp(module, "getLine", api.line) && lookUp(module, "getInt", api.integer)
        && lookUp(module, "getDouble", api.real);
}

// ---------------------------------------------------------------- files

// Writes `lines` (each made by `makeLine`) until the file holds `bytes`.
void generate(const fs::path& path, std::uint64_t bytes, const std::function<void(std::string&)>& makeLine)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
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

struct fileSet {
    fs::path integers, reals, shortLines, longLines;
};

fileSet makeFiles(const fs::path& dir, std::uint64_t bytes, bool integersOnly)
{
    fileSet files{dir / "integers.txt", dir / "reals.txt", dir / "short_lines.txt", dir / "long_lines.txt"};
    std::mt19937_64 random(20261220);

    generate(files.integers, bytes, [&](std::string& out) {
        std::uniform_int_distribution<std::uint32_t> value(0, INT32_MAX);
        for (int i = 0; i < 8; ++i) {
            out += std::to_string(value(random));
            out += i == 7 ? '\n' : ' ';
        }
    });
    if (integersOnly) {
        return files;
    }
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
    auto textLine = [&](std::string& out, std::size_t shortest, std::size_t longest) {
        std::uniform_int_distribution<std::size_t> length(shortest, longest);
        std::uniform_int_distribution<int> letter(' ', '~');
        for (std::size_t n = length(random); n != 0; --n) {
            out += static_cast<char>(letter(random));
        }
        out += '\n';
    };
    generate(files.shortLines, bytes, [&](std::string& out) { textLine(out, 0, 80); });
    generate(files.longLines, bytes, [&](std::string& out) { textLine(out, 1000, 30000); });
    return files;
}

std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------- contenders

// What a contender read: a count and a checksum that every reader of the
// same file must agree on.
struct tally {
    std::uint64_t items = 0;
    std::uint64_t sum = 0;
    bool operator==(const tally&) const = default;
};

std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The host loops only count the pieces and look at their first character, so
// that the time is the reader's; linesIdentical() compares the pieces in full.
void addPiece(tally& t, const wchar_t* text)
{
    ++t.items;
    t.sum += static_cast<std::uint64_t>(text[0]);
}

std::FILE* openWide(const fs::path& path)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return file;
}

int32_t openHandle(const library& api, const fs::path& path)
{
    const std::wstring name = path.wstring();
    int32_t handle = -1;
    if (api.open(name.c_str(), &handle) != 1) {
        std::fprintf(stderr, "the library cannot open %s\n", path.c_str());
        std::exit(1);
    }
    return handle;
}

tally oursIntegers(const library& api, const fs::path& path)
{
    tally t;
    const int32_t handle = openHandle(api, path);
    for (int32_t value = 0; api.integer(handle, &value) == 1;) {
        ++t.items;
        t.sum += static_cast<std::uint32_t>(value);
    }
    api.close(handle);
    return t;
}

tally oursReals(const library& api, const fs::path& path)
{
    tally t;
    const int32_t handle = openHandle(api, path);
    for (double value = 0; api.real(handle, &value) == 1;) {
        ++t.items;
        t.sum += bitsOf(value);
    }
    api.close(handle);
    return t;
}

tally oursLines(const library& api, const fs::path& path, std::vector<wchar_t>& buffer)
{
    tally t;
    const int32_t handle = openHandle(api, path);
    const auto size = static_cast<int32_t>(buffer.size());
    while (api.line(handle, buffer.data(), size) == 1) {
        addPiece(t, buffer.data());
    }
    api.close(handle);
    return t;
}

tally scanIntegers(const fs::path& path)
{
    tally t;
    std::FILE* file = openWide(path);
    for (int value = 0; std::fwscanf(file, L"%d", &value) == 1;) {
        ++t.items;
        t.sum += static_cast<std::uint32_t>(value);
    }
    std::fclose(file);
    return t;
}

tally scanReals(const fs::path& path)
{
    tally t;
    std::FILE* file = openWide(path);
    for (double value = 0; std::fwscanf(file, L"%lf", &value) == 1;) {
        ++t.items;
        t.sum += bitsOf(value);
    }
    std::fclose(file);
    return t;
}

tally fgetwsLines(const fs::path& path, std::vector<wchar_t>& buffer)
{
    tally t;
    std::FILE* file = openWide(path);
    const auto size = static_cast<int>(buffer.size());
    while (std::fgetws(buffer.data(), size, file) != nullptr) {
        addPiece(t, buffer.data());
    }
    std::fclose(file);
    return t;
}

template <typename Number>
tally streamNumbers(const fs::path& path)
{
    tally t;
    std::wifstream in(path);
    for (Number value{}; in >> value;) {
        ++t.items;
        if constexpr (std::is_same_v<Number, double>) {
            t.sum += bitsOf(value);
        } else {
            t.sum += static_cast<std::uint32_t>(value);
        }
    }
    return t;
}

// std::getline gives whole lines, so the pieces differ from the others';
// only the character count is comparable.
tally streamLines(const fs::path& path)
{
    tally t;
    std::wifstream in(path);
    for (std::wstring line; std::getline(in, line);) {
        t.items += line.size() + 1;
    }
    return t;
}

template <typename Number>
tally parseInMemory(const std::string& bytes)
{
    tally t;
    const char* next = bytes.data();
    const char* const end = next + bytes.size();
    for (;;) {
        while (next != end && (*next == ' ' || *next == '\n')) {
            ++next;
        }
        Number value{};
        const auto result = std::from_chars(next, end, value);
        if (result.ec != std::errc()) {
            break;
        }
        next = result.ptr;
        ++t.items;
        if constexpr (std::is_same_v<Number, double>) {
            t.sum += bitsOf(value);
        } else {
            t.sum += static_cast<std::uint32_t>(value);
        }
    }
    return t;
}

// The same pieces as fgetws would give, widened from memory.
tally widenInMemory(const std::string& bytes, std::vector<wchar_t>& buffer)
{
    tally t;
    const std::size_t room = buffer.size() - 1;
    const char* next = bytes.data();
    const char* const end = next + bytes.size();
    while (next != end) {
        std::size_t length = std::min<std::size_t>(room, static_cast<std::size_t>(end - next));
        if (const void* feed = std::memchr(next, '\n', length)) {
            length = static_cast<std::size_t>(static_cast<const char*>(feed) - next) + 1;
        }
        std::copy(next, next + length, buffer.data());
        buffer[length] = L'\0';
        next += length;
        addPiece(t, buffer.data());
    }
    return t;
}

// ---------------------------------------------------------------- timing

struct contender {
    contender(const char* name_, std::function<tally()> run_, bool ours_ = false, bool sameTally_ = true)
        : name(name_), run(std::move(run_)), ours(ours_), sameTally(sameTally_)
    {
    }

    const char* name;
    std::function<tally()> run;
    bool ours;
    bool sameTally; // whether its tally must equal ours
    double best = 1e300;
    tally result;
};

struct readerRace {
    const char* reader;
    fs::path file;
    std::vector<contender> field;
};

void runRound(readerRace& race)
{
    for (contender& c : race.field) {
        const auto start = std::chrono::steady_clock::now();
        c.result = c.run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        c.best = std::min(c.best, took.count());
    }
}

void report(const readerRace& race)
{
    const double megabytes = static_cast<double>(fs::file_size(race.file)) / 1e6;
    const contender& ours = race.field.front();
    std::printf("\n%s (%s, %.0f MB, %" PRIu64 " items)\n", race.reader, race.file.filename().c_str(), megabytes,
                ours.result.items);
    std::printf("  %-34s %9s %9s %9s %12s\n", "reader", "best s", "MB/s", "M items/s", "ours/peer");
    for (const contender& c : race.field) {
        const double items = static_cast<double>(c.result.items) / 1e6 / c.best;
        std::printf("  %-34s %9.3f %9.1f %9.2f %12.2f%s\n", c.name, c.best, megabytes / c.best,
                    c.sameTally ? items : 0.0, c.best / ours.best,
                    c.sameTally && !(c.result == ours.result) ? "  RESULTS DIFFER" : "");
    }
}

// getDouble against strtod in the "C" locale, token by token, bit by bit.
bool realsBitIdentical(const library& api, const fs::path& path)
{
    const std::string bytes = slurp(path);
    const int32_t handle = openHandle(api, path);
    const char* next = bytes.c_str();
    std::uint64_t compared = 0;
    std::uint64_t differing = 0;
    for (double ours = 0; api.real(handle, &ours) == 1; ++compared) {
        char* end = nullptr;
        const double theirs = std::strtod(next, &end);
        if (end == next) {
            ++differing;
            break;
        }
        next = end;
        if (bitsOf(ours) != bitsOf(theirs)) {
            if (differing++ < 5) {
                std::printf("  differs: ours %.17g, strtod %.17g\n", ours, theirs);
            }
        }
    }
    api.close(handle);
    char* end = nullptr;
    std::strtod(next, &end);
    const bool allRead = end == next;
    std::printf("\ngetDouble against strtod (C locale): %" PRIu64 " values, %" PRIu64 " differ%s\n", compared,
                differing, allRead ? "" : ", and getDouble stopped early");
    return differing == 0 && allRead;
}

// getLine against fgetws with the same buffer, piece by piece.
bool linesIdentical(const library& api, const fs::path& path, std::size_t size)
{
    std::vector<wchar_t> ours(size);
    std::vector<wchar_t> theirs(size);
    const int32_t handle = openHandle(api, path);
    std::FILE* file = openWide(path);
    std::uint64_t pieces = 0;
    bool same = true;
    for (;; ++pieces) {
        const bool gotOurs = api.line(handle, ours.data(), static_cast<int32_t>(size)) == 1;
        const bool gotTheirs = std::fgetws(theirs.data(), static_cast<int>(size), file) != nullptr;
        if (gotOurs != gotTheirs || (gotOurs && std::wcscmp(ours.data(), theirs.data()) != 0)) {
            same = false;
            break;
        }
        if (!gotOurs) {
            break;
        }
    }
    std::fclose(file);
    api.close(handle);
    std::printf("getLine against fgetws on %s: %s after %" PRIu64 " pieces\n", path.filename().c_str(),
                same ? "identical" : "DIFFERENT", pieces);
    return same;
}

// ---------------------------------------------------------------- memory

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int memoryRun(const library& api, const fileSet& files)
{
    // Heap per handle: many handles open at once on the same file, each
    // having read a value so its buffer is in use.
    constexpr int handles = 64;
    std::vector<int32_t> open;
    const std::size_t before = mallinfo2().uordblks;
    for (int i = 0; i < handles; ++i) {
        open.push_back(openHandle(api, files.integers));
        int32_t value = 0;
        api.integer(open.back(), &value);
    }
    const std::size_t after = mallinfo2().uordblks;
    for (int32_t handle : open) {
        api.close(handle);
    }
    std::printf("heap per open handle: %.1f KiB\n", static_cast<double>(after - before) / handles / 1024.0);

    const long startPeak = peakKilobytes();
    const auto start = std::chrono::steady_clock::now();
    const tally t = oursIntegers(api, files.integers);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("read %" PRIu64 " integers of %.0f MB in %.2f s; peak resident memory %ld KiB before, %ld KiB "
                "after\n",
                t.items, static_cast<double>(fs::file_size(files.integers)) / 1e6, took.count(), startPeak,
                peakKilobytes());
    return 0;
}

// ---------------------------------------------------------------- main

struct options {
    std::uint64_t megabytes = 100;
    int rounds = 5;
    std::size_t buffer = 4096;
    fs::path dir;
    std::string library = TOKENFILE_LIBRARY_PATH;
    bool keep = false;
    bool memory = false;
    std::string only; // run just the race whose name starts with this
};

bool parse(int argc, char** argv, options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--size" && hasValue) {
            o.megabytes = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--rounds" && hasValue) {
            o.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--buffer" && hasValue) {
            o.buffer = std::max<std::size_t>(2, std::strtoull(argv[++i], nullptr, 10));
        } else if (arg == "--dir" && hasValue) {
            o.dir = argv[++i];
        } else if (arg == "--library" && hasValue) {
            o.library = argv[++i];
        } else if (arg == "--only" && hasValue) {
            o.only = argv[++i];
        } else if (arg == "--keep") {
            o.keep = true;
        } else if (arg == "--memory") {
            o.memory = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--size MB] [--rounds N] [--buffer CHARS] [--dir PATH] [--library PATH] "
                         "[--only READER] [--keep] [--memory]\n",
                         argv[0]);
            return false;
        }
    }
    return o.megabytes != 0;
}

} // namespace

int main(int argc, char** argv)
{
    options o;
    if (!parse(argc, argv, o)) {
        return 2;
    }
    if (const char* path = std::getenv("TOKENFILE_LIBRARY"); path != nullptr && o.library == TOKENFILE_LIBRARY_PATH) {
        o.library = path;
    }
    library api;
    if (!load(o.library, api)) {
        return 1;
    }
    const bool ownDir = o.dir.empty();
    if (ownDir) {
        o.dir = fs::temp_directory_path() / ("tokenfile-bench-" + std::to_string(getpid()));
    }
    fs::create_directories(o.dir);

    std::printf("generating %" PRIu64 " MB per file in %s\n", o.megabytes, o.dir.c_str());
    const fileSet files = makeFiles(o.dir, o.megabytes * 1000000, o.memory);
    int status = 0;
    if (o.memory) {
        status = memoryRun(api, files);
    } else {
        std::vector<wchar_t> buffer(o.buffer);
        const std::string integerBytes = slurp(files.integers);
        const std::string realBytes = slurp(files.reals);
        const std::string shortBytes = slurp(files.shortLines);
        const std::string longBytes = slurp(files.longLines);

        auto lineRace = [&](const char* reader, const fs::path& file, const std::string& bytes) {
            return readerRace{reader, file,
                              {{"getLine", [&api, &buffer, file] { return oursLines(api, file, buffer); }, true},
                               {"fgetws loop", [&buffer, file] { return fgetwsLines(file, buffer); }},
                               {"std::getline(wifstream) (chars)", [file] { return streamLines(file); }, false,
                                false},
                               {"in memory, widened", [&bytes, &buffer] { return widenInMemory(bytes, buffer); }}}};
        };
        std::vector<readerRace> races{
            {"integers", files.integers,
             {{"getInt", [&api, &files] { return oursIntegers(api, files.integers); }, true},
              {"fwscanf(L\"%d\") loop", [&files] { return scanIntegers(files.integers); }},
              {"std::wifstream >> int", [&files] { return streamNumbers<int>(files.integers); }},
              {"in memory, std::from_chars", [&integerBytes] { return parseInMemory<int>(integerBytes); }}}},
            {"reals", files.reals,
             {{"getDouble", [&api, &files] { return oursReals(api, files.reals); }, true},
              {"fwscanf(L\"%lf\") loop", [&files] { return scanReals(files.reals); }},
              {"std::wifstream >> double", [&files] { return streamNumbers<double>(files.reals); }},
              {"in memory, std::from_chars", [&realBytes] { return parseInMemory<double>(realBytes); }}}},
            lineRace("short lines", files.shortLines, shortBytes),
            lineRace("long lines", files.longLines, longBytes),
        };
        std::erase_if(races, [&](const readerRace& race) { return std::string(race.reader).rfind(o.only, 0) != 0; });
        std::printf("%d rounds, interleaved, best of each; line buffer %zu characters\n", o.rounds, o.buffer);
        for (int round = 0; round < o.rounds; ++round) {
            for (readerRace& race : races) {
                runRound(race);
            }
            std::fprintf(stderr, "round %d done\n", round + 1);
        }
        for (const readerRace& race : races) {
            report(race);
        }
        const bool sound = realsBitIdentical(api, files.reals) && linesIdentical(api, files.shortLines, o.buffer)
            && linesIdentical(api, files.longLines, o.buffer);
        status = sound ? 0 : 1;
    }
    if (ownDir && !o.keep) {
        fs::remove_all(o.dir);
    }
    return status;
}
