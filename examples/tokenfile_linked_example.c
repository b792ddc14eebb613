/*
 * A host linked against tokenfile, as a C program normally uses a library:
 * it includes the header, calls the functions by name and is linked with
 * -ltokenfile (pkg-config --libs tokenfile, or the CMake target
 * tokenfile::tokenfile).
 *
 * Usage: tokenfile_linked_example FILE
 *
 * FILE has the layout of examples/sample.txt: a title line, then a count and
 * that many integers, then a count and that many real numbers. The program
 * prints the title and the sum of each group; a failed call prints the
 * library's message and ends the program with status 1.
 */
#include <tokenfile.h>

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

/* Prints the message of the call that just failed; returns the exit status. */
static int failed(const char *call)
{
    wchar_t message[256];
    lastErrorMessage(message);
    message[255] = L'\0'; /* a message of 255 or more has no terminator */
    size_t length = wcslen(message);
    if (length > 0 && message[length - 1] == L'\n') {
        message[length - 1] = L'\0';
    }
    printf("%s failed: %ls\n", call, message);
    return 1;
}

int main(int argc, char **argv)
{
    /* The name arrives in the locale's multibyte encoding (UTF-8 on most
     * systems); setlocale(LC_ALL, "") takes the user's locale, without which
     * mbstowcs knows only ASCII and "dätä.txt" cannot be converted. */
    setlocale(LC_ALL, "");
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    wchar_t name[1024];
    size_t converted = mbstowcs(name, argv[1], sizeof name / sizeof name[0]);
    if (converted == (size_t)-1 || converted >= sizeof name / sizeof name[0]) {
        printf("cannot convert the file name %s\n", argv[1]);
        return 1;
    }

    int32_t handle = -1;
    if (!openFileHandle(name, &handle)) {
        return failed("openFileHandle");
    }
    wchar_t title[256];
    if (!getLine(handle, title, 256)) {
        printf("the file has no title line\n");
        closeFileHandle(handle);
        return 1;
    }
    printf("title: %ls", title);

    int32_t count = 0;
    int64_t integers = 0;
    if (!getInt(handle, &count)) {
        return failed("getInt");
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t value = 0;
        if (!getInt(handle, &value)) {
            return failed("getInt");
        }
        integers += value;
    }
    double reals = 0.0;
    if (!getInt(handle, &count)) {
        return failed("getInt");
    }
    for (int32_t i = 0; i < count; ++i) {
        double value = 0.0;
        if (!getDouble(handle, &value)) {
            return failed("getDouble");
        }
        reals += value;
    }
    printf("sum of the integers: %lld\nsum of the reals: %g\n", (long long)integers, reals);
    if (!closeFileHandle(handle)) {
        return failed("closeFileHandle");
    }
    return 0;
}
