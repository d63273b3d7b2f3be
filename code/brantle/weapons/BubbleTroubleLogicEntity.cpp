/*
 * Tests the ground for a bubble machine, launches the bubble and then runs it until it ends. A
 * fire press goes through PlacementTest to a relayed callback that reaches Launch, which creates
 * the world object, fills it through Setup and closes the shot. From then on Update moves the
 * bubble and marks the Gribs in its inner sphere, while turn ends, explosions and knocks arrive as
 * messages. Those paths share m_Lifetime: at zero the capture and the countdown stop. Setup must
 * precede adding the task, because Initialise builds the collision objects from its position.
 */
#include "code/brantle/weapons/BubbleTroubleLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/weapons/GirderKitLogicEntity.h"
#include "code/brantle/weapons/TelepadLogicEntity.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/XMatrix3.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/scene/graph/ZefEulerToMatrix.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(BubbleTroubleUtilityLogicEntity, LogicEntity)
ZEF_IMPLEMENT_CLASS(BubbleTroubleLogicEntity, LogicEntity)

namespace {

// Has to match the name the utility registers for m_CallbackInterest, or the relayed message would
// not lead to Launch.
MessageNameHandle gLaunchCallback("Weapon.LaunchPayload.Callback", MessageNameHandle::kStatic);
MessageNameHandle gPayloadLaunched("Payload.Launched", MessageNameHandle::kStatic);
MessageNameHandle gBubbleCreated("Bubble.Created", MessageNameHandle::kStatic);
MessageNameHandle gBubbleDeleted("Bubble.Deleted", MessageNameHandle::kStatic);

// The cosine of 45 degrees, precomputed: the steepest ground a machine stands on.
constexpr float kFlatEnough = 0.70710677f;
constexpr uint32_t kBubbleTroubleLogicEntityObjectMask = 3135;

// The local offset (x across, z along the facing direction) turned by the heading.
XVector3 Turned(const XVector3& local, float heading)
{
    // At a quarter turn s is 1 and c is 0, so a local (0, 0, 26) becomes (26, 0, 0). The height
    // passes through unturned.
    float s = 0.0f, c = 0.0f;
    ZefDetSinCos(heading, s, c);
    return XVector3{local.x * c + local.z * s, local.y, -local.x * s + local.z * c};
}

bool Free(const XVector3& centre, float radius)
{
    CollisionObjectHandle probe;
    probe.CreateAt(centre, radius, 0, kBubbleTroubleLogicEntityObjectMask);
    bool free = true;
    if (probe.IsValid()) {
        probe.BeginOverlapQuery();
        free = CollisionObjectHandle::NextQueryResult() == kNoCollisionObject;
        CollisionObjectHandle::EndQuery();
    }
    probe.Release();
    return free;
}

} // namespace

bool BubbleMachinePlaceable(const XVector3& position, float heading, float waterLevel, XVector3* groundNormal)
{
    // The centre comes first, then the corners of a square of side 20 whose middle lies 26 ahead
    // of the Grib. kRing below and the free-space test rely on this order.
    static const XVector3 kSamples[5] = {{0, 0, 26}, {-10, 0, 36}, {10, 0, 36}, {-10, 0, 16}, {10, 0, 16}};
    const float top = position.y + 35.0f;
    const float depth = top - waterLevel;
    // The sweep's length from the data: a Grib below the water, or far above it, is refused.
    if (!(depth > 25.0f) || depth > 1.0e6f)
        return false;
    // The sweep falls one unit per step without acceleration, so the step count is also the
    // distance and the sweep ends at the water. With the Grib at 100 and water at 0 it takes 135
    // steps, and land lying only under water counts as no hit.
    const uint32_t steps = uint32_t(depth);
    XVector3 hits[5], normals[5];
    for (int i = 0; i < 5; ++i) {
        const XVector3 sample = position + Turned(kSamples[i], heading);
        TrajectorySweep(XVector3{sample.x, top, sample.z}, XVector3{0.0f, -1.0f, 0.0f}, XVector3{0.0f, 0.0f, 0.0f},
                        steps, true, 0, 0);
        const LandCollisionQuery& query = GetLandCollisionQuery();
        // Ground level with the Grib is met around step 35, so a hit by step 25 means land about
        // 10 or more above its position.
        if (!query.IsHit(steps) || query.HitStep <= 25)
            return false;
        hits[i] = query.HitPoint;
        normals[i] = WeaponUnit(GetLandContactNormal());
        if (normals[i].y < kFlatEnough)
            return false;
    }
    // The centre (0) with each pair of neighbouring corners, corners in order round the square.
    static const int kRing[4] = {1, 2, 4, 3};
    XVector3 sum{0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        const XVector3& a = hits[kRing[i]];
        // The ring 1, 2, 4, 3 walks along the square's sides. In plain order 2 would pair with 3
        // across the diagonal through the centre, and on level ground that cross product is zero.
        const XVector3& b = hits[kRing[(i + 1) % 4]];
        XVector3 n = WeaponUnit(XVector3::Cross(b - hits[0], a - hits[0]));
        // Makes the normal point up whichever way the triangle is wound, so the slope test and the
        // sum stay valid.
        if (n.y < 0.0f)
            n = -n;
        if (n.y < kFlatEnough)
            return false;
        sum = sum + n;
    }
    const XVector3 n = WeaponUnit(sum);
    if (n.y < kFlatEnough)
        return false;
    // Each contact normal may lean at most about 45.6 degrees from the mean, which refuses rough
    // spots that the wider triangles smooth over.
    for (const XVector3& normal : normals)
        if (XVector3::Dot(normal, n) < 0.7f)
            return false;
    // Raised by its own radius along the normal, the sphere rests on the centre hit instead of
    // reaching into level ground.
    if (!Free(hits[0] + n * 16.0f, 16.0f))
        return false;
    if (groundNormal != nullptr)
        *groundNormal = n;
    return true;
}

ZefResult BubbleTroubleUtilityLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        (void)ZNRegisterInterest(this, "Weapon.Delete", &m_DeleteInterest);                   // logged
        (void)ZNRegisterInterest(this, "Input.FirePressed", &m_FireInterest);                 // logged
        (void)ZNRegisterInterest(this, "Weapon.LaunchPayload.Callback", &m_CallbackInterest); // logged
        m_bPlaced = false;
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        m_DeleteInterest.Reset();
        m_FireInterest.Reset();
        m_CallbackInterest.Reset();
    } else if (ZNIsInterestMessage(message, m_FireInterest)) {
        // A failed test changes nothing, so the player can move and press again; a passed one
        // latches m_bPlaced and later presses are ignored.
        if (PlacementTest()) {
            PostWeaponMessage(WeaponMsg::PlayFireAnim);
            SetActiveTeamWeaponDelay(kInventoryId, 1);
            // An unsigned value in the bank: its 32 bits as they stand (0 when absent).
            ZefPtr<XDataResource> launchDelay;
            uint32_t delay = 0;
            // A negative value wraps to a huge one, for example -1 to 4294967295, and is then
            // caught by the cut to 60000.
            if (ZefSucceeded(ZNGetDataResource("Bubble.LaunchDelay", &launchDelay)) && launchDelay)
                delay = uint32_t(launchDelay->GetInt());
            if (delay > 60000u)
                delay = 60000u; // a hostile bank does not hold the shot open for ever
            if (RelayWeaponMessage(gLaunchCallback, WeaponNow() + delay) == 0)
                Launch(); // no relay: at once
        }
    } else if (ZNIsInterestMessage(message, m_CallbackInterest)) {
        Launch();
    } else if (ZNIsInterestMessage(message, m_DeleteInterest)) {
        (void)RemoveTask(); // fails only when the task is already on its way out
    }
    return LogicEntity::HandleMessage(message);
}

// Succeeds at most once per utility, and only for an active Grib in the ambulatory state.
// m_bPlaced is set only after the ground has passed.
bool BubbleTroubleUtilityLogicEntity::PlacementTest()
{
    if (m_bPlaced)
        return false;
    const GribDataContainer* grib = ReadActiveGribRecord();
    if (grib == nullptr || grib->GetPhysicsState() != kGPS_Ambulatory)
        return false;
    if (!BubbleMachinePlaceable(grib->GetPosition(), grib->GetOrientation().y,
                                ZNDataFiniteFloatOr("Water.Level", 0.0f)))
        return false;
    m_bPlaced = true;
    return true;
}

void BubbleTroubleUtilityLogicEntity::Launch()
{
    // The record is read again here, so the bubble starts from where the Grib stands after the
    // delay, not where it stood at the press.
    const GribDataContainer* grib = ReadActiveGribRecord();
    if (grib == nullptr)
        return;
    const XVector3 o = grib->GetOrientation();
    const float heading = o.y;
    XMatrix3 rotation;
    ZefEulerToMatrix(o, kRotateOrderXYZ, rotation);
    // The matrix rows are the turned axes. For an unturned Grib the third is (0, 0, 1) and the
    // second (0, 1, 0), so the start velocity is (0, -0.02, 0.02): forward and down.
    const XVector3 third{rotation.m[2][0], rotation.m[2][1], rotation.m[2][2]};
    const XVector3 second{rotation.m[1][0], rotation.m[1][1], rotation.m[1][2]};
    auto* bubble = static_cast<BubbleTroubleLogicEntity*>(BubbleTroubleLogicEntity::sClass.CreateInstance());
    ZefPtr<BubbleTroubleLogicEntity> hold(bubble);
    // The offset turns with the heading alone, while the velocity follows the full orientation.
    // The added 1.3439035 radians are about 77 degrees.
    bubble->Setup(grib->GetPosition() + Turned(XVector3{-1.931f, 8.071f, 12.459f}, heading),
                  XVector3{0.0f, heading + 1.3439035f, 0.0f}, (third - second) * 0.02f);
    (void)ZNAddWorldObject(bubble); // refused: no bubble, the shot still ends
    PostWeaponMessage(gPayloadLaunched);
    PostWeaponMessage(WeaponMsg::DecrementInventory);
    PostWeaponMessage(WeaponMsg::WeaponDelete);
}

void BubbleTroubleLogicEntity::Setup(const XVector3& position, const XVector3& orientation, const XVector3& velocity)
{
    m_Position = position;
    m_Orientation = orientation;
    m_Velocity = velocity;
}

float BubbleTroubleLogicEntity::GetRadiusSquared() const
{
    // Read from the data at each call, so a changed radius applies at once; the default 30 gives
    // 900, ready to compare with a squared distance.
    const float r = ZNDataFiniteFloatOr("Bubble.Radius", 30.0f);
    return r * r;
}

ZefResult BubbleTroubleLogicEntity::HandleMessage(TaskMessage* message)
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
    if (ZNIsInterestMessage(message, m_TurnEndedInterest)) {
        // A lifetime of 3 ends the bubble at the third turn end. The check for a positive value
        // keeps turn ends after a release from counting below zero.
        if (m_Lifetime > 0 && --m_Lifetime == 0) {
            m_Shell.Release();
            m_Inner.Release();
            ReleaseGribs();
            (void)RemoveTask(); // fails only when the task is already on its way out
        }
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_ExplosionInterest)) {
        Damage(message);
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_ImpulseInterest)) {
        // A blow counts only while the bubble can still hold Gribs; a "Bubble.Hit" below counts
        // regardless.
        if (m_Lifetime > 0)
            ++m_Bounces;
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_HitInterest)) {
        ++m_Bounces;
        return S_OK;
    }
    return LogicEntity::HandleMessage(message);
}

void BubbleTroubleLogicEntity::Initialise()
{
    (void)ZNRegisterInterest(this, "Weapon.Delete", &m_DeleteInterest);           // logged
    (void)ZNRegisterInterest(this, "GameLogic.Turn.Ended", &m_TurnEndedInterest); // logged
    (void)ZNRegisterInterest(this, "Explosion", &m_ExplosionInterest);            // logged
    (void)ZNRegisterInterest(this, "Damage.Impulse", &m_ImpulseInterest);         // logged
    (void)ZNRegisterInterest(this, "Bubble.Hit", &m_HitInterest);                 // logged
    m_bStuck = false;
    m_Health = ZNDataFiniteFloatOr("Bubble.Health", 50.0f);
    int32_t lifetime = 3;
    (void)ZNGetDataInt("Bubble.Lifetime", &lifetime); // no value: three turns
    // A zero or negative value becomes one turn, because a lifetime of zero means an already
    // released bubble.
    m_Lifetime = lifetime > 0 ? lifetime : 1;
    const float radius = ZNDataFiniteFloatOr("Bubble.Radius", 30.0f);
    m_HoldPoint = m_Position + XVector3{0.0f, ZNDataFiniteFloatOr("Bubble.OffsetY", 20.0f), 0.0f};
    m_Body.CreateAt(m_Position, 9.0f, 16, 3135);
    // The owner id is what lets an overlap result be traced back to its task, as Capture does for
    // Gribs.
    m_Body.SetOwner(GetTaskId());
    // With the default radius of 30 the shell is 36 wide in radius and the inner sphere 10. A Grib
    // therefore has to be well inside before it is captured.
    m_Shell.CreateAt(m_HoldPoint, radius * 1.2f, 4096, 9);
    m_Shell.SetOwner(GetTaskId());
    m_Inner.CreateAt(m_HoldPoint, radius - 20.0f > 0.0f ? radius - 20.0f : 0.0f, 0x4000, 1);
    m_Inner.SetOwner(GetTaskId());
    for (uint8_t& inside : m_Inside)
        inside = 0;
    PostWeaponInt(gBubbleCreated, int32_t(GetTaskId()));
    PostWeaponInt(WeaponMsg::LogicEntityCreated, int32_t(GetTaskId()));
}

void BubbleTroubleLogicEntity::CleanUp()
{
    // Covers a task removed by some other route: the Gribs still lose their flag, and
    // "Bubble.Deleted" is not posted a second time after an earlier release.
    if (!m_bReleased)
        ReleaseGribs();
    m_Body.Release();
    m_Shell.Release();
    m_Inner.Release();
    m_DeleteInterest.Reset();
    m_TurnEndedInterest.Reset();
    m_ExplosionInterest.Reset();
    m_ImpulseInterest.Reset();
    m_HitInterest.Reset();
}

int32_t BubbleTroubleLogicEntity::Update(uint32_t)
{
    if (IsWeaponGameOver())
        return 20;
    // The signed difference keeps the comparison right when the millisecond clock wraps. Sinking
    // ends the bubble at the next update, a burst only once its delay has passed.
    if (m_bSunk || (m_bBurst && int32_t(WeaponNow() - m_BurstTime) > 0)) {
        ReleaseGribs();
        (void)RemoveTask(); // as above
        return kTaskNoMoreUpdates;
    }
    // Motion advances by the same 20 that Update returns, so the two values have to change
    // together.
    Motion();
    if (m_Lifetime > 0)
        Capture();
    return 20;
}

void BubbleTroubleLogicEntity::Motion()
{
    if (m_bStuck)
        return;
    const XVector3 a{
        0.0f, ZNDataFiniteFloatOr("Gravity", -0.0005f) * ZNDataFiniteFloatOr("Low.Gravity.Multiplier", 1.0f), 0.0f};
    // The path of the coming step is tested before anything moves, so a bubble that would hit land
    // stays where it was. Its velocity is kept, and it goes on with it when freed.
    TrajectorySweep(m_Position, m_Velocity, a, 20, true, 0, 0);
    if (GetLandCollisionQuery().IsHit(20)) {
        m_bStuck = true;
        return;
    }
    // Without a water level the fallback is so low that the bubble does not sink.
    if (m_Position.y <= ZNDataFiniteFloatOr("Water.Level", -1.0e30f)) {
        m_bSunk = true;
        return;
    }
    // The position uses the old velocity, then the velocity changes. With the default gravity a
    // fall of -0.02 moves the bubble 0.4 down and becomes -0.03.
    m_Position = m_Position + m_Velocity * 20.0f;
    m_Velocity = m_Velocity + a * 20.0f;
    m_HoldPoint = m_Position + XVector3{0.0f, ZNDataFiniteFloatOr("Bubble.OffsetY", 20.0f), 0.0f};
    m_Body.SetPosition(m_Position + XVector3{0.0f, 10.0f, 0.0f});
    // The shell and the inner sphere are released when the lifetime runs out, so they are moved
    // only before that.
    if (m_Lifetime > 0) {
        m_Shell.SetPosition(m_HoldPoint);
        m_Inner.SetPosition(m_HoldPoint);
    }
}

void BubbleTroubleLogicEntity::Damage(const TaskMessage* message)
{
    const ExplosionMessage* explosion = AsExplosionMessage(message);
    if (explosion == nullptr)
        return;
    // Done before the distance tests, so even a far explosion frees the bubble; the next Motion
    // sticks it again if land is still in its way.
    m_bStuck = false;
    if (m_bBurst)
        return;
    const XVector3 d = explosion->m_DamageEpicentre;
    const float radius = ZNDataFiniteFloatOr("Bubble.Radius", 30.0f);
    // While the bubble is whole, only an explosion centred within its radius of the hold point can
    // hurt it.
    if (m_Lifetime > 0 && d.DistanceSquared(m_HoldPoint) > radius * radius)
        return;
    const float c = std::sqrt(d.DistanceSquared(m_Position));
    const float r = explosion->GetLandDamageRadius();
    // Requiring c below r also refuses a radius of zero, which the division below could not take.
    if (c > explosion->GetImpulseRadius() + 10.0f || !(c < r))
        return;
    // Damage falls off linearly and is rounded up. With r 40, c 10 and magnitude 50 it is 37.5, so
    // 38 is taken and a health of 50 drops to 12.
    m_Health -= std::ceil((r - c) * explosion->GetGribDamageMagnitude() / r);
    if (m_Health <= 0.0f) {
        m_Health = 0.0f;
        m_bBurst = true;
        m_BurstTime = WeaponNow() + 3000;
    }
}

void BubbleTroubleLogicEntity::ReleaseGribs()
{
    m_bReleased = true;
    // Zero stops Capture from setting the flags again after they are cleared below.
    m_Lifetime = 0;
    PostWeaponInt(gBubbleDeleted, int32_t(GetTaskId()));
    for (uint32_t slot = 0; slot < kGribSlots; ++slot) {
        if (m_Inside[slot] == 0)
            continue;
        WeaponGribEdit edit{int32_t(slot)};
        if (GribDataContainer* grib = edit.Get())
            grib->SetFlags(grib->GetFlags() & ~kInBubbleFlag);
        m_Inside[slot] = 0;
    }
}

void BubbleTroubleLogicEntity::Capture()
{
    // Back to the default category each time; the last lines change it again only if the active
    // Grib is inside.
    m_Shell.SetCategory(4096);
    uint8_t now[kGribSlots] = {};
    m_Inner.BeginOverlapQuery();
    // Object ids have 16 bits, so this bound covers every possible id and still ends the loop if
    // the query does not.
    for (uint32_t i = 0; i < 0x10000u; ++i) {
        const uint16_t object = CollisionObjectHandle::NextQueryResult();
        if (object == kNoCollisionObject)
            break;
        const int32_t slot = WeaponGribSlotOfTask(CollisionManagerService::GetObject(object).Owner);
        if (slot >= 0 && uint32_t(slot) < kGribSlots)
            now[slot] = 1;
    }
    CollisionObjectHandle::EndQuery();
    for (uint32_t slot = 0; slot < kGribSlots; ++slot) {
        if (m_Inside[slot] == 0 && now[slot] == 0)
            continue;
        WeaponGribEdit edit{int32_t(slot)};
        GribDataContainer* grib = edit.Get();
        if (grib == nullptr) {
            now[slot] = 0; // a slot without data is skipped
            continue;
        }
        // The flag is written on every pass for a Grib inside and cleared once for one that has
        // left; the other bits are kept.
        const uint32_t flags = grib->GetFlags() & ~kInBubbleFlag;
        grib->SetFlags(now[slot] != 0 ? flags | kInBubbleFlag : flags);
    }
    // Runs after the flag loop, which still needs the previous m_Inside to find the Gribs that
    // left. Each arrival or departure adds one bounce.
    for (uint32_t slot = 0; slot < kGribSlots; ++slot) {
        m_Bounces += m_Inside[slot] != now[slot] ? 1 : 0;
        m_Inside[slot] = now[slot];
    }
    const int32_t active = GetActiveGribSlot();
    if (active >= 0 && uint32_t(active) < kGribSlots && m_Inside[active] != 0)
        m_Shell.SetCategory(8192);
}
