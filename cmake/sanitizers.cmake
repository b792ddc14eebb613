# Instrumented builds. TOKENFILE_SANITIZE checks every target with the
# address and undefined-behaviour sanitizers; TOKENFILE_BUILD_FUZZERS adds
# libFuzzer's coverage hooks on top (clang only). Both stop at the first
# finding instead of carrying on. TOKENFILE_THREAD_SANITIZER checks every
# target with ThreadSanitizer instead, which cannot share a build with the
# address sanitizer.

if(TOKENFILE_BUILD_FUZZERS AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TOKENFILE_BUILD_FUZZERS needs clang (for example CXX=clang++-14 CC=clang-14)")
endif()

if(TOKENFILE_THREAD_SANITIZER AND (TOKENFILE_SANITIZE OR TOKENFILE_BUILD_FUZZERS))
    message(FATAL_ERROR "TOKENFILE_THREAD_SANITIZER cannot be combined with TOKENFILE_SANITIZE or TOKENFILE_BUILD_FUZZERS")
endif()

if(TOKENFILE_THREAD_SANITIZER)
    # A race is reported as an error: the test's process fails (the
    # preset's TSAN_OPTIONS stop it at the first report).
    set(tokenfile_thread_sanitizer_flags -fsanitize=thread -fno-omit-frame-pointer)
    add_compile_options(${tokenfile_thread_sanitizer_flags})
    add_link_options(${tokenfile_thread_sanitizer_flags})
endif()

# Coverage: the library's objects count their lines and branches (see
# src/CMakeLists.txt); every program that links them takes gcov's runtime.
if(TOKENFILE_COVERAGE)
    add_link_options(--coverage)
endif()

if(TOKENFILE_SANITIZE OR TOKENFILE_BUILD_FUZZERS)
    set(tokenfile_sanitizer_flags
        -fsanitize=address,undefined
        -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    add_compile_options(${tokenfile_sanitizer_flags})
    # With the instrumentation GCC inlines a replaced operator delete into
    # code that gets its memory from the replaced operator new, and then
    # takes the pair's malloc and free for a mismatch.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-mismatched-new-delete>)
    endif()
    add_link_options(${tokenfile_sanitizer_flags})
    if(TOKENFILE_BUILD_FUZZERS)
        add_compile_options(-fsanitize=fuzzer-no-link)
    endif()
endif()
