#pragma once
// The two-pass layout of the reverb's memory: every component's set-up takes its rings through a
// DspCarver, first with no block to add up the total size, then with the block's start to carve
// (and zero) each ring in the same order.
#include <cstddef>
#include <cstdint>
#include <cstring>

struct DspCarver
{
    uint8_t* cursor = nullptr;
    size_t total = 0;

    // count floats: counted always, carved and zeroed when a block is given (else null).
    float* Take(uint32_t count)
    {
        const size_t bytes = size_t(count) * sizeof(float);
        total += bytes;
        if (!cursor)
            return nullptr;
        float* p = reinterpret_cast<float*>(cursor);
        std::memset(p, 0, bytes);
        cursor += bytes;
        return p;
    }
};
