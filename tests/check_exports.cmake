# Fails unless the shared library LIBRARY defines exactly the six calls as
# dynamic symbols, each under the version node TOKENFILE_1 as its default
# version, as `NM -D --defined-only` reports them. Linux only (ELF dynamic
# symbols and symbol versions).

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
