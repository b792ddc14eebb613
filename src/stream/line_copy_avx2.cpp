// getLine's line copy with AVX2, out of line for the callers compiled for
// any processor (the choice by level in line_copy.h), chosen at run time by
// the level in use (avx2, the level of processors without AVX-512).

#include "stream/line_copy_avx2.h"

#if defined(TOKENFILE_WIDE_PATHS)

namespace tokenfile::stream {

TOKENFILE_TARGET_AVX2 [[gnu::flatten]] std::size_t copyAvx2(wchar_t* out, const unsigned char* in, std::size_t count,
                                                            bool decodes) noexcept
{
    if (count < 32) {
        return copySse2(out, in, count, decodes);
    }
    return copyAvx2Steps(out, in, count, decodes);
}

} // namespace tokenfile::stream
#endif
