# Cross build of the 64-bit Windows DLL with MinGW-w64 (Debian's mingw-w64
# packages); the tests run under Wine through cmake/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOKENFILE_MINGW_TRIPLE x86_64-w64-mingw32)

include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-w64-common.cmake)
