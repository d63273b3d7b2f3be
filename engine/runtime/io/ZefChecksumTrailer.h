#pragma once
// The checksum tail of a saved file: twelve bytes after the file's own bytes ("ZSUM", then the
// length of those bytes and their CRC-32, both 32-bit little-endian). Readers that stop where
// their format ends never see it, so files with the tail still load in older readers; a reader
// that knows it tells an intact file from a damaged one.
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kZefChecksumTrailerSize = 12;

enum class ZefChecksumCheck : uint8_t
{
    None,    // no tail: a file written before files had one (or a tail cut off whole)
    Intact,  // the tail matches the bytes before it
    Damaged, // a tail whose length or checksum does not match: the bytes are not as written
};

// Appends the tail of the bytes bytes holds now.
void ZefAppendChecksumTrailer(std::vector<uint8_t>* bytes);

// Checks the tail of size bytes; *body gets the length of the file's own bytes (without an
// intact or damaged tail; all of them when there is none).
ZefChecksumCheck ZefCheckChecksumTrailer(const uint8_t* bytes, size_t size, size_t* body);
