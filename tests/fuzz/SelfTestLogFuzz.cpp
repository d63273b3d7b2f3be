// Feeds arbitrary bytes as the self-test's log (a supervisor and earlier runs write it): the
// weapon counts stay within what the text can hold and the highest is one of them; no crash or
// out-of-bounds read.
#include "code/brantle/devtools/SelfTestService.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const std::string log(reinterpret_cast<const char*>(data), size);
    int32_t counts[SelfTestService::kWeaponCount];
    const int32_t highest = SelfTestService::CountWeaponUses(log, counts);
    bool seen = highest == 0;
    for (int32_t count : counts) {
        if (count < 0 || size_t(count) > size || count > highest)
            std::abort();
        seen = seen || count == highest;
    }
    if (!seen)
        std::abort();
    (void)SelfTestService::EndsWithStopRequest(log);
    return 0;
}
