/*
 * Converts chat text between UTF-8 and UTF-16 and copies bounded C strings. Neither conversion can
 * fail: malformed input becomes U+FFFD and reading goes on behind it, so damaged text does not
 * survive a round trip unchanged.
 */
#include "code/brantle/net/matchmaking/ChatText.h"

#include <cstdint>
#include <cstring>

std::u16string ChatTextToUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const uint8_t lead = uint8_t(text[at]);
        uint32_t code = 0;
        size_t extra = 0;
        // The smallest code that needs this sequence length; a lower result is an overlong form
        // and is refused, as C0 80 is for zero.
        uint32_t least = 0;
        if (lead < 0x80) {
            out.push_back(char16_t(lead));
            ++at;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            extra = 1;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            extra = 2;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            extra = 3;
            least = 0x10000;
        } else {
            out.push_back(u'\uFFFD');
            ++at;
            continue;
        }
        size_t k = 1;
        for (; k <= extra && at + k < text.size(); ++k) {
            const uint8_t next = uint8_t(text[at + k]);
            if ((next & 0xC0) != 0x80)
                break;
            code = (code << 6) | (next & 0x3F);
        }
        // k passes extra only when every continuation byte was present. Otherwise k counts the
        // bytes accepted so far, so E2 82 41 gives one U+FFFD and the 41 is still read as "A".
        if (k <= extra || code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
            at += k;
            continue;
        }
        at += k;
        if (code >= 0x10000) {
            // The 20 bits left are split into two halves of ten: 1F600 becomes F600, then D83D and
            // DE00.
            code -= 0x10000;
            out.push_back(char16_t(0xD800 + (code >> 10)));
            out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(char16_t(code));
        }
    }
    return out;
}

std::string ChatTextToUtf8(std::u16string_view text)
{
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        uint32_t code = text[at];
        if (code >= 0xD800 && code <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
            text[at + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[at + 1] - 0xDC00);
            // The low half is used up here, beyond the loop's own step. A surrogate without its
            // partner falls to the next branch and is written as EF BF BD.
            ++at;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            out.push_back(char(code));
        } else if (code < 0x800) {
            out.push_back(char(0xC0 | (code >> 6)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(char(0xE0 | (code >> 12)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (code >> 18)));
            out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

std::string ChatTextBounded(const char* text, size_t size)
{
    if (text == nullptr || size == 0)
        return std::string();
    // At most size - 1 bytes are read, so a 64-byte field gives up to 63 even without a
    // terminator. The zero check above keeps the subtraction from wrapping. The cut counts bytes
    // and can split a UTF-8 sequence.
    return std::string(text, strnlen(text, size - 1));
}
