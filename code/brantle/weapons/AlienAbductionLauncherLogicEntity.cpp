/*
 * Turns a fire press into one alien abduction. Initialisation asks for the targeting cursor and
 * starts listening for fire; a press runs TargetChosen, and Launch follows only if that returns
 * true, so a press without a target costs nothing and the next may try again. The abduction itself
 * runs as a separate world object.
 */
#include "code/brantle/weapons/AlienAbductionLauncherLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/weapons/AlienAbductionLogicEntity.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

ZEF_IMPLEMENT_CLASS(AlienAbductionLauncherLogicEntity, LogicEntity)

namespace {

MessageNameHandle gAbductionCursor("Weapon.CreateTargetingCursor", MessageNameHandle::kStatic);
MessageNameHandle gAbductionUpdateInfo("Airstrike.UpdateInfo", MessageNameHandle::kStatic);
MessageNameHandle gAbductionTargetSelected("HUD.Target.Selected", MessageNameHandle::kStatic);

// The "Default" shoulder camera: no target is taken through it.
constexpr int32_t kAbductionShoulderCamera = 2;

} // namespace

ZefResult AlienAbductionLauncherLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        (void)ZNSetDataInt("Airstrike.IsGribValidTarget", 1); // read by the targeting cursor only
        PostWeaponInt(gAbductionCursor, static_cast<int32_t>(GetTaskId()));
        (void)ZNRegisterInterest(this, "Input.FirePressed", &m_FireInterest); // logged there when unknown
        return S_OK;
    }
    if (id == kMsgCleanUp)
        m_FireInterest.Reset();
    else if (ZNIsInterestMessage(message, m_FireInterest) && TargetChosen())
        Launch();
    return LogicEntity::HandleMessage(message);
}

bool AlienAbductionLauncherLogicEntity::TargetChosen()
{
    // The update request goes out before Airstrike.HasTarget is read, and hasTarget starts at 0 so
    // that a failed read refuses the shot.
    PostWeaponMessage(gAbductionUpdateInfo);
    uint32_t hasTarget = 0;
    (void)ZNGetDataBool("Airstrike.HasTarget", &hasTarget); // no value: no target
    ZNCameraDirector* cameras = ZNGetCameraDirector();
    // Without a camera director the kind is 0, which is not the shoulder camera, so the target
    // alone decides.
    const int32_t kind = cameras != nullptr ? cameras->GetCurrentCameraKind() : 0;
    if (hasTarget == 0 || kind == kAbductionShoulderCamera)
        return false;
    PostWeaponMessage(gAbductionTargetSelected);
    return true;
}

void AlienAbductionLauncherLogicEntity::Launch()
{
    DisableGribForFiring(true);
    ZefPtr<AlienAbductionLogicEntity> abduction(
        static_cast<AlienAbductionLogicEntity*>(AlienAbductionLogicEntity::sClass.CreateInstance()));
    // The null test comes first, so a failed creation is never handed to the world. Either failure
    // is just logged: the item is still taken and the shot still completed below.
    if (!abduction || ZNAddWorldObject(abduction.Get()) == kNoTask)
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "AlienAbductionLauncherLogicEntity: the abduction could not be added; the shot is spent\n";
    PostWeaponMessage(WeaponMsg::DecrementInventory);
    CompleteWeaponShot();
}
