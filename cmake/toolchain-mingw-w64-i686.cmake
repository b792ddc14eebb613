# Cross build of the 32-bit Windows DLL with MinGW-w64 (Debian's mingw-w64
# packages); the tests run under 32-bit Wine through cmake/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(TOKENFILE_MINGW_TRIPLE i686-w64-mingw32)
# SSE2, deliberately: every processor that runs a current 32-bit Windows has
# it, so the SSE2 paths of the 64-bit DLL build here too. -mfpmath=sse does
# double arithmetic in SSE2 registers, as x64 does, rather than in the x87
# unit, whose 80-bit intermediates round twice: the 32-bit DLL computes every
# double exactly as the 64-bit one.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-w64-common.cmake)
