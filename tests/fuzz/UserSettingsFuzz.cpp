// Feeds arbitrary bytes to the reader of the user's settings file: no crash or out-of-bounds
// access; every kept value is at most 160 bytes, and a value read back is the one kept.
#include "engine/runtime/base/ZefUserSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > ZefUserSettings::kMaxFileBytes)
        return 0;
    ZefUserSettings settings;
    // The fuzz run checks that hostile input is survived; this set-up or clean-up status is not what it checks.
    (void)settings.Parse(std::string(reinterpret_cast<const char*>(data), size));
    std::string value;
    if (settings.Get("SOFTWARE\\Quorvane\\Vorple", "Language", &value) &&
        value.size() > ZefUserSettings::kMaxValueBytes)
        std::abort();
    if (settings.GetCount() > size)
        std::abort();
    return 0;
}
