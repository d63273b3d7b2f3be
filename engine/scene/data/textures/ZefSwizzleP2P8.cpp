/*
 * Reorders indices by running two address calculations over one zeroed buffer: the first loop
 * scatters single bytes, the second gathers 32-bit words in reading order. Both divide the buffer
 * into pages of 8192 bytes, blocks of 256 and columns of 64, and share kBlockOrder. A change to
 * one calculation without the other breaks the order.
 */
#include "engine/scene/data/textures/ZefSwizzleP2P8.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
// The console's arrangement of blocks in a page and of columns in a block.
const uint8_t kBlockOrder[32] = {0, 1, 4,  5,  16, 17, 20, 21, 2,  3,  6,  7,  18, 19, 22, 23,
                                 8, 9, 12, 13, 24, 25, 28, 29, 10, 11, 14, 15, 26, 27, 30, 31};
// Two sets of 64 entries: the first serves even columns of a block, the second odd ones.
const uint8_t kColumnWord8[128] = {0,  1,  4,  5,  8,  9,  12, 13, 0,  1,  4, 5, 8,  9,  12, 13, 2,  3,  6, 7, 10, 11,
                                   14, 15, 2,  3,  6,  7,  10, 11, 14, 15, 8, 9, 12, 13, 0,  1,  4,  5,  8, 9, 12, 13,
                                   0,  1,  4,  5,  10, 11, 14, 15, 2,  3,  6, 7, 10, 11, 14, 15, 2,  3,  6, 7, 8,  9,
                                   12, 13, 0,  1,  4,  5,  8,  9,  12, 13, 0, 1, 4,  5,  10, 11, 14, 15, 2, 3, 6,  7,
                                   10, 11, 14, 15, 2,  3,  6,  7,  0,  1,  4, 5, 8,  9,  12, 13, 0,  1,  4, 5, 8,  9,
                                   12, 13, 2,  3,  6,  7,  10, 11, 14, 15, 2, 3, 6,  7,  10, 11, 14, 15};
const uint8_t kColumnByte8[64] = {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0,
                                  0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3, 3,
                                  3, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 3, 3, 3};
const uint8_t kColumnWord32[16] = {0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15};

constexpr uint64_t kPageMask = (uint64_t(1) << 19) - 1;
} // namespace

void ZefSwizzleP2P8(const uint8_t* source, uint32_t stride, uint32_t width, uint32_t height, uint8_t* destination)
{
    // The scratch memory, in 32-bit words; addresses outside it are dropped.
    std::vector<uint8_t> memory(std::max<uint64_t>(8192, uint64_t(width) * height) * 4, 0);
    // Buffer width in units of 64 texels, rounded up.
    const uint64_t bufferWidth8 = (uint64_t(width) + 63) >> 6;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t r = y % 16;
            // A page covers 128x64 indices here. At width 256 there are 4 >> 1 = 2 pages to a row,
            // so x = 130, y = 70 lies in page 1 + 1 * 2 = 3.
            const uint64_t page = (x / 128 + uint64_t(y / 64) * (bufferWidth8 >> 1)) & kPageMask;
            const uint32_t block = kBlockOrder[((y % 64) / 16) * 8 + (x % 128) / 16];
            const uint32_t column = (x % 16) + (r % 4) * 16;
            const uint64_t address = page * 8192 + block * 256 + (r / 4) * 64 +
                                     kColumnWord8[column + ((r / 4) % 2) * 64] * 4 + kColumnByte8[column];
            if (address < memory.size())
                memory[address] = source[uint64_t(y) * stride + x];
        }
    }
    // Both halves round down, so an odd side yields fewer output bytes than there are indices.
    const uint32_t width32 = width / 2, height32 = height / 2;
    const uint64_t bufferWidth32 = (uint64_t(width32) + 63) >> 6;
    uint8_t* out = destination;
    for (uint32_t y = 0; y < height32; ++y) {
        for (uint32_t x = 0; x < width32; ++x, out += 4) {
            const uint32_t r = y % 8;
            const uint64_t page = (x / 64 + uint64_t(y / 32) * bufferWidth32) & kPageMask;
            const uint32_t block = kBlockOrder[((y % 32) / 8) * 8 + (x % 64) / 8];
            // Counted in words: 2048, 64 and 16 words are the same page, block and column sizes as
            // in the first loop.
            const uint64_t word = page * 2048 + block * 64 + (r / 2) * 16 + kColumnWord32[(r % 2) * 8 + (x % 8)];
            // A word outside the buffer is written as zeros, so the output has no unset gaps.
            if (word * 4 + 4 <= memory.size())
                std::memcpy(out, memory.data() + word * 4, 4);
            else
                std::memset(out, 0, 4);
        }
    }
}
