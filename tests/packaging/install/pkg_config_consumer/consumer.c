/* Reads the sample file through the installed library and prints what it
 * got; the find_package consumer prints the same from C++. */
#include <tokenfile.h>

/* A static library is declared without dllimport: its package must say so. */
#if defined(TOKENFILE_EXPECT_STATIC) && !defined(TOKENFILE_STATIC)
#error "the package of the static library did not define TOKENFILE_STATIC"
#endif

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

static void printLastError(void)
{
    wchar_t message[256] = {0};
    size_t length;
    lastErrorMessage(message);
    length = wcslen(message);
    if (length > 0 && message[length - 1] == L'\n') {
        message[length - 1] = L'\0';
    }
    printf("error: %ls\n", message);
}

int main(int argc, char **argv)
{
    wchar_t name[4096];
    wchar_t line[64];
    int32_t handle = -1;
    int32_t number = 0;
    double real = 0.0;
    int i;

    if (argc != 2 || mbstowcs(name, argv[1], 4096) >= 4096) {
        fprintf(stderr, "usage: consumer FILE\n");
        return 2;
    }
    if (!openFileHandle(name, &handle)) {
        printLastError();
        return 1;
    }
    if (getLine(handle, line, 64)) {
        printf("line: %ls", line);
    }
    for (i = 0; i < 3 && getInt(handle, &number); ++i) {
        printf("int: %d\n", (int)number);
    }
    for (i = 0; i < 2 && getDouble(handle, &real); ++i) {
        printf("double: %g\n", real);
    }
    if (!getInt(handle, &number)) {
        printLastError();
    }
    closeFileHandle(handle);
    if (!closeFileHandle(handle)) {
        printLastError();
    }
    return 0;
}
