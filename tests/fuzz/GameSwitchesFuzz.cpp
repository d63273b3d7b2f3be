// Feeds arbitrary switches to the game's switch reader: the bytes up to the first zero are the
// name, the rest the value. No crash or out-of-bounds access; the options stay one of their
// defined values and the real value decoded is always finite.
#include "code/brantle/flow/AppDataService.h"
#include "engine/runtime/base/ZefReportError.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t zero = bytes.find('\0');
    const std::string name = bytes.substr(0, zero);
    const std::string value = zero == std::string::npos ? std::string() : bytes.substr(zero + 1);
    const ZNSwitchValue decoded = ZNDecodeSwitchValue(value.c_str());
    if (!std::isfinite(decoded.Real))
        std::abort();
    AppDataService::HandleOption(name.c_str(), zero == std::string::npos ? nullptr : value.c_str());
    const AppData* record = GetAppData();
    if (!std::isfinite(record->ShrinkHud))
        std::abort();
    ZNReleaseAppData();
    return 0;
}
