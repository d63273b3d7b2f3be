/*
 * Looks up the front end's text styles and fits text to a width. The three lookups turn a style
 * number into an entry of a constant table, with a fixed answer for numbers past the end, so
 * callers need not check the range first. The fitting is plain arithmetic and shares nothing with
 * the tables.
 */
#include "code/brantle/frontend/ZNFE_GfxTables.h"

#include <cmath>

namespace {

// The answer for a colour style outside its table. No table row holds this colour, so seeing it
// means a bad style number.
constexpr Color4ub kGfxMagenta{255, 0, 255, 255};

// Top and bottom, by ZNFE_GradientColours value.
constexpr Color4ub kGfxGradients[][2] = {
    {{255, 255, 255, 255}, {255, 255, 255, 255}}, // kGC_Invalid
    {{0, 0, 0, 0}, {0, 0, 0, 0}},                 // kGC_Blank
    {{255, 255, 255, 255}, {255, 255, 255, 255}}, // kGC_Solid_White
    {{0, 0, 0, 255}, {0, 0, 0, 255}},             // kGC_Solid_Black
    {{108, 127, 255, 255}, {108, 127, 255, 255}}, // kGC_Solid_Team_Blue
    {{255, 78, 60, 255}, {255, 78, 60, 255}},     // kGC_Solid_Team_Red
    {{59, 244, 123, 255}, {59, 244, 123, 255}},   // kGC_Solid_Team_Green
    {{255, 218, 77, 255}, {255, 218, 77, 255}},   // kGC_Solid_Team_Yellow
    {{255, 241, 174, 255}, {255, 163, 73, 255}},  // kGC_Header_Orange
    {{128, 210, 255, 255}, {255, 255, 255, 255}}, // kGC_SubHeader_Blue
    {{255, 242, 182, 255}, {255, 212, 119, 255}}, // kGC_TextBox_Yellow
    {{151, 207, 255, 255}, {233, 255, 255, 255}}, // kGC_List_Lable_Blue
    {{255, 228, 146, 255}, {255, 250, 225, 255}}, // kGC_List_Data_Orange
    {{255, 255, 234, 255}, {255, 241, 120, 255}}, // kGC_Button_Yellow
    {{255, 236, 196, 255}, {251, 189, 80, 255}},  // kGC_Gribpot_Orange
    {{255, 74, 38, 255}, {255, 255, 255, 255}},   // kGC_Team_Red
    {{109, 148, 255, 255}, {255, 255, 255, 255}}, // kGC_Team_Blue
    {{83, 255, 127, 255}, {255, 255, 255, 255}},  // kGC_Team_Green
    {{255, 224, 100, 255}, {255, 255, 255, 255}}, // kGC_Team_Yellow
    {{128, 128, 128, 255}, {192, 192, 192, 255}}, // kGC_Disabled_Grey
    {{128, 128, 128, 255}, {192, 192, 192, 255}}, // kGC_Disabled_Grey_Light
    {{0, 209, 185, 255}, {255, 255, 255, 255}},   // kGC_PressFire_Turquoise
    {{125, 228, 252, 255}, {207, 236, 255, 255}}, // kGC_TextEdit_Turquoise
    {{93, 51, 0, 200}, {93, 51, 0, 200}},         // kGC_Book_Brown
    {{148, 0, 0, 255}, {148, 0, 0, 255}},         // kGC_PopUp_Red
    {{0, 51, 138, 255}, {0, 51, 138, 255}},       // kGC_PopUp_Blue
    {{107, 49, 0, 255}, {107, 49, 0, 255}},       // kGC_PopUp_Brown
    {{136, 70, 13, 255}, {136, 70, 13, 255}},     // kGC_PopUp_LightBrown
    {{13, 94, 68, 255}, {13, 94, 68, 255}},       // kGC_PopUp_Green
    {{0, 69, 109, 110}, {0, 69, 109, 110}},       // kGC_ScrollText
    {{255, 245, 178, 255}, {127, 197, 0, 255}},   // kGC_TextBox_Green
    {{255, 0, 0, 255}, {255, 0, 0, 255}},         // kGC_ERROR_RED
    {{255, 130, 130, 255}, {255, 233, 233, 255}}, // kGC_List_Lable_Cluster
    {{255, 192, 145, 255}, {255, 100, 100, 255}}, // kGC_ControllerUndefined
};

// Indexed by the style value, so the row order is part of the data: a row put in the middle would
// shift the styles after it. Value 0 is opaque black, and 7 is the first value past the end.
constexpr Color4ub kGfxBackgrounds[] = {
    {0, 0, 0, 255},       // kBC_Invalid
    {0, 0, 0, 0},         // kBC_Blank
    {0, 0, 0, 255},       // kBC_Black
    {255, 255, 255, 255}, // kBC_White
    {0, 31, 83, 255},     // kBC_Dark
    {109, 151, 175, 32},  // kBC_ScrollText
    {0, 0, 0, 255},       // kBC_ControllerUndefined
};

// The last entry doubles as the answer for larger numbers, so appending a row changes what those
// give.
constexpr const char* kGfxTextAnims[] = {
    "", "High1,Low1", "High2,Low2", "High1;Low1;High3;Low3;High4;Low4", "High5,Low5", "MessageAction",
};

} // namespace

void ZNFE_GetGradientColours(uint32_t style, Color4ub* top, Color4ub* bottom)
{
    // Either output may be null when the caller wants one colour only.
    const bool known = style < sizeof(kGfxGradients) / sizeof(kGfxGradients[0]);
    if (top != nullptr)
        *top = known ? kGfxGradients[style][0] : kGfxMagenta;
    if (bottom != nullptr)
        *bottom = known ? kGfxGradients[style][1] : kGfxMagenta;
}

Color4ub ZNFE_GetBackgroundColour(uint32_t style)
{
    return style < sizeof(kGfxBackgrounds) / sizeof(kGfxBackgrounds[0]) ? kGfxBackgrounds[style] : kGfxMagenta;
}

const char* ZNFE_GetTextAnimName(uint32_t animation)
{
    // Number 2 gives "High2,Low2"; 5, 6 and anything larger give "MessageAction".
    const uint32_t last = uint32_t(sizeof(kGfxTextAnims) / sizeof(kGfxTextAnims[0])) - 1;
    return kGfxTextAnims[animation < last ? animation : last];
}

float ZNFE_FitFontSize(float textWidth, float width, float largest)
{
    // Negated so that a text width that is not a number also ends here, and the division below
    // never sees zero.
    if (!(textWidth > 0.0f) || !std::isfinite(width) || !std::isfinite(textWidth))
        return largest;
    const float size = width / textWidth;
    // With largest 24 and a text 10 wide at size 1, a width of 200 gives 20, 300 gives 30 and so
    // 24, and 10 gives 1 and so 2.
    if (size > largest)
        return largest;
    return size < 2.0f ? 2.0f : size;
}
