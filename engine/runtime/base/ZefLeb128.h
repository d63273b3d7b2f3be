#pragma once
// Variable-length unsigned numbers (LEB128): seven bits per byte, lowest group first, bit 7
// set on every byte but the last. A 32-bit value takes one to five bytes; object indexes,
// string indexes and element counts of the binary object file are stored this way.
#include <cstddef>
#include <cstdint>

constexpr size_t kZefLeb128MaxBytes = 5;

// Writes v into out (room for kZefLeb128MaxBytes) and returns the number of bytes.
inline size_t ZefEncodeLeb128(uint32_t v, uint8_t* out)
{
    size_t n = 0;
    while (v >= 0x80) {
        out[n++] = uint8_t(v | 0x80);
        v >>= 7;
    }
    out[n++] = uint8_t(v);
    return n;
}

// Adds one byte to a number being decoded; `index` is the byte's position (0 first).
// Returns 1 when the number is complete, 0 when more bytes follow, -1 when the bytes cannot
// be a 32-bit number (a sixth byte, or bits beyond 32 in the fifth).
inline int ZefDecodeLeb128Step(uint8_t byte, size_t index, uint32_t* value)
{
    if (index >= kZefLeb128MaxBytes || (index == kZefLeb128MaxBytes - 1 && (byte & 0xF0) != 0))
        return -1;
    if (index == 0)
        *value = 0;
    *value |= uint32_t(byte & 0x7F) << (7 * index);
    return (byte & 0x80) ? 0 : 1;
}
