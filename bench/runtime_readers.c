/* The C runtime's own wide readers, called from C: on Windows this file is
   built without MinGW's replacements, so that fwscanf is msvcrt's own. */

#include "runtime_readers.h"

#include <wchar.h>

int runtimeScanInt(FILE* file, int* value)
{
    return fwscanf(file, L"%d", value);
}

int runtimeScanDouble(FILE* file, double* value)
{
    return fwscanf(file, L"%lf", value);
}

wchar_t* runtimeGetLine(wchar_t* buffer, int size, FILE* file)
{
    return fgetws(buffer, size, file);
}
