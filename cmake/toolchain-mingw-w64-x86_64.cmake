# Cross build of the 64-bit Windows DLL with MinGW-w64 (Debian's mingw-w64
# packages); the tests run under Wine through cmake/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOKENFILE_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix thread model: GoogleTest needs the standard thread library.
set(CMAKE_C_COMPILER ${TOKENFILE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOKENFILE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TOKENFILE_MINGW_TRIPLE}-windres)

# Libraries, headers and packages come from the cross sysroot only, so that
# find_package() never picks up the build machine's own (Linux) GoogleTest.
set(CMAKE_FIND_ROOT_PATH /usr/${TOKENFILE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The GCC runtime (libgcc, libstdc++, winpthread) goes into every binary, so
# that tokenfile.dll and the test programs need only the system's own DLLs.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# One Wine prefix per build tree, created by the first program run.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${CMAKE_BINARY_DIR}/wine-prefix)
