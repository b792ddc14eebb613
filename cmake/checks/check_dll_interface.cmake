# Usage: cmake -DOBJDUMP=<objdump> -DDLL=<tokenfile.dll> -P check_dll_interface.cmake
# Fails unless the DLL exports exactly the calls of the export list
# (../exports.cmake) under their plain names, imports from
# KERNEL32 and msvcrt only (the GCC runtime is linked in), and reads files
# without the C runtime's streams or descriptors opened by name: the
# runtime's table of open files belongs to the host. The DLL is hardened as
# cmake/hardening.cmake says: loaded anywhere (ASLR, on 64-bit with the high
# addresses too), and its data never executed.

cmake_minimum_required(VERSION 3.21)
include(${CMAKE_CURRENT_LIST_DIR}/../exports.cmake)

execute_process(COMMAND "${OBJDUMP}" -p "${DLL}"
    OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()

# The export table's name list: "[   0] closeFileHandle" lines after the
# "[Ordinal/Name Pointer] Table" heading.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[ 0-9]+\\][^\n]*\n)+)" table "${dump}")
string(REGEX MATCHALL "\\[[ 0-9]+\\] [^\n]+" entries "${CMAKE_MATCH_1}")
set(exports "")
foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^\\[[ 0-9]+\\] " "" name "${entry}")
    list(APPEND exports "${name}")
endforeach()
list(SORT exports)
set(expected ${TOKENFILE_EXPORTS})
list(SORT expected)
if(NOT exports STREQUAL expected)
    message(FATAL_ERROR "exports are \"${exports}\", expected \"${expected}\"")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
set(system_dlls kernel32.dll msvcrt.dll)
foreach(import IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: " "" dll "${import}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" lower)
    if(NOT lower IN_LIST system_dlls)
        message(FATAL_ERROR "imports ${dll}; only ${system_dlls} are expected")
    endif()
    message(STATUS "imports ${dll}")
endforeach()

set(hardening DYNAMIC_BASE NX_COMPAT)
if(dump MATCHES "\nMagic[ \t]+020b")
    list(APPEND hardening HIGH_ENTROPY_VA)
endif()
string(REGEX MATCH "DllCharacteristics[^\n]*\n(([ \t]+[A-Z_]+\n)*)" characteristics "${dump}")
foreach(flag IN LISTS hardening)
    if(NOT characteristics MATCHES "[ \t]${flag}\n")
        message(FATAL_ERROR "the DLL is not ${flag}:\n${characteristics}")
    endif()
endforeach()

# Imported functions are listed as "<hint> <name>" lines under their DLL.
foreach(reader IN ITEMS fread fgetc fgetwc fgetws fgets _wopen _wsopen _open_osfhandle _fdopen)
    if(dump MATCHES "
[ 	]+[0-9a-f]+[ 	]+[0-9]+[ 	]+${reader}
")
        message(FATAL_ERROR "imports ${reader}: files must be read through the system's calls")
    endif()
endforeach()
message(STATUS "exports ${exports}")
