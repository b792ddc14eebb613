// Reads the sample file through the installed library and prints what it
// got; the pkg-config consumer prints the same from C.
#include <tokenfile.h>

// A static library is declared without dllimport: its package must say so.
#if defined(TOKENFILE_EXPECT_STATIC) && !defined(TOKENFILE_STATIC)
#error "the package of the static library did not define TOKENFILE_STATIC"
#endif

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring widen(const char* text)
{
    const std::size_t length = std::mbstowcs(nullptr, text, 0);
    if (length == static_cast<std::size_t>(-1)) {
        return {};
    }
    std::wstring wide(length, L'\0');
    std::mbstowcs(wide.data(), text, length);
    return wide;
}

void printLastError()
{
    wchar_t message[256] = {};
    lastErrorMessage(message);
    std::wstring text(message);
    if (!text.empty() && text.back() == L'\n') {
        text.pop_back();
    }
    std::printf("error: %ls\n", text.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: consumer FILE\n");
        return 2;
    }
    int32_t handle = -1;
    if (!openFileHandle(widen(argv[1]).c_str(), &handle)) {
        printLastError();
        return 1;
    }
    wchar_t line[64];
    if (getLine(handle, line, 64)) {
        std::wstring text(line);
        std::printf("line: %ls", text.c_str());
    }
    int32_t number = 0;
    for (int i = 0; i < 3 && getInt(handle, &number); ++i) {
        std::printf("int: %d\n", static_cast<int>(number));
    }
    double real = 0.0;
    for (int i = 0; i < 2 && getDouble(handle, &real); ++i) {
        std::printf("double: %g\n", real);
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
