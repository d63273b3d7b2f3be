/*
 * Runs one crate from spawning until it is collected, blown up or sunk. Start-up reads the
 * script's values, places the crate and creates its collision body; after that Update drives it in
 * fixed steps, either along a rope or by a collision step followed by a motion step. Messages
 * arrive between steps and change the same flags, velocity and hit points that the steps read. The
 * resting, blocked and sinking flags decide whether it moves, while the destroyed and collected
 * flags keep it from ending twice. Explosions, script deletion and sinking end in Remove, which
 * reports the outcome before the task goes.
 */
#include "code/brantle/rules/CrateLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/DamageImpulseMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "code/brantle/rules/WorldLand.h"
#include "code/brantle/rules/WorldObjectSupport.h"
#include "code/brantle/weapons/RopeBodyConstraint.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/math/ZefRandom.h"

#include <algorithm>
#include <cmath>

ZEF_IMPLEMENT_CLASS(CrateLogicEntity, LogicEntity)

namespace {

MessageNameHandle sCreated("LogicEntity.Created", MessageNameHandle::kStatic);
MessageNameHandle sDestroyed("Crate.Destroyed", MessageNameHandle::kStatic);
MessageNameHandle sSunk("Crate.Sunk", MessageNameHandle::kStatic);
MessageNameHandle sDeleted("Crate.Deleted", MessageNameHandle::kStatic);
MessageNameHandle sCrateLogicEntityNowUpdateGraphic("NowUpdateGraphic", MessageNameHandle::kStatic);
MessageNameHandle sCrateRopeKill("NinjaRope.Kill", MessageNameHandle::kStatic);

// The messages the crate listens to, in the order of its interests.
enum Heard : size_t
{
    kLandNewShape,
    kExplosion,
    kTurnEnded,
    kRadarHide,
    kRadarDisplay,
    kLooseChute,
    kDelete,
    kEarthquake,
    kTeleportEnd,
    kUpdateTexts,
    kDamageImpulse,
    kEndSwing,
    kHeardCount,
};
// Indexed by Heard, so the two lists must keep the same order: a name in the wrong place would run
// another message's handler.
const char* const kHeardNames[kHeardCount] = {
    "Land.NewShape",    "Explosion",          "GameLogic.Turn.Ended", "Crate.RadarHide",     "Crate.RadarDisplay",
    "Crate.LooseChute", "Crate.Delete",       "Earthquake.Impulse",   "MysteryTeleport.End", "CrateSpy.UpdateTexts",
    "Damage.Impulse",   "NinjaRope.EndSwing",
};
// Shared by all crates and filled in by StartUp, because the names come from the table above.
MessageNameHandle sHeard[kHeardCount];

float Length(const XVector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A damage figure as a whole number, kept within the int32 range (explosions may be huge).
int32_t WholeDamage(float damage)
{
    // Infinity becomes the largest damage; NaN fails the comparison and counts as 0, as does minus
    // infinity.
    if (!std::isfinite(damage))
        return damage > 0.0f ? INT32_MAX : 0;
    // The limit stays below 2147483647 because that number has no exact float: it rounds up to
    // 2147483648, which no longer fits an int32.
    return int32_t(std::clamp(damage, -2.0e9f, 2.0e9f));
}

} // namespace

CrateLogicEntity::CrateLogicEntity() = default;

// CleanUp merely sets the body's category to 0; the collision object itself is given back here.
CrateLogicEntity::~CrateLogicEntity()
{
    m_Collision.Release();
}

// The base class is initialised before StartUp but cleaned up after CleanUp, so the crate's own
// work runs while the base is ready. Registered messages are matched against sHeard, handled, and
// then passed to the base class as well, whether or not the crate acted on them.
ZefResult CrateLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        return StartUp();
    }
    if (id == kMsgCleanUp) {
        CleanUp();
        return LogicEntity::HandleMessage(message);
    }
    if ((id & kMsgRegisteredBit) == 0)
        return LogicEntity::HandleMessage(message);
    size_t which = 0;
    // Ends at kHeardCount when nothing matches, which falls to the default branch.
    while (which < kHeardCount && !ZefIsMessage(id, sHeard[which]))
        ++which;
    switch (which) {
    case kLandNewShape:
        OnLandChanged();
        break;
    case kExplosion:
        // A crate still waiting for its start time takes neither damage nor push from explosions.
        if (!m_bDelayed && !m_bDestroyed)
            OnExplosion(message);
        break;
    case kTurnEnded:
        OnTurnEnded();
        break;
    case kRadarHide:
    case kRadarDisplay:
        // Radar messages reach every crate, so the index in the message picks the one that is
        // meant.
        if (const auto* index = ZefMessageAs<IntMessage>(message); index != nullptr && index->GetValue() == m_Index)
            m_bRadarVisible = which == kRadarDisplay;
        break;
    case kLooseChute:
        if (m_bCanDropFromChute)
            m_bParachuteOpen = false;
        break;
    case kDelete:
        if (const auto* index = ZefMessageAs<IntMessage>(message);
            index != nullptr && index->GetValue() == m_Index && !m_bDestroyed && !m_bCollected) {
            // Both flags are set so that no later step can collect the crate or blow it up.
            // Deletion by script therefore causes no explosion.
            m_bDestroyed = true;
            m_bCollected = true;
            Remove(sDestroyed);
        }
        break;
    case kEarthquake:
        if (m_bResting)
            OnEarthquake();
        break;
    case kUpdateTexts:
        if (m_Type == kCrateWeapon)
            BuildWeaponText();
        break;
    case kDamageImpulse:
        if (const auto* blow = ZefMessageAs<DamageImpulseMessage>(message); blow != nullptr && !m_bDestroyed)
            OnDamage(blow->m_Damage);
        break;
    case kEndSwing:
        // Ignored without a rope; otherwise the crate leaves with the swing's velocity.
        if (const auto* swing = ZefMessageAs<VectorMessage>(message); swing != nullptr && m_Rope != kNoTask) {
            XVector3 velocity;
            swing->GetVector(velocity);
            LetGoOfRope(velocity);
        }
        break;
    default:
        break;
    }
    return LogicEntity::HandleMessage(message);
}

// The order matters. The activity is registered before ReadParameters may release it, the water
// level is fetched before SnapToGround needs it, and the type is set before PlaceAtRandom chooses
// its volume by it. The collision body comes last, when position and type are settled.
ZefResult CrateLogicEntity::StartUp()
{
    (void)ZNRegisterActiveObject("Crate Spawn", "CrateLogicEntity", 319, &m_Activity);
    m_MessageDisabled = ZNDataUintOr("Crate.DisableMessage", 0);
    const std::string spawn = ReadWorldText("Crate.Spawn", "");
    const std::string typeText = ReadWorldText("Crate.Type", "");
    (void)ZNGetDataResource("Gravity", &m_Gravity);
    (void)ZNGetDataResource("Low.Gravity.Multiplier", &m_LowGravity);
    (void)ZNGetDataResource("Water.Level", &m_WaterLevel);
    m_bCanDropFromChute = ZNDataIntOr("Crate.CanDropFromChute", 1) != 0;
    SetType(typeText);

    m_Showered = ZNDataIntOr("Crate.Showered", m_Showered);
    // 0 uses the named spawn point, 1 a random drop, 2 the explicit position. Any other value
    // leaves m_Position as it was.
    switch (ZNDataIntOr("Crate.RandomSpawnPos", 0)) {
    case 0:
        PlaceAtSpawnPoint(spawn);
        break;
    case 1:
        PlaceAtRandom();
        break;
    case 2: {
        XVector3 position;
        // A missing or non-finite vector is ignored and the former position stays.
        if (ZefSucceeded(ZNGetDataVector("Crate.ExplicitSpawnPos", &position)) && IsFiniteVector(position))
            m_Position = position;
        break;
    }
    default:
        break;
    }
    if (ZNNetworkLog* log = ZNGetNetworkLog())
        log->LogVector(__FILE__, __LINE__, "CrateLogicEntity position", m_Position, true);
    if (ZNDataIntOr("Crate.GroundSnap", 0) == 1)
        SnapToGround();

    m_Interests.clear();
    // Sized in full before the loop hands out element addresses, since growing the vector later
    // would move them.
    m_Interests.resize(kHeardCount);
    for (size_t i = 0; i < kHeardCount; ++i) {
        // The first crate to start initialises the shared names; later crates find them set.
        if (sHeard[i].GetName() == nullptr)
            sHeard[i].Init(kHeardNames[i]);
        // Blows ("Damage.Impulse") are sent to the crate itself; the rest are broadcasts.
        if (i != kDamageImpulse)
            (void)ZNRegisterInterest(this, kHeardNames[i], &m_Interests[i]); // an unknown name: not heard
    }
    // Listeners hear of the crate once it has its place, but before its collision body is created.
    ZNBroadcastMessage<IntMessage>(sCreated, int32_t(GetTaskId()));
    m_Collision.CreateAt(m_Position, m_Radius, CrateCategoryOfType(m_Type), kQueryMask);
    m_Collision.SetOwner(GetTaskId());
    return S_OK;
}

// Runs however the crate ended, so "Crate.Deleted" follows the more specific destroyed or sunk
// report.
void CrateLogicEntity::CleanUp()
{
    ReleaseActivity();
    m_Collision.SetCategory(0);
    m_Interests.clear();
    ZNBroadcastMessage<IntMessage>(sDeleted, int32_t(GetTaskId()));
}

// Called from SetType before the type is known, so nothing here may depend on m_Type. Values whose
// fallback is the member itself keep their former setting when the script gives none.
void CrateLogicEntity::ReadParameters()
{
    m_bDestroyed = false;
    m_bSinking = false;
    m_bBounced = false;
    m_Velocity = XVector3{0.0f, 0.0f, 0.0f};
    m_Index = ZNDataIntOr("Crate.Index", m_Index);
    m_Count = ZNDataIntOr("Crate.NumContents", m_Count);
    m_HitPoints = ZNDataIntOr("Crate.Hitpoints", m_HitPoints);
    m_HitPointsMultiplier = ReadWorldFloat("Crate.HitpointsMultiplier", 0.5f);
    m_LifetimeTurns = ZNDataIntOr("Crate.LifetimeTurns", m_LifetimeTurns);
    const float lifetimeSec = ReadWorldFloat("Crate.LifetimeSec", -1.0f);
    // A delay beyond a day is a script's mistake; kept within a day so the clock sums never wrap.
    const uint32_t delay = uint32_t(std::clamp(ZNDataIntOr("Crate.DelayMillisec", 0), 0, 86400000));
    const int32_t parachute = ZNDataIntOr("Crate.Parachute", 1);
    const int32_t gravity = ZNDataIntOr("Crate.Gravity", 1);
    const float fallSpeed = ReadWorldFloat("Crate.FallSpeed", 0.0f);
    const int32_t pushable = ZNDataIntOr("Crate.Pushable", 1);
    const int32_t unexploded = ZNDataIntOr("Crate.UXB", 0);
    m_TeamCollectable = ZNDataIntOr("Crate.TeamCollectable", m_TeamCollectable);
    m_TeamDestructible = ZNDataIntOr("Crate.TeamDestructible", m_TeamDestructible);
    m_AddToGribInventory = ZNDataIntOr("Crate.AddToGribInventory", 0);
    const int32_t waitTillLanded = ZNDataIntOr("Crate.WaitTillLanded", 0);
    const int32_t trackCamera = ZNDataIntOr("Crate.TrackCam", 1);
    const uint32_t statue = ZNDataUintOr("Crate.IsStatue", 0);

    // Scales the script's figure once: 50 hit points with the default 0.5 become 25. A multiplier
    // of 0 or less leaves the figure alone, and WholeDamage keeps a huge product within range.
    if (m_HitPointsMultiplier > 0.0f)
        m_HitPoints = WholeDamage(float(m_HitPoints) * m_HitPointsMultiplier);
    const uint32_t now = WorldNowMs();
    m_ActiveFrom = now + delay;
    // Stays set until the first Update at or after m_ActiveFrom, so even with no delay the crate
    // normally ignores explosions until that step.
    m_bDelayed = m_ActiveFrom != 0;
    if (lifetimeSec > 0.0f) {
        const float lifetimeMs = std::min(lifetimeSec * 1000.0f, 86400000.0f);
        // The lifetime starts after the delay: with a delay of 2000 ms and 30 seconds to live, the
        // crate expires 32000 ms from now.
        m_ExpiryTime = now + delay + uint32_t(lifetimeMs);
        m_bLifetimeOn = true;
    } else {
        m_bLifetimeOn = false;
    }
    // Turns a downward speed per second into an upward-positive velocity per millisecond: 50
    // becomes -0.05.
    m_Velocity = XVector3{0.0f, fallSpeed * -0.001f, 0.0f};
    m_bGravity = gravity == 1;
    m_bParachuteOpen = parachute == 1;
    m_bPushable = pushable == 1;
    m_bUnexploded = unexploded == 1;
    m_bStatue = statue != 0;
    // With 1 the activity is held until the crate settles, sinks or is otherwise dealt with; any
    // other value gives it up at once.
    if (waitTillLanded != 1)
        ReleaseActivity();
    if (trackCamera != 1)
        m_bTrackCameraPending = false;
}

// An unknown type is reported, but the crate goes on with its former m_Type and without set-up
// contents. The parameters have been read by then in either case.
void CrateLogicEntity::SetType(const std::string& typeText)
{
    ReadParameters();
    const int32_t type = CrateTypeFromText(typeText.c_str());
    if (type < 0) {
        ReportWorldError("Unknown crate type:-" + typeText);
        return;
    }
    m_Type = type;
    SetUpContents();
}

void CrateLogicEntity::PlaceAtSpawnPoint(const std::string& name)
{
    if (!ZNFindSpawnLocation(name.c_str(), &m_Position)) {
        ReportWorldError("Couldn't find Crate Spawn Location: '" + name + "'.");
        // The crate still exists after a bad name; it is put at the world's origin.
        m_Position = XVector3{0.0f, 0.0f, 0.0f};
    }
}

// Draws points at the top of the spawn volume and drops a trial sweep from each until one finds
// land above the water with no grib in the way. If all kDropTries fail, the crate stays at the
// last point drawn, high above the land.
void CrateLogicEntity::PlaceAtRandom()
{
    WorldLand& land = GetWorldLand();
    XVector3 minimum, maximum;
    land.GetSpawnVolume(m_Type == kCrateTarget || m_Type == kCrateCustom ? 5 : 4, &minimum, &maximum);
    float top = maximum.y;
    if (ZefFailed(ZNGetDataFloat("Land.MaxHeight", &top)) || !std::isfinite(top))
        top = maximum.y;
    // 10 units per millisecond over the 1000 ms sweeps below reaches 10,000 units down.
    const XVector3 velocity{0.0f, -10.0f, 0.0f};
    const float water = WaterLevel();
    CollisionObjectHandle probe;
    probe.Create();
    probe.SetRadius(m_Radius);
    probe.SetQueryMask(kQueryMask);
    for (uint32_t attempt = 0; attempt < kDropTries; ++attempt) {
        // Drawn from the logic random sequence in a fixed order, x before z; changing the order or
        // number of draws shifts every later result of that sequence.
        const float u1 = ZefLogicRandomFloat();
        const float u2 = ZefLogicRandomFloat();
        const XVector3 start{minimum.x + u1 * (maximum.x - minimum.x), top, minimum.z + u2 * (maximum.z - minimum.z)};
        m_Position = start;
        WorldLandContact contact;
        // A contact at time 0 means the start already touches land, so there is no free fall from
        // there.
        if (!land.Sweep(start, velocity, XVector3{0.0f, 0.0f, 0.0f}, 1000, &contact) || contact.Time == 0.0f ||
            contact.Point.y < water)
            continue;
        probe.SetPosition(start);
        probe.BeginSweepQuery(velocity, 1000);
        bool grib = false;
        // One grib anywhere along the swept path spoils the point, even if it stands away from the
        // landing place.
        for (uint16_t hit = CollisionObjectHandle::NextQueryResult(); hit != kNoCollisionObject && !grib;
             hit = CollisionObjectHandle::NextQueryResult())
            grib = (CollisionManagerService::GetObject(hit).Category & 1u) != 0;
        // The query is shared by all collision objects, so it is closed before the next try opens
        // another.
        CollisionObjectHandle::EndQuery();
        if (grib)
            continue;
        // Starts a little above the landing point, so the crate still falls the last kDropHeight
        // units.
        m_Position = contact.Point + XVector3{0.0f, kDropHeight, 0.0f};
        break;
    }
    probe.Release();
}

void CrateLogicEntity::SnapToGround()
{
    // Straight down to the bottom of the land's box: below it there is nothing to land on, so
    // the sweep costs the distance to the land, not the nominal 9,000,000 units.
    XVector3 minimum, maximum;
    GetWorldLand().GetBounds(&minimum, &maximum);
    // One unit further than the radius below land and water, so that a surface at the very bottom
    // is still reached.
    const float bottom = std::min(minimum.y, WaterLevel()) - m_Radius - 1.0f;
    const float drop = m_Position.y - bottom;
    WorldLandContact contact;
    // The velocity is the whole drop divided by the 1000 ms of the sweep: a drop of 500 gives -0.5
    // per millisecond, ending exactly at the bottom.
    if (drop > 0.0f && std::isfinite(drop) &&
        GetWorldLand().Sweep(m_Position, XVector3{0.0f, -drop / 1000.0f, 0.0f}, XVector3{0.0f, 0.0f, 0.0f}, 1000,
                             &contact)) {
        m_Position = contact.Point + XVector3{0.0f, m_Radius, 0.0f};
        m_bResting = true;
        // Remembers which piece of land carries the crate, so that OnLandChanged can tell when it
        // is gone.
        m_SupportVoxel = contact.Voxel;
        m_SupportFrame = contact.Frame;
    } else {
        // With no land below, the crate starts at the water's surface and sinks from the next
        // motion step on.
        m_Position.y = WaterLevel();
        m_bSinking = true;
        GetWorldPresentation().CreateEffect("ZNP_WaterSmallSplash", XVector3{m_Position.x, 1.0f, m_Position.z});
    }
    // There is no fall left to slow down, wait for or follow with the camera.
    m_bParachuteOpen = false;
    ReleaseActivity();
    m_bTrackCameraPending = false;
}

// Predicts where the crate will land by a straight sweep down, ignoring any sideways velocity,
// then asks for the camera. Update calls it once, in the first active step.
void CrateLogicEntity::StartTrackCamera()
{
    XVector3 minimum, maximum;
    GetWorldLand().GetBounds(&minimum, &maximum);
    const float drop = std::fabs(m_Position.y - minimum.y);
    WorldLandContact contact;
    if (std::isfinite(drop) && drop > 0.0f &&
        GetWorldLand().Sweep(m_Position, XVector3{0.0f, -drop / 1000.0f, 0.0f}, XVector3{0.0f, 0.0f, 0.0f}, 1000,
                             &contact))
        m_LandingPoint = XVector3{m_Position.x, contact.Point.y, m_Position.z};
    else
        m_LandingPoint = XVector3{m_Position.x, drop, m_Position.z};
    // The match's track camera follows the crate: lock-step camera state, asked of the director
    // here in every program, never through the presentation.
    if (ZNCameraDirector* cameras = ZNGetCameraDirector())
        cameras->RequestTrackCameraIfIdle("CrateTrackCamera", GetTaskId());
}

// Read afresh at each use, so changes to either value take effect in the next step. MotionStep
// adds the result to y unchanged, so a downward pull has to be negative. Missing gravity counts as
// 0, a missing multiplier as 1.
float CrateLogicEntity::Gravity() const
{
    const float gravity = m_Gravity && m_Gravity->GetKind() == kDRK_Float32 ? m_Gravity->GetFloat() : 0.0f;
    const float low = m_LowGravity && m_LowGravity->GetKind() == kDRK_Float32 ? m_LowGravity->GetFloat() : 1.0f;
    const float product = gravity * low;
    return std::isfinite(product) ? product : 0.0f;
}

// Without a usable water level the answer lies so far down that ordinary positions count as dry.
float CrateLogicEntity::WaterLevel() const
{
    const float water = m_WaterLevel && m_WaterLevel->GetKind() == kDRK_Float32 ? m_WaterLevel->GetFloat() : -1.0e6f;
    return std::isfinite(water) ? water : -1.0e6f;
}

int32_t CrateLogicEntity::Update(uint32_t)
{
    // The crate stands still once the game is over: no motion, no expiry and no graphic update.
    if (IsWorldGameOver())
        return int32_t(kStepMs);
    const uint32_t now = WorldNowMs();
    if (now >= m_ActiveFrom) {
        if (m_bTrackCameraPending) {
            m_bTrackCameraPending = false;
            StartTrackCamera();
        }
        m_bDelayed = false;
        if (m_Rope != kNoTask) {
            RopeStep();
        } else {
            // The body is moved to the crate first, because the sweep in CollisionStep starts from
            // the body's position.
            m_Collision.SetPositionAndRadius(m_Position, m_Radius);
            CollisionStep();
            // CollisionStep may have collected the crate or blown it up, and a crate that is gone
            // must not move or sink.
            if (!m_bCollected && !m_bDestroyed)
                MotionStep();
        }
    } else {
        m_bDelayed = true;
    }
    if (m_bLifetimeOn && now > m_ExpiryTime && !m_bDestroyed && !m_bCollected)
        Explode();
    // Sent after the motion, so the children draw the position of this step. An id of -1 means
    // there is no message to send.
    if (const int16_t id = sCrateLogicEntityNowUpdateGraphic.GetId(true); id != -1) {
        TaskMessage update{uint16_t(id)};
        (void)SendMessageToChildren(&update); // a child that refuses only misses one frame
    }
    // Time left to the next multiple of kStepMs, which keeps the updates on a common grid. For a
    // step of 20 and a clock at 1007, 1007 % 20 is 7 and the result 13; exactly on a multiple it
    // is a whole step, not 0.
    return int32_t(kStepMs - now % kStepMs);
}

// -1 lets everyone collect. Otherwise the grib's allied group must match, and a grib or team that
// can't be found is refused.
bool CrateLogicEntity::CanCollect(int32_t slot) const
{
    if (m_TeamCollectable == -1)
        return true;
    const GribDataContainer* grib = ZNGetGribData(slot);
    const TeamDataContainer* team = grib != nullptr ? ZNGetTeamData(grib->m_TeamIndex) : nullptr;
    return team != nullptr && int32_t(team->m_AlliedGroup) == m_TeamCollectable;
}

// Sweeps the body along its velocity for one step and sorts what it meets into collectors and
// obstacles. Collecting and exploding are merely noted during the loop and carried out after
// EndQuery, since both can set off other work while the shared query is still open.
void CrateLogicEntity::CollisionStep()
{
    // Worked out anew in each step, so a crate resting on an object falls again once that object
    // has gone.
    m_bBlocked = false;
    const float speed = Length(m_Velocity);
    m_Collision.BeginSweepQuery(m_Velocity, kStepMs);
    for (uint16_t hit = CollisionObjectHandle::NextQueryResult(); hit != kNoCollisionObject;
         hit = CollisionObjectHandle::NextQueryResult()) {
        // Leaves the loop rather than the method, so that the query is still closed below.
        if (m_bDestroyed || m_bCollected || m_bExplodePending || m_bCollectPending)
            break;
        const CollisionObject other = CollisionManagerService::GetObject(hit);
        const float hitTime = CollisionManagerService::GetQuery().HitTime;
        XVector3 normal = CollisionManagerService::GetQueryContactNormal();
        const float normalLength = Length(normal);
        // A contact without a usable normal counts as flat ground facing up, which also avoids
        // dividing by zero.
        normal = normalLength > 0.0f ? normal * (1.0f / normalLength) : XVector3{0.0f, 1.0f, 0.0f};
        int32_t slot = -1;
        // A grib stands for itself; a collecting payload acts for the grib whose turn it is.
        if (other.Category == kCollisionGrib)
            slot = ZNGetGribSlotOfTask(other.Owner);
        else if (other.Category == kCollectingPayload)
            slot = ZNGetActiveGribEntitySlot();
        if (other.Category == kCollisionGrib || other.Category == kCollectingPayload) {
            // A grib that may not collect is passed through; it doesn't stop or bounce the crate.
            if (slot < 0 || slot >= kGribSlotCount || !CanCollect(slot))
                continue;
            if (m_bUnexploded) {
                m_bExplodePending = true;
            } else if (!m_bCollected && !m_bCollectPending) {
                m_bCollectPending = true;
                m_Collector = slot;
                m_CollectorTask = other.Category == kCollisionGrib ? other.Owner : kNoTask;
            }
            continue;
        }
        TaskManager* tasks = ZefGetTaskManager();
        if (BaseTask* owner = tasks != nullptr ? tasks->GetTask(other.Owner) : nullptr;
            owner != nullptr && owner != this && owner->GetClass()->IsDerivedFrom(&CrateLogicEntity::sClass)) {
            const auto* crate = static_cast<const CrateLogicEntity*>(owner);
            // Another crate is an obstacle once it rests, is blocked or has bounced. Crates still
            // in their first fall pass through one another.
            if (!crate->m_bResting && !crate->m_bBlocked && !crate->m_bBounced)
                continue;
        }
        if (speed > kRestSpeed) {
            m_bBlocked = true;
            // Cosine of the angle between motion and normal: falling at (0, -0.2, 0) onto a normal
            // of (0, 1, 0) gives -1, a head-on hit. The clamp absorbs rounding.
            const float cosine = std::clamp(
                (m_Velocity.x * normal.x + m_Velocity.y * normal.y + m_Velocity.z * normal.z) / speed, -1.0f, 1.0f);
            // Moving into the object (at least a right angle between the motion and the normal).
            if (cosine <= 0.0f) {
                // Moves up to the point of contact first, so that the bounce starts there.
                m_Position += m_Velocity * hitTime;
                Bounce();
            }
        } else if (other.Position.y < m_Position.y) {
            m_bBlocked = true;
            m_LastObstacle = other.Owner;
            m_Velocity = XVector3{0.0f, 0.0f, 0.0f};
            m_bParachuteOpen = false;
            ReleaseActivity();
        }
    }
    CollisionObjectHandle::EndQuery();
    // A grib touching the crate in this step wins over an explosion, and either wins over falling
    // into the water.
    if (m_bCollectPending && !m_bCollected)
        Collect();
    else if (m_bExplodePending && !m_bDestroyed)
        Explode();
    else if (!m_bSinking && m_Position.y <= WaterLevel())
        StartSinking();
}

// The velocity is kept, so the crate enters the water at its falling speed and SinkingStep eases
// it from there.
void CrateLogicEntity::StartSinking()
{
    m_bSinking = true;
    m_bParachuteOpen = false;
    GetWorldPresentation().CreateEffect("ZNP_WaterSmallSplash", XVector3{m_Position.x, 1.0f, m_Position.z});
}

void CrateLogicEntity::MotionStep()
{
    if (m_bSinking) {
        SinkingStep();
        return;
    }
    // Nothing to move: the crate hangs without gravity, lies on land or stands on an object.
    // Others need not wait for it any longer.
    if (!m_bGravity || m_bResting || m_bBlocked) {
        ReleaseActivity();
        return;
    }
    const XVector3 acceleration{0.0f, Gravity(), 0.0f};
    // The land is tested from the crate's lowest point, not its centre, so the crate doesn't sink
    // in by its radius.
    const XVector3 lowest = m_Position - XVector3{0.0f, m_Radius, 0.0f};
    WorldLandContact contact;
    if (GetWorldLand().Sweep(lowest, m_Velocity, acceleration, kStepMs, &contact)) {
        // Set before Bounce, which clears it again if enough speed is left. The contact's voxel,
        // frame and point must be stored first as well, because Bounce copies them when the crate
        // comes to rest.
        m_bResting = contact.Time <= float(kStepMs);
        m_bParachuteOpen = false;
        m_LandNormal = contact.Normal;
        m_LastContact = contact.Point;
        m_LastVoxel = contact.Voxel;
        m_LastFrame = contact.Frame;
        Bounce();
        // The position isn't advanced in a step that meets land.
        return;
    }
    m_LandNormal = XVector3{0.0f, 0.0f, 0.0f};
    if (m_Position.y <= WaterLevel()) {
        StartSinking();
        return;
    }
    // Moves with the old velocity and then changes it, so a change of speed shows in the next
    // step.
    m_Position += m_Velocity * float(kStepMs);
    // Under the parachute a quarter of the excess speed goes in each step, and gravity is left
    // out: for a chute speed of 0.1, -0.2 becomes -0.175. Below that speed gravity acts as usual.
    if (m_bParachuteOpen && m_Velocity.y < -kChuteSpeed)
        m_Velocity.y += (-kChuteSpeed - m_Velocity.y) * 0.25f;
    else
        m_Velocity += acceleration * float(kStepMs);
    if (!IsFiniteVector(m_Position) || !IsFiniteVector(m_Velocity)) {
        // A value from outside sent it out of every world: it is gone as if sunk.
        m_Position = XVector3{0.0f, WaterLevel() - kSinkDepth - 1.0f, 0.0f};
        m_Velocity = XVector3{0.0f, 0.0f, 0.0f};
        // The new position is already deeper than kSinkDepth, so the next SinkingStep removes the
        // crate.
        StartSinking();
    }
}

// Turns the vertical speed around and shrinks the whole velocity, whatever the slope of the
// surface. If half were kept, (0.1, -0.4, 0) would become (0.05, 0.2, 0). Callers set m_bResting
// or m_bBlocked beforehand to say what was hit.
void CrateLogicEntity::Bounce()
{
    m_bBounced = true;
    m_Velocity.y = -m_Velocity.y;
    m_Velocity = m_Velocity * kBounceKeeps;
    const float speed = Length(m_Velocity);
    if (speed < kRestSpeed) {
        m_Velocity = XVector3{0.0f, 0.0f, 0.0f};
        // Only land gives a contact point to settle on; a crate stopped by an object stays where
        // it is, blocked.
        if (m_bResting) {
            m_SupportVoxel = m_LastVoxel;
            m_SupportFrame = m_LastFrame;
            m_Position = m_LastContact + XVector3{0.0f, m_Radius, 0.0f};
        }
        ReleaseActivity();
        return;
    }
    // Still fast enough to move, so MotionStep must not treat it as settled.
    m_bResting = false;
    m_bBlocked = false;
    // Strength grows from 0 at the rest speed to 1 at twice that speed; one and a half times gives
    // 0.5.
    GetWorldPresentation().PlayImpact(m_Position, std::min(1.0f, (speed - kRestSpeed) / kRestSpeed));
}

void CrateLogicEntity::SinkingStep()
{
    // Draws the speed towards kSinkSpeed from both sides: 40 percent of any excess goes per step,
    // or 60 percent of what is lacking is added. For a sink speed of 0.1, a crate at rest goes to
    // -0.06 and then to -0.084.
    if (m_Velocity.y < -kSinkSpeed)
        m_Velocity.y += (-kSinkSpeed - m_Velocity.y) * 0.4f;
    else
        m_Velocity.y -= std::fabs(-kSinkSpeed - m_Velocity.y) * 0.6f;
    m_Position += m_Velocity * float(kStepMs);
    // A NaN height would fail the depth comparison for ever, so a non-finite position also ends
    // the crate.
    if (WaterLevel() - kSinkDepth > m_Position.y || !IsFiniteVector(m_Position))
        Remove(sSunk);
}

// Judged by the grib whose turn it is, not by the source of the blow. Unlike CanCollect, a missing
// grib or team allows it, so damage outside anyone's turn still counts.
bool CrateLogicEntity::DamageAllowed() const
{
    if (m_TeamDestructible == -1)
        return true;
    const int32_t active = ZNGetActiveGribEntitySlot();
    const GribDataContainer* grib = active >= 0 ? ZNGetGribData(active) : nullptr;
    const TeamDataContainer* team = grib != nullptr ? ZNGetTeamData(grib->m_TeamIndex) : nullptr;
    return team == nullptr || int32_t(team->m_AlliedGroup) == m_TeamDestructible;
}

void CrateLogicEntity::OnExplosion(TaskMessage* message)
{
    const ExplosionMessage* explosion = AsExplosionMessage(message);
    if (explosion == nullptr)
        return;
    const float range = explosion->m_LandDamageRadius;
    const float d = Length(m_Position - explosion->m_DamageEpicentre);
    if (d < range && range > 0.0f && DamageAllowed()) {
        // Falls off evenly to 0 at the edge: with a range of 100, a distance of 25 and a magnitude
        // of 40, the damage is 75 * 40 / 100 = 30.
        const float damage = (range - d) * explosion->m_GribDamageMagnitude / range;
        // Subtracted in 64 bits and clamped, since hit points and damage may both be near the
        // int32 limits.
        m_HitPoints =
            int32_t(std::clamp(int64_t(m_HitPoints) - WholeDamage(damage), int64_t(INT32_MIN), int64_t(INT32_MAX)));
        if (m_HitPoints <= 0 && !m_bDestroyed) {
            Explode();
            // A crate that has blown up is not pushed as well.
            return;
        }
    }
    const float reach = explosion->m_ImpulseRadius;
    const XVector3 away = m_Position - explosion->m_ImpulseEpicentre;
    const float e = Length(away);
    if (e < reach && reach > 0.0f && m_bPushable) {
        const float strength = (reach - e) * explosion->m_ImpulseMagnitude / reach;
        // At the very centre there is no direction away, so the push goes straight up.
        const XVector3 direction = e > 0.0f ? away * (1.0f / e) : XVector3{0.0f, 1.0f, 0.0f};
        const XVector3 velocity = m_Velocity + direction * strength;
        if (IsFiniteVector(velocity)) {
            m_Velocity = velocity;
            // Without this MotionStep would leave a lying crate where it is, in spite of its new
            // velocity.
            m_bResting = false;
        }
    }
}

void CrateLogicEntity::OnDamage(int32_t damage)
{
    if (!DamageAllowed())
        return;
    m_HitPoints = int32_t(std::clamp(int64_t(m_HitPoints) - damage, int64_t(INT32_MIN), int64_t(INT32_MAX)));
    if (m_HitPoints <= 0)
        Explode();
    ReleaseActivity();
}

// Counts down the turns: a crate given 3 blows up at the end of the third. A count of 0 goes to -1
// without passing the test for 0, and so lives on.
void CrateLogicEntity::OnTurnEnded()
{
    m_Showered = 0;
    // -1 lives for ever; so does any count below it that broken data gave (counting on would pass
    // below the smallest number).
    if (m_LifetimeTurns <= -1)
        return;
    --m_LifetimeTurns;
    if (m_LifetimeTurns == 0 && !m_bDestroyed && !m_bCollected)
        Explode();
}

void CrateLogicEntity::OnEarthquake()
{
    // Read at the first earthquake and then kept; while the maximum is 0 it is read again each
    // time.
    if (m_EarthquakeMax == 0.0f) {
        m_EarthquakeMax = ReadWorldFloat("Earthquake.ImpulseMagnitudeMax", 0.0f);
        m_EarthquakeMin = ReadWorldFloat("Earthquake.ImpulseMagnitudeMin", 0.0f);
    }
    // Stretches a number from 0 to 1 over -1 to 1, so 0.25 gives -0.5. The three draws come from
    // the logic random sequence and must keep their order.
    const float a = 2.0f * ZefLogicRandomFloat() - 1.0f;
    const float b = 2.0f * ZefLogicRandomFloat() - 1.0f;
    const float c = ZefLogicRandomFloat();
    const float m = c * (m_EarthquakeMax - m_EarthquakeMin);
    // Replaces the old velocity, which a resting crate has no use for.
    m_Velocity = XVector3{m * a, m * 0.5f, m * b};
    m_bResting = false;
}

void CrateLogicEntity::OnLandChanged()
{
    // A crate resting on land falls again once the voxel beneath it is gone; one without gravity
    // stays where it is.
    if (m_bResting && m_bGravity && !GetWorldLand().IsVoxelPresent(m_SupportVoxel, m_SupportFrame))
        m_bResting = false;
}

void CrateLogicEntity::Explode()
{
    if (m_bDestroyed)
        return;
    // Set before the message goes out: the crate listens to explosions too and would otherwise be
    // damaged by its own.
    m_bDestroyed = true;
    ExplosionMessage explosion(
        m_Position, m_Position - XVector3{0.0f, m_Radius, 0.0f}, m_LandNormal,
        ReadWorldFloat("Crate.GribDamageMagnitude", 0.0f), ReadWorldFloat("Crate.ImpulseMagnitude", 0.0f),
        ReadWorldFloat("Crate.GribDamageRadius", 0.0f), ReadWorldFloat("Crate.LandDamageRadius", 0.0f),
        ReadWorldFloat("Crate.ImpulseRadius", 0.0f), 1000, 0, 0);
    (void)MessageRegistrationService::SendMessage(&explosion); // nobody listening is no failure of the crate
    GetWorldPresentation().CreateEffect("ZNP_ExpiryExplosion", m_Position);
    Remove(sDestroyed);
}

// Clears the resting, blocked and sinking flags, so a crate pulled off the ground or out of the
// water moves freely once let go.
void CrateLogicEntity::AttachToRope(TaskId rope, uint32_t value)
{
    m_Rope = rope;
    m_Velocity = XVector3{0.0f, 0.0f, 0.0f};
    m_RopeState[0] = 0;
    m_RopeState[1] = value;
    m_RopeState[2] = 0;
    m_bResting = false;
    m_bBlocked = false;
    m_bSinking = false;
}

void CrateLogicEntity::RopeStep()
{
    // Failure means the rope no longer holds the crate, which then drops from where it is.
    if (!ConstrainOnRope(m_Rope, &m_Position, &m_Velocity, m_RopeState)) {
        LetGoOfRope(XVector3{0.0f, 0.0f, 0.0f});
        return;
    }
    m_Position.y += 10.0f;
    // On a rope the body is twice as wide, so the crate touches gribs and objects from further
    // off. LetGoOfRope restores the radius.
    m_Collision.SetPositionAndRadius(m_Position, m_Radius * 2.0f);
    CollisionStep();
}

void CrateLogicEntity::LetGoOfRope(const XVector3& velocity)
{
    m_Velocity = IsFiniteVector(velocity) ? velocity : XVector3{0.0f, 0.0f, 0.0f};
    m_Rope = kNoTask;
    m_bResting = false;
    m_bBlocked = false;
    m_bSinking = false;
    // Let go far below the surface, it counts as sunk at once, with no splash or slow descent.
    if (WaterLevel() - kSinkDepth > m_Position.y) {
        Remove(sSunk);
        return;
    }
    m_Collision.SetPositionAndRadius(m_Position, m_Radius);
}

// The handle's address tells which end this is, so callers must pass the handles declared above,
// not copies. The index is written before the report goes out, so that a listener can read which
// crate it concerns.
void CrateLogicEntity::Remove(MessageNameHandle& report)
{
    if (m_Rope != kNoTask && &report == &sDestroyed)
        ZNBroadcastMessage<TaskMessage>(sCrateRopeKill); // the rope lets go of what is gone
    (void)ZNSetDataInt("Crate.Index", m_Index);          // the script's value; absent outside a match
    ZNBroadcastMessage<TaskMessage>(report);
    ReleaseActivity();
    (void)RemoveTask(); // without a task manager there is nothing to remove
}

bool CrateLogicEntity::CollectByMelee(TaskId task)
{
    TaskManager* tasks = ZefGetTaskManager();
    BaseTask* found = tasks != nullptr ? tasks->GetTask(task) : nullptr;
    // The class is checked before the cast, because the id may belong to any task.
    if (found == nullptr || !found->GetClass()->IsDerivedFrom(&CrateLogicEntity::sClass))
        return false;
    static_cast<CrateLogicEntity*>(found)->TouchByGrib(ZNGetActiveGribEntitySlot(), true);
    // True means that the task was a crate, even if the blow changed nothing.
    return true;
}

void CrateLogicEntity::TouchByGrib(int32_t slot, bool byMelee)
{
    if (m_bDestroyed || m_bCollected)
        return;
    // Comes before the slot and team tests, so a statue struck in melee breaks whoever strikes it.
    if (byMelee && m_bStatue) {
        m_bExplodePending = true;
        Explode();
        return;
    }
    if (slot < 0 || slot >= kGribSlotCount || !CanCollect(slot))
        return;
    if (m_bUnexploded) {
        Explode();
        return;
    }
    // Acts at once, unlike CollisionStep, as no collision query is open in this method.
    m_bCollectPending = true;
    m_Collector = slot;
    Collect();
}
