#pragma once
// The hash of the engine's name tables (data values, graphical resources, registered messages):
// h = (h << 4) + c over the name's bytes taken as signed chars, the top four bits folded back in
// whenever they are set. Which slot a name lands in follows from it, so it never changes.
#include <cstddef>
#include <cstdint>

inline uint32_t ZefNameHash(const char* name)
{
    uint32_t h = 0;
    for (const char* p = name; *p != 0; ++p) {
        h = (h << 4) + uint32_t(int32_t(static_cast<signed char>(*p)));
        // Without a branch: long names set the top bits at random, which a branch mispredicts.
        const uint32_t g = h & 0xF0000000u;
        h = h ^ (g >> 24) ^ g;
    }
    return h;
}

// The sum of the bytes of a text's address: the name tables key their small caches of recent
// lookups by its low bits. Every byte takes part, so texts in different 4 GB ranges stay apart.
inline uint32_t ZefAddressByteSum(const void* address)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(address);
    uint32_t sum = 0;
    for (size_t i = 0; i < sizeof(value); ++i, value >>= 8)
        sum += uint32_t(value & 0xFF);
    return sum;
}
