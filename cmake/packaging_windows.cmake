# The Windows kit, tokenfile-<version>-win64.zip, or -win32.zip for the
# 32-bit DLL, made by `cmake --build --preset windows --target package`
# (--preset windows32). Beside what the install rules of install.cmake give
# (bin/tokenfile.dll, lib/libtokenfile.dll.a for MinGW, include/tokenfile.h,
# the CMake package, whose version file refuses a project of the other
# bitness) it holds:
#   bin/tokenfile.dll.debug   the DLL's debug information, which the installed
#                             DLL names in its debug link
#   lib/tokenfile.lib         an import library for MSVC-ABI linkers
#   lib/tokenfile.def         the module definition file, for other toolchains:
#                             a plain `dlltool -d` makes an import library
#                             from it (cmake/export_files.cmake)
#   LICENSE, README.md, CHANGELOG.md, doc/*.md (the README's pages)
# packaging.cmake includes this file for Windows builds, before include(CPack).
# A static build (BUILD_SHARED_LIBS=OFF) ships the library and the header
# without the DLL's parts.

install(FILES
    ${PROJECT_SOURCE_DIR}/LICENSE
    ${PROJECT_SOURCE_DIR}/README.md
    ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    DESTINATION . COMPONENT Runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/doc/ DESTINATION doc COMPONENT Runtime
    FILES_MATCHING PATTERN "*.md" PATTERN "man" EXCLUDE)

if(TOKENFILE_SHARED)
    # The MSVC import library is made from the module definition file, so
    # that it names exactly the exports the DLL has. llvm-dlltool writes the
    # short import format of Microsoft's own tools; GNU dlltool's long format
    # links as well.
    find_program(TOKENFILE_DLLTOOL
        NAMES llvm-dlltool-14 llvm-dlltool ${TOKENFILE_MINGW_TRIPLE}-dlltool ${CMAKE_DLLTOOL}
        DOC "dlltool that makes the MSVC import library tokenfile.lib"
        REQUIRED)
    set(tokenfile_def ${TOKENFILE_DEF_FILE})
    # 32-bit: the .def's _name@bytes symbols, imported by their plain names.
    if(TOKENFILE_STDCALL_EXPORTS)
        set(tokenfile_dlltool_machine -m i386 -k)
    else()
        set(tokenfile_dlltool_machine -m i386:x86-64)
    endif()
    set(tokenfile_msvc_implib ${PROJECT_BINARY_DIR}/msvc/tokenfile.lib)
    add_custom_command(OUTPUT ${tokenfile_msvc_implib}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/msvc
        COMMAND ${TOKENFILE_DLLTOOL} ${tokenfile_dlltool_machine} -d ${tokenfile_def} -l ${tokenfile_msvc_implib}
        DEPENDS ${tokenfile_def}
        COMMENT "Making the MSVC import library tokenfile.lib"
        VERBATIM)
    add_custom_target(tokenfile_msvc_import_library ALL DEPENDS ${tokenfile_msvc_implib})

    install(FILES ${tokenfile_msvc_implib} ${TOKENFILE_KIT_DEF_FILE}
        DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)

    # The installed DLL loses its debug information to tokenfile.dll.debug
    # next to it and keeps a debug link (name and checksum) to that file.
    # --strip-all also drops the symbol table, whose import entries
    # --strip-unneeded keeps. The debug information comes from the build
    # tree's DLL, which the tests load and which stays as linked: the
    # installed copy may already be stripped (CPACK_STRIP_FILES, or
    # `cmake --install --strip`).
    install(CODE "
        set(tokenfile_dll \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tokenfile.dll\")
        message(STATUS \"Splitting the debug information: \${tokenfile_dll}.debug\")
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --only-keep-debug
                \"$<TARGET_FILE:tokenfile>\" \"\${tokenfile_dll}.debug\"
            COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-all
                \"--add-gnu-debuglink=\${tokenfile_dll}.debug\" \"\${tokenfile_dll}\"
            COMMAND_ERROR_IS_FATAL ANY)
        " COMPONENT Runtime)
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_SYSTEM_NAME win32)
else()
    set(CPACK_SYSTEM_NAME win64)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
