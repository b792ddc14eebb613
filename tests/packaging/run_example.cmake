# Runs EXAMPLE (through EMULATOR, if any) on INPUT and fails unless it exits
# with STATUS, prints exactly the contents of the file EXPECTED on standard
# output and nothing on standard error.

execute_process(
    COMMAND ${EMULATOR} "${EXAMPLE}" "${INPUT}"
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
file(READ "${EXPECTED}" expected)
# Windows text-mode output ends its lines in CR LF.
string(REPLACE "\r\n" "\n" output "${output}")

if(NOT status STREQUAL "${STATUS}")
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n${output}${errors}")
endif()
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "output differs\n--- expected\n${expected}--- got\n${output}")
endif()
if(NOT errors STREQUAL "")
    message(FATAL_ERROR "unexpected standard error output\n${errors}")
endif()
