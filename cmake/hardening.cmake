# Hardening of the library as Debian hardens its own (dpkg-buildflags with
# hardening=+all), applied to the library's code and its shared library by
# tokenfile_harden(). The stack protector's canary costs a store and a
# compare in the calls that keep a small array on the stack (getDouble's
# kept digits, the open and message paths), none in the readers' loops; the
# benchmark compares the readers before and after (bench/README.md).
#   compile  _FORTIFY_SOURCE=3: checked copies where the compiler can tell
#            the destination's size, also one known only at run time (level
#            2 finds no such copy in the library); it needs the optimizer,
#            so Debug builds go without. -fstack-protector-strong
#   ELF      -z relro -z now: the relocations done at load time, then the
#            table made read-only
#   PE       --dynamicbase --nxcompat (and --high-entropy-va on 64-bit):
#            ASLR and no execution from data pages, which current binutils
#            set by default but older ones do not. The stack protector and
#            _FORTIFY_SOURCE stay off there: mingw-w64 takes both from GCC's
#            libssp, which every program that links the static library
#            would then have to link too, and the MSVC ABI has no libssp
# The instrumented builds (sanitizers, fuzzers) go without: their runtimes
# bring checks of their own and replace the C library's string functions.

option(TOKENFILE_HARDENING "Build the library with the hardening flags of Debian's own libraries" ON)

function(tokenfile_harden target)
    if(NOT TOKENFILE_HARDENING OR TOKENFILE_SANITIZE OR TOKENFILE_THREAD_SANITIZER OR TOKENFILE_BUILD_FUZZERS
            OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        return()
    endif()
    get_target_property(type ${target} TYPE)
    if(WIN32)
        if(type STREQUAL "SHARED_LIBRARY")
            target_link_options(${target} PRIVATE "LINKER:--dynamicbase" "LINKER:--nxcompat")
            if(CMAKE_SIZEOF_VOID_P EQUAL 8)
                target_link_options(${target} PRIVATE "LINKER:--high-entropy-va")
            endif()
        endif()
    elseif(type STREQUAL "OBJECT_LIBRARY" OR type STREQUAL "STATIC_LIBRARY")
        # A toolchain that defines _FORTIFY_SOURCE itself (Ubuntu's GCC) would
        # warn about a second definition.
        target_compile_options(${target} PRIVATE -fstack-protector-strong
            $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3>)
    elseif(type STREQUAL "SHARED_LIBRARY")
        # The stack protector also on the link, where link-time optimization
        # compiles the code anew.
        target_link_options(${target} PRIVATE -fstack-protector-strong "LINKER:-z,relro" "LINKER:-z,now")
    endif()
endfunction()
