# Fails unless the public header HEADER spells one version: its
# TOKENFILE_VERSION string equals MAJOR.MINOR.PATCH of the three number
# macros, and both equal VERSION, the version CMake gave the project (and
# with it the library's file name, the package files and the packages).

file(STRINGS "${HEADER}" lines REGEX "^#define TOKENFILE_VERSION")
set(numbers)
foreach(part MAJOR MINOR PATCH)
    if(NOT lines MATCHES "#define TOKENFILE_VERSION_${part} ([0-9]+)(;|$)")
        message(FATAL_ERROR "${HEADER}: no numeric TOKENFILE_VERSION_${part}")
    endif()
    list(APPEND numbers "${CMAKE_MATCH_1}")
endforeach()
list(JOIN numbers "." from_numbers)
if(NOT lines MATCHES "#define TOKENFILE_VERSION \"([^\"]*)\"")
    message(FATAL_ERROR "${HEADER}: no TOKENFILE_VERSION string")
endif()
set(from_string "${CMAKE_MATCH_1}")

if(NOT from_string STREQUAL from_numbers OR NOT from_numbers STREQUAL VERSION)
    message(FATAL_ERROR "versions differ: TOKENFILE_VERSION \"${from_string}\", "
        "the number macros ${from_numbers}, the project ${VERSION}")
endif()
message(STATUS "version ${VERSION}")
