/*
 * Fills the subject's inherited position, velocity and orientation from a payload task. Activate
 * reads the task id and the property record name from the data values, so both must be set before
 * it runs. UpdateSubject then looks the task up by its id on each call and samples it at the task
 * manager's current time.
 */
#include "code/brantle/camera/ChaseCamera.h"

#include "code/brantle/camera/LogicalCameraClasses.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>
#include <numbers>

void ChaseCamera::Activate()
{
    m_Entity = TaskId(ZNDataIntOr("Camera.Entity.TaskId", int32_t(kNoTask)));
    const char* record = nullptr;
    if (ZefFailed(ZNGetDataString("Camera.Data", &record)) || record == nullptr)
        record = ""; // no record named: the built-in tuning
    BindProperties(record);
    FollowPreviousView();
}

void ChaseCamera::UpdateSubject(float)
{
    TaskManager* tasks = ZefGetTaskManager();
    BaseTask* task = tasks != nullptr && m_Entity != kNoTask ? tasks->GetTask(m_Entity) : nullptr;
    const auto* payload = dynamic_cast<const PayloadLogicEntity*>(task);
    if (payload == nullptr)
        return; // gone: the subject stops where it was
    if (payload->IsSunk()) {
        m_SubjectVelocity = XVector3{0.0f, 0.0f, 0.0f};
        return;
    }
    const uint32_t now = tasks->GetCurrentTime();
    const XVector3 position = payload->GetPosition(now);
    XVector3 direction = payload->GetDirection(now);
    if (payload->IsBomberWeapon())
        (void)ZNGetDataVector("Bomber.Direction", &direction); // none: the payload's own
    const XVector3 velocity = payload->GetVelocity(now);
    if (!IsFiniteVector(position) || !IsFiniteVector(velocity))
        return;
    m_SubjectPosition = position;
    m_SubjectVelocity = velocity;
    // Position and velocity are already taken by now. A heading straight up or down has no yaw, so
    // the last orientation stays.
    if (!IsFiniteVector(direction) || (direction.x == 0.0f && direction.z == 0.0f))
        return;
    direction.Normalise();
    // The clamp keeps rounding from leaving the arcsine's range. The arcsine covers only headings
    // with z of 0 or more, so the rest are mirrored: (0.6, 0, -0.8) gives a = 0.644 and a yaw of
    // pi - 0.644 = 2.498.
    const float a = ZefDetAsin(std::fmax(-1.0f, std::fmin(1.0f, direction.x)));
    m_SubjectOrientation.y = direction.z < 0.0f ? std::numbers::pi_v<float> - a : a;
    m_SubjectOrientation.x = -ZefDetAsin(std::fmax(-1.0f, std::fmin(1.0f, direction.y)));
    m_SubjectOrientation.z = 0.0f;
}

LogicalCamera* MakeChaseCamera(const char* name, int32_t kind)
{
    return new ChaseCamera(name, kind);
}

namespace {
const bool kChaseCameraRegistered = (RegisterLogicalCameraMaker("Chase", &MakeChaseCamera), true);
} // namespace
