#pragma once
// Many values in one call: a single reader called again and again on one
// record, so that an array call reads exactly as that many calls of the
// single reader in a row would, with its rules and its messages; or, for
// the integer readers, their usual step in a loop that holds the cursor in
// registers, the single reader called for everything else.

#include "readers/file_info.h"
#include "readers/token_cursor.h"
#include "readers/token_rules.h"

#include <cstdint>

namespace tokenfile {

// Reads up to `count` values with `read`, one of fileInfo's token readers,
// into values[0] onwards, stopping at the first call that fails, which
// leaves the message, the position and the stream's indicators as it alone
// would. Writes the number stored to `*stored` and nothing past the values
// stored: each value goes through a local, since a failing reader may set
// its value (to 0 for a token that does not start). 1 when all `count`
// were read (also for a count of 0), else 0. The arguments are checked by
// the caller.
template <typename Value, int32_t (fileInfo::*read)(Value*) noexcept>
[[gnu::always_inline]] inline int32_t readValues(fileInfo& record, Value* values, int32_t count,
                                                 int32_t* stored) noexcept
{
    int32_t taken = 0;
    for (; taken < count; ++taken) {
        Value value;
        if ((record.*read)(&value) == 0) [[unlikely]] {
            break;
        }
        values[taken] = value;
    }
    *stored = taken;
    return taken == count ? 1 : 0;
}

// One call of the single reader `read`, out of line: the held loop below
// comes here for what is not its usual kind, and keeps its registers for
// the usual one.
template <typename Value, int32_t (fileInfo::*read)(Value*) noexcept>
[[gnu::noinline]] int32_t readOne(fileInfo& record, Value* value) noexcept
{
    return (record.*read)(value);
}

// readValues() for a reader whose usual token `Usual::take(start, take)`
// takes from the buffer: from `start`, a byte in the buffer, it gives
// `take(end, value)` the value and where the token ends past the ASCII
// character that ends it (consumed with it) and returns true, or returns
// false, having taken nothing, when no token of that kind starts there;
// the single reader `read` takes its usual tokens by the same step. The
// loop holds the cursor in locals across the usual tokens, and the blanks
// before them, which the buffer holds; anything else (the buffer's end, a
// token of another kind, a bad one, the end of the file, a read error) is
// one call of `read`, the cursor written back before it and taken up
// again after it. So each value is read as `read` reads it, and the loop
// stops where it stops.
template <typename Value, typename Usual, int32_t (fileInfo::*read)(Value*) noexcept>
[[gnu::always_inline]] inline int32_t readHeldValues(fileInfo& record, Value* values, int32_t count,
                                                     int32_t* stored) noexcept
{
    int32_t taken = 0;
    while (taken < count) {
        heldCursor cursor(record);
        while (taken < count) {
            const unsigned char* const start = cursor.next();
            if (start == cursor.limit()) {
                break;
            }
            const auto take = [&](const unsigned char* end, Value value) __attribute__((always_inline))
            {
                cursor.consumeToken(start, end);
                values[taken++] = value;
            };
            if (Usual::take(start, take)) [[likely]] {
                continue;
            }
            // A blank run before the next token, as the single reader
            // takes it from the buffer first; anything else is read by it.
            if (!isAsciiSpace(*start)) {
                break;
            }
            cursor.skipBufferedSpace();
        }
        cursor.store();
        if (taken == count) {
            break;
        }
        Value value;
        if (readOne<Value, read>(record, &value) == 0) {
            break;
        }
        values[taken++] = value;
    }
    *stored = taken;
    return taken == count ? 1 : 0;
}

} // namespace tokenfile
