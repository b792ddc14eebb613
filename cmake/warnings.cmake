# The project's warning set, applied target by target.
function(tokenfile_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${TOKENFILE_WARNINGS_AS_ERRORS}>:/WX>)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
            $<$<BOOL:${TOKENFILE_WARNINGS_AS_ERRORS}>:-Werror>)
    endif()
endfunction()
