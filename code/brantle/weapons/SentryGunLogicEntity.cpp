/*
 * Drives a turret that falls to rest, looks for enemy Gribs that have moved, locks on, fires a
 * timed burst and finally explodes, together with the weapon that sets it down. CanFire keeps the
 * ground normal, Fire relays a delayed callback, and PlaceTurret adds the turret task and then
 * calls Place, which takes it out of kNew. From then on Update acts on m_State in steps of 20,
 * while explosion, land and turn messages redirect it. Falls and blows pass through kFalling, with
 * m_NextState holding what follows the landing. The falling, tracking and dying registrations hold
 * the turn open, so whatever ends such a phase must reset its holder.
 */
#include "code/brantle/weapons/SentryGunLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/SentryGunWeaponPropertiesContainer.h"
#include "code/brantle/grib/ZNGribManagerService.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandRequests.h"
#include "code/brantle/land/LandTypes.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "code/brantle/land/VoxelPresenceTable.h"
#include "code/brantle/weapons/BubbleTroubleLogicEntity.h"
#include "code/brantle/weapons/TelepadLogicEntity.h"
#include "code/brantle/weapons/WeaponGeometry.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/runtime/math/ZefRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

ZEF_IMPLEMENT_CLASS(NewSentryGunLogicEntity, LogicEntity)
ZEF_IMPLEMENT_CLASS(NewSentrygunWeaponLogicEntity, BaseWeaponLogicEntity)

namespace {

constexpr ZefGuid kSentryGunGraphicClass = ZefMakeGuid(ZN_CLASS_GUID_SENTRY_GUN_GRAPHIC);
constexpr int32_t kSentryTeams = 4;
constexpr int32_t kSentryGribSlots = 16;
// A Grib must have moved this far (squared) since the last look to be seen.
constexpr float kSentryMovedSquared = 25.0f;
// Grib "Flags": in a bubble (shots pass it by) and shielded from the turret's damage; the
// "PhysicsOverride" bit that shields it as well.
constexpr uint32_t kSentryGribInBubble = 0x0008;
constexpr uint32_t kSentryGribShielded = 0x4000;
constexpr uint32_t kSentryOverrideShielded = 0x10;
constexpr uint32_t kSentryBubbleCategories = 0x1000 | 0x2000;
// An object outside these categories can still stop a shot, but HitObject sends no explosion for
// it.
constexpr uint32_t kSentryDamagedCategories = 0x81B;

// Shared by all turrets, one flag for each team: Place sets it and CleanUp clears it, so
// IsSentryPresent needs no search through the tasks.
uint8_t gSentryPresent[kSentryTeams] = {};

MessageNameHandle gSentryLaunchCallback("Weapon.LaunchPayload.Callback", MessageNameHandle::kStatic);
MessageNameHandle gSentryPayloadLaunched("Payload.Launched", MessageNameHandle::kStatic);
MessageNameHandle gSentryBubbleHit("Bubble.Hit", MessageNameHandle::kStatic);

// The foot: the one collision point the turret falls and rests on.
const XVector3 kSentryFoot[1] = {{0.0f, 0.0f, 0.0f}};
const uint8_t kSentryFootData[1] = {1};

// A team without a record gives -1, which FindTarget treats as an enemy of any turret whose own
// group is not -1.
int32_t SentryAlliedGroupOfTeam(int32_t team)
{
    const TeamDataContainer* data = ZNGetTeamData(team);
    return data != nullptr ? int32_t(data->GetAlliedGroup()) : -1;
}

} // namespace

// Scatters a shot inside a cone about the line from muzzle to aim point. It takes two draws, first
// the angle round the line and then the spread, so swapping them changes every shot that follows
// from the same random sequence. On failure it takes no draw and leaves the direction as it was.
bool SentryShotDirection(const XVector3& muzzle, const XVector3& aimPoint, float (*draw)(), XVector3* direction)
{
    const XVector3 d = aimPoint - muzzle;
    const float length = d.Length();
    // Written as a negated comparison so that a NaN length is refused as well as a zero one; the
    // division by length below depends on it.
    if (!(length > 0.0f) || draw == nullptr || direction == nullptr)
        return false;
    XVector3 u;
    PerpendicularVector(d, &u);
    u.Normalise();
    // The cross product gives the second sideways axis, at right angles to both the line of fire
    // and u, so that phi can turn the spread all the way round.
    const XVector3 w = WeaponUnit(XVector3::Cross(d, u));
    const float phi = kTwoPi * draw();
    const float r = draw();
    // Squaring the draw crowds the shots towards the centre: a draw of 0.5 gives a sideways part
    // of 0.1, about 6 degrees off, and a draw of 1 gives 0.4, about 22 degrees.
    const float spread = r * r * 0.4f;
    float s = 0.0f, c = 0.0f;
    ZefDetSinCos(phi, s, c);
    *direction = WeaponUnit(d * (1.0f / length) + u * (c * spread) + w * (s * spread));
    return true;
}

// ---------------------------------------------------------------------------------------------
// The turret

bool NewSentryGunLogicEntity::IsSentryPresent(int32_t team)
{
    return team >= 0 && team < kSentryTeams && gSentryPresent[team] != 0;
}

// Leaves the position untouched when the task is gone or is no turret; HitObject counts on this to
// keep the sphere's centre as its fallback.
bool NewSentryGunLogicEntity::FindTurretPosition(TaskId task, XVector3* position)
{
    const TaskManager* tasks = ZefGetTaskManager();
    const auto* turret = dynamic_cast<const NewSentryGunLogicEntity*>(
        tasks != nullptr && task != kNoTask ? tasks->GetTask(task) : nullptr);
    if (turret == nullptr || position == nullptr)
        return false;
    *position = turret->m_Position;
    return true;
}

const SentryGunWeaponPropertiesContainer* NewSentryGunLogicEntity::Properties() const
{
    return GetWeaponProperties<SentryGunWeaponPropertiesContainer>(m_Weapon);
}

float NewSentryGunLogicEntity::Water() const
{
    // With no water level set, the fallback lies far below any land, so the depth test in Update
    // cannot blow the turret up.
    return ZNDataFiniteFloatOr("Water.Level", -1.0e30f);
}

XVector3 NewSentryGunLogicEntity::Acceleration() const
{
    return XVector3{
        0.0f, ZNDataFiniteFloatOr("Gravity", -0.0005f) * ZNDataFiniteFloatOr("Low.Gravity.Multiplier", 1.0f), 0.0f};
}

ZefResult NewSentryGunLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base must initialise first, and its failure stops the turret before it creates a
        // sphere, a graphic or any interest.
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        // The turret lets go of its own holders before the base class cleans up the task.
        CleanUp();
        return LogicEntity::HandleMessage(message);
    }
    if (ZNIsInterestMessage(message, m_ExplosionInterest)) {
        const ExplosionMessage* explosion = AsExplosionMessage(message);
        // The turret hears its own blasts too, and knows them by the pointer SendOwnExplosion
        // keeps for the length of the send. A turret not yet placed or already exploded takes no
        // damage.
        if (explosion != nullptr && explosion != m_OwnExplosion && !m_bExploded && m_State != kNew)
            TakeDamage(*explosion);
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_LandInterest)) {
        OnLandChanged();
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_TurnInterest)) {
        OnTurnStarted();
        return S_OK;
    }
    return LogicEntity::HandleMessage(message);
}

void NewSentryGunLogicEntity::Initialise()
{
    m_PointSet = CollisionPointSet(kSentryFoot, kSentryFootData, nullptr, 1, 0);
    // The centre sits one radius up the normal, so the sphere touches the ground at the foot.
    // Update repeats this sum to keep the sphere with the turret.
    m_Sphere.CreateAt(m_Position + m_Normal * kSphereRadius, kSphereRadius, kSphereCategory, kSphereQueryMask);
    m_Sphere.SetOwner(GetTaskId());
    // The graphic is added as a child of this task. m_Picture is a plain pointer into the object
    // m_Graphic holds, and stays null when there is no graphic, which is why its users test it.
    TaskManager* tasks = ZefGetTaskManager();
    ZefPtr<BaseTask> graphic(CreateWeaponTaskOfClass(kSentryGunGraphicClass));
    if (tasks != nullptr && graphic && tasks->AddTask(graphic.Get(), GetTaskId()) != kNoTask) {
        m_Graphic = graphic;
        m_Picture = dynamic_cast<SentryGunPicture*>(graphic.Get());
    }
    (void)ZNRegisterInterest(this, "Land.NewShape", &m_LandInterest);          // logged; it then rests where it is
    (void)ZNRegisterInterest(this, "Explosion", &m_ExplosionInterest);         // logged; no damage then
    (void)ZNRegisterInterest(this, "GameLogic.Turn.Started", &m_TurnInterest); // logged; it then never scans
    m_State = kNew;
    (void)BindWeaponProperties("kWeaponSentryGun", &m_Weapon); // logged; a turret without properties is harmless
    // The picture is sent the property's float value, while the damage rules count in whole
    // points.
    const SentryGunWeaponPropertiesContainer* properties = Properties();
    const float health = properties != nullptr ? properties->m_WeaponHealth : 0.0f;
    m_Health = WeaponTruncate(health);
    Queue(SentryGunPicture::kHealth, health);
}

void NewSentryGunLogicEntity::CleanUp()
{
    // The team index decides which flag is cleared, so it is checked against the table before the
    // write.
    if (m_TeamIndex >= 0 && m_TeamIndex < kSentryTeams)
        gSentryPresent[m_TeamIndex] = 0;
    // Dropping the three registrations here keeps a turret removed in the middle of a fall, a
    // burst or its dying from holding the turn open.
    m_Dying.Reset();
    m_Falling.Reset();
    m_Tracking.Reset();
    m_Sphere.Release();
    m_LandInterest.Reset();
    m_ExplosionInterest.Reset();
    m_TurnInterest.Reset();
    // Cleared before the reference to the graphic goes, so it never points at a released object.
    m_Picture = nullptr;
    m_Graphic.Reset();
}

// Sets the turret down and starts its first fall. Initialise must have run already, since it makes
// the picture used here and puts the state back to kNew. The yaw from PlaceTurret is normally
// negative: a Grib facing 0 passes about -1.571, which one turn brings to 4.712.
void NewSentryGunLogicEntity::Place(const XVector3& position, const XVector3& normal, float yaw, int32_t alliedGroup,
                                    int32_t teamIndex)
{
    // Into [0, 2 pi), bounded for absurd angles.
    for (int i = 0; i < 64 && yaw < 0.0f; ++i)
        yaw += kTwoPi;
    for (int i = 0; i < 64 && yaw >= kTwoPi; ++i)
        yaw -= kTwoPi;
    m_AlliedGroup = alliedGroup;
    m_TeamIndex = teamIndex;
    m_Position = position;
    m_Velocity = XVector3{0.0f, 0.0f, 0.0f};
    m_Target = -1;
    // The next state is written after SetState rather than through StartFalling, which would save
    // kNew as the state to return to. The turret therefore lands idle and waits for a turn to
    // start.
    SetState(kFalling);
    m_NextState = kIdle;
    const XVector3 up = WeaponUnit(normal);
    // A normal of no length falls back to straight up, because the sphere, the muzzle and the
    // random aim are all measured along it.
    m_Normal = up.LengthSquared() > 0.0f ? up : XVector3{0.0f, 1.0f, 0.0f};
    // Makes Falling keep the normal found by CanFire at the first contact; later landings take the
    // normal of the ground they hit.
    m_bFirstLanding = true;
    TakeSnapshot();
    if (m_Picture != nullptr) {
        const GribDataContainer* grib = ReadActiveGribRecord();
        const XVector3 launch = grib != nullptr ? grib->GetPosition() + XVector3{0.0f, 10.0f, 0.0f} : position;
        m_Picture->Place(position, yaw, XVector3{0.0f, 1.0f, 0.0f}, launch, alliedGroup);
    }
    Queue(SentryGunPicture::kSettle);
    if (teamIndex >= 0 && teamIndex < kSentryTeams)
        gSentryPresent[teamIndex] = 1;
}

void NewSentryGunLogicEntity::Queue(int32_t kind, float value)
{
    if (m_Picture != nullptr)
        m_Picture->QueueEvent(kind, value);
}

void NewSentryGunLogicEntity::SetAim(const XVector3& point)
{
    m_AimPoint = point;
    if (m_Picture != nullptr)
        m_Picture->SetAimPoint(point);
}

// Does the work of entering a state, then stores it. Entering the current state again repeats that
// work, such as a fresh scan timer. kFiring and kDying have no entry work here: their timers are
// set by Acquiring and TakeDamage.
void NewSentryGunLogicEntity::SetState(int32_t state)
{
    switch (state) {
    case kFalling:
        (void)ZNRegisterActiveObject("Sentry Gun Falling", __FILE__, __LINE__, &m_Falling); // no registry: no wait
        break;
    case kScanning:
        // Gives a wait from 1000 to 2999 before the next change of random aim.
        m_ScanTimer = ZefLogicRandom() % 2000 + 1000;
        Queue(SentryGunPicture::kScanning);
        TakeSnapshot();
        m_Target = -1;
        break;
    case kAcquiring:
        m_bTrackingRegistered = true;
        (void)ZNRegisterActiveObject("Sentry Gun Tracking", __FILE__, __LINE__, &m_Tracking); // as above
        m_FireTimer = kAcquireTime;
        break;
    case kIdle:
        // Going idle is what lets the turn move on after a burst, or after a blow that broke off
        // the tracking.
        m_Tracking.Reset();
        break;
    default:
        break;
    }
    m_State = state;
}

void NewSentryGunLogicEntity::StartFalling()
{
    // A second call during a fall must not save kFalling as the state to return to, or the landing
    // would lead straight back into falling. A burst cut short by a fall resumes with its
    // remaining m_FireTimer, while an acquisition starts its wait afresh.
    if (m_State != kFalling)
        m_NextState = m_State;
    SetState(kFalling);
}

void NewSentryGunLogicEntity::TakeSnapshot()
{
    // A slot without a record keeps its old position, so a Grib is compared with the last place
    // noted for that slot.
    for (int32_t slot = 0; slot < kSentryGribSlots; ++slot)
        if (const GribDataContainer* grib = ZNGetGribData(slot))
            m_Snapshot[slot] = grib->GetPosition();
}

int32_t NewSentryGunLogicEntity::Update(uint32_t)
{
    switch (m_State) {
    case kFalling:
        Falling();
        break;
    case kScanning:
        Scanning();
        break;
    case kAcquiring:
        Acquiring();
        break;
    case kFiring:
        Firing();
        break;
    case kDying:
        // The subtraction is guarded against passing below zero. A timer of 60 goes to 40 and then
        // to 20, and the turret explodes on that second tick.
        if (m_DyingTimer >= 20)
            m_DyingTimer -= 20;
        if (m_DyingTimer < 21)
            Explode();
        break;
    default:
        break;
    }
    // Explode has already asked for this task's removal, so the sphere is left alone from here.
    if (m_bExploded)
        return 20;
    m_Sphere.SetPosition(m_Position + m_Normal * kSphereRadius);
    // Tested in every placed state, so a turret falling into the sea explodes as well, once the
    // water stands more than 10 above its foot.
    if (m_State != kNew && Water() > m_Position.y + 10.0f)
        Explode();
    return 20;
}

void NewSentryGunLogicEntity::Falling()
{
    const XVector3 a = Acceleration();
    // Tests the coming step before taking it, so the turret stops at the contact rather than
    // ending up inside the land.
    if (m_PointSet.Sweep(m_Position, m_Velocity, a, 20, 1)) {
        m_PointSet.GetContactOffset(kFirstHitPoint, &m_Position);
        if (!m_bFirstLanding) {
            XVector3 normal;
            m_PointSet.GetContactResponse(&normal, kFirstHitPoint);
            if (normal.LengthSquared() > 0.0f)
                m_Normal = WeaponUnit(normal);
        }
        // Remembers what the turret rests on; OnLandChanged uses the frame and voxel to tell
        // whether that support is gone.
        m_SupportVoxel = m_PointSet.GetContactVoxel(kFirstHitPoint);
        m_SupportFrame = m_PointSet.GetContactFrame(kFirstHitPoint);
        m_bFirstLanding = false;
        if (m_Picture != nullptr)
            m_Picture->SetPose(m_Position, m_Normal);
        // The next state is entered before m_Falling is released, so a turret going back to
        // kAcquiring takes its tracking hold with no gap in between.
        SetState(m_NextState);
        // Read before the velocity is cleared. A turret that touches ground on its first step
        // still has zero speed and reports no landing.
        if (m_Velocity.y != 0.0f)
            Queue(SentryGunPicture::kLanded);
        m_Velocity = XVector3{0.0f, 0.0f, 0.0f};
        m_Falling.Reset();
        TakeSnapshot();
        return;
    }
    // Position uses the velocity from before this step, plus half the acceleration times 20
    // squared, hence 200. From rest at the default gravity of -0.0005 the first step drops 0.1 and
    // leaves a velocity of -0.01.
    m_Position = m_Position + m_Velocity * 20.0f + a * 200.0f;
    m_Velocity = m_Velocity + a * 20.0f;
    if (m_Picture != nullptr)
        m_Picture->SetPlacedPosition(m_Position);
}

void NewSentryGunLogicEntity::Scanning()
{
    // Looks for a target on each tick until the timer runs down, then spends one tick picking a
    // new aim. A timer of 1000 gives 49 looks before that.
    if (m_ScanTimer >= 21) {
        m_ScanTimer -= 20;
        if (FindTarget()) {
            SetState(kAcquiring);
            Queue(SentryGunPicture::kAlerted);
            Queue(SentryGunPicture::kLockedOn);
        }
        return;
    }
    m_ScanTimer = ZefLogicRandom() % 2000 + 1000;
    RandomAim();
}

void NewSentryGunLogicEntity::RandomAim()
{
    // Separate statements fix the order of the draws: the first feeds z and the third feeds x.
    // Reordering them would change the aim that a given random sequence produces.
    const float r1 = ZefLogicRandomFloat();
    const float r2 = ZefLogicRandomFloat();
    const float r3 = ZefLogicRandomFloat();
    XVector3 v{(r3 - 0.5f) * 1000.0f, (r2 - 0.5f) * 1000.0f, (r1 - 0.5f) * 1000.0f};
    // Takes out the part along the normal, leaving a direction along the ground. Should nothing be
    // left, the old aim stays.
    v = v - m_Normal * XVector3::Dot(m_Normal, v);
    if (v.LengthSquared() == 0.0f)
        return;
    v.Normalise();
    const float r4 = ZefLogicRandomFloat();
    // Tilts the level direction by -0.49 for a draw of 0 up to 0.51 for a draw of 1, so the gun
    // looks a little below or above the slope it stands on.
    v = v + m_Normal * ((r4 - 0.5f) + 0.01f);
    SetAim(m_Position + v * 1000.0f);
}

// Picks one enemy at random among those that moved and are in range, then checks the line of sight
// to that one alone. If it is hidden the choice is dropped and the next tick looks again.
bool NewSentryGunLogicEntity::FindTarget()
{
    if (m_Target == -1) {
        const SentryGunWeaponPropertiesContainer* properties = Properties();
        const float range = properties != nullptr ? properties->m_MaxWeaponRange : 0.0f;
        int32_t candidates[kSentryGribSlots];
        uint32_t count = 0;
        for (int32_t slot = 0; slot < kSentryGribSlots; ++slot) {
            const GribDataContainer* grib = ZNGetGribData(slot);
            if (grib == nullptr || !grib->GetActive() || SentryAlliedGroupOfTeam(grib->GetTeamIndex()) == m_AlliedGroup)
                continue;
            const XVector3 at = grib->GetPosition();
            // The distance must exceed 5: a move of exactly 5 squares to 25 and is ignored. The
            // snapshot is not refreshed here, so slow steps add up, and two of 3 in a line make 6
            // and are seen.
            if (at.DistanceSquared(m_Snapshot[slot]) <= kSentryMovedSquared)
                continue; // a Grib standing still is not seen
            // Refreshed before the range test, so a Grib that moved out of range, or was seen but
            // not chosen, must move again to be noticed.
            m_Snapshot[slot] = at;
            if (at.DistanceSquared(m_Position) <= range * range)
                candidates[count++] = slot;
        }
        if (count == 0)
            return false;
        // The count is above zero here, which the remainder needs. The lowest 17 bits of the draw
        // are dropped first.
        m_Target = candidates[(ZefLogicRandom() >> 17) % count];
    }
    const GribDataContainer* target = ZNGetGribData(m_Target);
    if (target == nullptr) {
        m_Target = -1;
        return false;
    }
    const XVector3 eye = m_Position + m_Normal * kSphereRadius;
    // Sweeps the land from the sphere's centre to a point 12 above the Grib's position; a hit
    // means land hides the target.
    if (SweepSegment(eye, target->GetPosition() + XVector3{0.0f, 12.0f, 0.0f} - eye, 0, 0)) {
        m_Target = -1;
        return false;
    }
    return true;
}

// Ends the engagement for this turn: the turret goes idle, and it is OnTurnStarted that sets it
// scanning again.
void NewSentryGunLogicEntity::StopTracking()
{
    Queue(SentryGunPicture::kFiringOver);
    Queue(SentryGunPicture::kSettle);
    SetState(kIdle); // releases the tracking registration
}

void NewSentryGunLogicEntity::Acquiring()
{
    const GribDataContainer* target = m_Target >= 0 ? ZNGetGribData(m_Target) : nullptr;
    if (target == nullptr) {
        StopTracking();
        return;
    }
    // The window from 250 to 269 is exactly one step of 20 wide, so a countdown passing through it
    // announces the shot once: 280, 260, 240 matches at 260 alone.
    if (m_FireTimer > 249 && m_FireTimer < 270)
        Queue(SentryGunPicture::kAboutToFire);
    if (m_FireTimer < 21) {
        // The reload time serves as the length of the burst. Without properties it is 0, and
        // Firing stops on its next tick without a shot.
        const SentryGunWeaponPropertiesContainer* properties = Properties();
        // A hostile bank does not hold the turn open for ever with one burst.
        m_FireTimer = properties != nullptr ? std::min<uint32_t>(properties->m_WeaponReloadTime, kLongestBurst) : 0;
        m_State = kFiring;
        Queue(SentryGunPicture::kFiring);
    } else {
        m_FireTimer -= 20;
    }
    // Aimed 10 above the Grib's position and refreshed each tick, so the gun follows a target that
    // keeps moving while the timer runs.
    SetAim(target->GetPosition() + XVector3{0.0f, 10.0f, 0.0f});
}

void NewSentryGunLogicEntity::Firing()
{
    const GribDataContainer* target = m_Target >= 0 ? ZNGetGribData(m_Target) : nullptr;
    if (m_FireTimer <= 20 || target == nullptr) {
        StopTracking();
        return;
    }
    m_FireTimer -= 20;
    // Fires one shot per 100 of the timer, since each step of 20 meets the window once. A burst of
    // 1000 shoots at 900, 800 and so on down to 100, nine shots in all.
    if (m_FireTimer % 100 < 20)
        FireShot();
    if (m_bExploded)
        return;
    const SentryGunWeaponPropertiesContainer* properties = Properties();
    const float reach = (properties != nullptr ? properties->m_MaxWeaponRange : 0.0f) + 500.0f;
    // A target may run 500 beyond the range before the turret gives up, and this is tested only
    // with less than 3000 of the burst left; before that it goes on firing at any distance.
    if (m_FireTimer < 3000 && target->GetPosition().DistanceSquared(m_Position) > reach * reach) {
        StopTracking();
        return;
    }
    // Set after the shot, so each bullet goes to where the target stood one tick earlier.
    SetAim(target->GetPosition() + XVector3{0.0f, 10.0f, 0.0f});
}

// Traces one bullet against the land and against objects, then hits whichever it meets first. The
// direction has unit length and serves as the velocity, so hit times are also distances from the
// muzzle.
void NewSentryGunLogicEntity::FireShot()
{
    ++m_ShotCount;
    const XVector3 muzzle = m_Position + m_Normal * 20.0f;
    XVector3 dir;
    if (!SentryShotDirection(muzzle, m_AimPoint, ZefLogicRandomFloat, &dir))
        return; // aimed at its own muzzle: no direction to shoot in

    // Land first, snapshotted before the object query runs.
    TrajectorySweep(muzzle, dir, XVector3{0.0f, 0.0f, 0.0f}, kShotRange, true, 0, 0);
    const LandCollisionQuery& land = GetLandCollisionQuery();
    const bool landHit = land.IsHit(kShotRange);
    const float tLand = landHit ? land.HitTime : float(kShotRange + 1);
    const XVector3 landPoint = land.HitPoint;
    const LandFrameIndex landFrame = land.HitFrame;
    const VoxelId landVoxel = land.HitVoxel;

    // Objects: the nearest centre wins; a bubble counts only from outside it, a Grib in a bubble
    // not at all.
    const float bubbleRadius = ZNDataFiniteFloatOr("Bubble.Radius", 30.0f);
    CollisionManagerService::BeginPointTrajectoryQuery(muzzle, kShotObjectMask, dir, XVector3{0.0f, 0.0f, 0.0f},
                                                       kShotRange, GetTaskId());
    // Compared with squared distances, so an object whose centre is 10000 or more from the muzzle
    // is not picked.
    float nearest = 1.0e8f;
    uint32_t tObject = 0;
    uint16_t hit = kNoCollisionObject;
    for (uint32_t i = 0; i < 0x10000u; ++i) {
        const uint16_t object = CollisionObjectHandle::NextQueryResult();
        if (object == kNoCollisionObject)
            break;
        const CollisionObject& record = CollisionManagerService::GetObject(object);
        // Objects are ranked by the distance to their centres, while the hit time kept in tObject
        // is used afterwards against the land.
        float distance = muzzle.DistanceSquared(record.Position);
        if ((record.Category & kSentryBubbleCategories) != 0) {
            // A muzzle inside the bubble shoots out through it, so that bubble is passed over.
            if (!(bubbleRadius * bubbleRadius < distance))
                continue;
            distance -= bubbleRadius;
        } else if ((record.Category & kCollisionGrib) != 0) {
            const GribDataContainer* grib = ZNGetGribData(WeaponGribSlotOfTask(record.Owner));
            if (grib != nullptr && (grib->GetFlags() & kSentryGribInBubble) != 0)
                continue;
        }
        if (distance < nearest) {
            nearest = distance;
            hit = object;
            // The hit time belongs to the result just fetched, so it has to be read here, before
            // the next one replaces it.
            tObject = CollisionManagerService::GetQueryHitTime();
        }
    }
    CollisionObjectHandle::EndQuery();
    // Copied by value, so HitObject works on a steady record even if the message it sends changes
    // the collision objects.
    const CollisionObject target =
        hit != kNoCollisionObject ? CollisionManagerService::GetObject(hit) : CollisionObject{};

    if (!landHit) {
        if (hit != kNoCollisionObject)
            HitObject(target, dir);
        return;
    }
    GetWeaponWorld().CreateEffect("ZNP_Wep_Sentry_Hit", landPoint, 0.0f);
    // A tie goes to the object: at an equal hit time the Grib or crate is struck and the land
    // keeps its voxel.
    if (hit != kNoCollisionObject && float(tObject) <= tLand) {
        HitObject(target, dir);
        return;
    }
    LandClearVoxelMessage clear(landVoxel, landFrame);
    if (clear.GetId() != 0)
        (void)MessageRegistrationService::SendMessage(&clear); // no land listening: nothing to chip
}

// Turns a bullet's hit into a message. A bubble is told directly and soaks up the shot; for other
// objects in the damaged categories a small explosion goes out at the object, which can also reach
// others within its radii.
void NewSentryGunLogicEntity::HitObject(const CollisionObject& object, const XVector3& direction)
{
    const uint32_t category = object.Category;
    if ((category & kSentryBubbleCategories) != 0) {
        const int16_t id = gSentryBubbleHit.GetId(true);
        if (id != -1) {
            TaskMessage message{uint16_t(id)};
            (void)ZefSendTaskMessage(&message, object.Owner, false); // a bubble gone already takes nothing
        }
        return;
    }
    XVector3 point = object.Position;
    if ((category & kCollisionGrib) != 0) {
        const GribDataContainer* grib = ZNGetGribData(WeaponGribSlotOfTask(object.Owner));
        if (grib != nullptr) {
            // A shielded Grib still stops the bullet, but no explosion is sent, so its neighbours
            // are spared too.
            if ((grib->GetFlags() & kSentryGribShielded) != 0 ||
                (grib->GetPhysicsOverride() & kSentryOverrideShielded) != 0)
                return;
            point = grib->GetPosition();
        }
    } else if ((category & kCollisionSentryGun) != 0) {
        if (!GetWeaponWorld().GetObjectPosition(object.Owner, &point))
            (void)FindTurretPosition(object.Owner, &point); // unknown: its sphere's centre
    }
    if ((category & kSentryDamagedCategories) == 0)
        return;
    const SentryGunWeaponPropertiesContainer* properties = Properties();
    if (properties == nullptr)
        return;
    // The second point lies 2 lower and is shifted back along the shot: a hit at (100, 10, 0)
    // flying along +x gives (98, 8, 0). The land damage radius is 0, so bullets wear the land only
    // through the voxel FireShot clears.
    ExplosionMessage explosion(point, point - XVector3{2.0f * direction.x, 2.0f, 2.0f * direction.z},
                               XVector3{0.0f, 0.0f, 0.0f}, float(WeaponTruncate(properties->m_ShotGribDamageMagnitude)),
                               properties->m_ShotImpulseMagnitude, properties->m_ShotGribDamageRadius, 0.0f,
                               properties->m_ShotImpulseRadius, 0, 0, 0);
    SendOwnExplosion(&explosion);
}

void NewSentryGunLogicEntity::SendOwnExplosion(ExplosionMessage* explosion)
{
    // The outer pointer is put back afterwards, so a send nested inside another still leaves the
    // first blast recognised as the turret's own.
    const ExplosionMessage* outer = m_OwnExplosion;
    m_OwnExplosion = explosion;
    (void)MessageRegistrationService::SendMessage(explosion); // nobody listening is no failure of the turret
    m_OwnExplosion = outer;
}

void NewSentryGunLogicEntity::TakeDamage(const ExplosionMessage& explosion)
{
    // Measured from the surface of the sphere, and taken as 0 when the blast lies inside it.
    const XVector3 centre = m_Position + m_Normal * kSphereRadius;
    const float distance =
        std::max(std::sqrt(centre.DistanceSquared(explosion.m_DamageEpicentre)) - kSphereRadius, 0.0f);
    const float radius = explosion.GetGribDamageRadius();
    // Since the distance is never negative, passing this test also proves the radius is above zero
    // for the division below.
    if (!(distance < radius))
        return;
    // Full damage reaches out to a sixth of the radius and then fades evenly. With a radius of
    // 100, a distance of 10 gives 108, cut to 100, so a factor of 1; a distance of 50 gives 0.6.
    const float f = std::min((radius - distance) * 1.2f, radius) / radius;
    float damage = f * explosion.GetGribDamageMagnitude();
    // A grazing blow costs at least one point instead of being lost when the damage becomes a
    // whole number.
    if (damage > 0.0f && damage < 1.0f)
        damage = 1.0f;
    // Held in 64 bits and kept within 32: a hostile health or blow (a negative magnitude heals)
    // neither wraps a dying turret round to full health nor the other way.
    const int64_t health = int64_t(m_Health) - int64_t(WeaponTruncate(damage));
    m_Health = int32_t(std::clamp<int64_t>(health, INT32_MIN, INT32_MAX));
    // A turret that survives lands idle, which breaks off any scan or burst until a turn starts.
    // The next state is chosen here, so the fall below goes through SetState, as StartFalling
    // would overwrite the choice.
    if (m_Health >= 1) {
        m_NextState = kIdle;
    } else {
        // The hold on the turn starts now, but the timer runs only in kDying, after the turret has
        // settled.
        m_DyingTimer = kDyingTime;
        (void)ZNRegisterActiveObject("Sentry Gun Dying", __FILE__, __LINE__, &m_Dying); // no registry: no wait
        m_NextState = kDying;
    }
    // The blow knocks it: it settles, then takes the next state.
    SetState(kFalling);
    Queue(SentryGunPicture::kHit, damage);
}

void NewSentryGunLogicEntity::OnLandChanged()
{
    // A falling turret needs no check, because its next sweep meets the land as it now is.
    if (m_State == kNew || m_State == kFalling || m_bExploded)
        return;
    // On the heightmap, one step of gravity from rest tells whether ground is still under the
    // foot: if so the turret settles onto it, otherwise it falls.
    if (m_SupportFrame == int32_t(kHeightmapFrameIndex)) {
        if (m_PointSet.Sweep(m_Position, XVector3{0.0f, 0.0f, 0.0f}, Acceleration(), 20, 1))
            m_PointSet.GetContactOffset(kFirstHitPoint, &m_Position);
        else
            StartFalling();
        return;
    }
    // Resting on a voxel, it depends on that voxel alone. The sign is tested first so that a
    // negative index is never looked up.
    if (m_SupportVoxel < 0 || !IsVoxelPresent(VoxelId(m_SupportVoxel)))
        StartFalling();
}

void NewSentryGunLogicEntity::OnTurnStarted()
{
    m_bTrackingRegistered = false;
    m_Tracking.Reset();
    m_Target = -1;
    // Asked before the state changes below, so the alert is queued only for a turret waking from
    // idle.
    if (m_State == kIdle)
        Queue(SentryGunPicture::kAlerted);
    // A dying turret keeps counting down (its registration holds the turn open anyway).
    if (m_State != kFalling && m_State != kDying && m_State != kNew && !m_bExploded)
        SetState(kScanning);
    if (m_State != kDying)
        m_NextState = kScanning;
}

void NewSentryGunLogicEntity::Explode()
{
    if (m_bExploded)
        return;
    // Set before the blast is sent, so anything the blast sets off finds the turret already
    // exploded and cannot damage it or explode it twice.
    m_bExploded = true;
    m_Dying.Reset();
    // Without properties there is no blast or effect, but the turret and its graphic are still
    // removed.
    if (const SentryGunWeaponPropertiesContainer* properties = Properties()) {
        ExplosionMessage explosion(m_Position, m_Position - XVector3{0.0f, 10.0f, 0.0f}, m_Normal,
                                   properties->m_DeathGribDamageMagnitude, properties->m_DeathImpulseMagnitude,
                                   properties->m_DeathGribDamageRadius, properties->m_DeathLandDamageRadius,
                                   properties->m_DeathImpulseRadius, 1000, 0, 0);
        SendOwnExplosion(&explosion);
        if (properties->m_ExplosionFx.GetLength() != 0)
            GetWeaponWorld().CreateEffect(properties->m_ExplosionFx.c_str(), m_Position, 0.0f);
    }
    if (m_Graphic)
        RemoveWeaponTask(m_Graphic->GetTaskId());
    (void)RemoveTask(); // fails only when the task is already on its way out
}

// ---------------------------------------------------------------------------------------------
// The weapon

int32_t NewSentrygunWeaponLogicEntity::Update(uint32_t)
{
    return 20;
}

void NewSentrygunWeaponLogicEntity::Initialise()
{
    BaseWeaponLogicEntity::Initialise();
    (void)ZNRegisterInterest(this, "Weapon.LaunchPayload.Callback", &m_CallbackInterest); // logged; then no turret
    m_bPlaceFound = false;
}

void NewSentrygunWeaponLogicEntity::CleanUp()
{
    m_CallbackInterest.Reset();
    BaseWeaponLogicEntity::CleanUp();
}

// The callback is a message other weapons may send as well, so PlaceTurret checks that this weapon
// really is in the middle of its shot.
ZefResult NewSentrygunWeaponLogicEntity::HandleMessage(TaskMessage* message)
{
    if (ZNIsInterestMessage(message, m_CallbackInterest)) {
        PlaceTurret();
        return S_OK;
    }
    return BaseWeaponLogicEntity::HandleMessage(message);
}

// Has a side effect: the first success stores the ground normal for PlaceTurret, and later calls
// then refuse. A caller that gets true should go on to Fire.
bool NewSentrygunWeaponLogicEntity::CanFire()
{
    if (m_bPlaceFound)
        return false;
    const GribDataContainer* grib = ReadActiveGribRecord();
    if (grib == nullptr || grib->GetPhysicsState() != kGPS_Ambulatory)
        return false;
    XVector3 normal;
    if (!BubbleMachinePlaceable(grib->GetPosition(), grib->GetOrientation().y, ZNDataFiniteFloatOr("Water.Level", 0.0f),
                                &normal))
        return false;
    m_GroundNormal = normal;
    m_bPlaceFound = true;
    return true;
}

void NewSentrygunWeaponLogicEntity::Fire()
{
    if (HasFired())
        return;
    SetFired(true);
    NoteShotBegan();
    // Must come before the relay, since PlaceTurret does nothing in any other state and may be
    // called directly from this method.
    SetFireState(kFireFiring);
    DisableGribForFiring(true);
    const BaseWeaponContainer* weapon = GetWeaponProperties<BaseWeaponContainer>(GetWeaponResource());
    WriteRetreatTime(weapon != nullptr ? weapon->m_RetreatTimeOverride : -1);
    PostWeaponMessage(WeaponMsg::PlayFireAnim);
    // Capped at 60000, so a huge launch delay cannot put the callback off without end.
    const uint32_t delay = std::min<uint32_t>(weapon != nullptr ? weapon->m_LaunchDelay : 0, 60000u);
    if (RelayWeaponMessage(gSentryLaunchCallback, WeaponNow() + delay) == 0)
        PlaceTurret(); // no relay: at once
}

void NewSentrygunWeaponLogicEntity::FinishFiring()
{
    BaseWeaponLogicEntity::FinishFiring();
}

void NewSentrygunWeaponLogicEntity::PlaceTurret()
{
    if (!HasFired() || GetFireState() != kFireFiring)
        return; // a stray callback places nothing
    ZefPtr<NewSentryGunLogicEntity> turret(
        static_cast<NewSentryGunLogicEntity*>(NewSentryGunLogicEntity::sClass.CreateInstance()));
    TaskManager* tasks = ZefGetTaskManager();
    ZNGribManagerService* gribs = ZNGribManagerService::Get();
    TaskId added = kNoTask;
    // The parent is the Grib manager and not this weapon, so the turret stays when the weapon is
    // deleted. Adding it comes before Place, which relies on what Initialise sets up.
    if (tasks != nullptr && gribs != nullptr)
        added = tasks->AddTask(turret.Get(), gribs->GetTaskId());
    else
        added = ZNAddWorldObject(turret.Get());
    // Placed before the shot closes: with no post-launch delay the closing deletes this weapon.
    const GribDataContainer* grib = ReadActiveGribRecord();
    if (added != kNoTask && grib != nullptr) {
        const float yaw = grib->GetOrientation().y;
        float s = 0.0f, c = 0.0f;
        ZefDetSinCos(yaw, s, c);
        // Sets the turret 26 ahead of the Grib and 10 up, to drop onto the ground: facing 0 gives
        // an offset of (0, 10, 26), and a quarter turn gives (26, 10, 0).
        const XVector3 at = grib->GetPosition() + XVector3{26.0f * s, 10.0f, 26.0f * c};
        turret->Place(at, m_GroundNormal, -(yaw + kRightAngle), SentryAlliedGroupOfTeam(grib->GetTeamIndex()),
                      grib->GetTeamIndex());
    } else {
        RemoveWeaponTask(added); // no Grib to set it before: no turret
    }
    PostWeaponMessage(gSentryPayloadLaunched);
    // One is taken from the inventory only when a turret was really placed, though the launch is
    // announced either way.
    if (added != kNoTask && grib != nullptr)
        PostWeaponMessage(WeaponMsg::DecrementInventory);
    EndFireWeapon(); // the post-launch delay, then the shot closes; nothing of this weapon after it
}
