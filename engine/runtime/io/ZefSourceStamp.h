#pragma once
// The source stamp of a file made from another file: the source's length and two checksums of
// its bytes, so that a reader holding a source can tell that the made file stands for exactly
// those bytes without reading the source's (slower) form. The stamp stands at the end of the
// made file's own bytes, before its checksum tail: 24 bytes, the source's length (64-bit), its
// 64-bit FNV-1a hash, its CRC-32 (all little-endian), then "ZSRC".
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kZefSourceStampSize = 24;

struct ZefSourceStamp
{
    uint64_t Length = 0;
    uint64_t Hash = 0;
    uint32_t Crc = 0;

    bool operator==(const ZefSourceStamp&) const = default;
};

// The stamp of size source bytes.
ZefSourceStamp ZefMakeSourceStamp(const uint8_t* source, size_t size);
// Appends the stamp to bytes.
void ZefAppendSourceStamp(std::vector<uint8_t>* bytes, const ZefSourceStamp& stamp);
// Finds a stamp at the end of size bytes (a file's own bytes, its checksum tail taken off);
// *rest gets the length of the bytes before it. False, *rest size, when none stands there.
bool ZefFindSourceStamp(const uint8_t* bytes, size_t size, ZefSourceStamp* stamp, size_t* rest);
