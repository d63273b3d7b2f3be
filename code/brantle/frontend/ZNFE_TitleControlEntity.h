#pragma once
// A menu's title: one text fitted to the title's width, drawn twice (a coloured front, an
// outlined back) with an optional wobble, and an underline from the left edge of the screen to
// just past the end of the text. It takes no input and never holds a menu's arrival back. This is
// the title's logic: the text and where the pieces go once the font has measured the text; the
// graphical side draws them. Main thread only.
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/frontend/ZNFE_BaseItem.h"

#include <string>

// Where the title's pieces sit under its node.
struct ZNFE_TitleLayout
{
    float Size = 0.0f;
    float UnderlineScale[3] = {0.0f, 0.0f, 0.0f};
    float UnderlinePosition[3] = {0.0f, 0.0f, 0.0f};
    float TextPosition[3] = {0.0f, 0.0f, 0.0f};
};

class ZNFE_TitleControlEntity : public ZNFE_BaseItem
{
public:
    // The screen's left edge, where the underline begins.
    static constexpr float kScreenLeft = -350.0f;

    bool IsA(const char* className) const override;
    void SetDescription(ZNFE_BaseItemDesc* descriptor) override;
    bool IsShown() const override { return false; }

    // The text: the named string data value with its references expanded, or the name between
    // '>' and '<' when there is no such value. Empty (nothing is drawn) without a name.
    void Initialise();
    const std::string& GetText() const { return m_Text; }
    // The wobble: the clips each character plays once as the title shows ("" for none) and the
    // seed that picks them, the same for every picture of the title so they move together.
    static constexpr const char* kWobbleAnimation = "HUD.FontAnim";
    const char* GetWobbleClips() const;
    uint32_t GetWobbleSeed() const;
    // The layout for a text of textWidth at size 1 in the title font, the largest size being the
    // item's font size.
    ZNFE_TitleLayout Layout(float textWidth, float largest) const;

private:
    ZefPtr<ZNFE_TitleControlDesc> m_Title;
    std::string m_Text;
};
