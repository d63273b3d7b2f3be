#pragma once
// HudClockEntity: the HUD panel with the match's clocks. The turn seconds stand large above the
// round time (or the time elapsed in a match without a round length); the last five seconds pulse
// and flash in the turn-end colour, and the last fifteen tick (HudClockTicking). It only reads the
// match timers' values.
#include "code/brantle/hud/HudClockTicking.h"
#include "code/brantle/hud/HudPanelPriority.h"
#include "code/brantle/hud/HudTextLine.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

class HudClockEntity : public Entity
{
    ZEF_DECLARE_CLASS(HudClockEntity, Entity, "{a7d35c1e-2f84-4b69-9e03-58c6b1f27d4a}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    const HudPanelPriority& GetPanel() const { return m_Panel; }
    const HudTextLine& GetTurnText() const { return m_Turn; }
    const HudTextLine& GetRoundText() const { return m_Round; }
    const HudTextLine& GetHundredthsText() const { return m_Hundredths; }
    const HudClockTicking& GetTicking() const { return m_Ticking; }

private:
    void Initialise();
    void DrawTurn();
    void DrawRound();
    // The clock's place with the panel's slide.
    float PanelX() const { return m_X + m_Panel.GetOffsetX(); }
    float PanelY() const { return m_Y + m_Panel.GetOffsetY(); }

    HudPanelPriority m_Panel;
    HudTextLine m_Turn, m_Round, m_Hundredths;
    float m_ReferenceWidth = 1.0f;
    float m_Offset = 0.0f, m_TargetOffset = 0.0f;
    float m_Scale = 0.0f, m_TargetScale = 0.0f;
    float m_ScaleCap = 40.0f;
    float m_X = -260.0f, m_Y = -200.0f; // the clock's place in the 640 x 480 screen
    float m_SizeX = 60.0f, m_SizeY = 60.0f;
    bool m_ShowTurnTime = true;
    int32_t m_LastSeconds = 0; // the turn seconds last shown
    HudClockTicking m_Ticking;
    MessageInterestHolder m_HideTurnTime;
};
