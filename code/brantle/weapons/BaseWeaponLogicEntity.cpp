/*
 * Runs the one-shot fire cycle that weapons without a payload share. A fire press passes CanFire,
 * Fire and BeginFireWeapon; the shot then stays open until EndFireWeapon, which closes it at once
 * or queues the post-launch message that leads to FinishFiring. The fire state, the fired flag and
 * the relay handle together say how far the shot has got, and the clean-up reads them to close an
 * open shot a single time. The utility class at the end keeps no such state.
 */
#include "code/brantle/weapons/BaseWeaponLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/stats/ZNStatsSources.h"
#include "code/brantle/data/weapons/BaseWeaponContainer.h"
#include "code/brantle/devtools/NetworkDebugLog.h"
#include "code/brantle/weapons/WeaponEntityClasses.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "engine/kernel/tasks/TaskMessage.h"

ZEF_IMPLEMENT_CLASS(BaseWeaponLogicEntity, LogicEntity)
ZEF_IMPLEMENT_CLASS(BaseUtilityLogicEntity, Entity)

namespace {

// The flight drink's effect outlives its shot: its clean-up closes nothing.
bool IsFlightDrink(BaseTask* task)
{
    return dynamic_cast<WeaponFlightDrink*>(task) != nullptr;
}

} // namespace

void BaseWeaponLogicEntity::SetWeapon(const char* weaponName)
{
    ZN_NET_LOG_STRING("BaseWeaponLogicEntity::SetWeapon", weaponName != nullptr ? weaponName : "", true);
    (void)BindWeaponProperties(weaponName, &m_Weapon);
}

ZefResult BaseWeaponLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        CleanUp();
    } else if (ZNIsInterestMessage(message, m_DeleteInterest)) {
        Delete();
    } else if (ZNIsInterestMessage(message, m_FireInterest)) {
        if (CanFire()) {
            // Cleared before each press, so the flag tells what this press did. The first press
            // sets it through NoteShotBegan and is counted; a second press during the shot returns
            // early from Fire, leaves it false and is not counted.
            m_bShotBegan = false;
            Fire();
            if (m_bShotBegan)
                (void)ZNStatsRecordShot();
        }
    } else if (ZNIsInterestMessage(message, m_PostLaunchInterest)) {
        FinishFiring();
    }
    return LogicEntity::HandleMessage(message);
}

void BaseWeaponLogicEntity::Initialise()
{
    (void)ZNRegisterInterest(this, "Weapon.Delete", &m_DeleteInterest);
    (void)ZNRegisterInterest(this, "Input.FirePressed", &m_FireInterest);
    (void)ZNRegisterInterest(this, "Weapon.PostLaunchDelay", &m_PostLaunchInterest);
    WriteAimLimits(-kRightAngle, kRightAngle);
    PostWeaponMessage(WeaponMsg::ResetAimingCursor);
    // A bound record decides the delay even when its value is 0; the bank default serves only a
    // weapon without a record.
    if (const BaseWeaponContainer* weapon = GetWeaponProperties<BaseWeaponContainer>(m_Weapon)) {
        m_PostLaunchDelay = weapon->GetPostLaunchDelay();
    } else {
        int32_t delay = 0;
        (void)ZNGetDataInt("Weapon.Default.PostLaunchDelay", &delay);
        // The field is unsigned, so a negative default must become 0 here; -1 would otherwise turn
        // into a wait of about 49 days.
        m_PostLaunchDelay = delay > 0 ? uint32_t(delay) : 0;
    }
}

// Closes what is still open. A weapon removed while waiting for its delay is closed by the first
// block, and the second only cancels the queued message and resets the state. A flight drink skips
// the first block, so a pending delay is closed through FinishFiring, which in turn does nothing
// in the done state.
void BaseWeaponLogicEntity::CleanUp()
{
    bool closed = false;
    if (m_FireState != kFireIdle && !IsFlightDrink(this)) {
        CompleteWeaponShot();
        closed = true;
    }
    if (m_RelayHandle != 0) {
        CancelRelayedWeaponMessage(m_RelayHandle);
        m_RelayHandle = 0;
        // The shot closes once: a weapon that closed it above only goes back to idle.
        if (closed) {
            m_FireState = kFireIdle;
            m_bFired = false;
        } else {
            FinishFiring();
        }
    }
    m_DeleteInterest.Reset();
    m_FireInterest.Reset();
    m_PostLaunchInterest.Reset();
}

void BaseWeaponLogicEntity::Delete()
{
    (void)RemoveTask();
}

void BaseWeaponLogicEntity::Fire()
{
    // The flag stays set until the shot closes, so further presses cannot take a second item from
    // the inventory.
    if (m_bFired)
        return;
    m_bFired = true;
    NoteShotBegan();
    BeginFireWeapon();
}

void BaseWeaponLogicEntity::BeginFireWeapon()
{
    ZN_NET_LOG("BaseWeaponLogicEntity::BeginFireWeapon");
    PostWeaponMessage(WeaponMsg::DecrementInventory);
    // Set before the launch is posted, so a clean-up from here on finds the shot open and closes
    // it.
    m_FireState = kFireFiring;
    PostWeaponMessage(WeaponMsg::LaunchPayload);
    DisableGribForFiring(true);
}

void BaseWeaponLogicEntity::EndFireWeapon()
{
    ZN_NET_LOG("BaseWeaponLogicEntity::EndFireWeapon");
    if (!m_bFired)
        return;
    // With a delay of 500 at time 12000 the shot closes through the message due at 12500; without
    // a delay it closes right here.
    if (m_PostLaunchDelay != 0) {
        m_FireState = kFireWaitingPostLaunch;
        m_RelayHandle = RelayWeaponMessage(WeaponMsg::PostLaunchDelay, WeaponNow() + m_PostLaunchDelay);
        return;
    }
    // Idle before the shot is completed: completing it deletes the weapon, and the clean-up must
    // not find the shot open and close it again.
    m_FireState = kFireIdle;
    CompleteWeaponShot();
    m_bFired = false;
}

void BaseWeaponLogicEntity::FinishFiring()
{
    // A subclass in the done state has an effect that outlives the shot, so a late delay message
    // must not close anything.
    if (m_FireState == kFireDone)
        return;
    m_FireState = kFireIdle;
    // The queued message is used up or cancelled by now; a handle left here would make the
    // clean-up finish the shot again.
    m_RelayHandle = 0;
    CompleteWeaponShot();
    m_bFired = false;
}

void BaseWeaponLogicEntity::RequestDelete()
{
    PostWeaponMessage(WeaponMsg::WeaponDelete);
}

bool BaseWeaponLogicEntity::CanFire()
{
    const GribDataContainer* grib = ReadActiveGribRecord();
    if (grib == nullptr)
        return false;
    // A walking or standing Grib may fire any weapon; in other physics states the weapon's record
    // must allow it, and a weapon without a record is refused.
    if (grib->GetPhysicsState() == kGPS_Ambulatory)
        return true;
    const BaseWeaponContainer* weapon = GetWeaponProperties<BaseWeaponContainer>(m_Weapon);
    return weapon != nullptr && weapon->GetCanBeFiredWhenGribMoving();
}

void BaseWeaponLogicEntity::ReleaseResources()
{
    m_PostLaunchInterest.Reset();
}

ZefResult BaseUtilityLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        (void)ZNRegisterInterest(this, "Weapon.Delete", &m_DeleteInterest);
        (void)ZNRegisterInterest(this, "Input.FirePressed", &m_FireInterest);
        WriteAimLimits(-kRightAngle, kRightAngle);
        PostWeaponMessage(WeaponMsg::ResetAimingCursor);
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        m_DeleteInterest.Reset();
        m_FireInterest.Reset();
    } else if (ZNIsInterestMessage(message, m_DeleteInterest)) {
        Delete();
    } else if (ZNIsInterestMessage(message, m_FireInterest)) {
        Fire();
    }
    return Entity::HandleMessage(message);
}

void BaseUtilityLogicEntity::Delete()
{
    (void)RemoveTask();
}

// No state and no CanFire here: each press posts the launch and counts as a shot.
void BaseUtilityLogicEntity::Fire()
{
    PostWeaponMessage(WeaponMsg::LaunchPayload);
    (void)ZNStatsRecordShot();
}
