#pragma once
// The text of a briefing box laid out into pages: paragraphs end at a newline character or at the
// two characters "\n"; "\l" also starts a new page, wherever it stands among them. Each paragraph
// is broken into lines that fit the width at the line height (at the last blank or '-' that fits;
// a word wider than the box is cut with a trailing '-', never inside a UTF-8 sequence), and a page
// holds at most the lines the maximum height has room for (at least one). Pages without lines are
// dropped. Texts come from data: every line consumes at least one byte, so the lines never
// outnumber the text's bytes.
#include "code/brantle/frontend/ZNFE_TextWrap.h"

#include <cstdint>
#include <string>
#include <vector>

class ZNFE_BriefingText
{
public:
    using Page = std::vector<std::string>;

    // Lays the text out anew; a line height that is no positive number lays out nothing.
    void Layout(const std::string& text, const ZNFE_TextMeasure& measure, float width, float lineHeight,
                float maximumHeight);

    const std::vector<Page>& GetPages() const { return m_Pages; }
    uint32_t GetPageCount() const { return uint32_t(m_Pages.size()); }
    // The tallest page's lines (at most a page's) times the line height; 0 without pages.
    float GetPageHeight() const { return m_PageHeight; }
    uint32_t GetLinesPerPage() const { return m_LinesPerPage; }
    float GetLineHeight() const { return m_LineHeight; }
    bool IsLaidOut() const { return m_LaidOut; }

private:
    void WrapParagraph(const std::string& paragraph, const ZNFE_TextMeasure& measure, float width);

    std::vector<Page> m_Pages;
    float m_PageHeight = 0.0f;
    float m_LineHeight = 20.0f;
    uint32_t m_LinesPerPage = 1;
    bool m_LaidOut = false;
};
