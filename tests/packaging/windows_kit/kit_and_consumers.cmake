# Run by CTest with -DSTEP=...:
#   package         make the zip with CPack into a scratch folder, unpack it and
#                   check what it holds: the file list, a stripped DLL with a
#                   debug link that imports only KERNEL32 and msvcrt and
#                   exports the listed calls, its debug information apart
#   version         read the packaged DLL's version resource under Wine
#   debugger        let gdb load the packaged DLL and find, through the debug
#                   link, the lines of the calls and the trace switch
#   find_package    build a MinGW CMake project against the unpacked kit
#   static          build the C++ and the C consumer against the kit's
#                   libtokenfile.a (tokenfile::tokenfile_static), and the C
#                   one with the compiler alone; they run with no DLL
#   default_compilers  link a C and a C++ host statically against the kit's
#                   libtokenfile.a with Debian's default MinGW-w64 compilers
#                   (the win32 thread model), the C one with the flags of
#                   the kit's tokenfile.pc alone; they run, and import no
#                   DLL but the system's
#   def_import_library  make an import library from the kit's .def with a
#                   plain dlltool -d and build and run a host against it
#   import_library  build a C program against the kit's import library with
#                   the compiler alone, as the README says
#   msvc            build a program of the MSVC ABI with clang and lld-link
#                   against lib/tokenfile.lib
#   ucrt_locale     the same for a host on ucrtbase.dll that sets its locale
#   other_bitness   configure a consumer of the other bitness (OTHER_TOOLCHAIN_FILE)
#                   against the kit's CMake package, which must refuse it
# The consumers run under Wine with the packaged DLL copied next to them.
# Other variables: BUILD_DIR, SOURCE_DIR, WORK_DIR, VERSION, CPACK, OBJDUMP,
# EMULATOR, VERSION_READER, GDB, NM, GENERATOR, MAKE_PROGRAM, TOOLCHAIN_FILE,
# C_COMPILER, CLANG, LLD_LINK, DLLTOOL, GNU_DLLTOOL, MINGW_TRIPLE, PKG_CONFIG,
# MINGW_INCLUDE; and for the kit's
# bitness KIT_SYSTEM (win64, win32), CLANG_TARGET and DLLTOOL_MACHINE (the
# machine of the hosts' system import libraries).

cmake_minimum_required(VERSION 3.21)

set(kit "${WORK_DIR}/unpacked/tokenfile-${VERSION}-${KIT_SYSTEM}")
set(dll "${kit}/bin/tokenfile.dll")

# The consumers under tests/packaging/install, their sample and what they print for it.
include("${CMAKE_CURRENT_LIST_DIR}/../install/consumer_sample.cmake")

# A macro, so that its return() ends the script: the test counts as skipped.
# CI installs every tool, so there a missing one is a failure.
macro(skip_without tool path)
    if("${path}" STREQUAL "" OR "${path}" MATCHES "-NOTFOUND$")
        if("$ENV{CI}")
            message(FATAL_ERROR "${tool} not found")
        endif()
        message(STATUS "skipped: ${tool} not found")
        return()
    endif()
endmacro()

# Puts the packaged DLL next to the program, where Windows looks first.
function(place_dll_next_to program)
    get_filename_component(folder "${program}" DIRECTORY)
    file(COPY "${dll}" DESTINATION "${folder}")
endfunction()

# Runs the program in its own folder on the sample and compares its output.
function(expect_consumer_output program)
    get_filename_component(folder "${program}" DIRECTORY)
    file(WRITE "${folder}/sample.txt" "${consumer_sample_text}")
    execute_process(COMMAND ${EMULATOR} "${program}" sample.txt
        WORKING_DIRECTORY "${folder}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    # Text-mode output ends its lines in CR LF.
    string(REPLACE "\r\n" "\n" output "${output}")
    if(NOT result EQUAL 0 OR NOT output STREQUAL expected_output)
        message(FATAL_ERROR "${program} exited with ${result}\nprinted:\n${output}${errors}\nexpected:\n${expected_output}")
    endif()
endfunction()

if(STEP STREQUAL "package")
    file(REMOVE_RECURSE "${WORK_DIR}")
    run("${CPACK}" -G ZIP --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK_DIR}/cpack")
    set(zip "${WORK_DIR}/cpack/tokenfile-${VERSION}-${KIT_SYSTEM}.zip")
    if(NOT EXISTS "${zip}")
        file(GLOB made RELATIVE "${WORK_DIR}/cpack" "${WORK_DIR}/cpack/*")
        message(FATAL_ERROR "no tokenfile-${VERSION}-${KIT_SYSTEM}.zip; CPack made: ${made}")
    endif()
    file(ARCHIVE_EXTRACT INPUT "${zip}" DESTINATION "${WORK_DIR}/unpacked")

    file(GLOB_RECURSE files RELATIVE "${kit}" "${kit}/*")
    list(SORT files)
    set(expected_files
        CHANGELOG.md
        LICENSE
        README.md
        bin/tokenfile.dll
        bin/tokenfile.dll.debug
        include/tokenfile.h
        lib/cmake/tokenfile/tokenfileConfig.cmake
        lib/cmake/tokenfile/tokenfileConfigVersion.cmake
        lib/cmake/tokenfile/tokenfileTargets-relwithdebinfo.cmake
        lib/cmake/tokenfile/tokenfileTargets.cmake
        lib/libtokenfile.a
        lib/libtokenfile.dll.a
        lib/pkgconfig/tokenfile.pc
        lib/tokenfile.def
        lib/tokenfile.lib)
    # The README's pages.
    file(GLOB pages RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/doc/*.md")
    list(APPEND expected_files ${pages})
    list(SORT expected_files)
    if(NOT files STREQUAL expected_files)
        list(JOIN files "\n  " got)
        list(JOIN expected_files "\n  " want)
        message(FATAL_ERROR "the kit holds\n  ${got}\nexpected\n  ${want}")
    endif()

    # Stripped: no debug sections and no symbol table, but a debug link.
    execute_process(COMMAND "${OBJDUMP}" -h "${dll}" OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
    if(sections MATCHES "\\.debug_" OR NOT sections MATCHES "\\.gnu_debuglink")
        message(FATAL_ERROR "bin/tokenfile.dll is not stripped with a debug link:\n${sections}")
    endif()
    execute_process(COMMAND "${OBJDUMP}" -t "${dll}" OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    if(NOT symbols MATCHES "no symbols")
        message(FATAL_ERROR "bin/tokenfile.dll keeps a symbol table:\n${symbols}")
    endif()
    execute_process(COMMAND "${OBJDUMP}" -h "${dll}.debug" OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
    if(NOT sections MATCHES "\\.debug_info")
        message(FATAL_ERROR "bin/tokenfile.dll.debug holds no debug information:\n${sections}")
    endif()

    # The exports and imports of the DLL as packaged: only the system's
    # KERNEL32 and msvcrt.
    run("${CMAKE_COMMAND}" "-DOBJDUMP=${OBJDUMP}" "-DDLL=${dll}"
        -P "${SOURCE_DIR}/cmake/checks/check_dll_interface.cmake")

elseif(STEP STREQUAL "version")
    execute_process(COMMAND ${EMULATOR} "${VERSION_READER}" "${dll}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    string(REPLACE "\r\n" "\n" output "${output}")
    file(STRINGS "${SOURCE_DIR}/LICENSE" copyright REGEX "^Copyright " LIMIT_COUNT 1)
    set(expected "fixed file version: ${VERSION}.0
fixed product version: ${VERSION}.0
file type: DLL
FileVersion: ${VERSION}
ProductVersion: ${VERSION}
FileDescription: Sequential, token-level reading of plain text files through C calls
ProductName: tokenfile
LegalCopyright: ${copyright}
OriginalFilename: tokenfile.dll
")
    if(NOT result EQUAL 0 OR NOT output STREQUAL expected)
        message(FATAL_ERROR "version_reader exited with ${result}\nprinted:\n${output}${errors}\nexpected:\n${expected}")
    endif()

elseif(STEP STREQUAL "debugger")
    skip_without(gdb "${GDB}")
    # A developer turns the trace on from the debugger, so the switch's
    # debug entry must lead to the switch itself: the address it gives is
    # the one that holds the symbol.
    execute_process(COMMAND "${GDB}" -nx -batch
            -ex "info line getInt"
            -ex "info address traceEnabled"
            -ex "info symbol &traceEnabled"
            "${dll}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0
            OR NOT output MATCHES "Line [0-9]+ of \"[^\"]*exports\\.cpp\""
            OR NOT output MATCHES "Symbol \"traceEnabled\" is static storage at address 0x"
            OR NOT output MATCHES "tokenfile::traceEnabled in section \\.bss"
            OR output MATCHES "CRC mismatch")
        message(FATAL_ERROR "gdb did not find the calls and the trace switch through the debug link:\n${output}")
    endif()

elseif(STEP STREQUAL "find_package")
    set(build "${WORK_DIR}/find_package_build")
    file(REMOVE_RECURSE "${build}")
    set(options -G "${GENERATOR}" "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}"
        # The toolchain confines searches to the cross sysroot; the package's
        # folder, named outright, is taken as it is.
        "-Dtokenfile_DIR=${kit}/lib/cmake/tokenfile"
        "-DTOKENFILE_EXPECTED_VERSION=${VERSION}")
    if(MAKE_PROGRAM)
        list(APPEND options "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
    endif()
    run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/packaging/install/find_package_consumer" -B "${build}" ${options})
    run("${CMAKE_COMMAND}" --build "${build}" --target consumer)
    place_dll_next_to("${build}/consumer.exe")
    expect_consumer_output("${build}/consumer.exe")

elseif(STEP STREQUAL "static")
    run("${CMAKE_COMMAND}" "-DNM=${NM}" "-DARCHIVE=${kit}/lib/libtokenfile.a"
        -P "${SOURCE_DIR}/cmake/checks/check_static_library.cmake")
    set(options -G "${GENERATOR}" "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}"
        "-Dtokenfile_DIR=${kit}/lib/cmake/tokenfile" "-DTOKENFILE_EXPECTED_VERSION=${VERSION}"
        -DTOKENFILE_LINK_STATIC=ON)
    if(MAKE_PROGRAM)
        list(APPEND options "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
    endif()
    foreach(language CXX C)
        set(build "${WORK_DIR}/static_${language}_build")
        file(REMOVE_RECURSE "${build}")
        set(language_options)
        if(language STREQUAL "C")
            set(language_options -DTOKENFILE_C_CONSUMER=ON)
        endif()
        run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/packaging/install/find_package_consumer" -B "${build}"
            ${options} ${language_options})
        run("${CMAKE_COMMAND}" --build "${build}" --target consumer)
        expect_consumer_output("${build}/consumer.exe")
    endforeach()
    # The compiler alone: the archive by its name (-ltokenfile would take the
    # import library), TOKENFILE_STATIC, and the C++ runtime.
    set(build "${WORK_DIR}/static_compiler_build")
    file(REMOVE_RECURSE "${build}")
    file(MAKE_DIRECTORY "${build}")
    run("${C_COMPILER}" -std=c11 -Wall -Wextra -Werror -DTOKENFILE_STATIC -DTOKENFILE_EXPECT_STATIC
        "${SOURCE_DIR}/tests/packaging/install/pkg_config_consumer/consumer.c"
        "-I${kit}/include" "${kit}/lib/libtokenfile.a" -static -lstdc++ -o "${build}/consumer.exe")
    expect_consumer_output("${build}/consumer.exe")
    # A program that links the library exports nothing of it.
    execute_process(COMMAND "${OBJDUMP}" -p "${build}/consumer.exe" OUTPUT_VARIABLE headers)
    if(headers MATCHES "openFileHandle")
        message(FATAL_ERROR "consumer.exe exports or imports openFileHandle:\n${headers}")
    endif()

elseif(STEP STREQUAL "default_compilers")
    # Debian's plain <triple>-gcc and -g++ are the win32 thread model, whose
    # C++ runtime has no pthreads: the library's locks must be the system's.
    set(c_compiler "${MINGW_TRIPLE}-gcc")
    set(cxx_compiler "${MINGW_TRIPLE}-g++")
    find_program(default_c_compiler "${c_compiler}")
    skip_without("${c_compiler}" "${default_c_compiler}")
    skip_without(pkg-config "${PKG_CONFIG}")
    # What the kit's tokenfile.pc gives a static link, and nothing more.
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PKG_CONFIG_LIBDIR=${kit}/lib/pkgconfig"
            "${PKG_CONFIG}" --static --cflags --libs tokenfile
        RESULT_VARIABLE result OUTPUT_VARIABLE flags ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "pkg-config --static tokenfile failed: ${errors}")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(hosts)
    set(build "${WORK_DIR}/default_compilers_build")
    file(REMOVE_RECURSE "${build}")
    file(MAKE_DIRECTORY "${build}")
    run("${c_compiler}" -std=c11 -Wall -Wextra -Werror -DTOKENFILE_EXPECT_STATIC
        "${SOURCE_DIR}/tests/packaging/install/pkg_config_consumer/consumer.c" ${flags} -static
        -o "${build}/consumer.exe")
    list(APPEND hosts "${build}/consumer.exe")
    # tokenfile::tokenfile_static from C++, with a toolchain of the default
    # compilers that links programs statically.
    file(WRITE "${build}/toolchain.cmake" "set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${c_compiler})
set(CMAKE_CXX_COMPILER ${cxx_compiler})
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
")
    set(options -G "${GENERATOR}" "-DCMAKE_TOOLCHAIN_FILE=${build}/toolchain.cmake"
        "-Dtokenfile_DIR=${kit}/lib/cmake/tokenfile" "-DTOKENFILE_EXPECTED_VERSION=${VERSION}"
        -DTOKENFILE_LINK_STATIC=ON)
    if(MAKE_PROGRAM)
        list(APPEND options "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
    endif()
    run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/packaging/install/find_package_consumer"
        -B "${build}/cxx" ${options})
    run("${CMAKE_COMMAND}" --build "${build}/cxx" --target consumer)
    list(APPEND hosts "${build}/cxx/consumer.exe")
    foreach(host IN LISTS hosts)
        execute_process(COMMAND "${OBJDUMP}" -p "${host}" OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
        string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
        list(TRANSFORM imports REPLACE "DLL Name: " "")
        list(REMOVE_ITEM imports KERNEL32.dll msvcrt.dll)
        if(imports)
            message(FATAL_ERROR "${host} needs DLLs beside the system's: ${imports}")
        endif()
        # Its own folder holds no DLL, so only the system's can load.
        expect_consumer_output("${host}")
    endforeach()

elseif(STEP STREQUAL "def_import_library")
    # What a toolchain of its own does with the kit's .def: GNU dlltool with
    # no option but the files; on 64-bit LLVM's as well (LLVM before 19
    # reads the 32-bit file's "==" as an alias, so the 32-bit kit ships
    # tokenfile.lib for it).
    set(tools "${GNU_DLLTOOL}")
    if(KIT_SYSTEM STREQUAL "win64")
        list(APPEND tools "${DLLTOOL}")
    endif()
    set(index 0)
    foreach(tool IN LISTS tools)
        math(EXPR index "${index} + 1")
        set(build "${WORK_DIR}/def_import_library_build_${index}")
        file(REMOVE_RECURSE "${build}")
        file(MAKE_DIRECTORY "${build}")
        set(machine)
        if(tool MATCHES "llvm-dlltool")
            set(machine -m ${DLLTOOL_MACHINE})
        endif()
        run("${tool}" ${machine} -d "${kit}/lib/tokenfile.def" -l "${build}/libtokenfile_from_def.a")
        run("${C_COMPILER}" -std=c11 -Wall -Wextra -Werror
            "${SOURCE_DIR}/tests/packaging/install/pkg_config_consumer/consumer.c"
            "-I${kit}/include" "${build}/libtokenfile_from_def.a" -o "${build}/consumer.exe")
        place_dll_next_to("${build}/consumer.exe")
        expect_consumer_output("${build}/consumer.exe")
    endforeach()

elseif(STEP STREQUAL "import_library")
    set(build "${WORK_DIR}/import_library_build")
    file(REMOVE_RECURSE "${build}")
    file(MAKE_DIRECTORY "${build}")
    run("${C_COMPILER}" -std=c11 -Wall -Wextra -Werror
        "${SOURCE_DIR}/tests/packaging/install/pkg_config_consumer/consumer.c"
        "-I${kit}/include" "-L${kit}/lib" -ltokenfile -o "${build}/consumer.exe")
    place_dll_next_to("${build}/consumer.exe")
    expect_consumer_output("${build}/consumer.exe")

elseif(STEP STREQUAL "msvc" OR STEP STREQUAL "ucrt_locale")
    skip_without(clang "${CLANG}")
    skip_without(lld-link "${LLD_LINK}")
    set(build "${WORK_DIR}/${STEP}_build")
    file(REMOVE_RECURSE "${build}")
    file(MAKE_DIRECTORY "${build}")
    # The few system calls the hosts make, as import libraries of their own;
    # 32-bit KERNEL32's are __stdcall, named with their argument bytes, and
    # imported by their plain names (-k).
    set(dlltool_options -m ${DLLTOOL_MACHINE})
    if(KIT_SYSTEM STREQUAL "win32")
        list(APPEND dlltool_options -k)
        set(exit_process ExitProcess@4)
        set(get_module_handle GetModuleHandleW@4)
        set(get_proc_address GetProcAddress@8)
    else()
        set(exit_process ExitProcess)
        set(get_module_handle GetModuleHandleW)
        set(get_proc_address GetProcAddress)
    endif()
    file(WRITE "${build}/kernel32.def"
        "LIBRARY KERNEL32.dll\nEXPORTS\n    ${exit_process}\n    ${get_module_handle}\n    ${get_proc_address}\n")
    file(WRITE "${build}/ucrtbase.def" "LIBRARY ucrtbase.dll\nEXPORTS\n    setlocale\n")
    set(libraries "${kit}/lib/tokenfile.lib" "${build}/kernel32.lib")
    run("${DLLTOOL}" ${dlltool_options} -d "${build}/kernel32.def" -l "${build}/kernel32.lib")
    if(STEP STREQUAL "msvc")
        set(host msvc_host)
        file(WRITE "${build}/msvc_host_fixture.txt" "12 3.5\nrest\n")
    else()
        set(host ucrt_locale_host)
        string(ASCII 128 byte)
        file(WRITE "${build}/locale_fixture.txt" "${byte}\n")
        run("${DLLTOOL}" ${dlltool_options} -d "${build}/ucrtbase.def" -l "${build}/ucrtbase.lib")
        list(APPEND libraries "${build}/ucrtbase.lib")
    endif()
    # No Windows SDK here: MinGW's headers stand in for its wchar.h.
    run("${CLANG}" --target=${CLANG_TARGET} -ffreestanding -O2 -Wall -Wextra -Werror
        "-I${kit}/include" -isystem "${MINGW_INCLUDE}"
        -c "${SOURCE_DIR}/tests/packaging/windows_kit/${host}.c" -o "${build}/${host}.obj")
    run("${LLD_LINK}" -nologo -entry:hostMain -subsystem:console -nodefaultlib
        "${build}/${host}.obj" ${libraries} "-out:${build}/${host}.exe")
    place_dll_next_to("${build}/${host}.exe")
    execute_process(COMMAND ${EMULATOR} "${build}/${host}.exe"
        WORKING_DIRECTORY "${build}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${host}.exe exited with ${result} (the number of its first failed check)\n${output}")
    endif()

elseif(STEP STREQUAL "other_bitness")
    # CMake's package version file compares the pointer size of the kit with
    # that of the project looking for it, and calls the kit unsuitable.
    set(build "${WORK_DIR}/other_bitness_build")
    file(REMOVE_RECURSE "${build}")
    set(options -G "${GENERATOR}" "-DCMAKE_TOOLCHAIN_FILE=${OTHER_TOOLCHAIN_FILE}"
        "-Dtokenfile_DIR=${kit}/lib/cmake/tokenfile" "-DTOKENFILE_EXPECTED_VERSION=${VERSION}"
        -DTOKENFILE_C_CONSUMER=ON)
    if(MAKE_PROGRAM)
        list(APPEND options "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/packaging/install/find_package_consumer"
            -B "${build}" ${options}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(KIT_SYSTEM STREQUAL "win32")
        set(kit_bits 32bit)
    else()
        set(kit_bits 64bit)
    endif()
    if(result EQUAL 0 OR NOT output MATCHES "version: ${VERSION} \\(${kit_bits}\\)")
        message(FATAL_ERROR "a consumer of the other bitness was not refused as such (${result}):\n${output}")
    endif()

else()
    message(FATAL_ERROR "unknown STEP '${STEP}'")
endif()
