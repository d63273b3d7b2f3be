/*
 * Making a stamp runs over all the source's bytes; appending and finding only move its 24-byte
 * form to and from the end of a buffer. Finding a stamp does not prove a match: the caller
 * compares it with one made from the source.
 */
#include "engine/runtime/io/ZefSourceStamp.h"

#include "engine/runtime/base/ZefHelpCrc.h"

#include <cstring>

namespace {

constexpr char kTag[4] = {'Z', 'S', 'R', 'C'};

void PutNumber(uint8_t* at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

uint64_t GetNumber(const uint8_t* at, int bytes)
{
    uint64_t value = 0;
    // Starts at the highest byte: 34 12 gives 0x12, then 0x1234.
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

} // namespace

ZefSourceStamp ZefMakeSourceStamp(const uint8_t* source, size_t size)
{
    ZefSourceStamp stamp;
    stamp.Length = size;
    // The FNV-1a starting value, which is also the hash of an empty source. Changing it or the
    // multiplier would make stamps in existing files stop matching.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ source[i]) * 0x100000001b3ull;
    stamp.Hash = hash;
    stamp.Crc = ZefHelp::Crc::Update(0, source, size);
    return stamp;
}

void ZefAppendSourceStamp(std::vector<uint8_t>* bytes, const ZefSourceStamp& stamp)
{
    uint8_t tail[kZefSourceStampSize];
    PutNumber(tail, stamp.Length, 8);
    PutNumber(tail + 8, stamp.Hash, 8);
    PutNumber(tail + 16, stamp.Crc, 4);
    // The tag stands last, at a fixed distance from the end, so the search needs no length.
    std::memcpy(tail + 20, kTag, 4);
    bytes->insert(bytes->end(), tail, tail + kZefSourceStampSize);
}

bool ZefFindSourceStamp(const uint8_t* bytes, size_t size, ZefSourceStamp* stamp, size_t* rest)
{
    *rest = size;
    if (bytes == nullptr || size < kZefSourceStampSize)
        return false;
    const uint8_t* tail = bytes + size - kZefSourceStampSize;
    if (std::memcmp(tail + 20, kTag, 4) != 0)
        return false;
    stamp->Length = GetNumber(tail, 8);
    stamp->Hash = GetNumber(tail + 8, 8);
    stamp->Crc = uint32_t(GetNumber(tail + 16, 4));
    *rest = size - kZefSourceStampSize;
    return true;
}
