#include "code/brantle/camera/CameraShakeSet.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cmath>

namespace {

uint32_t CameraShakeNow()
{
    TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? tasks->GetCurrentTime() : 0;
}

// A tunable that is not a number counts as 0: no shake rather than a view of nothing.
float CameraShakeTunable(const char* name)
{
    const float value = ZNDataFloatOr(name, 0.0f);
    return std::isfinite(value) ? value : 0.0f;
}

// -1, 0 or +1.
float CameraShakeDraw()
{
    return float(int32_t(ZefGraphicsRandom() % 3u) - 1);
}

} // namespace

bool CameraShakeSet::IsRunning(const CameraShake& shake, uint32_t now) const
{
    // The elapsed time, not the end time, is compared: a start late in the clock's range does not
    // wrap its end round to the beginning.
    return shake.Duration == kUntilStopped || (shake.Duration > 0 && now - shake.StartTime < uint32_t(shake.Duration));
}

uint32_t CameraShakeSet::RunningCount() const
{
    const uint32_t now = CameraShakeNow();
    uint32_t count = 0;
    for (const CameraShake& shake : m_Shakes)
        count += IsRunning(shake, now) ? 1u : 0u;
    return count;
}

CameraShake& CameraShakeSet::AcquireSlot()
{
    const uint32_t now = CameraShakeNow();
    for (CameraShake& shake : m_Shakes)
        if (!IsRunning(shake, now))
            return shake;
    m_Shakes.emplace_back();
    return m_Shakes.back();
}

void CameraShakeSet::Add(int32_t durationMs, float magnitude, int32_t handle)
{
    // Any other negative length would never end nor be stopped by an explosion's handle 0.
    if (!std::isfinite(magnitude) || durationMs < kUntilStopped)
        return;
    CameraShake& shake = AcquireSlot();
    shake.Magnitude = magnitude;
    shake.StartTime = CameraShakeNow();
    shake.Duration = durationMs;
    shake.Handle = handle;
}

int32_t CameraShakeSet::Start(int32_t durationMs, float magnitude)
{
    ++m_HandleCounter;
    Add(durationMs, magnitude, m_HandleCounter);
    (void)ZNSetDataInt("Camera.Shake.Handle", m_HandleCounter); // data without it: the sender keeps 0
    return m_HandleCounter;
}

void CameraShakeSet::Stop(int32_t handle)
{
    const uint32_t now = CameraShakeNow();
    for (CameraShake& shake : m_Shakes)
        if (shake.Handle == handle && IsRunning(shake, now)) {
            shake.Duration = 0;
            return;
        }
}

void CameraShakeSet::ExplosionShake(const XVector3& cameraPosition, const XVector3& epicentre, float impulseMagnitude,
                                    float impulseRadius)
{
    const float m = CameraShakeTunable("Camera.Shake.ExpMagScale") * impulseMagnitude;
    const float r = CameraShakeTunable("Camera.Shake.ExpRadiusScale") * impulseRadius;
    const float d = (cameraPosition - epicentre).Length();
    const float length = CameraShakeTunable("Camera.Shake.ExpDurationScale") * impulseMagnitude;
    // Only a positive length in the range of the clock makes a shake that ends by itself.
    if (!(d < r) || !(length >= 1.0f) || !(length < 2147483648.0f))
        return;
    Add(int32_t(length), (r - d) * m / r, 0);
}

void CameraShakeSet::Apply(float scale, XVector3* position, XVector3* target, XVector3* up)
{
    const uint32_t now = CameraShakeNow();
    // Summed in double: many strong shakes add up without overflowing to infinity.
    double sx = 0.0, sy = 0.0, sz = 0.0;
    bool any = false;
    for (const CameraShake& shake : m_Shakes) {
        if (!IsRunning(shake, now))
            continue;
        any = true;
        double size = shake.Magnitude;
        if (shake.Duration >= 1)
            size *= 1.0 - double(now - shake.StartTime) / double(shake.Duration);
        const float ox = CameraShakeDraw();
        const float oy = CameraShakeDraw();
        const float oz = CameraShakeDraw();
        sx += ox * size;
        sy += oy * size;
        sz += oz * size;
    }
    if (!any)
        return;
    sx *= scale;
    sy *= scale;
    sz *= scale;
    const double length = std::sqrt(sx * sx + sy * sy + sz * sz);
    const double limit = CameraShakeTunable("Camera.Shake.Max");
    if (!(length > 0.0) || !std::isfinite(length) || !(limit > 0.0))
        return;
    const double k = std::fmin(length, limit) / length;
    const XVector3 o{float(sx * k), float(sy * k), float(sz * k)};
    const XVector3 shift{1000.0f * o.x, 1000.0f * o.y, 0.0f};
    const XVector3 p = *position + shift;
    const XVector3 t = *target + shift;
    const XVector3 u = *up + o * 2.0f;
    if (!IsFiniteVector(p) || !IsFiniteVector(t) || !IsFiniteVector(u))
        return;
    *position = p;
    *target = t;
    *up = u;
}
