#pragma once
// The key layout of the on-screen keyboard, read from a text data value ("FETXT.SK.Full",
// "FETXT.SK.Numbers"): UTF-8 characters taken in pairs. A group starts with its lower and upper
// label; pairs after it are its variants (lower, upper), and ':' where a variant would start ends
// the group. Groups and variants with a refused label are left out, and so are blanks while the
// typed text is empty (a text never starts with a blank). The text is a translator's: a layout
// that ends inside a pair is refused, and every step reads at least one byte.
#include <cstdint>
#include <string>
#include <vector>

struct ZNFE_KeyVariant
{
    std::string Lower;
    std::string Upper;
};

struct ZNFE_KeyGroup
{
    int32_t Index = 0;
    std::string Lower;
    std::string Upper;
    std::vector<ZNFE_KeyVariant> Variants;
};

// Parses a layout into groups (replacing what they held). False for a layout that ends inside a
// pair; lastChar is then the last character read. The number of variants kept goes to variants.
bool ZNFE_ParseKeyLayout(const char* text, const std::string& refused, bool typedEmpty,
                         std::vector<ZNFE_KeyGroup>* groups, uint32_t* variants, std::string* lastChar);
