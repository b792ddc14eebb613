/* Prints the version resource of a DLL the way Windows itself reads it
 * (GetFileVersionInfoW, VerQueryValueW): the fixed version numbers and the
 * U.S. English strings, one "name: value" line each. Exits with 1 when the
 * DLL has no version resource or lacks one of the strings. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

int wmain(int argc, wchar_t **argv)
{
    static const wchar_t *const names[] = {
        L"FileVersion", L"ProductVersion", L"FileDescription", L"ProductName", L"LegalCopyright", L"OriginalFilename",
    };
    if (argc != 2) {
        fprintf(stderr, "usage: version_reader DLL\n");
        return 2;
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(argv[1], &ignored);
    void *data = size == 0 ? NULL : malloc(size);
    if (data == NULL || !GetFileVersionInfoW(argv[1], 0, size, data)) {
        fprintf(stderr, "no version resource in %ls\n", argv[1]);
        return 1;
    }

    VS_FIXEDFILEINFO *fixed = NULL;
    UINT length = 0;
    if (!VerQueryValueW(data, L"\\", (void **)&fixed, &length) || length < sizeof *fixed) {
        fprintf(stderr, "no fixed version information\n");
        return 1;
    }
    printf("fixed file version: %u.%u.%u.%u\n", (unsigned)HIWORD(fixed->dwFileVersionMS),
           (unsigned)LOWORD(fixed->dwFileVersionMS), (unsigned)HIWORD(fixed->dwFileVersionLS),
           (unsigned)LOWORD(fixed->dwFileVersionLS));
    printf("fixed product version: %u.%u.%u.%u\n", (unsigned)HIWORD(fixed->dwProductVersionMS),
           (unsigned)LOWORD(fixed->dwProductVersionMS), (unsigned)HIWORD(fixed->dwProductVersionLS),
           (unsigned)LOWORD(fixed->dwProductVersionLS));
    printf("file type: %s\n", fixed->dwFileType == VFT_DLL ? "DLL" : "not a DLL");

    int status = 0;
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        wchar_t path[64];
        swprintf(path, 64, L"\\StringFileInfo\\040904B0\\%ls", names[i]);
        wchar_t *value = NULL;
        if (VerQueryValueW(data, path, (void **)&value, &length) && length > 0) {
            printf("%ls: %ls\n", names[i], value);
        } else {
            printf("%ls missing\n", names[i]);
            status = 1;
        }
    }
    free(data);
    return status;
}
