/*
 * Runs the shoulder camera's activation first, then sets the two fire groups, so these settings
 * hold whatever the base did with them before.
 */
#include "code/brantle/camera/DefaultCam.h"

#include "code/brantle/camera/CameraInputGroups.h"
#include "code/brantle/camera/LogicalCameraClasses.h"

void DefaultCam::Activate()
{
    ShoulderCamera::Activate();
    SetCameraInputGroup("UtilityFire", true);
    SetCameraInputGroup("Fire", false);
}

LogicalCamera* MakeDefaultCam(const char* name, int32_t kind)
{
    return new DefaultCam(name, kind);
}

namespace {
const bool kDefaultCamRegistered = (RegisterLogicalCameraMaker("Jetpack Ground", &MakeDefaultCam), true);
} // namespace
