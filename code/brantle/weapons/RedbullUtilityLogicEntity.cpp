/*
 * Runs a drink that heals the active Grib and then lets it flap through the air. The flight state
 * leads the way: Fire moves it from not drunk to drinking, FinishFiring to winged on the ground,
 * and Update switches between ground and air by the Grib's physics state. Jump messages reach Flap
 * only while airborne. Update and Flap share m_NextFlapTime, the start of the window in which a
 * flap keeps its rhythm.
 */
#include "code/brantle/weapons/RedbullUtilityLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskMessage.h"

ZEF_IMPLEMENT_CLASS(RedbullUtilityLogicEntity, BaseWeaponLogicEntity)

namespace {

// Leaves the pointer null on failure, which the readers below turn into 0.
void BindValue(const char* name, ZefPtr<XDataResource>* value)
{
    if (ZefFailed(ZNGetDataResource(name, value)))
        value->Reset(); // a missing value reads 0
}

uint32_t UnsignedValue(const ZefPtr<XDataResource>& value)
{
    // A negative number becomes 0 here; cast directly, it would turn into a wait of weeks.
    const int32_t number = value ? value->GetInt() : 0;
    return number > 0 ? uint32_t(number) : 0;
}

} // namespace

// The jump message still goes on to the base class after a flap.
ZefResult RedbullUtilityLogicEntity::HandleMessage(TaskMessage* message)
{
    if (message->GetId() != kMsgInitialise && m_FlightState == kWingedAirborne &&
        (ZNIsInterestMessage(message, m_JumpInterest) || ZNIsInterestMessage(message, m_JumpBackInterest)))
        Flap();
    return BaseWeaponLogicEntity::HandleMessage(message);
}

void RedbullUtilityLogicEntity::Initialise()
{
    BaseWeaponLogicEntity::Initialise();
    (void)ZNRegisterInterest(this, "Input.JumpPressed", &m_JumpInterest);         // logged; no flap on it then
    (void)ZNRegisterInterest(this, "Input.JumpBackPressed", &m_JumpBackInterest); // as above
    BindValue("Weapon.Redbull.FlapVelocity", &m_FlapVelocity);
    BindValue("Weapon.Redbull.MinTime", &m_MinTime);
    BindValue("Weapon.Redbull.TimeLength", &m_TimeLength);
    m_bDrunk = false;
}

// Takes the winged flag off the Grib in its own scope, so the edit has ended before the messages
// go out. The interests are released before the base class cleans up.
void RedbullUtilityLogicEntity::CleanUp()
{
    {
        WeaponGribEdit edit(GetActiveGribSlot());
        if (GribDataContainer* grib = edit.Get())
            grib->SetFlags(grib->GetFlags() & ~kWingedFlag);
    }
    PostWeaponMessage(WeaponMsg::PackHide);
    m_JumpInterest.Reset();
    m_JumpBackInterest.Reset();
    BaseWeaponLogicEntity::CleanUp();
}

float RedbullUtilityLogicEntity::FlapVelocity() const
{
    return m_FlapVelocity ? m_FlapVelocity->GetFloat() : 0.0f;
}

uint32_t RedbullUtilityLogicEntity::MinTime() const
{
    return UnsignedValue(m_MinTime);
}

uint32_t RedbullUtilityLogicEntity::TimeLength() const
{
    return UnsignedValue(m_TimeLength);
}

// Once winged, the base class's fire rule is bypassed, and Fire itself turns the press away by the
// flight state.
bool RedbullUtilityLogicEntity::CanFire()
{
    if (m_FlightState == kWingedOnGround || m_FlightState == kWingedAirborne)
        return true;
    return BaseWeaponLogicEntity::CanFire();
}

void RedbullUtilityLogicEntity::Fire()
{
    // Drunk once: a later press passes the fire rule and does nothing.
    if (m_FlightState != kNotDrunk || HasFired())
        return;
    SetFired(true);
    NoteShotBegan();
    PostWeaponMessage(WeaponMsg::DecrementInventory);
    SetFireState(kFireFiring);
    (void)ZNSetDataInt("Grib.WeaponDisableMovement", 1); // a bank without it has no Grib to hold
    PostWeaponMessage(WeaponMsg::PlayFireAnim);
    // Set before EndFireWeapon, because FinishFiring does nothing in any other state.
    m_FlightState = kDrinking;
    m_bDrunk = true;
    // Last: without a post-launch delay this closes the shot at once, and the drink is deleted
    // with it before it takes effect.
    EndFireWeapon();
}

void RedbullUtilityLogicEntity::FinishFiring()
{
    // Only the end of the drinking; a stray "Weapon.PostLaunchDelay" of another weapon heals no one.
    if (GetFireState() == kFireDone || m_FlightState != kDrinking)
        return;
    (void)ZNSetDataInt("Grib.WeaponDisableMovement", 0); // as above
    const int32_t slot = GetActiveGribSlot();
    if (slot >= 0) {
        PostWeaponInt(WeaponMsg::GribAntidote, slot);
        bool heal = false;
        XVector3 position{0.0f, 0.0f, 0.0f};
        {
            WeaponGribEdit edit(slot);
            if (GribDataContainer* grib = edit.Get()) {
                position = grib->GetPosition();
                // Healing is negative damage: with 60 energy of an initial 100, the pending damage
                // is -40. A Grib at or above its initial energy is left alone, and no damage
                // message is posted.
                if (int32_t(grib->GetEnergy()) < grib->GetInitialEnergy()) {
                    grib->SetDamagePending(int32_t(grib->GetEnergy()) - grib->GetInitialEnergy());
                    heal = true;
                }
            }
        }
        // Posted after the edit's scope has closed, so the pending damage is written before anyone
        // is asked to apply it.
        if (heal)
            PostWeaponMessage(WeaponMsg::ApplyDamage);
        GetWeaponWorld().CreateEffect("ZNP_IcarusTransform", position, 0.0f);
    }
    SetFireState(kFireDone);
    ReleaseResources();
    m_RelayHandle = 0;
    // The drink still cannot be taken twice, since the flight state never returns to not drunk
    // here.
    SetFired(false);
    m_FlightState = kWingedOnGround;
}

// Follows take-off and landing, and moves an unused flap window on. With a MinTime of 300, a
// TimeLength of 200 and a window starting at 1000, a tick at 1201 moves the start to 1500.
int32_t RedbullUtilityLogicEntity::Update(uint32_t timeMs)
{
    if (m_FlightState == kWingedOnGround) {
        const GribDataContainer* grib = ReadActiveGribRecord();
        if (grib != nullptr && grib->GetPhysicsState() == kGPS_Ballistic) {
            // The first window opens MinTime after the tick that notices the take-off, not after
            // the jump itself.
            m_NextFlapTime = WeaponNow() + MinTime();
            m_FlightState = kWingedAirborne;
            PostWeaponMessage(WeaponMsg::PackWield);
        }
    } else if (m_FlightState == kWingedAirborne) {
        bool landed = false;
        {
            WeaponGribEdit edit(GetActiveGribSlot());
            if (GribDataContainer* grib = edit.Get()) {
                // Only the ambulatory state counts as landing; in any other state the Grib stays
                // airborne here.
                landed = grib->GetPhysicsState() == kGPS_Ambulatory;
                grib->SetFlags(grib->GetFlags() | kWingedFlag);
            }
        }
        if (landed) {
            m_FlightState = kWingedOnGround;
            PostWeaponMessage(WeaponMsg::PackHide);
        }
        // A window that passed unused opens again one rhythm later (sums in 64 bits: the bank's
        // times are not trusted to be small).
        if (uint64_t(timeMs) > uint64_t(m_NextFlapTime) + TimeLength())
            m_NextFlapTime += MinTime() + TimeLength();
    }
    return 20;
}

// Judges a jump press against the flap window. With a MinTime of 300, a TimeLength of 200 and a
// window starting at 1000, a press at 900 gives no lift and moves the start to 1200. One at 1100
// lifts and moves it to 1500, keeping the rhythm. One at 1300, before Update has moved the window,
// lifts and restarts the rhythm at 1600.
void RedbullUtilityLogicEntity::Flap()
{
    const uint32_t now = WeaponNow();
    XVector3 position{0.0f, 0.0f, 0.0f};
    bool flapped = false;
    {
        WeaponGribEdit edit(GetActiveGribSlot());
        GribDataContainer* grib = edit.Get();
        if (grib == nullptr)
            return;
        // A press can arrive after the Grib has stopped flying but before Update has noticed; it
        // then gives no lift and no trigger message.
        if (grib->GetPhysicsState() != kGPS_Ballistic) {
            m_FlightState = kWingedOnGround;
            return;
        }
        position = grib->GetPosition();
        XVector3 velocity = grib->GetVelocity();
        // The lift replaces the whole velocity, so sideways speed is lost and a fall does not
        // weaken the flap.
        const XVector3 lift{0.0f, FlapVelocity(), 0.0f};
        if (now < m_NextFlapTime) {
            // Too early: the wait starts again, no lift.
            m_NextFlapTime = now + MinTime();
        } else if (uint64_t(now) < uint64_t(m_NextFlapTime) + TimeLength()) {
            velocity = lift;
            m_NextFlapTime += MinTime() + TimeLength();
            flapped = true;
        } else {
            velocity = lift;
            m_NextFlapTime = now + MinTime();
            flapped = true;
        }
        // The sun's height is the ceiling: from there up, a press stops the Grib dead, even one
        // that came too early.
        if (position.y >= GetWeaponWorld().GetSunPosition().y)
            velocity = XVector3{0.0f, 0.0f, 0.0f};
        grib->SetVelocity(velocity);
        grib->SetFlags(grib->GetFlags() | kFlappedFlag);
    }
    // The sound is kept for presses that fell in or after the window, while the pack's trigger
    // message also follows one that came too early.
    if (flapped)
        GetWeaponWorld().PlaySoundAt("WingFlap", position);
    PostWeaponMessage(WeaponMsg::PackTrigger);
    m_LastFlapTime = now;
}
