/*
 * Splits a layout text into key groups in one pass from left to right. ZNFE_ParseKeyLayout takes
 * characters from KeyLayoutNext, which moves the shared read position on, and asks
 * KeyLayoutLeftOut which labels to drop. For example, "aAxX:bB" gives group a/A with the variant
 * x/X, then group b/B.
 */
#include "code/brantle/frontend/ZNFE_KeyLayout.h"

namespace {

// The next character: a lead byte and, for a lead byte of 0xC0 or more, the bytes below 0xC0 that
// follow it (continuation bytes). Empty at the end.
std::string KeyLayoutNext(const char*& at)
{
    std::string c;
    if (*at == '\0')
        return c;
    const auto lead = static_cast<unsigned char>(*at);
    c += *at++;
    if (lead >= 0xC0)
        while (*at != '\0' && static_cast<unsigned char>(*at) >= 0x80 && static_cast<unsigned char>(*at) < 0xC0)
            c += *at++;
    return c;
}

bool KeyLayoutLeftOut(const std::string& c, const std::string& refused, bool typedEmpty)
{
    if (typedEmpty && c == " ")
        return true;
    // An empty string is found in any text, so it is ruled out first.
    return !c.empty() && refused.find(c) != std::string::npos;
}

} // namespace

bool ZNFE_ParseKeyLayout(const char* text, const std::string& refused, bool typedEmpty,
                         std::vector<ZNFE_KeyGroup>* groups, uint32_t* variants, std::string* lastChar)
{
    groups->clear();
    *variants = 0;
    lastChar->clear();
    if (text == nullptr)
        return true;
    const char* at = text;
    int32_t index = 0;
    while (*at != '\0') {
        ZNFE_KeyGroup group;
        group.Lower = KeyLayoutNext(at);
        *lastChar = group.Lower;
        group.Upper = KeyLayoutNext(at);
        // On failure the groups finished earlier stay in the list, and variants may also count
        // those of the unfinished group.
        if (group.Upper.empty())
            return false;
        *lastChar = group.Upper;
        // A dropped group's variants are still read, or the next group would start in the wrong
        // place.
        const bool keep =
            !KeyLayoutLeftOut(group.Lower, refused, typedEmpty) && !KeyLayoutLeftOut(group.Upper, refused, typedEmpty);
        // Variants until ':' (or the end, which ends the group too).
        while (*at != '\0') {
            ZNFE_KeyVariant variant;
            variant.Lower = KeyLayoutNext(at);
            *lastChar = variant.Lower;
            // Only the first half of a pair can end the group; a ':' in second place is an
            // ordinary label.
            if (variant.Lower == ":")
                break;
            variant.Upper = KeyLayoutNext(at);
            if (variant.Upper.empty())
                return false;
            *lastChar = variant.Upper;
            if (keep && !KeyLayoutLeftOut(variant.Lower, refused, typedEmpty) &&
                !KeyLayoutLeftOut(variant.Upper, refused, typedEmpty)) {
                group.Variants.push_back(std::move(variant));
                ++*variants;
            }
        }
        if (keep) {
            // Numbers the kept groups without gaps.
            group.Index = index++;
            groups->push_back(std::move(group));
        }
    }
    return true;
}
