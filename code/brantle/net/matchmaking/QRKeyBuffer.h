#pragma once
// QRKeyBuffer: the key ids a key-list callback names (ids 1 to 254, at most 254 of them).
#include <cstdint>

struct QRKeyBuffer
{
    static constexpr uint32_t kCapacity = 254;
    uint8_t Keys[kCapacity];
    uint32_t Count = 0;

    void Add(uint8_t id)
    {
        if (id >= 1 && id <= 254 && Count < kCapacity)
            Keys[Count++] = id;
    }
};
