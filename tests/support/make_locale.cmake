# Generates one locale into a folder of the build tree for the tests that
# need it:  cmake -DLOCALEDEF=<tool> -DSOURCE=de_DE -DCHARMAP=UTF-8
#                 -DOUTPUT=<folder>/de_DE.UTF-8 -P make_locale.cmake
# A machine without the tool or its sources gets no locale, and the tests
# that need it say so when they skip; this step itself never fails.
if(NOT LOCALEDEF OR NOT EXISTS "${LOCALEDEF}")
    message(STATUS "localedef not found: the locale ${OUTPUT} is not made")
    return()
endif()
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(
    COMMAND "${LOCALEDEF}" -i "${SOURCE}" -f "${CHARMAP}" "${OUTPUT}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
# localedef exits with 1 when it only warned; the locale is made all the same.
message(STATUS "localedef ${SOURCE}.${CHARMAP} -> ${OUTPUT}: exit ${result}\n${output}")
