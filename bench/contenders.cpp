// The racing readers: each reads a whole file and tallies what it read.

#include "contenders.h"

#include "bench_platform.h"
#include "runtime_readers.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <type_traits>

namespace bench {

namespace {

namespace fs = std::filesystem;

// The pointer's type is deduced from the field passed in, so a name and its signature are paired
// only by the caller's choice of field. A false result ends the && chain in load(), which is why
// only the first missing call is named.
template <typename Function>
bool lookUp(void* module, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(findSymbol(module, name));
    if (function == nullptr) {
        std::fprintf(stderr, "the library has no %s\n", name);
    }
    return function != nullptr;
}

// A call that a library from before it lacks: the races that need it are
// left out.
template <typename Function>
bool lookUpLater(void* module, const char* name, Function& function)
{
    // Returns true even for a null pointer so that the chain in load() goes on; whoever uses the
    // field must test it first.
    function = reinterpret_cast<Function>(findSymbol(module, name));
    return true;
}

} // namespace

// After success only the two array calls may be null. After a failure the fields looked up before
// the missing one are already set. The module is not unloaded, since the pointers in `api` lead
// into it.
bool load(const std::string& path, library& api)
{
    void* module = loadLibrary(path);
    if (module == nullptr) {
        return false;
    }
    return lookUp(module, "openFileHandle", api.open) && lookUp(module, "closeFileHandle", api.close)
        && lookUp(module, "getLine", api.line) && lookUp(module, "getInt", api.integer)
        && lookUp(module, "getDouble", api.real) && lookUp(module, "getReal", api.signedReal)
        && lookUp(module, "getInt64", api.integer64) && lookUpLater(module, "getInts", api.integers)
        && lookUpLater(module, "getDoubles", api.reals);
}

bool loadFloor(const std::string& path, emptyCall& call)
{
    void* module = loadLibrary(path);
    return module != nullptr && lookUp(module, "benchEmptyCall", call);
}

double floorNanoseconds(emptyCall call, std::uint64_t calls)
{
    // Called as the hosts call getInt: through a pointer, its result used.
    int32_t value = 0;
    // Summing the results keeps them in use. The empty call returns 0, so any other sum means that
    // something else was called, and the time is given up for -1.
    std::uint64_t results = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < calls; ++i) {
        results += static_cast<std::uint32_t>(call(0, &value));
    }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    // The mean of the whole loop, its own overhead included: 100 million calls in 200 ms give 2
    // ns. `calls` must be above 0.
    return results == 0 ? took.count() / static_cast<double>(calls) : -1.0;
}

std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    // memcpy reads the representation without breaking the aliasing rules; 1.0 gives
    // 0x3FF0000000000000. Tallies add these patterns as integers, so a difference in a value's
    // last bit changes the sum, with no rounding to hide it.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::FILE* openWide(const fs::path& path)
{
    std::FILE* file = openFile(path, "r");
    if (file == nullptr) {
        std::perror(shown(path).c_str());
        std::exit(1);
    }
    return file;
}

int32_t openHandle(const library& api, const fs::path& path)
{
    const std::wstring name = path.wstring();
    int32_t handle = -1;
    // The library signals success with 1. The handle then belongs to the caller, who gives it back
    // through api.close.
    if (api.open(name.c_str(), &handle) != 1) {
        std::fprintf(stderr, "the library cannot open %s\n", shown(path).c_str());
        std::exit(1);
    }
    return handle;
}

tally oursIntegers(const library& api, const fs::path& path)
{
    tally t;
    const int32_t handle = openHandle(api, path);
    // Any result but 1 ends the loop, so the end of the file and a token that is no integer look
    // the same here; a short count is what tells them apart.
    for (int32_t value = 0; api.integer(handle, &value) == 1;) {
        ++t.items;
        // Goes through uint32_t so that a negative value is not sign-extended: -1 adds 4294967295,
        // in this reader as in the others.
        t.sum += static_cast<std::uint32_t>(value);
    }
    api.close(handle);
    return t;
}

tally oursReals(const library& api, const fs::path& path)
{
    tally t;
    const int32_t handle = openHandle(api, path);
    for (double value = 0; api.real(handle, &value) == 1;) {
        ++t.items;
        t.sum += bitsOf(value);
    }
    api.close(handle);
    return t;
}

tally oursSignedReals(const library& api, const fs::path& path)
{
    tally t;
    const int32_t handle = openHandle(api, path);
    // The same loop as oursReals over the call that takes signs; bitsOf keeps the sign as the top
    // bit, so -x and x add different amounts.
    for (double value = 0; api.signedReal(handle, &value) == 1;) {
        ++t.items;
        t.sum += bitsOf(value);
    }
    api.close(handle);
    return t;
}

namespace {

// `Value` is the array's, `call` a pointer to the array call (__stdcall on
// 32-bit Windows).
template <typename Value, typename Call, typename Add>
tally readArrays(Call call, const library& api, const fs::path& path, int32_t perCall, Add add)
{
    tally t;
    std::vector<Value> values(static_cast<std::size_t>(perCall));
    const int32_t handle = openHandle(api, path);
    // Starts as if a full batch had come, and ends at the first short one. With perCall 1000, a
    // file of 2500 values gives 1000, 1000 and 500; one of 2000 needs a third call that stores 0.
    // perCall must be above 0, as an empty batch would otherwise count as full.
    for (int32_t stored = perCall; stored == perCall;) {
        call(handle, values.data(), perCall, &stored);
        for (int32_t i = 0; i < stored; ++i) {
            ++t.items;
            t.sum += add(values[static_cast<std::size_t>(i)]);
        }
    }
    api.close(handle);
    return t;
}

} // namespace

// The sum as the 32-bit readers make it, so that getInt64 and getInt
// compare on the same file.
tally oursInt64s(const library& api, const fs::path& path)
{
    tally t;
    const int32_t handle = openHandle(api, path);
    for (int64_t value = 0; api.integer64(handle, &value) == 1;) {
        ++t.items;
        // Keeps the low 32 bits, which for a value in int32_t's range are the bits getInt's loop
        // adds.
        t.sum += static_cast<std::uint32_t>(value);
    }
    api.close(handle);
    return t;
}

tally oursIntegerArrays(const library& api, const fs::path& path, int32_t perCall)
{
    // api.integers may be null after load(), so the caller checks it before coming here; the same
    // holds for api.reals below.
    return readArrays<int32_t>(api.integers, api, path, perCall,
                               [](int32_t value) { return std::uint64_t{static_cast<std::uint32_t>(value)}; });
}

tally oursRealArrays(const library& api, const fs::path& path, int32_t perCall)
{
    return readArrays<double>(api.reals, api, path, perCall, bitsOf);
}

tally oursLines(const library& api, const fs::path& path, std::vector<wchar_t>& buffer)
{
    tally t;
    const int32_t handle = openHandle(api, path);
    // The size is in wchar_t, not bytes. The caller owns the buffer, and each piece overwrites the
    // one before, so addPiece has to look at it at once.
    const auto size = static_cast<int32_t>(buffer.size());
    while (api.line(handle, buffer.data(), size) == 1) {
        addPiece(t, buffer.data());
    }
    api.close(handle);
    return t;
}

tally scanIntegers(const fs::path& path)
{
    tally t;
    std::FILE* file = openWide(path);
    // Compared with 1, not with EOF: a token that does not convert gives 0 and would otherwise be
    // tried again forever.
    for (int value = 0; runtimeScanInt(file, &value) == 1;) {
        ++t.items;
        t.sum += static_cast<std::uint32_t>(value);
    }
    std::fclose(file);
    return t;
}

tally scanReals(const fs::path& path)
{
    tally t;
    std::FILE* file = openWide(path);
    for (double value = 0; runtimeScanDouble(file, &value) == 1;) {
        ++t.items;
        t.sum += bitsOf(value);
    }
    std::fclose(file);
    return t;
}

tally fgetwsLines(const fs::path& path, std::vector<wchar_t>& buffer)
{
    tally t;
    std::FILE* file = openWide(path);
    const auto size = static_cast<int>(buffer.size());
    while (runtimeGetLine(buffer.data(), size, file) != nullptr) {
        addPiece(t, buffer.data());
    }
    std::fclose(file);
    return t;
}

template <typename Number>
tally streamNumbers(const fs::path& path)
{
    tally t;
    std::wifstream in(path);
    // The stream turns false when an extraction fails, at the end of the file or at a bad token,
    // before the body can count that value. A file that did not open gives an empty tally the same
    // way.
    for (Number value{}; in >> value;) {
        ++t.items;
        if constexpr (std::is_same_v<Number, double>) {
            t.sum += bitsOf(value);
        } else {
            t.sum += static_cast<std::uint32_t>(value);
        }
    }
    return t;
}

// The template's body is in this source file alone, so the two types other files may call are
// instantiated here; another type would fail to link.
template tally streamNumbers<int>(const fs::path& path);
template tally streamNumbers<double>(const fs::path& path);

tally streamLines(const fs::path& path)
{
    tally t;
    std::wifstream in(path);
    for (std::wstring line; std::getline(in, line);) {
        // Here items are characters, not pieces. getline drops the newline, so 1 is added back:
        // "ab", an empty line and "cd" give 3 + 1 + 3 = 7.
        t.items += line.size() + 1;
    }
    return t;
}

} // namespace bench
