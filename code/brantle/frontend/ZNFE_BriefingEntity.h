#pragma once
// A briefing box (a ZNFE_BriefingDesc): a mission briefing or a tutorial text in a frame, laid out
// into pages (ZNFE_BriefingText) and shown a page at a time, with an optional icon on the left or
// right and a "continue" prompt at the bottom right whose brightness pulses between 60 % and
// 100 % (steps of 2 every 20 ms). The press that opened the box is not its own: a select (or left
// mouse) press arms it, and each release after that shows the next page; after the last page the
// box posts its Messages_Selected once.
//
// This is the item's logic and layout; the menu graphic draws the frame, the icon, the page's
// lines and the prompt from what it exposes. Main thread only.
#include "code/brantle/frontend/ZNFE_BaseNavItem.h"
#include "code/brantle/frontend/ZNFE_BriefingText.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <string>

class ZNFE_BriefingDesc;

class ZNFE_BriefingEntity : public ZNFE_BaseNavItem
{
public:
    static constexpr uint32_t kStepMs = 20;
    static constexpr uint32_t kLongestElapsedMs = 100;
    static constexpr float kPulseHigh = 100.0f;
    static constexpr float kPulseLow = 60.0f;
    static constexpr float kIconGap = 5.0f;
    // The prompt's text: the select key's name and "Continue".
    static constexpr const char* kPromptText = "/*FETXT.KeyName57*/ - /*Lang.Continue*/";

    ZNFE_BriefingEntity();
    ~ZNFE_BriefingEntity() override;

    void SetDescription(ZNFE_BaseItemDesc* descriptor) override;
    bool IsA(const char* className) const override;
    int32_t HandleInput(const TaskMessage* message) override;
    bool HitTest(float x, float y) const override;

    // The font's measure (a monospace one until the graphic gives the font's).
    void SetMeasure(const ZNFE_TextMeasure* measure) { m_Measure = measure; }
    // Icon, text, prompt, layout and the first page.
    void Initialise(uint32_t nowMs);
    // The prompt's pulse in 20 ms steps (at most five per call); posts the actions once the last
    // page was passed.
    void Advance(uint32_t nowMs);
    void Shutdown();

    // The look, for the menu graphic and for checks. Positions are relative to the item's place
    // in its parent; the box's half extents are (half width, half height, depth).
    const ZNFE_BriefingText& GetText() const { return m_Text; }
    const ZNFE_BriefingDesc* GetBriefingDescription() const { return m_Desc; }
    // The text resource of the briefing's lines (Briefing_Font; empty without a descriptor).
    const char* GetFontName() const;
    // The letter animation a line plays when it shows a new text (Briefing_TextAnim's track list;
    // empty for none).
    const char* GetLineAnimation() const;
    uint32_t GetPage() const { return m_Page; }
    const XVector3& GetBoxPosition() const { return m_BoxPosition; }
    const XVector3& GetBoxExtents() const { return m_BoxExtents; }
    bool HasIcon() const { return !m_Icon.empty(); }
    const std::string& GetIcon() const { return m_Icon; }
    const XVector3& GetIconPosition() const { return m_IconPosition; }
    const XVector3& GetTextPosition() const { return m_TextPosition; }
    bool HasPrompt() const { return m_HasPrompt; }
    const std::string& GetPromptText() const { return m_PromptText; }
    float GetPromptSize() const { return m_PromptSize; }
    const XVector3& GetPromptPosition() const { return m_PromptPosition; }
    // The prompt's brightness in per cent (60 to 100).
    float GetPulse() const { return m_Pulse; }
    bool IsArmed() const { return m_Armed != 0; }
    bool IsDone() const { return m_Done != 0; }

protected:
    // Whether a graphical resource of that name exists (a reference "name:frame" by its name).
    virtual bool ResourceExists(const std::string& reference) const;

private:
    void CreateIcon();
    void CreateText();
    void CreatePrompt();
    void LayoutBox();
    void NextPage();

    ZNFE_BriefingDesc* m_Desc = nullptr;
    ZNFE_BriefingText m_Text;
    const ZNFE_TextMeasure* m_Measure = nullptr;
    std::string m_Icon;
    bool m_HasPrompt = false;
    std::string m_PromptText;
    float m_PromptSize = 0.0f;
    uint32_t m_LastStep = 0;
    uint32_t m_Page = 0;
    XVector3 m_BoxPosition{0.0f, 0.0f, 0.0f};
    XVector3 m_BoxExtents{0.0f, 0.0f, 0.0f};
    XVector3 m_IconPosition{0.0f, 0.0f, 0.0f};
    XVector3 m_TextPosition{0.0f, 0.0f, 0.0f};
    XVector3 m_PromptPosition{0.0f, 0.0f, 0.0f};
    float m_Pulse = kPulseHigh;
    float m_PulseStep = 2.0f;
    uint8_t m_Armed = 0;
    uint8_t m_Finishing = 0;
    uint8_t m_Done = 0;
    uint8_t m_Initialised = 0;
};
