/*
 * Appending hashes the bytes as they stand and adds the twelve tail bytes behind them; checking
 * works back from the end, tag first, then the length and checksum of what stands before it. No
 * state is kept between calls.
 */
#include "engine/runtime/io/ZefChecksumTrailer.h"

#include <cstring>
#include <zlib.h>

namespace {

constexpr char kTag[4] = {'Z', 'S', 'U', 'M'};

uint32_t Crc32(const uint8_t* bytes, size_t size)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GB a call.
    while (size > 0) {
        const uInt step = size > 0x40000000u ? 0x40000000u : uInt(size);
        // The running value carries over, so 1 GB steps give the same checksum as one pass; a 2.5
        // GB body takes three.
        crc = crc32(crc, bytes, step);
        bytes += step;
        size -= step;
    }
    return uint32_t(crc);
}

void PutWord(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

uint32_t GetWord(const uint8_t* at)
{
    // Each byte is widened before its shift, since a plain int shifted by 24 could reach the sign
    // bit.
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

} // namespace

void ZefAppendChecksumTrailer(std::vector<uint8_t>* bytes)
{
    const size_t size = bytes->size();
    uint8_t tail[kZefChecksumTrailerSize];
    std::memcpy(tail, kTag, 4);
    // Only the low 32 bits are kept. The check cuts its length the same way, so a body of
    // 0x10000000A bytes stores 10 and still matches.
    PutWord(tail + 4, uint32_t(size));
    PutWord(tail + 8, Crc32(bytes->data(), size));
    bytes->insert(bytes->end(), tail, tail + kZefChecksumTrailerSize);
}

ZefChecksumCheck ZefCheckChecksumTrailer(const uint8_t* bytes, size_t size, size_t* body)
{
    *body = size;
    if (bytes == nullptr || size < kZefChecksumTrailerSize)
        return ZefChecksumCheck::None;
    const uint8_t* tail = bytes + size - kZefChecksumTrailerSize;
    if (std::memcmp(tail, kTag, 4) != 0)
        return ZefChecksumCheck::None;
    *body = size - kZefChecksumTrailerSize;
    // The length is part of what is checked: a file cut and then given a tail is still damaged.
    if (GetWord(tail + 4) != uint32_t(*body) || GetWord(tail + 8) != Crc32(bytes, *body))
        return ZefChecksumCheck::Damaged;
    return ZefChecksumCheck::Intact;
}
