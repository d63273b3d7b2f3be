// libFuzzer target: the recorded input of a match (brantle_match) on arbitrary text. The input is
// either refused with a reason and no inputs, or every input it gives is within the reader's
// limits and every turn's inputs come in time order; the sanitizers catch anything else.
#include "tests/fuzz/FuzzInput.h"
#include "tools/brantlematch/MatchInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartQuietly();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16)
        return 0;
    MatchInput input;
    std::string error;
    const bool read = input.Parse(std::string(reinterpret_cast<const char*>(data), size), &error);
    if (!read && (error.empty() || !input.GetSteps().empty()))
        std::abort(); // a refusal always says why and keeps nothing
    if (input.GetSteps().size() > MatchInput::kMaxSteps)
        std::abort();
    for (const MatchInputStep& step : input.GetSteps())
        if (step.Turn < 0 || step.Turn > MatchInput::kMaxTurn || step.Ms < 0 || step.Ms > MatchInput::kMaxTurnMs ||
            step.Every < 0 || step.Every > MatchInput::kMaxTurn || (step.Every > 0 && step.Turn < 1) ||
            step.Message.empty())
            std::abort();
    for (int32_t turn : {1, 2, MatchInput::kMaxTurn}) {
        int32_t last = -1;
        for (const MatchInputStep* step : input.StepsOfTurn(turn)) {
            if (step->Ms < last)
                std::abort();
            last = step->Ms;
        }
    }
    return 0;
}
