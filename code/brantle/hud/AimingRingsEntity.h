#pragma once
// AimingRingsEntity ("/AIMINGRINGS"): while the player charges a powered shot, two rings of dots lie
// on the ground around the active Grib as the world camera sees them: the outer one at the reach of
// a full charge ("HUD.AimingRings.Radius", 200 units), the inner one at the charge so far (the shot
// power the weapon publishes). The HUD service makes it when the switch is on. Graphics only.
#include "code/brantle/hud/HudBarPicture.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"

#include <array>

class AimingRingsEntity : public Entity
{
    ZEF_DECLARE_CLASS(AimingRingsEntity, Entity, "{5f0c2a91-7d34-4b6e-9a18-c3e5b7d04f26}")
public:
    static constexpr int kDotsPerRing = 24;
    static constexpr int kRings = 2; // 0: a full charge's reach, 1: the charge so far
    static constexpr float kDefaultRadius = 200.0f;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    bool IsCharging() const { return m_Charging; }
    const HudBarPicture& GetDot(int ring, int dot) const { return m_Dots[ring][dot]; }
    // The radius each ring was last laid out with (0 while hidden).
    float GetRadius(int ring) const { return m_Radius[ring]; }

private:
    void Initialise();
    void Hide();
    // Lays a ring of dots around the centre; a dot the camera cannot see hides.
    void LayRing(int ring, const XVector3& centre, float radius);

    std::array<std::array<HudBarPicture, kDotsPerRing>, kRings> m_Dots;
    float m_Radius[kRings] = {};
    MessageInterestHolder m_PoweringUp, m_Launch, m_Delete;
    bool m_Charging = false;
};
