#pragma once
// The entity camera for the entities that define a view of their own ("Simple"): the alien
// abduction, a mine factory, the flood, the donkey and a parachute bomb. It starts where the
// world camera is, takes the entity's camera position once and follows its look-at point at each
// step, never lower than 40 under the water surface; the blends come from the
// SimpleCameraContainer named by "Camera.Data". Any other entity leaves the view where it was.
// Main thread only.
#include "code/brantle/camera/LogicalCamera.h"
#include "engine/kernel/tasks/TaskId.h"

#include <cstdint>

class BaseTask;

class SimpleCamera : public LogicalCamera
{
public:
    SimpleCamera(const char* name, int32_t kind) : LogicalCamera(name, kind) {}

    void Update(float seconds, CameraControlState* controls) override;
    void Activate() override;
    void Deactivate() override {}
    void Reset() override {}

    TaskId GetEntity() const { return m_Entity; }

private:
    // The entity's own look-at point and camera position; false for an entity without them.
    bool EntityView(XVector3* lookAt, XVector3* position) const;
    void TakeLookAt();
    void TakePosition();

    TaskId m_Entity = kNoTask;
};

LogicalCamera* MakeSimpleCamera(const char* name, int32_t kind);
