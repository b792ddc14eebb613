/* A host of the MSVC ABI on the Universal C Runtime (ucrtbase.dll), built
 * like msvc_host.c. The DLL decodes in the locale of its own runtime,
 * msvcrt.dll, which the host's setlocale does not reach; the host can still
 * set it through msvcrt's own setlocale. Reads locale_fixture.txt (the byte
 * 0x80 and a line feed), which is U+0080 in the "C" locale and the euro sign
 * in code page 1252. Ends with 0 when all held, else the number of the first
 * check that failed. */
#include <tokenfile.h>

/* The Windows API's convention: __stdcall on 32-bit x86, the only one on x64. */
#if defined(_M_IX86)
#define WINAPI __stdcall
#else
#define WINAPI
#endif

#define LC_ALL 0

__declspec(dllimport) __declspec(noreturn) void WINAPI ExitProcess(unsigned int exitCode);
__declspec(dllimport) void *WINAPI GetModuleHandleW(const wchar_t *moduleName);
typedef void (*anyFunction)(void);
__declspec(dllimport) anyFunction WINAPI GetProcAddress(void *module, const char *name);
/* From ucrtbase.dll: the host's own runtime. */
__declspec(dllimport) char *setlocale(int category, const char *locale);

typedef char *(*setlocale_t)(int category, const char *locale);

int _fltused = 1;

/* The first line of the fixture, as the DLL decodes it under its current
 * locale; 0 when it cannot be read. */
static wchar_t firstCharacter(void)
{
    int32_t handle = -1;
    wchar_t line[4];
    wchar_t first = 0;
    if (openFileHandle(L"locale_fixture.txt", &handle) != 1) {
        return 0;
    }
    if (getLine(handle, line, 4) == 1 && line[1] == L'\n') {
        first = line[0];
    }
    closeFileHandle(handle);
    return first;
}

void hostMain(void)
{
    unsigned int failed = 0;
    setlocale_t dllRuntimeSetlocale = 0;
    void *msvcrt = GetModuleHandleW(L"msvcrt.dll");
    if (msvcrt != 0) {
        dllRuntimeSetlocale = (setlocale_t)GetProcAddress(msvcrt, "setlocale");
    }

    if (setlocale(LC_ALL, ".1252") == 0) {
        failed = 1;
    } else if (firstCharacter() != 0x0080) {
        failed = 2; /* the host's locale reached the DLL */
    } else if (dllRuntimeSetlocale == 0 || dllRuntimeSetlocale(LC_ALL, ".1252") == 0) {
        failed = 3;
    } else if (firstCharacter() != 0x20AC) {
        failed = 4; /* msvcrt's own locale did not */
    }
    ExitProcess(failed);
}
