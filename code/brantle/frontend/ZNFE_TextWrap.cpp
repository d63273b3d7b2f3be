/*
 * Breaks text greedily into lines: the measure reports how many bytes fit, and the cut moves back
 * from there to a blank, a '-' or a character boundary. ZNFE_WrapText walks the paragraphs and
 * TextWrapParagraph appends their lines to the caller's list. A line's Bytes can differ from the
 * length of its Text, because blanks are dropped and hyphens added.
 */
#include "code/brantle/frontend/ZNFE_TextWrap.h"

#include <cmath>
#include <cstring>

namespace {

bool TextWrapIsContinuation(char byte)
{
    return (uint8_t(byte) & 0xC0u) == 0x80u;
}

void TextWrapParagraph(const char* s, size_t length, const ZNFE_TextMeasure& measure, float scale, float width,
                       std::vector<ZNFE_WrappedLine>* lines)
{
    size_t at = 0;
    while (at < length) {
        const size_t left = length - at;
        size_t n = measure.FitText(s + at, left, scale, width);
        // Nothing fits, so the rest of the paragraph is dropped; going on would never advance.
        if (n == 0)
            return;
        if (n >= left) {
            lines->push_back({std::string(s + at, left), uint32_t(left)});
            return;
        }
        // The byte just after the fitting part first, back to the line's start.
        size_t p = n + 1;
        // With "ab cd" and n = 2 the scan starts at index 2, finds the blank and yields "ab" with
        // Bytes 3.
        bool found = false;
        while (p-- > 0)
            if (s[at + p] == ' ' || s[at + p] == '-') {
                found = true;
                break;
            }
        if (found) {
            std::string line(s + at, p);
            if (s[at + p] == '-')
                line += '-';
            lines->push_back({line, uint32_t(p + 1)});
            at += p + 1;
            continue;
        }
        if (n == 1) {
            lines->push_back({std::string(s + at, 1), 1});
            at += 1;
            continue;
        }
        // One byte is given up for the added '-': "abcdef" with n = 4 gives "abc-" with Bytes 3,
        // then "def".
        size_t k = n - 1;
        while (k > 0 && TextWrapIsContinuation(s[at + k]))
            --k;
        // A first character wider than the fit would leave nothing to cut: take it whole.
        if (k == 0) {
            k = 1;
            while (k < left && TextWrapIsContinuation(s[at + k]))
                ++k;
        }
        lines->push_back({std::string(s + at, k) + "-", uint32_t(k)});
        at += k;
    }
}

} // namespace

size_t ZNFE_MonospaceMeasure::FitText(const char*, size_t length, float scale, float width) const
{
    // Written as negated comparisons so that NaN is rejected too.
    if (!(scale > 0.0f) || !(width > 0.0f))
        return 0;
    const float fit = std::floor(width / scale);
    // Compared as floats first, so a huge fit is never cast to size_t.
    return fit >= float(length) ? length : size_t(fit);
}

float ZNFE_MonospaceMeasure::TextWidth(const char* text, float scale) const
{
    return text != nullptr ? float(std::strlen(text)) * scale : 0.0f;
}

void ZNFE_WrapText(const char* text, const ZNFE_TextMeasure& measure, float scale, float width,
                   std::vector<ZNFE_WrappedLine>* lines)
{
    lines->clear();
    if (text == nullptr)
        return;
    const char* start = text;
    for (;;) {
        const char* end = std::strchr(start, '\n');
        const size_t length = end != nullptr ? size_t(end - start) : std::strlen(start);
        if (length > 0)
            TextWrapParagraph(start, length, measure, scale, width, lines);
        if (end == nullptr)
            return;
        start = end + 1;
    }
}
