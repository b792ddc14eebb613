# Run by CTest with -DSTEP=...:
#   install       install the build under DESTDIR into a staging folder with
#                 the prefix /opt/tokenfile, move the staging folder elsewhere
#                 (the CMake package must follow) and check what it holds
#   find_package  build and run the CMake consumer against the moved tree
#   pkg_config    build and run the Makefile consumer against the moved tree
#                 (pkg-config's sysroot stands for the move)
#   subproject    build and run the CMake consumer with the library's sources
#                 added as a subdirectory (the parent's warnings switch on)
#   no_googletest configure the sources without GoogleTest: a clear stop, or
#                 a library without tests
#   static        build the sources with BUILD_SHARED_LIBS=OFF, install them
#                 and build and run both consumers against the static library
#   package       configure the sources for /usr and make the packages
#   tarball       unpack the .tar.gz anywhere and build and run both consumers
#   deb           check the .deb's control fields and files, unpack it and
#                 build and run both consumers against its tree
#   lintian       run lintian on the .deb; fails on errors
# Other variables: BUILD_DIR, SOURCE_DIR, CONFIG, WORK_DIR, CONSUMERS_DIR, LIBDIR,
# INCLUDEDIR, MULTIARCH, VERSION, SOVERSION, GENERATOR, MAKE_PROGRAM,
# C_COMPILER, CXX_COMPILER, GNU_MAKE, PKG_CONFIG, DPKG_DEB, LINTIAN.

cmake_minimum_required(VERSION 3.21)

set(install_prefix /opt/tokenfile)
set(root "${WORK_DIR}/root")
set(prefix "${root}${install_prefix}")
set(sample "${WORK_DIR}/sample.txt")
set(package_build "${WORK_DIR}/package_build")
include("${CMAKE_CURRENT_LIST_DIR}/consumer_sample.cmake")

# Runs `program` on the sample with the loader also looking in `libdir`.
function(expect_consumer_output program libdir)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${libdir}" ${program} ${sample}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT result EQUAL 0 OR NOT output STREQUAL expected_output)
        message(FATAL_ERROR "${program} exited with ${result}\nprinted:\n${output}${errors}\nexpected:\n${expected_output}")
    endif()
endfunction()

function(require_files base)
    foreach(file IN LISTS ARGN)
        if(NOT EXISTS "${base}/${file}")
            message(FATAL_ERROR "not installed: ${file} (in ${base})")
        endif()
    endforeach()
endfunction()

# The SONAME link for the loader, the plain name for the linker.
function(require_library_links libdir)
    set(real_name "libtokenfile.so.${VERSION}")
    require_files("${libdir}" "${real_name}")
    foreach(link "libtokenfile.so.${SOVERSION}" "libtokenfile.so")
        if(NOT IS_SYMLINK "${libdir}/${link}")
            message(FATAL_ERROR "not installed as a link: ${libdir}/${link}")
        endif()
        file(REAL_PATH "${libdir}/${link}" target)
        get_filename_component(target "${target}" NAME)
        if(NOT target STREQUAL real_name)
            message(FATAL_ERROR "${link} leads to ${target}, not ${real_name}")
        endif()
    endforeach()
endfunction()

# Fails unless the pkg-config file under `libdir` names `expected` as its
# prefix.
function(require_pc_prefix libdir expected)
    file(STRINGS "${libdir}/pkgconfig/tokenfile.pc" line REGEX "^prefix=")
    if(NOT line STREQUAL "prefix=${expected}")
        message(FATAL_ERROR "tokenfile.pc has '${line}', expected 'prefix=${expected}'")
    endif()
endfunction()

# Builds and runs the CMake consumer with the package found under
# `package_prefix`; more arguments go to its configure step.
function(consume_with_find_package name package_prefix libdir)
    set(build "${WORK_DIR}/${name}_build")
    file(REMOVE_RECURSE "${build}")
    set(options -G "${GENERATOR}" "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}")
    if(MAKE_PROGRAM)
        list(APPEND options "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
    endif()
    if(package_prefix)
        list(APPEND options "-DCMAKE_PREFIX_PATH=${package_prefix}" "-DTOKENFILE_EXPECTED_VERSION=${VERSION}")
    endif()
    run(${CMAKE_COMMAND} -S "${CONSUMERS_DIR}/find_package_consumer" -B "${build}" ${options} ${ARGN})
    run(${CMAKE_COMMAND} --build "${build}" --target consumer --parallel 4)
    expect_consumer_output("${build}/consumer" "${libdir}")
endfunction()

# Builds and runs the Makefile consumer with tokenfile.pc from `pcdir`;
# `sysroot` is where a tree installed for another place stands now. More
# arguments go to make.
function(consume_with_pkg_config name pcdir sysroot libdir)
    set(build "${WORK_DIR}/${name}_build")
    file(REMOVE_RECURSE "${build}")
    file(COPY "${CONSUMERS_DIR}/pkg_config_consumer/" DESTINATION "${build}")
    # Only this tree's file; with a sysroot, /usr's folders are this tree's
    # too, so pkg-config must not drop them as the system's.
    set(ENV{PKG_CONFIG_LIBDIR} "${pcdir}")
    unset(ENV{PKG_CONFIG_PATH})
    if(sysroot)
        set(ENV{PKG_CONFIG_SYSROOT_DIR} "${sysroot}")
        set(ENV{PKG_CONFIG_ALLOW_SYSTEM_CFLAGS} 1)
        set(ENV{PKG_CONFIG_ALLOW_SYSTEM_LIBS} 1)
    endif()
    execute_process(COMMAND ${PKG_CONFIG} --modversion tokenfile
        OUTPUT_VARIABLE found_version OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR NOT found_version STREQUAL VERSION)
        message(FATAL_ERROR "pkg-config reports version '${found_version}', expected '${VERSION}'")
    endif()
    run(${GNU_MAKE} -C "${build}" "CC=${C_COMPILER}" "PKG_CONFIG=${PKG_CONFIG}" ${ARGN})
    expect_consumer_output("${build}/consumer" "${libdir}")
endfunction()

function(require_no_internal_files base)
    file(GLOB_RECURSE stray RELATIVE "${base}" "${base}/*tokenfile_core*" ${ARGN})
    if(stray)
        message(FATAL_ERROR "installed but internal: ${stray}")
    endif()
endfunction()

if(STEP STREQUAL "install")
    set(staging "${WORK_DIR}/staging")
    file(REMOVE_RECURSE "${WORK_DIR}")
    run(${CMAKE_COMMAND} -E env "DESTDIR=${staging}"
        ${CMAKE_COMMAND} --install "${BUILD_DIR}" --config "${CONFIG}" --prefix "${install_prefix}")
    file(RENAME "${staging}" "${root}")
    file(WRITE "${sample}" "${consumer_sample_text}")

    require_files("${prefix}"
        "${INCLUDEDIR}/tokenfile.h"
        "${LIBDIR}/cmake/tokenfile/tokenfileConfig.cmake"
        "${LIBDIR}/cmake/tokenfile/tokenfileConfigVersion.cmake"
        "${LIBDIR}/cmake/tokenfile/tokenfileTargets.cmake"
        "${LIBDIR}/pkgconfig/tokenfile.pc"
        share/doc/tokenfile/LICENSE)
    require_library_links("${prefix}/${LIBDIR}")
    # The static core is for the tests only.
    require_no_internal_files("${prefix}" "${prefix}/*.a")
    require_pc_prefix("${prefix}/${LIBDIR}" "${install_prefix}")
    # The header's folder, once.
    file(READ "${prefix}/${LIBDIR}/cmake/tokenfile/tokenfileTargets.cmake" targets)
    string(REGEX MATCH "INTERFACE_INCLUDE_DIRECTORIES \"([^\"]*)\"" found "${targets}")
    if(NOT CMAKE_MATCH_1 STREQUAL "\${_IMPORT_PREFIX}/${INCLUDEDIR}")
        message(FATAL_ERROR "the targets file gives the include folders '${CMAKE_MATCH_1}'")
    endif()

elseif(STEP STREQUAL "find_package")
    consume_with_find_package(find_package "${prefix}" "${prefix}/${LIBDIR}")

elseif(STEP STREQUAL "subproject")
    # A parent's setting of the switch never makes our warnings its errors.
    consume_with_find_package(subproject "" "" "-DTOKENFILE_SOURCE_DIR=${SOURCE_DIR}"
        -DTOKENFILE_WARNINGS_AS_ERRORS=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
    file(READ "${WORK_DIR}/subproject_build/compile_commands.json" commands)
    if(NOT commands MATCHES "tokenfile_objects" OR commands MATCHES "-Werror")
        message(FATAL_ERROR "the subproject's sources are compiled with -Werror:\n${commands}")
    endif()

elseif(STEP STREQUAL "no_googletest")
    # Without GoogleTest, configure stops with what to install or switch off;
    # with the switch off it succeeds.
    set(build "${WORK_DIR}/no_googletest_build")
    set(options -S "${SOURCE_DIR}" -B "${build}" -G "${GENERATOR}"
        "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
        "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "-DTOKENFILE_GTEST_SOURCE_DIR=${WORK_DIR}/no-such-folder")
    file(REMOVE_RECURSE "${build}")
    execute_process(COMMAND ${CMAKE_COMMAND} ${options}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    string(REGEX REPLACE "[ \n]+" " " text "${output}")
    if(result EQUAL 0 OR NOT text MATCHES "libgtest-dev" OR NOT text MATCHES "-DTOKENFILE_BUILD_TESTS=OFF")
        message(FATAL_ERROR "configure without GoogleTest exited with ${result}:\n${output}")
    endif()
    file(REMOVE_RECURSE "${build}")
    run(${CMAKE_COMMAND} ${options} -DTOKENFILE_BUILD_TESTS=OFF)

elseif(STEP STREQUAL "pkg_config")
    consume_with_pkg_config(pkg_config "${prefix}/${LIBDIR}/pkgconfig" "${root}" "${prefix}/${LIBDIR}")

elseif(STEP STREQUAL "static")
    set(build "${WORK_DIR}/static_library_build")
    set(static_root "${WORK_DIR}/static_root")
    set(static_prefix "${static_root}${install_prefix}")
    file(REMOVE_RECURSE "${build}" "${static_root}")
    run(${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${build}" -G "${GENERATOR}"
        "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
        "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" -DCMAKE_BUILD_TYPE=Release
        -DBUILD_SHARED_LIBS=OFF -DTOKENFILE_BUILD_TESTS=OFF -DTOKENFILE_BUILD_EXAMPLES=OFF
        -DTOKENFILE_BUILD_BENCH=OFF "-DCMAKE_INSTALL_PREFIX=${install_prefix}")
    run(${CMAKE_COMMAND} --build "${build}" --parallel 4)
    run(${CMAKE_COMMAND} -E env "DESTDIR=${static_root}" ${CMAKE_COMMAND} --install "${build}")
    require_files("${static_prefix}" "${LIBDIR}/libtokenfile.a" "${INCLUDEDIR}/tokenfile.h"
        share/doc/tokenfile/LICENSE)
    require_no_internal_files("${static_prefix}" "${static_prefix}/*.so*")
    # Link-time code would bind the users' links to our compiler's version.
    file(STRINGS "${static_prefix}/${LIBDIR}/libtokenfile.a" lto REGEX "\\.gnu\\.lto_" LIMIT_COUNT 1)
    if(lto)
        message(FATAL_ERROR "libtokenfile.a holds link-time (LTO) code")
    endif()
    # No shared library to load: the consumers run on what they linked.
    consume_with_find_package(static_find_package "${static_prefix}" "" -DTOKENFILE_EXPECT_STATIC=ON)
    # A C project has no C++ runtime of its own to link.
    consume_with_find_package(static_find_package_c "${static_prefix}" ""
        -DTOKENFILE_EXPECT_STATIC=ON -DTOKENFILE_C_CONSUMER=ON)
    consume_with_pkg_config(static_pkg_config "${static_prefix}/${LIBDIR}/pkgconfig" "${static_root}" ""
        "CPPFLAGS=-DTOKENFILE_EXPECT_STATIC")

elseif(STEP STREQUAL "package")
    file(REMOVE_RECURSE "${package_build}")
    run(${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${package_build}" -G "${GENERATOR}"
        "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
        "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr
        -DTOKENFILE_BUILD_TESTS=OFF -DTOKENFILE_BUILD_EXAMPLES=OFF -DTOKENFILE_BUILD_BENCH=OFF)
    run(${CMAKE_COMMAND} --build "${package_build}" --target package --parallel 4)

elseif(STEP STREQUAL "tarball")
    set(unpacked "${WORK_DIR}/tarball_root")
    file(REMOVE_RECURSE "${unpacked}")
    file(MAKE_DIRECTORY "${unpacked}")
    run(${CMAKE_COMMAND} -E chdir "${unpacked}"
        ${CMAKE_COMMAND} -E tar xzf "${package_build}/tokenfile-${VERSION}-Linux.tar.gz")
    set(tree "${unpacked}/tokenfile-${VERSION}-Linux")
    set(libdir "${tree}/lib/${MULTIARCH}")
    require_library_links("${libdir}")
    require_files("${tree}" include/tokenfile.h share/doc/tokenfile/copyright)
    consume_with_find_package(tarball_find_package "${tree}" "${libdir}")
    consume_with_pkg_config(tarball_pkg_config "${libdir}/pkgconfig" "" "${libdir}")

elseif(STEP STREQUAL "deb")
    file(GLOB deb "${package_build}/tokenfile_${VERSION}_*.deb")
    execute_process(COMMAND dpkg --print-architecture
        OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT deb STREQUAL "${package_build}/tokenfile_${VERSION}_${arch}.deb")
        message(FATAL_ERROR "expected one .deb for ${arch}, found '${deb}'")
    endif()
    foreach(field Package Version Architecture Depends)
        execute_process(COMMAND ${DPKG_DEB} --field "${deb}" ${field}
            OUTPUT_VARIABLE ${field} OUTPUT_STRIP_TRAILING_WHITESPACE)
    endforeach()
    if(NOT Package STREQUAL "tokenfile" OR NOT Version STREQUAL VERSION OR NOT Architecture STREQUAL arch)
        message(FATAL_ERROR "control fields: Package '${Package}' Version '${Version}' Architecture '${Architecture}'")
    endif()
    # Computed from what the library links: the C and C++ runtimes.
    if(NOT Depends MATCHES "(^|, )libc6 \\(>= [0-9.]+\\)" OR NOT Depends MATCHES "libstdc\\+\\+6")
        message(FATAL_ERROR "Depends '${Depends}' lacks the C or C++ runtime")
    endif()

    set(unpacked "${WORK_DIR}/deb_root")
    file(REMOVE_RECURSE "${unpacked}")
    run(${DPKG_DEB} --extract "${deb}" "${unpacked}")
    set(libdir "${unpacked}/usr/lib/${MULTIARCH}")
    require_library_links("${libdir}")
    require_files("${unpacked}/usr"
        include/tokenfile.h
        lib/${MULTIARCH}/cmake/tokenfile/tokenfileConfig.cmake
        share/doc/tokenfile/changelog.gz)
    require_pc_prefix("${libdir}" "/usr")
    file(STRINGS "${unpacked}/usr/share/doc/tokenfile/copyright" format LIMIT_COUNT 1)
    if(NOT format STREQUAL "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        message(FATAL_ERROR "copyright is not in Debian's machine-readable format: ${format}")
    endif()
    consume_with_find_package(deb_find_package "${unpacked}/usr" "${libdir}")
    consume_with_pkg_config(deb_pkg_config "${libdir}/pkgconfig" "${unpacked}" "${libdir}")

elseif(STEP STREQUAL "lintian")
    file(GLOB deb "${package_build}/tokenfile_${VERSION}_*.deb")
    execute_process(COMMAND ${LINTIAN} --fail-on error --pedantic "${deb}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    message("${output}")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "lintian failed (${result}) on ${deb}")
    endif()

else()
    message(FATAL_ERROR "unknown STEP '${STEP}'")
endif()
