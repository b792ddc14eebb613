# Runs the README's C, C++ and Python examples as they stand there (cmake -P,
# with README, WORK_DIR, C_COMPILER, CXX_COMPILER, INCLUDE_DIR, LIBRARY,
# PYTHON and PYTHON_PATH; PYTHON may be empty): the C host is built against
# the library and run on a data.txt of the shape its comments give, the C++
# wrapper is compiled, the Python example is run on the same file. The .NET
# and Node examples run with the bindings (bindings/run_tests.sh).

cmake_minimum_required(VERSION 3.20)
file(READ "${README}" readme)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/data.txt" "numbers\n12 3.25\nmore\n")

# The first fenced block of `language` in the section headed `heading`.
function(example heading language out)
    string(FIND "${readme}" "\n${heading}\n" at)
    if(at LESS 0)
        message(FATAL_ERROR "the README has no section '${heading}'")
    endif()
    string(SUBSTRING "${readme}" ${at} -1 section)
    if(NOT section MATCHES "\n```${language}\n(([^`]|`[^`]|``[^`])*)```\n")
        message(FATAL_ERROR "'${heading}' has no ${language} example")
    endif()
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

function(run expected)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result
        OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT result EQUAL 0 OR NOT output STREQUAL expected)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${command}: status ${result}, printed '${output}' (expected '${expected}')\n${errors}")
    endif()
endfunction()

get_filename_component(library_dir "${LIBRARY}" DIRECTORY)
example("### C" c c_example)
file(WRITE "${WORK_DIR}/example.c" "${c_example}")
run("" "${C_COMPILER}" -std=c99 -Wall -Wextra -Werror "-I${INCLUDE_DIR}" example.c -o example_c "${LIBRARY}"
    "-Wl,-rpath,${library_dir}")
run("numbers\n12 3.25\n" "${WORK_DIR}/example_c")

example("### C++" cpp cpp_example)
file(WRITE "${WORK_DIR}/example.cpp" "${cpp_example}")
run("" "${CXX_COMPILER}" -std=c++17 -Wall -Wextra -Werror "-I${INCLUDE_DIR}" -c example.cpp -o example_cpp.o)

if(PYTHON)
    example("### Python" python python_example)
    file(WRITE "${WORK_DIR}/example.py" "${python_example}")
    run("more\n" ${CMAKE_COMMAND} -E env "PYTHONPATH=${PYTHON_PATH}" "TOKENFILE_LIBRARY=${LIBRARY}" "${PYTHON}" example.py)
else()
    message(STATUS "skipped: the Python example, without Python")
endif()
message(STATUS "the README's C, C++ and Python examples ran")
