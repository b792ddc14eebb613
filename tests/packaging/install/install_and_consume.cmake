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
#   static_shared build and run both consumers against the static library
#                 that the shared build installs beside the shared one
#   removal       install the .debs into a scratch root with its own dpkg
#                 database, remove them with dpkg -r and find nothing left
#   lintian       run lintian on the .debs; fails on errors, warnings and
#                 the hardening tags (of no fortified calls only without one)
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

# What every install tree holds beside the libraries: the documents, the
# manual pages (one a call) and the examples' sources.
set(documents share/doc/tokenfile/LICENSE share/doc/tokenfile/README.md share/doc/tokenfile/CHANGELOG.md)
file(GLOB pages RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/doc/*.md")
list(TRANSFORM pages PREPEND share/doc/tokenfile/)
list(APPEND documents ${pages})
include("${SOURCE_DIR}/cmake/exports.cmake")
set(man_pages share/man/man3/tokenfile.3)
foreach(call IN LISTS TOKENFILE_EXPORTS)
    list(APPEND man_pages share/man/man3/${call}.3)
endforeach()
set(examples share/doc/tokenfile/examples/tokenfile_example.c
    share/doc/tokenfile/examples/tokenfile_linked_example.c share/doc/tokenfile/examples/sample.txt)

# The static library offers the calls and nothing else of ours: besides
# them its one object defines as global only the standard library's template
# code (C++ names in std), which must stay mergeable with the program's.
function(require_static_library_interface archive)
    execute_process(COMMAND ${CMAKE_COMMAND} -DNM=nm "-DARCHIVE=${archive}"
            -P "${SOURCE_DIR}/cmake/checks/check_static_library.cmake"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${output}")
    endif()
endfunction()

# Both consumers, C++ and C, with find_package's tokenfile::tokenfile_static,
# and the C one with `pkg-config --static` in a fully static program.
function(consume_static_library name package_prefix pcdir sysroot)
    consume_with_find_package(${name}_find_package "${package_prefix}" "" -DTOKENFILE_LINK_STATIC=ON)
    consume_with_find_package(${name}_find_package_c "${package_prefix}" ""
        -DTOKENFILE_LINK_STATIC=ON -DTOKENFILE_C_CONSUMER=ON)
    consume_with_pkg_config(${name}_pkg_config "${pcdir}" "${sysroot}" "" "PKG_CONFIG_FLAGS=--static" "LDFLAGS=-static")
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
        "${LIBDIR}/libtokenfile.a"
        ${documents} ${man_pages} ${examples})
    require_library_links("${prefix}/${LIBDIR}")
    # The static core is for the tests only.
    require_no_internal_files("${prefix}")
    require_static_library_interface("${prefix}/${LIBDIR}/libtokenfile.a")
    require_pc_prefix("${prefix}/${LIBDIR}" "${install_prefix}")
    # The header's folder, once.
    file(READ "${prefix}/${LIBDIR}/cmake/tokenfile/tokenfileTargets.cmake" targets)
    string(REGEX MATCH "INTERFACE_INCLUDE_DIRECTORIES \"([^\"]*)\"" found "${targets}")
    if(NOT CMAKE_MATCH_1 STREQUAL "\${_IMPORT_PREFIX}/${INCLUDEDIR}")
        message(FATAL_ERROR "the targets file gives the include folders '${CMAKE_MATCH_1}'")
    endif()

elseif(STEP STREQUAL "find_package")
    consume_with_find_package(find_package "${prefix}" "${prefix}/${LIBDIR}")

elseif(STEP STREQUAL "static_shared")
    consume_static_library(static_shared "${prefix}" "${prefix}/${LIBDIR}/pkgconfig" "${root}")
    # The C library shared and ours static, as the README's Makefile says:
    # beside the shared library, -ltokenfile is the shared one, so the
    # archive goes by its name. It runs with no path to the shared one.
    consume_with_pkg_config(static_shared_libc "${prefix}/${LIBDIR}/pkgconfig" "${root}" ""
        "LDLIBS=-L${prefix}/${LIBDIR} -l:libtokenfile.a -lstdc++ -lm")
    execute_process(COMMAND readelf -d "${WORK_DIR}/static_shared_libc_build/consumer" OUTPUT_VARIABLE dynamic)
    if(dynamic MATCHES "libtokenfile" OR NOT dynamic MATCHES "libc\\.so")
        message(FATAL_ERROR "the consumer does not link libtokenfile.a beside a shared C library:\n${dynamic}")
    endif()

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
    require_files("${static_prefix}" "${LIBDIR}/libtokenfile.a" "${INCLUDEDIR}/tokenfile.h" ${documents})
    require_no_internal_files("${static_prefix}" "${static_prefix}/*.so*")
    require_static_library_interface("${static_prefix}/${LIBDIR}/libtokenfile.a")
    # No shared library to load: the consumers run on what they linked.
    consume_with_find_package(static_find_package "${static_prefix}" "" -DTOKENFILE_EXPECT_STATIC=ON)
    # A C project has no C++ runtime of its own to link.
    consume_with_find_package(static_find_package_c "${static_prefix}" ""
        -DTOKENFILE_EXPECT_STATIC=ON -DTOKENFILE_C_CONSUMER=ON)
    consume_with_pkg_config(static_pkg_config "${static_prefix}/${LIBDIR}/pkgconfig" "${static_root}" ""
        "CPPFLAGS=-DTOKENFILE_EXPECT_STATIC")
    # The name the shared install gives the static library works here too.
    consume_with_find_package(static_find_package_static_name "${static_prefix}" "" -DTOKENFILE_LINK_STATIC=ON)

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
    require_files("${tree}" include/tokenfile.h lib/${MULTIARCH}/libtokenfile.a ${documents} ${man_pages} ${examples})
    # Nothing of the Debian packages.
    file(GLOB_RECURSE debian RELATIVE "${tree}" "${tree}/*copyright*" "${tree}/*changelog*" "${tree}/*lintian*"
        "${tree}/*.gz")
    if(debian)
        message(FATAL_ERROR "the .tar.gz holds Debian's files: ${debian}")
    endif()
    consume_with_find_package(tarball_find_package "${tree}" "${libdir}")
    consume_with_pkg_config(tarball_pkg_config "${libdir}/pkgconfig" "" "${libdir}")
    consume_static_library(tarball_static "${tree}" "${libdir}/pkgconfig" "")

elseif(STEP STREQUAL "deb")
    execute_process(COMMAND dpkg --print-architecture
        OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(GLOB debs RELATIVE "${package_build}" "${package_build}/*.deb")
    list(SORT debs)
    set(expected libtokenfile-dev_${VERSION}_${arch}.deb libtokenfile${SOVERSION}-dbgsym_${VERSION}_${arch}.deb
        libtokenfile${SOVERSION}_${VERSION}_${arch}.deb)
    if(NOT debs STREQUAL expected)
        message(FATAL_ERROR "expected the .debs '${expected}', found '${debs}'")
    endif()
    set(runtime libtokenfile${SOVERSION})
    # Package: the fields that must be, and what its files may be.
    set(fields_${runtime} "Multi-Arch: same" "Section: libs")
    set(fields_libtokenfile-dev "Multi-Arch: same" "Section: libdevel" "Depends: ${runtime} (= ${VERSION})")
    set(fields_${runtime}-dbgsym "Multi-Arch: same" "Section: debug" "Depends: ${runtime} (= ${VERSION})")
    set(files_${runtime} "^usr/lib/${MULTIARCH}/libtokenfile\\.so\\.${SOVERSION}(\\.[0-9.]+)?$|^usr/share/doc/${runtime}/")
    set(files_libtokenfile-dev "^usr/include/|^usr/lib/${MULTIARCH}/(libtokenfile\\.(so|a)|pkgconfig/|cmake/)|^usr/share/(man/man3|doc/libtokenfile-dev)/")
    set(files_${runtime}-dbgsym "^usr/lib/debug/\\.build-id/|^usr/share/doc/${runtime}-dbgsym$")
    set(unpacked "${WORK_DIR}/deb_root")
    file(REMOVE_RECURSE "${unpacked}")
    foreach(package ${runtime} libtokenfile-dev ${runtime}-dbgsym)
        set(deb "${package_build}/${package}_${VERSION}_${arch}.deb")
        execute_process(COMMAND ${DPKG_DEB} --field "${deb}" OUTPUT_VARIABLE control)
        foreach(field "Package: ${package}" "Version: ${VERSION}" "Architecture: ${arch}" ${fields_${package}})
            string(FIND "${control}" "\n${field}\n" at)
            string(FIND "${control}" "${field}\n" first)
            if(at LESS 0 AND NOT first EQUAL 0)
                message(FATAL_ERROR "${package}: no '${field}' in\n${control}")
            endif()
        endforeach()
        execute_process(COMMAND ${DPKG_DEB} --contents "${deb}" OUTPUT_VARIABLE listing)
        string(REGEX MATCHALL "\\./[^\n]*[^/\n](\n|$)" entries "${listing}")
        foreach(entry IN LISTS entries)
            string(REGEX REPLACE "^\\./| -> .*|\n" "" entry "${entry}")
            if(NOT entry MATCHES "${files_${package}}")
                message(FATAL_ERROR "${package} holds ${entry}")
            endif()
        endforeach()
        execute_process(COMMAND ${DPKG_DEB} --control "${deb}" "${WORK_DIR}/control_${package}")
        file(GLOB scripts "${WORK_DIR}/control_${package}/*inst" "${WORK_DIR}/control_${package}/*rm")
        if(scripts)
            message(FATAL_ERROR "${package} has maintainer scripts: ${scripts}")
        endif()
        run(${DPKG_DEB} --extract "${deb}" "${unpacked}")
    endforeach()
    # Computed from what the library links: the C and C++ runtimes.
    execute_process(COMMAND ${DPKG_DEB} --field "${package_build}/${runtime}_${VERSION}_${arch}.deb" Depends
        OUTPUT_VARIABLE depends OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT depends MATCHES "(^|, )libc6 \\(>= [0-9.]+\\)" OR NOT depends MATCHES "libstdc\\+\\+6")
        message(FATAL_ERROR "Depends '${depends}' lacks the C or C++ runtime")
    endif()
    foreach(file shlibs symbols triggers)
        require_files("${WORK_DIR}/control_${runtime}" ${file})
    endforeach()

    set(libdir "${unpacked}/usr/lib/${MULTIARCH}")
    require_library_links("${libdir}")
    string(REGEX REPLACE "share/doc/tokenfile/examples/" "share/doc/libtokenfile-dev/examples/" dev_examples "${examples}")
    string(REGEX REPLACE "\\.3(;|$)" ".3.gz\\1" dev_man_pages "${man_pages}")
    require_files("${unpacked}/usr"
        include/tokenfile.h
        lib/${MULTIARCH}/libtokenfile.a
        lib/${MULTIARCH}/cmake/tokenfile/tokenfileConfig.cmake
        ${dev_examples} ${dev_man_pages})
    # Each doc folder holds what its changelog points to.
    foreach(package ${runtime} libtokenfile-dev)
        set(doc "${unpacked}/usr/share/doc/${package}")
        require_files("${doc}" copyright changelog.gz CHANGELOG.md.gz)
        file(STRINGS "${doc}/copyright" format LIMIT_COUNT 1)
        if(NOT format STREQUAL "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
            message(FATAL_ERROR "copyright is not in Debian's machine-readable format: ${format}")
        endif()
        execute_process(COMMAND gzip -dc "${doc}/changelog.gz" OUTPUT_VARIABLE changelog)
        if(NOT changelog MATCHES "CHANGELOG\\.md\\.gz next to this file")
            message(FATAL_ERROR "${package}'s changelog points elsewhere:\n${changelog}")
        endif()
    endforeach()
    # The debug information belongs to the packaged library.
    execute_process(COMMAND readelf -n "${libdir}/libtokenfile.so.${VERSION}" OUTPUT_VARIABLE notes)
    string(REGEX MATCH "Build ID: (..)([0-9a-f]+)" build_id "${notes}")
    require_files("${unpacked}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}.debug")
    require_pc_prefix("${libdir}" "/usr")
    consume_with_find_package(deb_find_package "${unpacked}/usr" "${libdir}")
    consume_with_pkg_config(deb_pkg_config "${libdir}/pkgconfig" "${unpacked}" "${libdir}")
    consume_static_library(deb_static "${unpacked}/usr" "${libdir}/pkgconfig" "${unpacked}")

elseif(STEP STREQUAL "removal")
    # A root of our own with its own dpkg database: the machine's packages
    # are never touched, whoever runs the test. Not as root, dpkg needs
    # fakeroot to give the files their owner.
    set(dpkg_root "${WORK_DIR}/dpkg_root")
    file(REMOVE_RECURSE "${dpkg_root}")
    file(MAKE_DIRECTORY "${dpkg_root}/var/lib/dpkg/info" "${dpkg_root}/var/lib/dpkg/updates")
    file(TOUCH "${dpkg_root}/var/lib/dpkg/status" "${dpkg_root}/var/lib/dpkg/available")
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(dpkg dpkg "--root=${dpkg_root}" --force-depends --force-not-root --log=/dev/null)
    if(NOT uid STREQUAL "0")
        find_program(FAKEROOT fakeroot)
        if(NOT FAKEROOT)
            message("-- skipped: dpkg needs root or fakeroot to install into a scratch root")
            return()
        endif()
        list(PREPEND dpkg "${FAKEROOT}")
    endif()
    file(GLOB debs "${package_build}/*.deb")
    set(packages libtokenfile${SOVERSION} libtokenfile-dev libtokenfile${SOVERSION}-dbgsym)
    run(${dpkg} --install ${debs})
    foreach(package IN LISTS packages)
        execute_process(COMMAND dpkg "--root=${dpkg_root}" --status ${package} OUTPUT_VARIABLE status)
        if(NOT status MATCHES "\nStatus: install ok installed\n")
            message(FATAL_ERROR "${package} not installed:\n${status}")
        endif()
    endforeach()
    require_files("${dpkg_root}/usr" include/tokenfile.h lib/${MULTIARCH}/libtokenfile.so.${SOVERSION})
    run(${dpkg} --remove ${packages})
    foreach(package IN LISTS packages)
        execute_process(COMMAND dpkg "--root=${dpkg_root}" --status ${package}
            RESULT_VARIABLE result OUTPUT_VARIABLE status ERROR_VARIABLE status)
        if(result EQUAL 0 OR NOT status MATCHES "is not installed")
            message(FATAL_ERROR "${package} after dpkg -r:\n${status}")
        endif()
    endforeach()
    file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE "${dpkg_root}" "${dpkg_root}/*")
    list(FILTER left EXCLUDE REGEX "^var(/lib(/dpkg(/.*)?)?)?$")
    if(left)
        message(FATAL_ERROR "left after dpkg -r: ${left}")
    endif()

elseif(STEP STREQUAL "lintian")
    file(GLOB debs "${package_build}/*.deb")
    list(LENGTH debs count)
    if(NOT count EQUAL 3)
        message(FATAL_ERROR "expected three .debs, found '${debs}'")
    endif()
    # --display-info: the hardening tags (no -z now, no relro, no fortified
    # calls) are of the info level.
    execute_process(COMMAND ${LINTIAN} --fail-on error,warning --pedantic --display-info ${debs}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    message("${output}")
    # hardening-no-fortify-functions counts only the checked calls of a list
    # of its own: the library's one call in that list, read(), fills a block
    # whose size the compiler cannot see, and the copy that _FORTIFY_SOURCE=3
    # does check (wmemcpy) is not in the list. The tag is let pass when the
    # library shows that it was built fortified: it imports a __*_chk call
    # beside the stack protector's.
    string(REGEX MATCHALL "(^|\n)I: [^\n]*hardening-[^\n]*" hardening "${output}")
    list(FILTER hardening EXCLUDE REGEX "hardening-no-fortify-functions")
    if(NOT result EQUAL 0 OR output MATCHES "(^|\n)[EW]: " OR hardening)
        message(FATAL_ERROR "lintian failed (${result}) on ${debs}")
    endif()
    if(output MATCHES "hardening-no-fortify-functions")
        file(GLOB library "${package_build}/src/libtokenfile.so.*.*.*")
        execute_process(COMMAND nm -D --undefined-only ${library} OUTPUT_VARIABLE imports COMMAND_ERROR_IS_FATAL ANY)
        string(REGEX REPLACE "__stack_chk_fail" "" imports "${imports}")
        if(NOT imports MATCHES "__[a-z_]+_chk@")
            message(FATAL_ERROR "${library} calls no checked function: not built with _FORTIFY_SOURCE")
        endif()
    endif()

else()
    message(FATAL_ERROR "unknown STEP '${STEP}'")
endif()
