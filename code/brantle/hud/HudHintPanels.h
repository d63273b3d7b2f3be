#pragma once
// The key-hint panels of the HUD: the blimp view's hints, which slide in once the camera has stayed
// on the blimp overview for 800 ms, and the hint for dropping a carried weapon. They only read the
// camera's kind and the weapon manager's choice; their key lists are the front end's to draw.
#include "code/brantle/hud/HudPanelPriority.h"
#include "engine/kernel/tasks/Entity.h"

class BlimpHelpEntity : public Entity
{
    ZEF_DECLARE_CLASS(BlimpHelpEntity, Entity, "{b3f61d28-0a9e-4c57-8e14-d7c25a9f3e06}")
public:
    static constexpr uint32_t kShowDelayMs = 800;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;
    // The panel's frame with the camera kind given.
    void Step(uint32_t timeMs, int32_t cameraKind);

    const HudPanelPriority& GetPanel() const { return m_Panel; }
    bool IsShown() const { return m_Shown; }

private:
    HudPanelPriority m_Panel;
    bool m_Shown = false;
    uint32_t m_ShowAt = 0;
};

class SecondaryWeaponHelpEntity : public Entity
{
    ZEF_DECLARE_CLASS(SecondaryWeaponHelpEntity, Entity, "{4e92a7c0-5b13-4f8d-a6e9-20c8d1f75b3a}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    const HudPanelPriority& GetPanel() const { return m_Panel; }

private:
    HudPanelPriority m_Panel;
};
