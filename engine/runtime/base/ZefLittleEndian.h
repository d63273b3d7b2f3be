#pragma once
// Little-endian byte order for everything that goes into a file or over the network. Values
// are stored byte by byte, so the layout never depends on the machine or on struct padding.
#include "engine/runtime/base/ZefTypes.h"

#include <bit>
#include <cstdint>
#include <cstring>

constexpr bool kZefHostIsLittleEndian = std::endian::native == std::endian::little;

inline void ZefStoreLe16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

inline void ZefStoreLe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline void ZefStoreLe64(uint8_t* p, uint64_t v)
{
    ZefStoreLe32(p, uint32_t(v));
    ZefStoreLe32(p + 4, uint32_t(v >> 32));
}

inline uint16_t ZefLoadLe16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

inline uint32_t ZefLoadLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint64_t ZefLoadLe64(const uint8_t* p)
{
    return uint64_t(ZefLoadLe32(p)) | (uint64_t(ZefLoadLe32(p + 4)) << 32);
}

// A GUID as 16 bytes: Data1..Data3 little-endian, then the eight bytes of Data4.
inline void ZefStoreGuid(uint8_t* p, const ZefGuid& g)
{
    ZefStoreLe32(p, g.Data1);
    ZefStoreLe16(p + 4, g.Data2);
    ZefStoreLe16(p + 6, g.Data3);
    std::memcpy(p + 8, g.Data4, 8);
}

inline ZefGuid ZefLoadGuid(const uint8_t* p)
{
    ZefGuid g;
    g.Data1 = ZefLoadLe32(p);
    g.Data2 = ZefLoadLe16(p + 4);
    g.Data3 = ZefLoadLe16(p + 6);
    std::memcpy(g.Data4, p + 8, 8);
    return g;
}

// Turns `count` elements of `size` bytes (2, 4 or 8) between host and little-endian order in
// place. Nothing to do on a little-endian host.
inline void ZefSwapToLittleEndian(void* data, uint64_t count, uint32_t size)
{
    if constexpr (!kZefHostIsLittleEndian) {
        uint8_t* p = static_cast<uint8_t*>(data);
        for (uint64_t i = 0; i < count; ++i, p += size)
            for (uint32_t a = 0, b = size - 1; a < b; ++a, --b) {
                uint8_t t = p[a];
                p[a] = p[b];
                p[b] = t;
            }
    } else {
        (void)data;
        (void)count;
        (void)size;
    }
}
