#pragma once
// WindMeterEntity: the HUD panel with the match's wind: a pointer ("HUD.WindPointer") that turns
// on a tilted pivot to point along the wind as the world camera sees it, over its backing plate,
// and the strength in tenths of the strongest wind as two "HUD.Font" digits and a sign. It only
// reads the wind's values. Without a display it keeps what it would show.
#include "code/brantle/hud/HudPanelPriority.h"
#include "code/brantle/hud/WindFigure.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"

#include <array>

class WindMeterEntity : public Entity
{
    ZEF_DECLARE_CLASS(WindMeterEntity, Entity, "{e25b9d47-6c1a-4f38-8d90-3a7f4c16b2e5}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    const HudPanelPriority& GetPanel() const { return m_Panel; }
    float GetStrength() const { return m_Strength; }
    // The pointer's turn about the upright, radians, as last set.
    float GetPointerTurn() const { return m_PointerTurn; }
    // The three digits as last printed: tens, units, sign.
    const std::array<WindDigit, 3>& GetDigits() const { return m_Digits; }
    bool IsShown() const { return m_Shown; }
    bool HasPointer() const { return static_cast<bool>(m_Pointer); }
    // The wind sound's volume: it eases towards the strength squared, 5 % a frame.
    float GetSoundVolume() const { return m_SoundVolume; }
    int32_t GetSoundRate() const { return m_SoundRate; }
    // The wind sound's next rate: 5 % of the way from the previous rate to the base rate times
    // (strength + 0.5), each step truncated; never below 1.
    static int32_t WindSoundRate(int32_t base, float strength, int32_t previous);

private:
    // The meter's place with the panel's slide.
    XVector3 PanelPlace() const
    {
        return {m_Place.x + m_Panel.GetOffsetX(), m_Place.y + m_Panel.GetOffsetY(), m_Place.z};
    }
    void Initialise();
    void CreatePointer();
    void CreateDigits();
    void RefreshStrength();
    void PrintFigure();
    void Show(bool shown);

    HudPanelPriority m_Panel;
    ZefPtr<XGraphicalInstanceCore> m_Pointer, m_Pivot, m_Backing;
    std::array<ZefPtr<XGraphicalInstanceCore>, 3> m_DigitPictures;
    std::array<WindDigit, 3> m_Digits;
    MessageInterestHolder m_ClockHide, m_ClockDisplay;
    XVector3 m_Place{265.0f, -205.0f, 0.0f}; // the meter's place in the 640 x 480 HUD
    XVector3 m_TextOrigin{-14.0f, -30.0f, 0.0f};
    float m_Strength = 0.0f;
    float m_PointerTurn = 0.0f;
    float m_TextScale = 10.0f;
    float m_SoundVolume = 0.0f;
    uint32_t m_Sound = 0; // the looping wind sound; 0 with sound off
    int32_t m_SoundRate = 0;
    bool m_Shown = false;
};
