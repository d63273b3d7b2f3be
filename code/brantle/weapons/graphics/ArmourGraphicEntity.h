#pragma once
// ArmourGraphicEntity: the armour icon on the HUD ("HUD.Armour" at the vector data value
// "HUD.Armour.Position"), shown while the armoured Grib has its turn. Its armour makes it by
// class GUID as its child task. Presentation only.
#include "code/brantle/weapons/ArmourLogicEntity.h"
#include "engine/kernel/tasks/Entity.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"

class ArmourGraphicEntity : public Entity
{
    ZEF_DECLARE_CLASS(ArmourGraphicEntity, Entity, ZN_CLASS_GUID_ARMOUR_GRAPHIC)
public:
    ZefResult HandleMessage(TaskMessage* message) override;

    XGraphicalInstanceCore* GetIcon() const { return m_Icon.Get(); }

private:
    ZefPtr<XGraphicalInstanceCore> m_Icon;
};
