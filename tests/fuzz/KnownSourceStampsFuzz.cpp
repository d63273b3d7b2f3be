// libFuzzer target: arbitrary bytes as the cache of source stamps known to match. The bytes are
// either refused whole (no pair kept) or read as pairs that write back to exactly those bytes; no
// count in them makes the reader pass their end or keep more pairs than the file may hold.
#include "engine/runtime/io/ZefKnownSourceStamps.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<ZefKnownSourceStamp> pairs;
    if (!ZefDecodeKnownSourceStamps(data, size, &pairs)) {
        if (!pairs.empty())
            std::abort();
        return 0;
    }
    if (pairs.size() > kMaxKnownSourceStamps)
        std::abort();
    const std::vector<uint8_t> again = ZefEncodeKnownSourceStamps(pairs);
    if (again != std::vector<uint8_t>(data, data + size))
        std::abort();
    return 0;
}
