/*
 * Splits the number into groups of three digits from the top down, zero-padding each group that
 * follows another.
 */
#include "code/brantle/rules/FormatAwardNumber.h"

#include <cstdio>
#include <string>

char* FormatAwardNumber(char* out, size_t size, uint32_t number)
{
    if (out == nullptr || size == 0)
        return out;
    std::string text;
    char group[16];
    uint32_t rest = number;
    // The millions are not split again, so 1234567890 gives "1234,567,890".
    if (rest > 999999) {
        std::snprintf(group, sizeof(group), "%u,", unsigned(rest / 1000000));
        text += group;
        rest %= 1000000;
    }
    if (rest >= 1000) {
        std::snprintf(group, sizeof(group), text.empty() ? "%u," : "%03u,", unsigned(rest / 1000));
        text += group;
        rest %= 1000;
    } else if (!text.empty()) {
        // Keeps an empty thousands group: 5000042 becomes "5,000,042", not "5,042".
        text += "000,";
    }
    std::snprintf(group, sizeof(group), text.empty() ? "%u" : "%03u", unsigned(rest));
    text += group;
    std::snprintf(out, size, "%s", text.c_str());
    return out;
}
