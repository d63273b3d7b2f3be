/*
 * Builds a first-person pose from the active Grib's game data record. Activation places the eye
 * with a level look along the Grib's yaw and opens the input groups; each Update then works out
 * zoom, eye, look and up from the live aim. The smoothed look carries over from step to step, and
 * activation overwrites it so that no old direction is blended in. Two messages hand control back
 * to the default camera.
 */
#include "code/brantle/camera/HeadCamera.h"

#include "code/brantle/camera/CameraInputGroups.h"
#include "code/brantle/camera/CameraManagerService.h"
#include "code/brantle/camera/LogicalCameraClasses.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "code/brantle/weapons/GunWeaponLogicEntity.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>
#include <numbers>

namespace {

constexpr int32_t kHeadGribSlots = 16;

// The active Grib's record while it is in play, else null.
const GribDataContainer* HeadActiveGrib()
{
    const int32_t slot = ZNDataIntOr("ActiveGribIndex", -1);
    // A missing index reads as -1 and fails this test, so the record lookup only sees slots 0 to
    // 15.
    if (slot < 0 || slot >= kHeadGribSlots)
        return nullptr;
    const GribDataContainer* grib = ZNGetGribData(slot);
    return grib != nullptr && grib->GetActive() ? grib : nullptr;
}

float HeadDrownHeight()
{
    // Without a water level CameraWaterLevel gives -1000000, so a Grib at any ordinary height
    // stays above this line and the view does not freeze.
    return CameraWaterLevel() - ZNDataFloatOr("Grib.Drown.HeightOffset", 0.0f);
}

} // namespace

void HeadCamera::PlaceAtEye()
{
    XVector3 grib{0.0f, 0.0f, 0.0f};
    float yaw = 0.0f;
    const int32_t slot = ZNDataIntOr("ActiveGribIndex", -1);
    if (slot >= 0 && slot < kHeadGribSlots) {
        if (const GribDataContainer* data = ZNGetGribData(slot)) {
            grib = data->GetPosition();
            yaw = data->GetOrientation().y;
        }
    }
    // A record without numbers puts the eyes at the origin, facing +z.
    if (!IsFiniteVector(grib))
        grib = XVector3{0.0f, 0.0f, 0.0f};
    if (!std::isfinite(yaw))
        yaw = 0.0f;
    XVector3 eye = grib;
    // The height is lifted to the drowning line before the eye offset is added: with the line at
    // 10, the Grib at 4 and an offset of 12, the eye sits at 22.
    eye.y = std::fmax(eye.y, HeadDrownHeight());
    eye.y += ZNDataFloatOr("Grib.EyeLevelOffset", 0.0f);
    // The look negates both sine and cosine, so half a turn is added to cancel that: yaw 0 gives a
    // look of (0, 0, 1).
    const float a = yaw + std::numbers::pi_v<float>;
    const XVector3 look{-ZefDetSin(a), 0.0f, -ZefDetCos(a)};
    if (!IsFiniteVector(eye))
        return;
    Position = eye;
    m_Look = look;
    m_SmoothedLook = look;
    Up = XVector3{0.0f, 1.0f, 0.0f};
    Target = Position + look;
}

void HeadCamera::Activate()
{
    PlaceAtEye();
    SetCameraInputGroup("GribFirstPersonAiming", true);
    if (!IsCameraUtilityFireMode())
        SetCameraInputGroup("Fire", true);
    SetCameraInputGroup("CameraSelect", true);
    for (const char* group : {"UtilityGirder", "GribAiming", "GribMoving", "GribRoping", "Flying"})
        SetCameraInputGroup(group, false);
}

void HeadCamera::Update(float, CameraControlState* controls)
{
    const GribDataContainer* grib = HeadActiveGrib();
    if (grib == nullptr)
        return;
    const XVector3 position = grib->GetPosition();
    if (!IsFiniteVector(position) || position.y <= HeadDrownHeight())
        return; // the view freezes while the Grib drowns
    if (g_bSniperGun != 0 && controls != nullptr) {
        const float speed = ZNDataFloatOr("Camera.Head.ZoomSpeed", 1.0f);
        float z = Zoom;
        // Held keys scale the zoom by a ratio per step, whatever the step's length: at speed 2 a
        // zoom of 4 goes to 2 when zooming in and to 8 when zooming out. The mouse amount is
        // subtracted instead.
        if (controls->ZoomInHeld)
            z /= speed;
        if (controls->ZoomOutHeld)
            z *= speed;
        z -= ZNDataFloatOr("Camera.Head.MouseZoomSpeed", 0.0f) * float(controls->Zoom);
        // The maximum is applied last, so it wins if the two limits cross.
        z = std::fmin(std::fmax(z, ZNDataFloatOr("Camera.Head.MinZoom", 1.0f)),
                      ZNDataFloatOr("Camera.Head.MaxZoom", 1.0f));
        // Tunables that are not numbers leave the default view.
        Zoom = std::isfinite(z) && z > 0.0f ? z : 1.0f;
    } else {
        Zoom = 1.0f;
    }
    const XVector3 eye = position + XVector3{0.0f, ZNDataFloatOr("Grib.EyeLevelOffset", 0.0f), 0.0f};
    const float a = grib->GetGunWobbleYaw() + grib->GetOrientation().y + std::numbers::pi_v<float>;
    const float b = grib->GetWeaponAngle() + grib->GetGunWobblePitch();
    float sa = 0.0f, ca = 1.0f, sb = 0.0f, cb = 1.0f;
    ZefDetSinCos(a, sa, ca);
    ZefDetSinCos(b, sb, cb);
    // This is a unit vector for any pair of angles. With a at pi and b at 0 it is (0, 0, 1), and a
    // positive b tilts it upwards.
    const XVector3 look{-sa * cb, sb, -ca * cb};
    const float k = ZNDataFloatOr("Camera.Head.LookUpdateSpeed", 1.0f);
    // With k at 0.25 each step keeps three quarters of the old look; 1 follows the aim at once.
    // The blend is not normalised, which is enough for Target, as only its direction from the eye
    // matters to the view axes.
    const XVector3 smoothed = m_SmoothedLook * (1.0f - k) + look * k;
    // The first vector is a horizontal side axis that depends on yaw alone, so the product keeps
    // its length even when the aim points straight up or down.
    XVector3 up = XVector3::Cross(XVector3{ca, 0.0f, -sa}, look);
    up.Normalise();
    // A Grib whose angles are not numbers leaves the view where it was.
    if (!IsFiniteVector(eye) || !IsFiniteVector(smoothed) || !IsFiniteVector(up))
        return;
    PositionBlend = 1.0f;
    TargetBlend = 1.0f;
    UpBlend = 1.0f;
    Position = eye;
    m_Look = look;
    m_SmoothedLook = smoothed;
    Target = eye + smoothed;
    Up = up;
}

void HeadCamera::PseudoHandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return;
    static MessageNameHandle s_Released("Input.FirstPersonReleased", MessageNameHandle::kStatic);
    static MessageNameHandle s_EndTurn("GameLogic.EndTurn", MessageNameHandle::kStatic);
    const int id = message->GetId();
    const bool endTurn = s_EndTurn.Equals(id);
    if (!endTurn && !s_Released.Equals(id))
        return;
    if (CameraManagerService* manager = CameraManagerService::Get())
        (void)manager->SetCamera("Default"); // a refusal keeps this view
    // Only the end of the turn resets the zoom here; a release leaves it as it is.
    if (endTurn)
        Zoom = 1.0f;
}

LogicalCamera* MakeHeadCamera(const char* name, int32_t kind)
{
    return new HeadCamera(name, kind);
}

namespace {
const bool kHeadCameraRegistered = (RegisterLogicalCameraMaker("Head", &MakeHeadCamera), true);
} // namespace
