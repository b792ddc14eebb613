# Checks a static library made by cmake/static_library.cmake (cmake -P, with
# NM and ARCHIVE): its global definitions are the exported calls and
# otherwise only the standard library's template code (C++ names in std::)
# and the toolchain's; nothing else of ours, and no link-time (LTO) code.

cmake_minimum_required(VERSION 3.21)
include("${CMAKE_CURRENT_LIST_DIR}/../exports.cmake")
execute_process(COMMAND "${NM}" -g --defined-only "${ARCHIVE}"
    RESULT_VARIABLE result OUTPUT_VARIABLE symbols ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm ${ARCHIVE} failed: ${errors}")
endif()
string(REGEX MATCHALL "[0-9a-f]+ [A-Za-z] [^\n]+" lines "${symbols}")
set(calls)
set(others)
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-f]+ [A-Za-z] " "" name "${line}")
    # 32-bit Windows puts "_" before every C name, and a __stdcall call's
    # argument bytes after it: _getInt@8 is the call getInt.
    if(name MATCHES "^_([A-Za-z_][A-Za-z0-9_]*)@([0-9]+)$")
        set(call "${CMAKE_MATCH_1}")
        if(call IN_LIST TOKENFILE_EXPORTS AND CMAKE_MATCH_2 STREQUAL "${TOKENFILE_EXPORT_ARGUMENT_BYTES_${call}}")
            set(name "${call}")
        endif()
    endif()
    if(name IN_LIST TOKENFILE_EXPORTS)
        list(APPEND calls "${name}")
    # MinGW's .refptr.<name> are the toolchain's mergeable pointers to data
    # that may live in a DLL.
    elseif(NOT name MATCHES "^(\\.refptr\\.)?_?_Z(Z|GVZ|T[VIS])?N?K?St" AND NOT name MATCHES "^(\\.refptr\\.)?_?__cpu_model$"
            OR name MATCHES "9tokenfile")
        list(APPEND others "${name}")
    endif()
endforeach()
set(expected ${TOKENFILE_EXPORTS})
list(SORT calls)
list(SORT expected)
if(NOT calls STREQUAL expected OR others)
    message(FATAL_ERROR "${ARCHIVE} defines the calls '${calls}' (expected '${expected}') and the globals '${others}'")
endif()
file(STRINGS "${ARCHIVE}" lto REGEX "\\.gnu\\.lto_" LIMIT_COUNT 1)
if(lto)
    message(FATAL_ERROR "${ARCHIVE} holds link-time (LTO) code")
endif()
