# Run after the static library is archived (cmake -P, with ARCHIVE, LINKER,
# OBJCOPY, AR, RANLIB, WORK_DIR, and PE for Windows): makes the archive one
# object in which the exported calls are the only global names of ours, so
# that a program linking it sees the C interface and no name of the C++ code
# behind it can clash with one of the program's:
#   - `ld -r` joins the objects (their calls to each other become internal);
#   - ELF: the code is compiled with hidden visibility, so localizing the
#     hidden symbols leaves the calls declared TOKENFILE_API; PE has no
#     visibility, so every name in the tokenfile namespace is localized;
#   - the standard library's template code that our code instantiated stays
#     global and mergeable (weak, or a COMDAT section), as in any C++
#     library: a local copy would win a COMDAT section over the standard
#     library's own and leave the program's references to it unresolved;
#   - the link-time (LTO) sections of fat objects go: they would bind the
#     users' links to our compiler's version.

set(joined "${WORK_DIR}/tokenfile_static.o")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(REMOVE "${joined}")

include("${CMAKE_CURRENT_LIST_DIR}/run.cmake")

run("${LINKER}" -r --whole-archive "${ARCHIVE}" -o "${joined}")
if(PE)
    # .drectve holds the objects' dllexport requests, which would make a
    # program that links the library export the calls itself.
    set(visibility --wildcard "--localize-symbol=*9tokenfile*" --remove-section=.drectve)
else()
    set(visibility --localize-hidden)
endif()
run("${OBJCOPY}" ${visibility} "--remove-section=.gnu.lto_*" "--remove-section=.gnu.debuglto_*" "${joined}")
file(REMOVE "${ARCHIVE}")
run("${AR}" qc "${ARCHIVE}" "${joined}")
run("${RANLIB}" "${ARCHIVE}")
