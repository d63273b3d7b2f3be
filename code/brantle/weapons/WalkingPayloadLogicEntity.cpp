/*
 * Moves a walking payload in fixed time steps. HandleMessage starts it through Begin and turns
 * player input into bits, a turn rate or a jump; Update then picks one step method by m_eState,
 * and a step that returns true makes Update detonate the payload. The steps share a stored
 * position, a velocity and an origin time, which belong together because GetPosition extrapolates
 * from all three between steps. A caught victim passes from OnContact through StepTakeOff and
 * StepFloating to ReleaseVictim, which Detonate and CleanUp both call.
 */
#include "code/brantle/weapons/WalkingPayloadLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/access/ZNWeaponAvailability.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/DamageImpulseMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

ZEF_IMPLEMENT_CLASS(WalkingPayloadLogicEntity, PayloadLogicEntity)

namespace {

// The values index both the name table below and m_Interests, so the order here, the order of the
// names and kInterestCount (7) must change together.
enum Interest
{
    kMoveLeftPressed,
    kMoveLeftReleased,
    kMoveRightPressed,
    kMoveRightReleased,
    kJumpPressed,
    kJumpBackPressed,
    kMoveX,
};
const char* const kWalkingPayloadLogicEntityInterestNames[] = {"Input.MoveLeftPressed",
                                                               "Input.MoveLeftReleased",
                                                               "Input.MoveRightPressed",
                                                               "Input.MoveRightReleased",
                                                               "Input.JumpPressed",
                                                               "Input.JumpBackPressed",
                                                               "Input.MoveX"};

// Bits of m_uInputBits. The stick and the two buttons have a bit each, so releasing one source
// leaves the others in force.
constexpr uint32_t kAnalogueTurn = 1u;
constexpr uint32_t kTurnLeft = 4u;
constexpr uint32_t kTurnRight = 8u;
// Either bit is enough: OnContact tests the mask for a non-zero result, not for equality.
constexpr uint32_t kBubbleFlags = 0x1000u | 0x2000u;
constexpr uint32_t kGribCategory = 1u;
constexpr uint32_t kGribNailedDown = 0x20u;
constexpr float kTick = static_cast<float>(PayloadLogicEntity::kStep);
// Ground steeper than about 45 degrees is a wall to a walker.
constexpr float kSteepNormalY = 0.7072f;
constexpr int32_t kCaughtPhysics = 0x10;
// In two's complement -17 is the inverse of 0x10: every bit set except the one in kCaughtPhysics.
constexpr int32_t kReleasedPhysics = -17;
constexpr int32_t kDropDamage = 40;

MessageNameHandle gPayloadLand("Payload.Land", MessageNameHandle::kStatic);
MessageNameHandle gPayloadFall("Payload.Fall", MessageNameHandle::kStatic);
MessageNameHandle gPayloadSink("Payload.Sink", MessageNameHandle::kStatic);
MessageNameHandle gIntermediateAnim("Payload.PlayIntermediateAnim", MessageNameHandle::kStatic);
MessageNameHandle gSecondMesh("Payload.ChangeToSecondMesh", MessageNameHandle::kStatic);
MessageNameHandle gAdjustExpiry("Payload.AdjustExpiry", MessageNameHandle::kStatic);
MessageNameHandle gBubbleHit("Bubble.Hit", MessageNameHandle::kStatic);
MessageNameHandle gDecInventory("GameLogic.DecInventory.IdIndex", MessageNameHandle::kStatic);

// Rotates x and z and leaves y alone, so the length, and with it the walking speed, is kept. A
// positive angle carries +z towards +x: (0, 0, 1) turned by 0.0175 becomes about (0.0175, 0,
// 0.9998).
XVector3 TurnedAboutVertical(const XVector3& v, float angle)
{
    float sine = 0.0f, cosine = 1.0f;
    ZefDetSinCos(angle, sine, cosine);
    return {v.x * cosine + v.z * sine, v.y, v.z * cosine - v.x * sine};
}

// A missing inventory counts as limited.
bool IsUnlimited(const WeaponInventory* inventory, uint32_t id)
{
    return inventory != nullptr && inventory->GetAmount(id) == WeaponInventory::kUnlimited;
}

} // namespace

WalkingPayloadLogicEntity::~WalkingPayloadLogicEntity() = default;

// The radius from the record, zero without one. It stays fixed while m_fSphereRadius, which starts
// equal to it, grows at take-off.
float WalkingPayloadLogicEntity::Radius() const
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    return properties != nullptr ? properties->GetRadius() : 0.0f;
}

int32_t WalkingPayloadLogicEntity::Response() const
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    return properties != nullptr ? static_cast<int32_t>(properties->GetGribCollideResponse()) : kRespondDefault;
}

// The time difference is taken as signed, so a time shortly before the origin steps back a little
// instead of leaping ahead by a huge unsigned number. With origin 1000 and velocity 0.1, time 1020
// gives +2 and time 990 gives -1.
XVector3 WalkingPayloadLogicEntity::GetPosition(uint32_t time) const
{
    return m_vInitialPosition + m_vInitialVelocity * static_cast<float>(static_cast<int32_t>(time - m_tOrigin));
}

XVector3 WalkingPayloadLogicEntity::GetGraphicOffset(uint32_t) const
{
    return {0.0f, Radius(), 0.0f};
}

XVector3 WalkingPayloadLogicEntity::GetCollisionOffset(uint32_t) const
{
    return {0.0f, Radius(), 0.0f};
}

// On initialise the base goes first and Begin runs only if it succeeded; on clean-up the walker
// lets go of its own things before the base does. Input messages are noted here and still passed
// on to the base.
ZefResult WalkingPayloadLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(PayloadLogicEntity::HandleMessage(message)))
            return E_FAIL;
        Begin();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        CleanUp();
        return PayloadLogicEntity::HandleMessage(message);
    }
    // After deletion input no longer changes the state, though the base still receives the
    // message.
    if (!m_bDeleted) {
        if (ZNIsInterestMessage(message, m_Interests[kMoveLeftPressed]))
            m_uInputBits |= kTurnLeft;
        else if (ZNIsInterestMessage(message, m_Interests[kMoveLeftReleased]))
            m_uInputBits &= ~kTurnLeft;
        else if (ZNIsInterestMessage(message, m_Interests[kMoveRightPressed]))
            m_uInputBits |= kTurnRight;
        else if (ZNIsInterestMessage(message, m_Interests[kMoveRightReleased]))
            m_uInputBits &= ~kTurnRight;
        else if (ZNIsInterestMessage(message, m_Interests[kMoveX])) {
            if (const auto* value = ZefMessageAs<FloatMessage>(message)) {
                const float x = value->GetValue();
                // The sign is flipped to match the buttons: x = 1 gives -0.0175, the same turn as
                // the right button, and x = -1 the left one. A value that is not finite counts as
                // a centred stick, since it would otherwise spoil m_vWalk for good.
                m_fTurnRate = std::isfinite(x) ? x * -kTurnStep : 0.0f;
                m_uInputBits = m_fTurnRate != 0.0f ? m_uInputBits | kAnalogueTurn : m_uInputBits & ~kAnalogueTurn;
            }
        } else if (ZNIsInterestMessage(message, m_Interests[kJumpPressed]) ||
                   ZNIsInterestMessage(message, m_Interests[kJumpBackPressed])) {
            // A jump needs ground under the feet, so the other states ignore it, as does a walker
            // that has sunk.
            if (m_eState == kWalking && !m_bSunk) {
                XVector3 ahead = m_vWalk;
                // A zero walk direction cannot be normalised; it stays zero and the jump goes
                // straight up.
                if (ahead.LengthSquared() > 0.0f)
                    ahead.Normalise();
                // The position is brought up to now before the origin and velocity change.
                // Otherwise the new velocity would be applied to time already walked and the
                // payload would jump sideways.
                m_vInitialPosition = GetPosition(WeaponNow());
                m_tOrigin = WeaponNow();
                m_vInitialVelocity += ahead * 0.02f + XVector3{0.0f, 0.1f, 0.0f};
                m_eState = kAirborne;
            }
        }
    }
    return PayloadLogicEntity::HandleMessage(message);
}

// Puts the payload into its first state once the base is initialised. The state must be set before
// ComputeAcceleration, which reads it.
void WalkingPayloadLogicEntity::Begin()
{
    for (int i = 0; i < kInterestCount; ++i)
        (void)ZNRegisterInterest(this, kWalkingPayloadLogicEntityInterestNames[i],
                                 &m_Interests[i]); // unknown names: keys unheard
    // The level part of the launch velocity becomes both the walking direction and its speed: a
    // launch of (0.3, 0.2, 0.4) walks at 0.5.
    m_vWalk = {m_vInitialVelocity.x, 0.0f, m_vInitialVelocity.z};
    m_eState = kAirborne;
    m_fSphereRadius = Radius();
    m_tOrigin = WeaponNow();
    UpdateCollisionPositions(m_vInitialPosition);
    ComputeAcceleration();
    Start();
    StartCamera();
}

// Returns the milliseconds to the next multiple of kStep, a full step when timeMs is already on
// one. With a step of 20, time 1005 gives 15 and time 1000 gives 20.
int32_t WalkingPayloadLogicEntity::Update(uint32_t timeMs)
{
    const int32_t next = static_cast<int32_t>(kStep - timeMs % kStep);
    if (m_bDeleted || IsWeaponGameOver())
        return next;
    // Holds the entity through calls that may remove it, because members are still read after
    // them.
    ZefPtr<WalkingPayloadLogicEntity> self(this);
    // A negative expiration means no fuse. Both sides are widened to 64 bits so that times above
    // INT32_MAX still compare correctly.
    if (m_tTimeOfExpiration < 0 || static_cast<int64_t>(timeMs) < static_cast<int64_t>(m_tTimeOfExpiration)) {
        bool detonate = false;
        switch (m_eState) {
        case kAirborne:
            detonate = StepAirborne(timeMs);
            break;
        case kWalking:
            detonate = StepWalking(timeMs);
            break;
        case kStealing:
            // The pause after a theft ends when the timer set by OnContact is reached, and the
            // walker takes up the state it was in. The signed difference stays right when the
            // clock wraps.
            if (static_cast<int32_t>(timeMs - m_tTimer) >= 0)
                m_eState = m_ePreviousState;
            break;
        case kCarrying:
            detonate = StepTakeOff(timeMs);
            break;
        case kFloating:
        case kRising:
            detonate = StepFloating(timeMs);
            break;
        case kDrowned:
            break;
        }
        if (detonate) {
            Detonate(m_vInitialPosition, m_vInitialVelocity, kZeroVector);
            return next;
        }
        // A step sends messages, and what they set off may have deleted the payload, so the flag
        // is read again.
        if (m_bDeleted)
            return next;
        // Water comes before the collision update, since sinking may change the position that the
        // update uses.
        CheckWater(timeMs);
        // Raises the sphere by as much as it has grown beyond the record's radius: with a radius
        // of 10 and a sphere of 30 the position passed is 20 higher. Before take-off the
        // difference is zero.
        UpdateCollisionPositions(m_vInitialPosition + XVector3{0.0f, m_fSphereRadius - Radius(), 0.0f});
        return next;
    }
    // The fuse has run out. A walker that does not go off on it leaves quietly rather than hold
    // the turn open for ever.
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (properties != nullptr && properties->GetDetonatesOnExpiry())
        Detonate(m_vInitialPosition, m_vInitialVelocity, kZeroVector);
    else
        Expire();
    return next;
}

// Tests what lies in the way in a fixed order: objects, land at the head, land at the feet. Only
// when all three are clear does the payload fall on. The sweeps use the velocity from before this
// step's acceleration.
bool WalkingPayloadLogicEntity::StepAirborne(uint32_t now)
{
    const float r = Radius();
    XVector3 normal, point;
    TaskId owner = kNoTask;
    uint32_t flags = 0;
    // The sphere sits one radius above the feet: the sweep is made from the feet.
    if (SweepObjects(m_vInitialPosition, m_vInitialVelocity, &normal, &point, &owner, &flags))
        return OnContact(owner, flags);
    // Two radii above the feet is the top of the sphere.
    const XVector3 head = m_vInitialPosition + XVector3{0.0f, 2.0f * r, 0.0f};
    if (SweepLand(head, m_vInitialVelocity, &normal, &point)) {
        // The first bump of the head turns the payload back, a second one detonates it. The flag
        // is not cleared on landing, so bumps in separate jumps add up.
        if (m_bHeadBumped)
            return true;
        m_bHeadBumped = true;
        // The contact point belongs to the head, so the feet are placed two radii below it.
        m_vInitialPosition = point - XVector3{0.0f, 2.0f * r, 0.0f};
        m_tOrigin = now;
        // Only the level part is reversed; rising or falling goes on. m_vWalk is untouched, so
        // after landing the payload walks in the direction it had before the bump.
        m_vInitialVelocity.x = -m_vInitialVelocity.x;
        m_vInitialVelocity.z = -m_vInitialVelocity.z;
        return false;
    }
    if (SweepLand(m_vInitialPosition, m_vInitialVelocity, &normal, &point)) {
        m_vInitialPosition = point;
        m_tOrigin = now;
        // At rest on landing: the next StepWalking sweeps objects with no movement and then sets
        // the velocity from m_vWalk.
        m_vInitialVelocity = kZeroVector;
        m_eState = kWalking;
        SendToChildren(gPayloadLand);
        return false;
    }
    // The velocity is updated first and the new value moves the position. With a tick of 20,
    // velocity 0.1 and acceleration -0.001 give 0.08 and a move of 1.6.
    m_vInitialVelocity += m_vAcceleration * kTick;
    m_vInitialPosition += m_vInitialVelocity * kTick;
    m_tOrigin = now;
    return false;
}

// Turns the walking direction, tests for objects, then probes the ground at the next position and
// decides whether to walk on, fall or turn round. The stored velocity follows m_vWalk only at the
// end.
bool WalkingPayloadLogicEntity::StepWalking(uint32_t now)
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    const bool detonatesOnLand = properties != nullptr && properties->GetDetonatesOnLandImpact();
    const float r = Radius();
    // The turns add up: stick and button together turn faster, and left and right held together
    // cancel out.
    if ((m_uInputBits & kAnalogueTurn) != 0)
        m_vWalk = TurnedAboutVertical(m_vWalk, m_fTurnRate);
    if ((m_uInputBits & kTurnLeft) != 0)
        m_vWalk = TurnedAboutVertical(m_vWalk, kTurnStep);
    if ((m_uInputBits & kTurnRight) != 0)
        m_vWalk = TurnedAboutVertical(m_vWalk, -kTurnStep);
    // The distance walked in one tick, which also serves as the greatest rise or drop the walker
    // can follow.
    const float step = m_vWalk.Length() * kTick;

    XVector3 normal, point;
    TaskId owner = kNoTask;
    uint32_t flags = 0;
    // The sweep uses the velocity stored by the previous step, so a turn made just above affects
    // it from the next step on.
    if (SweepObjects(m_vInitialPosition, m_vInitialVelocity, &normal, &point, &owner, &flags))
        return OnContact(owner, flags);

    // Probe the ground ahead: straight down from above the next position.
    const XVector3 next = m_vInitialPosition + m_vWalk * kTick;
    // The probe starts a step above the top of the sphere and ends a step below the next feet
    // position. With step 2 and radius 10 it starts 22 above, travels 24 down over its 100 time
    // units and ends 2 below.
    const XVector3 from{next.x, next.y + 2.0f * r + step, next.z};
    const float probe = (2.0f * step + 2.0f * r) / 100.0f;
    TrajectorySweep(from, {0.0f, -probe, 0.0f}, kZeroVector, 100, true, 0, 0);
    LandCollisionQuery& query = GetLandCollisionQuery();
    // No ground within one step below the next position means an edge: the walker moves out over
    // it and falls with its walking velocity.
    if (!query.IsHit(100)) {
        m_tOrigin = now;
        m_vInitialPosition = next;
        m_vInitialVelocity = m_vWalk;
        m_eState = kAirborne;
        SendToChildren(gPayloadFall);
        return false;
    }
    const XVector3 ground = query.HitPoint;
    // A zero normal stays zero. It then counts as steep and not downhill, so the walker turns
    // round, or detonates if the record has it do so on land.
    XVector3 slope = GetLandContactNormal();
    if (slope.LengthSquared() > 0.0f)
        slope.Normalise();
    // The walker covers one step forward, so ground more than one step higher means a climb of
    // over 45 degrees.
    if (ground.y > m_vInitialPosition.y + step) {
        if (detonatesOnLand)
            return true;
        TurnRound(false);
        m_tOrigin = now;
    } else if (slope.y < kSteepNormalY) {
        // A positive product means the slope faces the way the walker is going, so it leads down
        // and the walker drops off it. Walking (1, 0, 0) onto the normal (0.8, 0.6, 0) gives 0.8,
        // downhill; the opposite direction gives -0.8 and turns it round.
        if (XVector3::Dot(m_vWalk, slope) > 0.0f) {
            m_vInitialPosition = ground;
            m_tOrigin = now;
            m_vInitialVelocity = m_vWalk;
            m_eState = kAirborne;
        } else {
            if (detonatesOnLand)
                return true;
            TurnRound(true);
            m_tOrigin = now;
        }
    } else {
        m_vInitialPosition = ground;
        m_tOrigin = now;
    }
    // GetPosition and the next object sweep both use this velocity, so it must carry the turns
    // made in this step.
    if (m_eState == kWalking)
        m_vInitialVelocity = m_vWalk;
    return false;
}

void WalkingPayloadLogicEntity::TurnRound(bool allAxes)
{
    m_vWalk.x = -m_vWalk.x;
    m_vWalk.z = -m_vWalk.z;
    m_vWalk.y = allAxes ? -m_vWalk.y : 0.0f;
}

// Decides what a contact does and returns true to detonate. Both StepAirborne and StepWalking end
// their step with its answer, so a bounce shows from the following step.
bool WalkingPayloadLogicEntity::OnContact(TaskId owner, uint32_t colliderFlags)
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    // Tested before the collider is looked at, so a record with this set detonates on a contact of
    // any kind.
    if (properties != nullptr && properties->GetDetonatesOnGribImpact())
        return true;
    // The owner is looked up as a Grib only when its category bit is set; otherwise -1 sends it
    // down the path for bubbles and other objects.
    const int32_t slot = (colliderFlags & kGribCategory) != 0 ? GetWeaponWorld().GetGribSlotOfTask(owner) : -1;
    if (slot < 0) {
        if ((colliderFlags & kBubbleFlags) == 0)
            return false;
        // In the air the velocity carries the movement, on the ground m_vWalk does, so the bounce
        // has to reverse the one in use.
        if (m_eState == kAirborne) {
            m_vInitialVelocity.x = -m_vInitialVelocity.x;
            m_vInitialVelocity.z = -m_vInitialVelocity.z;
        } else {
            TurnRound(false);
        }
        const int16_t id = gBubbleHit.GetId(true);
        if (id != -1) {
            TaskMessage hit(static_cast<uint16_t>(id));
            (void)ZefSendTaskMessage(&hit, owner, false); // a burst bubble has gone already
        }
        return false;
    }
    const uint32_t now = WeaponNow();
    switch (Response()) {
    case kRespondSteal:
        StealInventory(slot);
        // Kept so that Update can return to it after the 800 ms pause.
        m_ePreviousState = m_eState;
        m_eState = kStealing;
        m_tTimer = now + 800;
        // With zero velocity GetPosition gives the stored position whatever the origin, so the
        // walker stands still during the pause.
        m_vInitialVelocity = kZeroVector;
        SendToChildren(gIntermediateAnim);
        return false;
    case kRespondFloatAway: {
        // The victim is recorded before the checks below, so when they end in a detonation a later
        // ReleaseVictim still finds it and forgets it.
        m_idVictim = owner;
        m_iVictimSlot = slot;
        m_eState = kCarrying;
        m_tTimer = now;
        GameDataWriteHandle handle;
        GribDataContainer* grib = ZNGetGribDataForWrite(slot, &handle);
        if (grib == nullptr || (grib->GetFlags() & kGribNailedDown) != 0)
            return true;
        SendToVictim(WeaponMsg::OverridePhysics, kCaughtPhysics);
        m_tOrigin = now;
        m_vInitialVelocity = kZeroVector;
        grib->SetPosition(m_vInitialPosition + XVector3{0.0f, m_fSphereRadius / 2.0f, 0.0f});
        // Closes the edit before the children are told, so that it is not open while they react.
        handle.EndEdit();
        SendToChildren(gSecondMesh);
        return false;
    }
    default:
        if (m_eState == kAirborne) {
            m_vInitialVelocity.x = -m_vInitialVelocity.x;
            m_vInitialVelocity.z = -m_vInitialVelocity.z;
        } else {
            TurnRound(false);
        }
        return false;
    }
}

// Takes up to kMaxThefts weapons from the victim, one unit at a time. The active Grib is never
// robbed, and a slot outside the range is ignored.
void WalkingPayloadLogicEntity::StealInventory(int32_t victimSlot)
{
    int32_t active = -1;
    (void)ZNGetDataInt("ActiveGribIndex", &active); // no value: nobody is active, anybody may be robbed
    if (victimSlot == active || victimSlot < 0 || victimSlot >= kGribSlotCount)
        return;
    // What the thrower's side lacks goes first; then what it has already.
    std::vector<std::pair<uint32_t, int32_t>> lacking, having;
    for (uint32_t id = 0; id <= 64; ++id) {
        const int32_t count = ZNGetAvailableWeaponCount(victimSlot, id);
        if (count == 0)
            continue;
        // An unlimited weapon counts as many as could ever be taken.
        const int32_t takeable = count < 0 ? static_cast<int32_t>(kMaxThefts) : count;
        (ZNGetAvailableWeaponCount(kActiveGrib, id) == 0 ? lacking : having).emplace_back(id, takeable);
    }
    const GribDataContainer* thief = active >= 0 ? ZNGetGribData(active) : nullptr;
    const int32_t team = thief != nullptr ? thief->GetTeamIndex() : -1;
    const TeamDataContainer* teamData = team >= 0 ? ZNGetTeamData(team) : nullptr;
    const int32_t alliance = teamData != nullptr ? teamData->GetAlliedGroup() : -1;
    for (uint32_t theft = 0; theft < kMaxThefts; ++theft) {
        // Chosen anew for each theft, because the last one may have emptied lacking. With (7, 2)
        // lacking and (3, 5) in having, the five thefts are 7, 7, 3, 3, 3.
        auto& list = !lacking.empty() ? lacking : having;
        if (list.empty())
            break;
        // The draw is over kinds of weapon, not units, so a large stock is no likelier than a
        // single piece. The check above keeps the divisor from being zero.
        const size_t pick = Random() % list.size();
        const uint32_t id = list[pick].first;
        ZNBroadcastMessage<TwoIntMessage>(gDecInventory, victimSlot, static_cast<int32_t>(id));
        const bool unlimited = IsUnlimited(ZNGetGribInventory(active), id) ||
                               (team >= 0 && IsUnlimited(ZNGetTeamInventory(team), id)) ||
                               (alliance >= 0 && IsUnlimited(ZNGetAllianceInventory(alliance), id));
        // Adding one would turn the mark for unlimited into an ordinary amount, so nothing is
        // added when the thief, its team or its alliance has the weapon without limit. The loss
        // has been broadcast either way.
        if (!unlimited && alliance >= 0) {
            GameDataWriteHandle handle;
            if (WeaponInventory* inventory = ZNGetAllianceInventoryForWrite(alliance, &handle))
                inventory->SetAmount(id, inventory->GetAmount(id) + 1u);
        }
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "WalkingPayloadLogicEntity::StealInventory " << ZnWeaponName(id) << "\n";
        // An entry leaves the list when its units are used up, which keeps the thefts within what
        // the victim had.
        if (--list[pick].second <= 0)
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(pick));
    }
}

// Grows the sphere by 20 each step until the timer set by OnContact is reached, the last step
// included, and then starts the climb with a new fuse of six seconds.
bool WalkingPayloadLogicEntity::StepTakeOff(uint32_t now)
{
    m_fSphereRadius += 20.0f;
    m_hCollisionSphere.SetRadius(m_fSphereRadius);
    if (static_cast<int32_t>(now - m_tTimer) < 0)
        return false;
    m_vTakeOff = m_vInitialPosition;
    m_vInitialVelocity = {0.0f, 0.08f, 0.0f};
    const int64_t expiry = static_cast<int64_t>(now) + 6000;
    // The sum is made in 64 bits and capped, since an overflow would turn negative and read as no
    // fuse.
    m_tTimeOfExpiration = static_cast<int32_t>(std::min<int64_t>(expiry, INT32_MAX));
    // Set before the space check, so that a failed check reaches the balloon branch of Detonate,
    // which releases the victim.
    m_eState = kRising;
    m_pPointSet = std::make_unique<CollisionPointSet>();
    m_pPointSet->InitGribHull();
    // Free means the hull reaches the place from here without meeting land.
    const auto freeTo = [this](const XVector3& target) {
        return !m_pPointSet->Sweep(m_vInitialPosition, target - m_vInitialPosition, kZeroVector, 1, 0xffff);
    };
    // One free path is enough: 1500 ms of climb at 0.08, which is 120 units, or a single sphere
    // radius straight up. With neither, the payload bursts at once.
    if (!freeTo(m_vInitialPosition + m_vInitialVelocity * 1500.0f) &&
        !freeTo(m_vInitialPosition + XVector3{0.0f, m_fSphereRadius, 0.0f}))
        return true;
    GetWeaponWorld().CreateEffect("ZNP_ScouserTransform", m_vTakeOff, 0.0f);
    GetWeaponWorld().ShowGribModel(m_idVictim, false);
    SendIntToChildren(gAdjustExpiry, m_tTimeOfExpiration);
    ComputeAcceleration();
    return false;
}

// While rising, contact with land is passed through, and the first step without any switches to
// floating. Once floating, contact ends the flight.
bool WalkingPayloadLogicEntity::StepFloating(uint32_t now)
{
    if (m_pPointSet != nullptr &&
        m_pPointSet->Sweep(m_vInitialPosition, m_vInitialVelocity, m_vAcceleration, kStep, 0xffff)) {
        if (m_eState != kRising) {
            // Subtracting the touching hull point from its contact point gives the position of the
            // whole hull at the touch: contact (50, 100, 0) and hull point (5, 20, 0) give (45,
            // 80, 0).
            const XVector3 to = m_pPointSet->GetContactPoint(m_pPointSet->GetFirstHit()) -
                                m_pPointSet->GetPoint(m_pPointSet->GetFirstHit());
            if (m_pPointSet->LinksClear(to.x - m_vInitialPosition.x, to.y - m_vInitialPosition.y,
                                        to.z - m_vInitialPosition.z))
                m_vInitialPosition = to;
            return true;
        }
    } else if (m_eState == kRising) {
        m_eState = kFloating;
        // The state has changed, and the wind applies only from floating on.
        ComputeAcceleration();
    }
    m_vInitialVelocity += m_vAcceleration * kTick;
    m_vInitialPosition += m_vInitialVelocity * kTick;
    m_tOrigin = now;
    // The victim is written to the balloon's new place at each step, with the same half-radius
    // lift as when it was caught.
    if (m_iVictimSlot >= 0) {
        GameDataWriteHandle handle;
        if (GribDataContainer* grib = ZNGetGribDataForWrite(m_iVictimSlot, &handle))
            grib->SetPosition(m_vInitialPosition + XVector3{0.0f, m_fSphereRadius / 2.0f, 0.0f});
    }
    return false;
}

// Acts once, when the water stands above the top of the sphere. A payload in the air sinks by the
// base's Sink; any other stops where it is as kDrowned. Either way it has two seconds left.
void WalkingPayloadLogicEntity::CheckWater(uint32_t now)
{
    if (m_bSunk)
        return;
    const float water = WeaponDataFloat("Water.Level", -1.0e30f);
    // Written as a negated comparison so that a level that is not a number also counts as no
    // water.
    if (!(water > m_vInitialPosition.y + 2.0f * Radius()))
        return;
    m_bSunk = true;
    DisarmInPlace();
    const int64_t expiry = static_cast<int64_t>(now) + 2000;
    m_tTimeOfExpiration = static_cast<int32_t>(std::min<int64_t>(expiry, INT32_MAX));
    if (m_eState == kAirborne) {
        Sink(&m_vInitialPosition, &m_vInitialVelocity);
    } else {
        m_eState = kDrowned;
        m_vInitialVelocity = kZeroVector;
        SendToChildren(gPayloadSink);
    }
}

// The result depends on m_eState, so it must be called again after a change to or from rising or
// floating. Rising has no acceleration and keeps its constant climb.
void WalkingPayloadLogicEntity::ComputeAcceleration()
{
    if (m_eState == kRising) {
        m_vAcceleration = kZeroVector;
        return;
    }
    PayloadLogicEntity::ComputeAcceleration();
    if (m_eState != kFloating)
        return;
    // The balloon drifts with the wind whatever the record says, and neither falls nor climbs.
    const PayloadWeaponPropertiesContainer* properties = Properties();
    const float angle = WeaponDataFloat("Wind.Direction", 0.0f);
    const float speed = WeaponDataFloat("Wind.Speed", 0.0f);
    int32_t mode = 0;
    (void)ZNGetDataInt("Wind.Mode", &mode); // no value: mode 0
    if (properties == nullptr || !properties->GetIsAffectedByWind()) {
        float sine = 0.0f, cosine = 0.0f;
        ZefDetSinCos(angle, sine, cosine);
        // Mode 0 uses the speed as it is, mode 1 its square, any other mode no wind. A speed of
        // 0.5 gives 0.5, 0.25 or 0, and the 0.6 below leaves 0.3, 0.15 or 0.
        const float strength = mode == 1 ? speed * speed : mode == 0 ? speed : 0.0f;
        m_vAcceleration += XVector3{strength * cosine, 0.0f, strength * sine};
    }
    // Without vertical acceleration the vertical speed from the climb is kept as it is.
    m_vAcceleration.y = 0.0f;
    m_vAcceleration.x *= 0.6f;
    m_vAcceleration.z *= 0.6f;
}

void WalkingPayloadLogicEntity::SendToVictim(MessageNameHandle& name, int32_t value)
{
    const int16_t id = name.GetId(true);
    if (id == -1 || m_idVictim == kNoTask)
        return;
    IntMessage message(static_cast<uint16_t>(id), value);
    (void)ZefSendTaskMessage(&message, m_idVictim, false); // a Grib that has gone needs nothing
}

// Lets the victim go; a second call finds none and does nothing. With hurt it also takes the blow,
// is stopped and gets its physics and camera back; without it, only the model is shown again.
void WalkingPayloadLogicEntity::ReleaseVictim(bool hurt)
{
    if (m_idVictim == kNoTask)
        return;
    if (hurt && m_iVictimSlot >= 0) {
        const int16_t id = WeaponMsg::DamageImpulse.GetId(true);
        if (id != -1) {
            DamageImpulseMessage blow(static_cast<uint16_t>(id), kDropDamage, kZeroVector, 0.0f, kZeroVector, 0, false,
                                      0, 0);
            (void)ZefSendTaskMessage(&blow, m_idVictim, false); // a Grib that has gone takes no blow
        }
    }
    GetWeaponWorld().ShowGribModel(m_idVictim, true);
    if (hurt) {
        if (m_iVictimSlot >= 0) {
            GameDataWriteHandle handle;
            if (GribDataContainer* grib = ZNGetGribDataForWrite(m_iVictimSlot, &handle))
                grib->SetVelocity(kZeroVector);
        }
        SendToVictim(WeaponMsg::OverridePhysics, kReleasedPhysics);
        GetWeaponWorld().StopEntityCamera();
        if (ZNCameraDirector* cameras = ZNGetCameraDirector())
            cameras->TrackFlyingGrib(m_iVictimSlot);
    }
    // Cleared last, because SendToVictim above still needs the task id.
    m_idVictim = kNoTask;
    m_iVictimSlot = -1;
}

// A balloon bursts and drops its victim instead of exploding; every other state leaves the
// detonation to the base.
void WalkingPayloadLogicEntity::Detonate(const XVector3& position, const XVector3& velocity, const XVector3& normal)
{
    if (m_eState != kFloating && m_eState != kRising) {
        PayloadLogicEntity::Detonate(position, velocity, normal);
        return;
    }
    ZefPtr<WalkingPayloadLogicEntity> self(this);
    if (m_bDeleted)
        return;
    GetWeaponWorld().CreateEffect("ZNP_Scouser_Burst", m_vInitialPosition, 0.0f);
    // Done before the removal, so that the ReleaseVictim in CleanUp finds nobody and does not skip
    // the blow.
    ReleaseVictim(true);
    m_tTimeOfExpiration = -1;
    (void)RemoveSelf();
}

// Guarded by its own flag, so a repeated clean-up message does no harm here.
void WalkingPayloadLogicEntity::CleanUp()
{
    if (m_bWalkerCleanedUp)
        return;
    m_bWalkerCleanedUp = true;
    m_pPointSet.reset();
    ReleaseVictim(false);
    for (MessageInterestHolder& interest : m_Interests)
        interest.Reset();
}
