/* An exported call that does nothing: what any one call into a shared
   library costs, the floor of the benchmark's interface limits. */

#include <stdint.h>

#if defined(_WIN32)
#define FLOOR_EXPORT __declspec(dllexport)
#else
#define FLOOR_EXPORT __attribute__((visibility("default")))
#endif

FLOOR_EXPORT int32_t benchEmptyCall(int32_t handle, int32_t* value);

int32_t benchEmptyCall(int32_t handle, int32_t* value)
{
    (void)handle;
    (void)value;
    return 0;
}
