// The races, their tables and the checks that the library reads what the C library reads.

#include "races.h"

#include "bench_platform.h"
#include "reader_limits.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <utility>
#include <vector>

namespace bench {

namespace {

namespace fs = std::filesystem;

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
    readerRace(const char* reader_, fs::path file_, double target_, std::vector<contender> field_)
        : reader(reader_), file(std::move(file_)), target(target_), field(std::move(field_))
    {
    }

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

// ---------------------------------------------------------------- checks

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

} // namespace

int raceRun(const library& api, const fileSet& files, int rounds, std::size_t bufferSize, const std::string& only)
{
    std::vector<wchar_t> buffer(bufferSize);
    std::vector<wchar_t> limitBuffer(bufferSize);
    fileImage integerImage(files.integers);
    fileImage digitImage(files.digits);
    fileImage realImage(files.reals);
    fileImage shortImage(files.shortLines);
    fileImage longImage(files.longLines);

    auto integerRace = [&](const char* reader, const fs::path& file, fileImage& image, double target) {
        return readerRace(reader, file, target,
                          {{"getInt", [&api, file] { return oursIntegers(api, file); }, role::ours},
                           {"fwscanf(L\"%d\") loop", [file] { return scanIntegers(file); }},
                           {"std::wifstream >> int", [file] { return streamNumbers<int>(file); }},
                           {"limit: read(), 8 digits a step", [&image] { return integersLimit(image); }, role::limit}});
    };
    auto lineRace = [&](const char* reader, const fs::path& file, fileImage& image) {
        return readerRace(
            reader, file, 0.95,
            {{"getLine", [&api, &buffer, file] { return oursLines(api, file, buffer); }, role::ours},
             {"fgetws loop", [&buffer, file] { return fgetwsLines(file, buffer); }},
             {"std::getline(wifstream) (chars)", [file] { return streamLines(file); }, role::peer, false},
             {"limit: read(), memchr, widen",
              [&image, &limitBuffer] { return linesLimit(image, limitBuffer.data(), limitBuffer.size()); },
              role::limit}});
    };
    // Each reader on the same text in three encodings: UTF-16 against UTF-8
    // as its limit (the target: at least half its speed), and UTF-8 with a
    // mark. MB/s counts the text's bytes in UTF-8.
    auto encodingRace = [&](const char* reader, const fs::path& plain, const encodedCopies& copies,
                            const std::function<tally(const fs::path&)>& read) {
        return readerRace(reader, plain, 0.5,
                          {{"UTF-16LE with a mark", [read, copies] { return read(copies.utf16); }, role::ours},
                           {"UTF-8", [read, plain] { return read(plain); }, role::limit},
                           {"UTF-8 with a mark", [read, copies] { return read(copies.markedUtf8); }}});
    };
    const auto integers = [&api](const fs::path& file) { return oursIntegers(api, file); };
    const auto reals = [&api](const fs::path& file) { return oursReals(api, file); };
    const auto lines = [&api, &buffer](const fs::path& file) { return oursLines(api, file, buffer); };
    std::vector<readerRace> races{
        integerRace("integers", files.integers, integerImage, 0.85),
        integerRace("digits", files.digits, digitImage, 0.6),
        readerRace("reals", files.reals, 0.85,
                   {{"getDouble", [&api, &files] { return oursReals(api, files.reals); }, role::ours},
                    {"fwscanf(L\"%lf\") loop", [&files] { return scanReals(files.reals); }},
                    {"std::wifstream >> double", [&files] { return streamNumbers<double>(files.reals); }},
                    {"limit: read(), std::from_chars", [&realImage] { return realsLimit(realImage); }, role::limit}}),
        lineRace("integer lines", files.integers, integerImage),
        lineRace("short lines", files.shortLines, shortImage),
        lineRace("long lines", files.longLines, longImage),
        encodingRace("encodings: getInt", files.integers, files.integersEncoded, integers),
        encodingRace("encodings: getDouble", files.reals, files.realsEncoded, reals),
        encodingRace("encodings: getLine, short lines", files.shortLines, files.shortLinesEncoded, lines),
        encodingRace("encodings: getLine, long lines", files.longLines, files.longLinesEncoded, lines),
    };
    std::erase_if(races, [&](const readerRace& race) { return std::string(race.reader).rfind(only, 0) != 0; });
    std::printf("%d rounds, interleaved, best of each; line buffer %zu characters; C runtime %s\n", rounds, bufferSize,
                runtimeName);
    for (int round = 0; round < rounds; ++round) {
        for (readerRace& race : races) {
            runRound(race);
        }
        std::fprintf(stderr, "round %d done\n", round + 1);
    }
    for (const readerRace& race : races) {
        report(race);
    }
    const bool sound = realsBitIdentical(api, files.reals) && linesIdentical(api, files.shortLines, bufferSize)
        && linesIdentical(api, files.longLines, bufferSize);
    return sound ? 0 : 1;
}

} // namespace bench
