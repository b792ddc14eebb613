/* A 32-bit host that calls the DLL as VBA, .NET and the Windows API do: each
 * call found by its plain name, called through a __stdcall pointer, with the
 * stack at every 4-byte offset from a 16-byte boundary. Checks that each call
 * pops exactly its own arguments and keeps the registers a caller relies on.
 * Exits with 0 when every check held. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

/* Calls `function` with the `count` words pushed right to left, entering it
 * `misalignment` bytes past a 16-byte boundary, and stores its result in
 * `*result`. Returns the bytes of arguments left on the stack (0 when the
 * callee pops them, as __stdcall does; 4 * count for a cdecl callee), or -1
 * when the callee changed ebx or esi. */
typedef void (*anyCall)(void);
int32_t measuredCall(anyCall function, const uint32_t *words, int32_t count, int32_t misalignment, int32_t *result);
__asm__(".text\n"
        ".globl _measuredCall\n"
        "_measuredCall:\n"
        "    pushl %ebp\n"
        "    movl %esp, %ebp\n"
        "    pushl %ebx\n"
        "    pushl %esi\n"
        "    pushl %edi\n"
        "    movl 12(%ebp), %esi\n"
        "    movl 16(%ebp), %ecx\n"
        /* At the callee's entry esp = base - 4 * count - 4: base is a 16-byte
         * boundary less (misalignment + 4 * count + 4) mod 16. */
        "    leal 4(,%ecx,4), %eax\n"
        "    addl 20(%ebp), %eax\n"
        "    negl %eax\n"
        "    andl $15, %eax\n"
        "    andl $-16, %esp\n"
        "    subl %eax, %esp\n"
        "    movl %esp, %edi\n"
        "1:  testl %ecx, %ecx\n"
        "    jz 2f\n"
        "    decl %ecx\n"
        "    pushl (%esi,%ecx,4)\n"
        "    jmp 1b\n"
        "2:  movl $0x1b1b1b1b, %ebx\n"
        "    movl $0x51515151, %esi\n"
        "    call *8(%ebp)\n"
        "    movl 24(%ebp), %ecx\n"
        "    movl %eax, (%ecx)\n"
        "    movl %edi, %eax\n"
        "    subl %esp, %eax\n"
        "    cmpl $0x1b1b1b1b, %ebx\n"
        "    jne 3f\n"
        "    cmpl $0x51515151, %esi\n"
        "    je 4f\n"
        "3:  movl $-1, %eax\n"
        "4:  leal -12(%ebp), %esp\n"
        "    popl %edi\n"
        "    popl %esi\n"
        "    popl %ebx\n"
        "    popl %ebp\n"
        "    ret\n");

static int failures = 0;

static void check(int ok, const char *what, int misalignment)
{
    if (!ok) {
        fprintf(stderr, "failed at stack offset %d: %s\n", misalignment, what);
        ++failures;
    }
}

static HMODULE library;

/* Calls the export `name` with its arguments as words and checks that it
 * returned `expected` and left the stack and registers as it found them. */
static void callExport(const char *name, const uint32_t *words, int32_t count, int32_t expected, int misalignment)
{
    const anyCall function = (anyCall)GetProcAddress(library, name);
    if (function == NULL) {
        check(0, name, misalignment);
        return;
    }
    int32_t result = -1;
    const int32_t left = measuredCall(function, words, count, misalignment, &result);
    char what[96];
    snprintf(what, sizeof what, "%s left %d bytes on the stack, returned %d", name, (int)left, (int)result);
    check(left == 0 && result == expected, what, misalignment);
}

/* A cdecl function, which the measurement must tell apart. */
static int32_t cdeclCall(int32_t first, int32_t second)
{
    return first + second;
}

static uint32_t word(const void *pointer)
{
    return (uint32_t)(uintptr_t)pointer;
}

int main(void)
{
    const char *name = "stdcall_host_fixture.txt";
    FILE *fixture = fopen(name, "wb");
    if (fixture == NULL || fputs("12 3.5\nrest\n", fixture) < 0 || fclose(fixture) != 0) {
        fprintf(stderr, "cannot write %s\n", name);
        return 2;
    }
    library = LoadLibraryW(L"tokenfile.dll");
    if (library == NULL) {
        fprintf(stderr, "cannot load tokenfile.dll\n");
        return 2;
    }

    for (int misalignment = 0; misalignment < 16; misalignment += 4) {
        const uint32_t control[] = {2, 3};
        int32_t sum = 0;
        check(measuredCall((anyCall)cdeclCall, control, 2, misalignment, &sum) == 8 && sum == 5,
              "a cdecl function leaves its 8 bytes", misalignment);

        int32_t handle = -1;
        int32_t number = 0;
        double real = 0.0;
        wchar_t line[16] = {0};
        wchar_t message[256] = {0};
        const uint32_t open[] = {word(L"stdcall_host_fixture.txt"), word(&handle)};
        callExport("openFileHandle", open, 2, 1, misalignment);
        check(handle == 0, "the handle", misalignment);
        const uint32_t integer[] = {(uint32_t)handle, word(&number)};
        callExport("getInt", integer, 2, 1, misalignment);
        check(number == 12, "the integer", misalignment);
        const uint32_t decimal[] = {(uint32_t)handle, word(&real)};
        callExport("getDouble", decimal, 2, 1, misalignment);
        check(real == 3.5, "the real number", misalignment);
        const uint32_t text[] = {(uint32_t)handle, word(line), 16};
        callExport("getLine", text, 3, 1, misalignment);
        check(wcscmp(line, L"rest\n") == 0, "the line", misalignment);
        const uint32_t close[] = {(uint32_t)handle};
        callExport("closeFileHandle", close, 1, 1, misalignment);
        callExport("closeFileHandle", close, 1, 0, misalignment);
        const uint32_t copy[] = {word(message)};
        callExport("lastErrorMessage", copy, 1, 1, misalignment);
        check(wcscmp(message, L"File 0 already closed") == 0, "the message", misalignment);

        /* The UTF-8 calls. */
        char bytes[32] = {0};
        const uint32_t openUtf8[] = {word("stdcall_host_fixture.txt"), word("utf-8"), word(&handle)};
        callExport("openFileHandleUtf8", openUtf8, 3, 1, misalignment);
        const uint32_t textUtf8[] = {(uint32_t)handle, word(bytes), 32};
        callExport("getLineUtf8", textUtf8, 3, 1, misalignment);
        check(strcmp(bytes, "12 3.5\n") == 0, "the UTF-8 line", misalignment);
        callExport("closeFileHandle", close, 1, 1, misalignment);
        callExport("closeFileHandle", close, 1, 0, misalignment);
        const uint32_t copyUtf8[] = {word(bytes), 32};
        callExport("lastErrorMessageUtf8", copyUtf8, 2, 1, misalignment);
        check(strcmp(bytes, "File 0 already closed") == 0, "the UTF-8 message", misalignment);

        /* The array calls (1.2.0). */
        int32_t numbers[2] = {0, 0};
        double reals[2] = {0.0, 0.0};
        int32_t stored = -1;
        callExport("openFileHandle", open, 2, 1, misalignment);
        const uint32_t integers[] = {(uint32_t)handle, word(numbers), 1, word(&stored)};
        callExport("getInts", integers, 4, 1, misalignment);
        check(numbers[0] == 12 && stored == 1, "the integers", misalignment);
        const uint32_t decimals[] = {(uint32_t)handle, word(reals), 2, word(&stored)};
        callExport("getDoubles", decimals, 4, 0, misalignment);
        check(reals[0] == 3.5 && stored == 1, "the real numbers", misalignment);
        callExport("closeFileHandle", close, 1, 1, misalignment);
        int64_t wide[1] = {0};
        callExport("openFileHandle", open, 2, 1, misalignment);
        const uint32_t wideIntegers[] = {(uint32_t)handle, word(wide), 1, word(&stored)};
        callExport("getInt64s", wideIntegers, 4, 1, misalignment);
        check(wide[0] == 12 && stored == 1, "the 64-bit integers", misalignment);
        const uint32_t signedReals[] = {(uint32_t)handle, word(reals), 1, word(&stored)};
        callExport("getReals", signedReals, 4, 1, misalignment);
        check(reals[0] == 3.5 && stored == 1, "the signed real numbers", misalignment);
        callExport("closeFileHandle", close, 1, 1, misalignment);
    }
    FreeLibrary(library);
    remove(name);
    return failures == 0 ? 0 : 1;
}
