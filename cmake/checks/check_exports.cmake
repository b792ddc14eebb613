# Fails unless the shared library LIBRARY defines exactly the calls of the
# export list EXPORTS (cmake/exports.cmake) as dynamic symbols, each under its
# version node in the list as its default version, with the list's nodes and
# no other, as `NM -D --defined-only`
# reports them, and unless the Debian symbols file SYMBOLS, when given, lists
# the same calls and node with the releases that brought them. Linux only
# (ELF dynamic symbols and symbol versions).

include("${EXPORTS}")
set(nodes_expected ${TOKENFILE_EXPORT_NODES})
list(SORT nodes_expected)
set(calls ${TOKENFILE_EXPORTS})

execute_process(
    COMMAND "${NM}" -D --defined-only "${LIBRARY}"
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${status}")
endif()

set(exported)
set(nodes)
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
    # "<address> <type> <name>[@@<version>]"; a version node itself is listed
    # as an absolute symbol of its own name.
    if(line MATCHES "^[0-9a-fA-F]* *A ([^ @]+)$")
        list(APPEND nodes "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] ([^ ]+)$")
        list(APPEND exported "${CMAKE_MATCH_1}")
    endif()
endforeach()

set(expected)
foreach(call IN LISTS calls)
    list(APPEND expected "${call}@@${TOKENFILE_EXPORT_NODE_OF_${call}}")
endforeach()
list(SORT exported)
list(SORT expected)
list(SORT nodes)
if(NOT exported STREQUAL expected OR NOT nodes STREQUAL nodes_expected)
    message(FATAL_ERROR "exported symbols differ\n  expected: ${expected} (nodes ${nodes_expected})\n"
        "  found:    ${exported} (nodes ${nodes})\n${listing}")
endif()
message(STATUS "exports: ${exported}")

# The symbols file: " name@node version" lines after its header lines, the
# version being the release that brought the call (or the node).
if(DEFINED SYMBOLS)
    file(STRINGS "${SYMBOLS}" entries REGEX "^ ")
    set(listed)
    foreach(entry IN LISTS entries)
        if(NOT entry MATCHES "^ ([^ @]+)@([^ ]+) ([^ ]+)$")
            message(FATAL_ERROR "${SYMBOLS}: unexpected line '${entry}'")
        endif()
        set(name "${CMAKE_MATCH_1}")
        set(node "${CMAKE_MATCH_2}")
        set(version "${CMAKE_MATCH_3}")
        list(FIND TOKENFILE_EXPORT_NODES "${name}" node_index)
        if(node_index GREATER_EQUAL 0)
            set(owner "${name}")
            set(since "${TOKENFILE_EXPORT_NODE_SINCE_${name}}")
        else()
            set(owner "${TOKENFILE_EXPORT_NODE_OF_${name}}")
            list(APPEND listed "${name}@@${node}")
            set(since "${TOKENFILE_EXPORT_SINCE_${name}}")
        endif()
        if(NOT node STREQUAL owner)
            message(FATAL_ERROR "${SYMBOLS}: '${entry}' is not under ${owner}")
        endif()
        if(NOT version STREQUAL since)
            message(FATAL_ERROR "${SYMBOLS}: '${entry}' should give ${since}, the release that brought it")
        endif()
    endforeach()
    list(SORT listed)
    if(NOT listed STREQUAL expected)
        message(FATAL_ERROR "${SYMBOLS} lists other calls\n  expected: ${expected}\n  listed:   ${listed}")
    endif()
    message(STATUS "symbols file: ${listed}")
endif()
