# Builds of one commit give the same files wherever and whenever they run
# (cmake/checks/check_reproducible_builds.cmake builds twice and compares):
#   - the build's own folders leave the binaries: the source folder is
#     written ".", as Debian's builds write theirs, and so is the build
#     folder (the later map wins where the build folder lies inside the
#     sources); gdb finds the sources with `directory <source folder>`.
#     GCC 12 leaves the assembler to name the compile's folder in the line
#     table of a fat link-time object, so GNU as is told the map too
#   - dlltool names the members of an import library after the path it
#     writes, so it writes in its folder (src/CMakeLists.txt)
#   - the PE header's link time is left zero
#   - the times inside the packages (the .deb's changelog, the archives'
#     entries, the wheel's) are SOURCE_DATE_EPOCH, which
#     cmake/source_date_epoch.cmake takes from the commit when the
#     environment does not set it
# The maps go on the compile and, for link-time optimization, the link.

function(tokenfile_reproducible target)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        return()
    endif()
    set(maps "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
    target_compile_options(${target} PRIVATE ${maps})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE "-Wa,--debug-prefix-map,${PROJECT_BINARY_DIR}=.")
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "SHARED_LIBRARY")
        return()
    endif()
    target_link_options(${target} PRIVATE ${maps})
    if(WIN32)
        target_link_options(${target} PRIVATE "LINKER:--no-insert-timestamp")
    endif()
endfunction()
