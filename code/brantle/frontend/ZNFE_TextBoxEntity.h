#pragma once
// A block of text inside a frame: a caption, the value of a named data value (kept up to date
// through its update hook) or a long text that scrolls by itself. The text is wrapped into lines
// that fit the box; when they do not fit its height the font shrinks one unit at a time (AutoScale,
// down to 5) or the box scrolls, looping its lines with a dotted separator between end and start.
// Colours and frame follow the state (normal, highlighted, active, disabled).
//
// This is the box's logic: the lines and where each is drawn, with what visibility; the graphical
// side makes a text instance for each visible line. Scrolling runs in fixed 20 ms steps, at most
// five per frame. Main thread only.
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/frontend/ZNFE_BaseNavItem.h"
#include "code/brantle/frontend/ZNFE_TextWrap.h"

#include <string>
#include <vector>

struct ZNFE_TextLine
{
    std::string Text;
    uint32_t Bytes = 0;
    float Height = 0.0f;
    // 1-based position when the line was made; 0 marks the dotted separator of a scrolling text.
    uint32_t Ordinal = 0;
};

// Where one line is drawn under the box's text container.
struct ZNFE_TextLinePlace
{
    bool Visible = false;
    float X = 0.0f;
    float Y = 0.0f;
    // 1 fully shown; below, the line is squeezed vertically and faded by it.
    float Visibility = 0.0f;
    uint32_t Alignment = 0;
};

// The alignment code of an EdgeJustificationEnum value: low two bits the vertical anchor (0 centre,
// 1 top, 2 bottom), bits 2 and 3 the horizontal (0 centre, 4 left, 8 right). Centre for others.
uint32_t ZNFE_JustificationCode(uint32_t justification);

class ZNFE_TextBoxEntity : public ZNFE_BaseNavItem
{
public:
    static constexpr float kSmallestFontSize = 5.0f;
    // The size of a box whose descriptor gives none when "FE.TextBoxTextSize" is missing.
    static constexpr float kDefaultFontSize = 20.0f;
    static constexpr uint32_t kStepMs = 20;
    static constexpr uint32_t kLongestFrameMs = 100;

    enum class Look : uint8_t
    {
        Normal,
        Highlighted,
        Active,
        Disabled,
    };

    bool IsA(const char* className) const override;
    void SetDescription(ZNFE_BaseItemDesc* descriptor) override;
    bool IsShown() const override { return false; }
    void SetEnabled(bool on) override;
    bool SetHighlighted(bool on) override;
    bool SetActivated(bool on) override;

    // The font measure (the graphical side's); the monospace measure until one is given.
    void SetMeasure(const ZNFE_TextMeasure* measure) { m_Measure = measure; }
    // The font size of the item (the descriptor's override or the default text size).
    void SetFontSize(float size) { m_FontSize = size; }
    float GetFontSize() const { return m_FontSize; }
    const ZNFE_TextMeasure& GetMeasure() const;

    // After the bindings: binds TextGameDataId (a missing value shows its name as ">name<"), at
    // the clock time now.
    void Initialise(uint32_t nowMs);
    void Shutdown();
    // Expands and wraps the text, then fits or scrolls it.
    virtual void SetText(const char* text);
    // The bound value's text by its kind: int32 "%i", uint32 "%u", float "%f", string as it is.
    virtual void RefreshFromData();
    // The scroll and pending refresh, in whole 20 ms steps up to the clock time now.
    void Advance(uint32_t nowMs);
    // Places the lines again (no new wrapping).
    virtual void Relayout();

    Look GetLook() const;
    uint32_t GetFrontColour() const;
    uint32_t GetBackColour() const;
    // The border type shown for the look.
    uint32_t GetFrameType() const;

    const std::vector<ZNFE_TextLine>& GetLines() const { return m_Lines; }
    const std::vector<ZNFE_TextLinePlace>& GetPlaces() const { return m_Places; }
    float GetContainerX() const { return m_ContainerX; }
    float GetContainerY() const { return m_ContainerY; }
    bool IsScrolling() const { return m_Scrolling != 0; }
    float GetScrollPosition() const { return m_ScrollPosition; }
    float GetFittedFontSize() const { return m_FittedFontSize; }
    bool IsToolTip() const { return m_ToolTip != 0; }
    // The text resource every line is drawn in (the descriptor's FontName; empty without one).
    const char* GetFontName() const { return m_Box ? m_Box->m_FontName.c_str() : ""; }

private:
    static int32_t OnValueChanged(XDataResource* resource, uintptr_t user);
    void BreakText(const char* text, float size, float width);
    void Place(float size, float width, float height);
    void Step();
    float LayoutSize() const;

    ZefPtr<ZNFE_TextBoxDesc> m_Box;
    const ZNFE_TextMeasure* m_Measure = nullptr;
    ZefPtr<DataUpdateHook> m_Hook;
    ZefPtr<XDataResource> m_Value;
    std::vector<ZNFE_TextLine> m_Lines;
    std::vector<ZNFE_TextLinePlace> m_Places;
    float m_FontSize = kDefaultFontSize;
    float m_FittedFontSize = kDefaultFontSize;
    float m_TotalHeight = 0.0f;
    float m_ScrollPosition = 0.0f;
    float m_ScrollSpeed = 0.0f;
    uint32_t m_ScrollPause = 0;
    uint32_t m_LastStep = 0;
    float m_ContainerX = 0.0f;
    float m_ContainerY = 0.0f;
    uint8_t m_Scrolling = 0;
    uint8_t m_RefreshPending = 0;
    uint8_t m_ToolTip = 0;
};

// The font size of an item's text: its descriptor's FontSizeOverride, or when that is 0 the
// front end's default "FE.TextBoxTextSize".
float ZNFE_ItemFontSize(float sizeOverride);
