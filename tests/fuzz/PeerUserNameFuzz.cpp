// User names, address codes and cross-ping values as other players send them: every text is read
// with no crash or read past its end, a failed reading leaves zeros, and whatever reads back
// writes the same values again.
#include "code/brantle/net/matchmaking/PeerAddressCode.h"
#include "code/brantle/net/matchmaking/PeerPingState.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    uint32_t address = 0;
    int32_t profile = 0;
    if (PeerReadUserName(text, &address, &profile)) {
        uint32_t again = 0;
        int32_t againProfile = 0;
        if (!PeerReadUserName(PeerWriteUserName(address, profile), &again, &againProfile) || again != address ||
            againProfile != profile)
            std::abort();
    } else if (address != 0 || profile != 0) {
        std::abort();
    }
    for (int alphabet : {kPeerAlphabetPlayer, kPeerAlphabetRoom}) {
        uint32_t value = 0;
        if (PeerDecodeAddress(text, alphabet, &value)) {
            if (PeerEncodeAddress(value, alphabet) != text.substr(0, kPeerAddressCodeLength))
                std::abort();
        } else if (value != 0) {
            std::abort();
        }
    }
    int32_t ping = 0;
    (void)PeerPing::ReadReportValue(text, &ping);
    return 0;
}
