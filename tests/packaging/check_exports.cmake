# Fails unless the shared library LIBRARY defines exactly the six calls as
# dynamic symbols, each under the version node TOKENFILE_1 as its default
# version, as `NM -D --defined-only` reports them, and unless the Debian
# symbols file SYMBOLS, when given, lists the same calls and node. Linux only
# (ELF dynamic symbols and symbol versions).

set(node TOKENFILE_1)
set(calls openFileHandle closeFileHandle getLine getInt getDouble lastErrorMessage)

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
    list(APPEND expected "${call}@@${node}")
endforeach()
list(SORT exported)
list(SORT expected)
if(NOT exported STREQUAL expected OR NOT nodes STREQUAL node)
    message(FATAL_ERROR "exported symbols differ\n  expected: ${expected} (node ${node})\n"
        "  found:    ${exported} (nodes ${nodes})\n${listing}")
endif()
message(STATUS "exports: ${exported}")

# The symbols file: " name@node version" lines after its header lines.
if(DEFINED SYMBOLS)
    file(STRINGS "${SYMBOLS}" entries REGEX "^ ")
    set(listed)
    foreach(entry IN LISTS entries)
        if(NOT entry MATCHES "^ ([^ @]+)@([^ ]+) [^ ]+$")
            message(FATAL_ERROR "${SYMBOLS}: unexpected line '${entry}'")
        endif()
        if(NOT CMAKE_MATCH_2 STREQUAL node)
            message(FATAL_ERROR "${SYMBOLS}: '${entry}' is not under ${node}")
        endif()
        if(NOT CMAKE_MATCH_1 STREQUAL node)
            list(APPEND listed "${CMAKE_MATCH_1}@@${node}")
        endif()
    endforeach()
    list(SORT listed)
    if(NOT listed STREQUAL expected)
        message(FATAL_ERROR "${SYMBOLS} lists other calls\n  expected: ${expected}\n  listed:   ${listed}")
    endif()
    message(STATUS "symbols file: ${listed}")
endif()
