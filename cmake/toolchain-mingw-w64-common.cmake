# What the 64-bit and 32-bit MinGW-w64 toolchain files share; each sets
# CMAKE_SYSTEM_PROCESSOR and TOKENFILE_MINGW_TRIPLE, then includes this file.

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
