#pragma once
// Many values in one call: a single reader called again and again on one
// record, so that an array call reads exactly as that many calls of the
// single reader in a row would, with its rules and its messages.

#include "readers/file_info.h"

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

} // namespace tokenfile
