// The diagnostic trace: nothing at all while the switch is off, as at load;
// with it on, exactly the lines of each call point, in order, appended to
// "get.log" in the current directory.

#include "messages/last_error.h"
#include "support/case_names.h"
#include "support/library_calls.h"
#include "support/platform.h"
#include "support/scratch_dir.h"
#include "messages/trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tokenfile::testing {
namespace {

namespace fs = std::filesystem;

// A scratch folder as the current directory, so that "get.log" lands there.
class TraceTest : public ::testing::Test {
protected:
    // Reads the whole log as bytes, so line endings appear as they are on the disk. traceOf also
    // calls this before a log exists and then needs an empty text.
    std::string log() const { return readBytes(m_Dir.path() / "get.log"); }

    // The text that `call` appends to the trace.
    std::string traceOf(const std::function<void()>& call) const
    {
        // The trace only appends, so whatever lies beyond the earlier size was written by `call`.
        const std::size_t before = log().size();
        call();
        return log().substr(before);
    }

    // Must be declared before m_Current, which is initialised from its path. Members are destroyed
    // in reverse order, so m_Current goes first, while the folder object still exists.
    scratchDir m_Dir;
    currentDirectory m_Current{m_Dir.path()};
};

// Leaves the switch alone, so that the test sees the value it has at load.
class TraceOff : public TraceTest {};

TEST_F(TraceOff, FullSequenceOfCallsLeavesNoLog)
{
    // Each read takes the next piece: getLine the first line, getInt 12, getDouble 3.5, and the
    // second getInt fails at the x. Successes and failures alike thus pass their trace points with
    // the switch off.
    m_Dir.write("in.txt", "line\n12 3.5 x");
    ASSERT_FALSE(traceEnabled) << "the trace must be off at load";
    int32_t handle = -1;
    ASSERT_EQ(openFileHandle(L"in.txt", &handle), 1);
    wchar_t line[16];
    int32_t number = 0;
    double real = 0.0;
    EXPECT_EQ(getLine(handle, line, 16), 1);
    EXPECT_EQ(getInt(handle, &number), 1);
    EXPECT_EQ(getDouble(handle, &real), 1);
    EXPECT_EQ(getInt(handle, &number), 0);
    // The neighbouring handle was never given out, which exercises the failing handle check.
    EXPECT_EQ(getInt(handle + 1, &number), 0);
    EXPECT_EQ(openFileHandle(L"missing.txt", &handle), 0);
    // The failed open above left `handle` unchanged, so this closes in.txt; the second close then
    // fails.
    EXPECT_EQ(closeFileHandle(handle), 1);
    EXPECT_EQ(closeFileHandle(handle), 0);
    EXPECT_FALSE(fs::exists(m_Dir.path() / "get.log"));
}

// The switch is shared by the whole process. GoogleTest runs TearDown even after a fatal assertion
// in the test body, so a failing test does not leave the trace on for later ones.
class TraceOn : public TraceTest {
protected:
    void SetUp() override { traceEnabled = true; }
    void TearDown() override { traceEnabled = false; }
};

TEST_F(TraceOn, FailedOpenWritesItsEntryThenTheError)
{
    // No fileInfo line is expected below, since a failed open constructs no such object.
    int32_t handle = -1;
    EXPECT_EQ(openFileHandle(L"missing.txt", &handle), 0);
    EXPECT_EQ(log(),
              textMode("Hi, I'm openFileHandle(missing.txt, *)\n"
                       "  Error:\"File \"missing.txt\" could not be opened\"\n"));
}

#if !defined(_WIN32)
// The log is written as names are opened on POSIX: an escaped byte of a name
// that is not UTF-8 stands in it as that byte, as in the name on the disk.
TEST_F(TraceOn, EscapedByteOfANameIsWrittenAsThatByte)
{
    int32_t handle = -1;
    // The wide unit 0xDCFF is 0xDC00 + 0xFF and so stands for the single byte 0xFF, which is what
    // the log must hold in both lines.
    EXPECT_EQ(openFileHandle(L"missing\xDCFF.txt", &handle), 0);
    EXPECT_EQ(log(),
              "Hi, I'm openFileHandle(missing\xFF.txt, *)\n"
              "  Error:\"File \"missing\xFF.txt\" could not be opened\"\n");
}
#endif

TEST_F(TraceOn, OpenEntryIsWrittenAfterTheOpenAttempt)
{
    // Were the entry line written first, it would create the very file that
    // the call then opens.
    int32_t handle = -1;
    // The folder is new and holds no get.log yet, so a result of 0 shows that nothing was logged
    // before the attempt.
    EXPECT_EQ(openFileHandle(L"get.log", &handle), 0);
    EXPECT_EQ(log(),
              textMode("Hi, I'm openFileHandle(get.log, *)\n"
                       "  Error:\"File \"get.log\" could not be opened\"\n"));
}

TEST_F(TraceOn, SequenceOfCallsAppendsTheirLinesInOrder)
{
    // Existing content shows that the trace appends and does not truncate the log.
    m_Dir.write("get.log", "kept from before\n");
    m_Dir.write("in.txt", "first line\nx\n");
    int32_t handle = -1;
    ASSERT_EQ(openFileHandle(L"in.txt", &handle), 1);
    wchar_t line[64];
    ASSERT_EQ(getLine(handle, line, 64), 1);
    int32_t number = 0;
    // The read fails at the x of the second line. Its message ends in a line feed, as does the
    // line read before it, so in the expected log the closing quote of each falls on a line of its
    // own.
    EXPECT_EQ(getInt(handle, &number), 0);
    ASSERT_EQ(closeFileHandle(handle), 1);
    // The first line was put there by the test and is compared as it stands; only the traced lines
    // go through textMode.
    EXPECT_EQ(log(),
              "kept from before\n"
                  + textMode("Hi, I'm openFileHandle(in.txt, *)\n"
                             "fileInfo::fileInfo(in.txt, file = not NULL)\n"
                             "Hi, I'm getLine(0, *, 64)\n"
                             "Hi, I'm fileInfo::getLine(*, 64)\n"
                             "read \"first line\n\" from file\n"
                             "Hi, I'm getInt(0, *)\n"
                             "  Error:\"Digit expected\n\"\n"
                             "Hi, I'm closeFileHandle(0)\n"
                             "fileInfo::~fileInfo() m_File = not NULL\n"));
}

TEST_F(TraceOn, SignedReadersAndPositionCallsWriteTheirEntries)
{
    // getReal consumes -1.5e-3. getInt64 then takes the lone minus sign and finds a space where a
    // digit must follow, so it fails with the message about the sign.
    m_Dir.write("in.txt", "-1.5e-3 - 7\n");
    int32_t handle = -1;
    ASSERT_EQ(openFileHandle(L"in.txt", &handle), 1);
    double real = 0.0;
    int64_t wide = 0;
    int64_t line = 0;
    int64_t column = 0;
    int32_t atEnd = 0;
    EXPECT_EQ(getReal(handle, &real), 1);
    EXPECT_EQ(getInt64(handle, &wide), 0);
    EXPECT_EQ(getPosition(handle, &line, &column), 1);
    EXPECT_EQ(getEndOfData(handle, &atEnd), 1);
    // A null result pointer is refused after the entry line is written, so this call adds the same
    // entry as the successful one and then an error.
    EXPECT_EQ(getEndOfData(handle, nullptr), 0);
    ASSERT_EQ(closeFileHandle(handle), 1);
    EXPECT_EQ(log(),
              textMode("Hi, I'm openFileHandle(in.txt, *)\n"
                       "fileInfo::fileInfo(in.txt, file = not NULL)\n"
                       "Hi, I'm getReal(0, *)\n"
                       "Hi, I'm getInt64(0, *)\n"
                       "  Error:\"Digit expected after sign\n\"\n"
                       "Hi, I'm getPosition(0, *, *)\n"
                       "Hi, I'm getEndOfData(0, *)\n"
                       "Hi, I'm getEndOfData(0, *)\n"
                       "  Error:\"error reading file\"\n"
                       "Hi, I'm closeFileHandle(0)\n"
                       "fileInfo::~fileInfo() m_File = not NULL\n"));
}

// The error line shows the stored message, cut as it is stored
// (last_error_tests), not the 255 characters a host receives; the entry line
// shows the whole name.
TEST_F(TraceOn, ErrorLineShowsTheMessageCutTo4048Characters)
{
    // Too long a name for any file system, so the open fails.
    const std::wstring name(5000, L'n');
    int32_t handle = -1;
    EXPECT_EQ(openFileHandle(name.c_str(), &handle), 0);
    // Taken before the log is read and used as the expected text, so the error line is compared
    // with what was really stored.
    const std::wstring stored(errorBuffer);
    ASSERT_EQ(stored.size(), errorLimit) << "the message must meet the cut";
    const std::string narrowName(5000, 'n');
    const std::string cutMessage(stored.begin(), stored.end()); // ASCII
    // The entry line carries all 5000 characters of the name, while the error line has room for
    // only 4042 of them after its opening `File "`.
    EXPECT_EQ(log(), textMode("Hi, I'm openFileHandle(" + narrowName + ", *)\n" + "  Error:\"" + cutMessage + "\"\n"));
}

TEST_F(TraceOn, UnopenableLogLeavesTheCallsUnchanged)
{
    // A folder of that name cannot be opened as a file, so each attempt to write the trace fails.
    // The calls must still return their usual results and store their usual messages.
    fs::create_directory(m_Dir.path() / "get.log");
    m_Dir.write("in.txt", "12 x");
    int32_t handle = -1;
    ASSERT_EQ(openFileHandle(L"in.txt", &handle), 1);
    int32_t number = 0;
    EXPECT_EQ(getInt(handle, &number), 1);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(getInt(handle, &number), 0);
    EXPECT_EQ(lastMessage(), L"Digit expected\n");
    EXPECT_EQ(closeFileHandle(handle), 1);
}

// Threads that trace at once: every line of the log is whole, one of the
// lines their calls write, as many times as they write it. The names are
// longer than the C library's stream buffer, so that an entry line takes
// more than one write; their error lines show the message as cut when stored.
TEST_F(TraceOn, LinesOfThreadsTracingAtOnceNeverInterleave)
{
    constexpr int threadCount = 4;
    constexpr int rounds = 50;
    // Maps each line to the number of times it must occur: four threads with four lines each give
    // 16 different lines, 50 times each, 800 in all.
    std::map<std::string, int> expected;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < threadCount; ++thread) {
        // Handles run from -2 to -5 and names are made of the letters a to d, so each line belongs
        // to one thread and a mixture of two threads matches no expected line.
        const std::string handle = std::to_string(-2 - thread);
        const std::string name(5000, static_cast<char>('a' + thread));
        for (const std::string& line :
             {"Hi, I'm getInt(" + handle + ", *)", "  Error:\"getInt(): Handle out of range. " + handle + "\"",
              "Hi, I'm openFileHandle(" + name + ", *)",
              "  Error:\"" + ("File \"" + name + "\" could not be opened").substr(0, errorLimit) + "\""}) {
            expected[line] += rounds;
        }
        // `thread` and `name` are captured by value because both go out of scope at the end of
        // this loop pass, while the new thread may still be running.
        threads.emplace_back([thread, name] {
            const std::wstring wideName(name.begin(), name.end());
            for (int round = 0; round < rounds; ++round) {
                // A local result keeps the threads from sharing an output variable. Both calls
                // fail in every round, and each writes an entry line and an error line.
                int32_t value = 0;
                getInt(-2 - thread, &value);
                openFileHandle(wideName.c_str(), &value);
            }
        });
    }
    // All threads must have finished before the log is read, or their last lines could be absent
    // or cut.
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::map<std::string, int> found;
    std::istringstream lines(log());
    for (std::string line; std::getline(lines, line);) {
        // The log is read as bytes and getline splits at the line feed only, so on Windows the
        // carriage return stays behind and has to be removed before the comparison.
        if (onWindows && !line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        ++found[line];
    }
    // Comparing the maps catches a torn line as an unexpected key and a lost or doubled one as a
    // wrong count. EXPECT_TRUE with the two sizes keeps lines of some 5000 characters out of the
    // failure output.
    EXPECT_TRUE(found == expected) << found.size() << " different lines, " << expected.size() << " expected";
}

// One call on handle 0, open on a file holding "7 x\n", and the lines it
// adds to the trace. `before` runs with the trace off.
struct callCase {
    // Describes the row; PrintTo shows it when a case fails.
    const char* what;
    // Brings the file or the stored error into the state the case needs. May be empty, and is
    // tested before use because calling an empty std::function throws.
    std::function<void()> before;
    std::function<void()> call;
    // Written with plain line feeds; the test passes it through textMode before comparing. An
    // empty text means that the call must add nothing.
    std::string lines;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// callCase; otherwise a failing case would be shown as raw bytes.
void PrintTo(const callCase& c, std::ostream* out)
{
    *out << c.what;
}

// Derives from TraceTest and not from TraceOn, so the switch stays off until the test has made its
// preparations.
class TraceCallPoints : public TraceTest, public ::testing::WithParamInterface<callCase> {};

TEST_P(TraceCallPoints, WriteExactlyTheirLines)
{
    m_Dir.write("in.txt", "7 x\n");
    // The rows name handle 0 outright, so the open must yield exactly that number. Handles are
    // given out lowest first, so this needs handle 0 to be free at the start.
    ASSERT_EQ(openOrFail(L"in.txt"), 0);
    if (GetParam().before) {
        GetParam().before();
    }
    // Switched on only after the open and `before`, so that their lines stay out of the result.
    traceEnabled = true;
    const std::string lines = traceOf(GetParam().call);
    // Nothing else in this fixture switches the trace off, so it is done here, ahead of the check.
    traceEnabled = false;
    EXPECT_EQ(lines, textMode(GetParam().lines));
}

// Where the calls of the table put their results.
wchar_t line[64];
wchar_t message[255]; // lastErrorMessage writes exactly 255 characters
int32_t number;
double real;
char bytes[64];
int32_t numbers[4];
int64_t wideNumbers[4];
double reals[4];
int32_t stored;

// Stops at the first result other than 1. With the file "7 x\n" one line is read and the second
// call ends the loop, which leaves handle 0 at the end of its data.
void readToTheEnd()
{
    while (getLine(0, line, 64) == 1) {
    }
}

// Single reads and closes log their entry first and any error after it. Array calls log any error
// first and then one line with the count stored: from "7 x\n", getInts asked for 4 stores the 7,
// fails at the x and ends with "stored 1", while a call refused for its arguments ends with
// "stored 0". `before` moves the file along where needed: getDouble fails because an earlier call
// already took the 7, and getLineUtf8 of size 1 has room for the terminator only, so it logs an
// empty text.
const callCase callCases[] = {
    {"getLine at the end writes no read line", readToTheEnd, [] { getLine(0, line, 64); },
     "Hi, I'm getLine(0, *, 64)\nHi, I'm fileInfo::getLine(*, 64)\n"},
    {"getLine of size 0 passes the handle check", nullptr, [] { getLine(0, line, 0); },
     "Hi, I'm getLine(0, *, 0)\nHi, I'm fileInfo::getLine(*, 0)\n"},
    {"getLine with a bad handle stops at the check", nullptr, [] { getLine(5, line, 64); },
     "Hi, I'm getLine(5, *, 64)\n  Error:\"getLine(): Handle out of range. 5\"\n"},
    {"getInt success writes only its entry", nullptr, [] { getInt(0, &number); }, "Hi, I'm getInt(0, *)\n"},
    {"getInt with a null value", nullptr, [] { getInt(0, nullptr); },
     "Hi, I'm getInt(0, *)\n  Error:\"error reading file\"\n"},
    {"getInt with a bad handle", nullptr, [] { getInt(9, &number); },
     "Hi, I'm getInt(9, *)\n  Error:\"getInt(): Handle out of range. 9\"\n"},
    {"getDouble success writes only its entry", nullptr, [] { getDouble(0, &real); }, "Hi, I'm getDouble(0, *)\n"},
    {"getDouble failure", [] { getDouble(0, &real); }, [] { getDouble(0, &real); },
     "Hi, I'm getDouble(0, *)\n  Error:\"Digit or '.' expected\n\"\n"},
    {"getDouble after the end", readToTheEnd, [] { getDouble(0, &real); },
     "Hi, I'm getDouble(0, *)\n  Error:\"error reading file\"\n"},
    {"getDouble with a negative handle", nullptr, [] { getDouble(-3, &real); },
     "Hi, I'm getDouble(-3, *)\n  Error:\"getDouble(): Handle out of range. -3\"\n"},
    {"closing a closed handle", [] { closeFileHandle(0); }, [] { closeFileHandle(0); },
     "Hi, I'm closeFileHandle(0)\n  Error:\"File 0 already closed\"\n"},
    {"closing a handle never given out", nullptr, [] { closeFileHandle(-1); },
     "Hi, I'm closeFileHandle(-1)\n  Error:\"File -1 does not exist\"\n"},
    {"an open naming its encoding", nullptr, [] { openFileHandleWithEncoding(L"in.txt", L"UTF-8", &number); },
     "Hi, I'm openFileHandleWithEncoding(in.txt, UTF-8, *)\nfileInfo::fileInfo(in.txt, file = not NULL)\n"},
    {"an open naming an unknown encoding", nullptr, [] { openFileHandleWithEncoding(L"in.txt", L"morse", &number); },
     "Hi, I'm openFileHandleWithEncoding(in.txt, morse, *)\n  Error:\"Unknown encoding \"morse\"\"\n"},
    {"an open with a null encoding", nullptr, [] { openFileHandleWithEncoding(L"in.txt", nullptr, &number); },
     "Hi, I'm openFileHandleWithEncoding(in.txt, , *)\nfileInfo::fileInfo(in.txt, file = not NULL)\n"},
    {"lastErrorMessage writes nothing", [] { getInt(9, &number); }, [] { lastErrorMessage(message); }, ""},
    // The UTF-8 calls.
    {"getLineUtf8 writes the line read", nullptr, [] { getLineUtf8(0, bytes, 64); },
     "Hi, I'm getLineUtf8(0, *, 64)\nHi, I'm fileInfo::getLineUtf8(*, 64)\nread \"7 x\n\" from file\n"},
    {"getLineUtf8 of size 1 reads an empty text", [] { getInt(0, &number); }, [] { getLineUtf8(0, bytes, 1); },
     "Hi, I'm getLineUtf8(0, *, 1)\nHi, I'm fileInfo::getLineUtf8(*, 1)\nread \"\" from file\n"},
    {"getLineUtf8 with a bad handle", nullptr, [] { getLineUtf8(5, bytes, 64); },
     "Hi, I'm getLineUtf8(5, *, 64)\n  Error:\"getLineUtf8(): Handle out of range. 5\"\n"},
    {"an open with a UTF-8 name", nullptr, [] { openFileHandleUtf8("in.txt", "UTF-8", &number); },
     "Hi, I'm openFileHandleUtf8(in.txt, UTF-8, *)\nfileInfo::fileInfo(in.txt, file = not NULL)\n"},
    {"a UTF-8 open of a missing file", nullptr, [] { openFileHandleUtf8("gone.txt", nullptr, &number); },
     "Hi, I'm openFileHandleUtf8(gone.txt, , *)\n  Error:\"File \"gone.txt\" could not be opened\"\n"},
    {"lastErrorMessageUtf8 writes nothing", [] { getInt(9, &number); }, [] { lastErrorMessageUtf8(bytes, 64); }, ""},
    // The array calls: one line each, after the reads and their error line.
    {"getInts reading all it was asked for", nullptr, [] { getInts(0, numbers, 1, &stored); },
     "Hi, I'm getInts(0, *, 1, *), stored 1\n"},
    {"getInts stopping at a bad token", nullptr, [] { getInts(0, numbers, 4, &stored); },
     "  Error:\"Digit expected\n\"\nHi, I'm getInts(0, *, 4, *), stored 1\n"},
    {"getInts with a null stored", nullptr, [] { getInts(0, numbers, 4, nullptr); },
     "  Error:\"getInts(): stored is NULL\"\nHi, I'm getInts(0, *, 4, *), stored 0\n"},
    {"getDoubles with a bad handle", nullptr, [] { getDoubles(7, reals, 2, &stored); },
     "  Error:\"getDoubles(): Handle out of range. 7\"\nHi, I'm getDoubles(7, *, 2, *), stored 0\n"},
    {"getDoubles with a negative count", nullptr, [] { getDoubles(0, reals, -1, &stored); },
     "  Error:\"getDoubles(): Negative count -1\"\nHi, I'm getDoubles(0, *, -1, *), stored 0\n"},
    {"getReals reading all it was asked for", nullptr, [] { getReals(0, reals, 1, &stored); },
     "Hi, I'm getReals(0, *, 1, *), stored 1\n"},
    {"getInt64s stopping at a bad token", nullptr, [] { getInt64s(0, wideNumbers, 4, &stored); },
     "  Error:\"Digit or sign expected\n\"\nHi, I'm getInt64s(0, *, 4, *), stored 1\n"},
};
// Makes one test of each row. GoogleTest requires the names that nameFromWhat supplies to be
// unique within the suite, so a new row must not repeat the name of another.
INSTANTIATE_TEST_SUITE_P(Calls, TraceCallPoints, ::testing::ValuesIn(callCases), nameFromWhat());

} // namespace
} // namespace tokenfile::testing
