#pragma once
// HudActiveGribArrowEntity: the arrow over the active Grib. After 3.5 s without aiming, turning or
// firing input during a turn it comes in and points down at the Grib; any such input sends it
// away. A Grib off screen or behind the camera puts the arrow on the screen's edge, turned towards
// it. The HUD service hides it with the rest of the HUD. It only reads the Grib records.
#include "code/brantle/hud/HudGribArrow.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"

#include <array>

class HudActiveGribArrowEntity : public Entity
{
    ZEF_DECLARE_CLASS(HudActiveGribArrowEntity, Entity, "{61b9e2d4-7c05-4a38-9f1e-d3a84c27b096}")
public:
    static constexpr uint32_t kIdleTime = 3500;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The HUD service's switch: the arrow is drawn only while it is on.
    void SetArrowVisible(bool visible);

    static HudArrowPlace EdgeClamp(float x, float y, float d);
    // The arrow's size for a camera that far from the Grib (squared distance): 0.65 near, 0.5 far.
    static float ScaleFor(float distanceSquared);

    bool IsShown() const { return m_Shown; }
    bool IsResetting() const { return m_Resetting; }
    bool IsArrowVisible() const { return m_ArrowVisible; }
    const HudArrowPlace& GetPlace() const { return m_Place; }
    const HudBarPicture& GetArrow() const { return m_Arrow; }

private:
    void Initialise();
    void Show();
    void Hide();
    void TurnStarted();
    void Place(const XVector3& point, float scale);
    bool NearCamera(const XVector3& point) const;
    static uint32_t Now();

    HudBarPicture m_Arrow;
    HudGribArrowInputs m_Inputs;
    MessageInterestHolder m_TurnStarted, m_Enable, m_Disable;
    HudArrowPlace m_Place;
    Color4ub m_Colour{255, 255, 255, 255};
    uint32_t m_LastActivity = 0;
    bool m_Shown = true, m_Held = false, m_Resetting = false, m_ArrowVisible = true;
};
