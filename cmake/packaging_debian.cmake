# The .deb, included from packaging.cmake for a /usr build on a machine with
# dpkg-dev. Its files are the install tree under Debian's multiarch library
# folder (GNUInstallDirs gives lib/<arch> for the /usr prefix), plus the
# copyright and changelog files that Debian's policy asks for.

list(APPEND CPACK_GENERATOR DEB)
# tokenfile_<version>_<arch>.deb, Debian's own way of naming it.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the libraries the shared library uses (libc6, libstdc++6,
# libgcc-s1), as dpkg-shlibdeps finds them; and a shlibs file, so packages
# built against this one depend on it in turn.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_PACKAGE_DESCRIPTION
    "tokenfile gives a host program sequential, token-level access to plain text
files through seven C calls: open a file by name, read whole lines, unsigned
integers or unsigned real numbers one call per item, close it, and fetch a
one-line explanation of the last failure.

This package holds the shared library, its header, the CMake package
(find_package(tokenfile)) and the pkg-config file.")
# The loader's cache is refreshed by libc's ldconfig trigger, not by
# maintainer scripts (the empty postinst and postrm keep CPack from writing
# scripts that call ldconfig). The symbols file lets packages built against
# this one depend on the version that brought the calls they use; it is made
# with the export files (export_files.cmake).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${CMAKE_CURRENT_LIST_DIR}/debian/triggers"
    "${CMAKE_CURRENT_LIST_DIR}/debian/postinst"
    "${CMAKE_CURRENT_LIST_DIR}/debian/postrm"
    "${TOKENFILE_SYMBOLS_FILE}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# dpkg-deb's default (xz) for the payload; files owned by root.
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(tokenfile_doc_dir "${CMAKE_INSTALL_DATAROOTDIR}/doc/tokenfile")
set(tokenfile_debian_dir "${PROJECT_BINARY_DIR}/debian")
file(MAKE_DIRECTORY "${tokenfile_debian_dir}")

# copyright, in Debian's machine-readable format: the licence's text with
# each line indented and blank lines written as " .".
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" tokenfile_license_lines)
set(TOKENFILE_DEBIAN_COPYRIGHT "")
set(TOKENFILE_DEBIAN_LICENSE_TEXT "")
foreach(line IN LISTS tokenfile_license_lines)
    if(line MATCHES "^Copyright \\(c\\) (.*)$")
        set(TOKENFILE_DEBIAN_COPYRIGHT "${CMAKE_MATCH_1}")
    elseif(TOKENFILE_DEBIAN_COPYRIGHT AND (line OR TOKENFILE_DEBIAN_LICENSE_TEXT))
        if(line STREQUAL "")
            set(line ".")
        endif()
        string(APPEND TOKENFILE_DEBIAN_LICENSE_TEXT " ${line}\n")
    endif()
endforeach()
string(REGEX REPLACE "\n$" "" TOKENFILE_DEBIAN_LICENSE_TEXT "${TOKENFILE_DEBIAN_LICENSE_TEXT}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in
    "${tokenfile_debian_dir}/copyright" @ONLY)

# changelog.gz: a package without a Debian revision is native, so its
# changelog is in Debian's format. The entry's date is the time of configure,
# or SOURCE_DATE_EPOCH when that is set, for a reproducible package.
string(TIMESTAMP TOKENFILE_DEBIAN_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in
    "${tokenfile_debian_dir}/changelog" @ONLY)
execute_process(
    COMMAND "${TOKENFILE_GZIP}" -9 -n -f -k "${tokenfile_debian_dir}/changelog"
    RESULT_VARIABLE tokenfile_gzip_status)
if(NOT tokenfile_gzip_status EQUAL 0)
    message(FATAL_ERROR "gzip of ${tokenfile_debian_dir}/changelog failed")
endif()

install(FILES "${tokenfile_debian_dir}/copyright" "${tokenfile_debian_dir}/changelog.gz"
    DESTINATION "${tokenfile_doc_dir}"
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    COMPONENT Runtime)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides"
    RENAME tokenfile
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    COMPONENT Runtime)
