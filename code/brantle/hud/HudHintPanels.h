#pragma once
// The small hint panels of the HUD: the blimp view's key hints, which slide in once the camera has
// stayed on the blimp overview for 800 ms; the hint for dropping a carried weapon; and the picture
// of that carried weapon. They only read the camera's kind and the weapon manager's choice.
#include "code/brantle/hud/HudPanelPriority.h"
#include "engine/kernel/tasks/Entity.h"

#include <string>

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

class SecondaryWeaponGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(SecondaryWeaponGraphicEntity, Entity, "{c0e8f5a1-7d26-4b39-9f04-6a1b3e8d52c7}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;
    // The picture file of a carried weapon; empty for one that has none.
    static const char* GetCarriedImageFile(int32_t id);

    const HudPanelPriority& GetPanel() const { return m_Panel; }
    const std::string& GetIconFile() const { return m_IconFile; }

private:
    HudPanelPriority m_Panel;
    std::string m_IconFile;
};
