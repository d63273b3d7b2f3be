#pragma once
// The fall camera ("FallCam"): a lagging view of a falling payload. The payload's position is
// both the camera's pose and its look-at point; the world camera trails it by the position and
// look-at blends of the "FallCamera" fly-camera record alone, kept above the water by the
// record's margins. Main thread only.
#include "code/brantle/camera/LogicalCamera.h"
#include "engine/kernel/tasks/TaskId.h"

#include <cstdint>

class FallCamera : public LogicalCamera
{
public:
    FallCamera(const char* name, int32_t kind);

    void Update(float seconds, CameraControlState* controls) override;
    // Takes the followed payload; opens the camera-select group and closes the others.
    void Activate() override;

    TaskId GetEntity() const { return m_Entity; }

private:
    TaskId m_Entity = kNoTask;
    float m_MinPosition = 0.0f;
    float m_MinLookAt = 0.0f;
};

LogicalCamera* MakeFallCamera(const char* name, int32_t kind);
