# The library's exported calls: the one list from which the configure step
# makes the DLL's module definition file, the ELF version script and the
# Debian symbols file (cmake/export_files.cmake), and against which the
# export checks compare the built libraries. It makes no targets, so that
# the check scripts (cmake -P) can include it too.
#
# One line a call: its name; the release that brought it, which the Debian
# symbols file gives as the least version a package using the call depends
# on; the bytes its arguments take on the stack of 32-bit Windows (4 for each
# pointer and 32-bit integer), where __stdcall names the call's symbol
# _name@bytes and the 32-bit DLL's module definition file must name it so;
# and, for a call that came after the first release, its ELF version node
# (NODE); without one a call carries TOKENFILE_EXPORT_NODE. Each node is
# declared once with the release that brought it; a later node inherits the
# earlier ones. What else an export file needs to know of a call goes on its
# line as another keyword.

set(TOKENFILE_EXPORT_NODE TOKENFILE_1)
set(TOKENFILE_EXPORT_NODE_SINCE 1.0.0)

set(TOKENFILE_EXPORT_NODES ${TOKENFILE_EXPORT_NODE})
set(TOKENFILE_EXPORT_NODE_SINCE_${TOKENFILE_EXPORT_NODE} ${TOKENFILE_EXPORT_NODE_SINCE})
function(tokenfile_export_node node)
    cmake_parse_arguments(PARSE_ARGV 1 node "" "SINCE" "")
    if(NOT node_SINCE OR node_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "tokenfile_export_node(${node} ${ARGN}): expected tokenfile_export_node(<node> SINCE <version>)")
    endif()
    set(TOKENFILE_EXPORT_NODES ${TOKENFILE_EXPORT_NODES} ${node} PARENT_SCOPE)
    set(TOKENFILE_EXPORT_NODE_SINCE_${node} ${node_SINCE} PARENT_SCOPE)
endfunction()

set(TOKENFILE_EXPORTS)
function(tokenfile_export name)
    cmake_parse_arguments(PARSE_ARGV 1 export "" "SINCE;ARGUMENT_BYTES;NODE" "")
    if(NOT export_SINCE OR NOT export_ARGUMENT_BYTES MATCHES "^[0-9]+$" OR export_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "tokenfile_export(${name} ${ARGN}): expected "
            "tokenfile_export(<name> SINCE <version> ARGUMENT_BYTES <bytes> [NODE <node>])")
    endif()
    if(NOT export_NODE)
        set(export_NODE ${TOKENFILE_EXPORT_NODE})
    endif()
    # list(FIND), not IN_LIST: the check scripts run without the project's policies.
    list(FIND TOKENFILE_EXPORT_NODES ${export_NODE} node_index)
    if(node_index LESS 0)
        message(FATAL_ERROR "tokenfile_export(${name} ${ARGN}): no node ${export_NODE} declared")
    endif()
    set(TOKENFILE_EXPORTS ${TOKENFILE_EXPORTS} ${name} PARENT_SCOPE)
    set(TOKENFILE_EXPORT_SINCE_${name} ${export_SINCE} PARENT_SCOPE)
    set(TOKENFILE_EXPORT_ARGUMENT_BYTES_${name} ${export_ARGUMENT_BYTES} PARENT_SCOPE)
    set(TOKENFILE_EXPORT_NODE_OF_${name} ${export_NODE} PARENT_SCOPE)
endfunction()

tokenfile_export_node(TOKENFILE_1.1 SINCE 1.1.0)

tokenfile_export(openFileHandle             SINCE 1.0.0 ARGUMENT_BYTES 8)
tokenfile_export(closeFileHandle            SINCE 1.0.0 ARGUMENT_BYTES 4)
tokenfile_export(getLine                    SINCE 1.0.0 ARGUMENT_BYTES 12)
tokenfile_export(getInt                     SINCE 1.0.0 ARGUMENT_BYTES 8)
tokenfile_export(getDouble                  SINCE 1.0.0 ARGUMENT_BYTES 8)
tokenfile_export(lastErrorMessage           SINCE 1.0.0 ARGUMENT_BYTES 4)
tokenfile_export(openFileHandleWithEncoding SINCE 1.1.0 ARGUMENT_BYTES 12 NODE TOKENFILE_1.1)

# 1.2.0: the UTF-8 calls, for hosts whose strings are bytes or whose wchar_t
# is not the library's; the signed readers and where the reader stands.
tokenfile_export_node(TOKENFILE_1.2 SINCE 1.2.0)
tokenfile_export(openFileHandleUtf8         SINCE 1.2.0 ARGUMENT_BYTES 12 NODE TOKENFILE_1.2)
tokenfile_export(getLineUtf8                SINCE 1.2.0 ARGUMENT_BYTES 12 NODE TOKENFILE_1.2)
tokenfile_export(lastErrorMessageUtf8       SINCE 1.2.0 ARGUMENT_BYTES 8 NODE TOKENFILE_1.2)
tokenfile_export(getReal                    SINCE 1.2.0 ARGUMENT_BYTES 8 NODE TOKENFILE_1.2)
tokenfile_export(getInt64                   SINCE 1.2.0 ARGUMENT_BYTES 8 NODE TOKENFILE_1.2)
tokenfile_export(getPosition                SINCE 1.2.0 ARGUMENT_BYTES 12 NODE TOKENFILE_1.2)
tokenfile_export(getEndOfData               SINCE 1.2.0 ARGUMENT_BYTES 8 NODE TOKENFILE_1.2)

# The array calls (1.2.0): many numbers per call.
tokenfile_export(getInts                    SINCE 1.2.0 ARGUMENT_BYTES 16 NODE TOKENFILE_1.2)
tokenfile_export(getDoubles                 SINCE 1.2.0 ARGUMENT_BYTES 16 NODE TOKENFILE_1.2)
tokenfile_export(getReals                   SINCE 1.2.0 ARGUMENT_BYTES 16 NODE TOKENFILE_1.2)
tokenfile_export(getInt64s                  SINCE 1.2.0 ARGUMENT_BYTES 16 NODE TOKENFILE_1.2)
