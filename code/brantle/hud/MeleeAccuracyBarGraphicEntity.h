#pragma once
// MeleeAccuracyBarGraphicEntity: while a melee weapon's accuracy bar is up, a marker swings like a
// pendulum over its base, easing towards the weapon's accuracy; the wind-up starts the swing and
// the blow plays a clip on it. It only reads the weapon's values.
#include "code/brantle/hud/HudPanelPriority.h"
#include "code/brantle/hud/HudQuad.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

class MeleeAccuracyBarGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(MeleeAccuracyBarGraphicEntity, Entity, "{2d6e90b4-8a17-4c5f-b3e2-6f1c0a9d4b58}")
public:
    MeleeAccuracyBarGraphicEntity();
    ~MeleeAccuracyBarGraphicEntity() override;
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    static MeleeAccuracyBarGraphicEntity* GetInstance();

    const HudPanelPriority& GetPanel() const { return m_Panel; }
    const HudQuad& GetBase() const { return m_Base; }
    float GetAngle() const { return m_Angle; }
    bool IsSwinging() const { return m_Swinging; }
    bool IsMarkerShown() const { return m_MarkerShown; }
    // The marker's offset from its rest point.
    float GetMarkerX() const { return m_MarkerX; }
    float GetMarkerY() const { return m_MarkerY; }
    int32_t GetFirePlays() const { return m_FirePlays; }

private:
    void Initialise();
    void Swing();
    void Show();

    HudPanelPriority m_Panel;
    HudQuad m_Base, m_Marker;
    MessageInterestHolder m_Windup, m_Fire;
    XVector3 m_Position{0.0f, -120.0f, 0.0f};
    float m_BlendSpeed = 0.3f, m_MaxSwingAngle = 1.2f, m_Radius = 40.0f;
    float m_Angle = 0.0f;
    float m_MarkerX = 0.0f, m_MarkerY = 0.0f;
    bool m_Swinging = false;
    bool m_MarkerShown = false;
    int32_t m_FirePlays = 0;
};
