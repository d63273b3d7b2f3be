#include "engine/runtime/text/ZefUtf16.h"

namespace {

// The range the second byte of a sequence may take, which depends on the lead byte: it keeps
// out overlong forms, surrogates and values past U+10FFFF.
struct SecondRange
{
    uint8_t Low, High;
};

SecondRange SecondRangeOf(uint8_t lead)
{
    switch (lead) {
    case 0xE0:
        return {0xA0, 0xBF};
    case 0xED:
        return {0x80, 0x9F};
    case 0xF0:
        return {0x90, 0xBF};
    case 0xF4:
        return {0x80, 0x8F};
    default:
        return {0x80, 0xBF};
    }
}

} // namespace

ZefUtf8Step ZefNextUtf8(const char* text, size_t length)
{
    if (text == nullptr || length == 0)
        return {0, 0, false};
    const auto* b = reinterpret_cast<const uint8_t*>(text);
    const uint8_t lead = b[0];
    if (lead < 0x80)
        return {lead, 1, true};
    uint32_t size = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        code = lead & 0x07u;
    } else {
        return {kZefReplacementCharacter, 1, false};
    }
    const SecondRange second = SecondRangeOf(lead);
    for (uint32_t i = 1; i < size; ++i) {
        // A sequence cut short (by the end or a byte out of range) is replaced as far as it got.
        if (i >= length)
            return {kZefReplacementCharacter, i, false};
        const uint8_t c = b[i];
        const uint8_t low = i == 1 ? second.Low : 0x80;
        const uint8_t high = i == 1 ? second.High : 0xBF;
        if (c < low || c > high)
            return {kZefReplacementCharacter, i, false};
        code = (code << 6) | (c & 0x3Fu);
    }
    return {code, size, true};
}

void ZefAppendUtf16(char32_t code, std::u16string& out)
{
    if (code > 0xFFFF) {
        const char32_t v = code - 0x10000;
        out.push_back(char16_t(0xD800 + (v >> 10)));
        out.push_back(char16_t(0xDC00 + (v & 0x3FF)));
    } else {
        out.push_back(char16_t(code));
    }
}

std::u16string ZefUtf8ToUtf16(std::string_view text, uint32_t* replaced)
{
    std::u16string out;
    out.reserve(text.size());
    uint32_t bad = 0;
    for (size_t i = 0; i < text.size();) {
        const ZefUtf8Step step = ZefNextUtf8(text.data() + i, text.size() - i);
        if (!step.Valid)
            ++bad;
        ZefAppendUtf16(step.Code, out);
        i += step.Length;
    }
    if (replaced != nullptr)
        *replaced = bad;
    return out;
}
