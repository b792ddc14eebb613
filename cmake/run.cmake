# run(<command> [<argument>...]), for the CMake scripts that the build, CPack
# and the tests run: runs the command and, when it fails, stops the script
# with the command, its exit status and its output.
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${command}\nfailed (${result}):\n${output}")
    endif()
endfunction()
