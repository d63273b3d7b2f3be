#pragma once
// The overview ("Blimp"): a camera on a stick above a focus point that the player moves across
// the landscape, turns, tilts and zooms. Each activation starts it over the active Grib, facing
// the way the previous view faced, with the Grib on its line of sight; the focus keeps that
// height and stays within 4500 units of "Land.Center". While a computer player acts it shows the
// airstrike target the player chose ("AIStrike.*") from straight above and hands it over as the
// airstrike's target. Its tuning is the "Camera.Blimp.*" data values, read at each use.
// Main thread only.
#include "code/brantle/camera/LogicalCamera.h"

#include <cstdint>

class BlimpCamera : public LogicalCamera
{
public:
    static constexpr float kFocusRange = 4500.0f;

    BlimpCamera(const char* name, int32_t kind);

    // The computer player's airstrike view while it acts, else the player's steering.
    void Update(float seconds, CameraControlState* controls) override;
    // Reset, then the input groups of the overview.
    void Activate() override;
    // Over the active Grib (or the current look-at point) at the default pitch.
    void Reset() override;
    // "Input.BlimpViewReleased" goes back to "Default".
    void PseudoHandleMessage(TaskMessage* message) override;

    // Keys, mouse and zoom move, turn and tilt the stick.
    void Steer(float seconds, const CameraControlState& controls);
    // Shows and hands over the computer player's airstrike target, when it seeks one.
    void AirstrikeView();

    float GetPitch() const { return m_Pitch; }
    float GetYaw() const { return m_Yaw; }
    const XVector3& GetFocus() const { return m_Focus; }

protected:
    // The stick position and up vector from the focus, the pitch and the yaw.
    void PlaceOnStick();

    float m_Pitch = 0.0f;
    float m_Yaw = 0.0f;
    XVector3 m_Focus{0.0f, 0.0f, 0.0f};
    XVector3 m_StickPosition{0.0f, 0.0f, 0.0f};
    XVector3 m_StickUp{0.0f, 1.0f, 0.0f};
};

LogicalCamera* MakeBlimpCamera(const char* name, int32_t kind);
