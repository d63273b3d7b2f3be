#pragma once
// The "Jetpack Ground" camera: the shoulder camera, with fire input moved to the utility-fire
// group while it is current. Main thread only.
#include "code/brantle/camera/ShoulderCamera.h"

class DefaultCam : public ShoulderCamera
{
public:
    using ShoulderCamera::ShoulderCamera;
    void Activate() override;
};

LogicalCamera* MakeDefaultCam(const char* name, int32_t kind);
