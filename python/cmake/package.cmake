# Stages the Python package in WORK: python/ and the header that holds the
# version, in the layout of the source tree, so that the source tree itself
# never receives build files. With LIBRARY it puts the library inside as
# LIBRARY_NAME, stripped with STRIP (a strip or objcopy) when given, and
# builds a wheel into OUTPUT with PYTHON's setuptools.
# cmake -DSOURCE=... -DWORK=... [-DPYTHON=... -DLIBRARY=... -DLIBRARY_NAME=... [-DSTRIP=...] -DOUTPUT=...]
#     -P package.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/include" "${WORK}/python")
file(COPY "${SOURCE}/include/tokenfile.h" DESTINATION "${WORK}/include")
file(COPY "${SOURCE}/python/pyproject.toml" "${SOURCE}/python/setup.py" "${SOURCE}/python/README.md"
    "${SOURCE}/python/LICENSE" DESTINATION "${WORK}/python")
file(COPY "${SOURCE}/python/tokenfile" DESTINATION "${WORK}/python"
    PATTERN "__pycache__" EXCLUDE
    PATTERN "libtokenfile.*" EXCLUDE
    PATTERN "tokenfile.dll" EXCLUDE)
if(NOT DEFINED LIBRARY)
    return()
endif()

set(bundled "${WORK}/python/tokenfile/${LIBRARY_NAME}")
file(COPY_FILE "${LIBRARY}" "${bundled}")
if(STRIP)
    # The symbol table and the debug information are of no use inside a
    # wheel (the library in the build tree keeps them); the exports stay.
    execute_process(COMMAND "${STRIP}" --strip-all "${bundled}" COMMAND_ERROR_IS_FATAL ANY)
endif()
file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}")
# The build backend's own entry point: no pip, no network. The wheel's
# entries carry SOURCE_DATE_EPOCH, the commit's time, so that two builds of
# one commit give the same wheel.
include("${SOURCE}/cmake/source_date_epoch.cmake")
tokenfile_source_date_epoch(epoch "${SOURCE}")
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
execute_process(
    COMMAND "${PYTHON}" -c "import sys, setuptools.build_meta as backend; print(backend.build_wheel(sys.argv[1]))" "${OUTPUT}"
    WORKING_DIRECTORY "${WORK}/python"
    RESULT_VARIABLE failed
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
if(failed)
    message(FATAL_ERROR "building the wheel failed:\n${output}\n${errors}")
endif()
file(GLOB wheel "${OUTPUT}/*.whl")
message(STATUS "Python wheel with the library inside: ${wheel}")
