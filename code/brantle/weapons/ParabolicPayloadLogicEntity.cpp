/*
 * The payload's motion is kept as an arc: an origin time with the position, velocity and
 * acceleration it has there, from which any later state is worked out. FindFirstEvent asks the
 * planner for the first thing that happens on the arc, ScheduleEvent books it with the message
 * relay, and OnEvent moves the origin to that event and bounces, detonates, expires or plans
 * again. Only one event is pending at a time. Whatever bends the arc, such as an impulse or
 * changed land, must first move the origin to now and then plan again. Update covers what planning
 * leaves out: objects in the way, ropes and arming.
 */
#include "code/brantle/weapons/ParabolicPayloadLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ActingTriggerMessage.h"
#include "code/brantle/data/shared/DamageImpulseMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/stats/ZNStatsSources.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/world/OccludingCameraPropertiesContainer.h"
#include "code/brantle/data/world/TrackCameraContainer.h"
#include "code/brantle/devtools/NetworkDebugLog.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandRequests.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/weapons/PayloadMotion.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "engine/runtime/log/ZefLog.h"

#include <cmath>
#include <cstring>

ZEF_IMPLEMENT_CLASS(ParabolicPayloadLogicEntity, PayloadLogicEntity)

namespace {

// The interests, in registration order; the seven event names sit at 1 .. 7.
enum ParabolicPayloadLogicEntityInterest
{
    // The values index both kParabolicInterestNames and m_Interests, and IsEventInterest relies on
    // the events being contiguous, so a new entry must not split that range.
    kLandNewShape,
    kEventExpire,
    kEventLand,
    kEventWater,
    kEventDisarmPlane,
    kEventExpiryPlane,
    kEventTerminalVelocity,
    kEventDetonate,
    kPayloadArm,
    kPayloadDisarm,
    kExplosion,
    kEarthquake,
    kInterestCount,
};

// Same order as the enum above. A name left out here still compiles: the last entry would then be
// a null pointer and the names after the gap would answer to the wrong case.
const char* const kParabolicInterestNames[kInterestCount] = {
    "Land.NewShape",
    "Payload.Expire",
    "Payload.CollideWithLand",
    "Payload.CollideWithWater",
    "Payload.CollideWithDisarmPlane",
    "Payload.CollideWithExpiryPlane",
    "Payload.TerminalVelocity",
    "Payload.Detonate",
    "Payload.Arm",
    "Payload.Disarm",
    "Explosion",
    "Earthquake.Impulse",
};

MessageNameHandle gPayloadRest("Payload.Rest", MessageNameHandle::kStatic);
MessageNameHandle gParabolicPayloadLogicEntityAdjustExpiry("Payload.AdjustExpiry", MessageNameHandle::kStatic);
MessageNameHandle gParabolicPayloadLogicEntityGetNormal("Land.GetNormal", MessageNameHandle::kStatic);
MessageNameHandle gParabolicPayloadLogicEntityBubbleHit("Bubble.Hit", MessageNameHandle::kStatic);
MessageNameHandle gParabolicPayloadLogicEntityActingTrigger("Acting.Trigger", MessageNameHandle::kStatic);
MessageNameHandle gPayloadDisarmChildren("Payload.Disarm", MessageNameHandle::kStatic);

constexpr uint32_t kParabolicPayloadLogicEntityBubbleFlags = 0x1000u | 0x2000u;
// Planning that recurses deeper than this (an event at the origin whose handling plans another
// at the origin, and so on) stops the payload where it is instead of looping.
constexpr int kDeepestPlanning = 16;

LandscapePayloadProbe gLandscapeProbe;
// Never null: SetLandProbe swaps null for the landscape probe, so planning can dereference it
// unchecked.
PayloadLandProbe* gLandProbe = &gLandscapeProbe;

bool IsEventInterest(int interest)
{
    return interest >= kEventExpire && interest <= kEventDetonate;
}

// The table follows the values of PayloadEventKind from 1 up, not the interest enum: the land
// collision is index 5 here but interest 2. A kind outside 1 to 7, None included, falls back to
// the first name, so callers must check for None themselves.
MessageNameHandle& EventName(PayloadEventKind kind)
{
    static MessageNameHandle names[] = {
        MessageNameHandle("Payload.Expire", MessageNameHandle::kStatic),
        MessageNameHandle("Payload.TerminalVelocity", MessageNameHandle::kStatic),
        MessageNameHandle("Payload.CollideWithWater", MessageNameHandle::kStatic),
        MessageNameHandle("Payload.CollideWithDisarmPlane", MessageNameHandle::kStatic),
        MessageNameHandle("Payload.CollideWithExpiryPlane", MessageNameHandle::kStatic),
        MessageNameHandle("Payload.CollideWithLand", MessageNameHandle::kStatic),
        MessageNameHandle("Payload.Detonate", MessageNameHandle::kStatic),
    };
    const int index = static_cast<int>(kind) - 1;
    return names[index >= 0 && index < 7 ? index : 0];
}

// Shared by all payloads: it counts the FindFirstEvent calls now on the stack, whichever payload
// made them.
int gPlanningDepth = 0;

} // namespace

// The probe is not owned, so the caller must keep it alive until another one, or null, is set.
void ParabolicPayloadLogicEntity::SetLandProbe(PayloadLandProbe* probe)
{
    gLandProbe = probe != nullptr ? probe : &gLandscapeProbe;
}

PayloadLandProbe& ParabolicPayloadLogicEntity::GetLandProbe()
{
    return *gLandProbe;
}

ParabolicPayloadLogicEntity::~ParabolicPayloadLogicEntity()
{
    // After a normal clean-up this finds the handle already zero and cancels nothing.
    CancelPendingEvent();
}

PayloadArc ParabolicPayloadLogicEntity::Arc() const
{
    PayloadArc arc;
    arc.OriginTime = m_tInitialTime;
    arc.Position = m_vInitialPosition;
    arc.Velocity = m_vInitialVelocity;
    arc.Acceleration = m_vAcceleration;
    return arc;
}

XVector3 ParabolicPayloadLogicEntity::GetPosition(uint32_t time) const
{
    return Arc().PositionAt(time);
}

XVector3 ParabolicPayloadLogicEntity::GetVelocity(uint32_t time) const
{
    return Arc().VelocityAt(time);
}

// Acceleration counts too, so a payload at the top of its flight, with no velocity for an instant,
// is still moving. The exact comparison works because coming to rest assigns the zero vector to
// both.
bool ParabolicPayloadLogicEntity::IsMoving() const
{
    return m_vInitialVelocity != kZeroVector || m_vAcceleration != kZeroVector;
}

// Moves the origin along the same arc without changing the path. Due times and the fuse are
// absolute, so a pending event stays valid.
void ParabolicPayloadLogicEntity::Rebase(uint32_t time)
{
    // Both values are read from a copy, so the overwritten members cannot mix the old origin with
    // the new.
    const PayloadArc arc = Arc();
    m_vInitialPosition = arc.PositionAt(time);
    m_vInitialVelocity = arc.VelocityAt(time);
    m_tInitialTime = time;
}

ZefResult ParabolicPayloadLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(PayloadLogicEntity::HandleMessage(message)))
            return E_FAIL;
        InitialiseParabola();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        CancelPendingEvent();
        ReleaseInterests();
        return PayloadLogicEntity::HandleMessage(message);
    }
    // From here on a deleted payload leaves everything to the base class, so a late event or
    // explosion cannot start it up again.
    if (m_bDeleted)
        return PayloadLogicEntity::HandleMessage(message);
    // Handling may remove the payload from its manager; this reference keeps the object alive
    // until the function returns.
    ZefPtr<ParabolicPayloadLogicEntity> self(this);
    const uint32_t now = WeaponNow();
    int interest = 0;
    while (interest < kInterestCount && !ZNIsInterestMessage(message, m_Interests[interest]))
        ++interest;
    // The damage impulse has no interest of its own, so it is matched by id once the table has
    // been searched in vain.
    if (interest == kInterestCount && WeaponMsg::DamageImpulse.GetId(false) == static_cast<int16_t>(id)) {
        if (const auto* blow = ZefMessageAs<DamageImpulseMessage>(message))
            ApplyImpulse(blow->m_Direction * blow->m_Magnitude);
        return S_OK;
    }
    switch (interest) {
    case kLandNewShape:
        OnLandChanged();
        return S_OK;
    case kExplosion:
        if (const ExplosionMessage* explosion = AsExplosionMessage(message))
            ApplyImpulse(ExplosionImpulse(*explosion, GetPosition(now)));
        return S_OK;
    case kEarthquake: {
        // The limits are read at the first quake this payload feels and then kept.
        if (!m_bQuakeRead) {
            m_bQuakeRead = true;
            m_fQuakeMaximum = WeaponDataFloat("Earthquake.ImpulseMagnitudeMax", 0.0f);
            m_fQuakeMinimum = WeaponDataFloat("Earthquake.ImpulseMagnitudeMin", 0.0f);
        }
        // Separate statements fix the order of the draws: the first gives x, the second z and the
        // third the strength. A draw of 0.5 gives no sideways push on its axis, while the upward
        // part is a fixed 0.2 before scaling.
        const float r1 = RandomFloat();
        const float r2 = RandomFloat();
        const float r3 = RandomFloat();
        const float strength = r3 * (m_fQuakeMaximum - m_fQuakeMinimum) * 0.65f;
        ApplyImpulse(XVector3{2.0f * r1 - 1.0f, 0.2f, 2.0f * r2 - 1.0f} * strength);
        return S_OK;
    }
    case kPayloadArm: {
        const auto* target = ZefMessageAs<IntMessage>(message);
        // The message reaches every payload that listens for it; its value names the one task that
        // is to arm.
        if (target == nullptr || target->GetValue() != static_cast<int32_t>(GetTaskId()))
            return S_OK;
        Arm(now);
        // In flight the fuse is one of the planner's inputs, so the whole plan is made again. At
        // rest the fuse is all that is left to wait for, and its offset is counted from the
        // origin: a fuse at 9000 with the origin at 4000 is booked 5000 ms on.
        if (IsMoving())
            FindFirstEvent();
        else if (m_tTimeOfExpiration >= 0)
            ScheduleEvent(PayloadEventKind::Expire,
                          static_cast<int32_t>(static_cast<int64_t>(m_tTimeOfExpiration) - m_tInitialTime),
                          m_vInitialPosition, kZeroVector, kZeroVector);
        return S_OK;
    }
    case kPayloadDisarm:
        return S_OK;
    default:
        break;
    }
    if (IsEventInterest(interest)) {
        // Another payload's events, or a record of another kind under an event's name, are not ours.
        const auto* event = ZefMessageAs<PayloadEventMessage>(message);
        if (event != nullptr && event->m_Owner == GetTaskId())
            OnEvent(*event);
        return S_OK;
    }
    return PayloadLogicEntity::HandleMessage(message);
}

// The order matters: planning needs the start time, and StartCamera reads the event time and place
// that planning foresees. A payload placed on land that finds none below it flies like any other.
void ParabolicPayloadLogicEntity::InitialiseParabola()
{
    for (int i = 0; i < kInterestCount; ++i)
        (void)ZNRegisterInterest(this, kParabolicInterestNames[i], &m_Interests[i]); // an unknown name is logged once
    ZefPtr<ParabolicPayloadLogicEntity> self(this);
    m_tInitialTime = WeaponNow();
    if (!m_bPlacedOnLand || !SettleOnLand())
        FindFirstEvent();
    // Planning delivers an event at time zero on the spot, so the payload may already be gone.
    if (m_bDeleted)
        return;
    Start();
    StartCamera();
    m_ActingFlags = 0;
}

void ParabolicPayloadLogicEntity::ReleaseInterests()
{
    for (MessageInterestHolder& interest : m_Interests)
        interest.Reset();
}

// Clears the kind as well as the handle, because a kind without a handle tells Update to deliver
// the event itself.
void ParabolicPayloadLogicEntity::CancelPendingEvent()
{
    if (m_ScheduledEvent != 0)
        CancelRelayedWeaponMessage(m_ScheduledEvent);
    m_ScheduledEvent = 0;
    m_PendingKind = PayloadEventKind::None;
}

// Drops a placed payload straight down onto the land and puts it to rest there. Returns false,
// with nothing changed, when there is no land underneath.
bool ParabolicPayloadLogicEntity::SettleOnLand()
{
    const float depth = m_vInitialPosition.y > 0.0f ? m_vInitialPosition.y : 0.0f;
    // One step for each unit down to height zero, plus one: a height of 12.7 gives 13 steps, and a
    // start at or below zero gives one. The cap keeps a huge height from overflowing the
    // conversion.
    const uint32_t steps = depth < 1.0e6f ? static_cast<uint32_t>(depth) + 1 : 1000001u;
    TrajectorySweep(m_vInitialPosition, {0.0f, -1.0f, 0.0f}, kZeroVector, steps, true, 0, 0);
    LandCollisionQuery& query = GetLandCollisionQuery();
    if (!query.IsHit(steps))
        return false;
    const XVector3 point = query.HitPoint;
    m_RestVoxel = query.HitVoxel;
    m_RestFrame = static_cast<int32_t>(query.HitFrame);
    // The normal comes back through a shared result, so it has to be read after this post.
    PostWeaponMessage(gParabolicPayloadLogicEntityGetNormal);
    XVector3 n = GetLandContactNormal();
    // A zero normal cannot be normalised, so it is taken as level ground.
    if (n.LengthSquared() > 0.0f)
        n.Normalise();
    else
        n = {0.0f, 1.0f, 0.0f};
    m_vRestNormal = n;
    m_vInitialPosition = point;
    m_vInitialVelocity = kZeroVector;
    // Points the payload up the slope with a unit vector lying in the surface. The normal (0.6,
    // 0.8, 0) has flat = 0.36 and gives (-0.48, 0.36, 0) / 0.6 = (-0.8, 0.6, 0). Level ground has
    // no slope and would divide by zero, so it takes the x axis.
    const float flat = n.x * n.x + n.z * n.z;
    if (flat > 0.0f)
        SetDirection(XVector3{-n.x * n.y, flat, -n.y * n.z} * (1.0f / std::sqrt(flat)));
    else
        SetDirection({1.0f, 0.0f, 0.0f});
    m_vAcceleration = kZeroVector;
    const PayloadWeaponPropertiesContainer* properties = Properties();
    // The position is the contact point itself, so the model is held off the surface by its
    // radius.
    SetInitialOffset(n * (properties != nullptr ? properties->GetRadius() : 0.0f));
    // Must come last: it announces the position, and may detonate with the rest normal set above.
    ComeToRest();
    return true;
}

// Plans the arc from its present origin and books the first event. An event at time zero is
// handled before this returns and may plan again inside it, so callers must expect the payload to
// have moved on, come to rest or been removed.
void ParabolicPayloadLogicEntity::FindFirstEvent()
{
    if (m_bDeleted)
        return;
    ZefPtr<ParabolicPayloadLogicEntity> self(this);
    if (gPlanningDepth >= kDeepestPlanning) {
        // An event at the origin keeps planning another at the origin: the payload stops here.
        m_vInitialVelocity = kZeroVector;
        m_vAcceleration = kZeroVector;
        ComeToRest();
        return;
    }
    // The destructor lowers the count on every return path below.
    struct Depth
    {
        Depth() { ++gPlanningDepth; }
        ~Depth() { --gPlanningDepth; }
    } depth;

    const PayloadWeaponPropertiesContainer* properties = Properties();
    PayloadPlanInput input;
    input.Arc = Arc();
    input.TimeOfExpiration = m_tTimeOfExpiration;
    input.TerminalVelocity = m_fTerminalVelocity;
    // Without water data the planes lie so far down that no ordinary flight meets them.
    input.WaterLevel = WeaponDataFloat("Water.Level", -1.0e30f);
    input.WaterExpiryDepth = WeaponDataFloat("Water.ExpiryDepth", -1.0e30f);
    input.Radius = properties != nullptr ? properties->GetRadius() : 0.0f;
    input.SinkDepth = properties != nullptr ? properties->GetSinkDepth() : 0.0f;
    const PayloadPlannedEvent event = FindFirstPayloadEvent(input, *gLandProbe);

    // Kept for StartCamera, which reads zero as nothing to follow and a negative time as an end
    // not yet foreseen.
    m_PredictedEventTime = event.CameraTime;
    m_vEventPosition = event.CameraPosition;
    m_vEventVelocity = event.CameraVelocity;
    // The stored fuse must agree with the plan, or later sums would count from the old expiry.
    if (event.ExpiryMovedToOrigin) {
        ZN_NET_LOG_UNSIGNED("ParabolicPayloadLogicEntity::CheckWhenExpires() - m_tInitialTime = ", m_tInitialTime,
                            true);
        m_tTimeOfExpiration = static_cast<int32_t>(m_tInitialTime);
    }
    if (event.Kind == PayloadEventKind::CollideWithLand) {
        PostWeaponMessage(gParabolicPayloadLogicEntityGetNormal);
        // Remembered before the impact because the bounce may end in rest at this very spot;
        // OnLandChanged then asks whether this voxel is still there.
        m_RestVoxel = event.Land.RestVoxel;
        m_RestFrame = static_cast<int32_t>(event.Land.RestFrame);
        ZN_NET_LOG_INT("ParabolicPayloadLogicEntity::FindFirstEvent frame", m_RestFrame, true);
        // The payload already touches land at its origin. Unless land sets it off, it rests here
        // at once instead of bouncing on the same spot.
        if (event.Time == 0 && (properties == nullptr || !properties->GetDetonatesOnLandImpact())) {
            m_vRestNormal = event.Normal;
            ComeToRest();
            return;
        }
    }
    if (event.Kind == PayloadEventKind::None || event.Time < 0) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "ParabolicPayloadLogicEntity::FindFirstEvent no valid event\n";
        (void)RemoveSelf();
        return;
    }
    // The drawn model slides onto the surface by the time of the event: it touches with its skin.
    AddOffsetKey(m_tInitialTime, event.Time, event.Normal * input.Radius);
    ZN_NET_LOG_VECTOR("ParabolicPayloadLogicEntity::FindFirstEvent pos", event.Position, true);
    ZN_NET_LOG_VECTOR(" vel", event.Velocity, true);
    ZN_NET_LOG_VECTOR(" norm", event.Normal, true);
    ScheduleEvent(event.Kind, event.Time, event.Position, event.Velocity, event.Normal);
}

// Replaces the pending event. The time is an offset from the origin in ms: with the origin at
// 5000, an offset of 1200 is due at 6200. An offset below 1 is delivered inside this call, so the
// payload may have been planned again or removed when it returns.
void ParabolicPayloadLogicEntity::ScheduleEvent(PayloadEventKind kind, int32_t time, const XVector3& position,
                                                const XVector3& velocity, const XVector3& normal)
{
    CancelPendingEvent();
    MessageNameHandle& name = EventName(kind);
    const int16_t id = name.GetId(true);
    if (id == -1 || m_bDeleted)
        return;
    const uint32_t due = m_tInitialTime + static_cast<uint32_t>(time > 0 ? time : 0);
    if (time < 1) {
        PayloadEventMessage event(static_cast<uint16_t>(id), GetTaskId(), due, position, velocity, normal);
        OnEvent(event);
        return;
    }
    m_PendingKind = kind;
    m_PendingTime = due;
    XMessageRelayService* relay = XMessageRelayService::Get();
    PayloadEventMessage* record =
        ZefNewMessage<PayloadEventMessage>(static_cast<uint16_t>(id), GetTaskId(), due, position, velocity, normal);
    if (relay != nullptr && record != nullptr) {
        const int32_t handle = relay->RelayMessage(record, due);
        // Any handle that is not positive is stored as zero, which selects the fallback below.
        m_ScheduledEvent = handle > 0 ? handle : 0;
    }
    if (m_ScheduledEvent == 0) {
        // No relay to carry it: the payload's own tick delivers the event when it is due.
        m_PendingPosition = position;
        m_PendingVelocity = velocity;
        m_PendingNormal = normal;
    }
}

// Takes over the state the event was planned with, then decides what follows by its name.
void ParabolicPayloadLogicEntity::OnEvent(const PayloadEventMessage& event)
{
    if (m_bDeleted)
        return;
    ZefPtr<ParabolicPayloadLogicEntity> self(this);
    // Cleared before any handling, since a handler may book the next event and clearing afterwards
    // would lose it.
    m_ScheduledEvent = 0;
    m_PendingKind = PayloadEventKind::None;
    XVector3 normal = kZeroVector;
    // On a rope the rope decides where the payload is, so the planned position, velocity and time
    // are ignored and the normal stays zero.
    if (m_idRope == kNoTask) {
        m_vInitialPosition = event.m_Position;
        m_vInitialVelocity = event.m_Velocity;
        m_tInitialTime = event.m_Time;
        normal = event.m_Normal;
    }
    const PayloadWeaponPropertiesContainer* properties = Properties();
    const bool onExpiry = properties != nullptr && properties->GetDetonatesOnExpiry();
    const bool atRest = properties != nullptr && properties->GetDetonatesAtRest();
    const int16_t id = static_cast<int16_t>(event.GetId());
    const auto is = [id](PayloadEventKind kind) { return EventName(kind).GetId(false) == id; };
    if (is(PayloadEventKind::Detonate)) {
        Detonate(m_vInitialPosition, m_vInitialVelocity, normal);
        // A detonation need not remove the payload; one that survives and still moves flies on.
        if (!m_bDeleted && IsMoving())
            FindFirstEvent();
    } else if (is(PayloadEventKind::Expire)) {
        // An armed payload that detonates on expiry does so now. One that is unarmed, or does not
        // detonate at rest either, simply expires. What remains is armed and waits for rest: if
        // still moving it gives up its fuse, and ComeToRest reads the missing fuse as the signal
        // to detonate.
        if (onExpiry && m_bArmed) {
            BeginDetonation(m_vInitialPosition, m_vInitialVelocity, m_vRestNormal);
        } else if (!atRest || !m_bArmed) {
            Expire();
        } else if (IsMoving()) {
            // It goes off when it comes to rest.
            m_tTimeOfExpiration = -1;
            FindFirstEvent();
        } else {
            BeginDetonation(m_vInitialPosition, m_vInitialVelocity, m_vRestNormal);
        }
    } else if (is(PayloadEventKind::CollideWithLand)) {
        HandleImpact(true, kPayloadLandContact, m_tInitialTime, normal);
    } else if (is(PayloadEventKind::CollideWithWater)) {
        // The position and velocity go in by pointer, so planning must wait until the water has
        // had its effect on them.
        HitWater(&m_vInitialPosition, &m_vInitialVelocity);
        // One unit under the plane, so the same plane is not met again at once.
        m_vInitialPosition.y -= 1.0f;
        FindFirstEvent();
    } else if (is(PayloadEventKind::CollideWithDisarmPlane)) {
        Sink(&m_vInitialPosition, &m_vInitialVelocity);
        m_vInitialPosition.y -= 1.0f;
        DisarmInPlace();
        FindFirstEvent();
    } else if (is(PayloadEventKind::CollideWithExpiryPlane)) {
        Expire();
    } else if (is(PayloadEventKind::TerminalVelocity)) {
        // With no acceleration left the speed stays as it is, and the next plan follows a straight
        // line.
        m_vAcceleration = kZeroVector;
        FindFirstEvent();
    }
}

// Deals with a hit on land, a Grib or an object, once the origin has been moved to the contact.
// Depending on the payload it expires, detonates, bounces into a new arc or comes to rest.
void ParabolicPayloadLogicEntity::HandleImpact(bool useMinimumSpeed, uint32_t colliderFlags, uint32_t,
                                               const XVector3& normal)
{
    ZefPtr<ParabolicPayloadLogicEntity> self(this);
    const PayloadWeaponPropertiesContainer* properties = Properties();
    bool allowed = false;
    if (properties != nullptr) {
        // The Grib bit is tested first, so a collider with several bits set follows the Grib rule.
        if ((colliderFlags & 1u) != 0) {
            allowed = properties->GetDetonatesOnGribImpact();
        } else if ((colliderFlags & kPayloadLandContact) != 0) {
            allowed = properties->GetDetonatesOnLandImpact();
        } else {
            allowed = properties->GetDetonatesOnObjectImpact();
            // A slow payload that a bubble does not set off is nudged away from it.
            if (!allowed && (colliderFlags & kParabolicPayloadLogicEntityBubbleFlags) != 0 &&
                m_vInitialVelocity.LengthSquared() < 0.15f) {
                // The limit is a speed of about 0.39, the root of 0.15. The velocity is scaled,
                // mostly upwards: (0.1, 0.2, 0) becomes (0.11, 0.3, 0), while a zero velocity
                // stays zero.
                m_vInitialVelocity.x *= 1.1f;
                m_vInitialVelocity.z *= 1.1f;
                m_vInitialVelocity.y *= 1.5f;
            }
        }
    }
    // A sunk payload expires at any contact, even one that would otherwise detonate it.
    if (m_bSunk) {
        Expire();
        return;
    }
    if (m_bArmed && allowed) {
        BeginDetonation(m_vInitialPosition, m_vInitialVelocity, normal);
        return;
    }
    // Stored before the bounce because a payload that stops here may detonate with this normal.
    m_vRestNormal = normal;
    Bounce(useMinimumSpeed, &m_vInitialPosition, &m_vInitialVelocity, normal);
    // An exactly zero velocity after the bounce means it has stopped.
    if (m_vInitialVelocity != kZeroVector)
        FindFirstEvent();
    else
        ComeToRest();
}

// Detonates at once, or after the weapon's delay by booking a detonate event in place of whatever
// was pending.
void ParabolicPayloadLogicEntity::BeginDetonation(const XVector3& position, const XVector3& velocity,
                                                  const XVector3& normal)
{
    ZefPtr<ParabolicPayloadLogicEntity> self(this);
    const PayloadWeaponPropertiesContainer* properties = Properties();
    const uint32_t delay = properties != nullptr ? properties->GetPreDetonationTime() : 0;
    if (delay > 0) {
        const char* sound = properties->GetPreDetonationSfx().c_str();
        // ScheduleEvent counts from the origin, so the time since then is added: now 7300, origin
        // 7000 and a delay of 500 give 800, due at 7800. The sum is made in 64 bits and capped so
        // that it cannot overflow.
        const int64_t time = static_cast<int64_t>(WeaponNow()) - m_tInitialTime + delay;
        ScheduleEvent(PayloadEventKind::Detonate, static_cast<int32_t>(time < INT32_MAX ? time : INT32_MAX), position,
                      kZeroVector, normal);
        if (sound[0] != '\0')
            GetWeaponWorld().PlaySoundAt(sound, position);
    } else {
        // Read first, because the detonation can remove the payload.
        const bool mine = GetWeaponName() == "kWeaponLandmine";
        Detonate(position, velocity, normal);
        if (mine)
            (void)ZNStatsRecordLandmine(); // statistics switched off count nothing
    }
    // Sent in both cases; with a delay it goes out when the delay starts, not at the blast.
    SendToChildren(gPayloadDisarmChildren);
}

// Stops all motion and then settles what the payload waits for: a detonation if it has no fuse and
// goes off at rest, nothing if it has no fuse otherwise, or the end of its fuse.
void ParabolicPayloadLogicEntity::ComeToRest()
{
    if (m_bDeleted)
        return;
    ZefPtr<ParabolicPayloadLogicEntity> self(this);
    const PayloadWeaponPropertiesContainer* properties = Properties();
    ZNBroadcastMessage<VectorMessage>(gPayloadRest, m_vInitialPosition);
    if (properties != nullptr && properties->GetStopFxAtRest())
        DeleteAttachedEffect();
    AddOffsetKey(0, 0, kZeroVector);
    m_vInitialVelocity = kZeroVector;
    m_vAcceleration = kZeroVector;
    m_fSpinSpeed = 0.0f;
    m_vEventPosition = m_vInitialPosition;
    m_vEventVelocity = kZeroVector;
    // Zero also keeps StartCamera from following a payload that settled during initialisation.
    m_PredictedEventTime = 0;
    if (m_tTimeOfExpiration < 0) {
        if (properties != nullptr && properties->GetDetonatesAtRest()) {
            BeginDetonation(m_vInitialPosition, kZeroVector, m_vRestNormal);
            return;
        }
        // A resting payload without a fuse no longer keeps the turn going.
        m_hActiveObject.Reset();
        CancelPendingEvent();
        return;
    }
    bool cut = false;
    // A long fuse may be shortened at rest; the children are then sent the same new expiry.
    m_tTimeOfExpiration = CutRestingFuse(m_tTimeOfExpiration, m_tInitialTime, &cut);
    if (cut) {
        ZN_NET_LOG_INT("tMaxTimeOut = ", m_tTimeOfExpiration, true);
        SendIntToChildren(gParabolicPayloadLogicEntityAdjustExpiry, m_tTimeOfExpiration);
    }
    // A fuse already past counts as zero, so it expires inside this call: expiry 6500 with the
    // origin at 7000 gives -500, taken as 0.
    const int64_t left = static_cast<int64_t>(m_tTimeOfExpiration) - m_tInitialTime;
    ScheduleEvent(PayloadEventKind::Expire, static_cast<int32_t>(left > 0 ? left : 0), m_vInitialPosition, kZeroVector,
                  kZeroVector);
}

void ParabolicPayloadLogicEntity::ApplyImpulse(const XVector3& impulse)
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    const float mass = properties != nullptr ? properties->GetMass() : 0.0f;
    // Written as a negation so that a mass that is not a number is refused along with zero and
    // negative ones.
    if (!(mass > 0.0f) || impulse == kZeroVector || m_bDeleted)
        return;
    ZefPtr<ParabolicPayloadLogicEntity> self(this);
    // Must come before the velocity changes: the impulse acts on the velocity of this moment, not
    // on the one at the old origin. If the impulse is then refused, the path is unchanged and the
    // pending event still holds.
    Rebase(WeaponNow());
    if (!ApplyPayloadImpulse(&m_vInitialVelocity, impulse, mass))
        return;
    // A payload that lay still without a fuse counts as moving again.
    if (!HasActiveRegistration())
        (void)ZNRegisterActiveObject("Rested payload on the move again", __FILE__, __LINE__, &m_hActiveObject);
    // Rest and terminal velocity both clear the acceleration, so it is worked out again before
    // planning.
    ComputeAcceleration();
    FindFirstEvent();
    m_bReportSunk = false;
}

void ParabolicPayloadLogicEntity::OnLandChanged()
{
    const uint32_t now = WeaponNow();
    // In flight the foreseen impact may no longer exist, or a new one may come sooner, so the rest
    // of the arc is planned from now.
    if (IsMoving()) {
        Rebase(now);
        FindFirstEvent();
        return;
    }
    LandscapeLogicEntity* landscape = GetLandscape();
    if (landscape == nullptr)
        return;
    LandCheckVoxelMessage check(m_RestVoxel, static_cast<LandFrameIndex>(m_RestFrame));
    // The answer arrives in a shared block, so an earlier answer has to be wiped before asking.
    GetLandCheckVoxelBlock().Result = 0;
    (void)ZefSendTaskMessage(&check, landscape->GetTaskId(), false); // no answer reads as gone
    if (GetLandCheckVoxelBlock().Result != 0)
        return;
    // The land under it has been blown away.
    ComputeAcceleration();
    if (!HasActiveRegistration())
        (void)ZNRegisterActiveObject("Rested payload on the move again", __FILE__, __LINE__, &m_hActiveObject);
    // The velocity is still zero, so it drops from where it lay. Without the new origin time the
    // whole rest would count as time spent falling.
    m_tInitialTime = now;
    FindFirstEvent();
}

// Needs the plan to be made already. No camera is asked for when there is no camera name, no task
// id or no event ahead.
void ParabolicPayloadLogicEntity::StartCamera()
{
    if (m_sCameraName.empty() || m_bDeleted || GetTaskId() == kNoTask || m_PredictedEventTime == 0)
        return;
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer(m_sCameraName.c_str(), &record)) || record == nullptr)
        return;
    const ZefClass* kind = record->GetClass();
    WeaponWorld& world = GetWeaponWorld();
    if (kind->IsDerivedFrom(&TrackCameraContainer::sClass)) {
        // A short flight to a point already in view needs no camera of its own. A flight without a
        // foreseen end (its speed stops growing first, and the rest is planned then) may be long.
        int32_t shortest = 0;
        (void)ZNGetDataInt("Camera.Track.MinEventTime", &shortest); // none: every flight is long
        // With a minimum of 1500, an event 900 ms away and on screen gets no camera; the same
        // event off screen does, and so does a flight with a negative time.
        const bool shortInView =
            m_PredictedEventTime > 0 && m_PredictedEventTime <= shortest && world.IsOnWorldScreen(m_vEventPosition);
        if (!shortInView)
            world.RequestTrackCamera(m_sCameraName.c_str(), GetTaskId());
    }
    if (kind->IsDerivedFrom(&OccludingCameraPropertiesContainer::sClass))
        world.StartChaseCamera(m_sCameraName.c_str(), GetTaskId());
}

// Starts a new arc from where the rope left the payload, with the velocity the rope hands over.
void ParabolicPayloadLogicEntity::DetachFromRope(const XVector3& velocity)
{
    ComputeAcceleration();
    m_vInitialVelocity = velocity;
    m_tInitialTime = WeaponNow();
    // Cleared before planning, since OnEvent ignores the planned state of a payload that is on a
    // rope.
    m_idRope = kNoTask;
    // Already below the expiry plane, so it is removed at once instead of being planned.
    if (m_vInitialPosition.y < WeaponDataFloat("Water.ExpiryDepth", -1.0e30f)) {
        (void)RemoveSelf();
        return;
    }
    if (m_vInitialVelocity != kZeroVector && m_vAcceleration != kZeroVector)
        FindFirstEvent();
}

int32_t ParabolicPayloadLogicEntity::Update(uint32_t timeMs)
{
    if (m_bDeleted || IsWeaponGameOver())
        return kStep;
    ZefPtr<ParabolicPayloadLogicEntity> self(this);
    // An event the relay could not take is delivered by the tick it falls in.
    if (m_PendingKind != PayloadEventKind::None && m_ScheduledEvent == 0 &&
        static_cast<int32_t>(timeMs - m_PendingTime) >= 0) {
        const int16_t id = EventName(m_PendingKind).GetId(false);
        // The event carries its planned time, not the tick's, so the new arc starts exactly where
        // the plan put it.
        PayloadEventMessage event(static_cast<uint16_t>(id), GetTaskId(), m_PendingTime, m_PendingPosition,
                                  m_PendingVelocity, m_PendingNormal);
        OnEvent(event);
        if (m_bDeleted)
            return kStep;
    }
    if (m_idRope != kNoTask) {
        UpdateOnRope(timeMs);
        // The origin time follows each tick, so the arc has no elapsed time to add to the position
        // the rope gives.
        m_tInitialTime = timeMs;
        UpdateCollisionPositions(m_vInitialPosition);
        if (CheckArmingProximity(timeMs))
            FindFirstEvent();
        return kStep;
    }
    if (IsMoving()) {
        const XVector3 position = GetPosition(timeMs);
        const XVector3 velocity = GetVelocity(timeMs);
        UpdateCollisionPositions(position);
        if (CheckArmingProximity(timeMs))
            FindFirstEvent();
        if (m_bDeleted)
            return kStep;
        XVector3 normal, point;
        TaskId owner = kNoTask;
        uint32_t flags = 0;
        // Land and water are foreseen by the planner; objects are looked for tick by tick along
        // the current motion.
        if (SweepObjects(position, velocity, &normal, &point, &owner, &flags)) {
            m_vInitialPosition = point;
            m_vInitialVelocity = velocity;
            m_tInitialTime = timeMs;
            const PayloadWeaponPropertiesContainer* properties = Properties();
            // Only a payload that has to come to rest, because it detonates there or has no fuse,
            // asks the bounce for the minimum speed. Land impacts always ask for it.
            const bool minimumSpeed =
                (properties != nullptr && properties->GetDetonatesAtRest()) || m_tTimeOfExpiration < 0;
            HandleImpact(minimumSpeed, flags, timeMs, normal);
            // The owner and flags are local copies, so the bubble can still be told after the
            // impact has removed the payload.
            if (flags == 0x1000u || flags == 0x2000u) {
                const int16_t id = gParabolicPayloadLogicEntityBubbleHit.GetId(true);
                if (id != -1) {
                    TaskMessage hit(static_cast<uint16_t>(id));
                    (void)ZefSendTaskMessage(&hit, owner, false); // a bubble gone meanwhile hears nothing
                }
            }
        }
    } else {
        UpdateCollisionPositions(m_vInitialPosition);
        if ((m_ActingFlags & 1) == 0 && m_tTimeOfExpiration >= 0) {
            // The Gribs react to a fused payload lying near them, by the seconds it has left.
            m_ActingFlags |= 1;
            // Whole seconds from coming to rest until expiry, not from this tick. 2500 ms gives k
            // = 2 and event 2, under a second gives 4, and four seconds or more give 0. A fuse
            // already past wraps to a huge number and also gives 0. The grenade uses the same
            // scale moved up by 39, so 2 becomes 41.
            const uint32_t k = static_cast<uint32_t>(m_tTimeOfExpiration - static_cast<int32_t>(m_tInitialTime)) / 1000;
            int32_t event = k <= 3 ? static_cast<int32_t>(4 - k) : 0;
            const PayloadWeaponPropertiesContainer* properties = Properties();
            if (properties != nullptr &&
                std::strcmp(properties->GetWeaponGraphicsResourceID().c_str(), "Grenade.Weapon") == 0)
                event += 39;
            ZNBroadcastMessage<ActingTriggerMessage>(gParabolicPayloadLogicEntityActingTrigger, event, GetActorSlot());
        }
        // Arming at rest books the fuse again, counted from the origin because ScheduleEvent adds
        // the origin time back.
        if (CheckArmingProximity(timeMs) && m_tTimeOfExpiration >= 0) {
            ZN_NET_LOG_INT("ParabolicPayloadLogicEntity armed, fuse", m_tTimeOfExpiration, true);
            const int64_t left = static_cast<int64_t>(m_tTimeOfExpiration) - m_tInitialTime;
            ScheduleEvent(PayloadEventKind::Expire, static_cast<int32_t>(left > 0 ? left : 0), m_vInitialPosition,
                          kZeroVector, kZeroVector);
        }
    }
    // Evaluated afresh, since the handling above may have given the payload a new arc.
    if (!m_bDeleted)
        CheckAiFirePoint(GetPosition(timeMs), GetVelocity(timeMs));
    return kStep;
}
