#include "code/brantle/hud/TargetCursorKinds.h"

#include "code/brantle/data/shared/ZNMessages.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskMessage.h"

ZEF_IMPLEMENT_CLASS(BomberCursorGraphicEntity, CursorGraphicEntity)
ZEF_IMPLEMENT_CLASS(TargetingCursorGraphicEntity, CursorGraphicEntity)
ZEF_IMPLEMENT_CLASS(HomingCursorGraphicEntity, CursorGraphicEntity)
ZEF_IMPLEMENT_CLASS(HomingLockOnGraphicEntity, CursorGraphicEntity)
ZEF_IMPLEMENT_CLASS(SniperCursorGraphicEntity, CursorGraphicEntity)

ZefResult TargetingCursorGraphicEntity::HandleMessage(TaskMessage* message)
{
    // The spawning service hands the request on to the cursor it made: it says which kind of
    // target this cursor looks for.
    MessageNameHandle ninja("Weapon.CreateNinjaCursor"), teleport("Weapon.CreateTeleportCursor");
    if (ZefIsMessage(message->GetId(), ninja)) {
        m_Ninja = true;
        return S_OK;
    }
    if (ZefIsMessage(message->GetId(), teleport)) {
        m_Teleport = true;
        return S_OK;
    }
    return CursorGraphicEntity::HandleMessage(message);
}

void HomingLockOnGraphicEntity::OnTargetSelected(const XVector3& point)
{
    CursorGraphicEntity::OnTargetSelected(point);
    m_Locked = true;
}
