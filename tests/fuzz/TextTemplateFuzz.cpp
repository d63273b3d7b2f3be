// libFuzzer target: arbitrary bytes as a language-bank text template and the numbers to fill in.
// The template filler accepts only the integer conversions it was told to expect and writes
// within its buffer; the award numbers are written within theirs; an award summary fills only
// its number and weapon name.
#include "code/brantle/rules/AwardsPresentationService.h"
#include "code/brantle/rules/FormatAwardNumber.h"
#include "code/brantle/rules/GameLogicService.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    int32_t values[4];
    for (int i = 0; i < 4; ++i)
        values[i] = int32_t(uint32_t(data[i]) * 16777619u);
    const size_t count = data[4] % 5;
    const size_t bufferSize = 1 + data[5] % 64;
    const std::string format(reinterpret_cast<const char*>(data + 6), size - 6);
    char out[64];
    (void)GameLogicService::FormatWithInts(out, bufferSize, format.c_str(), values, count);
    char number[16];
    (void)FormatAwardNumber(number, 1 + data[5] % sizeof(number), uint32_t(values[0]) ^ uint32_t(size));
    (void)AwardsPresentationService::MakeSummary(data[4] % 16, format.c_str(), uint32_t(values[1]), "Bazooka");
    return 0;
}
