# Cross build of the 32-bit Windows DLL with MinGW-w64 (Debian's mingw-w64
# packages); the tests run under 32-bit Wine through cmake/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(TOKENFILE_MINGW_TRIPLE i686-w64-mingw32)
# SSE2, deliberately: every processor that runs a current 32-bit Windows has
# it, so the SSE2 paths of the 64-bit DLL build here too. -mfpmath=sse keeps
# double arithmetic in 64-bit registers, as on x64: the x87 unit's 80-bit
# intermediates would round twice and could change a converted real.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-w64-common.cmake)
