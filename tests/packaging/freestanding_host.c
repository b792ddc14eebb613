/* A host without a C library (a freestanding compiler, as an MSVC-ABI host
 * without the C runtime's headers is): the header must need nothing beyond
 * <stddef.h> and <stdint.h>. Compiled only, never run. */
#include "tokenfile.h"

int32_t readFirstNumber(const wchar_t *name, int32_t *value)
{
    wchar_t message[256];
    int32_t handle = -1;
    if (!openFileHandle(name, &handle)) {
        return lastErrorMessage(message) - 1;
    }
    const int32_t read = getInt(handle, value);
    double real = 0.0;
    wchar_t line[16];
    (void)getDouble(handle, &real);
    (void)getLine(handle, line, (int32_t)(sizeof line / sizeof line[0]));
    return closeFileHandle(handle) && read;
}
