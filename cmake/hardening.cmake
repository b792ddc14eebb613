# Hardening of the library as Debian hardens its own (dpkg-buildflags with
# hardening=+all), applied to the library's code and its shared library by
# tokenfile_harden(). The readers' hot loops keep no arrays on the stack, so
# the stack protector's canary lands on the open and error paths only; the
# benchmark compares the readers before and after (bench/README.md).
#   compile  _FORTIFY_SOURCE=2 (checked copies where glibc or mingw-w64 can
#            see the destination's size; it needs the optimizer, so Debug
#            builds go without), -fstack-protector-strong
#   ELF      -z relro -z now: the relocations done at load time, then the
#            table made read-only
#   PE       --dynamicbase --nxcompat (and --high-entropy-va on 64-bit):
#            ASLR and no execution from data pages, which current binutils
#            set by default but older ones do not
# The instrumented builds (sanitizers, fuzzers) go without: their runtimes
# bring checks of their own and replace the C library's string functions.

option(TOKENFILE_HARDENING "Build the library with the hardening flags of Debian's own libraries" ON)

function(tokenfile_harden target)
    if(NOT TOKENFILE_HARDENING OR TOKENFILE_SANITIZE OR TOKENFILE_THREAD_SANITIZER OR TOKENFILE_BUILD_FUZZERS
            OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        return()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "OBJECT_LIBRARY" OR type STREQUAL "STATIC_LIBRARY")
        # A toolchain that defines _FORTIFY_SOURCE itself (Ubuntu's GCC) would
        # warn about a second definition.
        target_compile_options(${target} PRIVATE -fstack-protector-strong
            $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
    elseif(type STREQUAL "SHARED_LIBRARY")
        # The stack protector's and the checked copies' runtime: glibc has it,
        # MinGW-w64 takes it from libssp, which -static links in.
        target_link_options(${target} PRIVATE -fstack-protector-strong)
        if(WIN32)
            target_link_options(${target} PRIVATE "LINKER:--dynamicbase" "LINKER:--nxcompat")
            if(CMAKE_SIZEOF_VOID_P EQUAL 8)
                target_link_options(${target} PRIVATE "LINKER:--high-entropy-va")
            endif()
        else()
            target_link_options(${target} PRIVATE "LINKER:-z,relro" "LINKER:-z,now")
        endif()
    endif()
endfunction()
