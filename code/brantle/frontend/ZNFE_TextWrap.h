#pragma once
// Wrapping a text into lines that fit a width: cut at every "\n" (empty paragraphs give no line),
// then each paragraph broken at the last blank or '-' that fits; a word longer than the line is
// split with a trailing '-', never inside a UTF-8 sequence. The font is measured through
// ZNFE_TextMeasure (the text resource's metrics on the graphical side). Texts come from data, so
// every step consumes at least one byte: the number of lines never exceeds the text's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ZNFE_TextMeasure
{
public:
    // The number of leading bytes of text[0, length) that fit into width at that scale.
    virtual size_t FitText(const char* text, size_t length, float scale, float width) const = 0;
    // The width of the text at that scale.
    virtual float TextWidth(const char* text, float scale) const = 0;

protected:
    ~ZNFE_TextMeasure() = default;
};

// Every byte one unit wide at scale 1: the measure of a box without a font.
class ZNFE_MonospaceMeasure : public ZNFE_TextMeasure
{
public:
    size_t FitText(const char* text, size_t length, float scale, float width) const override;
    float TextWidth(const char* text, float scale) const override;
};

struct ZNFE_WrappedLine
{
    std::string Text;
    uint32_t Bytes = 0; // source bytes consumed
};

void ZNFE_WrapText(const char* text, const ZNFE_TextMeasure& measure, float scale, float width,
                   std::vector<ZNFE_WrappedLine>* lines);
