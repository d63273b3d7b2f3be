// libFuzzer target: arbitrary bytes as an object bank that is then played (FuzzPlayObjectBank).
#include "engine/runtime/base/ZefReportError.h"
#include "tests/fuzz/FuzzSoundPlay.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ZefSetErrorReportHook([](const char*, void*) {}, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzPlayObjectBank(data, size);
    return 0;
}
