#pragma once
// The lip-sync table of a speech bank: one record per spoken phrase ("#<id>" in the text file
// "<bank>.txt"), each a list of keys {time, mouth shape 0 to 8} read from lines "<time>,<letter>".
// The Grib code moves a speaking Grib's mouth by these keys.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LipSyncKey
{
    int32_t Shape = 0;
    uint16_t Time = 0;
};

struct LipSyncRecord
{
    int32_t Id = 0;
    std::vector<LipSyncKey> Keys;
};

struct LipSyncTable
{
    std::string Name; // empty: the entry is free
    std::vector<LipSyncRecord> Records;
};

// Parses the bytes of a lip-sync file into records. Any bytes make some records; none is refused.
// A record's last key ends one tick later and is followed by a closing key (shape 0) two ticks
// after that; a record without keys stays empty.
std::vector<LipSyncRecord> ParseLipSyncText(const uint8_t* bytes, size_t size);
// The mouth shape of a key letter: A 1, C 2, E 3, F 4, L 5, M 6, O 7, Q 8, R 0; -1 for another.
int32_t LipSyncShapeOfLetter(uint8_t letter);
