#pragma once
// The girder camera ("GirderCam"): follows the girder being placed ("Girder.Position",
// "Girder.Velocity"), opens the girder controls while current, and keeps out of the land only
// while "Girder.Camera.Occlude" is set. Main thread only.
#include "code/brantle/camera/OccludingCamera.h"

#include <cstdint>

class GirderCamera : public OccludingCamera
{
public:
    GirderCamera(const char* name, int32_t kind);

    void Update(float seconds, CameraControlState* controls) override;
    void Activate() override;
    void Reset() override;
    void UpdateSubject(float seconds) override;
};

LogicalCamera* MakeGirderCamera(const char* name, int32_t kind);
