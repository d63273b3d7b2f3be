// Feeds arbitrary bytes to the lip-sync text reader: no crash or out-of-bounds access; there are
// never more records than "#" bytes, every shape is one of the nine mouth shapes, and a record's
// keys are at most one per line plus its closing key.
#include "code/brantle/audio/LipSyncTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<LipSyncRecord> records = ParseLipSyncText(data, size);
    size_t hashes = 0;
    for (size_t i = 0; i < size; ++i)
        hashes += data[i] == '#' ? 1 : 0;
    if (records.size() > hashes)
        std::abort();
    size_t keys = 0;
    for (const LipSyncRecord& record : records)
        for (const LipSyncKey& key : record.Keys) {
            if (key.Shape < 0 || key.Shape > 8)
                std::abort();
            ++keys;
        }
    if (keys > 2 * size + 1)
        std::abort();
    return 0;
}
