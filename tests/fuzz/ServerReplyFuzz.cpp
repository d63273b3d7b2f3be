// Feeds arbitrary bytes to a server record as both reply forms a host sends to a direct query (the
// text form and the binary all-keys form): parsing stops at the first fault with no crash or read
// past the end, and every text the record took is given back to the shared table.
#include "code/brantle/net/matchmaking/MatchStringTable.h"
#include "code/brantle/net/matchmaking/ServerRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t before = MatchStringCount();
    ServerRecord* record = ServerRecord::Create(0x0100007F, 0x1A1A);
    if (record == nullptr)
        std::abort();
    record->ParseFullKeysReply(data, size);
    const std::string text(reinterpret_cast<const char*>(data), size);
    record->ParseKeyValueText(text.c_str());
    (void)record->GetIntValue("numplayers", 0);
    (void)record->GetFloatValue("hostname", 0.0);
    ServerRecord* copy = record->Clone();
    ServerRecord::Destroy(record);
    ServerRecord::Destroy(copy);
    if (MatchStringCount() != before)
        std::abort();
    return 0;
}
