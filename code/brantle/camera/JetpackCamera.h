#pragma once
// The jetpack camera ("Jetpack"): a camera on a stick behind the active Grib that tilts down
// as the Grib climbs and up as it falls, within its pitch limits, looking at the Grib. It eases
// in over the turn: its position blend starts at 0 and creeps towards its speed. Main thread only.
#include "code/brantle/camera/LogicalCamera.h"

#include <cstdint>

class JetpackCamera : public LogicalCamera
{
public:
    JetpackCamera(const char* name, int32_t kind);

    void Update(float seconds, CameraControlState* controls) override;
    // Level stick, position blend 0, the flying groups.
    void Activate() override;
    void Reset() override;

    float GetPitch() const { return m_Pitch; }

private:
    float m_Pitch = 0.0f;
    float m_PosUpdateSpeed = 0.0f;
};

LogicalCamera* MakeJetpackCamera(const char* name, int32_t kind);
