#pragma once
// SecondaryWeaponGraphicEntity: a small HUD panel with the picture of the weapon a Grib carries on
// a utility (dynamite on the ninja rope, say), on its plate, on screen while one is carried.
#include "code/brantle/hud/HudPanelPriority.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"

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
    XGraphicalInstanceCore* GetIcon() const { return m_Icon.Get(); }
    XGraphicalInstanceCore* GetBack() const { return m_Back.Get(); }

private:
    // Places the plate and the picture where the panel has slid to; shown while the panel is.
    void Show();

    HudPanelPriority m_Panel;
    ZefPtr<XGraphicalInstanceCore> m_Back;
    ZefPtr<XGraphicalInstanceCore> m_Icon;
    std::string m_IconFile;
};
