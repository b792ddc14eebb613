#pragma once
/* The C runtime's fwscanf and fgetws, through a C file of their own (see
   runtime_readers.c). */

#include <stdio.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

int runtimeScanInt(FILE* file, int* value);
int runtimeScanDouble(FILE* file, double* value);
wchar_t* runtimeGetLine(wchar_t* buffer, int size, FILE* file);

#ifdef __cplusplus
}
#endif
