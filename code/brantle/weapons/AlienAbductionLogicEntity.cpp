/*
 * Runs the abduction as a timed state machine in Update, from SetUp to the task's removal. SetUp
 * places the saucer over the target and gathers the Gribs it can see, nearest first, in
 * m_Candidates; if there are none it goes straight to the failure state. Beaming moves entries one
 * by one from m_Candidates to m_Lifted, LiftStep carries them to the saucer, and after the beam
 * closes SpitOutGrib drops them in the same order. m_State says which step runs and m_Timer when a
 * timed one ends. The picture, m_Graphic, is optional and is tested before each use.
 */
#include "code/brantle/weapons/AlienAbductionLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/DamageImpulseMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/weapons/AlienAbductionPresentation.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(AlienAbductionLogicEntity, LogicEntity)

namespace {

MessageNameHandle gAbductionEfmvStart("EFMV.Start", MessageNameHandle::kStatic);
MessageNameHandle gAbductionEfmvEnd("EFMV.End", MessageNameHandle::kStatic);
MessageNameHandle gAbductionStopSceneCam("Camera.StopFollowingSceneCam", MessageNameHandle::kStatic);
MessageNameHandle gAbductionDeleteEffect("Particle.DelGraphicalEmitter", MessageNameHandle::kStatic);

constexpr uint32_t kAbductionGribCategory = 0x1;
constexpr uint32_t kAbductionSkippedFlags = kGribInBubble | kGribNailed;
constexpr int32_t kAbductionOverrideOn = 0x80;
// -129 is ~0x80, the complement of the value above, so the two must change together.
constexpr int32_t kAbductionOverrideOff = -129;
constexpr uint32_t kAbductionDroppedFlags = 0x0440; // abductee, and the next fall takes no damage
// A squared distance: a Grib less than 5 units from the saucer has arrived.
constexpr float kAbductionArrivalSquared = 25.0f;
constexpr float kAbductionDropSpeed = 0.28f;
constexpr const char* kAbductionCamera = "AlienAbductionCamera";
constexpr const char* kAbductionBeamUpLoop = "BeamUpLoop";

// The loop's stored length, the same with or without a display.
uint32_t AbductionBeamUpLoopMs()
{
    return WeaponGribClipMs(kAbductionBeamUpLoop);
}

void AbductionOverride(int32_t grib, int32_t value)
{
    const int16_t id = WeaponMsg::OverridePhysics.GetId(true);
    if (id == -1)
        return;
    IntMessage message(uint16_t(id), value);
    (void)GetWeaponWorld().SendMessageToGrib(grib, &message); // a Grib gone takes nothing
}

// The lift speed in world units per tick: the saucer's height over the average height scales the
// normal speed, limited to the maximum, then raised to the normal speed. A computation that gives
// no usable speed (a zero or missing average height with the saucer at 0, zero speeds) keeps 1.0,
// so every Gribs still reaches the saucer.
float AbductionLiftSpeed(float saucerHeight)
{
    const float average = ZNDataFloatOr("Abduction.AverageHeight", 0.0f);
    const float normal = ZNDataFloatOr("Abduction.NormalSpeed", 0.0f);
    const float maximum = ZNDataFloatOr("Abduction.MaxSpeed", 0.0f);
    // With an average of 100, a normal speed of 2 and a maximum of 5, a height of 400 gives 8, cut
    // to 5, and a height of 50 gives 1, raised to 2. With an average of 0 the division is avoided
    // and the height's sign picks maximum or normal.
    float speed = average != 0.0f ? saucerHeight / average * normal : (saucerHeight > 0.0f ? maximum : normal);
    if (speed > maximum)
        speed = maximum;
    else if (speed < normal)
        speed = normal;
    return speed > 0.0f && std::isfinite(speed) ? speed : 1.0f;
}

} // namespace

AlienAbductionLogicEntity::~AlienAbductionLogicEntity() = default;

ZefResult AlienAbductionLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        SetUp();
        return S_OK;
    }
    if (id == kMsgCleanUp)
        CleanUp();
    return LogicEntity::HandleMessage(message);
}

void AlienAbductionLogicEntity::SetUp()
{
    PostWeaponInt(WeaponMsg::LogicEntityCreated, static_cast<int32_t>(GetTaskId())); // the picture exists after this
    m_BeamUpLoopLength = AbductionBeamUpLoopMs();
    m_SaucerPosition = XVector3{0.0f, 0.0f, 0.0f};
    m_LiftSpeed = 1.0f;
    m_State = kSettingUp;
    if (ZefFailed(ZNRegisterActiveObject("Abduction", __FILE__, __LINE__, &m_Registration)))
        m_Registration.Reset();                                // no registry: nothing to hold the turn open with
    (void)ZNGetDataVector("Airstrike.TargetPoint", &m_Target); // no target published: the origin
    (void)ZNSetDataVector("Payload.Target", m_Target);         // read by the cursor and the cameras only
    // The saucer's position must be complete before the lift speed, which uses its height, and
    // before GatherCandidates, which measures and sweeps from it. With a land height of 300 and an
    // extra height of 50 it hovers at 350 over the target.
    m_SaucerPosition = m_Target;
    m_SaucerPosition.y = ZNDataFloatOr("Land.MaxHeight", 0.0f) + ZNDataFloatOr("Abduction.ExtraHeight", 0.0f);
    m_LiftSpeed = AbductionLiftSpeed(m_SaucerPosition.y);
    if (m_Graphic != nullptr)
        m_Graphic->SetPosition(m_SaucerPosition);
    // From here m_Target is the saucer's position, while Payload.Target keeps the chosen point
    // written earlier.
    m_Target = m_SaucerPosition;
    if (m_Graphic != nullptr)
        m_Graphic->FollowSaucerCamera();
    GatherCandidates();
    const uint32_t now = WeaponNow();
    if (!m_Candidates.empty()) {
        m_State = kArriving;
        m_Timer = now + kArrivalMs;
        if (m_Graphic != nullptr)
            m_Graphic->StartArrival();
    } else {
        m_State = kFailed;
        m_Timer = now + kFailureMs;
        if (m_Graphic != nullptr)
            m_Graphic->StartFailure();
    }
    (void)ZNSetDataInt("EFMV.Active", 1); // read by the flow and the rules only
    PostWeaponMessage(gAbductionEfmvStart);
}

// Runs before the base class cleans up, and ends the turn's hold, the EFMV flag and the scene
// camera whichever state the task had reached.
void AlienAbductionLogicEntity::CleanUp()
{
    m_Registration.Reset();
    (void)ZNSetDataInt("EFMV.Active", 0); // read by the flow and the rules only
    PostWeaponMessage(gAbductionStopSceneCam);
    PostWeaponMessage(gAbductionEfmvEnd);
}

void AlienAbductionLogicEntity::GatherCandidates()
{
    // Compared below with a squared distance and not squared itself: a value of 10000 reaches 100
    // units.
    const float reach = ZNDataFloatOr("Abduction.AreaOfEffect", 0.0f);
    for (int32_t slot = 0; slot < int32_t(kGribSlots); ++slot) {
        const GribDataContainer* grib = ZNGetGribData(slot);
        if (grib == nullptr || !grib->GetActive() || (grib->GetFlags() & kAbductionSkippedFlags) != 0)
            continue;
        const XVector3 position = grib->GetPosition();
        // Height is left out of the reach test, so a Grib on a peak and one in a valley are judged
        // alike; the sort key further down does include height.
        const float dx = m_SaucerPosition.x - position.x;
        const float dz = m_SaucerPosition.z - position.z;
        if (!(dx * dx + dz * dz < reach))
            continue;
        // Only a Grib the saucer sees: the first thing on the line to it is a sphere, not land.
        if (!SweepSegment(m_SaucerPosition, position - m_SaucerPosition, kAbductionGribCategory, 0) ||
            GetLandCollisionQuery().HitIsObject == 0)
            continue;
        AddGribToAbducteeList(slot, (position - m_SaucerPosition).LengthSquared(), position);
    }
}

void AlienAbductionLogicEntity::AddGribToAbducteeList(int32_t grib, float key, const XVector3& position)
{
    AlienAbductee entry;
    entry.Grib = grib;
    entry.DistanceKey = key;
    entry.Position = position;
    auto at = m_Candidates.begin();
    // Stops at the first larger key, so equal distances keep the order they were added in: a 9 put
    // into 4, 9, 16 goes after the existing 9. The front is the nearest Grib and is lifted first.
    while (at != m_Candidates.end() && !(at->DistanceKey > key))
        ++at;
    m_Candidates.insert(at, entry);
}

int32_t AlienAbductionLogicEntity::Update(uint32_t timeMs)
{
    // Strictly later: a timer set to the current time passes on a later update, not in this one.
    const bool passed = m_Timer < timeMs;
    switch (m_State) {
    case kArriving:
        if (passed)
            StartBeaming(timeMs);
        break;
    case kBeamingUp: {
        LiftStep(timeMs);
        // Each next Grib leaves the ground once the one before it is far enough up; bounded by the list.
        while (m_State == kBeamingUp && !m_Candidates.empty()) {
            const GribDataContainer* front = ZNGetGribData(m_Candidates.front().Grib);
            const GribDataContainer* last = m_Lifted.empty() ? nullptr : ZNGetGribData(m_Lifted.back().Grib);
            // With a gap of 20, a front Grib at height 10 waits while the last one is at 25 and
            // goes once that one is above 30. A missing record on either side does not hold the
            // queue up.
            if (front != nullptr && last != nullptr &&
                !(front->GetPosition().y + ZNDataFloatOr("Abduction.DistanceBetweenGribs", 0.0f) <
                  last->GetPosition().y))
                break;
            ReleaseCandidate(timeMs);
        }
        break;
    }
    case kClosingBeam:
        if (passed) {
            m_State = kSpittingOut;
            if (m_Graphic != nullptr)
                m_Graphic->PlayHoldLoop();
            m_Timer = timeMs;
        }
        break;
    case kSpittingOut:
        if (passed) {
            if (SpitOutGrib()) {
                m_Timer = timeMs + kSpitIntervalMs;
            } else {
                StartLeaving(timeMs);
                if (m_Graphic != nullptr)
                    m_Graphic->FollowSaucerCamera();
            }
        }
        break;
    case kLeaving:
    case kFailed:
        if (passed) {
            m_State = kFinished;
            (void)RemoveTask(); // without a task manager there is nothing to remove
        }
        break;
    default:
        break;
    }
    return 20;
}

void AlienAbductionLogicEntity::StartLeaving(uint32_t now)
{
    m_State = kLeaving;
    if (m_Graphic != nullptr)
        m_Graphic->StartLeaving();
    m_Timer = now + kLeavingMs;
}

void AlienAbductionLogicEntity::StartBeaming(uint32_t now)
{
    // Drops dead or missing Gribs from the front until a live one leads. They have not been held
    // yet, so nothing needs undoing; a dead one further back is dealt with by ReleaseCandidate
    // when its turn comes.
    while (!m_Candidates.empty()) {
        const GribDataContainer* grib = ZNGetGribData(m_Candidates.front().Grib);
        if (grib != nullptr && grib->GetEnergy() != 0)
            break;
        m_Candidates.erase(m_Candidates.begin());
    }
    if (m_Candidates.empty()) {
        StartLeaving(now);
        return;
    }
    if (m_Graphic != nullptr)
        m_Graphic->PlayBeamLoop();
    m_State = kBeamingUp;
    if (const GribDataContainer* first = ZNGetGribData(m_Candidates.front().Grib))
        if (ZNParticleEffects* effects = ZNGetParticleEffects())
            m_GroundEffect =
                effects->CreateParticleEffect(first->GetPosition(), "ZNP_Alien_ABD_Grnd_Effect", GetTaskId());
    // All candidates are held now and not at their own lift, so those still waiting on the ground
    // are held while others rise.
    for (size_t i = 0; i < m_Candidates.size(); ++i) {
        const int32_t slot = m_Candidates[i].Grib;
        AbductionOverride(slot, kAbductionOverrideOn);
        {
            WeaponGribEdit edit(slot);
            if (GribDataContainer* grib = edit.Get())
                grib->SetFlags(grib->GetFlags() | kGribHeldByAbduction);
        }
        if (i == 0) {
            m_FollowedGrib = slot;
            FollowGribCamera();
        }
    }
    ReleaseCandidate(now);
}

void AlienAbductionLogicEntity::FollowGribCamera()
{
    PostWeaponMessage(gAbductionStopSceneCam);
    GetWeaponWorld().StartSimpleCamera(kAbductionCamera, GetTaskId());
}

void AlienAbductionLogicEntity::ReleaseCandidate(uint32_t now)
{
    if (m_Candidates.empty())
        return;
    AlienAbductee entry = m_Candidates.front();
    m_Candidates.erase(m_Candidates.begin());
    const GribDataContainer* grib = ZNGetGribData(entry.Grib);
    if (grib != nullptr && grib->GetEnergy() != 0) {
        entry.LoopEnd = now + AbductionBeamUpLoopMs();
        GetWeaponWorld().SetGribAnimation(entry.Grib, kAbductionBeamUpLoop, 0.0f, 1.0f);
        m_Lifted.push_back(entry);
        return;
    }
    // A Grib that died before its turn stays on the ground, its hold released.
    AbductionOverride(entry.Grib, kAbductionOverrideOff);
    WeaponGribEdit edit(entry.Grib);
    if (GribDataContainer* held = edit.Get())
        held->SetFlags(held->GetFlags() & ~uint32_t(kGribHeldByAbduction));
}

void AlienAbductionLogicEntity::LiftStep(uint32_t now)
{
    const int32_t active = GetActiveGribSlot();
    // Stays true for an empty m_Lifted, so the beam also closes when the candidates all died
    // before their turn.
    bool allArrived = true;
    for (AlienAbductee& entry : m_Lifted) {
        if (entry.Arrived)
            continue;
        WeaponGribEdit edit(entry.Grib);
        GribDataContainer* grib = edit.Get();
        if (grib == nullptr) {
            entry.Arrived = true; // nothing left to lift
            continue;
        }
        XVector3 d = m_SaucerPosition - grib->GetPosition();
        const float distanceSquared = d.LengthSquared();
        if (distanceSquared < kAbductionArrivalSquared) {
            GetWeaponWorld().SetGribHideFlags(entry.Grib, 1);
            if (entry.Grib == active)
                PostWeaponMessage(WeaponMsg::HeldHide);
            // Each hidden Grib is parked at its own height, slot 3 being 3 units above the saucer,
            // so no two share a point.
            grib->SetPosition(XVector3{m_SaucerPosition.x, m_SaucerPosition.y + float(entry.Grib), m_SaucerPosition.z});
            entry.Arrived = true;
            continue;
        }
        allArrived = false;
        // Never past the saucer: a step longer than the way left would swing about it for ever.
        const float distance = std::sqrt(distanceSquared);
        d.Normalise();
        // A speed of 8 with 6 units left moves 6, and the next step finds the Grib arrived.
        grib->SetPosition(grib->GetPosition() + d * (m_LiftSpeed < distance ? m_LiftSpeed : distance));
        if (now > entry.LoopEnd) {
            entry.LoopEnd = now + m_BeamUpLoopLength;
            entry.LoopRestart = 0;
            GetWeaponWorld().SetGribAnimation(entry.Grib, kAbductionBeamUpLoop, 0.0f, 1.0f);
        } else {
            // Here now is not past LoopEnd, so the unsigned difference cannot wrap. It is the time
            // left in seconds: an end of 5000 at time 4200 gives 0.8.
            GetWeaponWorld().SetGribAnimation(entry.Grib, kAbductionBeamUpLoop, float(entry.LoopEnd - now) * 0.001f,
                                              1.0f);
        }
    }
    // An arrival in this pass leaves allArrived true, so the beam closes in the same step as the
    // last arrival.
    if (m_Candidates.empty() && allArrived)
        CloseBeam(now);
}

void AlienAbductionLogicEntity::CloseBeam(uint32_t now)
{
    m_State = kClosingBeam;
    if (m_Graphic != nullptr) {
        m_Graphic->CloseBeam();
        m_Graphic->FollowSaucerCamera();
    }
    m_Timer = now + kCloseBeamMs + kOpenDoorsMs + kViolateMs - 250;
    // 0 means no ground effect; clearing the handle afterwards keeps it from being deleted twice.
    if (m_GroundEffect != 0)
        PostWeaponInt(gAbductionDeleteEffect, static_cast<int32_t>(m_GroundEffect));
    m_GroundEffect = 0;
}

// Takes one Grib per call, first lifted first, and returns false when none is left, which Update
// takes as the signal to leave.
bool AlienAbductionLogicEntity::SpitOutGrib()
{
    if (m_Lifted.empty())
        return false;
    const AlienAbductee entry = m_Lifted.front();
    m_Lifted.erase(m_Lifted.begin());
    WeaponWorld& world = GetWeaponWorld();
    // -2 is ~1, the complement of the flag LiftStep sets on arrival.
    world.SetGribHideFlags(entry.Grib, -2);
    world.SetGribAnimation(entry.Grib, kAbductionBeamUpLoop, 0.0f, 0.0f);
    AbductionOverride(entry.Grib, kAbductionOverrideOff);
    XVector3 v = entry.Position - m_SaucerPosition;
    // Both draws come before the record is opened, so the random sequence advances by two even
    // when the Grib is gone. A draw from 0 to 1 shifts the aim by -40 to 40.
    const float r1 = ZefLogicRandomFloat();
    const float r2 = ZefLogicRandomFloat();
    v.x += 80.0f * r1 - 40.0f;
    v.z += 80.0f * r2 - 40.0f;
    // Normalising before scaling makes the launch speed 0.28 whatever the distance: (0, -300, 400)
    // becomes (0, -0.168, 0.224).
    v.Normalise();
    v *= kAbductionDropSpeed;
    world.EndGribActing(entry.Grib);
    int32_t damage = 0;
    {
        WeaponGribEdit edit(entry.Grib);
        if (GribDataContainer* grib = edit.Get()) {
            grib->SetFlags((grib->GetFlags() & ~uint32_t(kGribHeldByAbduction)) | kAbductionDroppedFlags);
            grib->SetPosition(m_SaucerPosition);
            grib->SetVelocity(v);
            grib->SetPoisonRate(0);
            // Integer half of the energy left: 75 gives 37 and 1 gives 0. Without a record the
            // damage stays 0.
            damage = int32_t(grib->GetEnergy()) / 2;
        }
    }
    // Delivered once the record is committed, as the Grib reads and writes its own record.
    const int16_t id = WeaponMsg::DamageImpulse.GetId(true);
    if (id != -1) {
        DamageImpulseMessage blow(uint16_t(id), damage, XVector3{0.0f, 0.0f, 0.0f}, 0.0f, m_SaucerPosition, 1, true, 0,
                                  0);
        (void)world.SendMessageToGrib(entry.Grib, &blow); // a Grib gone takes no damage
    }
    if (entry.Grib == m_FollowedGrib)
        FollowGribCamera();
    return true;
}

XVector3 AlienAbductionLogicEntity::GetCameraLookAt() const
{
    const GribDataContainer* grib = m_FollowedGrib >= 0 ? ZNGetGribData(m_FollowedGrib) : nullptr;
    const XVector3 position = grib != nullptr ? grib->GetPosition() : m_SaucerPosition;
    return position + XVector3{0.0f, 10.0f, 0.0f};
}

XVector3 AlienAbductionLogicEntity::GetCameraPosition() const
{
    const XVector3 overview{m_SaucerPosition.x, ZNDataFloatOr("Land.MaxHeight", 0.0f), m_SaucerPosition.z + 200.0f};
    const GribDataContainer* grib = m_FollowedGrib >= 0 ? ZNGetGribData(m_FollowedGrib) : nullptr;
    if (m_State != kBeamingUp || grib == nullptr)
        return overview;
    const XVector3 head = grib->GetPosition() + XVector3{0.0f, 10.0f, 0.0f};
    XVector3 camera = grib->GetPosition() + XVector3{0.0f, 60.0f, 50.0f};
    // A hit between head and camera pulls the camera in to the hit point, so it does not look from
    // behind the obstacle.
    if (SweepSegment(head, camera - head, 0, 0))
        camera = GetLandCollisionQuery().HitPoint;
    // Within 10 units of the head the close view is given up for the overview: the free offset (0,
    // 50, 50) has a squared length of 5000 and stays, while a hit 8 units away gives 64 and does
    // not.
    return (camera - head).LengthSquared() > 100.0f ? camera : overview;
}
