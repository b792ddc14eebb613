# The .debs, included from packaging.cmake for a /usr build on a machine with
# dpkg-dev: libtokenfile1, libtokenfile-dev and libtokenfile1-dbgsym, made by
# cmake/debian/make_debs.cmake after CPack's .tar.gz, from the install
# components (Runtime, Development) under Debian's multiarch library folder
# (GNUInstallDirs gives lib/<arch> for the /usr prefix). The Debian-only files
# (copyright, changelog) go into the .debs alone, never into the install tree.

find_program(TOKENFILE_DPKG_DEB dpkg-deb REQUIRED)
execute_process(COMMAND dpkg --print-architecture
    OUTPUT_VARIABLE tokenfile_deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE)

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

# A package without a Debian revision is native, so its changelog is in
# Debian's format. The entry's date is SOURCE_DATE_EPOCH, set when CPack
# runs (cpack_project_config.cmake), so make_debs.cmake writes it then.

# What the script needs, passed through CPack's configuration.
set(CPACK_TOKENFILE_BINARY_DIR "${PROJECT_BINARY_DIR}")
set(CPACK_TOKENFILE_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_TOKENFILE_MULTIARCH "${CMAKE_LIBRARY_ARCHITECTURE}")
set(CPACK_TOKENFILE_SOVERSION "${PROJECT_VERSION_MAJOR}")
set(CPACK_TOKENFILE_DEB_ARCH "${tokenfile_deb_arch}")
set(CPACK_TOKENFILE_DPKG_DEB "${TOKENFILE_DPKG_DEB}")
set(CPACK_TOKENFILE_DPKG_SHLIBDEPS "${TOKENFILE_DPKG_SHLIBDEPS}")
set(CPACK_TOKENFILE_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_TOKENFILE_STRIP "${CMAKE_STRIP}")
list(APPEND CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/debian/make_debs.cmake")
