#pragma once
// Which vector paths are built. SSE2 is part of every x86-64 processor, so
// its paths need no choice at run time; the portable build leaves them out
// and keeps the plain C++ ones alone.

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(TOKENFILE_PORTABLE)
#define TOKENFILE_SSE2 1
#include <emmintrin.h>
#endif
