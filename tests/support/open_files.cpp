// The test process's open files, from /proc on Linux and by sharing on Windows.
#include "support/open_files.h"

#include <fstream>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace tokenfile::testing {

namespace fs = std::filesystem;

// Each function takes a fresh reading of what the process holds and keeps nothing between calls,
// so a caller compares a reading from before the tested code with one from after. The descriptor
// count includes the one the directory walk itself opens, which cancels out in such a comparison.
long openDescriptors()
{
#if defined(__linux__)
    long count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
#else
    return -1;
#endif
}

bool heldOpen(const fs::path& file)
{
#if defined(_WIN32)
    // Share mode 0 asks for sole use, so an existing handle makes the open fail with a sharing
    // violation; other failures, such as a missing file, count as not held.
    HANDLE exclusive =
        CreateFileW(file.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (exclusive == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_SHARING_VIOLATION;
    }
    CloseHandle(exclusive);
    return false;
#else
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        const auto target = fs::read_symlink(entry.path(), ignored);
        // Pipes and sockets have link targets that name no file; equivalent() then sets the error
        // code and returns false instead of throwing.
        if (!ignored && fs::equivalent(target, file, ignored)) {
            return true;
        }
    }
    return false;
#endif
}

std::int64_t heldMemory()
{
#if defined(_WIN32)
    // The committed private regions, walked one by one: Wine reports no
    // private usage in the process's counters.
    std::int64_t committed = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (const char* at = nullptr; ::VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
            committed += static_cast<std::int64_t>(region.RegionSize);
        }
    }
    return committed;
#else
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = -1;
    // The fields count pages, taken as 4096 bytes: 300 resident pages give 1228800. If the file
    // does not open, resident stays -1.
    statm >> size >> resident;
    return resident < 0 ? -1 : resident * 4096;
#endif
}

std::int64_t reservedMemory()
{
#if defined(_WIN32)
    return heldMemory();
#else
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = -1;
    statm >> size;
    return size < 0 ? -1 : size * 4096;
#endif
}

} // namespace tokenfile::testing
