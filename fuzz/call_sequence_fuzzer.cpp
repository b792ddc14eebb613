// Fuzz target: the input is a file's content followed by a sequence of
// calls. Every call goes to the library and to the reference model; any
// difference in result, value, text or message aborts.
//
// Input layout: two bytes (little endian) give the content's length; a third
// byte p from 0xF0 up puts a run of blanks before the content that ends
// p - 0xEF bytes short of the stream's first block, so that the content
// straddles the block's end (blanks, so that one token call skips them; kept
// rare, as the long file slows every run); p from 0xE0 to 0xE7 puts a
// byte-order mark before it (p & 3: none, UTF-8, UTF-16LE, UTF-16BE) and,
// with p & 4, widens each of its bytes to a UTF-16 unit (big-endian after the
// big-endian mark); then the content, then the calls, one opcode byte each
// followed by its argument bytes. Bytes missing at the end read as zero.
// Opcodes from 0xF0 are the array calls: bits 2 and 3 getInts, getDoubles,
// getReals or getInt64s, bit 1 a null stored, bit 0 a null values; a handle byte and a count byte
// follow (0xF8 to 0xFF are the counts -8 to -1).

#include "reference_model.h"

#include "boundary/file_table.h"
#include "messages/last_error.h"
#include "stream/input_stream.h"
#include "tokenfile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using tokenfile::model::referenceLibrary;

// Keeps well below any descriptor limit while still letting one input open
// the same file many times.
constexpr std::size_t openLimit = 48;

// Both are set once in LLVMFuzzerInitialize and stay the same for the whole process. Each input
// overwrites the one file at inputPath.
std::string scratchFolder;
std::string inputPath;

// Copies each char into one wchar_t without decoding, which is right for ASCII alone. Names beyond
// ASCII are therefore spelled twice in openUtf8, once as bytes and once as wide text.
std::wstring wide(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

// The file goes first, since rmdir removes nothing but an empty folder. As an atexit handler it
// takes no arguments and finds the paths in the globals. abort() runs no such handlers, so after a
// mismatch the input file stays on disk.
void removeScratch()
{
    ::unlink(inputPath.c_str());
    ::rmdir(scratchFolder.c_str());
}

// Aborting makes the fuzzer treat the input as a crash and keep it. The function does not return,
// so callers go on after a check knowing that both sides agreed.
[[noreturn]] void mismatch(const char* call, const char* what)
{
    std::fprintf(stderr, "library and model differ: %s, %s\n", call, what);
    std::abort();
}

// A view of the call bytes, which the caller keeps alive. Reading past the end yields 0 and does
// not fail, so an opcode cut off from its arguments still runs, with zeros for them.
class byteReader {
public:
    byteReader(const uint8_t* data, std::size_t size) : m_Data(data), m_Size(size) {}
    bool done() const { return m_At >= m_Size; }
    uint8_t next() { return m_At < m_Size ? m_Data[m_At++] : 0; }

private:
    const uint8_t* m_Data;
    std::size_t m_Size;
    std::size_t m_At = 0;
};

// Mostly small handles, open or closed; now and then the extremes.
int32_t handleFrom(uint8_t b)
{
    // The two extremes are taken out before the modulo, which would otherwise fold them into the
    // small handles.
    if (b == 0xFF) {
        return INT32_MIN;
    }
    if (b == 0xFE) {
        return INT32_MAX;
    }
    // Gives -2 to 9: byte 0 becomes -2, byte 2 becomes handle 0 and byte 11 becomes 9. A missing
    // argument byte thus means a negative handle, not the first file.
    return static_cast<int32_t>(b % 12) - 2;
}

// -1 to 190 from one byte; below 0xC0 that is all, otherwise a second byte
// reaches up to 4095.
int32_t sizeFrom(byteReader& in)
{
    // A first byte of 0 gives size -1 and 1 gives size 0, so the sizes that leave no room come up
    // easily.
    const uint8_t first = in.next();
    if (first < 0xC0) {
        return static_cast<int32_t>(first) - 1;
    }
    // Just the low four bits of the first byte count here. The bytes 0xC1 and 0x2C make 0x12C,
    // which is 300, and so size 299.
    const int32_t high = first & 0x0F;
    return ((high << 8) | in.next()) - 1;
}

// A name no file has, of roughly `length` characters, some beyond ASCII.
std::wstring missingName(std::size_t length)
{
    // The folder and prefix are kept whole even when they are already longer than `length`; the
    // loop then adds nothing.
    std::wstring name = wide(scratchFolder) + L"/missing-";
    const wchar_t pattern[] = L"ab\u00e9\u65e5z";
    for (std::size_t i = 0; name.size() < length; ++i) {
        // The modulo is 5 and not the array's size of 6, which counts the terminator; a null
        // character in the name would cut it short where it is passed as a C string.
        name += pattern[i % 5];
    }
    return name;
}

// Opcodes below this go through the modulo in session::run; from here up their low four bits carry
// flags, so they must be sorted out before it.
constexpr uint8_t firstArrayCall = 0xF0;

int32_t countFrom(uint8_t b)
{
    // 0xF8 is 248 and gives 248 - 256 = -8, 0xFF gives -1, and 0xF7 stays 247, the largest count.
    return b >= 0xF8 ? static_cast<int32_t>(b) - 0x100 : b;
}

// Plays one input's calls on two sides: the library, whose state is global, and a model borrowed
// by reference. Both must start out empty, so a session relies on the one before it having ended
// in closeEverything.
class session {
public:
    explicit session(referenceLibrary& model) : m_Model(model) {}

    void run(byteReader& in)
    {
        // Ends when the bytes run out. Each opcode takes as many argument bytes as its case reads,
        // so a change to what a case reads shifts the meaning of all later bytes in saved inputs.
        while (!in.done()) {
            const uint8_t op = in.next();
            if (op >= firstArrayCall) {
                const int32_t handle = handleFrom(in.next());
                arrayCall(op, handle, countFrom(in.next()));
                compareMessages("after an array call");
                continue;
            }
            // Opcodes wrap around, so each case is reached from many byte values; 8, 21 and 34,
            // for example, all go to the default. Opcode 0 opens the input file.
            switch (op % 13) {
            case 0: openTheFile(); break;
            case 1: openOther(in.next(), in.next()); break;
            case 2: close(handleFrom(in.next())); break;
            case 3: {
                // The handle is read in a statement of its own because C++ leaves the order in
                // which function arguments are evaluated open, and the handle byte must come
                // before the size bytes.
                const int32_t handle = handleFrom(in.next());
                getLine(handle, sizeFrom(in), false);
                break;
            }
            case 4: getInt(handleFrom(in.next()), false); break;
            case 5: getDouble(handleFrom(in.next()), false); break;
            case 6: lastMessage(); break;
            case 7: {
                const int32_t handle = handleFrom(in.next());
                getLine(handle, sizeFrom(in), true);
                break;
            }
            case 9: openNamed(in.next()); break;
            case 10: openUtf8(in.next(), in.next()); break;
            case 11: {
                const int32_t handle = handleFrom(in.next());
                getLineUtf8(handle, sizeFrom(in));
                break;
            }
            case 12: lastMessageUtf8(sizeFrom(in)); break;
            default: {
                // Below 0x80 the null-value reads of getInt and getDouble;
                // from there the calls of 1.2.0, with and without null
                // pointers.
                const uint8_t pick = in.next();
                // An even pick reads an integer and an odd one a double, each with a null value
                // pointer. The handle is drawn from the byte after the pick.
                if (pick < 0x80) {
                    if (pick % 2 == 0) {
                        getInt(handleFrom(in.next()), true);
                    } else {
                        getDouble(handleFrom(in.next()), true);
                    }
                } else {
                    signedOrPosition(pick, handleFrom(in.next()));
                }
                break;
            }
            }
            compareMessages("after a call");
        }
        // Runs after the last call because the library's table and message outlive this session,
        // while the model does not.
        closeEverything();
    }

private:
    // Compares hidden state as well as results, so a call that returned the right value but
    // recorded a wrong message is caught at once and not at some later call. The message is read
    // from the library's own buffer, as asking for it through an exported call would add a call
    // that the input did not make.
    void compareMessages(const char* call)
    {
        if (m_Model.message() != tokenfile::errorBuffer) {
            mismatch(call, "recorded message");
        }
        // The table sizes must agree before the positions are compared, as comparePositions walks
        // the model's slots and uses each slot number as a library handle.
        if (m_Model.slotCount() != tokenfile::fileTable.size()) {
            mismatch(call, "number of slots");
        }
        comparePositions(call);
    }

    // Where every open handle stands, after every call: getPosition on an
    // open handle records nothing.
    void comparePositions(const char* call)
    {
        for (std::size_t slot = 0; slot < m_Model.slotCount(); ++slot) {
            if (!m_Model.isOpen(slot)) {
                continue; // its message is no call's of the input
            }
            // A handle is the number of its slot, so the model's index serves for both sides.
            const auto handle = static_cast<int32_t>(slot);
            int64_t line = -1;
            int64_t column = -1;
            int64_t modelLine = -1;
            int64_t modelColumn = -1;
            m_Model.getPosition(handle, &modelLine, &modelColumn);
            // The result is checked against 1 and not against the model's, since the slot is known
            // to be open. Without that check, two sides that wrote nothing would pass with -1 in
            // all four variables.
            if (::getPosition(handle, &line, &column) != 1 || line != modelLine || column != modelColumn) {
                mismatch(call, "position");
            }
        }
    }

    // The low two bits of `pick` choose the call and bit 2 makes its pointer null. 0x85, for
    // example, has low bits 01 and bit 2 set: getInt64 with a null value.
    void signedOrPosition(uint8_t pick, int32_t handle)
    {
        const bool nullPointer = (pick & 4) != 0;
        switch (pick % 4) {
        case 0: getReal(handle, nullPointer); break;
        case 1: getInt64(handle, nullPointer); break;
        case 2: getPosition(handle, nullPointer); break;
        default: getEndOfData(handle, nullPointer); break;
        }
    }

    void getReal(int32_t handle, bool nullValue)
    {
        // Both sides start from the same number, and the values are compared even after a failed
        // call. A write by one side alone therefore shows, whatever the result was.
        double libraryValue = -1234.5;
        double modelValue = -1234.5;
        const int32_t got = ::getReal(handle, nullValue ? nullptr : &libraryValue);
        const int32_t expected = m_Model.getReal(handle, nullValue ? nullptr : &modelValue);
        if (got != expected) {
            mismatch("getReal", "result");
        }
        // Compares bits and not numbers: == would take -0.0 for 0.0 and would call two identical
        // NaNs different.
        if (std::memcmp(&libraryValue, &modelValue, sizeof libraryValue) != 0) {
            mismatch("getReal", "value");
        }
    }

    void getInt64(int32_t handle, bool nullValue)
    {
        int64_t libraryValue = -12345;
        int64_t modelValue = -12345;
        const int32_t got = ::getInt64(handle, nullValue ? nullptr : &libraryValue);
        const int32_t expected = m_Model.getInt64(handle, nullValue ? nullptr : &modelValue);
        if (got != expected) {
            mismatch("getInt64", "result");
        }
        // Compared after failures too, so a failing read has to leave the same number behind on
        // both sides. Integers have one representation for each value, so != is enough here.
        if (libraryValue != modelValue) {
            mismatch("getInt64", "value");
        }
    }

    void getPosition(int32_t handle, bool nullPointer)
    {
        int64_t line = -7;
        int64_t column = -7;
        int64_t modelLine = -7;
        int64_t modelColumn = -7;
        // Just the line pointer becomes null; the column pointer stays valid, so a column written
        // by a call that then fails on the other pointer is noticed.
        const int32_t got = ::getPosition(handle, nullPointer ? nullptr : &line, &column);
        const int32_t expected = m_Model.getPosition(handle, nullPointer ? nullptr : &modelLine, &modelColumn);
        if (got != expected || line != modelLine || column != modelColumn) {
            mismatch("getPosition", "result");
        }
    }

    void getEndOfData(int32_t handle, bool nullPointer)
    {
        // Starting both flags at -7 shows a flag that one side wrote and the other left alone,
        // even if the results agree.
        int32_t atEnd = -7;
        int32_t modelAtEnd = -7;
        const int32_t got = ::getEndOfData(handle, nullPointer ? nullptr : &atEnd);
        const int32_t expected = m_Model.getEndOfData(handle, nullPointer ? nullptr : &modelAtEnd);
        if (got != expected || atEnd != modelAtEnd) {
            mismatch("getEndOfData", "result");
        }
    }

    // `passed` is the pointer the library gets, which may be null, while `name` is the text the
    // model gets for it. The model is told through `opens` whether the name can be opened, so a
    // wrong flag here would look like a fault in the library.
    void open(const std::wstring& name, const wchar_t* passed, bool opens, bool handlePointer)
    {
        // The limit applies to names that can be opened; the others leave no file open. Skipping
        // leaves out the call on both sides, so they stay in step.
        if (opens && m_Model.openCount() >= openLimit) {
            return;
        }
        int32_t libraryHandle = -77;
        int32_t modelHandle = -77;
        const int32_t got = openFileHandle(passed, handlePointer ? &libraryHandle : nullptr);
        // A null handle pointer counts as a failed open for the model. It still gets a variable of
        // its own, which must keep its -77, as the library's does when it is passed no pointer.
        const int32_t expected = m_Model.openFileHandle(name, opens && handlePointer, &modelHandle);
        if (got != expected) {
            mismatch("openFileHandle", "result");
        }
        if (libraryHandle != modelHandle) {
            mismatch("openFileHandle", "handle");
        }
    }

    void openTheFile()
    {
        const std::wstring name = wide(inputPath);
        open(name, name.c_str(), true, true);
    }

    // The file, opened with an encoding named: the names stand beside what
    // each means, as the model takes it.
    void openNamed(uint8_t which)
    {
        using tokenfile::model::encoding;
        // `how` is what the model should read the file as. An empty one means that the name is no
        // known encoding and the open must fail, whereas byMark is a successful open that leaves
        // the choice to the byte-order mark.
        struct namedEncoding {
            const wchar_t* name;
            std::optional<encoding> how;
        };
        static const namedEncoding names[] = {
            {L"utf-8", encoding::utf8},
            {L"UTF-16", encoding::utf16},
            {L"utf_16_le", encoding::utf16le},
            {L"utf-16be", encoding::utf16be},
            {L"Latin-1", encoding::latin1},
            {L"", encoding::byMark},
            {nullptr, encoding::byMark},
            {L"utf16le", std::nullopt},
            {L"morse", std::nullopt},
            // Aliases of Python's table, a character beyond U+FFFF between
            // names, and lone surrogates, which no name holds.
            {L"ISO_IR_100", encoding::latin1},
            {L"u8", encoding::utf8},
            {L"UnicodeBigUnmarked", encoding::utf16be},
            {L"utf\U0001F600-8", encoding::utf8},
            {L"utf\xD800-8", std::nullopt},
            {L"utf-16\xDFFF", std::nullopt},
        };
        const namedEncoding& named = names[which % std::size(names)];
        // A name with no encoding behind it leaves no file open, so it is still tried when the
        // limit is reached.
        if (named.how && m_Model.openCount() >= openLimit) {
            return;
        }
        const std::wstring name = wide(inputPath);
        int32_t libraryHandle = -77;
        int32_t modelHandle = -77;
        const int32_t got = openFileHandleWithEncoding(name.c_str(), named.name, &libraryHandle);
        // The library gets the null pointer itself, but the model gets empty text for it; in the
        // table both stand for byMark.
        const int32_t expected = m_Model.openFileHandleWithEncoding(name, named.name != nullptr ? named.name : L"",
                                                                    named.how, true, &modelHandle);
        if (got != expected) {
            mismatch("openFileHandleWithEncoding", "result");
        }
        if (libraryHandle != modelHandle) {
            mismatch("openFileHandleWithEncoding", "handle");
        }
    }

    // openFileHandleUtf8: the file, or a name that opens nothing (with
    // bytes beyond ASCII, some of them no UTF-8, whose escapes the messages
    // show), with one of the encodings' names.
    void openUtf8(uint8_t kind, uint8_t which)
    {
        using tokenfile::model::encoding;
        // `shown` is needed because the model works with wide text. A byte that is not UTF-8
        // appears there as 0xDC00 plus the byte, so 0xFF becomes 0xDCFF.
        struct namedEncoding {
            const char* name;
            const wchar_t* shown; // as the messages show it
            std::optional<encoding> how;
        };
        static const namedEncoding names[] = {
            {nullptr, L"", encoding::byMark},          {"", L"", encoding::byMark},
            {"UTF-8", L"UTF-8", encoding::utf8},       {"utf-16", L"utf-16", encoding::utf16},
            {"latin_1", L"latin_1", encoding::latin1}, {"morse\xE2\x82\xAC", L"morse\u20ac", std::nullopt},
            {"\xFF", L"\xDCFF", std::nullopt},
        };
        const namedEncoding& named = names[which % std::size(names)];
        std::string bytes = inputPath;
        std::wstring shown = wide(inputPath);
        bool opens = true;
        bool handlePointer = true;
        switch (kind % 5) {
        case 0: break;
        case 1:
            // Valid UTF-8: C3 A9 is U+00E9 and F0 9F 98 80 is U+1F600, so the message has to show
            // the characters and not escapes.
            bytes = scratchFolder + "/gone-\xC3\xA9\xF0\x9F\x98\x80";
            shown = wide(scratchFolder) + L"/gone-\u00e9\U0001F600";
            opens = false;
            break;
        case 2:
            // FF begins no UTF-8 sequence, and C3 begins a sequence of two bytes whose second is
            // missing. Each is escaped by itself, as 0xDCFF and 0xDCC3.
            bytes = scratchFolder + "/gone-\xFF\xC3";
            shown = wide(scratchFolder) + L"/gone-\xDCFF\xDCC3";
            opens = false;
            break;
        case 3:
            // Stands for a null name. The pointer is chosen at the call below by testing `kind`
            // again, so the two places must change together.
            bytes.clear();
            shown.clear();
            opens = false;
            break;
        default: handlePointer = false; break;
        }
        // An open counts against the limit when both the encoding and the name are good.
        if (named.how && opens && m_Model.openCount() >= openLimit) {
            return;
        }
        int32_t libraryHandle = -77;
        int32_t modelHandle = -77;
        const int32_t got = openFileHandleUtf8(kind % 5 == 3 ? nullptr : bytes.c_str(), named.name,
                                               handlePointer ? &libraryHandle : nullptr);
        const int32_t expected =
            m_Model.openFileHandleUtf8(shown, named.shown, named.how, opens && handlePointer, &modelHandle);
        if (got != expected) {
            mismatch("openFileHandleUtf8", "result");
        }
        if (libraryHandle != modelHandle) {
            mismatch("openFileHandleUtf8", "handle");
        }
    }

    void openOther(uint8_t kind, uint8_t length)
    {
        const std::wstring file = wide(inputPath);
        // `length` matters to the last two cases alone; the others ignore it.
        switch (kind % 7) {
        case 0: {
            const std::wstring name = wide(scratchFolder) + L"/absent.txt";
            open(name, name.c_str(), false, true);
            break;
        }
        case 1: {
            // The scratch folder itself: it exists but is no file to read, so the model is told
            // that the open fails.
            const std::wstring name = wide(scratchFolder);
            open(name, name.c_str(), false, true);
            break;
        }
        case 2: open(L"", L"", false, true); break;
        case 3: open(L"", nullptr, false, true); break;
        // The file is there, but the handle pointer is null, so the open must fail for that
        // reason.
        case 4: open(file, file.c_str(), true, false); break;
        case 5: {
            // Asks for 1 to 6121 characters (255 * 24 + 1), so that the names run from the bare
            // prefix to far more than the 255 characters a message can deliver.
            const std::wstring name = missingName(std::size_t{length} * 24 + 1);
            open(name, name.c_str(), false, true);
            break;
        }
        default: {
            // A lone high surrogate stands for no byte and no character, so no file can bear it.
            std::wstring name = wide(scratchFolder) + L"/x";
            // One byte added to 0xD800 reaches 0xD8FF at most, which stays within the high
            // surrogates (up to 0xDBFF).
            name += static_cast<wchar_t>(0xD800 + length);
            open(name, name.c_str(), false, true);
            break;
        }
        }
    }

    // Closed and impossible handles are passed on as well; the two sides must then refuse alike.
    // closeEverything relies on this for slots that are already closed.
    void close(int32_t handle)
    {
        if (closeFileHandle(handle) != m_Model.closeFileHandle(handle)) {
            mismatch("closeFileHandle", "result");
        }
    }

    void getLine(int32_t handle, int32_t size, bool nullBuffer)
    {
        // A size of zero or less still gets a buffer of one character, so the pointer is valid and
        // the size alone is what the call has to judge.
        const std::size_t room = size > 0 ? static_cast<std::size_t>(size) : 1;
        // Exactly the room the call is told of, so that a write past it is
        // caught by the address checker.
        auto libraryBuffer = std::make_unique<wchar_t[]>(room);
        auto modelBuffer = std::make_unique<wchar_t[]>(room);
        constexpr wchar_t untouched = 0x2603;
        // The library's buffer alone is filled, because the check for stray writes below looks at
        // it and not at the model's.
        std::wmemset(libraryBuffer.get(), untouched, room);
        int32_t taken = 0;
        const int32_t got = ::getLine(handle, nullBuffer ? nullptr : libraryBuffer.get(), size);
        const int32_t expected = m_Model.getLine(handle, nullBuffer ? nullptr : modelBuffer.get(), size, &taken);
        if (got != expected) {
            mismatch("getLine", "result");
        }
        if (got == 1) {
            // `taken` comes from the model and leaves out the terminator. For "ab" and a line feed
            // it is 3, so 4 characters are compared and the rest, from index 4, must still be
            // untouched.
            const auto used = static_cast<std::size_t>(taken) + 1;
            // Compares by length, since a line may hold null characters, at which a string
            // comparison would stop.
            if (std::wmemcmp(libraryBuffer.get(), modelBuffer.get(), used) != 0) {
                mismatch("getLine", "text");
            }
            for (std::size_t i = used; i < room; ++i) {
                if (libraryBuffer[i] != untouched) {
                    mismatch("getLine", "write past the terminator");
                }
            }
        }
    }

    void getLineUtf8(int32_t handle, int32_t size)
    {
        // Sizes count bytes here, not characters, and the buffer is never null in this call.
        const std::size_t room = size > 0 ? static_cast<std::size_t>(size) : 1;
        // Exactly the room the call is told of, as for getLine.
        auto libraryBuffer = std::make_unique<char[]>(room);
        auto modelBuffer = std::make_unique<char[]>(room);
        constexpr char untouched = 0x5A;
        std::memset(libraryBuffer.get(), untouched, room);
        int32_t taken = 0;
        const int32_t got = ::getLineUtf8(handle, libraryBuffer.get(), size);
        const int32_t expected = m_Model.getLineUtf8(handle, modelBuffer.get(), size, &taken);
        if (got != expected) {
            mismatch("getLineUtf8", "result");
        }
        if (got == 1) {
            // As in getLine, the model's count plus the terminator: the text is compared up to
            // there, and the bytes after it must still hold the filler.
            const auto used = static_cast<std::size_t>(taken) + 1;
            if (std::memcmp(libraryBuffer.get(), modelBuffer.get(), used) != 0) {
                mismatch("getLineUtf8", "text");
            }
            for (std::size_t i = used; i < room; ++i) {
                if (libraryBuffer[i] != untouched) {
                    mismatch("getLineUtf8", "write past the terminator");
                }
            }
        }
    }

    void lastMessageUtf8(int32_t size)
    {
        const std::size_t room = size > 0 ? static_cast<std::size_t>(size) : 1;
        auto libraryText = std::make_unique<char[]>(room);
        auto modelText = std::make_unique<char[]>(room);
        // Both buffers get the same filler, so the whole room can be compared at the end: text,
        // terminator, the bytes after it, and a buffer left alone by a call that refused the size.
        std::memset(libraryText.get(), 0x5A, room);
        std::memset(modelText.get(), 0x5A, room);
        if (::lastErrorMessageUtf8(libraryText.get(), size) != m_Model.lastErrorMessageUtf8(modelText.get(), size)) {
            mismatch("lastErrorMessageUtf8", "result");
        }
        if (std::memcmp(libraryText.get(), modelText.get(), room) != 0) {
            mismatch("lastErrorMessageUtf8", "text");
        }
    }

    void getInt(int32_t handle, bool nullValue)
    {
        int32_t libraryValue = -12345;
        int32_t modelValue = -12345;
        const int32_t got = ::getInt(handle, nullValue ? nullptr : &libraryValue);
        const int32_t expected = m_Model.getInt(handle, nullValue ? nullptr : &modelValue);
        if (got != expected) {
            mismatch("getInt", "result");
        }
        // Also checked when both calls failed, so that what a failing read leaves in the caller's
        // variable is part of the comparison.
        if (libraryValue != modelValue) {
            mismatch("getInt", "value");
        }
    }

    void getDouble(int32_t handle, bool nullValue)
    {
        double libraryValue = -1234.5;
        double modelValue = -1234.5;
        const int32_t got = ::getDouble(handle, nullValue ? nullptr : &libraryValue);
        const int32_t expected = m_Model.getDouble(handle, nullValue ? nullptr : &modelValue);
        if (got != expected) {
            mismatch("getDouble", "result");
        }
        // A comparison of bits, as in getReal, so that the sign of a zero counts.
        if (std::memcmp(&libraryValue, &modelValue, sizeof libraryValue) != 0) {
            mismatch("getDouble", "value");
        }
    }

    void lastMessage()
    {
        // The call writes 255 characters and may leave out the terminator. The library's buffer is
        // on the heap with exactly that room, so that the address checker sees one character more,
        // and all 255 are compared.
        constexpr std::size_t room = 255;
        auto libraryText = std::make_unique<wchar_t[]>(room);
        wchar_t modelText[room];
        if (::lastErrorMessage(libraryText.get()) != m_Model.lastErrorMessage(modelText)) {
            mismatch("lastErrorMessage", "result");
        }
        if (std::wmemcmp(libraryText.get(), modelText, room) != 0) {
            mismatch("lastErrorMessage", "text");
        }
        // Asked of the library alone: a null destination must give 0. The message comparison that
        // follows each call then shows whether this one changed the recorded message.
        if (::lastErrorMessage(nullptr) != 0) {
            mismatch("lastErrorMessage", "null destination");
        }
    }

    void arrayCall(uint8_t op, int32_t handle, int32_t count)
    {
        const bool nullValues = (op & 1) != 0;
        const bool nullStored = (op & 2) != 0;
        // For example, 0xF6 has bits 2 and 3 equal to 1, bit 1 set and bit 0 clear: getDoubles
        // with values but with a null `stored`.
        switch ((op >> 2) & 3) {
        case 0:
            compareArrays<int32_t>("getInts", ::getInts, &referenceLibrary::getInts, handle, count, nullValues,
                                   nullStored);
            break;
        case 1:
            compareArrays<double>("getDoubles", ::getDoubles, &referenceLibrary::getDoubles, handle, count, nullValues,
                                  nullStored);
            break;
        case 2:
            compareArrays<double>("getReals", ::getReals, &referenceLibrary::getReals, handle, count, nullValues,
                                  nullStored);
            break;
        default:
            compareArrays<int64_t>("getInt64s", ::getInt64s, &referenceLibrary::getInt64s, handle, count, nullValues,
                                   nullStored);
            break;
        }
    }

    // One body for the four array calls. The library's function and the model's member function
    // take the same parameters, so the element type and the two pointers are all that differ.
    template <typename Value>
    void compareArrays(const char* call, int32_t (*library)(int32_t, Value*, int32_t, int32_t*),
                       int32_t (referenceLibrary::*model)(int32_t, Value*, int32_t, int32_t*), int32_t handle,
                       int32_t count, bool nullValues, bool nullStored)
    {
        // Exactly the room the call is told of, so that a write past it is
        // caught by the address checker; the values not stored must stay.
        const std::size_t room = count > 0 ? static_cast<std::size_t>(count) : 1;
        auto libraryValues = std::make_unique<Value[]>(room);
        auto modelValues = std::make_unique<Value[]>(room);
        for (std::size_t i = 0; i < room; ++i) {
            // The same filler on both sides lets the final comparison cover the whole room:
            // elements beyond those stored must still be equal, also after a call that failed part
            // of the way.
            libraryValues[i] = modelValues[i] = static_cast<Value>(-77);
        }
        int32_t libraryStored = -5;
        int32_t modelStored = -5;
        const int32_t got =
            library(handle, nullValues ? nullptr : libraryValues.get(), count, nullStored ? nullptr : &libraryStored);
        const int32_t expected = (m_Model.*model)(handle, nullValues ? nullptr : modelValues.get(), count,
                                                  nullStored ? nullptr : &modelStored);
        if (got != expected) {
            mismatch(call, "result");
        }
        // With a null `stored` both variables keep their -5 and agree, so this check needs no
        // special case.
        if (libraryStored != modelStored) {
            mismatch(call, "stored");
        }
        if (std::memcmp(libraryValues.get(), modelValues.get(), room * sizeof(Value)) != 0) {
            mismatch(call, "values");
        }
    }

    // Leaves the library as a fresh load has it, for the next input.
    void closeEverything()
    {
        // Takes in slots that are already closed, where both sides must report the same failure.
        for (std::size_t slot = 0; slot < m_Model.slotCount(); ++slot) {
            close(static_cast<int32_t>(slot));
        }
        // Must come before the two resets below, which change the library's state but not the
        // model's.
        compareMessages("closing every slot");
        // Closing files does not by itself shrink the table to nothing, as slots are also counted
        // when closed. The next input's model starts with none, so the table has to be emptied for
        // handles to match again.
        tokenfile::fileTable.clear();
        // The length counts wide characters, with one more for the terminator. A message left here
        // would differ from the next model's at the first comparison.
        std::wmemset(tokenfile::errorBuffer, L'\0', tokenfile::errorLimit + 1);
    }

    // Not owned; the model must outlive the session.
    referenceLibrary& m_Model;
};

} // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A writable array and not a pointer to a literal, because mkdtemp replaces the six X's in
    // place with the name it chose.
    char folder[] = "/tmp/tokenfile-fuzz-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    scratchFolder = folder;
    inputPath = scratchFolder + "/input.txt";
    // Registered once the folder exists and both paths are set, as the handler uses them.
    std::atexit(removeScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    constexpr std::size_t headerLength = 3;
    if (size < headerLength) {
        return 0;
    }
    // The low byte comes first: 0x05 and 0x01 give 5 + 256 = 261.
    std::size_t contentLength = data[0] | (std::size_t{data[1]} << 8);
    // A length beyond the input is cut to what is there, leaving no bytes for calls; the session
    // then just compares and resets the empty state. It also keeps the subtraction for `calls`
    // below from wrapping around.
    if (contentLength > size - headerLength) {
        contentLength = size - headerLength;
    }
    std::string content;
    constexpr uint8_t firstPadding = 0xF0;
    constexpr uint8_t firstMark = 0xE0;
    const std::string_view given(reinterpret_cast<const char*>(data + headerLength), contentLength);
    if (data[2] >= firstPadding) {
        // 0xF0 gives 1 and 0xFF gives 16, so the content begins 1 to 16 bytes before the block's
        // end and any longer content crosses it.
        const std::size_t shortBy = std::size_t{data[2]} - (firstPadding - 1);
        content.assign(tokenfile::inputStream::blockSize - shortBy, ' ');
        content.append(given);
    } else if (data[2] >= firstMark && data[2] < firstMark + 8) {
        static const char* const marks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
        const unsigned mark = data[2] & 3;
        content = marks[mark];
        if ((data[2] & 4) != 0) {
            for (const char byte : given) {
                // The byte 0x41 becomes 41 00, or 00 41 after the big-endian mark. Without a mark,
                // or after the UTF-8 one, the order is little-endian too.
                content += mark == 3 ? '\0' : byte;
                content += mark == 3 ? byte : '\0';
            }
        } else {
            content.append(given);
        }
    } else {
        content.append(given);
    }

    // "wb" empties the file of the previous input. The result of fclose counts as well, since
    // buffered bytes may not be written until then, and the library must find the same bytes that
    // the model is given.
    std::FILE* file = std::fopen(inputPath.c_str(), "wb");
    if (file == nullptr || std::fwrite(content.data(), 1, content.size(), file) != content.size()
        || std::fclose(file) != 0) {
        std::perror("writing the fuzz input file");
        std::abort();
    }

    referenceLibrary model(content);
    // The calls are whatever follows the content: with 20 bytes in all and a content of 5, they
    // start at byte 8 and are 12 bytes long.
    byteReader calls(data + headerLength + contentLength, size - headerLength - contentLength);
    session(model).run(calls);
    return 0;
}
