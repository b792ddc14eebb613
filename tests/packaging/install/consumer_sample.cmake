# Shared by the scripts that build the consumers under tests/packaging/install against
# an installed tree or a package: the sample they read, what they print for
# it, and run(), which stops the script when a command fails.

set(consumer_sample_text "numbers\n12,7 42\n3.25 1e3\n")
set(expected_output [[line: numbers
int: 12
int: 7
int: 42
double: 3.25
double: 1000
error: Digit expected
error: File 0 already closed
]])

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${command}\nfailed (${result}):\n${output}")
    endif()
endfunction()
