/*
 * Reads fly-camera records and runs a camera with two states, following and holding. Activate
 * loads the tuning and starts to follow; while the task exists, each Update calls PlaceBehind and
 * eases the position blend up. The first Update that finds the task gone pulls the camera back
 * once and enters the hold, which only another Activate leaves. Both kinds of move end with the
 * water check.
 */
#include "code/brantle/camera/FlyCam.h"

#include "code/brantle/camera/CameraInputGroups.h"
#include "code/brantle/camera/LogicalCameraClasses.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/world/FlyCameraPropertiesContainer.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "code/brantle/weapons/FlyingPayloadLogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <cmath>

namespace {

// Leaves the field as it is when the value is infinite or not a number, so the caller's defaults
// must be in place before the read.
void FlyTake(float value, float* field)
{
    if (std::isfinite(value))
        *field = value;
}

uint32_t FlyNow()
{
    TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? tasks->GetCurrentTime() : 0;
}

} // namespace

bool ReadFlyCameraTuning(const char* dataName, FlyCameraTuning* tuning)
{
    XContainer* record = nullptr;
    // The class check must come before the static cast below, because the data name may lead to a
    // container of another class.
    if (dataName == nullptr || ZefFailed(ZNGetDataContainer(dataName, &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&FlyCameraPropertiesContainer::sClass))
        return false;
    const auto* p = static_cast<const FlyCameraPropertiesContainer*>(record);
    FlyTake(p->GetLagBehind(), &tuning->LagBehind);
    FlyTake(p->GetLookAhead(), &tuning->LookAhead);
    FlyTake(p->GetLookSpeed(), &tuning->LookSpeed);
    FlyTake(p->GetUpSpeed(), &tuning->UpSpeed);
    FlyTake(p->GetPosSpeed(), &tuning->PosSpeed);
    FlyTake(p->GetPosRate(), &tuning->PosRate);
    FlyTake(p->GetMinPosition(), &tuning->MinPosition);
    FlyTake(p->GetMinLookAt(), &tuning->MinLookAt);
    FlyTake(p->GetFinalDistance(), &tuning->FinalDistance);
    tuning->PauseDuration = p->GetPauseDuration();
    tuning->Cut = p->GetCut();
    return true;
}

void FlyCam::Activate()
{
    m_Entity = TaskId(ZNDataIntOr("Camera.Entity.TaskId", int32_t(kNoTask)));
    const char* record = nullptr;
    if (ZefFailed(ZNGetDataString("Camera.Data", &record)) || record == nullptr)
        record = "";
    // Reset first, since the read keeps any field it cannot fill; otherwise values from the
    // previous activation would stay.
    m_Tuning = FlyCameraTuning{};
    (void)ReadFlyCameraTuning(record, &m_Tuning); // no record: the built-in tuning
    TargetBlend = m_Tuning.LookSpeed;
    UpBlend = m_Tuning.UpSpeed;
    // Starts at zero and is raised by Update, so the position blend grows gradually after each
    // activation.
    PositionBlend = 0.0f;
    Cut = m_Tuning.Cut;
    for (const char* group : {"Fire", "Flying"})
        SetCameraInputGroup(group, true);
    for (const char* group :
         {"GribAiming", "GribFirstPersonAiming", "GribMoving", "GribRoping", "UtilityGirder", "CameraSelect"})
        SetCameraInputGroup(group, false);
    m_HoldState = kFollowing;
    m_HoldPending = false;
}

void FlyCam::Deactivate()
{
    m_HoldPending = false;
}

bool FlyCam::PlaceBehind()
{
    TaskManager* tasks = ZefGetTaskManager();
    BaseTask* task = tasks != nullptr && m_Entity != kNoTask ? tasks->GetTask(m_Entity) : nullptr;
    const auto* payload = dynamic_cast<const PayloadLogicEntity*>(task);
    if (payload == nullptr)
        return false;
    const uint32_t now = tasks->GetCurrentTime();
    const XVector3 p = payload->GetPosition(now);
    XVector3 up{0.0f, 1.0f, 0.0f};
    XVector3 forward{0.0f, 0.0f, 1.0f};
    if (const auto* flying = dynamic_cast<const FlyingPayloadLogicEntity*>(payload)) {
        // Row 1 of the orientation is used as the up axis and row 2 as the forward axis.
        const XMatrix3 m = flying->GetOrientation();
        up = XVector3{m.m[1][0], m.m[1][1], m.m[1][2]};
        forward = XVector3{m.m[2][0], m.m[2][1], m.m[2][2]};
    } else {
        // A payload without axes of its own: forward is its heading, up the world's up made square
        // to it (or world z for a vertical heading).
        forward = payload->GetDirection(now);
        forward.Normalise();
        // Taking away the part along the heading leaves a vector square to it: heading (0, 0.6,
        // 0.8) gives (0, 0.64, -0.48), normalised to (0, 0.8, -0.6). A vertical heading leaves
        // almost nothing to normalise, hence the fallback below.
        up = XVector3{0.0f, 1.0f, 0.0f} - forward * forward.y;
        if (!(up.LengthSquared() > 1e-8f))
            up = XVector3{0.0f, 0.0f, 1.0f} - forward * forward.z;
        up.Normalise();
    }
    const XVector3 position = p - forward * m_Tuning.LagBehind;
    const XVector3 target = p + forward * m_Tuning.LookAhead;
    // The pose is written only after all three vectors pass, so a failed call leaves the previous
    // pose whole.
    if (!IsFiniteVector(position) || !IsFiniteVector(target) || !IsFiniteVector(up) || !(up.LengthSquared() > 0.0f))
        return false;
    Position = position;
    Target = target;
    Up = up;
    return true;
}

void FlyCam::Update(float, CameraControlState*)
{
    if (m_HoldState == kHolding) {
        // The unsigned difference stays right when the clock wraps. With a pause of 1000 the flag
        // is still set at 1000 ms and clears from 1001 on; the view stays held either way.
        if (m_HoldPending && FlyNow() - m_HoldStart > m_Tuning.PauseDuration)
            m_HoldPending = false;
        return;
    }
    TaskManager* tasks = ZefGetTaskManager();
    if (tasks != nullptr && m_Entity != kNoTask && tasks->GetTask(m_Entity) != nullptr) {
        if (PlaceBehind()) {
            // Moves the blend a PosRate share of the way to PosSpeed on each placed update. With
            // the built-in 0.05 and 0.2 it goes from 0 to 0.01, then to 0.0195, and on towards
            // 0.2.
            const float blend = (1.0f - m_Tuning.PosRate) * PositionBlend + m_Tuning.PosRate * m_Tuning.PosSpeed;
            if (std::isfinite(blend))
                PositionBlend = blend;
        }
        KeepAboveWater(m_Tuning.MinPosition, m_Tuning.MinLookAt);
        return;
    }
    // The payload is gone: pull back along the view, no further than the land behind.
    XVector3 d = Position - Target;
    // This points from the look-at point to the camera, so adding it moves the camera further back
    // along its line of sight.
    d.Normalise();
    XVector3 wanted = Position + d * m_Tuning.FinalDistance;
    if (IsFiniteVector(wanted)) {
        // A hit leaves its point in the shared collision query, so it is read at once, before
        // another sweep can replace it.
        if (SweepSegment(Position, wanted - Position, 0, 0))
            wanted = GetLandCollisionQuery().HitPoint;
        if (IsFiniteVector(wanted))
            Position = wanted;
    }
    KeepAboveWater(m_Tuning.MinPosition, m_Tuning.MinLookAt);
    // The start time and both hold fields are set together, so the next Update takes the holding
    // branch and the pull-back is not repeated.
    m_HoldStart = FlyNow();
    m_HoldState = kHolding;
    m_HoldPending = true;
}

LogicalCamera* MakeFlyCam(const char* name, int32_t kind)
{
    return new FlyCam(name, kind);
}

namespace {
// The comma expression makes the registration call while static objects are initialised, and gives
// the constant its value of true.
const bool kFlyCamRegistered = (RegisterLogicalCameraMaker("FlyCam", &MakeFlyCam), true);
} // namespace
