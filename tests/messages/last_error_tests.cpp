// The last-error message: the exact 255-character copy, the 4048-character
// cut of the stored text, and its life across later calls.

#include "messages/last_error.h"
#include "support/library_calls.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>

namespace tokenfile::testing {
namespace {

constexpr wchar_t guard = L'#';
// lastErrorMessage writes this many characters on each call, terminators included, so a
// destination must have room for at least 255 whatever the length of the message.
constexpr std::size_t copied = 255;

// A destination larger than the copy, filled with the guard so that any
// character written past the 255th shows.
struct guardedDestination {
    // The 45 spare elements make 300 in all; indexes 255 to 299 must still hold the guard after a
    // copy.
    wchar_t text[copied + 45];

    guardedDestination() { std::fill(std::begin(text), std::end(text), guard); }

    // `first` is an index into `text`, and the scan runs from there to the last element.
    bool untouchedFrom(std::size_t first) const
    {
        return std::all_of(text + first, std::end(text), [](wchar_t c) { return c == guard; });
    }
};

// Holds only while no call in this process has stored an error, because a message outlives the
// calls that follow it.
TEST(LastError, BeforeAnyFailureTheCopyIs255Terminators)
{
    guardedDestination destination;
    EXPECT_EQ(lastErrorMessage(destination.text), 1);
    EXPECT_TRUE(std::all_of(destination.text, destination.text + copied, [](wchar_t c) { return c == L'\0'; }));
    EXPECT_TRUE(destination.untouchedFrom(copied));
}

TEST(LastError, ShortMessageIsPaddedWithTerminatorsToExactly255)
{
    // No open has given out handle 3 here, so the close fails and stores a message of 21
    // characters; the remaining 234 of the 255 must be terminators.
    EXPECT_EQ(closeFileHandle(3), 0);
    const std::wstring expected = L"File 3 does not exist";
    guardedDestination destination;
    EXPECT_EQ(lastErrorMessage(destination.text), 1);
    // The explicit length compares just the message characters, so the check does not depend on
    // where a terminator falls.
    EXPECT_EQ(std::wstring(destination.text, expected.size()), expected);
    EXPECT_TRUE(std::all_of(destination.text + expected.size(), destination.text + copied,
                            [](wchar_t c) { return c == L'\0'; }));
    EXPECT_TRUE(destination.untouchedFrom(copied));
}

// Messages of 254, 255 and 256 characters, and the 300-character file name:
// at most 255 characters arrive, a terminator only when the text is shorter.
TEST(LastError, LongMessageDeliversItsFirst255CharactersWithoutTerminator)
{
    // The framing has 27 characters, so the names below have 227, 228, 229 and 300, and the
    // messages 254, 255, 256 and 327.
    const std::wstring framing = L"File \"\" could not be opened";
    for (std::size_t nameLength :
         {254 - framing.size(), copied - framing.size(), 256 - framing.size(), std::size_t{300}}) {
        SCOPED_TRACE(nameLength);
        const std::wstring name(nameLength, L'n');
        const std::wstring message = L"File \"" + name + L"\" could not be opened";
        int32_t handle = -7;
        ASSERT_EQ(openFileHandle(name.c_str(), &handle), 0);
        ASSERT_EQ(std::wstring(errorBuffer), message) << "the stored message holds the whole name";

        guardedDestination destination;
        EXPECT_EQ(lastErrorMessage(destination.text), 1);
        // A message of 254 characters leaves index 254 for its one terminator. From 255 on the
        // text fills the whole copy, so a host must not search for a terminator without a bound.
        const std::size_t delivered = std::min(message.size(), copied);
        EXPECT_EQ(std::wstring(destination.text, delivered), message.substr(0, delivered));
        if (message.size() < copied) {
            EXPECT_EQ(destination.text[message.size()], L'\0');
        }
        EXPECT_TRUE(destination.untouchedFrom(copied));
    }
}

TEST(LastError, StoredMessageIsCutToItsFirst4048Characters)
{
    // The lengths lie around errorLimit: 4047 and 4048 are kept whole, 4049 loses one character
    // and 20000 loses 15952. The literal 4048 in the last check pins the limit itself, which the
    // checks through errorLimit would not.
    for (std::size_t length : {std::size_t{4047}, std::size_t{4048}, std::size_t{4049}, std::size_t{20000}}) {
        SCOPED_TRACE(length);
        std::wstring text(length, L'x');
        // A mark at the limit's edge shows exactly where the cut falls.
        text[std::min(length, errorLimit) - 1] = L'|';
        reportError(L"%ls", text.c_str());
        EXPECT_EQ(std::wstring(errorBuffer), text.substr(0, errorLimit));
        // This reads one element past the limit, so errorBuffer needs errorLimit + 1 elements.
        EXPECT_EQ(errorBuffer[errorLimit], L'\0');
        EXPECT_EQ(std::wcslen(errorBuffer), std::min(length, std::size_t{4048}));
    }
}

// A name too long for any file system, given bare and inside an existing
// folder: the open fails, and the message keeps the first 4048 characters.
TEST(LastError, OpenOfAnOverlongNameStoresTheCutMessage)
{
    scratchDir dir;
    // Pads the folder's path to exactly 5000 characters; the subtraction is unsigned, so the path
    // itself must be shorter than that.
    const std::wstring inFolder = dir.name("") + std::wstring(5000 - dir.name("").size(), L'n');
    for (const std::wstring& name : {std::wstring(5000, L'z'), inFolder}) {
        SCOPED_TRACE(name.substr(0, 40));
        ASSERT_EQ(name.size(), 5000U);
        int32_t handle = -7;
        ASSERT_EQ(openFileHandle(name.c_str(), &handle), 0);
        // A failed open must leave the caller's handle as it was.
        EXPECT_EQ(handle, -7);
        // The opening `File "` takes 6 characters, so 4042 characters of the name survive and the
        // closing words are cut away entirely.
        const std::wstring expected = (L"File \"" + name + L"\" could not be opened").substr(0, errorLimit);
        EXPECT_EQ(std::wstring(errorBuffer), expected);
        EXPECT_EQ(lastMessage(), expected.substr(0, copied));
    }
}

TEST(LastError, SuccessAndReadingTheMessageKeepIt)
{
    scratchDir dir;
    const std::wstring file = dir.write("a.txt", "7\n");
    // This failure stores the message that the successful open, read and close below must not
    // disturb.
    ASSERT_EQ(closeFileHandle(9), 0);
    const int32_t handle = openOrFail(file);
    int32_t value = 0;
    ASSERT_EQ(getInt(handle, &value), 1);
    ASSERT_EQ(closeFileHandle(handle), 1);
    EXPECT_EQ(lastMessage(), L"File 9 does not exist");
    EXPECT_EQ(lastMessage(), L"File 9 does not exist") << "reading the message does not clear it";
}

TEST(LastError, LineFeedEndingAMessageIsDelivered)
{
    scratchDir dir;
    const int32_t handle = openOrFail(dir.write("a.txt", "x\n"));
    int32_t value = 5;
    ASSERT_EQ(getInt(handle, &value), 0);
    EXPECT_EQ(lastMessage(), L"Digit expected\n");
}

TEST(LastError, TheNextFailureReplacesTheWholeMessage)
{
    // The first message has 227 characters and the second 21, so a replacement that did not clear
    // the rest would show old text from index 21 on.
    const std::wstring longName(200, L'q');
    int32_t handle = 0;
    ASSERT_EQ(openFileHandle(longName.c_str(), &handle), 0);
    ASSERT_EQ(closeFileHandle(1), 0);
    guardedDestination destination;
    lastErrorMessage(destination.text);
    EXPECT_STREQ(destination.text, L"File 1 does not exist");
    EXPECT_TRUE(std::all_of(destination.text + 21, destination.text + copied, [](wchar_t c) { return c == L'\0'; }))
        << "nothing of the longer earlier message may remain";
}

} // namespace
} // namespace tokenfile::testing
