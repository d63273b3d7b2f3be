#pragma once
// The module-wide table of shared, reference-counted texts behind server records' keys and values:
// the thousands of equal key names and frequent equal values of a game list are stored once, each
// with its UTF-16 copy for the lobby. Texts compare without regard to case, so texts that differ
// only in case share the entry of the first.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct MatchSharedString
{
    std::string Text;
    std::u16string Wide;
    int32_t Count = 0;
};

// The case-insensitive hash both server tables bucket by.
uint32_t MatchTextHash(std::string_view text);

// Adds a reference to the text's entry (made with count 1 when absent); null when out of memory.
const MatchSharedString* MatchStringAdd(std::string_view text);
// Drops a reference; the entry goes at 0.
void MatchStringRelease(const MatchSharedString* entry);
// Entries held (server browsing destroys the table when it finds it empty).
size_t MatchStringCount();
