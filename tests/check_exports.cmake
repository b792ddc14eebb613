# Fails unless the shared library LIBRARY defines exactly the six calls as
# dynamic symbols, as `NM -D --defined-only` reports them. Linux only (ELF
# dynamic symbols).

set(calls openFileHandle closeFileHandle getLine getInt getDouble lastErrorMessage)

execute_process(
    COMMAND "${NM}" -D --defined-only "${LIBRARY}"
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${status}")
endif()

set(exported)
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
    # "<address> <type> <name>", the name possibly carrying a version.
    if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] ([^ @]+)")
        list(APPEND exported "${CMAKE_MATCH_1}")
    endif()
endforeach()

list(SORT exported)
list(SORT calls)
if(NOT exported STREQUAL calls)
    message(FATAL_ERROR "exported symbols differ\n  expected: ${calls}\n  found:    ${exported}\n${listing}")
endif()
message(STATUS "exports: ${exported}")
