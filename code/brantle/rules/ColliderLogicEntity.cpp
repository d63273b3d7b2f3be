/*
 * Moves a sphere in fixed time steps, bouncing it off land and other collision spheres until it is
 * slow enough to rest. Update runs the resting or the moving step according to m_State, removes a
 * body that has sunk, and then advances position and velocity. Contacts are thus settled before
 * the body moves on. A body resting on land does nothing until a "Land.NewShape" message shows
 * that its supporting voxel is gone; one resting on a sphere is tested again at every step.
 */
#include "code/brantle/rules/ColliderLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandRequests.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <algorithm>
#include <cmath>

ZEF_IMPLEMENT_CLASS(ColliderLogicEntity, LogicEntity)

namespace {

MessageNameHandle sLandNewShape("Land.NewShape", MessageNameHandle::kStatic);

// No contact within a step.
constexpr float kNoContact = float(ColliderLogicEntity::kStepMs + 1);

float LengthSquared(const XVector3& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

// The unit vector of v; straight up for a vector too short to have a direction.
XVector3 Normalised(const XVector3& v)
{
    const float length = std::sqrt(LengthSquared(v));
    // Written as a negated test so that a NaN length also gets the fallback.
    if (!(length > 1e-12f) || !std::isfinite(length))
        return XVector3{0.0f, 1.0f, 0.0f};
    return XVector3{v.x / length, v.y / length, v.z / length};
}

} // namespace

ColliderLogicEntity::ColliderLogicEntity()
{
    m_Collision.Create();
}

ColliderLogicEntity::~ColliderLogicEntity()
{
    m_Collision.Release();
}

ZefResult ColliderLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        return Initialise();
    }
    if (id == kMsgCleanUp)
        CleanUp();
    else if ((id & kMsgRegisteredBit) != 0 && ZefIsMessage(id, sLandNewShape))
        OnLandChanged();
    return LogicEntity::HandleMessage(message);
}

// A value that cannot be found does not stop the body: ReadFloat then supplies 0 for gravity and
// water level and 1 for the multiplier.
ZefResult ColliderLogicEntity::Initialise()
{
    (void)ZNGetDataResource("Gravity", &m_Gravity);
    (void)ZNGetDataResource("Low.Gravity.Multiplier", &m_LowGravity);
    (void)ZNGetDataResource("Water.Level", &m_WaterLevel);
    (void)ZNRegisterInterest(this, "Land.NewShape", &m_LandChanged);
    return S_OK;
}

void ColliderLogicEntity::CleanUp()
{
    m_Collision.SetCategory(0);
    m_IgnoredOwner = kNoCollisionOwner;
    m_LandChanged.Reset();
}

void ColliderLogicEntity::OnCollision(uint32_t, TaskId) {}

void ColliderLogicEntity::SetPosition(const XVector3& position)
{
    m_Position = position;
    m_Collision.SetPosition(position);
}

void ColliderLogicEntity::SetRadius(float radius)
{
    m_Radius = radius;
    m_Collision.SetRadius(radius);
}

// The owner is also handed to the sweeps as the one to ignore, which keeps the body from hitting
// spheres of its own owner.
void ColliderLogicEntity::SetOwner(TaskId owner)
{
    m_IgnoredOwner = owner;
    m_Collision.SetOwner(owner);
}

// A missing value, one of another kind and a non-finite number all give the default, so bad data
// does not enter the motion.
float ColliderLogicEntity::ReadFloat(const ZefPtr<XDataResource>& value, float missing) const
{
    if (!value || value->GetKind() != kDRK_Float32)
        return missing;
    const float read = value->GetFloat();
    return std::isfinite(read) ? read : missing;
}

int32_t ColliderLogicEntity::Update(uint32_t)
{
    if (m_State == kResting)
        RestingStep();
    else
        MovingStep();
    // A body that left every world (a bad value somewhere) is gone as if it had sunk.
    if (ReadFloat(m_WaterLevel, 0.0f) - kSinkDepth > m_Position.y || !IsFiniteVector(m_Position)) {
        (void)RemoveTask(); // without a task manager there is no task to remove; -1 stops it
        return -1;
    }
    // Tests the state again after the step: a body that has just come to rest stays put, and one
    // just nudged moves at once.
    if (m_State == kMoving) {
        const float step = float(kStepMs);
        // The position must be advanced first, with the velocity from the start of the step. For a
        // step of 10, velocity 2 and acceleration 1 it moves 20 + 50 = 70 and the velocity becomes
        // 12; in the other order it would move 170.
        m_Position += m_Velocity * step + m_Acceleration * (step * step * 0.5f);
        m_Velocity += m_Acceleration * step;
    }
    return int32_t(kStepMs);
}

void ColliderLogicEntity::RestingStep()
{
    // Land does not move by itself, so OnLandChanged alone ends this kind of rest.
    if (m_RestingOnLand != 0)
        return;
    m_Collision.SetPositionAndRadius(m_Position, m_Radius);
    const uint16_t hit = m_Collision.FindFirstSweepHit(m_Velocity, kStepMs, m_IgnoredOwner);
    // The supporting sphere has gone, so the body starts to fall.
    if (hit == kNoCollisionObject) {
        m_RestingOnObject = 0;
        m_State = kMoving;
        return;
    }
    const CollisionObject other = CollisionManagerService::GetObject(hit);
    const XVector3 contact = CollisionManagerService::GetQueryContactNormal();
    const float reach = other.Radius + m_Radius;
    // Squares are compared to save a root. Radii 2 and 3 give a reach of 5, so centres 4 apart are
    // set 5 apart along the contact normal and just touch.
    if (LengthSquared(m_Position - other.Position) < reach * reach) {
        SetPosition(other.Position + Normalised(contact) * reach);
    }
    OnCollision(other.Category, other.Owner);
    const XVector3 normal = Normalised(contact);
    // A body perched on top of a sphere is pushed off sideways instead of staying balanced there.
    if (normal.y > kFlatContact)
        Nudge(normal);
}

void ColliderLogicEntity::Nudge(const XVector3& normal)
{
    // A body balanced exactly on top would be nudged straight up and fall back for ever: it
    // goes along x instead.
    XVector3 sideways{normal.x, 0.0f, normal.z};
    sideways = LengthSquared(sideways) > 1e-12f ? Normalised(sideways) : XVector3{1.0f, 0.0f, 0.0f};
    m_Velocity += sideways * kNudgeSpeed;
    m_State = kMoving;
}

// Mirrors the velocity about the contact plane, then scales it by kBounceKeeps. With an upward
// normal, (0.2, -0.5, 0) has k = -0.5 and becomes (0.2, 0.5, 0) before the scaling.
void ColliderLogicEntity::Reflect(const XVector3& normal)
{
    const float k =
        std::clamp(m_Velocity.x * normal.x + m_Velocity.y * normal.y + m_Velocity.z * normal.z, -1.0f, 1.0f);
    m_Velocity = (m_Velocity - normal * (2.0f * k)) * kBounceKeeps;
}

void ColliderLogicEntity::MovingStep()
{
    m_Acceleration = XVector3{0.0f, ReadFloat(m_Gravity, 0.0f) * ReadFloat(m_LowGravity, 1.0f), 0.0f};
    // Update changes m_Position without telling the collision sphere, so the two are brought
    // together before the sweep.
    m_Collision.SetPosition(m_Position);

    // The spheres: the first met while moving towards it.
    float objectLimit = kNoContact;
    XVector3 objectNormal{0.0f, 1.0f, 0.0f};
    CollisionObject other{};
    const uint16_t hit = m_Collision.FindFirstSweepHit(m_Velocity, kStepMs, m_IgnoredOwner);
    if (hit != kNoCollisionObject && LengthSquared(m_Velocity) > 0.0f) {
        objectNormal = CollisionManagerService::GetQueryContactNormal();
        const float along =
            m_Velocity.x * objectNormal.x + m_Velocity.y * objectNormal.y + m_Velocity.z * objectNormal.z;
        // A negative product means the body is approaching. A sphere it is already leaving is
        // ignored, or it would bounce off the same contact again.
        if (along < 0.0f) {
            objectLimit = CollisionManagerService::GetQuery().HitTime;
            other = CollisionManagerService::GetObject(hit);
        }
    }

    // The land under the body's lowest point.
    const XVector3 lowest = m_Position - XVector3{0.0f, m_Radius, 0.0f};
    TrajectorySweep(lowest, m_Velocity, m_Acceleration, kStepMs, true, 0, uint32_t(m_IgnoredOwner));
    LandCollisionQuery& land = GetLandCollisionQuery();
    const bool landHit = land.IsHit(kStepMs);
    const float landTime = landHit ? land.HitTime : kNoContact;

    XVector3 normal;
    // The earlier contact wins and a tie goes to the sphere. With neither, both times equal
    // kNoContact and the step ends below without a contact.
    if (landTime < objectLimit) {
        // The hit is where the lowest point met the land, so the radius is added back: a hit at
        // height 10 with radius 3 puts the centre at 13.
        SetPosition(land.HitPoint + XVector3{0.0f, m_Radius, 0.0f});
        normal = GetLandContactNormal();
    } else if (objectLimit >= kNoContact) {
        return;
    } else {
        normal = objectNormal;
        // Uses the velocity alone, as the sphere sweep did, to reach the point of contact.
        SetPosition(m_Position + m_Velocity * objectLimit);
        OnCollision(other.Category, other.Owner);
    }

    normal = Normalised(normal);
    const bool slow = LengthSquared(m_Velocity) <= kRestSpeedSquared;
    // On a steep contact the body never rests: a slow one is nudged along and a fast one bounces.
    // On a flat contact a fast body bounces and a slow one settles.
    if (normal.y < kFlatContact) {
        if (slow)
            Nudge(normal);
        else
            Reflect(normal);
        return;
    }
    if (!slow) {
        Reflect(normal);
        return;
    }
    // The same comparison as above tells which contact is the support. For land, the voxel and
    // frame are kept so OnLandChanged can ask about them later.
    if (landHit && landTime < objectLimit) {
        m_RestingOnLand = 1;
        m_SupportVoxel = land.HitVoxel;
        m_SupportFrame = land.HitFrame;
    } else {
        m_RestingOnObject = 1;
    }
    // With no velocity left, the sweep in RestingStep tests the spot where the body lies.
    m_Velocity = XVector3{0.0f, 0.0f, 0.0f};
    m_State = kResting;
}

void ColliderLogicEntity::OnLandChanged()
{
    if (m_RestingOnLand == 0)
        return;
    LandscapeLogicEntity* landscape = GetLandscape();
    if (landscape == nullptr) {
        m_RestingOnLand = 0;
        return;
    }
    LandCheckVoxelMessage check(m_SupportVoxel, m_SupportFrame);
    // Cleared before the message is sent, so that no answer counts as no support.
    GetLandCheckVoxelBlock().Result = 0;
    (void)ZefSendTaskMessage(&check, landscape->GetTaskId(), false);
    // The state stays kResting: the next RestingStep looks for a sphere underneath and starts the
    // fall if there is none.
    if (GetLandCheckVoxelBlock().Result == 0)
        m_RestingOnLand = 0;
}
