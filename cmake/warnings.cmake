# The project's warning set, applied target by target. The library and its
# programs are built with GCC or clang only (MinGW-w64 for Windows).
function(tokenfile_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
        $<$<BOOL:${TOKENFILE_WARNINGS_AS_ERRORS}>:-Werror>)
endfunction()
