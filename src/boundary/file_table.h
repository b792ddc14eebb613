#pragma once
// The process-wide handle table: slot i holds the record of handle i, or
// nothing once it is closed. Slots are never removed, so the table's size is
// the highest handle ever given out plus one.

#include "boundary/file_info.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tokenfile {

// Owning pointers, released only by closeFile(): when the library is
// unloaded the table's storage goes, but records still open stay untouched.
extern std::vector<fileInfo*> fileTable;

// Opens `fileName` into the lowest free slot; 1 and `*handle` written, or 0
// with the message recorded.
int32_t openFile(const wchar_t* fileName, int32_t* handle) noexcept;

// Empties the slot and destroys its record; 1, or 0 with the message.
int32_t closeFile(int32_t handle) noexcept;

// The slow half of checkedRecord(): the same check, recording the caller's
// message when it fails.
fileInfo* reportBadHandle(int32_t handle, const wchar_t* outOfRange, const wchar_t* invalid) noexcept;

// The record of `handle`, or nullptr after recording the caller's message
// for a handle out of range or for an empty slot. Inline, since every
// reading call makes this check.
inline fileInfo* checkedRecord(int32_t handle, const wchar_t* outOfRange, const wchar_t* invalid) noexcept
{
    if (handle >= 0 && static_cast<std::size_t>(handle) < fileTable.size()) {
        if (fileInfo* record = fileTable[static_cast<std::size_t>(handle)]) {
            return record;
        }
    }
    return reportBadHandle(handle, outOfRange, invalid);
}

} // namespace tokenfile
