#pragma once
// A plain model of the calls, kept apart from the library's code: the
// file's characters as each encoding decodes them, a vector of slots, and
// the reading rules written out one step at a time. The fuzz target runs it beside the
// library and compares every answer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tokenfile::model {

// The characters of a file read as UTF-8, and how the reading ends: at the
// end of the file, or at the first bytes that do not decode (a read error).
struct decodedText {
    std::u32string characters;
    bool endsInError = false;
};

decodedText decodeUtf8(std::string_view bytes);

// How an open decodes the file: openFileHandle's way (the mark decides, else
// UTF-8 as in the "C" locale on POSIX), or an encoding named.
enum class encoding { byMark, utf8, utf16, utf16le, utf16be, latin1 };

// The file's characters as `how` reads them: its byte-order mark, where
// `how` looks for one, is skipped.
decodedText decodeAs(std::string_view bytes, encoding how);

class referenceLibrary {
public:
    // `bytes` is what every successful open reads.
    explicit referenceLibrary(std::string bytes);

    // The model is told whether the open succeeds; it does not touch files.
    int32_t openFileHandle(const std::wstring& shownName, bool opens, int32_t* handle, encoding how = encoding::byMark);
    // `how` is the named encoding's meaning, none for a name of no encoding.
    int32_t openFileHandleWithEncoding(const std::wstring& shownName, const std::wstring& shownEncoding,
                                       std::optional<encoding> how, bool opens, int32_t* handle);
    int32_t closeFileHandle(int32_t handle);
    // `taken` receives the number of characters placed before the terminator.
    int32_t getLine(int32_t handle, wchar_t* buffer, int32_t size, int32_t* taken);
    int32_t getInt(int32_t handle, int32_t* value);
    int32_t getDouble(int32_t handle, double* value);
    int32_t lastErrorMessage(wchar_t* destination) const;
    // 1.2.0: the signed readers and where the reading stands.
    int32_t getReal(int32_t handle, double* value);
    int32_t getInt64(int32_t handle, int64_t* value);
    int32_t getPosition(int32_t handle, int64_t* line, int64_t* column);
    int32_t getEndOfData(int32_t handle, int32_t* atEnd);
    // The array calls: `count` single reads in a row, stopping at the first
    // that fails.
    int32_t getInts(int32_t handle, int32_t* values, int32_t count, int32_t* stored);
    int32_t getDoubles(int32_t handle, double* values, int32_t count, int32_t* stored);
    int32_t getReals(int32_t handle, double* values, int32_t count, int32_t* stored);
    int32_t getInt64s(int32_t handle, int64_t* values, int32_t count, int32_t* stored);

    // The UTF-8 calls. The model takes names as the wide text that the
    // library shows them by, as for the wide open; `taken` receives the
    // number of bytes placed before the terminator.
    int32_t openFileHandleUtf8(const std::wstring& shownName, const std::wstring& shownEncoding,
                               std::optional<encoding> how, bool opens, int32_t* handle);
    int32_t getLineUtf8(int32_t handle, char* buffer, int32_t size, int32_t* taken);
    int32_t lastErrorMessageUtf8(char* buffer, int32_t size) const;

    const std::wstring& message() const { return m_Message; }
    std::size_t slotCount() const { return m_Slots.size(); }
    std::size_t openCount() const;
    bool isOpen(std::size_t slot) const { return slot < m_Slots.size() && m_Slots[slot].has_value(); }

private:
    struct reader {
        const decodedText* text = nullptr;
        std::size_t position = 0;
        bool eof = false;
        bool error = false;
        // The line, and the characters taken on it.
        int64_t line = 1;
        int64_t column = 0;
    };

    // One character, or nothing once the end or an error has been met.
    std::optional<char32_t> take(reader& r) const;
    // The character take() would give, left in place; meeting the end or an
    // error is as take() meets it.
    std::optional<char32_t> peek(reader& r) const;
    // take() for the token calls, which count every take on the line, the
    // one that meets the end included.
    std::optional<char32_t> takeCounted(reader& r) const;
    // The token calls' start: the whitespace skipped, the indicators checked
    // before each character; nothing, with the message, once they are set.
    std::optional<std::optional<char32_t>> skipSpace(reader& r);
    reader* check(int32_t handle, const wchar_t* operation);
    void record(std::wstring text);
    template <typename Value, typename Single>
    int32_t readArray(const wchar_t* name, int32_t handle, Value* values, int32_t count, int32_t* stored,
                      Single single);

    // By encoding, in the order of its values.
    std::vector<decodedText> m_Texts;
    std::vector<std::optional<reader>> m_Slots;
    std::wstring m_Message;
};

} // namespace tokenfile::model
