/*
 * Runs one close-range weapon from the fire press to the end of its shot. Input messages only
 * start the bar or set a strike time; Update then walks the states: the wait, the blow, for some
 * weapons a flight of the Grib itself, and two closing waits. While idle it sweeps for a target
 * and publishes the answer. Both sweeps take their line from Geometry and share one sphere, which
 * Initialise sizes from the properties, so these must be bound first. A blow can remove the weapon
 * in the middle of Strike, so callers compare the state afterwards.
 */
#include "code/brantle/weapons/MeleeWeaponLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/DamageImpulseMessage.h"
#include "code/brantle/data/shared/GribSayMessage.h"
#include "code/brantle/data/shared/ZNMatchTimers.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/stats/DamageStatsContainer.h"
#include "code/brantle/data/stats/ZNStatsSources.h"
#include "code/brantle/data/weapons/MeleeWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/devtools/NetworkDebugLog.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/weapons/WeaponGeometry.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/ZefSinCos.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ZEF_IMPLEMENT_CLASS(MeleeWeaponLogicEntity, LogicEntity)

namespace {

// The categories a blow can strike: Gribs, crates, payloads, oil drums and sentry guns.
constexpr uint32_t kStrikeQueryMask = 0x83f;
// Either bit marks a target that is offered to CollectCrateByWeapon before any damage is sent.
// Both bits are part of kStrikeQueryMask, without which the sweep would not report them.
constexpr uint32_t kCrateCategories = 0x2 | 0x4;
constexpr int32_t kFirePunchOverride = 32;
// The bitwise complement of 32 (-33 == ~32), so the two values must be changed together.
constexpr int32_t kFirePunchOverrideClear = -33;
// Both reaches go to the sweep query as its time limit, with a direction where a velocity would
// stand.
constexpr uint32_t kStrikeReach = 10;
constexpr uint32_t kUpwardReach = 100;
constexpr float kAccuracyYaw = 1.308997f; // 75 degrees per unit of accuracy
constexpr int32_t kMeleeDamageKind = 5;
const char kSpeechPunch[] = "Punch";

// Shared by all entities of this class, so a new weapon's first step can span the time since an
// earlier weapon's last update. That does not reach the waits, because kStrikeDone zeroes
// m_WaitTime before a step is added to it.
uint32_t gPreviousMeleeUpdate = 0;
bool gMeleeUpdated = false;

} // namespace

// Initialise reads the bound record for the meter, the aim limits and the sphere radius. A record
// bound after that would leave the radius at 0.
void MeleeWeaponLogicEntity::SetWeaponName(const char* weaponName)
{
    (void)BindWeaponProperties(weaponName, &m_Weapon);
    // The name is kept because StrikeOne compares it to credit the bat; null becomes an empty
    // string, which matches no weapon there.
    m_WeaponName = weaponName != nullptr ? weaponName : "";
}

// Can be null while no record is bound, so callers test the result or first rely on a successful
// Geometry, which fails without one.
const MeleeWeaponPropertiesContainer* MeleeWeaponLogicEntity::Properties() const
{
    return GetWeaponProperties<MeleeWeaponPropertiesContainer>(m_Weapon);
}

// The initialise message goes to the base class first and ends here. Every other message gets its
// reaction here first and is then passed on to the base class.
ZefResult MeleeWeaponLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // If the base class fails, no interest is registered and no sphere exists.
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp)
        CleanUp();
    else if (ZNIsInterestMessage(message, m_DeleteInterest))
        (void)RemoveTask();
    else if (ZNIsInterestMessage(message, m_FireInterest))
        FirePressed();
    else if (ZNIsInterestMessage(message, m_FireReleasedInterest))
        FireReleased();
    return LogicEntity::HandleMessage(message);
}

void MeleeWeaponLogicEntity::Initialise()
{
    ZN_NET_LOG("MeleeWeaponLogicEntity::Initialize");
    const MeleeWeaponPropertiesContainer* melee = Properties();
    (void)ZNRegisterInterest(this, "Weapon.Delete", &m_DeleteInterest);
    (void)ZNRegisterInterest(this, "Input.FirePressed", &m_FireInterest);
    (void)ZNRegisterInterest(this, "Input.FireReleased", &m_FireReleasedInterest);
    // The full amplitude counts as strength 1 in StrikeOne, so a weapon that never swings the bar
    // is not weakened by it.
    m_BarAmplitude = kRightAngle;
    m_BarDirection = 1.0f;
    m_BarSlowDownTime =
        WeaponNow() + uint32_t(WeaponTruncate(WeaponDataFloat("Weapon.Melee.Accuracy.SlowDownTime", 0.0f)));
    if (melee != nullptr && melee->GetAccuracyMeter())
        (void)ZNSetDataInt("Weapon.Melee.AccuracyBarActive", 1);
    (void)ZNSetDataInt("Weapon.Melee.TargetInRange", 0);
    if (melee != nullptr && melee->GetIsAimedWeapon()) {
        // The record holds degrees, while the limits are written in radians.
        WriteAimLimits(melee->GetMinAimAngle() * kDegreesToRadians, melee->GetMaxAimAngle() * kDegreesToRadians);
        PostWeaponMessage(WeaponMsg::ResetAimingCursor);
        PostWeaponInt(WeaponMsg::CreateAimingCursor, GetTaskId());
    } else {
        WriteAimLimits(-kRightAngle, kRightAngle);
        PostWeaponMessage(WeaponMsg::ResetAimingCursor);
    }
    WriteRetreatTime(melee != nullptr ? melee->GetRetreatTimeOverride() : -1);
    // The origin is only a placeholder: each sweep moves the sphere to its start point first.
    // Without a record the radius is 0.
    m_StrikeSphere.CreateAt(XVector3{0.0f, 0.0f, 0.0f}, melee != nullptr ? melee->GetRadius() : 0.0f, 0,
                            kStrikeQueryMask);
    m_StrikeSphere.SetOwner(GetTaskId());
    m_Hull.InitGribHull();
    m_HitList.clear();
    // The shooter is read once and kept for the weapon's life. It starts in the hit list, so the
    // first Strike passes over it although it stands at the start of the sweep.
    m_Shooter = GetWeaponWorld().GetActiveGribEntityId();
    if (m_Shooter != kNoTask)
        m_HitList.push_back(m_Shooter);
}

void MeleeWeaponLogicEntity::CleanUp()
{
    // While the accuracy bar swings no shot has begun: there is none to close.
    if (m_State != kReady && m_State != kAccuracyBar)
        CompleteWeaponShot();
    // Strike's callers recognise a removed weapon by this change of state, so it must differ from
    // the states in which they call Strike.
    m_State = kReady;
    (void)ZNSetDataInt("Weapon.Melee.AccuracyBarActive", 0);
    (void)ZNSetDataInt("Weapon.Melee.TargetInRange", 0);
    m_Activity.Reset();
    // Ending a query is a static call that names no sphere, so the flag tells whether this weapon
    // is the one that has a query open.
    if (m_bQueryOpen) {
        CollisionObjectHandle::EndQuery();
        m_bQueryOpen = false;
    }
    m_StrikeSphere.Release();
    m_DeleteInterest.Reset();
    m_FireInterest.Reset();
    m_FireReleasedInterest.Reset();
    m_Weapon.Reset(); // removed, it lives on until the frame's end: the bank of its record may go first
}

// Turns the weapon's magnitude into energy to take. An instant kill takes all the health; a
// percentage takes that share of it, so 50 on a health of 80 gives 40; otherwise the magnitude is
// the damage itself.
int32_t MeleeWeaponLogicEntity::GribDamage(int32_t health, float magnitude, bool instantKill, bool percentage)
{
    if (instantKill)
        return health;
    if (percentage) {
        // Half of 1 would truncate to 0 and the last point could never be taken, so a percentage
        // above zero takes it whole.
        if (health == 1)
            return magnitude > 0.0f ? 1 : 0;
        return WeaponTruncate(magnitude * float(health) / 100.0f);
    }
    return WeaponTruncate(magnitude);
}

// Works out the sweep start s and direction d from the active Grib's position, facing and pitch.
// The impulse direction i is written only for a strike. On false no output has been written.
bool MeleeWeaponLogicEntity::Geometry(bool forStrike, XVector3* s, XVector3* d, XVector3* i) const
{
    const MeleeWeaponPropertiesContainer* melee = Properties();
    const GribDataContainer* g = ReadActiveGribRecord();
    if (melee == nullptr || g == nullptr)
        return false;
    const XVector3 eye = WeaponEyePoint(g->GetPosition(), melee->GetLogicalLaunchYOffset());
    // A weapon that is not aimed takes its pitch from the record's impulse direction, in degrees.
    // An aimed one replaces it with the Grib's weapon angle, which is used without conversion.
    float pitch = -melee->GetImpulseDirection().x * kDegreesToRadians;
    if (melee->GetIsAimedWeapon())
        pitch = -g->GetWeaponAngle();
    const float yaw = g->GetOrientation().y;
    *d = WeaponAimDirection(pitch, yaw, 0.0f);
    *s = WeaponOffsetPoint(eye, *d, melee->GetLogicalPositionOffset());
    // Accuracy turns only the impulse, not the sweep: a poor swing still hits but sends the target
    // off to the side. An accuracy of 0.5 turns it by 0.65 radians, or 37.5 degrees.
    if (forStrike)
        *i = WeaponAimDirection(pitch, yaw - WeaponDataFloat("Weapon.Melee.Accuracy", 0.0f) * kAccuracyYaw, 0.0f);
    return true;
}

// Tells whether the sphere meets anything but the shooter on its way. It stops at the first such
// object, and the query is closed on both outcomes, so TargetTest can start a second sweep at
// once.
bool MeleeWeaponLogicEntity::SweepFindsTarget(const XVector3& s, const XVector3& d, uint32_t timeLimit)
{
    m_StrikeSphere.SetPosition(s);
    m_StrikeSphere.BeginSweepQuery(d, timeLimit);
    m_bQueryOpen = true;
    bool found = false;
    for (uint16_t index = CollisionObjectHandle::NextQueryResult(); index != kNoCollisionObject;
         index = CollisionObjectHandle::NextQueryResult()) {
        if (CollisionManagerService::GetObject(index).Owner != m_Shooter) {
            found = true;
            break;
        }
    }
    CollisionObjectHandle::EndQuery();
    m_bQueryOpen = false;
    return found;
}

void MeleeWeaponLogicEntity::TargetTest()
{
    XVector3 s, d, i;
    // With false as first argument i stays unset and must not be read here.
    if (!Geometry(false, &s, &d, &i))
        return;
    (void)ZNSetDataInt("Weapon.Melee.TargetInRange", 0);
    // Not tested for null, because Geometry has just succeeded and does so only with a record.
    const MeleeWeaponPropertiesContainer* melee = Properties();
    bool found = SweepFindsTarget(s, d, kStrikeReach);
    // When the Grib itself is the weapon it rises after the blow, so a target overhead counts as
    // well, at ten times the normal reach.
    if (!found && melee->GetGribIsWeapon())
        found = SweepFindsTarget(s, XVector3{0.0f, 1.0f, 0.0f}, kUpwardReach);
    if (found)
        (void)ZNSetDataInt("Weapon.Melee.TargetInRange", 1);
}

void MeleeWeaponLogicEntity::FirePressed()
{
    const GribDataContainer* g = ReadActiveGribRecord();
    // A press is dropped unless the Grib is in the ambulatory state and no earlier shot is under
    // way. This keeps one shot from restarting the timers of another.
    if (g == nullptr || g->GetPhysicsState() != kGPS_Ambulatory || m_State != kReady)
        return;
    PostWeaponMessage(WeaponMsg::Wield);
    const MeleeWeaponPropertiesContainer* melee = Properties();
    int32_t barMode = 0;
    if (ZefFailed(ZNGetDataInt("Weapon.Melee.AccuracyBarMode", &barMode)))
        barMode = 0; // without the setting the blow leaves at the press
    if (melee != nullptr && melee->GetAccuracyMeter() && barMode != 0) {
        // The bar swings while the button is held; letting go swings the weapon.
        m_BarAngle = 0.0f;
        (void)ZNSetDataFloat("Weapon.Melee.Accuracy", 0.0f);
        // The shot is not recorded yet: FireReleased does that, so each shot is counted once on
        // either path.
        m_State = kAccuracyBar;
        return;
    }
    StartSwing();
    (void)ZNStatsRecordShot();
}

void MeleeWeaponLogicEntity::FireReleased()
{
    // After a press that swung at once, the release finds another state and does nothing.
    if (m_State != kAccuracyBar)
        return;
    StartSwing();
    (void)ZNStatsRecordShot();
}

void MeleeWeaponLogicEntity::SwingAccuracyBar()
{
    const float speed = WeaponDataFloat("Weapon.Melee.AccuracyBarSpeed", 0.0f);
    // The step shrinks with the amplitude, so a narrowed bar needs as many updates per swing as a
    // wide one. At half amplitude a speed of 0.1 moves it by 0.05.
    m_BarAngle += speed * (m_BarAmplitude / kRightAngle) * m_BarDirection;
    if (m_BarDirection > 0.0f && m_BarAngle >= m_BarAmplitude) {
        // The overshoot is cut off before turning back. If the bar narrows now, the angle lies
        // outside the new amplitude for a moment, but the direction is already downward, so the
        // upper test does not fire again.
        m_BarAngle = m_BarAmplitude;
        m_BarDirection = -1.0f;
        // After a while the bar narrows each time it reaches the top, down to its narrowest.
        if (int32_t(WeaponNow() - m_BarSlowDownTime) >= 0 &&
            m_BarAmplitude > WeaponDataFloat("Weapon.Melee.Accuracy.MinAngle", 0.0f))
            m_BarAmplitude *= WeaponDataFloat("Weapon.Melee.Accuracy.SlowDown", 1.0f);
    } else if (m_BarDirection < 0.0f && m_BarAngle <= -m_BarAmplitude) {
        m_BarAngle = -m_BarAmplitude;
        m_BarDirection = 1.0f;
    }
    // The sine gives 0 in the middle, the best swing, and at most 1 or -1 at the ends, the range
    // that Geometry and StrikeOne scale by.
    float sine = 0.0f, cosine = 0.0f;
    ZefSinCos(sine, m_BarAngle, cosine);
    (void)ZNSetDataFloat("Weapon.Melee.Accuracy", sine); // the HUD draws the bar from it
}

void MeleeWeaponLogicEntity::SendOverridePhysics(int32_t value)
{
    SendWeaponIntToActiveGrib(WeaponMsg::OverridePhysics, value);
}

// Starts the animation and sets the time of the blow; the blow itself is left to Update. Both the
// immediate press and the release of the bar come through here.
void MeleeWeaponLogicEntity::StartSwing()
{
    const MeleeWeaponPropertiesContainer* melee = Properties();
    PostWeaponMessage(WeaponMsg::DisableWeaponChange);
    (void)ZNBroadcastGribSay(kSpeechPunch, -1); // the turn's Grib; a full message ring only loses the shout
    PostWeaponMessage(WeaponMsg::PlayFireAnim);
    const uint32_t launchDelay = melee != nullptr ? melee->GetLaunchDelay() : 0;
    m_StrikeTime = WeaponNow() + launchDelay;
    // The turn cannot run out before the blow lands.
    if (ZNMatchTimers* timers = ZNGetMatchTimers();
        timers != nullptr && int64_t(launchDelay) >= int64_t(timers->GetTurnTimeRemaining()))
        timers->SetTurnTimeRemaining(int32_t(std::min<uint32_t>(launchDelay, INT32_MAX)));
    // This override covers the wait only; Update sends the clearing value after the blow.
    if (melee != nullptr && melee->GetMeleeType() == kMeleeTailNail)
        SendOverridePhysics(kFirePunchOverride);
    m_State = kWaitStrike;
    (void)ZNSetDataInt("Weapon.Melee.AccuracyBarActive", 0);
}

// Advances the shot by at most one state per call. FirePunchStep moves the Grib by the same 20
// that is returned here, so the two figures belong together.
int32_t MeleeWeaponLogicEntity::Update(uint32_t timeMs)
{
    // Once the game is over nothing moves on, and a pending blow does not land.
    if (IsWeaponGameOver())
        return 20;
    const uint32_t now = timeMs;
    // Unsigned subtraction gives the right step even when the clock wraps past zero. The very
    // first update has no predecessor and counts as 0.
    const uint32_t dt = gMeleeUpdated ? now - gPreviousMeleeUpdate : 0;
    gPreviousMeleeUpdate = now;
    gMeleeUpdated = true;
    const MeleeWeaponPropertiesContainer* melee = Properties();
    switch (m_State) {
    case kAccuracyBar:
        SwingAccuracyBar();
        break;
    case kWaitStrike:
        // The signed difference keeps the order right across a clock wrap: with now at 0xFFFFFFF0
        // and the strike at 0x10 it is -32, so the blow still waits.
        if (int32_t(now - m_StrikeTime) >= 0) {
            (void)ZNRegisterActiveObject("Melee Weapon Active", __FILE__, __LINE__, &m_Activity);
            DisableGribForFiring(true);
            // Posted ahead of Strike, because the blow may remove this weapon and the code after
            // it would then be skipped.
            PostWeaponMessage(WeaponMsg::DecrementInventory);
            Strike();
            if (m_State != kWaitStrike)
                break; // the blow removed the weapon
            m_State = melee != nullptr && melee->GetGribIsWeapon() ? kFirePunchTakeOff : kStrikeDone;
            if (melee != nullptr && melee->GetMeleeType() == kMeleeTailNail)
                SendOverridePhysics(kFirePunchOverrideClear);
        }
        break;
    // Lasts a single update, after the blow from the ground. The override goes out before
    // BeginFirePunch gives the Grib its new motion.
    case kFirePunchTakeOff:
        PostWeaponMessage(WeaponMsg::LaunchPayload);
        SendOverridePhysics(kFirePunchOverride);
        BeginFirePunch();
        m_State = kFirePunchFlight;
        break;
    case kFirePunchFlight:
        FirePunchStep();
        break;
    // The ground blow and the end of a flight both arrive here, so the waits below are the same
    // for every weapon.
    case kStrikeDone:
        m_WaitTime = 0;
        m_WaitEnd = now + 50;
        m_State = kWait50;
        break;
    case kWait50:
        m_WaitTime += dt;
        if (int32_t(now - m_WaitEnd) > 0)
            m_State = kWaitPostLaunch;
        break;
    case kWaitPostLaunch:
        m_WaitTime += dt;
        // The time counts from kStrikeDone and so includes the 50 before it. With updates 20 apart
        // and a delay of 100, kWait50 ends at 60 and the shot completes at 120, the first value
        // above 100.
        if (m_WaitTime > (melee != nullptr ? melee->GetPostLaunchDelay() : 0)) {
            // Set before the shot is completed: CleanUp completes a shot itself in later states,
            // and would do so a second time if the weapon were removed from here.
            m_State = kReady;
            CompleteWeaponShot();
        }
        break;
    default:
        // Reached while the weapon is idle; without an active Grib there is no line to sweep.
        if (GetActiveGribSlot() >= 0)
            TargetTest();
        break;
    }
    return 20;
}

// Called once for the blow from the ground and again on each rising step of a flight. It sweeps
// from the active Grib, strikes owners that are not in m_HitList and then rebuilds that list.
void MeleeWeaponLogicEntity::Strike()
{
    const MeleeWeaponPropertiesContainer* melee = Properties();
    WeaponWorld& world = GetWeaponWorld();
    // The discharge effect and sound belong to the first blow only; the steps of a flight would
    // repeat them.
    if (m_State == kWaitStrike && melee != nullptr) {
        // Sent before the launch location is read below, so the order matters.
        PostWeaponMessage(WeaponMsg::GetLaunchPosition);
        XVector3 at{0.0f, 0.0f, 0.0f};
        (void)ZNGetDataVector("Weapon.GraphicalLaunchLocation", &at);
        if (melee->GetDischargeFX().GetLength() != 0)
            world.CreateEffect(melee->GetDischargeFX().c_str(), at, 0.0f);
        if (melee->GetDischargeSoundFX().GetLength() != 0)
            world.PlaySoundAt(melee->GetDischargeSoundFX().c_str(), at);
    }
    XVector3 s, d, i;
    // The impulse goes straight into m_Impulse, where StrikeOne picks it up for the damage
    // message.
    if (!Geometry(true, &s, &d, &m_Impulse))
        return;
    m_Aim = d;
    (void)i;
    // Snapshot what the sphere meets, end the query, then strike.
    std::vector<StrikeHit> hits;
    m_StrikeSphere.SetPosition(s);
    m_StrikeSphere.BeginSweepQuery(d, kStrikeReach);
    m_bQueryOpen = true;
    for (uint16_t index = CollisionObjectHandle::NextQueryResult(); index != kNoCollisionObject;
         index = CollisionObjectHandle::NextQueryResult()) {
        const CollisionObject& record = CollisionManagerService::GetObject(index);
        // The record is copied and EndsInside is read while this result is current. StrikeOne
        // later sends messages, after which the live object need not be there.
        hits.push_back(StrikeHit{record.Owner, record, CollisionManagerService::GetQuery().EndsInside != 0});
    }
    CollisionObjectHandle::EndQuery();
    m_bQueryOpen = false;

    // Becomes the next hit list. A target struck in one flight step is skipped while the sweep
    // still ends inside it; after a step in which it does not, it drops out and the following step
    // can strike it again.
    std::vector<TaskId> struck;
    for (const StrikeHit& hit : hits) {
        if (std::find(m_HitList.begin(), m_HitList.end(), hit.Owner) != m_HitList.end()) {
            // Hit before: it may be struck again once it has moved clear.
            if (hit.EndsInside && std::find(struck.begin(), struck.end(), hit.Owner) == struck.end())
                struck.push_back(hit.Owner);
            continue;
        }
        StrikeOne(hit, s);
        struck.push_back(hit.Owner);
        // CleanUp releases the sphere, so an invalid one means the blow removed this weapon. The
        // remaining targets are then left alone.
        if (!m_StrikeSphere.IsValid())
            return;
    }
    // The shooter is put back each time, or the next flight step would strike it.
    if (m_Shooter != kNoTask && std::find(struck.begin(), struck.end(), m_Shooter) == struck.end())
        struck.push_back(m_Shooter);
    m_HitList.swap(struck);
}

// Deals one blow: works out damage and push, lets a crate be collected instead, notes the source
// of the damage and sends the impulse message to the owner of the object.
void MeleeWeaponLogicEntity::StrikeOne(const StrikeHit& hit, const XVector3& s)
{
    const MeleeWeaponPropertiesContainer* melee = Properties();
    if (melee == nullptr)
        return;
    WeaponWorld& world = GetWeaponWorld();
    world.StartRumble(melee->GetRumbleLight(), melee->GetRumbleHeavy(), s);
    // The plain magnitude serves for targets other than Gribs, which have no health to take a
    // percentage of here.
    int32_t damage = WeaponTruncate(melee->GetGribDamageMagnitude());
    if ((hit.Record.Category & kCollisionGrib) != 0) {
        if (melee->GetGribCollisionFX().GetLength() != 0)
            world.CreateEffect(melee->GetGribCollisionFX().c_str(), s, 0.0f);
        if (melee->GetMeleeType() == kMeleeTailNail && !world.GribHasSupportObject(hit.Owner))
            world.CreateDirtBall(hit.Record.Position - XVector3{0.0f, 10.0f, 0.0f}, hit.Owner);
        const int32_t slot = world.GetGribSlotOfTask(hit.Owner);
        if (const GribDataContainer* target = slot < 0 ? nullptr : ZNGetGribData(slot)) {
            // Damage already pending is taken off first. With an energy of 100, 30 pending and a
            // 50 percent weapon, the blow does 35 and not 50.
            const int32_t health = int32_t(target->GetEnergy()) - target->GetDamagePending();
            damage = GribDamage(health, melee->GetGribDamageMagnitude(), melee->GetInstantKill(),
                                melee->GetDamageIsPercentage());
        }
    }
    const float accuracy = WeaponDataFloat("Weapon.Melee.Accuracy", 0.0f);
    // Runs from 1 in the middle of the bar down to 0.5 at either end. An accuracy of 0.5 gives
    // 0.75, so with a full-width bar a damage of 30 becomes 22.
    const float c = (100.0f - std::fabs(accuracy) * 50.0f) / 100.0f;
    const float bar = m_BarAmplitude / kRightAngle;
    float magnitude = 0.0f;
    // An instant kill is not weakened by a poor swing, and it carries no push because the
    // magnitude stays 0.
    if (!melee->GetInstantKill()) {
        magnitude = c * melee->GetImpulseMagnitude() * bar;
        damage = WeaponTruncate(c * float(damage) * bar);
    }
    // A collected crate is finished with: it gets no damage record and no impulse. One that is not
    // collected is struck like other targets.
    if ((hit.Record.Category & kCrateCategories) != 0 && world.CollectCrateByWeapon(hit.Owner))
        return;
    XContainer* record = nullptr;
    // The class is checked because the container is found by name only, and the cast below does
    // not check it.
    if (ZefSucceeded(ZNGetDataContainer("RecentDamage", &record)) && record != nullptr &&
        record->GetClass()->IsDerivedFrom(&DamageStatsContainer::sClass)) {
        const bool bat = std::strcmp(m_WeaponName.c_str(), "kWeaponBaseballBat") == 0;
        (void)static_cast<DamageStatsContainer*>(record)->AddDamageRecord(uint32_t(hit.Owner), uint32_t(GetTaskId()),
                                                                          bat ? kWeaponBaseballBat : kWeaponUndefined);
    }
    const int16_t id = WeaponMsg::DamageImpulse.GetId(true);
    // Without a message id the blow cannot be sent, but the impact sound below still plays.
    if (id != -1) {
        const GribDataContainer* shooter = ReadActiveGribRecord();
        DamageImpulseMessage blow(
            uint16_t(id), damage, m_Impulse, magnitude,
            shooter != nullptr ? shooter->GetPosition() : XVector3{0.0f, 0.0f, 0.0f}, 0, melee->GetDamageIsPercentage(),
            (m_State == kFirePunchTakeOff || m_State == kFirePunchFlight) ? 1 : 0, kMeleeDamageKind);
        (void)ZefSendTaskMessage(&blow, hit.Owner, false);
    }
    // Uses the copied position, since the target may have gone while handling the message.
    if (melee->GetMeleeType() == kMeleeBaseballBat)
        world.PlaySoundAt("BaseballBatImpact", hit.Record.Position);
}

// Launches the active Grib straight up, dropping its sideways speed. The pull is the common
// gravity times the low-gravity factor and the weapon's own multiplier, so low gravity lengthens
// the flight.
void MeleeWeaponLogicEntity::BeginFirePunch()
{
    WeaponGribEdit edit(GetActiveGribSlot());
    GribDataContainer* g = edit.Get();
    if (g == nullptr)
        return;
    const float gravity = WeaponDataFloat("Gravity", 0.0f) * WeaponDataFloat("Low.Gravity.Multiplier", 1.0f);
    g->SetVelocity(XVector3{0.0f, WeaponDataFloat("Weapon.Firepunch.Velocity", 0.0f), 0.0f});
    g->SetAcceleration(XVector3{0.0f, WeaponDataFloat("Weapon.Firepunch.GravityMultiplier", 0.0f) * gravity, 0.0f});
    GetWeaponWorld().PlayActiveGribAnim("Fire2Firepunch", true);
}

void MeleeWeaponLogicEntity::FirePunchStep()
{
    const int32_t slot = GetActiveGribSlot();
    const GribDataContainer* g = slot < 0 ? nullptr : ZNGetGribData(slot);
    if (g == nullptr) {
        // With no Grib to move, the flight still ends in the normal way, so the shot completes.
        EndFirePunch(0.0f);
        return;
    }
    const XVector3 p = g->GetPosition();
    const XVector3 v = g->GetVelocity();
    const XVector3 a = g->GetAcceleration();
    // The position moves by the old velocity, and the acceleration shows from the next step on.
    // From height 100 with speed 1 and acceleration -0.01, the Grib goes to 120 and its speed to
    // 0.8.
    const XVector3 next = p + v * 20.0f;
    const XVector3 nextVelocity = v + a * 20.0f;
    bool blocked = false;
    // Digging and striking go on only while the speed stays above the minimum. After that the Grib
    // falls, and land stops it.
    if (WeaponDataFloat("Weapon.Firepunch.MinVelocity", 0.0f) < nextVelocity.y) {
        // Dig through what is in the way; indestructible land blocks the flight.
        blocked = !DigThrough([&] { return !m_Hull.LinksClear(next.x, next.y, next.z); },
                              [] {
                                  // Clears the voxel that the land query holds as its hit, so the
                                  // hull test has to run before this.
                                  const LandCollisionQuery& land = GetLandCollisionQuery();
                                  return ClearLandVoxel(land.HitVoxel, land.HitFrame);
                              });
        // Strike can end in CleanUp, which changes the state; the Grib must then not be moved any
        // further. The blow sweeps from the old position, because the new one is written below.
        const int32_t before = m_State;
        Strike();
        if (m_State != before)
            return;
    } else {
        // A fall that meets no land ends at the water, not never.
        blocked = !m_Hull.LinksClear(next.x, next.y, next.z) || next.y < WeaponDataFloat("Water.Level", -1.0e9f);
    }
    if (blocked) {
        // The blocked step is not taken, so the Grib stays at its last clear position.
        EndFirePunch(nextVelocity.y);
        return;
    }
    // Opened only after Strike has returned, so no edit is held while the blow sends its messages.
    WeaponGribEdit edit(slot);
    if (GribDataContainer* w = edit.Get()) {
        w->SetPosition(next);
        w->SetVelocity(nextVelocity);
        w->SetAcceleration(a);
    }
}

// Takes the speed of the step that was refused. A fall faster than 0.3, such as -0.5, is stopped
// dead; a slower or rising Grib keeps the motion last written to its record.
void MeleeWeaponLogicEntity::EndFirePunch(float velocityY)
{
    if (velocityY < -0.3f) {
        WeaponGribEdit edit(GetActiveGribSlot());
        if (GribDataContainer* g = edit.Get()) {
            g->SetVelocity(XVector3{0.0f, 0.0f, 0.0f});
            g->SetAcceleration(XVector3{0.0f, 0.0f, 0.0f});
        }
    }
    GetWeaponWorld().PlayActiveGribAnim("Fire2Firepunch", false);
    // Undoes the override sent at take-off, on every way a flight ends through here.
    SendOverridePhysics(kFirePunchOverrideClear);
    PostWeaponMessage(WeaponMsg::FirepunchEnd);
    // Joins the common closing waits; the shot is completed there and not here.
    m_State = kStrikeDone;
}
