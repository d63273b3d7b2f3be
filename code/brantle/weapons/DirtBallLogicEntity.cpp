/*
 * Pins a Grib when the initialise message arrives, then polls that Grib on each update and removes
 * itself once the hold has ended. Setup must run before that message, because Initialise works
 * from the stored position and Grib id. The nailed flag in the Grib's data is what ties the two
 * together: it is set here once and afterwards only watched.
 */
#include "code/brantle/weapons/DirtBallLogicEntity.h"

#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/weapons/TelepadLogicEntity.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"

ZEF_IMPLEMENT_CLASS(DirtBallLogicEntity, LogicEntity)

void DirtBallLogicEntity::Setup(const XVector3& position, TaskId grib)
{
    m_Position = position;
    m_Grib = grib;
}

ZefResult DirtBallLogicEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() == kMsgInitialise) {
        // The base goes first, so its failure leaves the Grib's flags untouched.
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    return LogicEntity::HandleMessage(message);
}

void DirtBallLogicEntity::Initialise()
{
    TrajectorySweep(m_Position, XVector3{0.0f, -1.0f, 0.0f}, XVector3{0.0f, 0.0f, 0.0f}, 1000, true, 0, 0);
    const LandCollisionQuery& query = GetLandCollisionQuery();
    // Without a hit the ground fields keep their defaults, the heightmap frame and voxel 0xFFFF.
    if (query.IsHit(1000)) {
        m_GroundFrame = query.HitFrame;
        m_GroundVoxel = query.HitVoxel;
    }
    {
        // The inner scope closes the edit before the animation, effect and creation message
        // follow.
        WeaponGribEdit edit(WeaponGribSlotOfTask(m_Grib));
        if (GribDataContainer* grib = edit.Get())
            grib->SetFlags(grib->GetFlags() | kGribPinned | kGribNailed);
    }
    ZNPlayGribAnimation(m_Grib, "Nailed");
    GetWeaponWorld().CreateEffect("ZNP_Wep_NailTail", m_Position, 0.0f);
    PostWeaponInt(WeaponMsg::LogicEntityCreated, int32_t(GetTaskId()));
}

int32_t DirtBallLogicEntity::Update(uint32_t)
{
    if (IsWeaponGameOver() || m_Grib == kNoTask)
        return 20;
    const TaskManager* tasks = ZefGetTaskManager();
    const bool gone = tasks == nullptr || tasks->GetTask(m_Grib) == nullptr;
    // A negative slot leaves the data pointer null, which counts as freed.
    const int32_t slot = WeaponGribSlotOfTask(m_Grib);
    const GribDataContainer* grib = slot >= 0 ? ZNGetGribData(slot) : nullptr;
    if (gone || grib == nullptr || (grib->GetFlags() & kGribNailed) == 0)
        (void)RemoveTask(); // fails only when the task is already on its way out
    return 20;
}
