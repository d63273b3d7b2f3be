/*
 * Places a camera directly on a payload and leaves the trailing to the blend values. The
 * constructor reads the tuning once, Activate takes the payload's id and switches the input
 * groups, and each Update copies the payload's position into the pose.
 */
#include "code/brantle/camera/FallCamera.h"

#include "code/brantle/camera/CameraInputGroups.h"
#include "code/brantle/camera/FlyCam.h"
#include "code/brantle/camera/LogicalCameraClasses.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

FallCamera::FallCamera(const char* name, int32_t kind) : LogicalCamera(name, kind)
{
    // The tuning starts with its built-in values and the read replaces only what the record
    // supplies, so the result can be used whether or not the read succeeds.
    FlyCameraTuning tuning;
    (void)ReadFlyCameraTuning("FallCamera", &tuning); // no record: the built-in tuning
    m_MinPosition = tuning.MinPosition;
    m_MinLookAt = tuning.MinLookAt;
    TargetBlend = tuning.LookSpeed;
    PositionBlend = tuning.PosSpeed;
    UpBlend = 1.0f;
}

void FallCamera::Activate()
{
    m_Entity = TaskId(ZNDataIntOr("Camera.Entity.TaskId", int32_t(kNoTask)));
    SetCameraInputGroup("CameraSelect", true);
    for (const char* group :
         {"Fire", "Flying", "GribAiming", "GribFirstPersonAiming", "GribMoving", "GribRoping", "UtilityGirder"})
        SetCameraInputGroup(group, false);
}

void FallCamera::Update(float, CameraControlState*)
{
    TaskManager* tasks = ZefGetTaskManager();
    // The id is resolved anew on each update, so no pointer to a payload outlives it. The cast
    // also turns a task of another type into null.
    BaseTask* task = tasks != nullptr && m_Entity != kNoTask ? tasks->GetTask(m_Entity) : nullptr;
    const auto* payload = dynamic_cast<const PayloadLogicEntity*>(task);
    if (payload == nullptr)
        return; // gone: the view stays where the fall ended
    const XVector3 p = payload->GetPosition(tasks->GetCurrentTime());
    if (!IsFiniteVector(p))
        return;
    Position = p;
    Target = p;
    KeepAboveWater(m_MinPosition, m_MinLookAt);
}

LogicalCamera* MakeFallCamera(const char* name, int32_t kind)
{
    return new FallCamera(name, kind);
}

namespace {
const bool kFallCameraRegistered = (RegisterLogicalCameraMaker("FallCam", &MakeFallCamera), true);
} // namespace
