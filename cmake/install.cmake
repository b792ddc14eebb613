# Install rules: the header, the shared library with its SONAME links and the
# static libtokenfile.a beside it (the static one alone with
# BUILD_SHARED_LIBS=OFF), a relocatable CMake package (tokenfile::tokenfile,
# tokenfile::tokenfile_static) and a pkg-config file. The version in every file
# comes from project(VERSION).

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TOKENFILE_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/tokenfile"
    CACHE STRING "Where the CMake package files go, relative to the prefix")
set(TOKENFILE_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig"
    CACHE STRING "Where tokenfile.pc goes, relative to the prefix")

set(tokenfile_installed_targets tokenfile)
if(TARGET tokenfile_static)
    list(APPEND tokenfile_installed_targets tokenfile_static)
endif()
install(TARGETS ${tokenfile_installed_targets}
    EXPORT tokenfileTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime
        NAMELINK_COMPONENT Development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/tokenfile.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)

# What a static library's C++ code needs beyond a C program's link: the
# CMake package adds it for projects without C++, tokenfile.pc always.
set(TOKENFILE_CXX_RUNTIME ${CMAKE_CXX_IMPLICIT_LINK_LIBRARIES})
list(REMOVE_ITEM TOKENFILE_CXX_RUNTIME ${CMAKE_C_IMPLICIT_LINK_LIBRARIES})

install(EXPORT tokenfileTargets
    NAMESPACE tokenfile::
    DESTINATION ${TOKENFILE_INSTALL_CMAKEDIR}
    COMPONENT Development)
configure_package_config_file(
    ${CMAKE_CURRENT_LIST_DIR}/tokenfileConfig.cmake.in
    ${PROJECT_BINARY_DIR}/tokenfileConfig.cmake
    INSTALL_DESTINATION ${TOKENFILE_INSTALL_CMAKEDIR})
# A new major version may change the calls; the version file also refuses a
# build whose pointer size differs from the library's.
write_basic_package_version_file(
    ${PROJECT_BINARY_DIR}/tokenfileConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/tokenfileConfig.cmake
    ${PROJECT_BINARY_DIR}/tokenfileConfigVersion.cmake
    DESTINATION ${TOKENFILE_INSTALL_CMAKEDIR}
    COMPONENT Development)

# pkg-config: the file names the absolute prefix it was installed under (so
# that pkg-config recognises /usr/include and /usr/lib/<arch> as the system's
# and leaves them out), taken when installing: `cmake --install --prefix` and
# DESTDIR installs (the .deb) get theirs right. A tarball made by CPack is
# unpacked anywhere, so there the prefix is found from the file's own folder.
foreach(dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
        set(TOKENFILE_PC_${dir} "${CMAKE_INSTALL_${dir}}")
    else()
        set(TOKENFILE_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    endif()
endforeach()
# The static library brings the C++ runtime that a C program's link lacks:
# `pkg-config --static` adds it (Libs.private) beside the shared library,
# and the plain libraries list it when the static library is all there is.
# pkgconf (Debian's pkg-config) also gives a static link Cflags.private: the
# calls declared without dllimport; pkg-config 0.29 skips the field.
set(TOKENFILE_PC_CFLAGS "")
set(TOKENFILE_PC_CFLAGS_PRIVATE "-DTOKENFILE_STATIC")
set(TOKENFILE_PC_LIBS "")
set(TOKENFILE_PC_LIBS_PRIVATE "")
foreach(library IN LISTS TOKENFILE_CXX_RUNTIME)
    string(APPEND TOKENFILE_PC_LIBS_PRIVATE " -l${library}")
endforeach()
if(NOT TOKENFILE_SHARED)
    set(TOKENFILE_PC_CFLAGS " -DTOKENFILE_STATIC")
    set(TOKENFILE_PC_CFLAGS_PRIVATE "")
    set(TOKENFILE_PC_LIBS "${TOKENFILE_PC_LIBS_PRIVATE}")
endif()
string(STRIP "${TOKENFILE_PC_LIBS_PRIVATE}" TOKENFILE_PC_LIBS_PRIVATE)
file(RELATIVE_PATH tokenfile_pc_to_prefix
    "/prefix/${TOKENFILE_INSTALL_PKGCONFIGDIR}" "/prefix")
string(REGEX REPLACE "/$" "" tokenfile_pc_to_prefix "${tokenfile_pc_to_prefix}")
# Everything but the prefix is known now; the prefix is filled in by the
# install step below.
set(TOKENFILE_PC_PREFIX "@TOKENFILE_PC_PREFIX@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/tokenfile.pc.in
    ${PROJECT_BINARY_DIR}/tokenfile.pc.in @ONLY)
install(CODE "
    set(TOKENFILE_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    if(TOKENFILE_PC_PREFIX MATCHES \"/_CPack_Packages/\")
        set(TOKENFILE_PC_PREFIX \"\\\${pcfiledir}/${tokenfile_pc_to_prefix}\")
    endif()
    configure_file(\"${PROJECT_BINARY_DIR}/tokenfile.pc.in\" \"${PROJECT_BINARY_DIR}/tokenfile.pc\" @ONLY)
    " COMPONENT Development)
install(FILES ${PROJECT_BINARY_DIR}/tokenfile.pc
    DESTINATION ${TOKENFILE_INSTALL_PKGCONFIGDIR}
    COMPONENT Development)

# The manual pages, made from the header and doc/man (cmake/man_pages.cmake).
set(TOKENFILE_MAN_DIR ${PROJECT_BINARY_DIR}/man)
set(tokenfile_man_pages ${TOKENFILE_MAN_DIR}/tokenfile.3)
foreach(call IN LISTS TOKENFILE_EXPORTS)
    list(APPEND tokenfile_man_pages ${TOKENFILE_MAN_DIR}/${call}.3)
endforeach()
add_custom_command(OUTPUT ${tokenfile_man_pages}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT_DIR=${TOKENFILE_MAN_DIR}
        -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/man_pages.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/man_pages.cmake ${PROJECT_SOURCE_DIR}/doc/man/tokenfile.3.in
        ${PROJECT_SOURCE_DIR}/include/tokenfile.h ${PROJECT_SOURCE_DIR}/cmake/exports.cmake
        ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    COMMENT "Making the manual pages"
    VERBATIM)
add_custom_target(tokenfile_man_pages ALL DEPENDS ${tokenfile_man_pages})
if(NOT WIN32)
    install(FILES ${tokenfile_man_pages}
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT Development)
endif()

# The example hosts' sources and their sample, for users to read and build
# (the Windows kit leaves them out).
if(NOT WIN32)
    install(FILES
        ${PROJECT_SOURCE_DIR}/examples/tokenfile_example.c
        ${PROJECT_SOURCE_DIR}/examples/tokenfile_linked_example.c
        ${PROJECT_SOURCE_DIR}/examples/sample.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT Development)
endif()
