#pragma once
// ChooseGribArrowEntity: the choose-Grib arrow over the active Grib, made where a player is asked
// to pick a Grib. It is the HUD's arrow with the choose-Grib picture, except that input brings it
// back at once instead of sending it away, and it asks the HUD's arrow to stand aside while it
// lives. "Hud.DeleteGribSelectArrow" removes it. It only reads the Grib records.
#include "code/brantle/hud/HudGribArrow.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

#include <array>

class ChooseGribArrowEntity : public Entity
{
    ZEF_DECLARE_CLASS(ChooseGribArrowEntity, Entity, "{3e8d4a21-c6f0-4b97-8e25-71d9a0b5c43e}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The arrow's size for a camera that far from the Grib (squared distance): 1 near, 0.5 far.
    static float ScaleFor(float distanceSquared);

    bool IsShown() const { return m_Shown; }
    bool IsResetting() const { return m_Resetting; }
    const HudArrowPlace& GetPlace() const { return m_Place; }
    const HudBarPicture& GetArrow() const { return m_Arrow; }

private:
    void Initialise();
    void CreateGraphics();
    void Show();
    void Poke();
    void Colour();
    void Place(const XVector3& point, float scale);

    HudBarPicture m_Arrow;
    HudGribArrowInputs m_Inputs;
    MessageInterestHolder m_TurnStarted, m_Delete, m_Enable, m_Disable;
    HudArrowPlace m_Place;
    Color4ub m_Colour{255, 255, 255, 255};
    uint32_t m_LastActivity = 0;
    bool m_Shown = false, m_Resetting = false;
};
