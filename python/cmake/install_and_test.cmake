# Installs the Python package into a fresh virtual environment VENV, as a
# user would, and runs the module's suite (TESTS) against the installed copy.
# PACKAGE is a folder of sources or a folder holding one wheel. With LIBRARY
# the suite reaches the library through TOKENFILE_LIBRARY; without it,
# through the copy inside the package.
# cmake -DPYTHON=... -DPACKAGE=... -DVENV=... -DTESTS=... [-DLIBRARY=...] -P install_and_test.cmake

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
if(wheel)
    set(PACKAGE "${wheel}")
endif()
if(WIN32)
    set(bin "${VENV}/Scripts")
else()
    set(bin "${VENV}/bin")
endif()
if(DEFINED LIBRARY)
    set(library_variable "TOKENFILE_LIBRARY=${LIBRARY}")
else()
    set(library_variable --unset=TOKENFILE_LIBRARY)
endif()

file(REMOVE_RECURSE "${VENV}")
file(MAKE_DIRECTORY "${VENV}")
run_step("creating the environment" "${PYTHON}" -m venv --system-site-packages "${VENV}")
# Offline: the build backend is the system's, nothing comes from an index.
run_step("pip install" ${CMAKE_COMMAND} -E env PIP_DISABLE_PIP_VERSION_CHECK=1
    "${bin}/pip" install --no-build-isolation --no-index "${PACKAGE}")
# Installing from a folder of sources builds there, and leaves nothing.
if(NOT wheel)
    file(GLOB left LIST_DIRECTORIES true "${PACKAGE}/build" "${PACKAGE}/*.egg-info" "${PACKAGE}/dist")
    if(left)
        message(FATAL_ERROR "pip install left build output in the sources: ${left}")
    endif()
endif()
# Started in the environment's folder, away from the sources, Python finds
# only the installed copy; make sure of it.
run_step("importing the installed copy" ${CMAKE_COMMAND} -E env ${library_variable} "${bin}/python" -B -c
    "import sys, tokenfile; print('testing', tokenfile.__file__); sys.exit(not tokenfile.__file__.startswith(sys.prefix))")
run_step("the suite against the installed copy" ${CMAKE_COMMAND} -E env ${library_variable}
    "${bin}/python" -B -m unittest discover -v -s "${TESTS}" -t "${TESTS}")
