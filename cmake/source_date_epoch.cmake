# The time that stands in the packages, as SOURCE_DATE_EPOCH (seconds since
# 1970): the environment's, when a packager sets it; else the time of the
# commit the sources are checked out at; else, in sources without git, the
# date of the newest release in CHANGELOG.md, at midnight UTC. Included by
# the CPack configuration and the Python package's script, which run when
# the packages are made, so a new commit in an old build folder counts.
#   tokenfile_source_date_epoch(<variable> <source folder>)

function(tokenfile_source_date_epoch out source_dir)
    if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
        set(${out} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
        return()
    endif()
    find_program(TOKENFILE_GIT git)
    if(TOKENFILE_GIT AND EXISTS "${source_dir}/.git")
        execute_process(COMMAND "${TOKENFILE_GIT}" -C "${source_dir}" log -1 --format=%ct
            RESULT_VARIABLE failed OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(NOT failed AND epoch MATCHES "^[0-9]+$")
            set(${out} "${epoch}" PARENT_SCOPE)
            return()
        endif()
    endif()
    file(STRINGS "${source_dir}/CHANGELOG.md" release REGEX "^## [0-9]+\\.[0-9]+\\.[0-9]+ - [0-9]+-[0-9]+-[0-9]+$"
        LIMIT_COUNT 1)
    if(NOT release MATCHES " - ([0-9]+)-([0-9]+)-([0-9]+)$")
        message(FATAL_ERROR "no SOURCE_DATE_EPOCH, no git commit and no dated release in CHANGELOG.md")
    endif()
    # Days from 1970-03-01 by the civil-calendar formula (March starts the year).
    set(year ${CMAKE_MATCH_1})
    math(EXPR month "${CMAKE_MATCH_2}")
    math(EXPR day "${CMAKE_MATCH_3}")
    if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
        math(EXPR month "${month} + 12")
    endif()
    math(EXPR days "365 * ${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + (153 * (${month} - 3) + 2) / 5 + ${day} - 719469")
    math(EXPR epoch "${days} * 86400")
    set(${out} "${epoch}" PARENT_SCOPE)
endfunction()
