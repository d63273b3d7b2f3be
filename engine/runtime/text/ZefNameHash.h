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
    static_assert(sizeof(uintptr_t) == 8, "the byte sum adds eight address bytes");
    // The eight bytes added in pairs, then the four 16-bit pair sums gathered in the top 16 bits
    // by one multiplication (no sum can carry out of its 16 bits).
    uint64_t value = uint64_t(reinterpret_cast<uintptr_t>(address));
    value = (value & 0x00FF00FF00FF00FFull) + ((value >> 8) & 0x00FF00FF00FF00FFull);
    return uint32_t((value * 0x0001000100010001ull) >> 48);
}
