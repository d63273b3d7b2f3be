/*
 * Shuffles a copy of one shared starting order with the key, then draws a mask byte from it for
 * each data byte; Key must come before Apply, since it sets every field that Apply reads.
 */
#include "code/brantle/net/matchmaking/ChatCipherState.h"

#include <cstring>

namespace {
struct ChatCipherStartTable
{
    // Starts 89, 0, 167: position 1 gives 167 + 89 = 256, which wraps to 0.
    uint8_t Order[256];
    ChatCipherStartTable()
    {
        // An odd step visits every value once; the offset keeps 0 away from position 0.
        for (int k = 0; k < 256; ++k)
            Order[k] = uint8_t((k * 167 + 89) & 0xFF);
    }
};
} // namespace

const uint8_t* ChatCipherStartOrder()
{
    static const ChatCipherStartTable table;
    return table.Order;
}

void ChatCipherState::Key(const uint8_t* key, size_t keyLength)
{
    std::memcpy(Permutation, ChatCipherStartOrder(), sizeof(Permutation));
    I = 0;
    J = 0;
    if (key == nullptr || keyLength == 0)
        return;
    uint8_t running = 0;
    for (size_t position = 0; position < 256; ++position) {
        // A key shorter than 256 bytes repeats: with 3 bytes, position 4 uses byte 1.
        running = uint8_t(running + Permutation[position] + key[position % keyLength]);
        const uint8_t swap = Permutation[position];
        Permutation[position] = Permutation[running];
        Permutation[running] = swap;
    }
}

void ChatCipherState::Apply(uint8_t* bytes, size_t length)
{
    uint8_t i = I;
    uint8_t j = J;
    for (size_t n = 0; n < length; ++n) {
        i = uint8_t(i + 1);
        j = uint8_t(j + Permutation[i]);
        const uint8_t swap = Permutation[i];
        Permutation[i] = Permutation[j];
        Permutation[j] = swap;
        bytes[n] ^= Permutation[uint8_t(Permutation[i] + Permutation[j])];
    }
    I = i;
    J = j;
}
