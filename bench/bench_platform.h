#pragma once
// What the benchmark host does differently on POSIX and Windows: loading the
// library, opening files by path, and the process's own numbers.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

namespace bench {

// The platform's name for the C runtime whose readers race ours.
extern const char* const runtimeName;

// Loads the library at `path`; nullptr (and a message on stderr) on failure.
void* loadLibrary(const std::string& path);
void* findSymbol(void* library, const char* name);

// Opens `path` with the C library's fopen (mode "r" is text mode).
std::FILE* openFile(const std::filesystem::path& path, const char* mode);

// The path as bytes for messages.
std::string shown(const std::filesystem::path& path);

long processId();

// Peak resident memory of the process so far, in KiB.
long peakKilobytes();

// Resident memory of the process now, in KiB: the heap and mapped pages
// alike, and what a freed heap still holds until the C library trims it.
long residentKilobytes();

// Bytes the C library's heap has handed out and not yet taken back.
std::size_t heapInUse();

// Keeps the calling thread on processor `core`; a message on stderr when it
// cannot.
void pinThisThread(int core);

// The running program, for starting fresh copies of it.
std::filesystem::path selfPath();

// glibc's string functions, memchr among them, take the processor's widest
// forms whatever level the library's probe gives: where that level lies
// below AVX-512 (or AVX2) and glibc takes it, the program is started again
// with glibc's tunables masking it, once, so that the line limits' memchr
// and the C library's readers run what a processor of the level runs.
// `avx2` and `avx512` say which the level has. Returns when no restart was
// needed, or none could be made; then what the C library runs, for the
// heading.
std::string keepCLibraryToLevel(bool avx2, bool avx512, char** argv);

} // namespace bench
