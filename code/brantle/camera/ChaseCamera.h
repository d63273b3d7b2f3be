#pragma once
// The chase camera ("Chase", and the entity camera the manager starts for a flying payload):
// follows the entity named by "Camera.Entity.TaskId" with the property record named by
// "Camera.Data", facing the way it flies (a bomber's way is "Bomber.Direction"). A payload that
// sinks, or an entity that is gone, leaves the subject where it was. Main thread only.
#include "code/brantle/camera/OccludingCamera.h"
#include "engine/kernel/tasks/TaskId.h"

#include <cstdint>

class ChaseCamera : public OccludingCamera
{
public:
    ChaseCamera(const char* name, int32_t kind) : OccludingCamera(name, kind) {}

    void Activate() override;
    void UpdateSubject(float seconds) override;

    TaskId GetEntity() const { return m_Entity; }

private:
    TaskId m_Entity = kNoTask;
};

LogicalCamera* MakeChaseCamera(const char* name, int32_t kind);
