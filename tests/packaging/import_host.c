/* A C host linked with the library's import library (the shared library on
 * POSIX): the header must serve C, and the calls must resolve at load time.
 * Exits with 0 when every call behaves. */
#include "tokenfile.h"

#include <stdio.h>
#include <wchar.h>

/* Writes a small text file, reads it back through the library's calls and compares each result
   with the known contents. The checks run in order on shared state: one handle variable, the file
   position behind it and the last error message, so moving or adding a call changes what later
   checks see. A failed check is printed and counted, and the run goes on. */
static int failures = 0;

static void check(int ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

int main(void)
{
    const char *name = "import_host_fixture.txt";
    FILE *fixture = fopen(name, "wb");
    /* Binary mode keeps each line feed a single byte on Windows too. Status 2 sets a fixture that
       could not be written apart from a failed check, which gives 1. */
    if (fixture == NULL || fputs("12 3.5\nrest\n", fixture) < 0 || fclose(fixture) != 0) {
        fprintf(stderr, "cannot write %s\n", name);
        return 2;
    }

    int32_t handle = -1;
    int32_t number = 0;
    double real = 0.0;
    wchar_t line[16];
    wchar_t message[256] = {0};
    check(openFileHandle(L"import_host_fixture.txt", &handle) == 1 && handle == 0, "openFileHandle");
    check(getInt(handle, &number) == 1 && number == 12, "getInt");
    check(getDouble(handle, &real) == 1 && real == 3.5, "getDouble");
    /* Expecting "rest\n" rather than "\n" means getDouble must also have consumed the line feed
       after 3.5. */
    check(getLine(handle, line, 16) == 1 && wcscmp(line, L"rest\n") == 0, "getLine");
    check(closeFileHandle(handle) == 1, "closeFileHandle");
    check(closeFileHandle(handle) == 0, "closeFileHandle of a closed handle");
    /* Reads the message left by the second close just above, so no other library call may come
       between them. */
    check(lastErrorMessage(message) == 1 && wcscmp(message, L"File 0 already closed") == 0, "lastErrorMessage");
    /* Handle 0 is expected again, because closing must free the slot for reuse. */
    check(openFileHandleWithEncoding(L"import_host_fixture.txt", L"UTF-8", &handle) == 1 && handle == 0,
          "openFileHandleWithEncoding");
    check(getInt(handle, &number) == 1 && number == 12 && closeFileHandle(handle) == 1,
          "getInt after openFileHandleWithEncoding");
    check(openFileHandleWithEncoding(L"import_host_fixture.txt", L"morse", &handle) == 0
              && lastErrorMessage(message) == 1 && wcscmp(message, L"Unknown encoding \"morse\"") == 0,
          "openFileHandleWithEncoding with an unknown encoding");
    /* The array calls (1.2.0). */
    int32_t numbers[2] = {0, 0};
    double reals[2] = {0.0, 0.0};
    int32_t stored = -1;
    /* The handle stays open here; the next check continues after the 12 and closes it. */
    check(openFileHandle(L"import_host_fixture.txt", &handle) == 1 && getInts(handle, numbers, 1, &stored) == 1
              && stored == 1 && numbers[0] == 12,
          "getInts");
    /* Two numbers are requested but "rest" follows 3.5, so the call returns 0 while stored is 1
       and reals[0] is still filled. */
    check(getDoubles(handle, reals, 2, &stored) == 0 && stored == 1 && reals[0] == 3.5 && closeFileHandle(handle) == 1,
          "getDoubles stopping at a word");
    int64_t wide[2] = {0, 0};
    check(openFileHandle(L"import_host_fixture.txt", &handle) == 1 && getInt64s(handle, wide, 1, &stored) == 1
              && stored == 1 && wide[0] == 12 && getReals(handle, reals, 1, &stored) == 1 && reals[0] == 3.5
              && closeFileHandle(handle) == 1,
          "getInt64s and getReals");
    remove(name);
    return failures == 0 ? 0 : 1;
}
