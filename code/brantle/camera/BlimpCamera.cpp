/*
 * Drives an overview camera that hangs on a stick from a focus point. Reset derives the focus, yaw
 * and pitch from the subject and the previous view, Steer changes them from the held controls and
 * mouse sums, and PlaceOnStick turns them into a stick position and up vector. Only Steer and
 * AirstrikeView copy the result into the Position, Target and Up of the base class; Update picks
 * between the two by who controls the active Grib. Tuning values can be anything, so computed
 * numbers are checked for being finite before they reach the view.
 */
#include "code/brantle/camera/BlimpCamera.h"

#include "code/brantle/camera/CameraGeometry.h"
#include "code/brantle/camera/CameraInputGroups.h"
#include "code/brantle/camera/CameraKind.h"
#include "code/brantle/camera/CameraManagerService.h"
#include "code/brantle/camera/LogicalCameraClasses.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "code/brantle/weapons/ComputerStrikeAim.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/XMatrix3.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/scene/graph/ZefEulerToMatrix.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kBlimpPi = std::numbers::pi_v<float>;
constexpr float kBlimpHalfPi = 0.5f * kBlimpPi;

// A tuning value that is a number, else the built-in one.
float BlimpValue(const char* name, float fallback)
{
    return ZNDataFiniteFloatOr(name, fallback);
}

// Multiplies v as a row vector, v * r, so the rows of r are the images of the x, y and z axes.
XVector3 BlimpRotate(const XVector3& v, const XMatrix3& r)
{
    return XVector3{v.x * r.m[0][0] + v.y * r.m[1][0] + v.z * r.m[2][0],
                    v.x * r.m[0][1] + v.y * r.m[1][1] + v.z * r.m[2][1],
                    v.x * r.m[0][2] + v.y * r.m[1][2] + v.z * r.m[2][2]};
}

} // namespace

BlimpCamera::BlimpCamera(const char* name, int32_t kind) : LogicalCamera(name, kind)
{
    // The match's overview starts the computer player's seeking over; a spectator's own view is
    // no part of the match and leaves it alone.
    if (kind != kCameraKindSpectator)
        (void)ZNSetDataInt("AIStrike.SeekTarget", 0); // data without it: no computer player seeks
    // Read once here, unlike the steering values, which Steer looks up on each step.
    const float blend = BlimpValue("Camera.Blimp.UpdateSpeed", 0.2f);
    TargetBlend = blend;
    PositionBlend = blend;
    UpBlend = blend;
    NearDistance = BlimpValue("Camera.Blimp.HeightAboveLand", 150.0f);
}

void BlimpCamera::PlaceOnStick()
{
    XMatrix3 r;
    ZefEulerToMatrix(XVector3{m_Pitch, m_Yaw, 0.0f}, kRotateOrderXYZ, r);
    // The stick starts out along -z and is then turned. At the built-in length of 700 and pitch of
    // 0.9 the camera stands about 435 units back from the focus and 548 above it.
    m_StickPosition = m_Focus + BlimpRotate(XVector3{0.0f, 0.0f, -BlimpValue("Camera.Blimp.StickLength", 700.0f)}, r);
    m_StickUp = BlimpRotate(XVector3{0.0f, 1.0f, 0.0f}, r);
}

void BlimpCamera::Reset()
{
    // Without an active Grib or its data, the present look-at point serves as subject and the yaw
    // starts at 0.
    XVector3 subject = Target;
    float yaw = 0.0f;
    const int32_t slot = ZNDataIntOr("ActiveGribIndex", -1);
    if (slot >= 0) {
        if (const GribDataContainer* grib = ZNGetGribData(slot)) {
            subject = grib->GetPosition();
            yaw = grib->GetOrientation().y;
        }
    }
    // A Grib or a view that lost its numbers: the middle of the land instead.
    if (!IsFiniteVector(subject)) {
        subject = XVector3{0.0f, 0.0f, 0.0f};
        (void)ZNGetDataVector("Land.Center", &subject); // none: the origin
        if (!IsFiniteVector(subject))
            subject = XVector3{0.0f, 0.0f, 0.0f};
    }
    if (!std::isfinite(yaw))
        yaw = 0.0f;
    XVector3 d = CameraManagerService::GetPreviousViewDirection();
    // Only the heading matters. A view straight down has no horizontal part left, and then the yaw
    // of the Grib stays in use.
    d.y = 0.0f;
    if (IsFiniteVector(d) && d.LengthSquared() != 0.0f) {
        d.Normalise();
        // The clamp keeps rounding in the normalised x from leaving the domain of the arcsine.
        const float a = ZefDetAsin(std::fmax(-1.0f, std::fmin(1.0f, d.x)));
        // The arcsine covers only headings with z of 0 or more, so the others are mirrored. For
        // (0.6, 0, -0.8) the arcsine is 0.644 and the yaw 2.498, whose sine and cosine give back
        // 0.6 and -0.8.
        yaw = d.z >= 0.0f ? a : kBlimpPi - a;
    }
    m_Yaw = yaw;
    m_Pitch = BlimpValue("Camera.Blimp.DefaultPitch", 0.9f);
    // Measured from the higher of the subject and the land's top, so a Grib in a valley does not
    // bring the focus down among the hills.
    const float height = BlimpValue("Camera.Blimp.HeightAboveLand", 150.0f) +
                         std::fmax(subject.y, ZNDataFloatOr("Land.MaxHeight", 0.0f));
    // A level pitch has no point of the land on its line of sight: the focus stands over it.
    float run = (height - subject.y) / ZefDetTan(m_Pitch);
    if (!std::isfinite(run))
        run = 0.0f;
    // Stepping back along the heading by run puts the subject on the line of sight. With the
    // subject at height 100, land up to 400 and a pitch of 0.9, the focus is at 550 and stands 450
    // / tan(0.9), about 357 units, back.
    const XVector3 focus{subject.x - ZefDetSin(m_Yaw) * run, height, subject.z - ZefDetCos(m_Yaw) * run};
    if (IsFiniteVector(focus))
        m_Focus = focus;
    PlaceOnStick();
    Zoom = 1.0f;
}

void BlimpCamera::Activate()
{
    Reset();
    // In the camera utility's fire mode the "Fire" group is left as it is.
    if (!IsCameraUtilityFireMode())
        SetCameraInputGroup("Fire", true);
    SetCameraInputGroup("CameraSelect", true);
    for (const char* group : {"GribFirstPersonAiming", "GribAiming", "GribMoving", "GribRoping", "Flying"})
        SetCameraInputGroup(group, false);
}

void BlimpCamera::Update(float seconds, CameraControlState* controls)
{
    if (IsActiveGribComputerControlled()) {
        AirstrikeView();
        return;
    }
    // Missing controls count as nothing held and no mouse movement; the step still runs and
    // refreshes the view.
    const CameraControlState none;
    Steer(seconds, controls != nullptr ? *controls : none);
}

void BlimpCamera::Steer(float seconds, const CameraControlState& controls)
{
    float z = Zoom;
    // The held keys scale the zoom once per step, whatever the step's length: at 0.98 a zoom of 1
    // becomes 0.98 going in and about 1.02 going out.
    const float zoomSpeed = BlimpValue("Camera.Blimp.ZoomSpeed", 0.98f);
    if (controls.ZoomInHeld)
        z *= zoomSpeed;
    if (controls.ZoomOutHeld)
        z /= zoomSpeed;
    z -= BlimpValue("Camera.Blimp.MouseZoomSpeed", 0.05f) * float(controls.Zoom);
    z = std::fmin(z, BlimpValue("Camera.Blimp.MaxZoom", 2.0f));
    // Applied after the upper limit, so the minimum wins if the two limits cross.
    z = std::fmax(z, BlimpValue("Camera.Blimp.MinZoom", 0.3f));
    // A zoom speed of 0 divides by nothing: the view keeps its frustum.
    Zoom = std::isfinite(z) ? z : 1.0f;
    // Turning and tilting depend only weakly on the zoom: the factor is 0.93 at zoom 0.3 and 1.1
    // at zoom 2.
    const float k = 0.1f * Zoom + 0.9f;

    const uint8_t held = controls.HeldFlags;
    const bool middle = (controls.ButtonFlags & CameraControlState::kMiddleButton) != 0;
    const float turn = BlimpValue("Camera.Blimp.RotateSpeed", 1.2f) * k * seconds;
    if (held & CameraControlState::kRotateLeft)
        m_Yaw -= turn;
    else if (held & CameraControlState::kRotateRight)
        m_Yaw += turn;
    // With the middle button down the mouse turns and tilts the view; without it the same sums
    // move the focus further below. They are distances already gathered, so they are not scaled by
    // the step time.
    if (middle)
        m_Yaw -= BlimpValue("Camera.Blimp.MouseYawSpeed", 0.004f) * float(controls.MouseX);

    const float tilt = BlimpValue("Camera.Blimp.PitchSpeed", 0.8f) * k * seconds;
    if (held & CameraControlState::kRotateDown)
        m_Pitch += tilt;
    else if (held & CameraControlState::kRotateUp)
        m_Pitch -= tilt;
    if (middle)
        m_Pitch -= BlimpValue("Camera.Blimp.MousePitchSpeed", 0.004f) * float(controls.MouseY);
    // Between level and straight down. A NaN passes both comparisons, hence the separate check
    // that follows.
    if (m_Pitch >= kBlimpHalfPi)
        m_Pitch = kBlimpHalfPi;
    else if (m_Pitch < 0.0f)
        m_Pitch = 0.0f;
    // Angles driven to nothing by a tuning out of range start level again.
    if (!std::isfinite(m_Pitch))
        m_Pitch = 0.0f;
    if (!std::isfinite(m_Yaw))
        m_Yaw = 0.0f;

    // f is the horizontal heading and s lies at a right angle to it: (0, 0, 1) and (-1, 0, 0) at
    // yaw 0. Neither has a y part, so these moves do not change the height of the focus.
    const XVector3 f{ZefDetSin(m_Yaw), 0.0f, ZefDetCos(m_Yaw)};
    const XVector3 s{-ZefDetCos(m_Yaw), 0.0f, ZefDetSin(m_Yaw)};
    // Scaled by the zoom itself, so the focus moves more slowly when zoomed in: a 0.02 s step
    // covers 16 units at zoom 1 and 4.8 at 0.3.
    const float m = BlimpValue("Camera.Blimp.MoveSpeed", 800.0f) * seconds * Zoom;
    XVector3 focus = m_Focus;
    if (held & CameraControlState::kBack)
        focus += f * m;
    else if (held & CameraControlState::kForward)
        focus -= f * m;
    if (!middle)
        focus -= f * (BlimpValue("Camera.Blimp.MouseYSpeed", 3.0f) * float(controls.MouseY));
    if (held & CameraControlState::kLeft)
        focus -= s * m;
    else if (held & CameraControlState::kRight)
        focus += s * m;
    if (!middle)
        focus += s * (BlimpValue("Camera.Blimp.MouseXSpeed", 3.0f) * float(controls.MouseX));
    XVector3 centre{0.0f, 0.0f, 0.0f};
    (void)ZNGetDataVector("Land.Center", &centre); // none: the origin
    if (IsFiniteVector(centre)) {
        const XVector3 out = focus - centre;
        const float reach = out.Length();
        // A focus 6000 units out is scaled by 0.75 along its line to the centre, back to 4500.
        if (reach > kFocusRange)
            focus = centre + out * (kFocusRange / reach);
    }
    if (IsFiniteVector(focus))
        m_Focus = focus;

    PlaceOnStick();
    if (!IsFiniteVector(m_StickPosition) || !IsFiniteVector(m_StickUp))
        return; // a stick length out of range leaves the view where it was
    Position = m_StickPosition;
    Target = m_Focus;
    Up = m_StickUp;
}

void BlimpCamera::AirstrikeView()
{
    // Zero means that no target is being sought; the view then stays as it was.
    if (ZNDataIntOr("AIStrike.SeekTarget", 0) == 0)
        return;
    XVector3 point{0.0f, 0.0f, 0.0f};
    XVector3 direction{1.0f, 0.0f, 0.0f};
    // Fills in the point and direction used below; the starting values only give them defined
    // contents.
    HandComputerStrikeAim(&point, &direction);
    if (IsFiniteVector(point))
        m_Focus = point;
    m_Pitch = kBlimpHalfPi;
    const float yaw = ZefDetAtan2(direction.y, direction.x);
    if (std::isfinite(yaw))
        m_Yaw = yaw;
    Position = m_StickPosition;
    Up = m_StickUp;
    Target = m_Focus;
}

void BlimpCamera::PseudoHandleMessage(TaskMessage* message)
{
    static MessageNameHandle s_Released("Input.BlimpViewReleased", MessageNameHandle::kStatic);
    if (message == nullptr || !s_Released.Equals(message->GetId()))
        return;
    if (CameraManagerService* manager = CameraManagerService::Get())
        (void)manager->SetCamera("Default"); // a refused view is logged there
}

LogicalCamera* MakeBlimpCamera(const char* name, int32_t kind)
{
    // No pointer is kept here, so the caller takes over the new camera.
    return new BlimpCamera(name, kind);
}

namespace {
// Runs during static initialisation, so the maker is registered without a call from elsewhere; the
// comma expression merely gives the constant a value.
const bool kBlimpCameraRegistered = (RegisterLogicalCameraMaker("Blimp", &MakeBlimpCamera), true);
} // namespace
