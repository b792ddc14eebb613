# Makes the manual pages (cmake -P, with SOURCE_DIR, OUTPUT_DIR, VERSION):
#   tokenfile.3   the overview, doc/man/tokenfile.3.in, with the list of the
#                 calls' pages filled in
#   <call>.3      one page a call, made from the header: its declaration is
#                 the synopsis, the comment above it the description
# The header stays the one place where a call's contract is written; every
# call of the export list gets its page, so a new call needs its comment in
# the header and nothing here. The pages' date is that of this release
# (VERSION) in CHANGELOG.md, so that the pages of a release carry its date
# and builds on every machine give the same files. Each page's SEE ALSO
# names the overview and the other calls' pages.

include("${SOURCE_DIR}/cmake/exports.cmake")
file(READ "${SOURCE_DIR}/include/tokenfile.h" header)
string(REPLACE "." "\\." version_pattern "${VERSION}")
file(STRINGS "${SOURCE_DIR}/CHANGELOG.md" release REGEX "^## ${version_pattern} - " LIMIT_COUNT 1)
if(NOT release MATCHES " - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
    message(FATAL_ERROR "CHANGELOG.md has no dated heading for ${VERSION} (## ${VERSION} - YYYY-MM-DD): '${release}'")
endif()
set(date "${CMAKE_MATCH_1}")
set(title_line_tail "\"${date}\" \"tokenfile ${VERSION}\" \"tokenfile manual\"")

# Text of the header made safe for roff: backslashes, and a line's leading
# '.' or '\''.
function(roff_text out text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The comment block just before `call`'s declaration, and the declaration.
function(call_parts call comment_out declaration_out)
    # The declaration: from its type to the ';', with any macros in front of
    # the name (export and calling-convention markers) left out.
    if(NOT header MATCHES "/\\*\n(([^*]|\\*[^/])*)\\*/\n(TOKENFILE_[A-Z_]+ )+([^;]*[ *]${call}\\([^;]*\\));")
        message(FATAL_ERROR "include/tokenfile.h: no commented declaration of ${call}")
    endif()
    set(comment "${CMAKE_MATCH_1}")
    set(declaration "${CMAKE_MATCH_4}")
    string(REGEX REPLACE "TOKENFILE_[A-Z_]+ " "" declaration "${declaration}")
    string(REGEX REPLACE "[ \n]+" " " declaration "${declaration}")
    # The comment may follow others; only its own text counts.
    string(REGEX REPLACE ".*/\\*\n" "" comment "${comment}")
    string(REGEX REPLACE "(^|\n) \\*( |$)" "\\1" comment "${comment}")
    string(REGEX REPLACE "(^|\n) \\*(\n|$)" "\\1\\2" comment "${comment}")
    set(${comment_out} "${comment}" PARENT_SCOPE)
    set(${declaration_out} "${declaration};" PARENT_SCOPE)
endfunction()

# Paragraphs stay paragraphs; indented lines (the lists of messages) keep
# their layout.
function(comment_to_roff out comment)
    string(REPLACE ";" "\\;" comment "${comment}")
    string(REPLACE "\n" ";" lines "${comment}")
    set(text "")
    set(in_block OFF)
    foreach(line IN LISTS lines)
        roff_text(line "${line}")
        if(line STREQUAL "")
            if(in_block)
                string(APPEND text ".fi\n.RE\n")
                set(in_block OFF)
            endif()
            string(APPEND text ".PP\n")
        elseif(line MATCHES "^  ")
            if(NOT in_block)
                string(APPEND text ".RS 4\n.nf\n")
                set(in_block ON)
            endif()
            # (REGEX REPLACE would take "^  " again after each match.)
            string(SUBSTRING "${line}" 2 -1 line)
            string(APPEND text "${line}\n")
        else()
            if(in_block)
                string(APPEND text ".fi\n.RE\n")
                set(in_block OFF)
            endif()
            string(APPEND text "${line}\n")
        endif()
    endforeach()
    if(in_block)
        string(APPEND text ".fi\n.RE\n")
    endif()
    string(REPLACE "\\;" ";" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The NAME line of each page: a call without one here gets the first
# sentence of its comment.
set(summary_openFileHandle "open a text file for reading and get its handle")
set(summary_closeFileHandle "close a handle")
set(summary_getLine "read the next line, or the next piece of it")
set(summary_getInt "read an unsigned decimal integer")
set(summary_getDouble "read an unsigned real number")
set(summary_lastErrorMessage "copy out the message of the last failure")
set(summary_openFileHandleWithEncoding "open a text file in a named encoding and get its handle")
# The UTF-8 calls.
set(summary_openFileHandleUtf8 "open a text file named in UTF-8 and get its handle")
set(summary_getLineUtf8 "read the next line, or the next piece of it, as UTF-8")
set(summary_lastErrorMessageUtf8 "copy out the message of the last failure as UTF-8")

set(summary_getInts "read many unsigned decimal integers into an array")
set(summary_getDoubles "read many unsigned real numbers into an array")
set(summary_getReals "read many real numbers, signed, into an array")
set(summary_getInt64s "read many signed 64-bit integers into an array")

file(MAKE_DIRECTORY "${OUTPUT_DIR}")
set(see_also "")
foreach(call IN LISTS TOKENFILE_EXPORTS)
    string(APPEND see_also ".BR ${call} (3),\n")
endforeach()
# A call's page: the overview, then the other calls.
foreach(call IN LISTS TOKENFILE_EXPORTS)
    set(others ".BR tokenfile (3)")
    foreach(other IN LISTS TOKENFILE_EXPORTS)
        if(NOT other STREQUAL call)
            string(APPEND others ",\n.BR ${other} (3)")
        endif()
    endforeach()
    set(see_also_${call} "${others}\n")
endforeach()
foreach(call IN LISTS TOKENFILE_EXPORTS)
    call_parts(${call} comment declaration)
    comment_to_roff(description "${comment}")
    string(TOUPPER "${call}" upper)
    if(DEFINED summary_${call})
        set(summary "${summary_${call}}")
    else()
        string(REGEX MATCH "^[^.]*\\." summary "${comment}")
        string(REGEX REPLACE "[ \n]+" " " summary "${summary}")
        string(REGEX REPLACE "`" "" summary "${summary}")
    endif()
    roff_text(summary "${summary}")
    roff_text(declaration "${declaration}")
    string(REPLACE "`" "" description "${description}")
    file(WRITE "${OUTPUT_DIR}/${call}.3" ".TH ${upper} 3 ${title_line_tail}
.SH NAME
${call} \\- ${summary}
.SH SYNOPSIS
.nf
.B #include <tokenfile.h>
.PP
.B ${declaration}
.fi
.PP
Link with \\fI\\-ltokenfile\\fP.
.SH DESCRIPTION
${description}.SH SEE ALSO
${see_also_${call}}")
endforeach()

string(REGEX REPLACE ",\n$" "\n" see_also "${see_also}")
set(TOKENFILE_MAN_TITLE_TAIL "${title_line_tail}")
set(TOKENFILE_MAN_SEE_ALSO "${see_also}")
configure_file("${SOURCE_DIR}/doc/man/tokenfile.3.in" "${OUTPUT_DIR}/tokenfile.3" @ONLY)
