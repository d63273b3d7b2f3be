/*
 * Shows an entity through the look-at point and camera position that the entity itself supplies.
 * Activate starts from the logical eye, reads the blends and the entity's task id, then takes both
 * points; Update takes only the look-at point again, so the camera stays in place and turns. Both
 * Take methods get their points from EntityView, which knows the entity classes that have such a
 * view.
 */
#include "code/brantle/camera/SimpleCamera.h"

#include "code/brantle/camera/CameraGeometry.h"
#include "code/brantle/camera/LogicalCameraClasses.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/world/SimpleCameraContainer.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "code/brantle/weapons/AlienAbductionLogicEntity.h"
#include "code/brantle/weapons/DonkeyLogicEntity.h"
#include "code/brantle/weapons/FloodLogicEntity.h"
#include "code/brantle/weapons/MineFactoryLogicEntity.h"
#include "code/brantle/weapons/ParachutePayloadLogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/scene/display/XCamera.h"

#include <cmath>

namespace {

// A blend of the record that is a share of the way, else a cut.
float SimpleCameraBlend(float value)
{
    // A blend of 1 is the cut. 0.25 passes unchanged, while 1.5, -0.1 and NaN become 1.
    return std::isfinite(value) && value >= 0.0f && value <= 1.0f ? value : 1.0f;
}

} // namespace

void SimpleCamera::Activate()
{
    // It starts where the match's view is (the logical eye), the same on every machine.
    if (XCamera* world = GetCameraLogicalEye()) {
        Position = world->GetPosition();
        Target = world->GetTarget();
    }
    Up = XVector3{0.0f, 1.0f, 0.0f};
    const char* dataName = nullptr;
    XContainer* record = nullptr;
    // The class is checked before the cast below. Without a fitting record both blends keep the
    // values they had.
    if (ZefSucceeded(ZNGetDataString("Camera.Data", &dataName)) && dataName != nullptr &&
        ZefSucceeded(ZNGetDataContainer(dataName, &record)) && record != nullptr &&
        record->GetClass()->IsDerivedFrom(&SimpleCameraContainer::sClass)) {
        const auto* r = static_cast<const SimpleCameraContainer*>(record);
        TargetBlend = SimpleCameraBlend(r->GetLookUpdateSpeed());
        PositionBlend = SimpleCameraBlend(r->GetPosUpdateSpeed());
    }
    // The id has to be set before the two Take calls, which find the entity by it. It is looked up
    // anew at each use, so no pointer to the entity is kept between steps.
    m_Entity = TaskId(ZNDataIntOr("Camera.Entity.TaskId", int32_t(kNoTask)));
    TakeLookAt();
    TakePosition();
}

void SimpleCamera::Update(float, CameraControlState*)
{
    TakeLookAt();
    // This also lifts a target kept from an earlier step. With the water at 100, a target at y 30
    // is raised to 60 and one at 80 stays.
    Target.y = std::fmax(Target.y, CameraWaterLevel() - 40.0f);
}

bool SimpleCamera::EntityView(XVector3* lookAt, XVector3* position) const
{
    TaskManager* tasks = ZefGetTaskManager();
    BaseTask* entity = tasks != nullptr && m_Entity != kNoTask ? tasks->GetTask(m_Entity) : nullptr;
    if (entity == nullptr)
        return false;
    // The first cast that fits wins, so a class derived from another one in this chain would have
    // to be tested before it.
    if (const auto* abduction = dynamic_cast<const AlienAbductionLogicEntity*>(entity)) {
        *lookAt = abduction->GetCameraLookAt();
        *position = abduction->GetCameraPosition();
    } else if (const auto* factory = dynamic_cast<const MineFactoryLogicEntity*>(entity)) {
        *lookAt = factory->GetCameraTarget();
        *position = factory->GetCameraPosition();
    } else if (const auto* flood = dynamic_cast<const FloodLogicEntity*>(entity)) {
        *lookAt = flood->GetCameraTarget();
        *position = flood->GetCameraPosition();
    } else if (const auto* donkey = dynamic_cast<const DonkeyLogicEntity*>(entity)) {
        *lookAt = donkey->GetCameraLookAt();
        *position = donkey->GetCameraPoint();
    } else if (const auto* bomb = dynamic_cast<const ParachutePayloadLogicEntity*>(entity)) {
        *lookAt = bomb->GetPosition(tasks->GetCurrentTime());
        *position = bomb->GetCameraPosition();
    } else {
        // Another class counts like a missing entity, and neither output has been written.
        return false;
    }
    return true;
}

void SimpleCamera::TakeLookAt()
{
    XVector3 lookAt{0.0f, 0.0f, 0.0f}, position{0.0f, 0.0f, 0.0f};
    // An entity view that lost its numbers leaves the camera where it was.
    if (EntityView(&lookAt, &position) && IsFiniteVector(lookAt))
        Target = lookAt;
}

void SimpleCamera::TakePosition()
{
    XVector3 lookAt{0.0f, 0.0f, 0.0f}, position{0.0f, 0.0f, 0.0f};
    // Only Activate comes here; a call at each step would move the camera along with the entity.
    if (EntityView(&lookAt, &position) && IsFiniteVector(position))
        Position = position;
}

LogicalCamera* MakeSimpleCamera(const char* name, int32_t kind)
{
    return new SimpleCamera(name, kind);
}

namespace {
const bool kSimpleCameraRegistered = (RegisterLogicalCameraMaker("Simple", &MakeSimpleCamera), true);
} // namespace
