/*
 * Turns bytes into Base64 text and back, appending to the caller's container in both directions.
 * The encoder packs three bytes into a 24-bit number and cuts it into four 6-bit alphabet indexes.
 * The decoder reverses this through a table built at compile time, with a fast loop for unbroken
 * groups and a per-character path for blanks, padding and the tail.
 */
#include "engine/runtime/base/ZefBase64.h"

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int DigitValue(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool IsSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Digit values by character, -1 for anything else: four look-ups decode a whole group.
struct DigitTable
{
    int8_t value[256];
    constexpr DigitTable() : value()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = int8_t(DigitValue(static_cast<unsigned char>(c)));
    }
};
constexpr DigitTable kDigits;
} // namespace

void ZefBase64Encode(const void* data, size_t size, std::string* out)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out->reserve(out->size() + (size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        // The bytes of "Man" make 0x4D616E, cut into 19, 22, 5 and 46, which gives "TWFu".
        uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2];
        char group[4] = {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
        out->append(group, 4);
    }
    size_t rest = size - i;
    if (rest == 1) {
        // The missing low bytes count as zero: 0x4D alone gives 19 and 16, so "TQ==".
        uint32_t v = uint32_t(p[i]) << 16;
        char group[4] = {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
        out->append(group, 4);
    } else if (rest == 2) {
        uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8;
        char group[4] = {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
        out->append(group, 4);
    }
}

bool ZefBase64Decode(const char* text, size_t length, std::vector<uint8_t>* out)
{
    uint32_t accumulator = 0;
    int digits = 0;  // digits in the current group
    int padding = 0; // "=" seen; only more "=" and blanks may follow
    out->reserve(out->size() + length / 4 * 3 + 3);
    // Read as unsigned, since a negative char would index before the table.
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < length; ++i) {
        // Between groups, runs of four plain digits decode at once; anything else (blanks,
        // padding, a bad character, the end) goes one character at a time below.
        if (digits == 0 && padding == 0) {
            while (i + 4 <= length) {
                int a = kDigits.value[in[i]], b = kDigits.value[in[i + 1]];
                int c = kDigits.value[in[i + 2]], d = kDigits.value[in[i + 3]];
                // A single -1 makes the whole OR negative, so one test covers four characters.
                if ((a | b | c | d) < 0)
                    break;
                uint32_t group = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
                out->push_back(uint8_t(group >> 16));
                out->push_back(uint8_t(group >> 8));
                out->push_back(uint8_t(group));
                i += 4;
            }
            if (i >= length)
                break;
        }
        unsigned char c = in[i];
        // Blanks leave the accumulator and counts alone, so a line break may fall inside a group.
        if (IsSpace(c))
            continue;
        if (c == '=') {
            // Padding completes a group of two or three digits.
            if (digits + padding < 2)
                return false;
            ++padding;
            if (digits + padding > 4)
                return false;
            continue;
        }
        int v = kDigits.value[c];
        // No digit may follow "=", so a padded group is the last one.
        if (v < 0 || padding != 0)
            return false;
        accumulator = accumulator << 6 | uint32_t(v);
        if (++digits == 4) {
            out->push_back(uint8_t(accumulator >> 16));
            out->push_back(uint8_t(accumulator >> 8));
            out->push_back(uint8_t(accumulator));
            accumulator = 0;
            digits = 0;
        }
    }
    // Padding, once begun, must fill the group: "TQ" and "TQ==" pass, "TQ=" does not.
    if (padding != 0 && digits + padding != 4)
        return false;
    switch (digits) {
    case 0:
        return true;
    // One digit carries 6 bits, too few for a byte.
    case 1:
        return false;
    case 2:
        // Two digits hold 12 bits, of which the low 4 are filler and are dropped unchecked: "TQ"
        // gives 1232 >> 4 = 0x4D. Three digits hold 18 bits with 2 of filler.
        out->push_back(uint8_t(accumulator >> 4));
        return true;
    default:
        out->push_back(uint8_t(accumulator >> 10));
        out->push_back(uint8_t(accumulator >> 2));
        return true;
    }
}
