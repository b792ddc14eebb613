# Writes OUTPUT, a header giving the addresses that the symbol table of the
# shared library LIBRARY (as `NM` lists it, without -D) holds for the trace
# switch and for getInt. The switch is not exported, so a host or a test
# finds it in the loaded library at getInt's address plus the difference.
# An address that is missing is written as 0, for the test to report.

execute_process(
    COMMAND "${NM}" "${LIBRARY}"
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${status}")
endif()

# "<address> <type> <name>": the switch is data (b, d: local; B, D: global),
# getInt code, perhaps with its version (or, on 32-bit Windows, the leading
# underscore and argument bytes of its __stdcall symbol). Other entries of the same name (an
# absolute 0 from the link-time optimizer on PE) are no address in the image.
set(switch_address 0)
set(get_int_address 0)
if(listing MATCHES "(^|\n)([0-9a-fA-F]+) [bBdD] _?_ZN9tokenfile12traceEnabledE\n")
    set(switch_address "0x${CMAKE_MATCH_2}")
endif()
if(listing MATCHES "(^|\n)([0-9a-fA-F]+) T _?getInt(@[^\n]*)?\n")
    set(get_int_address "0x${CMAKE_MATCH_2}")
endif()

file(WRITE "${OUTPUT}"
    "// Generated from the symbol table of ${LIBRARY}.\n"
    "#pragma once\n"
    "#include <cstdint>\n"
    "inline constexpr std::uint64_t traceSwitchSymbolAddress = ${switch_address};\n"
    "inline constexpr std::uint64_t getIntSymbolAddress = ${get_int_address};\n")
