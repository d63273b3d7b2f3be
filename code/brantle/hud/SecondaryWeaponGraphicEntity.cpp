#include "code/brantle/hud/SecondaryWeaponGraphicEntity.h"

#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/weapons/LogicalWeaponManagerService.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

ZEF_IMPLEMENT_CLASS(SecondaryWeaponGraphicEntity, Entity)

const char* SecondaryWeaponGraphicEntity::GetCarriedImageFile(int32_t id)
{
    switch (id) {
    case kWeaponDynamite:
        return "dynamite.tga";
    case kWeaponLandmine:
        return "landmine.tga";
    case kWeaponSheep:
        return "sheep.tga";
    default:
        return "";
    }
}

ZefResult SecondaryWeaponGraphicEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        m_Panel.Attach();
        m_Panel.SetWanted(false);
        return S_OK;
    }
    return Entity::HandleMessage(message);
}

int32_t SecondaryWeaponGraphicEntity::Update(uint32_t timeMs)
{
    const LogicalWeaponManagerService* weapons = LogicalWeaponManagerService::Get();
    if (weapons == nullptr)
        return 0;
    int32_t current = kWeaponUndefined, second = kWeaponUndefined;
    weapons->GetSelectedWeapons(&current, &second);
    m_Panel.SetWanted(second != kWeaponUndefined);
    m_Panel.Update(timeMs);
    if (second == kWeaponUndefined)
        return 0;
    m_IconFile = GetCarriedImageFile(second);
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* found = resources != nullptr ? resources->FindResource("HUD.SecondWeaponIcon") : nullptr;
    if (found != nullptr && found->GetKind() == kResourceKindBitmap)
        (void)static_cast<XBitmapDescriptor*>(static_cast<XBaseResourceDescriptor*>(found))
            ->ReplaceImage(m_IconFile.c_str()); // a picture the data lacks leaves the old one
    return 0;
}
