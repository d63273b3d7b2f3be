// Plays a host (or anyone sending from its address) answering a direct query: the first input
// byte picks the protocol, the query's kind and the requested key ids, the rest is the datagram.
// The answer is read with no crash or read past the end; a binary answer that does not echo the
// request id leaves the record as it was; every text the record took is given back.
#include "code/brantle/net/matchmaking/MatchStringTable.h"
#include "code/brantle/net/matchmaking/ServerQueryEngine.h"
#include "code/brantle/net/matchmaking/ServerRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t before = MatchStringCount();
    ServerRecord* record = ServerRecord::Create(0x0100007F, 0x1A1A);
    if (record == nullptr)
        std::abort();
    const uint8_t choice = data[0];
    const int protocol = (choice & 1) != 0 ? ServerQueryEngine::kTextQueries : ServerQueryEngine::kBinaryQueries;
    record->SetStateFlags((choice & 2) != 0 ? ServerRecord::kInQuery : ServerRecord::kAwaitingQuery);
    std::vector<uint8_t> keys;
    for (uint8_t id = 0; id < (choice >> 2); ++id)
        keys.push_back(uint8_t(id * 7));
    const uint32_t requestId = 0x01020304;
    const bool read = ServerQueryEngine::ReadAnswer(record, protocol, keys, requestId, data + 1, size - 1);
    const bool echoed = size >= 6 && data[1] == 0 && data[2] == 1 && data[3] == 2 && data[4] == 3 && data[5] == 4;
    if (protocol == ServerQueryEngine::kBinaryQueries && !echoed && (read || record->GetKeyCount() != 0))
        std::abort();
    if (record->GetKeyCount() > ServerRecord::kMaxKeys)
        std::abort();
    ServerRecord::Destroy(record);
    if (MatchStringCount() != before)
        std::abort();
    return 0;
}
