// The benchmark host's calls that differ between POSIX and Windows.

#include "bench_platform.h"

#include <cstdlib>

#if defined(_WIN32)
#include <malloc.h>
#include <windows.h>
#include <psapi.h>
#else
#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
// glibc's <sys/platform/x86.h> says what its string functions choose by,
// tunables included. It is written for C: clang rejects its _Bool in C++,
// so a clang build (the fuzz preset builds the benchmark too) goes without.
#if defined(__GLIBC__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
// keepCLibraryToLevel tests this macro to choose between asking glibc for the active features and
// giving a fixed answer.
#define TOKENFILE_BENCH_GLIBC_FEATURES 1
#endif
#endif

namespace bench {

#if defined(_WIN32)

// Under Wine this is Wine's own msvcrt, not Microsoft's.
const char* const runtimeName = "msvcrt (under Wine: Wine's own, not Microsoft's)";

void* loadLibrary(const std::string& path)
{
    HMODULE module = ::LoadLibraryW(std::filesystem::path(path).wstring().c_str());
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load %s: error %lu\n", path.c_str(), ::GetLastError());
    }
    return reinterpret_cast<void*>(module);
}

void* findSymbol(void* library, const char* name)
{
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

std::FILE* openFile(const std::filesystem::path& path, const char* mode)
{
    // Widened one character at a time, which holds for ASCII modes such as "wb".
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return ::_wfopen(path.c_str(), wideMode.c_str());
}

long processId()
{
    return static_cast<long>(::GetCurrentProcessId());
}

long peakKilobytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) {
        return -1;
    }
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

long residentKilobytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) {
        return -1;
    }
    return static_cast<long>(counters.WorkingSetSize / 1024);
}

std::size_t heapInUse()
{
    std::size_t used = 0;
    _HEAPINFO entry{};
    // A zeroed entry makes the walk begin at the first block, and each call moves it on to the
    // next. Any status but _HEAPOK ends the loop, the heap's end and an error alike.
    while (::_heapwalk(&entry) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY) {
            used += entry._size;
        }
    }
    return used;
}

std::filesystem::path selfPath()
{
    wchar_t name[MAX_PATH * 4];
    // The size is in characters, not bytes, and the returned length leaves out the terminator.
    const DWORD length = ::GetModuleFileNameW(nullptr, name, sizeof name / sizeof name[0]);
    return std::filesystem::path(std::wstring(name, length));
}

std::string keepCLibraryToLevel(bool, bool, char**)
{
    return "msvcrt's, not masked";
}

#else

const char* const runtimeName = "glibc";

void* loadLibrary(const std::string& path)
{
    // RTLD_NOW binds the library's symbols here, so an unresolved one fails at load and no lazy
    // binding falls into a timed loop. RTLD_LOCAL keeps its names out of the lookups of libraries
    // loaded later.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
    }
    return module;
}

void* findSymbol(void* library, const char* name)
{
    return dlsym(library, name);
}

std::FILE* openFile(const std::filesystem::path& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}

long processId()
{
    return static_cast<long>(getpid());
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB already, so nothing is divided here.
    return usage.ru_maxrss;
}

long residentKilobytes()
{
    // The second field of statm is the resident pages.
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) {
        return -1;
    }
    long total = 0;
    long resident = -1;
    if (std::fscanf(statm, "%ld %ld", &total, &resident) != 2) {
        resident = -1;
    }
    std::fclose(statm);
    // Pages to KiB: with 4096-byte pages, 2500 resident pages give 2500 * 4 = 10000. A failed read
    // stays -1 and is not scaled.
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::size_t heapInUse()
{
    // Blocks that malloc maps straight from the system are not in uordblks; glibc counts them in
    // hblkhd.
    return mallinfo2().uordblks;
}

std::filesystem::path selfPath()
{
    return std::filesystem::read_symlink("/proc/self/exe");
}

// Runs up to twice in one program start. With a level of AVX2 on an AVX-512 processor, the first
// pass finds AVX512VL active, sets the tunables and the marker variable, and replaces the process;
// the second finds it inactive, sees the marker and reports the mask.
std::string keepCLibraryToLevel(bool avx2, bool avx512, char** argv)
{
#if defined(TOKENFILE_BENCH_GLIBC_FEATURES)
    // glibc's names of what its string functions choose by.
    const bool wider = (!avx512 && CPU_FEATURE_ACTIVE(AVX512VL)) || (!avx2 && CPU_FEATURE_ACTIVE(AVX2));
    const char* const restarted = "TOKENFILE_BENCH_C_LIBRARY_MASKED";
    if (!wider) {
        return std::getenv(restarted) != nullptr
            ? std::string("masked to the level (GLIBC_TUNABLES=") + std::getenv("GLIBC_TUNABLES") + ")"
            : "as the processor has it";
    }
    // The marker is what stops an endless chain of restarts when the mask has no effect.
    if (std::getenv(restarted) != nullptr) {
        return "ABOVE THE LEVEL: the tunables did not take";
    }
    std::string mask = "glibc.cpu.hwcaps=-AVX512F,-AVX512VL,-AVX512BW,-AVX512DQ,-AVX512CD";
    if (!avx2) {
        mask += ",-AVX2";
    }
    if (const char* tunables = std::getenv("GLIBC_TUNABLES"); tunables != nullptr && *tunables != '\0') {
        // Tunables are separated by colons; those the user set are kept in front of the mask.
        mask = std::string(tunables) + ":" + mask;
    }
    setenv("GLIBC_TUNABLES", mask.c_str(), 1);
    setenv(restarted, "1", 1);
    // On success execv does not return: main starts over with the same arguments and the new
    // environment, so work done before this call is done again. The lines below run only when it
    // fails.
    execv(selfPath().c_str(), argv);
    std::fprintf(stderr, "cannot start again with GLIBC_TUNABLES=%s\n", mask.c_str());
    return "ABOVE THE LEVEL: no restart";
#else
    (void)avx2;
    (void)avx512;
    (void)argv;
    return "as the processor has it (its features not known here)";
#endif
}

#endif

std::string shown(const std::filesystem::path& path)
{
    return path.string();
}

void pinThisThread(int core)
{
#if defined(_WIN32)
    // One bit per processor: core 3 gives the mask 8. The call returns the previous mask, so 0
    // means failure.
    if (::SetThreadAffinityMask(::GetCurrentThread(), DWORD_PTR{1} << core) == 0) {
        std::fprintf(stderr, "cannot keep a thread on processor %d: error %lu\n", core, ::GetLastError());
    }
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    // The error comes back as the result, not in errno. The thread then runs on unpinned.
    if (pthread_setaffinity_np(pthread_self(), sizeof set, &set) != 0) {
        std::fprintf(stderr, "cannot keep a thread on processor %d\n", core);
    }
#endif
}

} // namespace bench
