#include "code/brantle/camera/JetpackCamera.h"

#include "code/brantle/camera/CameraInputGroups.h"
#include "code/brantle/camera/LogicalCameraClasses.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "engine/scene/graph/ZefEulerToMatrix.h"

#include <cmath>

namespace {

// A speed read once that is not a number: the camera stays where it is rather than vanish.
float JetpackSpeed(const char* name)
{
    const float value = ZNDataFloatOr(name, 0.0f);
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

JetpackCamera::JetpackCamera(const char* name, int32_t kind) : LogicalCamera(name, kind)
{
    m_PosUpdateSpeed = JetpackSpeed("Camera.Jetpack.PosUpdateSpeed");
    TargetBlend = JetpackSpeed("Camera.Jetpack.LookUpdateSpeed");
    UpBlend = JetpackSpeed("Camera.Jetpack.UpUpdateSpeed");
}

void JetpackCamera::Reset()
{
    m_Pitch = 0.0f;
}

void JetpackCamera::Activate()
{
    Reset();
    PositionBlend = 0.0f;
    SetCameraInputGroup("GribMoving", true);
    for (const char* group :
         {"CameraSelect", "GribFirstPersonAiming", "UtilityGirder", "GribAiming", "GribRoping", "Flying"})
        SetCameraInputGroup(group, false);
}

void JetpackCamera::Update(float, CameraControlState*)
{
    const int32_t slot = ZNDataIntOr("ActiveGribIndex", -1);
    if (slot == -1)
        return;
    const GribDataContainer* grib = ZNGetGribData(slot);
    if (grib == nullptr)
        return;
    const XVector3 position = grib->GetPosition();
    const float yaw = grib->GetOrientation().y;
    if (!IsFiniteVector(position) || !std::isfinite(yaw))
        return; // a record without numbers leaves the camera where it was
    const float wanted = ZNDataFloatOr("Camera.Jetpack.DefaultPitch", 0.0f) -
                         ZNDataFloatOr("Camera.Jetpack.PitchScale", 0.0f) * grib->GetVelocity().y;
    const float s = ZNDataFloatOr("Camera.Jetpack.PitchSpeed", 0.0f);
    float pitch = (1.0f - s) * m_Pitch + s * wanted;
    // A climb or tunable that is not a number keeps the last pitch (the clamps would turn it into
    // a limit).
    if (std::isfinite(pitch)) {
        pitch = std::fmin(pitch, ZNDataFloatOr("Camera.Jetpack.MaxPitch", 0.0f));
        pitch = std::fmax(pitch, ZNDataFloatOr("Camera.Jetpack.MinPitch", 0.0f));
        if (std::isfinite(pitch))
            m_Pitch = pitch;
    }
    XMatrix3 r;
    ZefEulerToMatrix(XVector3{m_Pitch, yaw, 0.0f}, kRotateOrderXYZ, r);
    // The stick (0, 0, -length) as a row vector through the rotation: minus length times row 2.
    const float stick = ZNDataFloatOr("Camera.Jetpack.StickLength", 0.0f);
    XVector3 eye = position - XVector3{r.m[2][0], r.m[2][1], r.m[2][2]} * stick;
    eye.y = std::fmax(eye.y, CameraWaterLevel() + 5.0f);
    if (!IsFiniteVector(eye))
        return;
    Position = eye;
    Target = position;
    Up = XVector3{0.0f, 1.0f, 0.0f};
    PositionBlend = 0.9995f * PositionBlend + 0.0005f * m_PosUpdateSpeed;
}

LogicalCamera* MakeJetpackCamera(const char* name, int32_t kind)
{
    return new JetpackCamera(name, kind);
}

namespace {
const bool kJetpackCameraRegistered = (RegisterLogicalCameraMaker("Jetpack", &MakeJetpackCamera), true);
} // namespace
