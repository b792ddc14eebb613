# Makes the linkers' export files and the Debian symbols file from the one
# list of exported calls (exports.cmake), into the build tree at configure
# time:
#   TOKENFILE_DEF_FILE      tokenfile.def, the DLL's module definition file,
#                           from which the MSVC import library is made; the
#                           Windows kit ships it. For 32-bit Windows it names
#                           each __stdcall symbol with its argument bytes
#                           (getInt@8); the linker and dlltool, told to kill
#                           the "@8" (--kill-at, -k), export the plain name
#                           and let the import libraries map _getInt@8 to it
#   TOKENFILE_KIT_DEF_FILE  the module definition file that the Windows kit
#                           ships (lib/tokenfile.def): it names each call as
#                           the DLL exports it, so that a plain `dlltool -d`
#                           makes a working import library; for 32-bit
#                           Windows "getInt@8 == getInt", the symbol that
#                           __stdcall callers reference and the DLL's name
#                           it imports (the killing of the "@8" above, in
#                           the file itself). LLVM's tools before 19 read
#                           "==" as an alias, and their import library is
#                           made from TOKENFILE_DEF_FILE
#   TOKENFILE_MAP_FILE      tokenfile.map, the ELF version script
#   TOKENFILE_SYMBOLS_FILE  the .deb's symbols file, which the export check
#                           compares with the library as well
# Editing the list reruns the configure step, since it is included here.

include(${CMAKE_CURRENT_LIST_DIR}/exports.cmake)

# Each file's lines, joined with line feeds (the map's lines end in ";",
# at which a CMake list would split them); the templates end the last line.
# The map's first node holds the first release's calls and makes every
# other symbol local; each later node follows it, inheriting the one before.
set(tokenfile_def_exports)
set(tokenfile_kit_def_exports)
set(tokenfile_map_exports)
# TOKENFILE_STDCALL_EXPORTS: the DLL's calls are __stdcall (32-bit Windows).
set(TOKENFILE_STDCALL_EXPORTS OFF)
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(TOKENFILE_STDCALL_EXPORTS ON)
endif()
set(tokenfile_map_later_nodes)
foreach(call IN LISTS TOKENFILE_EXPORTS)
    if(TOKENFILE_STDCALL_EXPORTS)
        set(symbol "${call}@${TOKENFILE_EXPORT_ARGUMENT_BYTES_${call}}")
        string(APPEND tokenfile_def_exports "    ${symbol}\n")
        string(APPEND tokenfile_kit_def_exports "    ${symbol} == ${call}\n")
    else()
        string(APPEND tokenfile_def_exports "    ${call}\n")
        string(APPEND tokenfile_kit_def_exports "    ${call}\n")
    endif()
    if(TOKENFILE_EXPORT_NODE_OF_${call} STREQUAL TOKENFILE_EXPORT_NODE)
        string(APPEND tokenfile_map_exports "    ${call};\n")
    endif()
endforeach()
set(tokenfile_previous_node ${TOKENFILE_EXPORT_NODE})
foreach(node IN LISTS TOKENFILE_EXPORT_NODES)
    if(node STREQUAL TOKENFILE_EXPORT_NODE)
        continue()
    endif()
    string(APPEND tokenfile_map_later_nodes "\n${node} {\n  global:\n")
    foreach(call IN LISTS TOKENFILE_EXPORTS)
        if(TOKENFILE_EXPORT_NODE_OF_${call} STREQUAL node)
            string(APPEND tokenfile_map_later_nodes "    ${call};\n")
        endif()
    endforeach()
    string(APPEND tokenfile_map_later_nodes "} ${tokenfile_previous_node};")
    set(tokenfile_previous_node ${node})
endforeach()
# Debian's order: the calls by name, then the version nodes.
set(tokenfile_debian_symbols)
set(tokenfile_sorted_exports ${TOKENFILE_EXPORTS})
list(SORT tokenfile_sorted_exports)
foreach(call IN LISTS tokenfile_sorted_exports)
    string(APPEND tokenfile_debian_symbols
        " ${call}@${TOKENFILE_EXPORT_NODE_OF_${call}} ${TOKENFILE_EXPORT_SINCE_${call}}\n")
endforeach()
foreach(node IN LISTS TOKENFILE_EXPORT_NODES)
    string(APPEND tokenfile_debian_symbols " ${node}@${node} ${TOKENFILE_EXPORT_NODE_SINCE_${node}}\n")
endforeach()
string(REGEX REPLACE "\n$" "" tokenfile_debian_symbols "${tokenfile_debian_symbols}")
string(REGEX REPLACE "\n$" "" tokenfile_def_exports "${tokenfile_def_exports}")
string(REGEX REPLACE "\n$" "" tokenfile_kit_def_exports "${tokenfile_kit_def_exports}")
string(REGEX REPLACE "\n$" "" tokenfile_map_exports "${tokenfile_map_exports}")

set(TOKENFILE_DEF_FILE ${PROJECT_BINARY_DIR}/exports/tokenfile.def)
set(TOKENFILE_MAP_FILE ${PROJECT_BINARY_DIR}/exports/tokenfile.map)
set(TOKENFILE_SYMBOLS_FILE ${PROJECT_BINARY_DIR}/debian/symbols)
set(TOKENFILE_KIT_DEF_FILE ${PROJECT_BINARY_DIR}/exports/kit/tokenfile.def)
configure_file(${PROJECT_SOURCE_DIR}/src/tokenfile.def.in ${TOKENFILE_DEF_FILE} @ONLY)
set(tokenfile_linked_def_exports "${tokenfile_def_exports}")
set(tokenfile_def_exports "${tokenfile_kit_def_exports}")
configure_file(${PROJECT_SOURCE_DIR}/src/tokenfile.def.in ${TOKENFILE_KIT_DEF_FILE} @ONLY)
set(tokenfile_def_exports "${tokenfile_linked_def_exports}")
configure_file(${PROJECT_SOURCE_DIR}/src/tokenfile.map.in ${TOKENFILE_MAP_FILE} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/symbols.in ${TOKENFILE_SYMBOLS_FILE} @ONLY)
