#pragma once
// The camera over the active Grib's shoulder ("Default"), the one the camera manager returns to
// after every special view. It follows the active Grib, opens the input groups of a normal turn,
// switches to the overview and the first-person view on request, and toggles between a close
// and a long shot that is kept per team in the team's record. Main thread only.
#include "code/brantle/camera/OccludingCamera.h"

#include <cstdint>

class ShoulderCamera : public OccludingCamera
{
public:
    static constexpr float kCloseupDistance = 150.0f;
    static constexpr float kLongshotDistance = 400.0f;

    ShoulderCamera(const char* name, int32_t kind);

    void Activate() override;
    void PseudoHandleMessage(TaskMessage* message) override;
    // The active Grib, lifted by its forced camera offset; held at the drowning height below it.
    void UpdateSubject(float seconds) override;
    // The occluding camera's controls, then the zoom sum picks the close or the long shot.
    void HandleUserInput(float seconds, CameraControlState* controls) override;

    // Stores the distance kind (0 close-up, 1 long shot) in the current team's record and takes
    // its distance as the default; nothing without a current team.
    void SetCameraDistance(int32_t kind);
};

LogicalCamera* MakeShoulderCamera(const char* name, int32_t kind);
