// The DLL's load and unload notifications need nothing: the table and the
// message start empty as static data.

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
