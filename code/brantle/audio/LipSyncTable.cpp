/*
 * Turns the text of a lip-sync file into records of timed mouth shapes in one forward pass.
 * ParseLipSyncText walks the bytes with a single cursor, reads numbers through LipSyncNumber and
 * letters through LipSyncShapeOfLetter, and has LipSyncCloseRecord end each record before it is
 * stored. Nothing is kept between calls.
 */
#include "code/brantle/audio/LipSyncTable.h"

#include <cstdlib>

int32_t LipSyncShapeOfLetter(uint8_t letter)
{
    switch (letter) {
    case 'A':
        return 1;
    case 'C':
        return 2;
    case 'E':
        return 3;
    case 'F':
        return 4;
    case 'L':
        return 5;
    case 'M':
        return 6;
    case 'O':
        return 7;
    case 'Q':
        return 8;
    case 'R':
        return 0;
    default:
        return -1;
    }
}

namespace {
// The number at the start of the text (as the C library reads it), from a bounded copy.
int32_t LipSyncNumber(const uint8_t* bytes, size_t from, size_t to)
{
    // The copy gives atoi the terminating zero that the file bytes need not have; text without a
    // leading number yields 0.
    std::string text(reinterpret_cast<const char*>(bytes) + from, to - from);
    return int32_t(std::atoi(text.c_str()));
}

void LipSyncCloseRecord(LipSyncRecord& record)
{
    // A record without keys has nothing to close.
    if (record.Keys.empty())
        return;
    // A last key at time 40 moves to 41 and the closing key lands at 43.
    LipSyncKey& last = record.Keys.back();
    const uint16_t time = last.Time;
    last.Time = uint16_t(time + 1);
    record.Keys.push_back(LipSyncKey{0, uint16_t(time + 3)});
}
} // namespace

std::vector<LipSyncRecord> ParseLipSyncText(const uint8_t* bytes, size_t size)
{
    std::vector<LipSyncRecord> records;
    size_t at = 0;
    while (at < size) {
        // Outside a record everything but "#" is skipped.
        if (bytes[at] != '#') {
            ++at;
            continue;
        }
        ++at;
        size_t idEnd = at;
        while (idEnd < size && bytes[idEnd] > 32)
            ++idEnd;
        LipSyncRecord record;
        record.Id = LipSyncNumber(bytes, at, idEnd);
        at = idEnd;
        while (at < size && bytes[at] < 32)
            ++at;
        // The shape carries over from key to key within one record, so a line with an unknown
        // letter repeats the shape before it.
        int32_t shape = 0;
        while (at < size && bytes[at] != '#') {
            size_t comma = at;
            while (comma < size && bytes[comma] != ',')
                ++comma;
            // No comma is left in the input, so no further key can follow; moving to the end also
            // ends the outer loop once this record is stored.
            if (comma >= size) {
                at = size;
                break;
            }
            LipSyncKey key;
            key.Time = uint16_t(LipSyncNumber(bytes, at, comma));
            at = comma + 1;
            if (at < size) {
                const int32_t letter = LipSyncShapeOfLetter(bytes[at]);
                if (letter >= 0)
                    shape = letter;
            }
            key.Shape = shape;
            record.Keys.push_back(key);
            // The rest of the line, then its end.
            while (at < size && bytes[at] >= 32)
                ++at;
            while (at < size && bytes[at] < 32)
                ++at;
        }
        LipSyncCloseRecord(record);
        records.push_back(std::move(record));
    }
    return records;
}
