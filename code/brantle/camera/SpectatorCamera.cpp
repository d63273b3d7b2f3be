/*
 * Steers a blimp camera straight from the controls given to Update; a null pointer is replaced by
 * a default control state, so Steer still runs.
 */
#include "code/brantle/camera/SpectatorCamera.h"

#include "code/brantle/camera/LogicalCameraClasses.h"

void SpectatorCamera::Update(float seconds, CameraControlState* controls)
{
    const CameraControlState none;
    Steer(seconds, controls != nullptr ? *controls : none);
}

LogicalCamera* MakeSpectatorCamera(const char* name, int32_t kind)
{
    return new SpectatorCamera(name, kind);
}

namespace {
const bool kSpectatorCameraRegistered = (RegisterLogicalCameraMaker("Spectator", &MakeSpectatorCamera), true);
} // namespace
