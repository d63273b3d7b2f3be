#include "code/brantle/net/matchmaking/QRChallengeResponse.h"

#include "engine/runtime/base/ZefBase64.h"

#include <algorithm>
#include <cstdint>

std::string QRChallengeResponse(std::string_view challenge, std::string_view secretKey)
{
    uint8_t state[256];
    for (int i = 0; i < 256; ++i)
        state[i] = uint8_t(i);
    if (!secretKey.empty()) {
        uint8_t j = 0;
        size_t keyAt = 0;
        for (int i = 0; i < 256; ++i) {
            j = uint8_t(j + uint8_t(secretKey[keyAt]) + state[i]);
            keyAt = (keyAt + 1) % secretKey.size();
            const uint8_t swap = state[i];
            state[i] = state[j];
            state[j] = swap;
        }
    }
    std::string data(challenge);
    uint8_t sum = 0;
    uint8_t y = 0;
    for (char& c : data) {
        const uint8_t d = uint8_t(c);
        const uint8_t x = uint8_t(sum + d + 1);
        y = uint8_t(y + state[x]);
        const uint8_t swap = state[x];
        state[x] = state[y];
        state[y] = swap;
        c = char(d ^ state[uint8_t(state[x] + state[y])]);
        sum = uint8_t(sum + d + 1);
    }
    // The answer is Base64 whose last group is always four characters: where the standard text pads
    // with "=", the answer has the zero bits' letter "A".
    std::string out;
    ZefBase64Encode(data.data(), data.size(), &out);
    std::replace(out.begin(), out.end(), '=', 'A');
    return out;
}
