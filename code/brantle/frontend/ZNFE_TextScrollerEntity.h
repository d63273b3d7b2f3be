#pragma once
// A one-line ticker: the text of a data value inside a box of the item's size. A text narrower
// than the box stands still; a longer one (or any with Wrap) scrolls sideways by Speed every
// 20 ms, either as an endless band of copies (Wrap) or one pass at a time with a 2 s pause between
// passes. The characters cut by the box's edges are squeezed and faded by the share of them that
// is inside. Set up for invitations (or bound to "FE.ToolTip") it shows the invitation's icon and
// text instead while both are present.
//
// This is the ticker's logic: the three pieces (left edge, middle run, right edge) and where each
// is drawn; the graphical side makes a text instance per piece. Main thread only.
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/frontend/ZNFE_BaseItem.h"
#include "code/brantle/frontend/ZNFE_TextWrap.h"

#include <string>

// One piece of the shown text under the item's node.
struct ZNFE_ScrollPiece
{
    bool Shown = false;
    std::string Text;
    float X = 0.0f;
    // Horizontal squeeze of the piece; its colours' alphas are multiplied by it too.
    float Fraction = 1.0f;
    // The text instance's alignment code: 0 centred, 4 left.
    uint32_t Alignment = 4;
};

class ZNFE_TextScrollerEntity : public ZNFE_BaseItem
{
public:
    static constexpr uint32_t kStepMs = 20;
    static constexpr uint32_t kLongestFrameMs = 100;
    static constexpr float kPassPauseMs = 2000.0f;
    // A wrapped band never holds more copies than this, however narrow the text.
    static constexpr int kMostCopies = 256;
    static constexpr float kDefaultFontSize = 20.0f;

    enum Piece : int
    {
        kLeft = 0,
        kMiddle = 1,
        kRight = 2,
    };

    bool IsA(const char* className) const override;
    void SetDescription(ZNFE_BaseItemDesc* descriptor) override;
    bool IsShown() const override { return false; }

    // The font measure (the graphical side's); the monospace measure until one is given.
    void SetMeasure(const ZNFE_TextMeasure* measure) { m_Measure = measure; }
    const ZNFE_TextMeasure& GetMeasure() const;
    // The descriptor's font size override, else the default.
    float GetTextSize() const;

    // Binds the text value (and the invite values when set up for them) at the clock time now.
    void Initialise(uint32_t nowMs);
    void Shutdown();
    // Rebuilds the display from the text value.
    void RefreshText();
    // Rebuilds the invitation from its two values, then the text.
    void RefreshInvite();
    // The 20 ms steps up to the clock time now (at most 100 ms of them per call).
    void Advance(uint32_t nowMs);

    const std::string& GetDisplayText() const { return m_DisplayText; }
    float GetTextWidth() const { return m_TextWidth; }
    float GetSpaceWidth() const { return m_SpaceWidth; }
    float GetOffset() const { return m_Offset; }
    // -1 standing still, 0 scrolling, above 0 the pause left in milliseconds.
    float GetPause() const { return m_Pause; }
    float GetHalfWidth() const;
    float GetHalfHeight() const;
    const ZNFE_ScrollPiece& GetPiece(int which) const { return m_Pieces[which]; }
    bool IsInviteShown() const { return !m_InviteText.Text.empty(); }
    const ZNFE_ScrollPiece& GetInviteText() const { return m_InviteText; }
    float GetInviteTextSize() const { return m_InviteSize; }
    const std::string& GetInviteIcon() const { return m_InviteIcon; }
    float GetInviteIconX() const { return m_InviteIconX; }
    uint32_t GetFrontColour() const;
    uint32_t GetBackColour() const;
    uint32_t GetFrameType() const;

private:
    static int32_t OnTextChanged(XDataResource* resource, uintptr_t user);
    static int32_t OnInviteChanged(XDataResource* resource, uintptr_t user);
    void ShowStill();
    void StartScrolling();
    void DrawScroll();
    void ClearPieces();

    ZefPtr<ZNFE_ScrollingTextDesc> m_Scroll;
    const ZNFE_TextMeasure* m_Measure = nullptr;
    ZefPtr<DataUpdateHook> m_TextHook;
    ZefPtr<XDataResource> m_TextValue;
    ZefPtr<DataUpdateHook> m_InviteTextHook;
    ZefPtr<XDataResource> m_InviteTextValue;
    ZefPtr<DataUpdateHook> m_InviteIconHook;
    ZefPtr<XDataResource> m_InviteIconValue;
    ZNFE_ScrollPiece m_Pieces[3];
    ZNFE_ScrollPiece m_InviteText;
    std::string m_InviteIcon;
    float m_InviteIconX = 0.0f;
    float m_InviteSize = 0.0f;
    std::string m_DisplayText;
    float m_TextWidth = 0.0f;
    size_t m_TextLength = 0;
    float m_Offset = 0.0f;
    float m_Pause = -1.0f;
    float m_SpaceWidth = 0.0f;
    uint32_t m_LastUpdate = 0;
    uint8_t m_Invites = 0;
};
