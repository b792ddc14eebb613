/*
 * A host that loads tokenfile at run time, as a program written in another
 * language would, reads a file with all three readers, opens it once more in
 * an encoding it names, once more by its name's bytes with the UTF-8 calls,
 * and twice more to read the numbers with the signed and the block calls:
 * every call of the library.
 *
 * Usage: tokenfile_example FILE
 *
 * FILE holds a title line, then a count and that many integers, then a count
 * and that many real numbers, then any number of lines (examples/sample.txt
 * is one). The library is the one named by the environment variable
 * TOKENFILE_LIBRARY, or else the one this example was built with.
 *
 * Everything goes to standard output; a failed call prints the library's
 * message and ends the program with status 1.
 */
#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

/* Set by the build: the path (POSIX) or file name (Windows, next to this
 * program) of the built library. */
#ifndef TOKENFILE_LIBRARY_PATH
#error "TOKENFILE_LIBRARY_PATH must name the library"
#endif

/* The calls' convention: __stdcall on 32-bit Windows, the platform's one
 * elsewhere. */
#if defined(_WIN32) && !defined(_WIN64)
#define CALL __stdcall
#else
#define CALL
#endif

/* The calls, as the host finds them by name. */
struct tokenfile {
    int32_t(CALL *openFileHandle)(const wchar_t *fileName, int32_t *handle);
    int32_t(CALL *openFileHandleWithEncoding)(const wchar_t *fileName, const wchar_t *encoding, int32_t *handle);
    int32_t(CALL *closeFileHandle)(int32_t handle);
    int32_t(CALL *getLine)(int32_t handle, wchar_t *buffer, int32_t size);
    int32_t(CALL *getInt)(int32_t handle, int32_t *value);
    int32_t(CALL *getDouble)(int32_t handle, double *value);
    int32_t(CALL *lastErrorMessage)(wchar_t *destination);
    int32_t(CALL *openFileHandleUtf8)(const char *fileName, const char *encoding, int32_t *handle);
    int32_t(CALL *getLineUtf8)(int32_t handle, char *buffer, int32_t size);
    int32_t(CALL *lastErrorMessageUtf8)(char *buffer, int32_t size);
    int32_t(CALL *getReal)(int32_t handle, double *value);
    int32_t(CALL *getInt64)(int32_t handle, int64_t *value);
    int32_t(CALL *getPosition)(int32_t handle, int64_t *line, int64_t *column);
    int32_t(CALL *getEndOfData)(int32_t handle, int32_t *atEnd);
    int32_t(CALL *getInts)(int32_t handle, int32_t *values, int32_t count, int32_t *stored);
    int32_t(CALL *getDoubles)(int32_t handle, double *values, int32_t count, int32_t *stored);
    int32_t(CALL *getReals)(int32_t handle, double *values, int32_t count, int32_t *stored);
    int32_t(CALL *getInt64s)(int32_t handle, int64_t *values, int32_t count, int32_t *stored);
};

/* lastErrorMessage always writes 255 characters and needs no more room. */
enum { messageRoom = 255, lineRoom = 256 };

#if defined(_WIN32)

typedef void (*anyFunction)(void);

static HMODULE openLibrary(void)
{
    const wchar_t *path = _wgetenv(L"TOKENFILE_LIBRARY");
    if (path == NULL || *path == L'\0') {
        path = L"" TOKENFILE_LIBRARY_PATH;
    }
    HMODULE library = LoadLibraryW(path);
    if (library == NULL) {
        printf("cannot load %ls (error %lu)\n", path, (unsigned long)GetLastError());
    }
    return library;
}

static anyFunction findCall(HMODULE library, const char *name)
{
    return (anyFunction)GetProcAddress(library, name);
}

#else

typedef void *anyFunction;

static void *openLibrary(void)
{
    const char *path = getenv("TOKENFILE_LIBRARY");
    if (path == NULL || *path == '\0') {
        path = TOKENFILE_LIBRARY_PATH;
    }
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        printf("cannot load %s: %s\n", path, dlerror());
    }
    return library;
}

static anyFunction findCall(void *library, const char *name)
{
    return dlsym(library, name);
}

#endif

/* Finds `name` and stores it in `*call`; a function pointer of any type. */
#define FIND(library, api, name)                                                                                       \
    do {                                                                                                               \
        anyFunction found = findCall((library), #name);                                                                \
        if (found == NULL) {                                                                                           \
            printf("the library has no call %s\n", #name);                                                             \
            return 0;                                                                                                  \
        }                                                                                                              \
        memcpy(&(api)->name, &found, sizeof found);                                                                    \
    } while (0)

static int loadTokenfile(struct tokenfile *api)
{
    _Static_assert(sizeof(anyFunction) == sizeof api->getLine, "function pointers differ in size");
    void *library = (void *)openLibrary();
    if (library == NULL) {
        return 0;
    }
    /* The library stays loaded until the program ends. */
    FIND(library, api, openFileHandle);
    FIND(library, api, openFileHandleWithEncoding);
    FIND(library, api, closeFileHandle);
    FIND(library, api, getLine);
    FIND(library, api, getInt);
    FIND(library, api, getDouble);
    FIND(library, api, lastErrorMessage);
    FIND(library, api, openFileHandleUtf8);
    FIND(library, api, getLineUtf8);
    FIND(library, api, lastErrorMessageUtf8);
    FIND(library, api, getReal);
    FIND(library, api, getInt64);
    FIND(library, api, getPosition);
    FIND(library, api, getEndOfData);
    FIND(library, api, getInts);
    FIND(library, api, getDoubles);
    FIND(library, api, getReals);
    FIND(library, api, getInt64s);
    return 1;
}

/* Prints the message of the call that just failed; returns the exit status. */
static int failed(const struct tokenfile *api, const char *call)
{
    wchar_t message[messageRoom + 1];
    api->lastErrorMessage(message);
    message[messageRoom] = L'\0'; /* a message of 255 or more has none */
    size_t length = wcslen(message);
    if (length > 0 && message[length - 1] == L'\n') {
        message[length - 1] = L'\0'; /* some messages end in a line feed */
    }
    printf("%s failed: %ls\n", call, message);
    return 1;
}

/* Reads a count, then that many integers, and prints them. */
static int readIntegers(const struct tokenfile *api, int32_t handle)
{
    int32_t count = 0;
    if (!api->getInt(handle, &count)) {
        return failed(api, "getInt");
    }
    printf("integers (%d):", (int)count);
    for (int32_t i = 0; i < count; ++i) {
        int32_t value = 0;
        if (!api->getInt(handle, &value)) {
            printf("\n");
            return failed(api, "getInt");
        }
        printf(" %d", (int)value);
    }
    printf("\n");
    return 0;
}

/* Reads a count, then that many real numbers, and prints them. */
static int readReals(const struct tokenfile *api, int32_t handle)
{
    int32_t count = 0;
    if (!api->getInt(handle, &count)) {
        return failed(api, "getInt");
    }
    printf("reals (%d):", (int)count);
    for (int32_t i = 0; i < count; ++i) {
        double value = 0.0;
        if (!api->getDouble(handle, &value)) {
            printf("\n");
            return failed(api, "getDouble");
        }
        printf(" %g", value);
    }
    printf("\n");
    return 0;
}

/* Prints text that getLine delivered and returns whether it ended a line.
 * A line longer than the buffer arrives in pieces, and the last line of a
 * file may have no line feed at all. */
static int printPiece(const wchar_t *text)
{
    size_t length = wcslen(text);
    printf("%ls", text);
    return length > 0 && text[length - 1] == L'\n';
}

/* Prints every line up to the end of the file; getLine records no message
 * there, so its failure needs no explanation. A last line without its line
 * feed gets one, so that what follows stands on a line of its own. */
static void readLines(const struct tokenfile *api, int32_t handle)
{
    wchar_t line[lineRoom];
    int count = 0;
    int atLineStart = 1;
    while (api->getLine(handle, line, lineRoom)) {
        if (atLineStart) {
            printf("line: ");
            ++count;
        }
        atLineStart = printPiece(line);
    }
    if (!atLineStart) {
        printf("\n");
    }
    printf("end of file after %d more line(s)\n", count);
}

/* Opens the file again, naming its encoding instead of leaving it to a
 * byte-order mark and the platform, and prints its first line. The first
 * handle is still open, so this one is the next free number. */
static int readTitleAgain(const struct tokenfile *api, const wchar_t *name)
{
    int32_t handle = -1;
    if (!api->openFileHandleWithEncoding(name, L"utf-8", &handle)) {
        return failed(api, "openFileHandleWithEncoding");
    }
    wchar_t title[lineRoom];
    printf("opened again as utf-8, handle %d: ", (int)handle);
    if (api->getLine(handle, title, lineRoom) && !printPiece(title)) {
        printf("\n");
    }
    if (!api->closeFileHandle(handle)) {
        return failed(api, "closeFileHandle");
    }
    return 0;
}

/* The same with the UTF-8 calls, which take the name as the bytes argv gave
 * (on POSIX they go to the system as they are) and give the line and the
 * message as UTF-8 bytes, whatever the platform's wchar_t. */
static int readTitleAsUtf8(const struct tokenfile *api, const char *name)
{
    char text[lineRoom];
    int32_t handle = -1;
    if (!api->openFileHandleUtf8(name, "utf-8", &handle)) {
        api->lastErrorMessageUtf8(text, (int32_t)sizeof text);
        printf("openFileHandleUtf8 failed: %s", text);
        return 1;
    }
    printf("opened again by its UTF-8 name, handle %d: ", (int)handle);
    if (api->getLineUtf8(handle, text, (int32_t)sizeof text)) {
        size_t length = strlen(text);
        printf("%s%s", text, length > 0 && text[length - 1] == '\n' ? "" : "\n");
    }
    api->closeFileHandle(handle);
    return 0;
}

enum { blockRoom = 64 };

/* Prints `stored` numbers after a label. */
static void printReals(const char *label, const double *values, int32_t stored)
{
    printf("%s (%d):", label, (int)stored);
    for (int32_t i = 0; i < stored; ++i) {
        printf(" %g", values[i]);
    }
}

/* The numbers once more, each group with one call: the signed readers
 * (getInt64 and getReal for the counts, getInt64s and getReals for the
 * numbers), or the unsigned ones (getInt, getInts, getDoubles), which then
 * also tell where the reading stands and whether only text is left. */
static int readNumbersInBlocks(const struct tokenfile *api, const wchar_t *name, int signedReaders)
{
    int32_t handle = -1;
    wchar_t title[lineRoom];
    if (!api->openFileHandle(name, &handle)) {
        return failed(api, "openFileHandle");
    }
    int32_t stored = 0;
    double reals[blockRoom];
    int ok = api->getLine(handle, title, lineRoom);
    printf("%s, handle %d: ", signedReaders ? "signed reads" : "block reads", (int)handle);
    if (ok && signedReaders) {
        int64_t count = 0;
        int64_t integers[blockRoom];
        double realCount = 0.0;
        ok = api->getInt64(handle, &count) && count <= blockRoom
            && api->getInt64s(handle, integers, (int32_t)count, &stored);
        printf("integers (%d):", (int)stored);
        for (int32_t i = 0; ok && i < stored; ++i) {
            printf(" %lld", (long long)integers[i]);
        }
        ok = ok && api->getReal(handle, &realCount) && realCount <= blockRoom
            && api->getReals(handle, reals, (int32_t)realCount, &stored);
    } else if (ok) {
        int32_t count = 0;
        int32_t integers[blockRoom];
        ok = api->getInt(handle, &count) && count <= blockRoom && api->getInts(handle, integers, count, &stored);
        printf("integers (%d):", (int)stored);
        for (int32_t i = 0; ok && i < stored; ++i) {
            printf(" %d", (int)integers[i]);
        }
        ok = ok && api->getInt(handle, &count) && count <= blockRoom && api->getDoubles(handle, reals, count, &stored);
    }
    if (ok) {
        printReals("; reals", reals, stored);
    }
    if (ok && !signedReaders) {
        int64_t line = 0, column = 0;
        int32_t atEnd = 0;
        ok = api->getPosition(handle, &line, &column) && api->getEndOfData(handle, &atEnd);
        printf("; next at line %lld, column %lld; only whitespace left: %s", (long long)line, (long long)column,
               atEnd ? "yes" : "no");
    }
    printf("\n");
    if (!ok) {
        api->closeFileHandle(handle);
        return failed(api, "a block read");
    }
    api->closeFileHandle(handle);
    return 0;
}

int main(int argc, char **argv)
{
    /* The name in argv is in the locale's multibyte encoding (UTF-8 on most
     * systems). A program starts in the "C" locale, where mbstowcs knows only
     * ASCII and a name such as "dätä.txt" does not convert; setlocale(LC_ALL,
     * "") takes the user's locale, for the name and for the output. */
    setlocale(LC_ALL, "");
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    struct tokenfile api;
    if (!loadTokenfile(&api)) {
        return 1;
    }

    wchar_t name[1024];
    size_t converted = mbstowcs(name, argv[1], sizeof name / sizeof name[0]);
    if (converted == (size_t)-1 || converted >= sizeof name / sizeof name[0]) {
        printf("cannot convert the file name %s\n", argv[1]);
        return 1;
    }
    int32_t handle = -1;
    if (!api.openFileHandle(name, &handle)) {
        return failed(&api, "openFileHandle");
    }
    printf("opened %s as handle %d\n", argv[1], (int)handle);

    wchar_t title[lineRoom];
    if (!api.getLine(handle, title, lineRoom)) {
        printf("the file has no title line\n");
        api.closeFileHandle(handle);
        return 1;
    }
    printf("title: ");
    if (!printPiece(title)) {
        printf("\n");
    }

    int status = readIntegers(&api, handle);
    if (status == 0) {
        status = readReals(&api, handle);
    }
    if (status == 0) {
        readLines(&api, handle);
        status = readTitleAgain(&api, name);
    }
    if (status == 0) {
        status = readTitleAsUtf8(&api, argv[1]);
    }
    if (status == 0) {
        status = readNumbersInBlocks(&api, name, 1);
    }
    if (status == 0) {
        status = readNumbersInBlocks(&api, name, 0);
    }
    if (!api.closeFileHandle(handle)) {
        return failed(&api, "closeFileHandle");
    }
    return status;
}
