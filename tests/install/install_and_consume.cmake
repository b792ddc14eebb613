# Run by CTest with -DSTEP=...:
#   install       install the build into a staging prefix, move the tree
#                 elsewhere (nothing may point back at the staging path) and
#                 check what it holds
#   find_package  build and run the CMake consumer against the moved tree
#   pkg_config    build and run the Makefile consumer against the moved tree
#   subproject    build and run the CMake consumer with the library's sources
#                 added as a subdirectory
# Other variables: BUILD_DIR, SOURCE_DIR, CONFIG, WORK_DIR, CONSUMERS_DIR, LIBDIR,
# INCLUDEDIR, VERSION, SOVERSION, GENERATOR, MAKE_PROGRAM, C_COMPILER,
# CXX_COMPILER, GNU_MAKE, PKG_CONFIG.

cmake_minimum_required(VERSION 3.21)

set(prefix "${WORK_DIR}/prefix")
set(sample "${WORK_DIR}/sample.txt")
set(expected_output [[line: numbers
int: 12
int: 7
int: 42
double: 3.25
double: 1000
error: Digit expected
error: File 0 already closed
]])

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${command}\nfailed (${result}):\n${output}")
    endif()
endfunction()

function(expect_consumer_output program)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${prefix}/${LIBDIR}" ${program} ${sample}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT result EQUAL 0 OR NOT output STREQUAL expected_output)
        message(FATAL_ERROR "${program} exited with ${result}\nprinted:\n${output}${errors}\nexpected:\n${expected_output}")
    endif()
endfunction()

if(STEP STREQUAL "install")
    set(staging "${WORK_DIR}/staging")
    file(REMOVE_RECURSE "${WORK_DIR}")
    run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --config "${CONFIG}" --prefix "${staging}")
    file(RENAME "${staging}" "${prefix}")
    file(WRITE "${sample}" "numbers\n12,7 42\n3.25 1e3\n")

    set(real_name "libtokenfile.so.${VERSION}")
    foreach(file
            "${INCLUDEDIR}/tokenfile.h"
            "${LIBDIR}/${real_name}"
            "${LIBDIR}/cmake/tokenfile/tokenfileConfig.cmake"
            "${LIBDIR}/cmake/tokenfile/tokenfileConfigVersion.cmake"
            "${LIBDIR}/cmake/tokenfile/tokenfileTargets.cmake"
            "${LIBDIR}/pkgconfig/tokenfile.pc")
        if(NOT EXISTS "${prefix}/${file}")
            message(FATAL_ERROR "not installed: ${file}")
        endif()
    endforeach()
    # The SONAME link for the loader, the plain name for the linker.
    foreach(link "libtokenfile.so.${SOVERSION}" "libtokenfile.so")
        if(NOT IS_SYMLINK "${prefix}/${LIBDIR}/${link}")
            message(FATAL_ERROR "not installed as a link: ${LIBDIR}/${link}")
        endif()
        file(REAL_PATH "${prefix}/${LIBDIR}/${link}" target)
        get_filename_component(target "${target}" NAME)
        if(NOT target STREQUAL real_name)
            message(FATAL_ERROR "${link} leads to ${target}, not ${real_name}")
        endif()
    endforeach()
    # The static core is for the tests only.
    file(GLOB_RECURSE stray RELATIVE "${prefix}" "${prefix}/*tokenfile_core*" "${prefix}/*.a")
    if(stray)
        message(FATAL_ERROR "installed but internal: ${stray}")
    endif()

elseif(STEP STREQUAL "find_package" OR STEP STREQUAL "subproject")
    set(build "${WORK_DIR}/${STEP}_build")
    file(REMOVE_RECURSE "${build}")
    set(options -G "${GENERATOR}" "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}")
    if(MAKE_PROGRAM)
        list(APPEND options "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
    endif()
    if(STEP STREQUAL "subproject")
        list(APPEND options "-DTOKENFILE_SOURCE_DIR=${SOURCE_DIR}")
    else()
        list(APPEND options "-DCMAKE_PREFIX_PATH=${prefix}" "-DTOKENFILE_EXPECTED_VERSION=${VERSION}")
    endif()
    run(${CMAKE_COMMAND} -S "${CONSUMERS_DIR}/find_package_consumer" -B "${build}" ${options})
    run(${CMAKE_COMMAND} --build "${build}" --target consumer --parallel 4)
    expect_consumer_output("${build}/consumer")

elseif(STEP STREQUAL "pkg_config")
    set(build "${WORK_DIR}/pkg_config_build")
    file(REMOVE_RECURSE "${build}")
    file(COPY "${CONSUMERS_DIR}/pkg_config_consumer/" DESTINATION "${build}")
    set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
    execute_process(COMMAND ${PKG_CONFIG} --modversion tokenfile
        OUTPUT_VARIABLE found_version OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR NOT found_version STREQUAL VERSION)
        message(FATAL_ERROR "pkg-config reports version '${found_version}', expected '${VERSION}'")
    endif()
    run(${GNU_MAKE} -C "${build}" "CC=${C_COMPILER}" "PKG_CONFIG=${PKG_CONFIG}")
    expect_consumer_output("${build}/consumer")

else()
    message(FATAL_ERROR "unknown STEP '${STEP}'")
endif()
