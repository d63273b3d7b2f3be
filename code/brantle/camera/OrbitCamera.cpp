#include "code/brantle/camera/OrbitCamera.h"

#include "code/brantle/camera/CameraInputGroups.h"
#include "code/brantle/camera/CameraManagerService.h"
#include "code/brantle/camera/LogicalCameraClasses.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>
#include <numbers>

namespace {

// Both the circle (angle) and the height swing (0.8 angle) repeat after 10 pi: the angle is kept
// below that so that it keeps its precision over a long game-over scene.
constexpr float kOrbitPeriod = 10.0f * std::numbers::pi_v<float>;

} // namespace

OrbitCamera::OrbitCamera(const char* name, int32_t kind) : LogicalCamera(name, kind)
{
    TargetBlend = 0.1f;
    PositionBlend = 0.1f;
    UpBlend = 1.0f;
}

void OrbitCamera::Activate()
{
    for (const char* group : {"GribAiming", "GribMoving", "CameraSelect"})
        SetCameraInputGroup(group, true);
    for (const char* group : {"Fire", "GribFirstPersonAiming", "UtilityGirder", "GribRoping", "Flying"})
        SetCameraInputGroup(group, false);
    XVector3 centre{0.0f, 0.0f, 0.0f};
    // Without a land of numbers the circle keeps its last centre and size.
    if (ZefSucceeded(ZNGetDataVector("Land.Center", &centre)) && IsFiniteVector(centre))
        Target = centre;
    m_MaxHeight = ZNDataFloatOr("Land.MaxHeight", 0.0f);
    const float radius = ZNDataFloatOr("Land.Radius", 800.0f) + 200.0f;
    if (std::isfinite(radius))
        m_Radius = radius;
    m_Angle = 0.0f;
    XVector3 previous = CameraManagerService::GetPreviousViewDirection();
    previous.y = 0.0f;
    if (IsFiniteVector(previous) && (previous.x != 0.0f || previous.z != 0.0f)) {
        previous.Normalise();
        m_Angle = ZefDetAtan2(previous.x, previous.z) + std::numbers::pi_v<float>;
    }
    Place();
}

void OrbitCamera::Update(float seconds, CameraControlState*)
{
    const float angle = m_Angle + kAngleSpeed * seconds;
    if (std::isfinite(angle))
        m_Angle = std::fmod(angle, kOrbitPeriod);
    Place();
}

void OrbitCamera::Place()
{
    const float level = CameraWaterLevel();
    const float w = level + kWaterMargin;
    // A maximum height that is not a number counts as none: the look-at point sits at w.
    const float lookHeight = std::fmax(w, w + (m_MaxHeight - w) / 2.0f);
    float sine = 0.0f, cosine = 1.0f;
    ZefDetSinCos(m_Angle, sine, cosine);
    XVector3 position{Target.x + sine * m_Radius, lookHeight + ZefDetSin(0.8f * m_Angle) * (lookHeight - w),
                      Target.z + cosine * m_Radius};
    XVector3 target{Target.x, lookHeight, Target.z};
    target.y = std::fmax(target.y, w);
    position.y = std::fmax(position.y, w);
    if (!IsFiniteVector(position) || !IsFiniteVector(target))
        return;
    Position = position;
    Target = target;
    Up = XVector3{0.0f, 1.0f, 0.0f};
}

LogicalCamera* MakeOrbitCamera(const char* name, int32_t kind)
{
    return new OrbitCamera(name, kind);
}

namespace {
const bool kOrbitCameraRegistered = (RegisterLogicalCameraMaker("Orbit", &MakeOrbitCamera), true);
} // namespace
