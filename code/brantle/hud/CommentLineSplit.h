#pragma once
// CommentLineSplit: cuts a comment into lines that fit a display's width, breaking before a space
// or a hyphen where it can and hyphenating a long word where it cannot.
#include <cstdint>
#include <string>
#include <vector>

// How a font measures: the bytes of a text that fit a width at a scale, and a text's width at scale 1.
struct CommentTextMeasure
{
    virtual ~CommentTextMeasure() = default;
    virtual uint32_t Fit(const char* text, float width, float scale) const = 0;
    virtual float Width(const char* text) const = 0;
};

// The "FE.Font" text resource; without it every text fits.
const CommentTextMeasure& CommentFontMeasure();

// The lines of the text; true when it took more than one.
bool CommentSplitLines(const std::string& text, float width, float scale, const CommentTextMeasure& measure,
                       std::vector<std::string>* lines);
