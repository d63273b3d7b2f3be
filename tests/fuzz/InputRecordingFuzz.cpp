// libFuzzer target: a recorded input file. Whatever the text, it is either refused whole or read
// into entries that are all within their ranges, and writing those entries back gives a text that
// reads to the same entries.
#include "code/brantle/net/InputRecording.h"
#include "tests/fuzz/FuzzInput.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartQuietly();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<RecordedInput> read;
    if (ZefFailed(InputRecording::Parse(reinterpret_cast<const char*>(data), size, read))) {
        Check(read.empty());
        return 0;
    }
    InputRecording again;
    for (const RecordedInput& entry : read) {
        Check(entry.Kind < InputRecording::kKindCount);
        Check(!entry.Name.empty() && entry.Name.size() <= InputRecording::kMaxNameLength);
        Check(entry.Text.size() <= InputRecording::kMaxTextLength);
        Check(again.Add(entry));
    }
    std::vector<RecordedInput> back;
    Check(ZefSucceeded(InputRecording::Parse(again.GetText().data(), again.GetText().size(), back)));
    Check(back.size() == read.size());
    for (size_t i = 0; i < back.size(); ++i) {
        Check(back[i].Section == read[i].Section && back[i].Time == read[i].Time && back[i].Name == read[i].Name);
        Check(back[i].Int1 == read[i].Int1 && back[i].Int2 == read[i].Int2 && back[i].Text == read[i].Text);
        Check(std::bit_cast<uint32_t>(back[i].Float1) == std::bit_cast<uint32_t>(read[i].Float1));
    }
    return 0;
}
