#pragma once
// What the compiler and the processor give the fast paths: which of them are
// built, the function targets of those chosen at run time, and the level of
// instructions that every vector path follows. The only place that asks the
// compiler, so that a switch means the same everywhere.

// SSE2 is part of every x86-64 processor, so its paths need no choice at run
// time; the portable build leaves them out and keeps the plain C++ ones alone.
// The 32-bit Windows build asks for SSE2 (-msse2): every processor that runs
// a current 32-bit Windows has it.
#if (defined(__SSE2__) || defined(_M_X64)) && !defined(TOKENFILE_PORTABLE)
#define TOKENFILE_SSE2 1
#include <emmintrin.h>
#endif

// Wider paths are compiled for the processors that have them and chosen at
// run time, which needs GCC's or clang's function targets; the files that
// hold them include <immintrin.h>. x64 only: the AVX-512 line copy works in
// 64-bit masks, which 32-bit x86 lacks.
#if defined(TOKENFILE_SSE2) && defined(__GNUC__) && defined(__x86_64__)
#define TOKENFILE_WIDE_PATHS 1
#endif

// General registers of 64 bits: the digit steps work in 64-bit words there
// and in 32-bit words elsewhere, where a 64-bit word is a pair of registers
// and its product three multiplications (32-bit x86). The portable build
// takes the 32-bit words, so that the Linux suite runs them too.
#if (defined(_WIN64) || (defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ >= 8)) && !defined(TOKENFILE_PORTABLE)
#define TOKENFILE_WORD64 1
#endif

// The 128-bit product of the nearest-double method (64-bit targets only).
#if defined(__SIZEOF_INT128__) && !defined(TOKENFILE_PORTABLE)
#define TOKENFILE_INT128 1
#endif

// The features each wider level needs, written once for the probe and for
// the function targets: `first` and `next` turn each name into what the use
// needs (the target string's pieces, or one test of the processor each).
#define TOKENFILE_AVX2_FEATURES(first, next) first("avx2")
#define TOKENFILE_AVX512_FEATURES(first, next)                                                                         \
    first("avx512f") next("avx512bw") next("avx512vl") next("bmi") next("bmi2") next("popcnt")

#define TOKENFILE_TARGET_NAME(name) name
#define TOKENFILE_TARGET_MORE(name) "," name
// The function attributes of the code for each wider level. The tests'
// emulated build (TOKENFILE_EMULATED_VECTORS: the kernels compiled against
// SIMDe's portable instructions, platform/vector_instructions.h) has none,
// so that the compiler puts no wider instruction of its own in them.
#if defined(TOKENFILE_EMULATED_VECTORS)
#define TOKENFILE_TARGET_AVX2
#define TOKENFILE_TARGET_AVX512
#else
#define TOKENFILE_TARGET_AVX2 [[gnu::target(TOKENFILE_AVX2_FEATURES(TOKENFILE_TARGET_NAME, TOKENFILE_TARGET_MORE))]]
#define TOKENFILE_TARGET_AVX512 [[gnu::target(TOKENFILE_AVX512_FEATURES(TOKENFILE_TARGET_NAME, TOKENFILE_TARGET_MORE))]]
#endif

namespace tokenfile::platform {

// The instructions that the vector paths use, in order. Each processor gets
// the last one it has of those this build compiles, found once when the
// library loads. The line copy takes AVX-512 at avx512, AVX2 at avx2 and
// SSE2 below; Windows' text-mode scan takes AVX2 at avx2 and AVX-512 at
// avx512.
enum class cpuLevel { plain, sse2, avx2, avx512 };

// The level every vector path follows: a plain variable read at each use,
// which the processor predicts as well as a direct call, and which lets the
// baseline paths stay inline. Written only at load and by useLevel().
extern cpuLevel levelNow;

// The level this processor is given.
cpuLevel bestLevel() noexcept;

// Makes every vector path use `level`, for the tests that go through each;
// false, changing nothing, when this build or processor lacks it. Not for
// use while a stream is being read on another thread.
bool useLevel(cpuLevel level) noexcept;

} // namespace tokenfile::platform
