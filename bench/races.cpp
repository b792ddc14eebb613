// The races, their tables and the checks that the library reads what the C library reads.

#include "races.h"

#include "bench_platform.h"
#include "open_close.h"
#include "reader_limits.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- timing

// How many values an array call is asked for, and the least speed of
// getInts against getInt, per value.
constexpr int32_t arrayCounts[] = {64, 4096, 65536};
constexpr double integerArrayTarget = 1.3;
constexpr const char* vectorStepLimitName = "limit: one read(), vector step";
const char* const integerArrayNames[] = {"getInts, 64 a call", "getInts, 4096 a call", "getInts, 65536 a call"};
const char* const realArrayNames[] = {"getDoubles, 64 a call", "getDoubles, 4096 a call", "getDoubles, 65536 a call"};

// A limit over the whole file in memory, or over 64 KiB blocks in cache;
// under Windows the line rows also race the streaming loop that text mode
// asks for (the line feed, CR and Ctrl-Z found in one search), as a second
// interface limit. An array call races its single reader, which is ours in
// its race.
enum class role { ours, peer, memoryLimit, streamLimit, textModeLimit, arrayCall };

// One way to read a file, as a callable that does the whole read and returns its tally. runRound()
// writes `best` and `result` after each call and report() reads them once the rounds are over.
struct contender {
    contender(const char* name_, std::function<tally()> run_, role kind_ = role::peer, bool sameTally_ = true)
        : name(name_), run(std::move(run_)), kind(kind_), sameTally(sameTally_)
    {
    }

    // Held as a bare pointer, not copied, so the text must outlive the contender. Literals do; the
    // names built at run time are kept in `lineLimits` in raceRun() for this reason.
    const char* name;
    std::function<tally()> run;
    role kind;
    // False for the std::getline contender, whose tally is not held against ours: report() then
    // prints 0 for its item columns and leaves out the comparison.
    bool sameTally; // whether its tally must equal ours
    // Larger than any real time, so the first round replaces it through std::min.
    double best = 1e300;
    // Overwritten in each round, so report() compares the tallies of the last one.
    tally result;
};

// The first contender is ours; the one whose role is limit is its limit.
struct readerRace {
    // `field_` must not be empty and must begin with our contender, because report() takes front()
    // as ours without looking at its role.
    readerRace(const char* reader_, fs::path file_, double target_, std::vector<contender> field_)
        : reader(reader_), file(std::move(file_)), target(target_), field(std::move(field_))
    {
    }

    const char* reader;
    fs::path file;
    double target; // the least share of its interface limit that ours should reach
    std::vector<contender> field;
    std::uint64_t passes = 1; // how often each contender reads the file in a round
    double arrayTarget = 0.0; // the least speed of its array calls against ours a value, if any
};

// Runs the contenders one after another in field order, once each. Keeping the minimum over the
// rounds drops the times that other work on the machine made longer.
void runRound(readerRace& race)
{
    for (contender& c : race.field) {
        // The steady clock never goes backwards, so a change of the system time cannot distort or
        // negate a measurement.
        const auto start = std::chrono::steady_clock::now();
        // The time covers all that `run` does, opening and closing the file included. What should
        // not count, such as allocating the images, has to be done before the rounds.
        c.result = c.run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        c.best = std::min(c.best, took.count());
    }
}

// The fastest contender of `kind`, or nullptr.
const contender* fastest(const readerRace& race, role kind)
{
    const contender* best = nullptr;
    for (const contender& c : race.field) {
        // The strict comparison keeps the earlier contender on a tie. The result points into
        // race.field and holds only while that vector is unchanged.
        if (c.kind == kind && (best == nullptr || c.best < best->best)) {
            best = &c;
        }
    }
    return best;
}

void report(const readerRace& race, double floor)
{
    const double megabytes = static_cast<double>(fs::file_size(race.file) * race.passes) / 1e6;
    const contender& ours = race.field.front();
    std::printf("\n%s (%s, %.0f MB, %" PRIu64 " items)\n", race.reader, shown(race.file.filename()).c_str(), megabytes,
                ours.result.items);
    std::printf("  %-40s %9s %9s %9s %9s %12s\n", "reader", "best s", "MB/s", "M items/s", "ns/item", "ours/peer");
    for (const contender& c : race.field) {
        const double items = static_cast<double>(c.result.items) / 1e6 / c.best;
        std::printf("  %-40s %9.3f %9.1f %9.2f %9.2f %12.2f%s\n", c.name, c.best, megabytes / c.best,
                    c.sameTally ? items : 0.0, c.sameTally ? 1e3 / items : 0.0, c.best / ours.best,
                    c.sameTally && !(c.result == ours.result) ? "  RESULTS DIFFER" : "");
    }
    // No one-call-per-token reader can beat the streaming loop plus one
    // empty call per token.
    const contender* const memory = fastest(race, role::memoryLimit);
    const contender* const stream = fastest(race, role::streamLimit);
    if (stream != nullptr) {
        const double calls = floor * 1e-9 * static_cast<double>(ours.result.items);
        const double interface = stream->best + calls;
        const double share = interface / ours.best;
        std::printf("  %s: %.2f of its interface limit (%s + %.2f ns a token; target at least %.2f)%s\n", ours.name,
                    share, stream->name, floor, race.target, share >= race.target ? "" : "  BELOW TARGET");
        // The sum is no bound, since a reader's calls can overlap its
        // parsing; neither the streaming loop alone nor the empty calls alone
        // can be beaten, so the larger of the two is.
        const double bound = std::max(stream->best, calls);
        std::printf("  %s: %.2f of its bound (the larger of the streaming loop, %.2f ns a token, and the empty calls, "
                    "%.2f)\n",
                    ours.name, bound / ours.best, 1e9 * stream->best / static_cast<double>(ours.result.items), floor);
    }
    if (const contender* const text = fastest(race, role::textModeLimit); text != nullptr) {
        const double interface = text->best + floor * 1e-9 * static_cast<double>(ours.result.items);
        std::printf("  %s: %.2f of its text-mode interface limit (%s + %.2f ns a token)\n", ours.name,
                    interface / ours.best, text->name, floor);
    }
    if (memory != nullptr) {
        std::printf("  %s: %.2f of its in-memory limit (%s)\n", ours.name, memory->best / ours.best, memory->name);
    }
    // The array calls against their single reader, and against reading the
    // numbers from memory with the library's own step where that races.
    const contender* vectorStep = nullptr;
    for (const contender& c : race.field) {
        if (std::string_view(c.name) == vectorStepLimitName) {
            vectorStep = &c;
        }
    }
    for (const contender& c : race.field) {
        if (c.kind != role::arrayCall) {
            continue;
        }
        const double speed = ours.best / c.best;
        std::printf("  %s: %.2f times %s a value", c.name, speed, ours.name);
        if (race.arrayTarget > 0.0) {
            std::printf(" (target at least %.2f)%s", race.arrayTarget,
                        speed >= race.arrayTarget ? "" : "  BELOW TARGET");
        }
        if (vectorStep != nullptr) {
            std::printf("; %.2f of %s", vectorStep->best / c.best, vectorStep->name);
        }
        std::printf("\n");
    }
}

// ---------------------------------------------------------------- checks

// getDouble against strtod in the "C" locale, token by token, bit by bit.
bool realsBitIdentical(const library& api, const fs::path& path)
{
    // The whole file as one string: strtod needs a terminating null, which c_str() gives after the
    // last byte.
    const std::string bytes = slurp(path);
    const int32_t handle = openHandle(api, path);
    const char* next = bytes.c_str();
    std::uint64_t compared = 0;
    std::uint64_t differing = 0;
    // Any return other than 1 ends the loop, whether the file is finished or a token was refused;
    // the extra strtod after the loop tells the two apart.
    for (double ours = 0; api.real(handle, &ours) == 1; ++compared) {
        char* end = nullptr;
        const double theirs = std::strtod(next, &end);
        // strtod leaves `end` at `next` when it converts nothing. The library then delivered a
        // value where the C library sees none, and with no common position left the comparison
        // stops.
        if (end == next) {
            ++differing;
            break;
        }
        // Moves on from where strtod stopped, even when the values differ, so that one wrong value
        // does not shift the pairs after it.
        next = end;
        // Comparing bits tells -0.0 from 0.0 and lets equal NaNs match; == would do neither.
        if (bitsOf(ours) != bitsOf(theirs)) {
            // The increment sits in the condition so that every difference is counted while only
            // the first five are printed.
            if (differing++ < 5) {
                std::printf("  differs: ours %.17g, strtod %.17g\n", ours, theirs);
            }
        }
    }
    api.close(handle);
    char* end = nullptr;
    // One more conversion from the last position. If it finds a number, getDouble ended before the
    // text did, and the check fails even though all compared values agreed.
    std::strtod(next, &end);
    const bool allRead = end == next;
    std::printf("\ngetDouble against strtod (C locale): %" PRIu64 " values, %" PRIu64 " differ%s\n", compared,
                differing, allRead ? "" : ", and getDouble stopped early");
    return differing == 0 && allRead;
}

// getLine against fgetws with the same buffer, piece by piece.
bool linesIdentical(const library& api, const fs::path& path, std::size_t size)
{
    // Both sides get buffers of the same size, because a line longer than the buffer comes in
    // pieces and the two must cut it at the same places. `size` must fit the int32_t and int it is
    // cast to.
    std::vector<wchar_t> ours(size);
    std::vector<wchar_t> theirs(size);
    const int32_t handle = openHandle(api, path);
    std::FILE* file = openWide(path);
    std::uint64_t pieces = 0;
    bool same = true;
    for (;; ++pieces) {
        const bool gotOurs = api.line(handle, ours.data(), static_cast<int32_t>(size)) == 1;
        const bool gotTheirs = std::fgetws(theirs.data(), static_cast<int>(size), file) != nullptr;
        // The buffers are compared only when both calls delivered a piece; after a failed call
        // their contents mean nothing. One side ending before the other counts as a difference
        // too.
        if (gotOurs != gotTheirs || (gotOurs && std::wcscmp(ours.data(), theirs.data()) != 0)) {
            same = false;
            break;
        }
        // Both have ended here, since unequal outcomes left the loop above.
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

int raceRun(const library& api, emptyCall floorCall, const fileSet& files, int rounds, std::size_t bufferSize,
            const std::string& only)
{
    std::vector<wchar_t> buffer(bufferSize);
    std::vector<wchar_t> limitBuffer(bufferSize + 64); // the wide copies' room past the piece
    fileImage integerImage(files.integers);
    fileImage digitImage(files.digits);
    fileImage mixedImage(files.mixedIntegers);
    fileImage realImage(files.reals);
    fileImage exponentImage(files.exponentReals);
    fileImage shortImage(files.shortLines);
    fileImage longImage(files.longLines);
    blockStream integerBlocks(files.integers);
    blockStream digitBlocks(files.digits);
    blockStream mixedBlocks(files.mixedIntegers);
    blockStream realBlocks(files.reals);
    blockStream exponentBlocks(files.exponentReals);
    fileImage signedImage(files.signedReals);
    blockStream signedBlocks(files.signedReals);
    blockStream shortBlocks(files.shortLines);
    blockStream longBlocks(files.longLines);

    // Numbers of mixed lengths race the limit loops with computed lengths
    // as well: the fastest of each kind is the limit.
    auto integerRace = [&](const char* reader, const fs::path& file, fileImage& image, blockStream& blocks,
                           double target, bool mixedLengths = false) {
        std::vector<contender> field{
            {"getInt", [&api, file] { return oursIntegers(api, file); }, role::ours},
            {"getInt64", [&api, file] { return oursInt64s(api, file); }},
            {"fwscanf(L\"%d\") loop", [file] { return scanIntegers(file); }},
            {"std::wifstream >> int", [file] { return streamNumbers<int>(file); }},
            {"limit: one read(), 8 digits a step", [&image] { return integersLimit(image); }, role::memoryLimit},
            {"limit: 64 KiB read()s, 8 digits a step", [&blocks] { return integersStreaming(blocks); },
             role::streamLimit}};
        if (api.integers != nullptr) {
            for (std::size_t i = 0; i < std::size(arrayCounts); ++i) {
                const int32_t perCall = arrayCounts[i];
                field.emplace_back(
                    integerArrayNames[i], [&api, file, perCall] { return oursIntegerArrays(api, file, perCall); },
                    role::arrayCall);
            }
#if defined(TOKENFILE_SSE2)
            if (!mixedLengths) {
                // What an array call would approach: the numbers in memory
                // taken by getInt's own step, and no call at all.
                field.emplace_back(
                    vectorStepLimitName, [&image] { return integersVectorLimit(image); }, role::peer);
            }
#endif
        }
        if (mixedLengths) {
            field.emplace_back(
                "limit: one read(), lengths computed", [&image] { return integersComputedLimit(image); },
                role::memoryLimit);
            field.emplace_back(
                "limit: 64 KiB read()s, lengths computed", [&blocks] { return integersComputedStreaming(blocks); },
                role::streamLimit);
#if defined(TOKENFILE_SSE2)
            field.emplace_back(
                "limit: one read(), vector step", [&image] { return integersVectorLimit(image); }, role::memoryLimit);
            field.emplace_back(
                "limit: 64 KiB read()s, vector step", [&blocks] { return integersVectorStreaming(blocks); },
                role::streamLimit);
#endif
        }
        readerRace race(reader, file, target, std::move(field));
        race.arrayTarget = integerArrayTarget;
        return race;
    };
    // On the signed file getReal is ours, and getDouble, which reads no
    // sign, does not race.
    auto realRace = [&](const char* reader, const fs::path& file, fileImage& image, blockStream& blocks,
                        bool signedFile = false) {
        std::vector<contender> field;
        if (!signedFile) {
            field.emplace_back(
                "getDouble", [&api, file] { return oursReals(api, file); }, role::ours);
        }
        field.emplace_back(
            "getReal", [&api, file] { return oursSignedReals(api, file); }, signedFile ? role::ours : role::peer);
        std::vector<contender> others{
            {"fwscanf(L\"%lf\") loop", [file] { return scanReals(file); }},
            {"std::wifstream >> double", [file] { return streamNumbers<double>(file); }},
            {"limit: one read(), std::from_chars", [&image] { return realsLimit(image); }, role::memoryLimit},
            {"limit: 64 KiB read()s, std::from_chars", [&blocks] { return realsStreaming(blocks); },
             role::streamLimit}};
        std::move(others.begin(), others.end(), std::back_inserter(field));
        if (api.reals != nullptr && !signedFile) {
            for (std::size_t i = 0; i < std::size(arrayCounts); ++i) {
                const int32_t perCall = arrayCounts[i];
                field.emplace_back(
                    realArrayNames[i], [&api, file, perCall] { return oursRealArrays(api, file, perCall); },
                    role::arrayCall);
            }
        }
        if (haveFastFloat) {
            field.emplace_back(
                "limit: one read(), fast_float", [&image] { return realsFastFloat(image); }, role::memoryLimit);
            field.emplace_back(
                "limit: 64 KiB read()s, fast_float", [&blocks] { return realsFastFloatStreaming(blocks); },
                role::streamLimit);
        }
        return readerRace(reader, file, 1.0, std::move(field));
    };
    // Every line-feed search the platform has races; the fastest of each
    // kind is the limit.
    struct lineLimit {
        lineFeedSearch search;
        std::string inMemory; // the contenders' names, kept for the whole run
        std::string streaming;
    };
    std::vector<lineLimit> lineLimits;
    for (const lineFeedSearch search : lineFeedSearches()) {
        const std::string name = std::string(searchName(search)) + ", " + widestCopyName() + " widen";
        lineLimits.push_back({search, "limit: one read(), " + name, "limit: 64 KiB read()s, " + name});
    }
#if defined(_WIN32)
    const std::string textModeLimitName =
        std::string("limit: 64 KiB read()s, text mode, ") + textModeSearchName() + ", " + widestCopyName() + " widen";
#endif
    auto lineRace = [&](const char* reader, const fs::path& file, fileImage& image, blockStream& blocks) {
        std::vector<contender> field{
            {"getLine", [&api, &buffer, file] { return oursLines(api, file, buffer); }, role::ours},
            {"fgetws loop", [&buffer, file] { return fgetwsLines(file, buffer); }},
            {"std::getline(wifstream) (chars)", [file] { return streamLines(file); }, role::peer, false}};
        for (const lineLimit& limit : lineLimits) {
            const lineFeedSearch search = limit.search;
            field.emplace_back(
                limit.inMemory.c_str(),
                [&image, &limitBuffer, bufferSize, search] {
                    return linesLimit(image, limitBuffer.data(), bufferSize, search);
                },
                role::memoryLimit);
            field.emplace_back(
                limit.streaming.c_str(),
                [&blocks, &limitBuffer, bufferSize, search] {
                    return linesStreaming(blocks, limitBuffer.data(), bufferSize, search);
                },
                role::streamLimit);
        }
#if defined(_WIN32)
        field.emplace_back(
            textModeLimitName.c_str(),
            [&blocks, &limitBuffer, bufferSize] {
                return linesStreamingTextMode(blocks, limitBuffer.data(), bufferSize);
            },
            role::textModeLimit);
#endif
        return readerRace(reader, file, 0.95, std::move(field));
    };
    // Each reader on the same text in three encodings: UTF-16 against UTF-8,
    // reported as its limit (the aim: at least half its speed), and UTF-8
    // with a mark. MB/s counts the text's bytes in UTF-8.
    auto encodingRace = [&](const char* reader, const fs::path& plain, const encodedCopies& copies,
                            const std::function<tally(const fs::path&)>& read) {
        return readerRace(reader, plain, 0.5,
                          {{"UTF-16LE with a mark", [read, copies] { return read(copies.utf16); }, role::ours},
                           {"UTF-8", [read, plain] { return read(plain); }, role::memoryLimit},
                           {"UTF-8 with a mark", [read, copies] { return read(copies.markedUtf8); }}});
    };
    const auto integers = [&api](const fs::path& file) { return oursIntegers(api, file); };
    const auto reals = [&api](const fs::path& file) { return oursReals(api, file); };
    const auto lines = [&api, &buffer](const fs::path& file) { return oursLines(api, file, buffer); };
    // An item of the open races is one open and close of a small file, and
    // their MB/s count its bytes once per open.
    const fs::path small = makeSmallFile(files.integers.parent_path());
    auto openRace = [&] {
        readerRace race(
            "open and close", small, 0.0,
            {{"openFileHandle + closeFileHandle", [&api, small] { return oursOpenClose(api, small); }, role::ours},
             {"fopen + fclose", [small] { return fopenClose(small); }},
             {systemOpenName, [small] { return systemOpenClose(small); }},
             {systemStatName, [small] { return systemOpenStatClose(small); }}});
        race.passes = opensPerRound;
        return race;
    };
    auto openReadRace = [&] {
        readerRace race(
            "open, read and close", small, 0.0,
            {{"open + getInt to the end + close", [&api, small] { return oursOpenRead(api, small); }, role::ours},
             {"fopen + fwscanf(L\"%d\") + fclose", [small] { return fwscanfOpenRead(small); }},
             {"fopen + fread + from_chars + fclose", [small] { return freadOpenRead(small); }},
             {systemReadName, [small] { return systemOpenRead(small); }}});
        race.passes = opensPerRound;
        return race;
    };
    std::vector<readerRace> races{
        integerRace("integers", files.integers, integerImage, integerBlocks, 0.95),
        integerRace("digits", files.digits, digitImage, digitBlocks, 0.95),
        integerRace("mixed integers", files.mixedIntegers, mixedImage, mixedBlocks, 0.95, true),
        realRace("reals", files.reals, realImage, realBlocks),
        realRace("exponent reals", files.exponentReals, exponentImage, exponentBlocks),
        realRace("signed reals", files.signedReals, signedImage, signedBlocks, true),
        lineRace("integer lines", files.integers, integerImage, integerBlocks),
        lineRace("short lines", files.shortLines, shortImage, shortBlocks),
        lineRace("long lines", files.longLines, longImage, longBlocks),
        encodingRace("encodings: getInt", files.integers, files.integersEncoded, integers),
        encodingRace("encodings: getDouble", files.reals, files.realsEncoded, reals),
        encodingRace("encodings: getLine, short lines", files.shortLines, files.shortLinesEncoded, lines),
        encodingRace("encodings: getLine, long lines", files.longLines, files.longLinesEncoded, lines),
        openRace(),
        openReadRace(),
    };
    // `only` may name several races, a comma between them.
    std::vector<std::string> wanted;
    for (std::size_t from = 0;;) {
        const std::size_t comma = only.find(',', from);
        wanted.push_back(only.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) {
            break;
        }
        from = comma + 1;
    }
    std::erase_if(races, [&](const readerRace& race) {
        return std::none_of(wanted.begin(), wanted.end(),
                            [&](const std::string& name) { return std::string(race.reader).rfind(name, 0) == 0; });
    });
    std::printf("%d rounds, interleaved, best of each; line buffer %zu characters; C runtime %s\n", rounds, bufferSize,
                runtimeName);
    std::printf("processor: %s; vector level %s (getLine's copy and the line limits' widening: %s)\n",
                processorName().c_str(), levelName(), widestCopyName());
    // The floor is timed in every round too, over as many calls as the
    // integers file has numbers.
    const std::uint64_t floorCalls = 20000000;
    double floor = 1e300;
    for (int round = 0; round < rounds; ++round) {
        for (readerRace& race : races) {
            runRound(race);
        }
        floor = std::min(floor, floorNanoseconds(floorCall, floorCalls));
        std::fprintf(stderr, "round %d done\n", round + 1);
    }
    std::printf("\nfloor: an empty exported call from a library of its own, %.2f ns (best of %d rounds of %" PRIu64
                " calls)\n",
                floor, rounds, floorCalls);
    for (const readerRace& race : races) {
        report(race, floor);
    }
    const bool sound = realsBitIdentical(api, files.reals) && realsBitIdentical(api, files.exponentReals)
        && linesIdentical(api, files.shortLines, bufferSize) && linesIdentical(api, files.longLines, bufferSize);
    return sound ? 0 : 1;
}

} // namespace bench
