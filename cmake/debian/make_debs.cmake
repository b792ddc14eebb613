# Makes the Debian packages from the install components; CPack runs it after
# the .tar.gz (CPACK_POST_BUILD_SCRIPTS), with the CPACK_TOKENFILE_*
# variables that packaging_debian.cmake sets:
#   libtokenfile1         the stripped shared library and its SONAME link
#                         (component Runtime), Multi-Arch: same, with its
#                         shlibs, symbols and ldconfig trigger
#   libtokenfile-dev      header, .so link, libtokenfile.a, tokenfile.pc, the
#                         CMake package, man pages, examples (Development)
#   libtokenfile1-dbgsym  the library's debug information under
#                         /usr/lib/debug/.build-id, which gdb finds by the
#                         library's build ID
# Each package's doc folder holds copyright, changelog.gz and the
# CHANGELOG.md.gz that the changelog points to. No maintainer scripts: the
# trigger refreshes the loader's cache, and dpkg -r leaves nothing behind.

set(build "${CPACK_TOKENFILE_BINARY_DIR}")
set(work "${CPACK_TOPLEVEL_DIRECTORY}/debian")
set(version "${CPACK_PACKAGE_VERSION}")
set(arch "${CPACK_TOKENFILE_DEB_ARCH}")
set(libdir "usr/lib/${CPACK_TOKENFILE_MULTIARCH}")
set(runtime libtokenfile${CPACK_TOKENFILE_SOVERSION})
set(templates "${CPACK_TOKENFILE_SOURCE_DIR}/cmake/debian")
file(REMOVE_RECURSE "${work}")

include("${CMAKE_CURRENT_LIST_DIR}/../run.cmake")

function(install_component root component)
    run(${CMAKE_COMMAND} -E env "DESTDIR=${root}"
        ${CMAKE_COMMAND} --install "${build}" --prefix /usr --component ${component})
endfunction()

# gzip -9n: no name or time in the header, so the package is reproducible.
function(compress file)
    run(gzip -9 -n -f "${file}")
endfunction()

# The changelog entry's date: SOURCE_DATE_EPOCH, which CPack's project
# configuration has set (the commit's time).
string(TIMESTAMP CPACK_TOKENFILE_DEBIAN_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

# copyright, changelog.gz and what it points to.
function(add_documents root package)
    set(doc "${root}/usr/share/doc/${package}")
    file(MAKE_DIRECTORY "${doc}")
    file(COPY "${CPACK_TOKENFILE_BINARY_DIR}/debian/copyright" DESTINATION "${doc}")
    configure_file("${templates}/changelog.in" "${doc}/changelog" @ONLY)
    file(COPY "${CPACK_TOKENFILE_SOURCE_DIR}/CHANGELOG.md" DESTINATION "${doc}")
    compress("${doc}/changelog")
    compress("${doc}/CHANGELOG.md")
endfunction()

# Files 0644 and folders 0755, whatever the umask; md5sums, Installed-Size,
# the control file from the fields given, and the .deb.
function(build_package root package)
    file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")
    set(md5sums "")
    set(size_kib 0)
    list(SORT files)
    foreach(file IN LISTS files)
        if(file MATCHES "^DEBIAN(/|$)")
            continue()
        endif()
        if(IS_SYMLINK "${root}/${file}")
            math(EXPR size_kib "${size_kib} + 1")
        elseif(IS_DIRECTORY "${root}/${file}")
            file(CHMOD "${root}/${file}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
            math(EXPR size_kib "${size_kib} + 1")
        else()
            file(CHMOD "${root}/${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
            file(MD5 "${root}/${file}" md5)
            string(APPEND md5sums "${md5}  ${file}\n")
            file(SIZE "${root}/${file}" size)
            math(EXPR size_kib "${size_kib} + (${size} + 1023) / 1024")
        endif()
    endforeach()
    file(WRITE "${root}/DEBIAN/md5sums" "${md5sums}")
    set(control "Package: ${package}\nSource: tokenfile\nVersion: ${version}\nArchitecture: ${arch}\n")
    string(APPEND control "Maintainer: ${CPACK_PACKAGE_CONTACT}\nInstalled-Size: ${size_kib}\n")
    foreach(field IN LISTS ARGN)
        string(APPEND control "${field}\n")
    endforeach()
    file(WRITE "${root}/DEBIAN/control" "${control}")
    file(GLOB control_files "${root}/DEBIAN/*")
    file(CHMOD ${control_files} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(CHMOD "${root}/DEBIAN" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    # Every file's time is SOURCE_DATE_EPOCH: dpkg-deb only lowers later
    # times to it, and a file made at an older configure would keep its own.
    run(find "${root}" -exec touch --no-dereference "--date=@$ENV{SOURCE_DATE_EPOCH}" {} +)
    run("${CPACK_TOKENFILE_DPKG_DEB}" --root-owner-group -Zxz --build "${root}"
        "${CPACK_PACKAGE_DIRECTORY}/${package}_${version}_${arch}.deb")
    message(STATUS "tokenfile: made ${package}_${version}_${arch}.deb")
endfunction()

set(description_body
" tokenfile gives a host program sequential, token-level access to plain
 text files through a few C calls: open a file by name, read whole lines,
 unsigned integers or unsigned real numbers one call per item, close it,
 and fetch a one-line explanation of the last failure.")

# The shared library.
set(root "${work}/${runtime}")
install_component("${root}" Runtime)
file(GLOB library "${root}/${libdir}/libtokenfile.so.*.*.*")
# Its debug information first, then Debian's strip of a shared library.
execute_process(COMMAND readelf -n "${library}" OUTPUT_VARIABLE notes)
if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "${library} has no build ID")
endif()
set(build_id "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
set(dbgsym_root "${work}/${runtime}-dbgsym")
set(debug_file "${dbgsym_root}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
get_filename_component(debug_dir "${debug_file}" DIRECTORY)
file(MAKE_DIRECTORY "${debug_dir}")
run("${CPACK_TOKENFILE_OBJCOPY}" --only-keep-debug --compress-debug-sections "${library}" "${debug_file}")
run("${CPACK_TOKENFILE_STRIP}" --remove-section=.comment --remove-section=.note --strip-unneeded "${library}")
add_documents("${root}" ${runtime})
file(MAKE_DIRECTORY "${root}/DEBIAN")
configure_file("${CPACK_TOKENFILE_BINARY_DIR}/debian/symbols" "${root}/DEBIAN/symbols" COPYONLY)
file(WRITE "${root}/DEBIAN/shlibs" "libtokenfile ${CPACK_TOKENFILE_SOVERSION} ${runtime} (>= ${version})\n")
file(WRITE "${root}/DEBIAN/triggers" "activate-noawait ldconfig\n")
# dpkg-shlibdeps wants a source package's control file to stand in.
set(shlibdeps_dir "${work}/shlibdeps")
file(MAKE_DIRECTORY "${shlibdeps_dir}/debian")
file(WRITE "${shlibdeps_dir}/debian/control" "Source: tokenfile\n\nPackage: ${runtime}\nArchitecture: any\n")
execute_process(COMMAND "${CPACK_TOKENFILE_DPKG_SHLIBDEPS}" -O "${library}"
    WORKING_DIRECTORY "${shlibdeps_dir}" RESULT_VARIABLE result OUTPUT_VARIABLE depends ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT depends MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps failed (${result}): ${errors}")
endif()
set(depends "${CMAKE_MATCH_1}")
build_package("${root}" ${runtime}
    "Multi-Arch: same" "Section: libs" "Priority: optional" "Depends: ${depends}"
    "Description: token-level reading of plain text files (shared library)\n${description_body}\n .\n This package holds the shared library.")

# The debug information; its doc folder is the library's, as Debian's
# -dbgsym packages have it.
file(MAKE_DIRECTORY "${dbgsym_root}/usr/share/doc")
file(CREATE_LINK ${runtime} "${dbgsym_root}/usr/share/doc/${runtime}-dbgsym" SYMBOLIC)
build_package("${dbgsym_root}" ${runtime}-dbgsym
    "Multi-Arch: same" "Section: debug" "Priority: optional" "Depends: ${runtime} (= ${version})"
    "Auto-Built-Package: debug-symbols" "Build-Ids: ${build_id}"
    "Description: debug symbols for ${runtime}")

# The development files. The install tree's documents folder (the examples)
# becomes the package's own.
set(root "${work}/libtokenfile-dev")
install_component("${root}" Development)
if(EXISTS "${root}/usr/share/doc/tokenfile")
    file(RENAME "${root}/usr/share/doc/tokenfile" "${root}/usr/share/doc/libtokenfile-dev")
endif()
file(GLOB man_pages "${root}/usr/share/man/man3/*.3")
foreach(page IN LISTS man_pages)
    compress("${page}")
endforeach()
file(GLOB archives "${root}/${libdir}/*.a")
foreach(archive IN LISTS archives)
    run("${CPACK_TOKENFILE_STRIP}" --strip-debug --remove-section=.comment "${archive}")
endforeach()
add_documents("${root}" libtokenfile-dev)
build_package("${root}" libtokenfile-dev
    "Multi-Arch: same" "Section: libdevel" "Priority: optional" "Depends: ${runtime} (= ${version})"
    "Description: token-level reading of plain text files (development files)\n${description_body}\n .\n This package holds the header, the static library, the CMake package\n (find_package(tokenfile)), the pkg-config file, the manual pages and\n two example hosts.")
