/*
 * Searches names for keywords and packs four characters into an integer key. The searches all end
 * in FindText, where a null argument counts as not found.
 */
#include "code/brantle/land/LandKeywords.h"

#include <cctype>
#include <cstring>

int FindText(const char* name, const char* keyword)
{
    if (name == nullptr || keyword == nullptr)
        return -1;
    const char* found = std::strstr(name, keyword);
    return found == nullptr ? -1 : int(found - name);
}

int FindTextIgnoringCase(const char* name, const char* keyword)
{
    if (name == nullptr || keyword == nullptr)
        return -1;
    // The loops stop at 255 characters, which leaves room for the terminator.
    char a[256], b[256];
    size_t i = 0;
    for (; i < 255 && name[i] != 0; ++i)
        a[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
    a[i] = 0;
    for (i = 0; i < 255 && keyword[i] != 0; ++i)
        b[i] = char(std::toupper(static_cast<unsigned char>(keyword[i])));
    b[i] = 0;
    return FindText(a, b);
}

bool HasText(const char* name, const char* keyword)
{
    return FindText(name, keyword) >= 0;
}

bool ReadTextKey(const char* text, uint32_t offset, uint32_t* key)
{
    if (text == nullptr || std::strlen(text) < size_t(offset) + 4)
        return false;
    // Unsigned bytes keep codes above 127 from spreading sign bits into the key; "PERM" gives
    // 0x4D524550.
    const auto* p = reinterpret_cast<const unsigned char*>(text + offset);
    *key = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return true;
}
