# Install rules: the header, the shared library with its SONAME links, a
# relocatable CMake package (tokenfile::tokenfile) and a pkg-config file. The
# version in every file comes from project(VERSION).

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TOKENFILE_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/tokenfile"
    CACHE STRING "Where the CMake package files go, relative to the prefix")
set(TOKENFILE_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig"
    CACHE STRING "Where tokenfile.pc goes, relative to the prefix")

install(TARGETS tokenfile
    EXPORT tokenfileTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime
        NAMELINK_COMPONENT Development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/tokenfile.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)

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

# pkg-config: relative install dirs are written against ${pcfiledir}, so the
# installed tree can be moved as a whole; absolute ones are kept as given.
file(RELATIVE_PATH tokenfile_pc_to_prefix
    "/prefix/${TOKENFILE_INSTALL_PKGCONFIGDIR}" "/prefix")
string(REGEX REPLACE "/$" "" tokenfile_pc_to_prefix "${tokenfile_pc_to_prefix}")
if(IS_ABSOLUTE "${TOKENFILE_INSTALL_PKGCONFIGDIR}")
    set(TOKENFILE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
    set(TOKENFILE_PC_PREFIX "\${pcfiledir}/${tokenfile_pc_to_prefix}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
        set(TOKENFILE_PC_${dir} "${CMAKE_INSTALL_${dir}}")
    else()
        set(TOKENFILE_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/tokenfile.pc.in
    ${PROJECT_BINARY_DIR}/tokenfile.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tokenfile.pc
    DESTINATION ${TOKENFILE_INSTALL_PKGCONFIGDIR}
    COMPONENT Development)
