# Checks the manual pages made in MAN_DIR (cmake -P, with SOURCE_DIR, MAN_DIR,
# MAN): every call the header declares is exported and has its page, whose
# synopsis is the header's declaration; the overview names every page; and
# man --warnings renders each page without a warning.

include("${SOURCE_DIR}/cmake/exports.cmake")
file(READ "${SOURCE_DIR}/include/tokenfile.h" header)
string(REGEX MATCHALL "\nTOKENFILE_[A-Z_ ]+[^;(]*[ *]([A-Za-z_][A-Za-z0-9_]*)\\(" declarations "${header}")
set(declared)
foreach(declaration IN LISTS declarations)
    string(REGEX MATCH "([A-Za-z_][A-Za-z0-9_]*)\\($" name "${declaration}")
    list(APPEND declared "${CMAKE_MATCH_1}")
endforeach()
set(exports ${TOKENFILE_EXPORTS})
list(SORT declared)
list(SORT exports)
if(NOT declared STREQUAL exports)
    message(FATAL_ERROR "the header declares '${declared}', the export list has '${exports}'")
endif()

file(READ "${MAN_DIR}/tokenfile.3" overview)
set(pages tokenfile)
foreach(call IN LISTS TOKENFILE_EXPORTS)
    if(NOT EXISTS "${MAN_DIR}/${call}.3")
        message(FATAL_ERROR "no manual page for ${call}")
    endif()
    if(NOT overview MATCHES "\n\\.BR ${call} \\(3\\)")
        message(FATAL_ERROR "tokenfile(3) does not name ${call}(3)")
    endif()
    # The synopsis is the declaration, without the header's macros.
    file(READ "${MAN_DIR}/${call}.3" page)
    string(REGEX MATCH "\n\\.B ([^\n]*${call}\\([^\n]*\\);)\n" synopsis "${page}")
    string(REPLACE "\\e" "\\" synopsis "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "TOKENFILE_[A-Z_]+ " "" header_flat "${header}")
    string(REGEX REPLACE "[ \n]+" " " header_flat "${header_flat}")
    string(FIND "${header_flat}" "${synopsis}" at)
    if(synopsis STREQUAL "" OR at LESS 0)
        message(FATAL_ERROR "${call}(3): the synopsis '${synopsis}' is not the header's declaration")
    endif()
    list(APPEND pages ${call})
endforeach()

foreach(page IN LISTS pages)
    execute_process(COMMAND "${MAN}" --warnings -l "${MAN_DIR}/${page}.3"
        RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
    if(NOT result EQUAL 0 OR NOT warnings STREQUAL "" OR NOT text MATCHES "SYNOPSIS")
        message(FATAL_ERROR "man --warnings -l ${page}.3 (${result}):\n${warnings}")
    endif()
endforeach()
