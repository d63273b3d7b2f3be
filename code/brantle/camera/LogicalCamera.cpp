/*
 * Supplies the behaviour shared by the cameras: default steps that do little or nothing, the view
 * axes and matrix derived from the pose, and helpers for water and aiming. The matrix is built
 * from GetBasis, so both agree on degenerate poses. PredictTarget sweeps the land first and then
 * weighs that hit against the water surface, using the shared land query and writing a flag to the
 * game data.
 */
#include "code/brantle/camera/LogicalCamera.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/LandCollisionQuery.h"

#include <cmath>

namespace {

constexpr uint32_t kPredictSteps = 1000;
// Below any land a level builds: what a missing water level means.
constexpr float kNoWaterLevel = -1.0e6f;

} // namespace

bool CameraFindWaterLevel(float* level)
{
    return ZefSucceeded(ZNGetDataFloat("Water.Level", level)) && std::isfinite(*level);
}

float CameraWaterLevel()
{
    float level = kNoWaterLevel;
    // The constant is returned again on failure because the read may have left a value in level
    // that is not finite.
    return CameraFindWaterLevel(&level) ? level : kNoWaterLevel;
}

LogicalCamera::LogicalCamera(const char* name, int32_t kind) : m_Kind(kind), m_Name(name != nullptr ? name : "") {}

LogicalCamera::~LogicalCamera() = default;

void LogicalCamera::Update(float, CameraControlState*) {}

void LogicalCamera::Activate()
{
    // Reset is virtual, so a camera that overrides only Reset still gets its starting view on
    // activation.
    Reset();
}

void LogicalCamera::Deactivate() {}

void LogicalCamera::Reset() {}

void LogicalCamera::PseudoHandleMessage(TaskMessage*) {}

void LogicalCamera::GetBasis(XVector3* x, XVector3* y, XVector3* z) const
{
    XVector3 zAxis = Position - Target;
    // Position and target in the same place give no direction to normalise, so the view axis falls
    // back to +x.
    if (zAxis.LengthSquared() == 0.0f)
        zAxis = {1.0f, 0.0f, 0.0f};
    zAxis.Normalise();
    XVector3 yAxis = Up - zAxis * XVector3::Dot(Up, zAxis);
    if (yAxis.Length() < 1e-6f) {
        // Removing the part along zAxis leaves world up orthogonal to the view. That is near zero
        // when the view is vertical, and world z then takes over.
        yAxis = XVector3{0.0f, 1.0f, 0.0f} - zAxis * zAxis.y;
        if (yAxis.Length() < 1e-6f)
            yAxis = XVector3{0.0f, 0.0f, 1.0f} - zAxis * zAxis.z;
    }
    yAxis.Normalise();
    *x = XVector3::Cross(yAxis, zAxis);
    *y = yAxis;
    *z = zAxis;
}

void LogicalCamera::GetViewMatrix(XMatrix4* view) const
{
    XVector3 x, y, z;
    GetBasis(&x, &y, &z);
    const XVector3& p = Position;
    // The axes fill the columns and the last row moves the camera to the origin. For the default
    // pose z is (0, 0, -1), so the last row's third entry is 200.
    const float values[16] = {x.x,
                              y.x,
                              z.x,
                              0.0f,
                              x.y,
                              y.y,
                              z.y,
                              0.0f,
                              x.z,
                              y.z,
                              z.z,
                              0.0f,
                              -XVector3::Dot(x, p),
                              -XVector3::Dot(y, p),
                              -XVector3::Dot(z, p),
                              1.0f};
    for (int i = 0; i < 16; ++i)
        view->m[i] = values[i];
}

bool LogicalCamera::PredictTarget(const XVector3& start, const XVector3& velocity, XVector3* point, XVector3* normal,
                                  bool landOnly) const
{
    const XVector3 step = velocity * 0.001f;
    TrajectorySweep(start, step, XVector3{0.0f, 0.0f, 0.0f}, kPredictSteps, true, 0, 0);
    LandCollisionQuery& query = GetLandCollisionQuery();
    // A step count one past the last step, 1001, marks a sweep that met no land. The point and
    // normal are then left unwritten unless water is found.
    const bool hit = query.HitStep != kPredictSteps + 1;
    const uint32_t hitStep = query.HitStep;
    if (hit) {
        *point = query.HitPoint;
        if (!query.NormalValid)
            ComputeLandContactNormal();
        *normal = query.ContactNormal;
    }
    (void)ZNSetDataInt("Airstrike.WaterTarget", 0); // data without the value has no water flag
    float level = 0.0f;
    if (landOnly || !CameraFindWaterLevel(&level))
        return hit;
    // The whole steps to the water surface; a ray along the surface never reaches it.
    const float steps = (level - start.y) / step.y;
    if (!std::isfinite(steps))
        return hit;
    const float n = std::trunc(steps);
    // Zero or negative steps mean the ray starts within a step of the surface or leads away from
    // it, and a tie goes to the land. From height 100 with step.y -0.5 and water at 0, n is 200: a
    // land hit at step 150 wins, one at 250 loses.
    if (n <= 0.0f || (hit && n >= float(hitStep)))
        return hit;
    *point = start + step * n;
    *normal = XVector3{0.0f, 1.0f, 0.0f};
    (void)ZNSetDataInt("Airstrike.WaterTarget", 1);
    return true;
}

void LogicalCamera::KeepAboveWater(float positionMargin, float targetMargin)
{
    const float level = CameraWaterLevel();
    if (Position.y < level + positionMargin)
        Position.y = level + positionMargin;
    if (Target.y < level + targetMargin)
        Target.y = level + targetMargin;
}
