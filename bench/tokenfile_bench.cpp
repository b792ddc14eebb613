// Whole-file read throughput of the library, loaded at run time as a host
// loads it, against the C and C++ libraries' own wide readers on the same
// generated files: every contender reads every file once per round, rounds
// interleave, and the best round counts.
//
//   tokenfile_bench [--size MB] [--rounds N] [--buffer CHARS] [--dir PATH]
//                   [--library PATH] [--only READER] [--keep]
//                   [--memory | --placement [--step BYTES] [--passes N]]
//
// --size is the size of each generated file (100 MB unless given). Each
// reader also races its limit (see reader_limits.h) and is reported as a
// share of it. --memory reads only the integers file, through the library only, and
// reports the process's peak memory and the heap taken by one open handle,
// so that runs of two sizes show whether memory grows with the file.
// --placement runs getInt and getLine in a fresh process for each shift of
// the heap from 0 to 4096 bytes (in steps of --step, 16 unless given) and
// reports how much the slowest shift loses against the fastest; each shift
// runs in --passes fresh processes (5 unless given), --rounds reads each.

#include "bench_platform.h"
#include "reader_limits.h"
#include "tokenfile.h"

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
using bench::addPiece;
using bench::shown;
using bench::tally;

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
    function = reinterpret_cast<Function>(bench::findSymbol(module, name));
    if (function == nullptr) {
        std::fprintf(stderr, "the library has no %s\n", name);
    }
    return function != nullptr;
}

bool load(const std::string& path, library& api)
{
    void* module = bench::loadLibrary(path);
    if (module == nullptr) {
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
    std::FILE* file = bench::openFile(path, "wb");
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

struct fileSet {
    fs::path integers, digits, reals, shortLines, longLines;
};

// Which files a run needs.
enum class fileChoice { all, integers, placement };

fileSet makeFiles(const fs::path& dir, std::uint64_t bytes, fileChoice choice)
{
    fileSet files{dir / "integers.txt", dir / "digits.txt", dir / "reals.txt", dir / "short_lines.txt",
                  dir / "long_lines.txt"};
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
    return files;
}

std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------- contenders

std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The host loops only count the pieces and look at their first character
// (addPiece), so that the time is the reader's; linesIdentical() compares
// the pieces in full.

std::FILE* openWide(const fs::path& path)
{
    std::FILE* file = bench::openFile(path, "r");
    if (file == nullptr) {
        std::perror(shown(path).c_str());
        std::exit(1);
    }
    return file;
}

int32_t openHandle(const library& api, const fs::path& path)
{
    const std::wstring name = path.wstring();
    int32_t handle = -1;
    if (api.open(name.c_str(), &handle) != 1) {
        std::fprintf(stderr, "the library cannot open %s\n", shown(path).c_str());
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

// ---------------------------------------------------------------- timing

enum class role { ours, peer, limit };

struct contender {
    contender(const char* name_, std::function<tally()> run_, role kind_ = role::peer, bool sameTally_ = true)
        : name(name_), run(std::move(run_)), kind(kind_), sameTally(sameTally_)
    {
    }

    const char* name;
    std::function<tally()> run;
    role kind;
    bool sameTally; // whether its tally must equal ours
    double best = 1e300;
    tally result;
};

// The first contender is ours; the one whose role is limit is its limit.
struct readerRace {
    const char* reader;
    fs::path file;
    double target; // the least share of its limit that ours should reach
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
    std::printf("\n%s (%s, %.0f MB, %" PRIu64 " items)\n", race.reader, shown(race.file.filename()).c_str(), megabytes,
                ours.result.items);
    std::printf("  %-34s %9s %9s %9s %12s\n", "reader", "best s", "MB/s", "M items/s", "ours/peer");
    for (const contender& c : race.field) {
        const double items = static_cast<double>(c.result.items) / 1e6 / c.best;
        std::printf("  %-34s %9.3f %9.1f %9.2f %12.2f%s\n", c.name, c.best, megabytes / c.best,
                    c.sameTally ? items : 0.0, c.best / ours.best,
                    c.sameTally && !(c.result == ours.result) ? "  RESULTS DIFFER" : "");
    }
    for (const contender& c : race.field) {
        if (c.kind == role::limit) {
            const double share = c.best / ours.best;
            std::printf("  %s: %.2f of its limit (target at least %.2f)%s\n", ours.name, share, race.target,
                        share >= race.target ? "" : "  BELOW TARGET");
        }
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
    std::printf("getLine against fgetws on %s: %s after %" PRIu64 " pieces\n", shown(path.filename()).c_str(),
                same ? "identical" : "DIFFERENT", pieces);
    return same;
}

// ---------------------------------------------------------------- memory

int memoryRun(const library& api, const fileSet& files)
{
    // Heap per handle: many handles open at once on the same file, each
    // having read a value so its buffer is in use.
    constexpr int handles = 64;
    std::vector<int32_t> open;
    const std::size_t before = bench::heapInUse();
    for (int i = 0; i < handles; ++i) {
        open.push_back(openHandle(api, files.integers));
        int32_t value = 0;
        api.integer(open.back(), &value);
    }
    const std::size_t after = bench::heapInUse();
    for (int32_t handle : open) {
        api.close(handle);
    }
    std::printf("heap per open handle: %.0f bytes (%.2f KiB)\n", static_cast<double>(after - before) / handles,
                static_cast<double>(after - before) / handles / 1024.0);

    const long startPeak = bench::peakKilobytes();
    const auto start = std::chrono::steady_clock::now();
    const tally t = oursIntegers(api, files.integers);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("read %" PRIu64 " integers of %.0f MB in %.2f s; peak resident memory %ld KiB before, %ld KiB "
                "after\n",
                t.items, static_cast<double>(fs::file_size(files.integers)) / 1e6, took.count(), startPeak,
                bench::peakKilobytes());
    return 0;
}

// ---------------------------------------------------------------- placement

// Best seconds of `rounds` whole reads of each file, in a process whose heap
// was shifted by `shift` bytes before its first open; printed for the parent.
int placementChild(const library& api, const fileSet& files, std::size_t shift, int rounds, std::size_t size)
{
    std::vector<wchar_t> buffer(size);
    // Taken and kept, as a host's own allocations would be.
    auto* taken = static_cast<volatile char*>(std::malloc(shift == 0 ? 1 : shift));
    taken[0] = 1;
    double integers = 1e300;
    double lines = 1e300;
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        oursIntegers(api, files.integers);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        integers = std::min(integers, took.count());
        start = std::chrono::steady_clock::now();
        oursLines(api, files.longLines, buffer);
        took = std::chrono::steady_clock::now() - start;
        lines = std::min(lines, took.count());
    }
    std::printf("%.6f %.6f\n", integers, lines);
    std::free(const_cast<char*>(taken));
    return 0;
}

// The machine is shared: a process that lands on a busy core is slow from
// start to end. Each shift therefore runs in `passes` fresh processes, the
// passes sweep every shift in turn, and the best counts; what placement
// costs is in every pass.
int placementSweep(const fileSet& files, const std::string& library, std::size_t step, int passes, int rounds,
                   std::size_t size)
{
    struct run {
        std::size_t shift;
        double integers = 1e300, lines = 1e300;
    };
    std::vector<run> runs;
    for (std::size_t shift = 0; shift <= 4096; shift += step) {
        runs.push_back({shift});
    }
    // The shell that popen() starts would be the running program to itself.
    const fs::path self = bench::selfPath();
    for (int pass = 0; pass < passes; ++pass) {
        for (run& r : runs) {
            // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on
            // a literal added to a temporary string.
            std::string command = "'";
            command += self.string();
            command += "' --placement-child " + std::to_string(r.shift);
            command += " --dir '";
            command += files.integers.parent_path().string();
            command += "' --library '" + library + "' --rounds " + std::to_string(rounds);
            command += " --buffer " + std::to_string(size);
            std::FILE* child = popen(command.c_str(), "r");
            double integers = 0;
            double lines = 0;
            const bool read = child != nullptr && std::fscanf(child, "%lf %lf", &integers, &lines) == 2;
            if (child == nullptr || pclose(child) != 0 || !read) {
                std::fprintf(stderr, "the run at shift %zu failed\n", r.shift);
                return 1;
            }
            r.integers = std::min(r.integers, integers);
            r.lines = std::min(r.lines, lines);
        }
        std::fprintf(stderr, "pass %d done\n", pass + 1);
    }
    std::printf("heap shifted by `shift` bytes before the first open; best of %d fresh processes of %d rounds\n"
                "(a shift's best is its time without the machine's noise, which slows whole processes; the slowest\n"
                "shift's best over the fastest shift's best is what placement costs)\n",
                passes, rounds);
    std::printf("  %6s %10s %10s   %6s %10s %10s   %6s %10s %10s\n", "shift", "getInt s", "getLine s", "shift",
                "getInt s", "getLine s", "shift", "getInt s", "getLine s");
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::printf("  %6zu %10.4f %10.4f%s", runs[i].shift, runs[i].integers, runs[i].lines,
                    i % 3 == 2 || i + 1 == runs.size() ? "\n" : " ");
    }
    auto spread = [&](const char* reader, const fs::path& file, double run::*time) {
        const auto [fastest, slowest] = std::minmax_element(
            runs.begin(), runs.end(), [&](const run& a, const run& b) { return a.*time < b.*time; });
        const double ratio = (*slowest).*time / (*fastest).*time;
        std::printf("%s over %s: slowest shift's best %.4f s (shift %zu) / fastest shift's best %.4f s (shift %zu) = "
                    "%.3f%s\n",
                    reader,
                    shown(file.filename()).c_str(), (*slowest).*time, slowest->shift, (*fastest).*time, fastest->shift,
                    ratio, ratio <= 1.1 ? "" : "  ABOVE 1.1");
        return ratio <= 1.1;
    };
    const bool even = spread("getInt", files.integers, &run::integers);
    return spread("getLine", files.longLines, &run::lines) && even ? 0 : 1;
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
    bool placement = false;
    std::size_t step = 16;
    int passes = 5;
    long child = -1; // the heap shift of a placement run's child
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
        } else if (arg == "--placement") {
            o.placement = true;
        } else if (arg == "--step" && hasValue) {
            o.step = std::max<std::size_t>(1, std::strtoull(argv[++i], nullptr, 10));
        } else if (arg == "--passes" && hasValue) {
            o.passes = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--placement-child" && hasValue) {
            o.child = std::atol(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: %s [--size MB] [--rounds N] [--buffer CHARS] [--dir PATH] [--library PATH] "
                         "[--only READER] [--keep] [--memory | --placement [--step BYTES] [--passes N]]\n",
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
#if defined(_WIN32)
    if (o.placement) {
        // The sweep starts its copies through a POSIX shell.
        std::fprintf(stderr, "--placement runs on POSIX hosts only\n");
        return 2;
    }
#endif
    if (o.child >= 0) {
        const fileSet files = {o.dir / "integers.txt", {}, {}, {}, o.dir / "long_lines.txt"};
        return placementChild(api, files, static_cast<std::size_t>(o.child), o.rounds, o.buffer);
    }
    const bool ownDir = o.dir.empty();
    if (ownDir) {
        o.dir = fs::temp_directory_path() / ("tokenfile-bench-" + std::to_string(bench::processId()));
    }
    fs::create_directories(o.dir);

    std::printf("generating %" PRIu64 " MB per file in %s\n", o.megabytes, shown(o.dir).c_str());
    const fileChoice choice = o.memory ? fileChoice::integers
        : o.placement                  ? fileChoice::placement
                                       : fileChoice::all;
    const fileSet files = makeFiles(o.dir, o.megabytes * 1000000, choice);
    int status = 0;
    if (o.memory) {
        status = memoryRun(api, files);
    } else if (o.placement) {
        status = placementSweep(files, o.library, o.step, o.passes, o.rounds, o.buffer);
    } else {
        std::vector<wchar_t> buffer(o.buffer);
        std::vector<wchar_t> limitBuffer(o.buffer);
        bench::fileImage integerImage(files.integers);
        bench::fileImage digitImage(files.digits);
        bench::fileImage realImage(files.reals);
        bench::fileImage shortImage(files.shortLines);
        bench::fileImage longImage(files.longLines);

        auto integerRace = [&](const char* reader, const fs::path& file, bench::fileImage& image, double target) {
            return readerRace{
                reader, file, target,
                {{"getInt", [&api, file] { return oursIntegers(api, file); }, role::ours},
                 {"fwscanf(L\"%d\") loop", [file] { return scanIntegers(file); }},
                 {"std::wifstream >> int", [file] { return streamNumbers<int>(file); }},
                 {"limit: read(), 8 digits a step", [&image] { return bench::integersLimit(image); }, role::limit}}};
        };
        auto lineRace = [&](const char* reader, const fs::path& file, bench::fileImage& image) {
            return readerRace{
                reader, file, 0.95,
                {{"getLine", [&api, &buffer, file] { return oursLines(api, file, buffer); }, role::ours},
                 {"fgetws loop", [&buffer, file] { return fgetwsLines(file, buffer); }},
                 {"std::getline(wifstream) (chars)", [file] { return streamLines(file); }, role::peer, false},
                 {"limit: read(), memchr, widen",
                  [&image, &limitBuffer] {
                      return bench::linesLimit(image, limitBuffer.data(), limitBuffer.size());
                  },
                  role::limit}}};
        };
        std::vector<readerRace> races{
            integerRace("integers", files.integers, integerImage, 0.85),
            integerRace("digits", files.digits, digitImage, 0.6),
            {"reals", files.reals, 0.85,
             {{"getDouble", [&api, &files] { return oursReals(api, files.reals); }, role::ours},
              {"fwscanf(L\"%lf\") loop", [&files] { return scanReals(files.reals); }},
              {"std::wifstream >> double", [&files] { return streamNumbers<double>(files.reals); }},
              {"limit: read(), std::from_chars", [&realImage] { return bench::realsLimit(realImage); },
               role::limit}}},
            lineRace("integer lines", files.integers, integerImage),
            lineRace("short lines", files.shortLines, shortImage),
            lineRace("long lines", files.longLines, longImage),
        };
        std::erase_if(races, [&](const readerRace& race) { return std::string(race.reader).rfind(o.only, 0) != 0; });
        std::printf("%d rounds, interleaved, best of each; line buffer %zu characters; C runtime %s\n", o.rounds,
                    o.buffer, bench::runtimeName);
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
