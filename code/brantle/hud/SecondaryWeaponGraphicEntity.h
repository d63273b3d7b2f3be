#pragma once
// SecondaryWeaponGraphicEntity: a small HUD panel with the picture of the weapon a Grib carries on
// a utility (dynamite on the ninja rope, say), on screen while one is carried.
#include "code/brantle/hud/HudPanelPriority.h"
#include "engine/kernel/tasks/Entity.h"

#include <string>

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
