/*
 * Splits a text at its separators into paragraphs and wraps each into lines, which are appended to
 * the last page. Layout sets the line height and the lines per page first, because WrapParagraph
 * reads both to measure and to decide when a page is full. Empty pages are removed only at the
 * end, and the page height is taken from what remains.
 */
#include "code/brantle/frontend/ZNFE_BriefingText.h"

#include <algorithm>
#include <cmath>

namespace {

bool BriefingIsContinuation(char c)
{
    // char may be signed, and bytes from 0x80 up would then compare as negative.
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 && b <= 0xBF;
}

} // namespace

void ZNFE_BriefingText::Layout(const std::string& text, const ZNFE_TextMeasure& measure, float width, float lineHeight,
                               float maximumHeight)
{
    m_Pages.clear();
    m_PageHeight = 0.0f;
    m_LaidOut = false;
    // The negated test also rejects NaN. The pages are already cleared by then, so a failed call
    // leaves no old text behind.
    if (!(lineHeight > 0.0f) || !std::isfinite(lineHeight))
        return;
    m_LineHeight = lineHeight;
    // A box lower than one line still shows one line a page.
    const float fit = std::isfinite(maximumHeight) ? std::floor(maximumHeight / lineHeight) : 1.0f;
    // A height of 100 with lines of 30 gives 3 lines. The cap keeps the conversion to an integer
    // in range.
    m_LinesPerPage = fit >= 1.0f ? uint32_t(std::min(fit, 1000000.0f)) : 1u;
    if (!text.empty()) {
        std::string rest = text;
        // Each paragraph ends at the first separator of any kind, so that a page break is never
        // swallowed by a paragraph end further on.
        for (;;) {
            const size_t newline = rest.find('\n');
            const size_t escaped = rest.find("\\n");
            const size_t page = rest.find("\\l");
            // npos is the largest size_t, so a separator that is not found loses to one that is.
            const size_t first = std::min({newline, escaped, page});
            if (first == std::string::npos) {
                WrapParagraph(rest, measure, width);
                break;
            }
            // An empty paragraph adds no line, so two newlines in a row leave no gap.
            WrapParagraph(rest.substr(0, first), measure, width);
            if (first == page)
                m_Pages.emplace_back();
            rest.erase(0, first + (first == newline ? 1 : 2));
        }
    }
    m_Pages.erase(std::remove_if(m_Pages.begin(), m_Pages.end(), [](const Page& p) { return p.empty(); }),
                  m_Pages.end());
    size_t tallest = 0;
    for (const Page& p : m_Pages)
        tallest = std::max(tallest, p.size());
    m_PageHeight = float(std::min<size_t>(tallest, m_LinesPerPage)) * m_LineHeight;
    m_LaidOut = true;
}

void ZNFE_BriefingText::WrapParagraph(const std::string& paragraph, const ZNFE_TextMeasure& measure, float width)
{
    if (m_Pages.empty())
        m_Pages.emplace_back();
    std::string rest = paragraph;
    while (!rest.empty()) {
        const size_t c = std::min(measure.FitText(rest.c_str(), rest.size(), m_LineHeight, width), rest.size());
        // When nothing fits, the rest of the paragraph is dropped; going on would loop forever.
        if (c == 0)
            return;
        if (m_Pages.back().size() >= m_LinesPerPage)
            m_Pages.emplace_back();
        // Taken only after the possible emplace_back, which can move the pages.
        Page& page = m_Pages.back();
        if (c == rest.size()) {
            page.push_back(rest);
            return;
        }
        // Starts at the first byte that does not fit, so a blank there still ends a full line.
        // "hello big world" with 11 fitting bytes goes back to the blank at 9 and gives "hello
        // big", then "world".
        size_t at = c;
        while (at > 0 && rest[at] != ' ' && rest[at] != '-')
            --at;
        if (at > 0) {
            page.push_back(rest.substr(0, at) + (rest[at] == '-' ? "-" : ""));
            rest.erase(0, at + 1);
        } else if (c == 1) {
            page.push_back(rest.substr(0, 1));
            rest.erase(0, 1);
        } else {
            // Gives up one byte for the '-': "extraordinary" with 6 fitting bytes becomes "extra-"
            // and "ordinary".
            size_t cut = c - 1;
            while (cut > 0 && BriefingIsContinuation(rest[cut]))
                --cut;
            // A character the width cuts into takes its fitting bytes whole: the line always moves on.
            if (cut == 0)
                cut = c;
            page.push_back(rest.substr(0, cut) + "-");
            rest.erase(0, cut);
        }
    }
}
