# Installs the Python package into a fresh virtual environment VENV, as a
# user would, and runs the module's suite (TESTS) against the installed copy.
# PACKAGE is a folder holding one wheel; the suite reaches the library
# through the copy inside it. With SOURCES, a folder of the package's sources
# without a library, pip is first told to install those into the same
# environment, as the only other way a user might try: it must refuse, say
# how to get the wheel and leave nothing installed, so that the wheel then
# goes in whole.
# cmake -DPYTHON=... -DPACKAGE=... -DVENV=... -DTESTS=... [-DSOURCES=...] -P install_and_test.cmake

# Unlike run() of cmake/run.cmake, each step's output goes into the test's
# log, and a failure names the step.
function(run_step what)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${VENV}" RESULT_VARIABLE failed
        OUTPUT_VARIABLE output ERROR_VARIABLE output)
    message("${output}")
    if(failed)
        message(FATAL_ERROR "${what} failed")
    endif()
endfunction()

file(GLOB wheel "${PACKAGE}/*.whl")
list(LENGTH wheel count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one wheel in ${PACKAGE}, found '${wheel}'")
endif()
if(WIN32)
    set(bin "${VENV}/Scripts")
else()
    set(bin "${VENV}/bin")
endif()
set(library_variable --unset=TOKENFILE_LIBRARY)
set(pip ${CMAKE_COMMAND} -E env PIP_DISABLE_PIP_VERSION_CHECK=1 "${bin}/pip" install --no-build-isolation --no-index)

file(REMOVE_RECURSE "${VENV}")
file(MAKE_DIRECTORY "${VENV}")
run_step("creating the environment" "${PYTHON}" -m venv --system-site-packages "${VENV}")
# Offline: the build backend is the system's, nothing comes from an index.
if(DEFINED SOURCES)
    execute_process(COMMAND ${pip} "${SOURCES}" WORKING_DIRECTORY "${VENV}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(result EQUAL 0 OR NOT output MATCHES "installed as the wheel that holds the library"
            OR NOT output MATCHES "tokenfile_python_wheel")
        message(FATAL_ERROR "pip installed the sources without the library, or did not say why not (${result}):\n${output}")
    endif()
    execute_process(COMMAND "${bin}/python" -B -c "import tokenfile" WORKING_DIRECTORY "${VENV}"
        RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(result EQUAL 0)
        message(FATAL_ERROR "the refused install of the sources left a tokenfile module in ${VENV}")
    endif()
    # The refused build leaves nothing in the sources either.
    file(GLOB left LIST_DIRECTORIES true "${SOURCES}/build" "${SOURCES}/*.egg-info" "${SOURCES}/dist")
    if(left)
        message(FATAL_ERROR "pip install left build output in the sources: ${left}")
    endif()
endif()
run_step("pip install" ${pip} "${wheel}")
# Started in the environment's folder, away from the sources, Python finds
# only the installed copy; make sure of it.
run_step("importing the installed copy" ${CMAKE_COMMAND} -E env ${library_variable} "${bin}/python" -B -c
    "import sys, tokenfile; print('testing', tokenfile.__file__); sys.exit(not tokenfile.__file__.startswith(sys.prefix))")
run_step("the suite against the installed copy" ${CMAKE_COMMAND} -E env ${library_variable}
    "${bin}/python" -B -m unittest discover -v -s "${TESTS}" -t "${TESTS}")
