#pragma once
// The standard S3TC decoding of DXT1 and DXT3 blocks, for checking what the compressor writes.
// DXT3 colour blocks are decoded in four-colour mode, as GL does.
#include "engine/runtime/base/ZefLittleEndian.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgba
{
    int R, G, B, A;
};

inline Rgba Expand565(uint16_t c)
{
    const int r = c >> 11, g = (c >> 5) & 63, b = c & 31;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), 255};
}

inline void DecodeColourBlock(const uint8_t* block, bool fourColourOnly, Rgba (&out)[16])
{
    const uint16_t c0 = ZefLoadLe16(block), c1 = ZefLoadLe16(block + 2);
    const uint32_t bits = ZefLoadLe32(block + 4);
    const Rgba a = Expand565(c0), b = Expand565(c1);
    Rgba palette[4] = {a, b};
    if (c0 > c1 || fourColourOnly) {
        palette[2] = {(2 * a.R + b.R) / 3, (2 * a.G + b.G) / 3, (2 * a.B + b.B) / 3, 255};
        palette[3] = {(a.R + 2 * b.R) / 3, (a.G + 2 * b.G) / 3, (a.B + 2 * b.B) / 3, 255};
    } else {
        palette[2] = {(a.R + b.R) / 2, (a.G + b.G) / 2, (a.B + b.B) / 2, 255};
        palette[3] = {0, 0, 0, 0};
    }
    for (int i = 0; i < 16; ++i)
        out[i] = palette[(bits >> (2 * i)) & 3];
}

// The texels of width x height, first row first, from the blocks.
inline std::vector<Rgba> DecodeDxt(const uint8_t* blocks, bool dxt3, uint32_t width, uint32_t height)
{
    std::vector<Rgba> texels(size_t(width) * height);
    const uint8_t* block = blocks;
    for (uint32_t by = 0; by < (height + 3) / 4; ++by)
        for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx, block += dxt3 ? 16 : 8) {
            Rgba decoded[16];
            DecodeColourBlock(dxt3 ? block + 8 : block, dxt3, decoded);
            for (int i = 0; i < 16; ++i) {
                const uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                if (x >= width || y >= height)
                    continue;
                if (dxt3)
                    decoded[i].A = ((ZefLoadLe16(block + 2 * (i / 4)) >> (4 * (i % 4))) & 15) * 17;
                texels[size_t(y) * width + x] = decoded[i];
            }
        }
    return texels;
}
