#pragma once
// The spectators' overview ("Spectator"): a blimp camera that the camera manager makes while a
// spectator holds the spectator blimp control, steered by the "SpectateCam.*" controls only. It
// opens no input groups and ignores forwarded messages. Main thread only.
#include "code/brantle/camera/BlimpCamera.h"

#include <cstdint>

class SpectatorCamera : public BlimpCamera
{
public:
    SpectatorCamera(const char* name, int32_t kind) : BlimpCamera(name, kind) {}

    void Update(float seconds, CameraControlState* controls) override;
    void Activate() override { Reset(); }
    void PseudoHandleMessage(TaskMessage*) override {}
};

LogicalCamera* MakeSpectatorCamera(const char* name, int32_t kind);
