# The bindings' packages, made by `--target package` beside the others
# (cmake/bindings/make_packages.cmake, a CPack post-build script):
#   tokenfile-<version>.tgz      the Node package, as `npm pack` makes it
#   Tokenfile.<version>.nupkg    the .NET package: the managed assembly
#                                (built with Mono's mcs) under lib/net45/, and
#                                the native library where .NET looks for it:
#                                runtimes/linux-x64/native/libtokenfile.so,
#                                and, when TOKENFILE_NUPKG_WIN64_DLL and
#                                TOKENFILE_NUPKG_WIN32_DLL name the DLLs of
#                                the Windows builds, runtimes/win-x64/native/
#                                and runtimes/win-x86/native/tokenfile.dll
# Without npm or mcs that package is not made, and configure says why.

find_program(TOKENFILE_NPM npm)
find_program(TOKENFILE_MCS mcs)
set(TOKENFILE_NUPKG_WIN64_DLL "" CACHE FILEPATH "The 64-bit tokenfile.dll for the .nupkg (build-windows/bin)")
set(TOKENFILE_NUPKG_WIN32_DLL "" CACHE FILEPATH "The 32-bit tokenfile.dll for the .nupkg (build-windows32/bin)")
if(NOT TOKENFILE_NPM)
    message(STATUS "tokenfile: no npm package: npm was not found")
endif()
if(NOT TOKENFILE_MCS)
    message(STATUS "tokenfile: no .nupkg: Mono's C# compiler mcs was not found (Debian: mono-mcs)")
elseif(NOT TOKENFILE_NUPKG_WIN64_DLL OR NOT TOKENFILE_NUPKG_WIN32_DLL)
    message(STATUS "tokenfile: the .nupkg holds no Windows DLL: set TOKENFILE_NUPKG_WIN64_DLL and "
        "TOKENFILE_NUPKG_WIN32_DLL to those of the Windows builds")
endif()
# The Windows DLLs go in stripped, as the kits ship them.
find_program(TOKENFILE_MINGW64_STRIP x86_64-w64-mingw32-strip)
find_program(TOKENFILE_MINGW32_STRIP i686-w64-mingw32-strip)
set(CPACK_TOKENFILE_WIN64_STRIP "${TOKENFILE_MINGW64_STRIP}")
set(CPACK_TOKENFILE_WIN32_STRIP "${TOKENFILE_MINGW32_STRIP}")
set(CPACK_TOKENFILE_NPM "${TOKENFILE_NPM}")
set(CPACK_TOKENFILE_MCS "${TOKENFILE_MCS}")
set(CPACK_TOKENFILE_WIN64_DLL "${TOKENFILE_NUPKG_WIN64_DLL}")
set(CPACK_TOKENFILE_WIN32_DLL "${TOKENFILE_NUPKG_WIN32_DLL}")
set(CPACK_TOKENFILE_BINARY_DIR "${PROJECT_BINARY_DIR}")
set(CPACK_TOKENFILE_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_TOKENFILE_STRIP "${CMAKE_STRIP}")
list(APPEND CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/bindings/make_packages.cmake")
