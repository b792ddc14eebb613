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
// with the message recorded. `encoding` is the name that
// openFileHandleWithEncoding was given (its address, so that a null name
// differs from openFileHandle, which passes nullptr).
int32_t openFile(const wchar_t* fileName, int32_t* handle, const wchar_t* const* encoding = nullptr) noexcept;

// Empties the slot and destroys its record; 1, or 0 with the message.
int32_t closeFile(int32_t handle) noexcept;

// Whether `handle` names a slot of the table, empty or not. A negative
// handle is out of range as an unsigned number too, so one comparison
// does.
inline bool inRange(int32_t handle) noexcept
{
    return static_cast<std::uint32_t>(handle) < fileTable.size();
}

// The record of `handle`; nullptr for a handle out of range or an empty
// slot. Inline, since every reading call makes this check.
inline fileInfo* findRecord(int32_t handle) noexcept
{
    return inRange(handle) ? fileTable[static_cast<std::uint32_t>(handle)] : nullptr;
}

// Where findRecord() found nothing: records the caller's message for a
// handle out of range or for an empty slot; 0, the reading calls' result.
[[gnu::noinline]] int32_t rejectHandle(int32_t handle, const wchar_t* outOfRange, const wchar_t* invalid) noexcept;

} // namespace tokenfile
