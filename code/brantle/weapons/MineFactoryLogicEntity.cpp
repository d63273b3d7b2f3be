/*
 * Steps the factory through a timed cycle on the weapon clock. StartProduction decides whether a
 * cycle is due and how many mines it gets; Update then runs three timed clips and has PlaceMines
 * drop the mines at the end. HandleMessage only records damage through Hit, and Update later turns
 * that, or high water, into Explode and the removal of the task. Initialise has to run first,
 * because the flood test, blast test, camera and drop height use values it settles.
 */
#include "code/brantle/weapons/MineFactoryLogicEntity.h"

#include "code/brantle/data/access/ZNDataHandle.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/DamageImpulseMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/MineFactoryContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/devtools/NetworkDebugLog.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandMessages.h"
#include "code/brantle/land/LandRequests.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/ZefRandom.h"

#include <algorithm>

ZEF_IMPLEMENT_CLASS(MineFactoryLogicEntity, LogicEntity)

namespace {

MessageNameHandle gMineFactoryDeleted("MineFactory.Deleted", MessageNameHandle::kStatic);
MessageNameHandle gMineFactoryStart("MineFactory.Start", MessageNameHandle::kStatic);
MessageNameHandle gMineFactoryFire("MineFactory.Fire", MessageNameHandle::kStatic);
MessageNameHandle gMineFactoryFireEnd("MineFactory.FireEnd", MessageNameHandle::kStatic);
MessageNameHandle gMineFactoryImpulse("Damage.Impulse", MessageNameHandle::kStatic);

constexpr uint32_t kMineFactoryHitDelay = 100;
const XVector3 kMineFactoryCameraOffset{-8.0f, 45.0f, 0.0f};
const XVector3 kMineFactoryHitCentre{0.0f, 40.0f, 0.0f};
const XVector3 kMineFallVelocity{0.0f, -0.3f, 0.0f};

// Gives null when the lookup fails or the record is of another class, so the cast below is reached
// only for a real T. Callers have to cope with null.
template <class T> const T* MineFactoryRecord(const char* name)
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer(name, &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&T::sClass))
        return nullptr;
    return static_cast<const T*>(record);
}

void SpawnMineFactoryPiece(uint16_t id, TaskId landscape, const char* piece, const XVector3& at)
{
    LandSpawnPieceMessage spawn(id, piece, at, XVector3{0.0f, 0.0f, 0.0f}, 0, 0);
    (void)ZefSendTaskMessage(&spawn, landscape, false); // refused: that part of the factory is not solid
}

} // namespace

const MineFactoryContainer* MineFactoryLogicEntity::Tuning()
{
    return MineFactoryRecord<MineFactoryContainer>("kMineFactoryData");
}

float MineFactoryLogicEntity::Water() const
{
    // Far below the land, so without water the flood test in Update fails and ChooseDropPoint
    // takes a land hit as dry.
    float level = -1.0e30f;
    static ZNDataHandle sWaterLevel("Water.Level"); // every step: found by name once
    (void)sWaterLevel.GetFloat(&level);             // no water: nothing floods
    return level;
}

ZefResult MineFactoryLogicEntity::HandleMessage(TaskMessage* message)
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
        return LogicEntity::HandleMessage(message);
    }
    if (ZNIsInterestMessage(message, m_ExplosionInterest)) {
        const ExplosionMessage* explosion = AsExplosionMessage(message);
        if (explosion != nullptr && !m_bExploding && !m_bHit) {
            // The blast counts when its epicentre is closer than its land radius plus 40 to the
            // point 40 above the foot: a radius of 60 reaches just under 100. Squares are compared
            // to save a root.
            const float reach = explosion->GetLandDamageRadius() + 40.0f;
            const XVector3 centre = m_Position + kMineFactoryHitCentre;
            if (centre.DistanceSquared(explosion->m_DamageEpicentre) < reach * reach)
                Hit();
        }
        return S_OK;
    }
    const int16_t impulse = gMineFactoryImpulse.GetId(false);
    if (impulse != -1 && id == uint16_t(impulse)) {
        const auto* blow = ZefMessageAs<DamageImpulseMessage>(message);
        if (blow != nullptr && !m_bExploding && !m_bHit && blow->m_Damage >= 1)
            Hit();
        return S_OK;
    }
    return LogicEntity::HandleMessage(message);
}

// Lights a fuse instead of exploding inside the message handler. A hit at 5000 sets 5100, and the
// first Update after that time explodes. Callers test m_bHit first, so a second blow cannot push
// the time back.
void MineFactoryLogicEntity::Hit()
{
    m_bHit = true;
    m_HitTime = WeaponNow() + kMineFactoryHitDelay;
}

void MineFactoryLogicEntity::Initialise()
{
    TrajectorySweep(m_Position, XVector3{0.0f, -1.0f, 0.0f}, XVector3{0.0f, 0.0f, 0.0f}, 1000, true, 0, 0);
    LandCollisionQuery& query = GetLandCollisionQuery();
    if (query.IsHit(1000)) {
        m_Position = query.HitPoint;
        if (!query.NormalValid)
            ComputeLandContactNormal();
        const XVector3 normal = query.ContactNormal;
        // A normal of length 0 cannot be scaled to unit length, so m_Up then stays straight up.
        const float length = normal.Length();
        if (length > 0.0f)
            m_Up = normal * (1.0f / length);
    }
    m_State = kIdle;
    (void)ZNRegisterInterest(this, "Explosion", &m_ExplosionInterest); // logged; then no blast reaches it
    PostWeaponInt(WeaponMsg::LogicEntityCreated, int32_t(GetTaskId()));
    const MineFactoryContainer* tuning = Tuning();
    // Starts full, so with 3 the first two requests only count down and the third may start a
    // cycle.
    m_TurnCountdown = tuning != nullptr ? tuning->m_NumTurnsInactive : 0;
    ZN_NET_LOG_VECTOR("Mine Factory Collision meshes at ", m_Position, true);
    if (LandscapeLogicEntity* landscape = GetLandscape()) {
        uint16_t spawnId = 0;
        if (GetLandMessageId(gMsgLandSpawnPiece, &spawnId)) {
            SpawnMineFactoryPiece(spawnId, landscape->GetTaskId(), "MineFacCollisionSmall", m_Position);
            SpawnMineFactoryPiece(spawnId, landscape->GetTaskId(), "MineFacCollisionBig", m_Position);
        }
    }
    m_CameraTarget = m_Position + kMineFactoryCameraOffset;
    m_SpawnPoint = m_Position + kMineFactoryHitCentre;
    const PayloadWeaponPropertiesContainer* mine =
        MineFactoryRecord<PayloadWeaponPropertiesContainer>("kWeaponLandmine");
    // ChooseDropPoint keeps at least this distance on both level axes, so a mine is aimed outside
    // its arming radius from the chosen Grib, with 20 to spare.
    m_MineClearance = (mine != nullptr ? mine->m_ArmingRadius : 0.0f) + 20.0f;
    m_DropHeightBase = GetLandscapeState().ExtentMaximum.y;
    // The logic times its cycle by the clips' stored lengths, with or without a display.
    m_StartDuration = WeaponStoredClipMs("MineFactory", "MineFactoryStart");
    m_FireDuration = WeaponStoredClipMs("MineFactory", "MineFactoryFireStart");
    m_FireEndDuration = WeaponStoredClipMs("MineFactory", "MineFactoryFireEnd");
}

void MineFactoryLogicEntity::CleanUp()
{
    m_Activity.Reset();
    m_ExplosionInterest.Reset();
    PostWeaponInt(gMineFactoryDeleted, int32_t(GetTaskId()));
}

void MineFactoryLogicEntity::StartProduction()
{
    if (--m_TurnCountdown > 0)
        return;
    const MineFactoryContainer* tuning = Tuning();
    if (tuning == nullptr)
        return; // no tuning: nothing to top up to
    // Compared as 8-bit values, as the tuning holds them.
    const uint8_t live = uint8_t(ZNGetPayloadCount());
    const uint8_t wanted = tuning->m_NumMineActivation;
    if (live >= wanted)
        return; // the countdown stays at or below 0, so the next request tests again
    if (ZefFailed(ZNRegisterActiveObject("Mine Factory", __FILE__, __LINE__, &m_Activity)))
        m_Activity.Reset(); // no registry: nothing to hold the turn open with
    m_State = kStarting;
    // Missing mines beyond five are left for a later cycle: 8 wanted and 1 live leaves 7, of which
    // 5 are placed. The test above keeps the difference positive.
    m_MinesToPlace = std::min<uint32_t>(uint32_t(wanted - live), kMostMinesPerCycle);
    m_TurnCountdown = tuning->m_NumTurnsInactive;
}

int32_t MineFactoryLogicEntity::Update(uint32_t)
{
    if (IsWeaponGameOver())
        return 20;
    const uint32_t now = WeaponNow();
    // Water needs no hit and no delay: with the foot at 100 a level of 110 is still dry and 111
    // explodes. Either cause ends the update here, so a running cycle goes no further.
    if ((m_bHit && now > m_HitTime && !m_bExploding) || Water() > m_Position.y + 10.0f) {
        Explode();
        (void)RemoveTask(); // fails only when the task is already on its way out
        return 20;
    }
    switch (m_State) {
    // An update moves at most one state on. A start clip of 2000 begun at 10000 ends on the first
    // update after 12000.
    case kStarting:
        GetWeaponWorld().StartSimpleCamera("MineFactoryCamera", GetTaskId());
        PostWeaponMessage(gMineFactoryStart);
        m_StateTimer = now + m_StartDuration;
        m_State = kStartClip;
        break;
    case kStartClip:
        if (now > m_StateTimer) {
            PostWeaponMessage(gMineFactoryFire);
            m_StateTimer = now + m_FireDuration;
            m_State = kFireClip;
        }
        break;
    case kFireClip:
        if (now > m_StateTimer) {
            // Only the look of the launch: one effect per mine at the spout. The mines themselves
            // are made in kPlacing and fall from above the land.
            for (uint32_t i = 0; i < m_MinesToPlace; ++i)
                GetWeaponWorld().CreateEffect("ZNP_LandMineUpShot", m_SpawnPoint, 0.0f);
            m_State = kFireEndClip;
            PostWeaponMessage(gMineFactoryFireEnd);
            m_StateTimer = now + m_FireEndDuration;
        }
        break;
    case kFireEndClip:
        if (now > m_StateTimer)
            m_State = kPlacing;
        break;
    case kPlacing:
        // PlaceMines reads the count, so it is cleared afterwards, and the active object is let go
        // only once the mines have been asked for.
        PlaceMines();
        m_MinesToPlace = 0;
        m_StateTimer = 0;
        m_Activity.Reset();
        m_State = kIdle;
        break;
    default:
        break;
    }
    return 20;
}

void MineFactoryLogicEntity::Explode()
{
    // Set before the message goes out, since the factory itself listens for explosions and would
    // otherwise count its own blast as a hit.
    m_bExploding = true;
    const MineFactoryContainer* tuning = Tuning();
    ZN_NET_LOG_VECTOR("MineFactoryLogicEntity::Explode", m_Position, true);
    if (tuning != nullptr) {
        ExplosionMessage explosion(m_Position, m_Position - XVector3{0.0f, 5.0f, 0.0f}, m_Up, tuning->m_DamageMagnitude,
                                   tuning->m_ImpulseMagnitude, tuning->m_GribDamageRadius, tuning->m_LandDamageRadius,
                                   tuning->m_ImpulseRadius, 1000, 0, 0);
        (void)MessageRegistrationService::SendMessage(&explosion); // nobody listening is no failure of the factory
    }
    GetWeaponWorld().CreateEffect("ZNP_Explosion_MineMachine", m_Position, 0.0f);
    GetWeaponWorld().PlaySoundAt("ExplosionLarge", m_Position);
}

bool MineFactoryLogicEntity::ChooseGrib(XVector3* position) const
{
    // Bounded: with no active Grib at all the mine is given up rather than drawn for ever.
    for (uint32_t draw = 0; draw < kGribDraws; ++draw) {
        // The low four bits pick one of 16 slots, and an empty or inactive slot costs a draw. With
        // 4 slots active each draw misses three times in four, so all 16 miss about once in a
        // hundred.
        const GribDataContainer* grib = ZNGetGribData(int32_t(ZefLogicRandom() & 15));
        if (grib != nullptr && grib->GetActive()) {
            *position = grib->GetPosition();
            return true;
        }
    }
    return false;
}

XVector3 MineFactoryLogicEntity::ChooseDropPoint(const XVector3& grib) const
{
    const LandscapeState& land = GetLandscapeState();
    const float fall = (land.ExtentMaximum.y - land.ExtentMinimum.y) / 1000.0f;
    const float water = Water();
    XVector3 drop = grib;
    for (uint32_t attempt = 0; attempt < kDropAttempts; ++attempt) {
        const float r1 = ZefLogicRandomFloat();
        const float r2 = ZefLogicRandomFloat();
        // Shifts by up to 60 either way from the last attempt's point, not from the Grib, so
        // retries wander on.
        drop.x += (r1 - 0.5f) * 120.0f;
        drop.z += (r2 - 0.5f) * 120.0f;
        drop.y = m_DropHeightBase + 10.0f;
        // Pushes the point further out on the side it is already on, so it ends at least the
        // clearance away on this axis. With a Grib at 100 and a clearance of 70, 115 becomes 185
        // and 90 becomes 20.
        drop.x += drop.x < grib.x ? -m_MineClearance : m_MineClearance;
        drop.z += drop.z < grib.z ? -m_MineClearance : m_MineClearance;
        TrajectorySweep(drop, XVector3{0.0f, -fall, 0.0f}, XVector3{0.0f, 0.0f, 0.0f}, 1000, true, 0, 0);
        const LandCollisionQuery& query = GetLandCollisionQuery();
        if (query.IsHit(1000) && water < query.HitPoint.y)
            break;
    }
    // After five failed attempts the last point is used as it is, so the mine still falls, perhaps
    // into water.
    return drop;
}

void MineFactoryLogicEntity::PlaceMines()
{
    for (uint32_t i = 0; i < m_MinesToPlace; ++i) {
        // Each mine draws its own Grib, so one Grib may get several. A failed draw ends the loop
        // and the remaining mines are dropped from the cycle, as Update clears the count.
        XVector3 grib;
        if (!ChooseGrib(&grib))
            return; // nobody to drop mines beside
        const XVector3 drop = ChooseDropPoint(grib);
        ZN_NET_LOG_VECTOR("MineFactoryLogicEntity::PlaceMines", drop, true);
        ZNCreateFallingMine(drop, drop, kMineFallVelocity);
    }
}
