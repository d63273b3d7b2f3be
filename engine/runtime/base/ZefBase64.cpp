#include "engine/runtime/base/ZefBase64.h"

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DigitValue(unsigned char c)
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
} // namespace

void ZefBase64Encode(const void* data, size_t size, std::string* out)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out->reserve(out->size() + (size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2];
        char group[4] = {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
        out->append(group, 4);
    }
    size_t rest = size - i;
    if (rest == 1) {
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
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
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
        int v = DigitValue(c);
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
    if (padding != 0 && digits + padding != 4)
        return false;
    switch (digits) {
    case 0:
        return true;
    case 1:
        return false;
    case 2:
        out->push_back(uint8_t(accumulator >> 4));
        return true;
    default:
        out->push_back(uint8_t(accumulator >> 10));
        out->push_back(uint8_t(accumulator >> 2));
        return true;
    }
}
