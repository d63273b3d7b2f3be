#pragma once
// The first-person camera ("Head"): looks from the active Grib's eyes along its aim, with the
// gun's wobble, and zooms while a sniper gun is raised. The world camera follows it at once.
// It freezes while the Grib sinks below the drowning line; releasing the first-person control or
// the end of the turn goes back to "Default". Main thread only.
#include "code/brantle/camera/LogicalCamera.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class HeadCamera : public LogicalCamera
{
public:
    HeadCamera(const char* name, int32_t kind) : LogicalCamera(name, kind) {}

    void Update(float seconds, CameraControlState* controls) override;
    // At the eyes, facing the way the Grib faces; opens the first-person groups.
    void Activate() override;
    void PseudoHandleMessage(TaskMessage* message) override;

    // Places the camera at the active Grib's eyes (at the origin without one) looking ahead.
    void PlaceAtEye();
    const XVector3& GetLook() const { return m_Look; }
    const XVector3& GetSmoothedLook() const { return m_SmoothedLook; }

private:
    XVector3 m_Look{0.0f, 0.0f, 1.0f};
    XVector3 m_SmoothedLook{0.0f, 0.0f, 1.0f};
};

LogicalCamera* MakeHeadCamera(const char* name, int32_t kind);
