#pragma once
// The ordinary menu button: a label (a picture, or a text fitted to the button) in a frame whose
// look follows the state (normal, highlighted, disabled) with colours per state, and a list of
// actions posted when it is chosen. An on-release button fires when the press that began on it
// ends; a press while its transition runs does nothing. A round button is hit within 0.84 of its
// half-width of its centre, a square one inside its rectangle. This is the button's logic; the
// graphical side builds the label and frames from the look and the depths it answers.
// Main thread only.
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/frontend/ZNFE_BaseNavItem.h"

#include <string>

class ZNFE_ButtonEntity : public ZNFE_BaseNavItem
{
public:
    enum class Look : uint8_t
    {
        Normal,
        Highlighted,
        Disabled,
    };

    bool IsA(const char* className) const override;
    void SetDescription(ZNFE_BaseItemDesc* descriptor) override;
    int32_t HandleInput(const TaskMessage* message) override;
    bool HitTest(float x, float y) const override;
    bool SetHighlighted(bool on) override;

    // After the bindings: the label text, the depths and the press mode.
    void Initialise();

    Look GetLook() const;
    // The ZNFE_GradientColours and ZNFE_BackgroundColours values of the look.
    uint32_t GetFrontColour() const;
    uint32_t GetBackColour() const;
    // The border type shown for the look.
    uint32_t GetFrameType() const;
    // The string data value named by ResourceName, or the name between '>' and '<'.
    const std::string& GetLabelText() const { return m_LabelText; }
    // The button's ResourceName: a bitmap of that name (optionally ":frame") is its label instead.
    const char* GetResourceName() const { return m_Button ? m_Button->m_ResourceName.c_str() : ""; }
    // Frames and label sit at depth + 30 and + 31; a frame drawn behind the label takes the lower.
    int32_t GetLabelDepth() const;
    int32_t GetFrameDepth() const;

    // Where the graphical side has the button's node on the screen, and its scale there; until it
    // tells, the descriptor's Position at scale 1.
    void SetScreenPlace(float x, float y, float scale);

private:
    void Fire();

    ZefPtr<ZNFE_MenuButtonDesc> m_Button;
    std::string m_LabelText;
    float m_ScreenX = 0.0f;
    float m_ScreenY = 0.0f;
    float m_ScreenScale = 1.0f;
    uint8_t m_Placed = 0;
    uint8_t m_Pressed = 0;
};
