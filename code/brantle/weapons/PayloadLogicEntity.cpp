/*
 * Moves a fired payload in steps of kStep, tests it against spheres, land and water, and ends it
 * by detonating or expiring. Record, position and velocity must be set before the initialise
 * message, because Initialise builds the spheres, spin and acceleration from them. Update then
 * drives each step, while fire, expiry and rope messages come in through HandleMessage and lead to
 * the same endings. Detonate and Expire finish in RemoveSelf, and OnDelete gives everything back
 * once, guarded by m_bDeleted. The record behind m_pProperties decides how a contact, a fuse or a
 * fire press is answered. The graphic is a child task that learns of changes by message.
 */
#include "code/brantle/weapons/PayloadLogicEntity.h"

#include "code/brantle/data/access/ZNDataHandle.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/stats/DamageStatsContainer.h"
#include "code/brantle/data/weapons/FlyingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/world/ChaseCameraPropertiesContainer.h"
#include "code/brantle/data/world/FlyCameraPropertiesContainer.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/data/world/TrackCameraContainer.h"
#include "code/brantle/devtools/NetworkDebugLog.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/weapons/ClusterGeneratorLogicEntity.h"
#include "code/brantle/weapons/PayloadMotion.h"
#include "code/brantle/weapons/PayloadPresentation.h"
#include "code/brantle/weapons/PayloadSuccessors.h"
#include "code/brantle/weapons/RopeBodyConstraint.h"
#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

ZEF_IMPLEMENT_CLASS(PayloadLogicEntity, LogicEntity)

namespace {

MessageNameHandle gPayloadDeleted("Payload.Deleted", MessageNameHandle::kStatic);
MessageNameHandle gPayloadSunk("Payload.Sunk", MessageNameHandle::kStatic);
MessageNameHandle gPayloadLogicEntityPayloadSink("Payload.Sink", MessageNameHandle::kStatic);
MessageNameHandle gPayloadBounce("Payload.Bounce", MessageNameHandle::kStatic);
MessageNameHandle gPayloadDisarm("Payload.Disarm", MessageNameHandle::kStatic);
MessageNameHandle gPayloadLogicallyArmed("Payload.LogicallyArmed", MessageNameHandle::kStatic);
MessageNameHandle gTrackProjectile("Grib.Track.Projectile", MessageNameHandle::kStatic);
MessageNameHandle gNinjaRopeKill("NinjaRope.Kill", MessageNameHandle::kStatic);
MessageNameHandle gDelGraphicalEmitter("Particle.DelGraphicalEmitter", MessageNameHandle::kStatic);
MessageNameHandle gPayloadLogicEntityDeleteCursor("Weapon.DeleteCursor", MessageNameHandle::kStatic);
MessageNameHandle gRespawnMine("GameLogic.RespawnMine", MessageNameHandle::kStatic);
MessageNameHandle gGetMesh("Payload.GetMesh", MessageNameHandle::kStatic);

// What the collision sphere looks for: Gribs, objects, bubbles and the rest of the world's spheres.
constexpr uint32_t kSphereQueryMask = 0x3c37;
// A contact with either bit detonates without asking the record, unless the Grib or land bit,
// tested earlier in OnImpact, is set too.
constexpr uint32_t kPayloadLogicEntityBubbleFlags = 0x1000u | 0x2000u;

// The computer player's release point: set, used, where.
bool gAiFirePointSet = false;
bool gAiFirePointUsed = false;
XVector3 gAiFirePoint{0.0f, 0.0f, 0.0f};

// Height is left out, so the point is passed when the payload is above or below it. The squares
// are enough because the results are only compared with each other.
float HorizontalDistanceSquared(const XVector3& a, const XVector3& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The match is exact, so "kWeaponLandmineCluster" is not a landmine here. Detonate may switch to
// that record and name, and must finish its landmine tests before it does.
bool IsLandmine(const std::string& name)
{
    return name == "kWeaponLandmine";
}

} // namespace

PayloadLogicEntity::PayloadLogicEntity()
{
    // The release point is shared by all payloads, so making any payload drops a point set before.
    // SetAiFirePoint has to come after the construction of the payload it is meant for.
    gAiFirePointSet = false;
    gAiFirePointUsed = false;
}

void PayloadLogicEntity::SetAiFirePoint(const XVector3& point)
{
    gAiFirePoint = point;
    gAiFirePointSet = true;
    gAiFirePointUsed = false;
}

// Posts one fire press when the payload starts to leave the point. With the point at x = 10, a
// payload at 9 moving by 2 compares 1 with 1 and waits; at 11 it compares 9 with 1 and fires.
void PayloadLogicEntity::CheckAiFirePoint(const XVector3& position, const XVector3& velocity)
{
    if (!gAiFirePointSet || gAiFirePointUsed)
        return;
    // Moving away from the point: the next step would be farther from it than this one.
    if (HorizontalDistanceSquared(gAiFirePoint, position + velocity) <=
        HorizontalDistanceSquared(gAiFirePoint, position))
        return;
    // Clearing the flag limits a point to one press; another needs a new call of SetAiFirePoint.
    gAiFirePointSet = false;
    gAiFirePointUsed = false;
    PostWeaponMessage(WeaponMsg::FirePressed);
}

// The new record is bound to a local first, so a name that does not bind, or one of the wrong
// kind, leaves the current record and name as they were. Detonate counts on this when a cluster
// mine's record cannot be had.
bool PayloadLogicEntity::SetWeaponProperties(const char* weaponName)
{
    ZefPtr<XDataResource> resource;
    if (!BindWeaponProperties(weaponName, &resource) ||
        GetWeaponProperties<PayloadWeaponPropertiesContainer>(resource) == nullptr)
        return false;
    m_pProperties = resource;
    m_WeaponName = weaponName;
    return true;
}

// Callers check the result for null. The pointer belongs to the record bound now, so it has to be
// fetched again after SetWeaponProperties succeeds.
const PayloadWeaponPropertiesContainer* PayloadLogicEntity::Properties() const
{
    return GetWeaponProperties<PayloadWeaponPropertiesContainer>(m_pProperties);
}

bool PayloadLogicEntity::IsBomberWeapon() const
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    return properties != nullptr && properties->GetIsBomberWeapon();
}

// The drawn body starts displaced while the collision body starts on the true path; both later
// blend to the same target. The flag makes the first AddOffsetKey keep these two starting points.
void PayloadLogicEntity::SetInitialOffset(const XVector3& offset)
{
    m_vGraphicOffsetFrom = offset;
    m_vCollisionOffsetFrom = kZeroVector;
    m_bFirstOffsetKey = true;
}

ZefResult PayloadLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        OnDelete();
        return LogicEntity::HandleMessage(message);
    }
    // A deleted payload still passes messages to the base class but no longer reacts to fire,
    // expiry or rope messages itself.
    if (m_bDeleted)
        return LogicEntity::HandleMessage(message);
    if (ZNIsInterestMessage(message, m_FirePressedInterest)) {
        // A payload that is not armed ignores the press, so it can neither detonate nor turn into
        // a flight by it.
        if (m_bArmed)
            OnFirePressed();
    } else if (ZNIsInterestMessage(message, m_ForceExpiryInterest)) {
        // The text names the weapons to expire, exactly (case counts).
        const char* name = ZefMessageText(message);
        if (name != nullptr && m_WeaponName == name)
            Expire();
    } else if (ZNIsInterestMessage(message, m_EndSwingInterest)) {
        const auto* swing = ZefMessageAs<VectorMessage>(message);
        // Without a rope the message is ignored, so the end of some other swing cannot overwrite
        // the velocity of a free flight.
        if (m_idRope != kNoTask && swing != nullptr) {
            XVector3 velocity;
            swing->GetVector(velocity);
            DetachFromRope(velocity);
        }
    }
    return LogicEntity::HandleMessage(message);
}

// Reads the position, velocity and record the launcher has set, so they must be in place before
// the initialise message. The order inside matters too: the sweep needs the sphere, and the
// acceleration needs the terminal velocity.
void PayloadLogicEntity::Initialise()
{
    // The acting scenes know the payload as a threat while it lives.
    m_uActorSlot = AddPayloadActor("Payload", 2);
    (void)ZNRegisterInterest(this, "Input.FirePressed", &m_FirePressedInterest);
    (void)ZNRegisterInterest(this, "Payload.ForceExpiry", &m_ForceExpiryInterest);
    (void)ZNRegisterInterest(this, "NinjaRope.EndSwing", &m_EndSwingInterest);
    const PayloadWeaponPropertiesContainer* properties = Properties();
    const float radius = properties != nullptr ? properties->GetRadius() : 0.0f;
    const uint32_t flags = properties != nullptr ? properties->GetColliderFlags() : 0u;

    // Whatever touches the payload at launch (the firing Grib) is not hit until it has come free.
    m_hCollisionSphere.CreateAt(m_vInitialPosition, radius, flags | 8u, kSphereQueryMask);
    m_hCollisionSphere.SetOwner(GetTaskId());
    UpdateCollisionPositions(m_vInitialPosition);
    m_aIgnoredObjects.clear();
    if (m_hCollisionSphere.IsValid()) {
        // The owners met on the first step's path go straight into the ignore list. SweepObjects
        // keeps each one there for as long as it is still met.
        m_hCollisionSphere.BeginSweepQuery(m_vInitialVelocity, kStep);
        for (uint16_t hit = CollisionObjectHandle::NextQueryResult(); hit != kNoCollisionObject;
             hit = CollisionObjectHandle::NextQueryResult())
            m_aIgnoredObjects.push_back(CollisionManagerService::GetObject(hit).Owner);
        CollisionObjectHandle::EndQuery();
    }
    // With a radius of zero no arming sphere is made, and CheckArmingProximity then returns false
    // every time.
    if (properties != nullptr && properties->GetArmingRadius() > 0.0f) {
        m_hArmingSphere.CreateAt(m_vInitialPosition, properties->GetArmingRadius(), 0, 1);
        m_hArmingSphere.SetOwner(GetTaskId());
    }

    const float minimum = properties != nullptr ? properties->GetMinTerminalVelocity() : 0.0f;
    const float maximum = properties != nullptr ? properties->GetMaxTerminalVelocity() : 0.0f;
    // Each payload gets its own limit between the two values: a minimum of 2, a maximum of 4 and a
    // draw of 0.25 give 2.5. It must be set before ComputeAcceleration, which compares the fall
    // with it.
    m_fTerminalVelocity = minimum + RandomFloat() * (maximum - minimum);
    ComputeAcceleration();
    // Option 3 spins at a rate of its own, whatever the speed: a record value of 10 gives 0.8,
    // varied by up to a third either way, so about 0.54 to 1.06. The other options take the spin
    // from the horizontal launch speed.
    if (properties != nullptr && properties->GetOrientationOption() == 3)
        m_fSpinSpeed = properties->GetSpinSpeed() * 0.08f * (1.0f + 0.33f * (2.0f * RandomFloat() - 1.0f));
    else
        ComputeSpin(m_vInitialVelocity);
    // CheckArmingProximity counts its courtesy time from here, and a payload that starts armed
    // runs its fuse from the same moment.
    m_tLaunchTime = WeaponNow();
    const uint32_t cameras = properties != nullptr ? properties->m_CameraId.GetCount() : 0;
    // One of the record's cameras is picked at random. The test for a count above zero also keeps
    // the remainder from dividing by zero; without cameras the name stays as it was and an empty
    // one starts none.
    if (cameras > 0)
        m_sCameraName = properties->m_CameraId[Random() % cameras].c_str();
    if (properties != nullptr && properties->GetStartsArmed())
        Arm(m_tLaunchTime);
    else {
        m_bArmed = false;
        // A negative expiry means no fuse: Update then only looks for collisions, and the payload
        // waits for something else to arm or end it.
        m_tTimeOfExpiration = -1;
    }
    PostWeaponInt(gTrackProjectile, static_cast<int32_t>(GetTaskId()));
    (void)ZNRegisterActiveObject("Payload launched", __FILE__, __LINE__, &m_hActiveObject); // counted or not
    if (IsLandmine(m_WeaponName))
        ZNRegisterMine(GetTaskId());
}

// Starts the fuse at the given time and tells the graphic when it ends. It can run at launch or
// later from CheckArmingProximity, and the fuse counts from that call, not from the launch.
void PayloadLogicEntity::Arm(uint32_t time)
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    ZN_NET_LOG_INT("Initial m_tLifeTime = ", m_tLifeTime, true);
    m_bArmed = true;
    // -2 marks a life time nobody has set, and only then is the record asked. A value given
    // through SetLifeTime, 0 or -1 included, is kept, which lets a flying payload carry on an
    // older fuse.
    if (m_tLifeTime == -2)
        m_tLifeTime = properties != nullptr ? properties->GetLifeTime() : -1;
    // The expiry is a signed 32-bit time: a fuse from data that would pass it ends there.
    const int64_t expiry = static_cast<int64_t>(time) + m_tLifeTime;
    // Armed at 1000 with a life time of 5000, the payload expires at 6000; with a life time of -1
    // it gets -1 and has no fuse. The sum is made in 64 bits so that it cannot wrap before it is
    // capped.
    m_tTimeOfExpiration = m_tLifeTime < 0 ? -1 : static_cast<int32_t>(expiry < INT32_MAX ? expiry : INT32_MAX);
    ZN_NET_LOG("PayloadLogicEntity::Arm");
    ZN_NET_LOG_INT("    m_tLifeTime = ", m_tLifeTime, true);
    ZN_NET_LOG_UNSIGNED("    tTimeNow = ", time, true);
    SendIntToChildren(gPayloadLogicallyArmed, m_tTimeOfExpiration);
    // OnDelete runs once and has already let go of this handle if the payload is deleted.
    // Registering after that would leave a moving object counted with nobody to reset it.
    if (!m_bDeleted)
        (void)ZNRegisterActiveObject("Payload armed", __FILE__, __LINE__, &m_hActiveObject); // counted or not
}

// Takes the charge out but leaves the payload moving, with its spheres and fuse as they were. A
// later Detonate sees m_bArmed false and only expires it.
void PayloadLogicEntity::DisarmInPlace()
{
    m_bArmed = false;
    SendToChildren(gPayloadDisarm);
}

void PayloadLogicEntity::Start()
{
    PostWeaponInt(WeaponMsg::LogicEntityCreated, static_cast<int32_t>(GetTaskId()));
    const PayloadWeaponPropertiesContainer* properties = Properties();
    // A payload placed on the land has no flight, so it gets no flight effect.
    const char* fx = properties != nullptr ? properties->GetArielFx().c_str() : "";
    if (fx[0] != '\0' && !m_bPlacedOnLand) {
        // "LOC...^name" names the effect after the '^' and places it on the locator.
        const char* caret = std::strchr(fx, '^');
        // "LOC_A^ZNP_Trail" gives "ZNP_Trail" with flag 0x20, "A^ZNP_Trail" gives the same name
        // with no flag, and a text without '^' is used whole.
        if (caret != nullptr)
            StartEffect(true, caret + 1, std::strncmp(fx, "LOC", 3) == 0 ? 0x20u : 0u);
        else
            StartEffect(true, fx, 0);
    }
    // Arm inside Initialise could reach only the children there were at that moment. Sending the
    // expiry again lets a graphic added since then show the right time.
    if (m_bArmed)
        SendIntToChildren(gPayloadLogicallyArmed, m_tTimeOfExpiration);
}

// Plays an effect either attached to the graphic, where it is kept by id and removed with the
// payload, or free in the world, where it is left to itself. An empty name does nothing at all, so
// records may leave effects blank, and an attached effect already playing goes on.
void PayloadLogicEntity::StartEffect(bool attached, const char* name, uint32_t emitterFlags)
{
    if (name == nullptr || name[0] == '\0')
        return;
    // Only the game's own effects are played; anything else shows the placeholder.
    const char* effect = std::strncmp(name, "ZN", 2) == 0 ? name : "XXX_PlaceholderPP";
    const PayloadWeaponPropertiesContainer* properties = Properties();
    const char* locator = properties != nullptr ? properties->GetFxLocator().c_str() : "";
    const TaskId model = AskModel();
    if (attached) {
        // Only one id is kept. The old effect has to go first, or its id would be overwritten and
        // it could no longer be removed.
        DeleteAttachedEffect();
        m_idAttachedEffect = AttachPayloadEffect(model, locator, effect, GetTaskId(), emitterFlags);
        return;
    }
    const uint32_t now = WeaponNow();
    // This is the fallback place, the path position plus the drawn offset, so the effect appears
    // where the payload is seen and not where it collides.
    XVector3 place = GetPosition(now) + GetGraphicOffset(now);
    (void)GetPayloadEffectPlace(model, locator, effect, &place); // no model or locator: the drawn position
    GetWeaponWorld().CreateEffect(effect, place, 0.0f);
}

// Zero is written before the question, so a payload whose graphic gives no answer gets kNoTask and
// not the model left by the last payload that asked. The answer must be written before
// SendToChildren returns.
TaskId PayloadLogicEntity::AskModel()
{
    // The graphic answers by writing its model's name (its task id) while the message is delivered.
    if (ZefFailed(ZNSetDataInt("Payload.Mesh", 0)))
        return kNoTask;
    SendToChildren(gGetMesh);
    int32_t model = 0;
    if (ZefFailed(ZNGetDataInt("Payload.Mesh", &model)) || model <= 0)
        return kNoTask;
    return static_cast<TaskId>(model);
}

void PayloadLogicEntity::DeleteAttachedEffect()
{
    if (m_idAttachedEffect == 0)
        return;
    PostWeaponInt(gDelGraphicalEmitter, m_idAttachedEffect);
    // Zero stands for no effect, so a second call, such as the one from OnDelete, posts nothing.
    m_idAttachedEffect = 0;
}

// Builds the acceleration anew from zero each time, so it can be called again after a bounce
// without adding gravity or wind twice. With no record the payload flies straight at a constant
// speed.
void PayloadLogicEntity::ComputeAcceleration()
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    m_vAcceleration = kZeroVector;
    if (properties == nullptr)
        return;
    // Asked at every step of a flight: the values are found by name once.
    static ZNDataHandle sGravity("Gravity"), sSlowGravity("Gravity.Slow"), sGravityMultiplier("Low.Gravity.Multiplier");
    static ZNDataHandle sWindDirection("Wind.Direction"), sWindSpeed("Wind.Speed"), sWindMode("Wind.Mode");
    if (properties->GetIsAffectedByGravity()) {
        const float gravity = (properties->GetIsLowGravity() ? sSlowGravity : sGravity).FloatOr(0.0f);
        m_vAcceleration.y += gravity * sGravityMultiplier.FloatOr(1.0f);
        // The limit stops further acceleration but does not cut the speed. With a limit of 2, a
        // fall of -1.5 still speeds up and one of -2.5 holds. A limit of zero means none, and the
        // wind below acts in either case.
        if (m_fTerminalVelocity > 0.0f && m_vInitialVelocity.y < -m_fTerminalVelocity)
            m_vAcceleration.y = 0.0f;
    }
    if (properties->GetIsAffectedByWind()) {
        const float angle = sWindDirection.FloatOr(0.0f);
        const float speed = sWindSpeed.FloatOr(0.0f);
        int32_t mode = 0;
        (void)sWindMode.GetInt(&mode); // no value: mode 0
        float sine = 0.0f, cosine = 0.0f;
        ZefDetSinCos(angle, sine, cosine);
        // Mode 0 takes the wind speed as it is and mode 1 takes its square, so a speed of 3 pushes
        // with 3 or with 9. Any other mode gives no wind.
        if (mode == 0)
            m_vAcceleration += XVector3{speed * cosine, 0.0f, speed * sine};
        else if (mode == 1)
            m_vAcceleration += XVector3{speed * speed * cosine, 0.0f, speed * speed * sine};
    }
}

// Only the horizontal speed counts: a velocity of (3, -8, 4) has a horizontal speed of 5, and a
// record value of 2 makes the spin 10. A payload falling straight down does not spin.
void PayloadLogicEntity::ComputeSpin(const XVector3& velocity)
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    const float spin = properties != nullptr ? properties->GetSpinSpeed() : 0.0f;
    m_fSpinSpeed = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z) * spin;
}

// A zero vector is stored as it is, since it has no length to divide by. GetDirection in this
// class does not read the stored value; it works from the velocity.
void PayloadLogicEntity::SetDirection(const XVector3& direction)
{
    m_vDirection = direction;
    if (m_vDirection.LengthSquared() > 0.0f)
        m_vDirection.Normalise();
}

// The "initial" position and velocity are the current ones: StepPosition and StepVelocity write to
// them at every step. The time argument is therefore unused here and in GetVelocity.
XVector3 PayloadLogicEntity::GetPosition(uint32_t) const
{
    return m_vInitialPosition;
}

XVector3 PayloadLogicEntity::GetVelocity(uint32_t) const
{
    return m_vInitialVelocity;
}

// A payload at rest returns the zero vector, so callers cannot count on a unit length.
XVector3 PayloadLogicEntity::GetDirection(uint32_t time) const
{
    XVector3 direction = GetVelocity(time);
    if (direction.LengthSquared() > 0.0f)
        direction.Normalise();
    return direction;
}

// The right axis has to come before the up axis, which is built from it. Level flight along (0, 0,
// 1) gives right (1, 0, 0) and up (0, 1, 0).
void PayloadLogicEntity::UpdateOrientation(uint32_t time)
{
    m_vForward = GetDirection(time);
    const XVector3 up{0.0f, 1.0f, 0.0f};
    m_vRight = XVector3::Cross(up, m_vForward);
    m_vUp = XVector3::Cross(m_vForward, m_vRight);
}

namespace {

// The share of an offset blend reached at the time.
float OffsetBlend(uint32_t time, uint32_t keyTime, int32_t duration)
{
    // A duration below 1 keeps the blend at its start and also avoids a division by zero.
    if (duration < 1)
        return 0.0f;
    // A key at 1000 lasting 200 gives 0.25 at 1050 and stays at 1 from 1200 on. The time must not
    // be before the key: the difference is unsigned, so it would wrap to a huge value and count as
    // finished.
    const float share = static_cast<float>(time - keyTime) / static_cast<float>(duration);
    return share < 1.0f ? share : 1.0f;
}

} // namespace

XVector3 PayloadLogicEntity::GetGraphicOffset(uint32_t time) const
{
    const float c = OffsetBlend(time, m_tOffsetKeyTime, m_tOffsetDuration);
    return m_vGraphicOffsetFrom * (1.0f - c) + m_vOffsetTarget * c;
}

// Uses the same key and target as the drawn offset and differs only in where it starts. The two
// bodies therefore coincide once the blend reaches 1.
XVector3 PayloadLogicEntity::GetCollisionOffset(uint32_t time) const
{
    const float c = OffsetBlend(time, m_tOffsetKeyTime, m_tOffsetDuration);
    return m_vCollisionOffsetFrom * (1.0f - c) + m_vOffsetTarget * c;
}

// Begins a new blend. The first key starts from what SetInitialOffset stored; each later one
// starts both bodies from the old target, whether or not that blend had finished.
void PayloadLogicEntity::AddOffsetKey(uint32_t start, int32_t duration, const XVector3& target)
{
    if (m_bFirstOffsetKey) {
        m_bFirstOffsetKey = false;
    } else {
        m_vGraphicOffsetFrom = m_vOffsetTarget;
        m_vCollisionOffsetFrom = m_vOffsetTarget;
    }
    m_tOffsetKeyTime = start;
    m_tOffsetDuration = duration;
    m_vOffsetTarget = target;
}

// Moves both spheres and the actor together, so what is hit, what arms the payload and what the
// scenes see as a threat stay in one place. The offset is the one for the present game time.
void PayloadLogicEntity::UpdateCollisionPositions(const XVector3& position)
{
    const XVector3 at = position + GetCollisionOffset(WeaponNow());
    m_hCollisionSphere.SetPosition(at);
    m_hArmingSphere.SetPosition(at);
    MovePayloadActor(m_uActorSlot, at);
}

// From here on the rope decides the movement, so the payload's own velocity and acceleration are
// dropped. The rope state starts afresh, with the given value in its middle entry.
void PayloadLogicEntity::AttachToRope(TaskId rope, uint32_t value)
{
    m_idRope = rope;
    m_vInitialVelocity = kZeroVector;
    m_vAcceleration = kZeroVector;
    m_aRopeState[0] = 0;
    m_aRopeState[1] = value;
    m_aRopeState[2] = 0;
}

void PayloadLogicEntity::UpdateOnRope(uint32_t)
{
    // The rope moves the body while it lives; one that has gone lets the payload drop.
    if (!ConstrainOnRope(m_idRope, &m_vInitialPosition, &m_vInitialVelocity, m_aRopeState)) {
        DetachFromRope({0.0f, -1.0f, 0.0f});
        return;
    }
    // Cleared at every step so that StepVelocity adds no gravity or wind to the velocity the rope
    // has just set.
    m_vAcceleration = kZeroVector;
}

// Clearing the rope id also stops Detonate and Expire from posting a rope kill for a rope the
// payload has left.
void PayloadLogicEntity::DetachFromRope(const XVector3& velocity)
{
    m_vInitialVelocity = velocity;
    m_idRope = kNoTask;
}

void PayloadLogicEntity::StepPosition()
{
    m_vInitialPosition += m_vInitialVelocity * static_cast<float>(kStep);
}

void PayloadLogicEntity::StepVelocity()
{
    m_vInitialVelocity += m_vAcceleration * static_cast<float>(kStep);
}

// Does nothing here. Update calls it at the end of a step, and only if the payload has lived
// through that step.
void PayloadLogicEntity::AfterStep(uint32_t) {}

// Works from the name Initialise picked and chooses the camera by the class of its record. A
// missing record, or one of another class, starts no camera.
void PayloadLogicEntity::StartCamera()
{
    if (m_sCameraName.empty() || m_bDeleted || GetTaskId() == kNoTask)
        return;
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer(m_sCameraName.c_str(), &record)) || record == nullptr)
        return;
    const ZefClass* kind = record->GetClass();
    const char* name = m_sCameraName.c_str();
    WeaponWorld& world = GetWeaponWorld();
    if (kind->IsDerivedFrom(&TrackCameraContainer::sClass))
        world.RequestTrackCamera(name, GetTaskId());
    // This test does not depend on the one above, so asking for a track camera does not by itself
    // rule out the cameras here.
    if (kind->IsDerivedFrom(&ChaseCameraPropertiesContainer::sClass)) {
        world.StartChaseCamera(name, GetTaskId());
    } else if (kind->IsDerivedFrom(&FlyCameraPropertiesContainer::sClass)) {
        StartFlyCamera();
    }
}

// The two values are written before SetCamera, so the fly camera finds its record name and the
// payload to follow when it starts.
void PayloadLogicEntity::StartFlyCamera()
{
    (void)ZNSetDataString("Camera.Data", m_sCameraName.c_str());                   // read by the cameras only
    (void)ZNSetDataInt("Camera.Entity.TaskId", static_cast<int32_t>(GetTaskId())); // read by the cameras only
    WeaponWorld& world = GetWeaponWorld();
    world.StopEntityCamera();
    world.SetCamera("FlyCam");
}

// One step: move by the old velocity, bring the spheres along, update the velocity, then look for
// a contact or end the fuse. A deleted payload, or one in a finished game, no longer moves.
int32_t PayloadLogicEntity::Update(uint32_t timeMs)
{
    if (m_bDeleted || IsWeaponGameOver())
        return kStep;
    // Detonate and Expire can drop the task manager's reference, and m_bDeleted is still read
    // after them.
    ZefPtr<PayloadLogicEntity> self(this);
    StepPosition();
    UpdateCollisionPositions(m_vInitialPosition);
    StepVelocity();
    // Both times are widened because one is signed and the other is not. The fuse ends at the
    // exact time: an expiry of 5000 is due at 5000, not one step later. Collisions are not checked
    // in that step.
    if (m_tTimeOfExpiration < 0 || static_cast<int64_t>(timeMs) < static_cast<int64_t>(m_tTimeOfExpiration)) {
        (void)CheckCollisions();
    } else {
        const PayloadWeaponPropertiesContainer* properties = Properties();
        if (properties != nullptr && properties->GetDetonatesOnExpiry())
            Detonate(m_vInitialPosition, m_vInitialVelocity, kZeroVector);
        else
            Expire();
    }
    if (!m_bDeleted)
        AfterStep(timeMs);
    return kStep;
}

// Sweeps the path of the coming step for objects the payload is not already touching. The results
// are written only when it returns true; if several objects count, they hold the last one
// reported.
bool PayloadLogicEntity::SweepObjects(const XVector3& position, const XVector3& velocity, XVector3* normal,
                                      XVector3* point, TaskId* owner, uint32_t* colliderFlags)
{
    if (!m_hCollisionSphere.IsValid())
        return false;
    UpdateCollisionPositions(position);
    std::vector<int32_t> met;
    bool hit = false;
    m_hCollisionSphere.BeginSweepQuery(velocity, kStep);
    // The table is finite: the query visits each sphere at most once.
    for (uint16_t index = CollisionObjectHandle::NextQueryResult(); index != kNoCollisionObject;
         index = CollisionObjectHandle::NextQueryResult()) {
        const CollisionObject& object = CollisionManagerService::GetObject(index);
        met.push_back(object.Owner);
        // Owners met in the previous sweep are passed over, so the Grib that fired is not hit on
        // the way out, and a contact that did not detonate is not reported again at every step.
        if (std::find(m_aIgnoredObjects.begin(), m_aIgnoredObjects.end(), object.Owner) != m_aIgnoredObjects.end())
            continue;
        hit = true;
        // A contact normal of zero length is handed on as zero, not normalised.
        XVector3 contact = CollisionManagerService::GetQueryContactNormal();
        if (contact.LengthSquared() > 0.0f)
            contact.Normalise();
        *normal = contact;
        *point = position + velocity * CollisionManagerService::GetQuery().HitTime;
        *owner = object.Owner;
        *colliderFlags = object.Category;
    }
    CollisionObjectHandle::EndQuery();
    // What was met now, ignored or not, is ignored next time. An object met in sweeps 1 and 2,
    // missed in 3 and met in 4 is therefore reported in 1 and again in 4.
    m_aIgnoredObjects.swap(met);
    return hit;
}

bool PayloadLogicEntity::SweepLand(const XVector3& position, const XVector3& velocity, XVector3* normal,
                                   XVector3* point)
{
    // With zero acceleration the sweep follows a straight line, just as StepPosition will move the
    // payload. The result is read from the land query right away, before another sweep can replace
    // it.
    TrajectorySweep(position, velocity, kZeroVector, kStep, true, 0, 0);
    LandCollisionQuery& query = GetLandCollisionQuery();
    if (!query.IsHit(kStep))
        return false;
    *point = query.HitPoint;
    XVector3 contact = GetLandContactNormal();
    if (contact.LengthSquared() > 0.0f)
        contact.Normalise();
    *normal = contact;
    return true;
}

// Looks ahead along the path of the next step, since Update has already moved the payload and
// updated its velocity. Objects go before land and land before water, and the first contact ends
// the search. It returns true even when the record does not let that contact detonate.
bool PayloadLogicEntity::CheckCollisions()
{
    XVector3 normal, point;
    TaskId owner = kNoTask;
    uint32_t flags = 0;
    if (SweepObjects(m_vInitialPosition, m_vInitialVelocity, &normal, &point, &owner, &flags)) {
        (void)OnImpact(flags, point, m_vInitialVelocity, normal);
        return true;
    }
    if (SweepLand(m_vInitialPosition, m_vInitialVelocity, &normal, &point)) {
        (void)OnImpact(kPayloadLandContact, point, m_vInitialVelocity, normal);
        return true;
    }
    return CheckWaterPlanes();
}

// Returns true when the contact led to Detonate. The bits are tested in order, so a collider with
// both 1 and 0x1000 follows the record's answer for Gribs, not the bubble rule.
bool PayloadLogicEntity::OnImpact(uint32_t colliderFlags, const XVector3&, const XVector3& velocity,
                                  const XVector3& normal)
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (properties == nullptr)
        return false;
    bool allowed;
    if ((colliderFlags & 1u) != 0)
        allowed = properties->GetDetonatesOnGribImpact();
    else if ((colliderFlags & kPayloadLandContact) != 0)
        allowed = properties->GetDetonatesOnLandImpact();
    else if ((colliderFlags & kPayloadLogicEntityBubbleFlags) != 0)
        allowed = true;
    else
        allowed = properties->GetDetonatesOnObjectImpact();
    if (!allowed)
        return false;
    // The blast is centred on the payload's own position, not on the contact point, which this
    // version does not use.
    Detonate(m_vInitialPosition, velocity, normal);
    return true;
}

bool PayloadLogicEntity::CheckWaterPlanes()
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (properties == nullptr)
        return false;
    // With no level published the planes lie so far down that no payload reaches them, so such a
    // world behaves as if it had no water.
    const float water = WeaponDataFloat("Water.Level", -1.0e30f);
    const float expiry = WeaponDataFloat("Water.ExpiryDepth", -1.0e30f);
    const float y = m_vInitialPosition.y;
    const float next = y + m_vInitialVelocity.y * static_cast<float>(kStep);
    // True only in the step that passes a plane on the way down: from 3 to -1 crosses 0, but from
    // -1 to -5 does not, nor does rising through it. A payload lying exactly on a plane has
    // already crossed it.
    const auto crosses = [&](float height) { return y > height && next <= height; };
    // A payload that does not react to water makes a splash at the surface and flies on, without
    // sinking or expiring here.
    if (!m_bReactsToWater) {
        if (!crosses(water))
            return false;
        StartEffect(false, properties->GetSplashFx().c_str(), 0);
        return true;
    }
    // At most one plane is handled in a step, the highest first. With water at 10, a radius of 2
    // and a sink depth of 3, the payload splashes at 12 and sinks at 7, even if one step would
    // carry it past both.
    if (crosses(water + properties->GetRadius())) {
        HitWater(&m_vInitialPosition, &m_vInitialVelocity);
        return true;
    }
    if (crosses(water - properties->GetSinkDepth())) {
        // Once sunk and disarmed it drifts down without its charge, until the expiry depth or its
        // fuse ends it.
        Sink(&m_vInitialPosition, &m_vInitialVelocity);
        DisarmInPlace();
        return true;
    }
    if (crosses(expiry)) {
        Expire();
        return true;
    }
    return false;
}

// Decides between skimming and splashing, then sets the payload on the surface. Skimming changes
// the velocity; a splash leaves it as it was.
void PayloadLogicEntity::HitWater(XVector3* position, XVector3* velocity)
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (properties == nullptr)
        return;
    // The level gives the height of both the effect and the body. For the effect, 5.3 becomes 84.8
    // sixteenths, is cut to 84, made odd as 85, and ends as 5.3125 plus 2, so 7.3125.
    const float water = WeaponDataFloat("Water.Level", -1.0e30f);
    const bool skims = PayloadSkims(*velocity, properties->GetSkimsOnWater(), properties->GetMinSpeedForSkim(),
                                    properties->GetMaxAngleForSkim());
    if (skims) {
        // Each axis has its own factor: (10, -4, 0) with (0.8, -0.5, 0.8) becomes (8, 2, 0). The
        // payload comes down onto the water, so only a negative factor for y sends it up again.
        const XVector3 damping = properties->GetSkimDamping();
        *velocity = {velocity->x * damping.x, velocity->y * damping.y, velocity->z * damping.z};
    }
    // The splash sits just above the drawn water surface, on a sixteenth of a unit.
    const float surface = static_cast<float>(static_cast<int32_t>(water * 16.0f) | 1) / 16.0f + 2.0f;
    const char* fx = skims ? properties->GetSplishFx().c_str() : properties->GetSplashFx().c_str();
    if (fx[0] != '\0')
        GetWeaponWorld().CreateEffect(std::strncmp(fx, "ZN", 2) == 0 ? fx : "XXX_PlaceholderPP",
                                      {position->x, surface, position->z}, 0.0f);
    // This is exactly the plane that CheckWaterPlanes tests, and its test needs a start above it.
    // The payload can go on down without splashing again at each step.
    position->y = water + properties->GetRadius();
}

void PayloadLogicEntity::Sink(XVector3* position, XVector3* velocity)
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    // From now on Detonate turns into Expire for this payload.
    m_bSunk = true;
    // Without gravity and wind the payload keeps the sinking velocity set next, so it goes down
    // steadily.
    m_vAcceleration = kZeroVector;
    SinkPayloadVelocity(velocity, WeaponDataFloat("Payload.SinkSpeed.Min", 0.01f),
                        WeaponDataFloat("Payload.SinkSpeed.Max", 0.05f));
    const float sinkDepth = properties != nullptr ? properties->GetSinkDepth() : 0.0f;
    // A step may have gone past the plane, so the height is set back to it: water at 10 and a sink
    // depth of 3 give 7. This is done before the position is broadcast and logged.
    position->y = WeaponDataFloat("Water.Level", -1.0e30f) - sinkDepth;
    SendToChildren(gPayloadLogicEntityPayloadSink);
    if (properties != nullptr)
        StartEffect(true, properties->GetSinkingFx().c_str(), 0);
    if (m_bReportSunk)
        ZNBroadcastMessage<VectorMessage>(gPayloadSunk, *position);
    ReportSunk(*position);
}

void PayloadLogicEntity::ReportSunk(const XVector3& position) const
{
    // The end of a shot that goes off nowhere, for whoever reads the log as "went off" is for a
    // blast: out past the land's round (the level's reach) or into the water beside it.
    XVector3 centre{0.0f, 0.0f, 0.0f};
    (void)ZNGetDataVector("Land.Center", &centre); // no land published: the origin
    const float reach = WeaponDataFloat("Land.Radius", 0.0f);
    const float dx = position.x - centre.x, dz = position.z - centre.z;
    // A radius of zero means that no land is known, and the payload then counts as inside. Height
    // is ignored: with a radius of 100, an offset of 60 and 90 gives 11700 against 10000, so it is
    // out.
    const bool out = reach > 0.0f && dx * dx + dz * dz > reach * reach;
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "PayloadLogicEntity: " << m_WeaponName.c_str() << " sank at (" << position.x << ", " << position.y << ", "
        << position.z << (out ? "), out of the level\n" : "), in the level's water\n");
}

// Turns the velocity by the record's damping and brings spin, acceleration and graphic into line
// with it. The position argument is not used here.
void PayloadLogicEntity::Bounce(bool useMinimumSpeed, XVector3*, XVector3* velocity, const XVector3& normal)
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (properties == nullptr)
        return;
    PayloadBounceSettings settings;
    // A weapon whose bounce the player sets bounces by the setting its Grib had at the launch.
    const bool bounceMax = m_bBounceMax && properties->GetHasAdjustableBounce();
    settings.ParallelDamping =
        bounceMax ? properties->GetParallelMaxBounceDamping() : properties->GetParallelMinBounceDamping();
    settings.TangentialDamping =
        bounceMax ? properties->GetTangentialMaxBounceDamping() : properties->GetTangentialMinBounceDamping();
    // The minimum speed applies only when the caller asks for it; otherwise it is zero.
    settings.MinimumSpeed = useMinimumSpeed ? WeaponDataFloat("Bounce.MinSpeed", 0.0f) : 0.0f;
    if (BouncePayload(velocity, normal, settings)) {
        // The velocity is stored before ComputeAcceleration, which reads it to see whether the
        // payload is falling faster than its limit.
        m_vInitialVelocity = *velocity;
        ComputeAcceleration();
        StartEffect(false, properties->GetBounceFx().c_str(), 0);
        SendToChildren(gPayloadBounce);
    }
    // The spin follows the velocity even when BouncePayload reports no bounce.
    ComputeSpin(*velocity);
}

// Arms a waiting payload when something is inside its arming sphere. With a launch at 1000 and a
// courtesy time of 2000, the first moment it can arm is 3001. An armed payload is left alone, so
// its fuse does not start again.
bool PayloadLogicEntity::CheckArmingProximity(uint32_t time)
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (m_bArmed || properties == nullptr || !(properties->GetArmingRadius() > 0.0f) ||
        static_cast<int64_t>(time) <= static_cast<int64_t>(m_tLaunchTime) + properties->GetArmingCourtesyTime() ||
        !m_hArmingSphere.IsValid())
        return false;
    m_hArmingSphere.BeginOverlapQuery();
    const bool met = CollisionObjectHandle::NextQueryResult() != kNoCollisionObject;
    // The query is ended before Arm, which sends messages to the children. One result is enough,
    // so the rest are not read.
    CollisionObjectHandle::EndQuery();
    if (met)
        Arm(time);
    return met;
}

// Settles the kind of explosion, then either expires the payload, leaves it lying as a dud, or
// blows it up. The order is fixed: effects while the task exists, removal next, then the blast and
// the bomblets.
void PayloadLogicEntity::Detonate(const XVector3& position, const XVector3& velocity, const XVector3& normal)
{
    // The removal below runs the clean-up and drops the task manager's reference: hold our own
    // until the explosion has been built from our state.
    ZefPtr<PayloadLogicEntity> self(this);
    if (m_bDeleted)
        return;
    const PayloadWeaponPropertiesContainer* properties = Properties();
    m_eDetonationKind =
        properties != nullptr ? static_cast<int32_t>(properties->GetDetonateMultiEffect()) : kPayloadDetonateNormal;
    // Asked before anything else is decided, because the call may replace the kind taken from the
    // record and clear the dud flag that is tested further down.
    const bool respawnMine = IsLandmine(m_WeaponName) && ChooseMineDetonation();
    if (m_eDetonationKind == kPayloadDetonateRandom)
        m_eDetonationKind = static_cast<int32_t>(Random() & 3u) + 1;
    if (IsLandmine(m_WeaponName)) {
        ZN_NET_LOG_INT("Landmine Detonate: DetonationType=", m_eDetonationKind, true);
        // A cluster mine explodes as the cluster mine's record says from here on.
        if (m_eDetonationKind == kPayloadDetonateClusters && SetWeaponProperties("kWeaponLandmineCluster"))
            properties = Properties();
    }
    if (respawnMine)
        (void)RelayWeaponMessage(gRespawnMine, WeaponNow() + 500); // no relay: no new mine this turn
    // A sunk or unarmed payload makes no explosion. A replacement mine has already been asked for
    // above, so it comes even when this one just expires.
    if (m_bSunk || !m_bArmed) {
        Expire();
        return;
    }
    // A dud shows the expiry effect but is not removed: it stays in the world. Dropping the fuse
    // stops Update from ending it by time, and letting go of the handle stops it from counting as
    // moving.
    if (m_bDud) {
        if (properties != nullptr)
            StartEffect(false, properties->GetExpiryFx().c_str(), 0);
        m_hActiveObject.Reset();
        SendToChildren(gPayloadDisarm);
        m_tTimeOfExpiration = -1;
        return;
    }
    if (properties != nullptr) {
        // The effects start before the removal, since StartEffect asks the payload's graphic for
        // its model and needs the task for that.
        if (m_eDetonationKind == kPayloadDetonateFire) {
            StartEffect(false, "ZNP_Napalm", 0);
        } else {
            // Each comma-separated name is an effect of its own.
            const std::string effects = properties->GetDetonationFx().c_str();
            size_t begin = 0;
            while (begin <= effects.size()) {
                // At the last name nothing is found and the end becomes the length, so the next
                // start lies beyond it and the loop stops. "ZNA,,ZNB" plays two effects, as the
                // empty name is skipped.
                const size_t end = std::min(effects.find(',', begin), effects.size());
                if (end > begin)
                    StartEffect(false, effects.substr(begin, end - begin).c_str(), 0);
                begin = end + 1;
            }
        }
        if (properties->GetDetonationSfx().c_str()[0] != '\0')
            GetWeaponWorld().PlaySoundAt(properties->GetDetonationSfx().c_str(), position);
    }
    // The moving-object count must not reach zero while the explosion is being made.
    ActiveObjectHandle creating, announcing;
    (void)ZNRegisterActiveObject("Temp - creating bomblets", __FILE__, __LINE__, &creating); // counted or not
    (void)ZNRegisterActiveObject("Don't say missed", __FILE__, __LINE__, &announcing);       // counted or not
    const bool onRope = m_idRope != kNoTask;
    (void)RemoveSelf();
    if (onRope)
        PostWeaponMessage(gNinjaRopeKill);
    // The removal above has released the payload's spheres, so the explosion goes out with the
    // payload no longer standing in its own blast.
    BuildExplosion(position, normal);
    // Where each shot ended, for whoever reads the log (a player asking where it went, the tests).
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "PayloadLogicEntity: " << m_WeaponName.c_str() << " went off at (" << position.x << ", " << position.y
        << ", " << position.z << ")\n";
    // The properties may by now be those of the cluster mine, whose number of bomblets then
    // decides.
    if (properties != nullptr && properties->GetNumBomblets() > 0)
        StartClusterGenerator(position, velocity, normal);
}

void PayloadLogicEntity::StartClusterGenerator(const XVector3& position, const XVector3& velocity,
                                               const XVector3& normal)
{
    (void)ZNSetDataInt("Camera.LastTrackCam", 0); // read by the cameras only
    ZefPtr<ClusterGeneratorLogicEntity> generator(
        static_cast<ClusterGeneratorLogicEntity*>(ClusterGeneratorLogicEntity::sClass.CreateInstance()));
    if (!generator)
        return;
    // Setup comes before the generator is added to the world, so its task starts with its data. If
    // it gets no task, the blast still stands and only the bomblets are missing.
    generator->Setup(m_pProperties, position, velocity, normal);
    if (ZNAddWorldObject(generator.Get()) == kNoTask)
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "PayloadLogicEntity: the bomblets of " << m_WeaponName.c_str() << " got no task\n";
}

// Returns true when a new mine should take this one's place, and may change the kind of explosion
// whatever it returns.
bool PayloadLogicEntity::ChooseMineDetonation()
{
    // -1 picks a kind at random, 0 keeps the record's, 1 .. 4 name one; anything else is ignored.
    int32_t type = 0;
    (void)ZNGetDataInt("Mine.DetonationType", &type); // no value: the record's kind
    if (type == -1)
        m_eDetonationKind = kPayloadDetonateRandom;
    else if (type >= kPayloadDetonateNormal && type <= kPayloadDetonateBigPush)
        m_eDetonationKind = type;
    XContainer* record = nullptr;
    const auto* pot =
        ZefSucceeded(ZNGetDataContainer("GribPot", &record)) ? dynamic_cast<GribPotContainer*>(record) : nullptr;
    if (pot == nullptr || !pot->GetSpawnMineEveryTurn())
        return false;
    // Where mines come every turn a mine is not a dud, so Detonate goes past its dud branch.
    m_bDud = false;
    return true;
}

void PayloadLogicEntity::BuildExplosion(const XVector3& position, const XVector3& direction)
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (properties == nullptr)
        return;
    const uint32_t maxPowerUp = properties->GetMaxPowerUp();
    // A draw is made only when the record allows a power-up; otherwise the multiplier is worked
    // out from zero.
    const uint32_t multiplier = PayloadPowerUpMultiplier(maxPowerUp, maxPowerUp > 0 ? Random() : 0);
    // The statistics learn who made the damage that follows (any recipient, this payload).
    XContainer* record = nullptr;
    // The record is made before the explosion is broadcast, so the damage that follows finds its
    // source already named. Without a statistics container the explosion goes ahead all the same.
    if (ZefSucceeded(ZNGetDataContainer("RecentDamage", &record)) && record != nullptr &&
        record->GetClass()->IsDerivedFrom(&DamageStatsContainer::sClass))
        (void)static_cast<DamageStatsContainer*>(record)->AddDamageRecord(uint32_t(-1), uint32_t(GetTaskId()), 8);
    BroadcastPayloadExplosion(
        MakePayloadExplosion(*properties, m_WeaponName.c_str(), m_eDetonationKind, multiplier, position, direction));
}

XVector3 PayloadLogicEntity::ExplosionImpulse(const ExplosionMessage& explosion, const XVector3& position)
{
    return PayloadExplosionImpulse(explosion.m_ImpulseEpicentre, explosion.m_ImpulseRadius,
                                   explosion.m_ImpulseMagnitude, position);
}

// Ends the payload without a blast: the effect, the disarm message and the rope kill, then the
// removal. The effect and the message come first because they need the task and its children.
void PayloadLogicEntity::Expire()
{
    ZefPtr<PayloadLogicEntity> self(this);
    if (m_bDeleted)
        return;
    if (const PayloadWeaponPropertiesContainer* properties = Properties())
        StartEffect(false, properties->GetExpiryFx().c_str(), 0);
    SendToChildren(gPayloadDisarm);
    m_tTimeOfExpiration = -1;
    if (m_idRope != kNoTask)
        PostWeaponMessage(gNinjaRopeKill);
    (void)RemoveSelf();
}

// Detonating comes first; turning into a flight is tried only when the record does not detonate on
// the press.
void PayloadLogicEntity::OnFirePressed()
{
    const PayloadWeaponPropertiesContainer* properties = Properties();
    if (properties != nullptr && properties->GetDetonatesOnFirePress()) {
        ZefPtr<PayloadLogicEntity> self(this);
        const uint32_t now = WeaponNow();
        Detonate(GetPosition(now), GetVelocity(now), kZeroVector);
        return;
    }
    // Only a record of exactly the flying class (not one derived from it) turns into a flight.
    XContainer* record = m_pProperties ? m_pProperties->GetContainer() : nullptr;
    if (record != nullptr && record->GetClass() == &FlyingPayloadWeaponPropertiesContainer::sClass)
        BecomeFlyingPayload();
}

// Puts a flying payload in this one's place. The new one is filled in completely before it joins
// the world, and this one is removed only after that has worked, so a failure leaves the old
// flight going.
void PayloadLogicEntity::BecomeFlyingPayload()
{
    ZefPtr<BaseTask> task(CreateWeaponTaskOfClass(PayloadClass::kFlyingPayload));
    auto* flying = dynamic_cast<PayloadLogicEntity*>(task.Get());
    // Until the flying payload's class is registered the press changes nothing.
    if (flying == nullptr || !flying->SetWeaponProperties(m_WeaponName.c_str()))
        return;
    ZefPtr<PayloadLogicEntity> self(this);
    const uint32_t now = WeaponNow();
    flying->SetPosition(GetPosition(now));
    flying->SetDirection(GetDirection(now));
    flying->SetVelocity(GetVelocity(now));
    flying->SetLauncher(m_idLauncher);
    // The fuse runs on where it was; a payload without one gives none.
    const int64_t left = static_cast<int64_t>(m_tTimeOfExpiration) - now;
    // With an expiry of 5000 at 3200 the flight gets 1800; one already past gets 0 and ends at
    // once. A value of -1 is handed on as it is, and Arm takes it as no fuse without asking the
    // record.
    flying->SetLifeTime(m_tTimeOfExpiration < 0 ? m_tTimeOfExpiration : static_cast<int32_t>(left < 0 ? 0 : left));
    if (ZNAddWorldObject(task.Get()) == kNoTask) {
        ZefReportError("PayloadLogicEntity: no room for the flying payload; the payload flies on\n");
        return;
    }
    (void)RemoveSelf();
}

// Takes the payload out of the task manager and makes sure that OnDelete has run. The manager's
// reference goes with it, so callers hold one of their own. It returns false when the payload was
// not there as a task.
bool PayloadLogicEntity::RemoveSelf()
{
    TaskManager* tasks = ZefGetTaskManager();
    const TaskId id = GetTaskId();
    // The id alone is not enough: the task found under it must be this payload, or another one
    // would be removed.
    if (tasks == nullptr || id == kNoTask || tasks->GetTask(id) != this) {
        // Never added (or already gone): the clean-up still runs once.
        OnDelete();
        return false;
    }
    tasks->RemoveTask(id);
    // A removal that does not run the clean-up at once still ends the payload here.
    OnDelete();
    return true;
}

// Sends nothing when the name has no id or the payload is not yet a task. The message lives on the
// stack, and AskModel relies on the children having handled it on return.
void PayloadLogicEntity::SendToChildren(MessageNameHandle& name)
{
    const int16_t id = name.GetId(true);
    TaskManager* tasks = ZefGetTaskManager();
    if (id == -1 || tasks == nullptr || GetTaskId() == kNoTask)
        return;
    TaskMessage message(static_cast<uint16_t>(id));
    (void)tasks->SendMessageToChildren(&message, GetTaskId()); // a payload without a graphic has no children
}

void PayloadLogicEntity::SendIntToChildren(MessageNameHandle& name, int32_t value)
{
    const int16_t id = name.GetId(true);
    TaskManager* tasks = ZefGetTaskManager();
    if (id == -1 || tasks == nullptr || GetTaskId() == kNoTask)
        return;
    IntMessage message(static_cast<uint16_t>(id), value);
    (void)tasks->SendMessageToChildren(&message, GetTaskId()); // a payload without a graphic has no children
}

// Gives back everything the payload holds in the world. It is reached from the clean-up message
// and from RemoveSelf, often both, and the flag lets only the first call through.
void PayloadLogicEntity::OnDelete()
{
    if (m_bDeleted)
        return;
    // Set before anything is released or posted, so a call that comes back into this payload
    // meanwhile finds it deleted.
    m_bDeleted = true;
    DeleteAttachedEffect();
    m_FirePressedInterest.Reset();
    m_ForceExpiryInterest.Reset();
    m_EndSwingInterest.Reset();
    (void)ZNSetDataInt("Payload.Deleted.Id", static_cast<int32_t>(GetTaskId())); // read by the camera only
    (void)ZNSetDataVector("Payload.Deleted.LastPosition", m_vInitialPosition);   // read by the camera only
    // Posted after the id and the last position have been written, so whoever handles it can read
    // where the payload ended.
    PostWeaponInt(gPayloadDeleted, static_cast<int32_t>(GetTaskId()));
    m_hCollisionSphere.Release();
    m_hArmingSphere.Release();
    m_aIgnoredObjects.clear();
    m_hActiveObject.Reset();
    PostWeaponInt(gPayloadLogicEntityDeleteCursor, static_cast<int32_t>(m_idLauncher)); // its weapon's cursor
    RemovePayloadActor(m_uActorSlot);
    // The slot is forgotten at once, so this payload cannot later move or remove an actor that is
    // no longer its own.
    m_uActorSlot = kPayloadNoActor;
}
