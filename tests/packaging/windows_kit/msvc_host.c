/* A host of the MSVC ABI, as a program built with Microsoft's tools is:
 * compiled for x86_64-pc-windows-msvc, linked by lld-link against the kit's
 * tokenfile.lib, without any C runtime. It reads msvc_host_fixture.txt
 * ("12 3.5\nrest\n") from the current folder and ends through ExitProcess
 * with 0 when every call behaved, else with the number of the first check
 * that failed. */
#include <tokenfile.h>

/* The Windows API's convention: __stdcall on 32-bit x86, the only one on x64. */
#if defined(_M_IX86)
#define WINAPI __stdcall
#else
#define WINAPI
#endif

__declspec(dllimport) __declspec(noreturn) void WINAPI ExitProcess(unsigned int exitCode);

/* Code that uses floating point refers to this marker, which the C runtime
 * would otherwise define. */
int _fltused = 1;

static int sameText(const wchar_t *text, const wchar_t *expected)
{
    while (*text != L'\0' && *text == *expected) {
        ++text;
        ++expected;
    }
    return *text == *expected;
}

void hostMain(void)
{
    int32_t handle = -1;
    int32_t number = 0;
    double real = 0.0;
    wchar_t line[16];
    wchar_t message[256];
    unsigned int failed = 0;

    message[255] = L'\0';
    if (!(openFileHandle(L"msvc_host_fixture.txt", &handle) == 1 && handle == 0)) {
        failed = 1;
    } else if (!(getInt(handle, &number) == 1 && number == 12)) {
        failed = 2;
    } else if (!(getDouble(handle, &real) == 1 && real == 3.5)) {
        failed = 3;
    } else if (!(getLine(handle, line, 16) == 1 && sameText(line, L"rest\n"))) {
        failed = 4;
    } else if (closeFileHandle(handle) != 1) {
        failed = 5;
    } else if (closeFileHandle(handle) != 0) {
        failed = 6;
    } else if (!(lastErrorMessage(message) == 1 && sameText(message, L"File 0 already closed"))) {
        failed = 7;
    }
    ExitProcess(failed);
}
