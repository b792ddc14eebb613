# Binary packages: `cmake --build <build> --target package` runs CPack.
#   Linux:   tokenfile-<version>-Linux.tar.gz, the install tree (its
#            tokenfile.pc finds its prefix wherever it is unpacked), and
#            libtokenfile1, libtokenfile-dev and libtokenfile1-dbgsym
#            _<version>_<arch>.deb, for a build configured with
#            -DCMAKE_INSTALL_PREFIX=/usr (the `package` preset) where
#            dpkg-shlibdeps (dpkg-dev) computes their Depends.
#   Windows: cmake/packaging_windows.cmake adds the win64 or win32 zip.
#   Linux, too: the bindings' npm tarball and .nupkg
#            (cmake/packaging_bindings.cmake).
# Needs the install rules (TOKENFILE_INSTALL).

set(CPACK_PACKAGE_NAME tokenfile)
set(CPACK_PACKAGE_VENDOR "the tokenfile authors")
set(TOKENFILE_PACKAGE_CONTACT "the tokenfile authors <maintainers@tokenfile.invalid>"
    CACHE STRING "Maintainer named in the binary packages")
set(CPACK_PACKAGE_CONTACT "${TOKENFILE_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
# Only the packages' own files: never the build machine's cache or paths.
set(CPACK_SOURCE_IGNORE_FILES "/build[^/]*/" "/\\\\.git/")
set(CPACK_GENERATOR TGZ)
# The packages' times are SOURCE_DATE_EPOCH, taken when CPack runs.
set(CPACK_TOKENFILE_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/cpack_project_config.cmake")

set(tokenfile_debian OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # The packaged library is stripped (Debian's policy); the one with its
    # debug information stays in the build tree, and the .debs carry it as
    # libtokenfile1-dbgsym.
    set(CPACK_STRIP_FILES ON)
    find_program(TOKENFILE_DPKG_SHLIBDEPS dpkg-shlibdeps)
    find_program(TOKENFILE_GZIP gzip)
    if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
        message(STATUS "tokenfile: no .deb package: configure with -DCMAKE_INSTALL_PREFIX=/usr "
            "(the `package` preset) for Debian's folders")
    elseif(NOT TOKENFILE_DPKG_SHLIBDEPS OR NOT TOKENFILE_GZIP)
        message(STATUS "tokenfile: no .deb package: it needs dpkg-shlibdeps (Debian: dpkg-dev) and gzip")
    elseif(NOT TOKENFILE_SHARED)
        message(STATUS "tokenfile: no .deb package of the static library")
    else()
        set(tokenfile_debian ON)
        include(${CMAKE_CURRENT_LIST_DIR}/packaging_debian.cmake)
    endif()
endif()
# The install tree's documents; the .debs put their own (copyright,
# changelog) in their place, and the Windows kit places its own.
# The README's pages (doc/*.md) go beside it, so that its links hold.
if(NOT WIN32)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT Documentation)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/doc/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc
        COMPONENT Documentation FILES_MATCHING PATTERN "*.md" PATTERN "man" EXCLUDE)
endif()

# The bindings' packages, from the Linux build.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    include(${CMAKE_CURRENT_LIST_DIR}/packaging_bindings.cmake)
endif()

if(WIN32 AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/packaging_windows.cmake)
    include(${CMAKE_CURRENT_LIST_DIR}/packaging_windows.cmake)
endif()

include(CPack)
