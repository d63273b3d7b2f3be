/*
 * Moves Gribs between pads of one group with a small state machine that each pad steps in Update.
 * Initialise finds the pad's place and enters it in gPads, the shared list through which pads
 * find, rest and release one another. The pad that is stepped on drives the whole journey: it
 * picks the destination, pulls the Grib in, moves it across and then puts both pads to rest, while
 * the chosen pad only waits. Messages make resting pads ready again when a turn ends and set off
 * explosions, and the removal of an exploded pad is put off until no journey uses it.
 */
#include "code/brantle/weapons/TelepadLogicEntity.h"

#include "code/brantle/data/access/ZNDataHandle.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/DamageImpulseMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/devtools/NetworkDebugLog.h"
#include "code/brantle/grib/ZNGribLogicEntity.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandMessages.h"
#include "code/brantle/land/LandRequests.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/ZefRandom.h"

#include <algorithm>
#include <cmath>
#include <vector>

ZEF_IMPLEMENT_CLASS(TelepadLogicEntity, LogicEntity)

namespace {

// Raw pointers, not owned. A pad enters at the end of its placement and leaves in CleanUp or,
// failing that, in the destructor. The order matters, because a random number is turned into an
// index here.
std::vector<TelepadLogicEntity*> gPads;

MessageNameHandle gTelepadDeleted("Telepad.Deleted", MessageNameHandle::kStatic);
MessageNameHandle gTelepadLogicEntityRopeKill("NinjaRope.Kill", MessageNameHandle::kStatic);
MessageNameHandle gTelepadLogicEntityJetpackKill("Jetpack.Kill", MessageNameHandle::kStatic);

// The centre of the trigger sphere above the pad's foot, and also the point a vanishing Grib is
// pulled towards.
const XVector3 kSphereOffset{0.0f, 7.0f, 0.0f};
constexpr uint32_t kPlacementTries = 40;
// A destination draw that keeps finding the wrong pads gives up (the pad then takes itself).
constexpr uint32_t kDrawLimit = 10000;
constexpr uint32_t kPilingLimit = 64;

// A slot without data counts as dead, so callers need no null check of their own.
bool IsDeadGrib(const GribDataContainer* grib)
{
    return grib == nullptr || grib->GetPhysicsState() == kGPS_DeathThroes || grib->GetPhysicsState() == kGPS_DrownFloat;
}

void SendIntToTask(MessageNameHandle& name, int32_t value, TaskId task)
{
    const int16_t id = name.GetId(true);
    if (id == -1 || task == kNoTask)
        return;
    IntMessage message(uint16_t(id), value);
    (void)ZefSendTaskMessage(&message, task, false); // a Grib that has gone is not held
}

} // namespace

// The task is looked up again on each call, so a Grib whose task has gone gives -1. The cast of a
// null task is null too, which covers a missing task manager.
int32_t WeaponGribSlotOfTask(TaskId task)
{
    const int32_t slot = ZNGetGribSlotOfTask(task);
    if (slot >= 0 || task == kNoTask)
        return slot;
    const TaskManager* tasks = ZefGetTaskManager();
    const auto* grib = dynamic_cast<const ZNGribLogicEntity*>(tasks != nullptr ? tasks->GetTask(task) : nullptr);
    return grib != nullptr ? grib->GetGribIndex() : -1;
}

// CleanUp has normally taken the pad out already and this erase then finds nothing; it matters for
// a pad destroyed without that message.
TelepadLogicEntity::~TelepadLogicEntity()
{
    gPads.erase(std::remove(gPads.begin(), gPads.end(), this), gPads.end());
}

uint32_t TelepadLogicEntity::GetPadCount()
{
    return uint32_t(gPads.size());
}

TelepadLogicEntity* TelepadLogicEntity::GetPad(uint32_t index)
{
    return index < gPads.size() ? gPads[index] : nullptr;
}

void TelepadLogicEntity::Setup(const XVector3& position, int32_t groupKey, bool ground)
{
    m_Position = position;
    m_GroupKey = groupKey;
    m_bGround = ground;
}

// Without a water level the result stays at -1.0e30, below any pad, so the comparisons with it
// come out dry.
float TelepadLogicEntity::Water() const
{
    static ZNDataHandle sWaterLevel("Water.Level"); // asked every step: found by name once
    float level = -1.0e30f;
    (void)sWaterLevel.GetFloat(&level); // no water: nothing sinks
    return level;
}

ZefResult TelepadLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    // The base class goes first, and if it fails the pad is neither placed nor listed. Clean-up
    // runs the other way round, the pad before its base.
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
        if (explosion != nullptr && !m_bExploded) {
            // The test is made from a point 5 above the pad's foot with 5 added to the land damage
            // radius: a radius of 35 reaches 40, compared as 1600 against the squared distance. A
            // further blast before the pad goes off starts the 100 ms again.
            const float reach = explosion->GetLandDamageRadius() + 5.0f;
            const XVector3 centre = m_Position + XVector3{0.0f, 5.0f, 0.0f};
            if (centre.DistanceSquared(explosion->m_DamageEpicentre) < reach * reach) {
                m_bExplosionPending = true;
                m_ExplosionTime = WeaponNow() + 100;
            }
        }
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_ImpulseInterest)) {
        const auto* blow = ZefMessageAs<DamageImpulseMessage>(message);
        if (blow != nullptr)
            ZN_NET_LOG("TelepadLogicEntity::HandleDamageImpulseMessage");
        if (blow != nullptr && !m_bExploded && blow->m_Magnitude > 0.0f)
            Explode();
        return S_OK;
    }
    // Only a resting pad wakes. A pad in kChosen or in the middle of a journey keeps its state
    // when the turn ends, and is woken by a later turn end once it has rested. The message still
    // goes on to the base class.
    if (ZNIsInterestMessage(message, m_TurnEndedInterest) && m_State == kResting) {
        m_State = kReady;
        m_bAppeared = false;
    }
    return LogicEntity::HandleMessage(message);
}

// Sweeps straight down at constant speed, so the depth searched is fall times steps: 0.5 with 1000
// steps looks 500 down. The result sits in the shared collision query and must be copied out
// before another sweep. On a miss the output is left untouched.
bool TelepadLogicEntity::Ground(const XVector3& from, float fall, uint32_t steps, XVector3* ground) const
{
    TrajectorySweep(from, XVector3{0.0f, -fall, 0.0f}, XVector3{0.0f, 0.0f, 0.0f}, steps, true, 0, 0);
    const LandCollisionQuery& query = GetLandCollisionQuery();
    if (!query.IsHit(steps))
        return false;
    *ground = query.HitPoint;
    return true;
}

void TelepadLogicEntity::Initialise()
{
    (void)ZNRegisterInterest(this, "Explosion", &m_ExplosionInterest);            // logged; no blast then
    (void)ZNRegisterInterest(this, "Damage.Impulse", &m_ImpulseInterest);         // as above
    (void)ZNRegisterInterest(this, "GameLogic.Turn.Ended", &m_TurnEndedInterest); // as above
    m_Sphere.CreateAt(m_Position + kSphereOffset, 2.0f, 0x8000, 1);
    m_Sphere.SetOwner(GetTaskId());
    bool placed = true;
    // A pad to be dropped keeps its given position when no ground is found and still counts as
    // placed; only the random search can fail.
    if (m_bGround) {
        XVector3 ground;
        if (Ground(m_Position, 0.5f, 1000, &ground))
            m_Position = ground;
    } else {
        placed = RandomPlacement();
    }
    // The sphere was created at the position from before placement, so it has to follow the pad to
    // its final one.
    m_Sphere.SetPositionAndRadius(m_Position + kSphereOffset, 2.0f);
    // A pad without a place is listed as well, but as kDead, which the destination draw and Update
    // both pass over.
    gPads.push_back(this);
    if (!placed) {
        m_State = kDead;
    } else {
        ZN_NET_LOG_VECTOR("Telepad Collision mesh at ", m_Position, true);
        if (LandscapeLogicEntity* landscape = GetLandscape()) {
            uint16_t spawnId = 0;
            (void)GetLandMessageId(gMsgLandSpawnPiece, &spawnId); // unregistered: no solid pad
            LandSpawnPieceMessage spawn(spawnId, "TelepadCollision", m_Position, XVector3{0.0f, 0.0f, 0.0f}, 0, 0);
            (void)ZefSendTaskMessage(&spawn, landscape->GetTaskId(), false); // refused: the pad is not solid
        }
    }
    PostWeaponInt(WeaponMsg::LogicEntityCreated, int32_t(GetTaskId()));
}

// Tries up to 40 random points and takes the first that is dry, far enough from the other pads and
// flat enough. Returns false, with m_Position unchanged, when there is none. Each try draws x and
// then z from the logic generator, so changing the number or order of tries shifts the later
// random results.
bool TelepadLogicEntity::RandomPlacement()
{
    const LandscapeState& land = GetLandscapeState();
    const XVector3 low = land.BuildMinimum, high = land.BuildMaximum;
    const float water = Water();
    const float fall = (high.y - low.y) / 2000.0f;
    if (!(fall > 0.0f))
        return false; // no land to stand on
    for (uint32_t i = 0; i < kPlacementTries; ++i) {
        XVector3 candidate{low.x + (high.x - low.x) * ZefLogicRandomFloat(), high.y + 100.0f,
                           low.z + (high.z - low.z) * ZefLogicRandomFloat()};
        XVector3 ground;
        if (!Ground(candidate, fall, 2000, &ground) || ground.y <= water)
            continue;
        // A squared distance that shrinks with each try, so that crowded land can still take a
        // pad: 140000 at first, about 374 units apart, and 62000 at the 40th try, about 249.
        const float spacing = 140000.0f - 2000.0f * float(i);
        bool near = false;
        for (const TelepadLogicEntity* pad : gPads)
            near = near || (pad != this && pad->m_Position.DistanceSquared(ground) < spacing);
        if (near)
            continue;
        // Flatness is probed at four points 20 out along x and z. One may fail by having no
        // ground, being under water or lying more than 12 above or below the middle; two failures
        // reject the place.
        static const XVector3 kCorners[4] = {{-20, 0, 20}, {20, 0, 20}, {-20, 0, -20}, {20, 0, -20}};
        int failing = 0;
        for (const XVector3& corner : kCorners) {
            XVector3 foot;
            const XVector3 top = ground + corner + XVector3{0.0f, 100.0f, 0.0f};
            if (!Ground(top, fall, 2000, &foot) || foot.y <= water || std::fabs(foot.y - ground.y) > 12.0f)
                ++failing;
        }
        if (failing <= 1) {
            m_Position = ground;
            return true;
        }
    }
    return false;
}

// Other pads may hold this one as their destination. Clearing those pointers keeps them from
// dangling, and a journey under way then ends at its own starting pad, since Update reads a null
// destination as the pad itself.
void TelepadLogicEntity::CleanUp()
{
    ZN_NET_LOG("TelepadLogicEntity::Cleanup");
    m_State = kDead;
    m_Sphere.Release();
    PostWeaponInt(gTelepadDeleted, int32_t(GetTaskId()));
    for (TelepadLogicEntity* pad : gPads)
        if (pad->m_Destination == this)
            pad->m_Destination = nullptr;
    gPads.erase(std::remove(gPads.begin(), gPads.end(), this), gPads.end());
    m_ExplosionInterest.Reset();
    m_ImpulseInterest.Reset();
    m_TurnEndedInterest.Reset();
}

int32_t TelepadLogicEntity::Update(uint32_t)
{
    // A dead pad asks for no more updates, while the end of the game merely halts the pad where it
    // stands, even in mid-journey.
    if (IsWeaponGameOver() || m_State == kDead)
        return m_State == kDead ? kTaskNoMoreUpdates : 20;
    const uint32_t now = WeaponNow();
    const int32_t slot = m_Grib != kNoTask ? WeaponGribSlotOfTask(m_Grib) : -1;
    switch (m_State) {
    case kReady: {
        // Looks at one overlapping object per update and closes the query before anything else may
        // start one. An object that is no living Grib leaves the pad ready.
        m_Sphere.BeginOverlapQuery();
        const uint16_t object = CollisionObjectHandle::NextQueryResult();
        CollisionObjectHandle::EndQuery();
        if (object != kNoCollisionObject) {
            const TaskId owner = CollisionManagerService::GetObject(object).Owner;
            const int32_t gribSlot = WeaponGribSlotOfTask(owner);
            if (gribSlot >= 0 && !IsDeadGrib(ZNGetGribData(gribSlot))) {
                // The Grib must be stored before the two calls below, which animate it and change
                // its physics through m_Grib.
                m_Grib = owner;
                m_PhaseTime = now + WeaponGribClipMs("TelepadVanish");
                m_State = kVanishing;
                ChooseDestination();
                PrepareGrib();
            }
        }
        // Water is checked in this state only. If a Grib was taken in this same update, Explode
        // marks the pad but leaves its removal until the journey is over.
        if (Water() > m_Position.y)
            Explode();
        break;
    }
    case kVanishing: {
        WeaponGribEdit edit(slot);
        GribDataContainer* grib = edit.Get();
        if (grib == nullptr) {
            Rest();
            break;
        }
        // With the velocity held at zero, each update closes 8% of the remaining distance to the
        // sphere's centre. After 10 updates about 43% of it is left (0.92 to the 10th), so the
        // Grib glides in and slows down.
        grib->SetVelocity(XVector3{0.0f, 0.0f, 0.0f});
        const XVector3 d = (m_Position + kSphereOffset) - grib->GetPosition();
        if (d.LengthSquared() > 0.0f)
            grib->SetPosition(grib->GetPosition() + d * 0.08f);
        // Fires 500 ms before the vanish clip ends: a clip of 1200 ms moves the Grib just after
        // 700 ms. The signed difference stays right when the millisecond counter wraps, which a
        // plain comparison of the two times would not.
        if (int32_t(now - (m_PhaseTime - 500)) > 0) {
            const TelepadLogicEntity* destination = m_Destination != nullptr ? m_Destination : this;
            const XVector3 to = destination->m_Position;
            grib->SetPosition(XVector3{to.x, destination->ArrivalHeight() + 5.0f, to.z});
            m_PhaseTime = now + 450;
            m_bAppeared = false;
            m_State = kAppearing;
        }
        break;
    }
    case kAppearing:
        // Two waits share m_PhaseTime: first the 450 ms after the move, then the length of the
        // appear clip. m_bAppeared tells which one is running.
        if (!m_bAppeared) {
            if (int32_t(now - m_PhaseTime) > 0) {
                m_bAppeared = true;
                ZNPlayGribAnimation(m_Grib, "TelepadAppear");
                const TelepadLogicEntity* destination = m_Destination != nullptr ? m_Destination : this;
                GetWeaponWorld().CreateEffect("ZNP_Teleport", destination->m_Position, 0.0f);
                m_PhaseTime = now + WeaponGribClipMs("TelepadAppear");
            }
        } else if (int32_t(now - m_PhaseTime) > 0) {
            // Undoes the kOverrideOn sent by PrepareGrib. It goes out only after the appear clip,
            // so the Grib stays under the override until then.
            SendIntToTask(WeaponMsg::OverridePhysics, kOverrideOff, m_Grib);
            if (m_Destination != nullptr && m_Destination != this)
                m_Destination->Rest();
            Rest();
        }
        break;
    default:
        break;
    }
    if (m_bExplosionPending && int32_t(now - m_ExplosionTime) > 0)
        Explode();
    // Catches a pad that exploded during a journey, which Explode could not remove. Once it rests,
    // no Grib depends on it.
    if (m_bExploded && (m_State == kReady || m_State == kResting))
        Remove();
    return 20;
}

// Picks among the group's other living pads, resting ones included, and falls back to this pad.
// Drawing from the whole list and rejecting misfits gives each candidate the same chance, but uses
// a varying count of logic random numbers.
void TelepadLogicEntity::ChooseDestination()
{
    m_Destination = this;
    uint32_t others = 0;
    for (const TelepadLogicEntity* pad : gPads)
        others += pad != this && pad->m_GroupKey == m_GroupKey && pad->m_State != kDead ? 1 : 0;
    // Counting first spares a lone pad up to 10000 useless draws.
    if (others > 0) {
        for (uint32_t draw = 0; draw < kDrawLimit && !gPads.empty(); ++draw) {
            TelepadLogicEntity* pad = gPads[ZefLogicRandom() % gPads.size()];
            if (pad != this && pad->m_GroupKey == m_GroupKey && pad->m_State != kDead) {
                m_Destination = pad;
                break;
            }
        }
    }
    GetWeaponWorld().CreateEffect("ZNP_Teleport", m_Position, 0.0f);
    // Resting the group's other pads stops them from taking a Grib until the turn ends. The chosen
    // pad is marked afterwards because Rest would overwrite kChosen.
    for (TelepadLogicEntity* pad : gPads)
        if (pad != this && pad->m_GroupKey == m_GroupKey && pad->m_State != kDead)
            pad->Rest();
    if (m_Destination != this)
        m_Destination->m_State = kChosen;
    ZNPlayGribAnimation(m_Grib, "TelepadVanish");
}

void TelepadLogicEntity::PrepareGrib()
{
    const int32_t slot = WeaponGribSlotOfTask(m_Grib);
    {
        // The inner block closes the edit of the Grib's data before the override message is sent
        // to the Grib below.
        WeaponGribEdit edit(slot);
        GribDataContainer* grib = edit.Get();
        if (grib == nullptr)
            return;
        const uint32_t override = grib->GetPhysicsOverride();
        if (override & 8u)
            PostWeaponMessage(gTelepadLogicEntityRopeKill);
        if (override & 1u)
            PostWeaponMessage(gTelepadLogicEntityJetpackKill);
        if (override & 2u)
            PostWeaponInt(WeaponMsg::ParachuteKill, -1);
        if (grib->GetFlags() & 0x20u)
            grib->SetFlags(grib->GetFlags() & ~0x30u);
    }
    ZN_NET_LOG_INT("TelepadLogicEntity::SetupGribPhysicsForTeleport", slot, true);
    SendIntToTask(WeaponMsg::OverridePhysics, kOverrideOn, m_Grib);
}

// Finds the height at which a Grib can appear over the pad. The sweep starts 800 above and goes 1
// per step for 1000 steps, so it meets whatever covers the pad first and reaches 200 below it.
// With no hit the search goes on from the 800.
float TelepadLogicEntity::ArrivalHeight() const
{
    XVector3 point = m_Position + XVector3{0.0f, 800.0f, 0.0f};
    XVector3 top;
    if (Ground(point, 1.0f, 1000, &top))
        point = top;
    CollisionObjectHandle probe;
    probe.CreateAt(point, 10.0f, 1, 3097);
    probe.SetOwner(GetTaskId());
    // Gribs and objects piled on the pad: the arrival goes on top of them, a bounded number of times.
    for (uint32_t i = 0; i < kPilingLimit && probe.IsValid(); ++i) {
        probe.BeginOverlapQuery();
        const uint16_t object = CollisionObjectHandle::NextQueryResult();
        CollisionObjectHandle::EndQuery();
        if (object == kNoCollisionObject)
            break;
        const CollisionObject& found = CollisionManagerService::GetObject(object);
        // Lifts the probe clear of the object found and tests again: an object at height 50 with
        // radius 8 puts it at 50 + 16 + 10 = 76. The probe's underside is then at 66, above the
        // object's top at 58.
        point.y = found.Position.y + 2.0f * found.Radius + 10.0f;
        probe.SetPosition(point);
    }
    probe.Release();
    return point.y;
}

void TelepadLogicEntity::Explode()
{
    GetWeaponWorld().CreateEffect("ZNP_Explosion_Teleporter", m_Position, 0.0f);
    // Set before the blast is sent, because this pad listens for explosions too and must not take
    // its own as a new one.
    m_bExploded = true;
    m_bExplosionPending = false;
    ExplosionMessage explosion(m_Position, m_Position - XVector3{0.0f, 8.0f, 0.0f}, XVector3{0.0f, 1.0f, 0.0f}, 20.0f,
                               0.5f, 35.0f, 35.0f, 35.0f, 1000, 0, 0);
    (void)MessageRegistrationService::SendMessage(&explosion); // nobody listening is no failure of the pad
    // In the other living states a journey still needs this pad, as its driver or its destination,
    // so Update removes it after it has rested.
    if (m_State == kReady || m_State == kResting)
        Remove();
}

// Also called by one pad on another. Only the end of a turn leads from here back to kReady.
void TelepadLogicEntity::Rest()
{
    m_State = kResting;
    m_Grib = kNoTask;
    m_Destination = nullptr;
}

void TelepadLogicEntity::Remove()
{
    // Marked dead at once, so that other pads stop choosing it while it is still in gPads waiting
    // for its clean-up.
    m_State = kDead;
    (void)RemoveTask(); // fails only when the task is already on its way out
}
