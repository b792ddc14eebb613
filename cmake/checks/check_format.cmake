# Usage: cmake -DCLANG_FORMAT=<clang-format-14> -DSOURCE_DIR=<project> -P check_format.cmake
# Fails, naming the files, unless every C and C++ source of the project's own
# (src/, include/, tests/, bench/, fuzz/, examples/) is laid out as the root
# .clang-format says.

cmake_minimum_required(VERSION 3.21)

set(patterns)
foreach(folder IN ITEMS src include tests bench fuzz examples)
    foreach(extension IN ITEMS c cpp h)
        list(APPEND patterns "${SOURCE_DIR}/${folder}/*.${extension}")
    endforeach()
endforeach()
file(GLOB_RECURSE sources LIST_DIRECTORIES false ${patterns})

set(unformatted)
foreach(source IN LISTS sources)
    execute_process(COMMAND "${CLANG_FORMAT}" --style=file --dry-run -Werror "${source}"
        WORKING_DIRECTORY "${SOURCE_DIR}"
        OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
        list(APPEND unformatted "${name}")
    endif()
endforeach()

list(LENGTH sources count)
if(unformatted)
    list(JOIN unformatted "\n  " names)
    message(FATAL_ERROR "Not laid out as .clang-format says (run ${CLANG_FORMAT} -i on them):\n  ${names}")
endif()
message(STATUS "${count} sources follow .clang-format")
