# Run after the static library is archived (cmake -P, with ARCHIVE, LINKER,
# OBJCOPY, AR, RANLIB, WORK_DIR, KEEP_SYMBOLS and PE for Windows): makes the archive
# one object whose only global definitions are the exported calls, so that a
# program linking it sees the C interface and nothing of the C++ code behind
# it, and no name of ours can clash with one of the program's.
#   - `ld -r` joins the objects (their calls to each other become internal);
#   - every other global definition becomes local: the calls are named in
#     KEEP_SYMBOLS, one a line (the standard library's template code that
#     our code instantiated included, as the shared library's version
#     script does);
#   - the link-time (LTO) sections of fat objects go: they would bind the
#     users' links to our compiler's version.

set(joined "${WORK_DIR}/tokenfile_static.o")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(REMOVE "${joined}")

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${command} failed (${result}): ${errors}")
    endif()
endfunction()

run("${LINKER}" -r --whole-archive "${ARCHIVE}" -o "${joined}")
set(visibility "--keep-global-symbols=${KEEP_SYMBOLS}")
if(PE)
    # .drectve holds the objects' dllexport requests, which would make a
    # program that links the library export the calls itself.
    list(APPEND visibility --remove-section=.drectve)
endif()
run("${OBJCOPY}" ${visibility} "--remove-section=.gnu.lto_*" "--remove-section=.gnu.debuglto_*" "${joined}")
file(REMOVE "${ARCHIVE}")
run("${AR}" qc "${ARCHIVE}" "${joined}")
run("${RANLIB}" "${ARCHIVE}")
