/*
 * Tests sight lines, screen visibility and box overlap, and moves camera positions along their
 * line to a target. The functions that correct a position edit it in place, so
 * ConstrainCameraPosition can chain them, each working on the line the one before left. Land
 * sweeps leave their result in the shared land query, which has to be read before another sweep.
 */
#include "code/brantle/graphics/CameraGeometry.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/graphics/LogicalCamera.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/scene/display/XCamera.h"

#include <cmath>

namespace {

constexpr uint32_t kCameraSweepSteps = 1000;

XCamera* CameraGeometryWorldCamera()
{
    XUnknown* held = GetWorldCamera();
    return held != nullptr ? static_cast<XCamera*>(static_cast<ZefObjectBase*>(held)) : nullptr;
}

} // namespace

bool HasLineOfSight(const XVector3& from, const XVector3& to)
{
    return !SweepSegment(from, to - from, 0, 0);
}

void PullCameraOutOfLand(XVector3* position, const XVector3& target)
{
    if (SweepSegment(target, *position - target, 0, 0))
        *position = GetLandCollisionQuery().HitPoint;
}

void PullCameraOutOfObjects(XVector3* position, const XVector3& target)
{
    const XVector3 d = *position - target;
    // Written as a negated test so that a NaN distance returns too, along with a position on the
    // target, which gives no line to sweep.
    if (!(d.LengthSquared() > 0.0f))
        return;
    CollisionObjectHandle sphere;
    sphere.CreateAt(target, 5.0f, 0, 0x17);
    // The factor must stay 1 / kCameraSweepSteps, so that the hit time counts thousandths of the
    // line: for a camera 200 units away a step is 0.2, and a hit at 400 puts it 80 units from the
    // target.
    const XVector3 step = d * 0.001f;
    if (sphere.FindFirstSweepHit(step, kCameraSweepSteps, kNoTask) != kNoCollisionObject) {
        const uint32_t k = CollisionManagerService::GetQueryHitTime();
        *position = target + step * float(k);
    }
    sphere.Release();
}

void ClipCameraAtWaterLevel(XVector3* position, const XVector3& target)
{
    const XVector3 d = *position - target;
    if (!(d.LengthSquared() > 0.0f))
        return;
    // With water at 0, the target at height 10 and the camera at -30, c is -10 / -40 = 0.25, a
    // quarter of the way. A level line gives an infinity or NaN, which fails the range test below
    // and leaves the position alone.
    const float c = (CameraWaterLevel() - target.y) / d.y;
    if (c > 0.0f && c < 1.0f)
        *position = target + d * c;
}

void ConstrainCameraPosition(XVector3* position, const XVector3& target)
{
    ClipCameraAtWaterLevel(position, target);
    PullCameraOutOfLand(position, target);
    PullCameraOutOfObjects(position, target);
}

bool IsPointOnScreen(const XVector3& point)
{
    XCamera* camera = CameraGeometryWorldCamera();
    if (camera == nullptr)
        return false;
    const float in[4] = {point.x, point.y, point.z, 1.0f};
    float eye[4] = {};
    float clip[4] = {};
    const XMatrix4& view = camera->GetViewMatrix();
    const XMatrix4& projection = camera->GetProjectionMatrix();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            eye[c] += in[r] * view.m[4 * r + c];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            clip[c] += eye[r] * projection.m[4 * r + c];
    // Dividing by a negative w would mirror a point behind the camera into the view.
    const float w = clip[3];
    if (!(w > 0.0f))
        return false;
    const float x = clip[0] / w;
    const float y = clip[1] / w;
    return x >= -1.0f && x <= 1.0f && y >= -1.0f && y <= 1.0f;
}

bool IsActiveGribComputerControlled()
{
    return GetWeaponWorld().IsActiveGribAIControlled();
}

// Separating axis test: the boxes are apart if their projections are apart on one of 15 axes,
// three of each box and the nine cross products. Touching counts as overlap, and the axes must
// have unit length.
bool OrientedBoxesOverlap(const OrientedBox& a, const OrientedBox& b)
{
    float r[3][3];
    float absR[3][3];
    bool parallel = false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = XVector3::Dot(a.Axis[i], b.Axis[j]);
            absR[i][j] = std::fabs(r[i][j]);
            if (absR[i][j] > 0.999999f)
                parallel = true;
        }
    const XVector3 t = b.Centre - a.Centre;
    float ta[3];
    for (int i = 0; i < 3; ++i) {
        ta[i] = XVector3::Dot(t, a.Axis[i]);
        const float rb = b.Half[0] * absR[i][0] + b.Half[1] * absR[i][1] + b.Half[2] * absR[i][2];
        if (std::fabs(ta[i]) > a.Half[i] + rb)
            return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = a.Half[0] * absR[0][j] + a.Half[1] * absR[1][j] + a.Half[2] * absR[2][j];
        if (std::fabs(XVector3::Dot(t, b.Axis[j])) > b.Half[j] + ra)
            return false;
    }
    // Nearly parallel axes have a cross product close to zero, where rounding could report a false
    // gap; the face axes already tested decide alone.
    if (parallel)
        return true;
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float lhs = std::fabs(ta[i2] * r[i1][j] - ta[i1] * r[i2][j]);
            const float rhs = a.Half[i1] * absR[i2][j] + a.Half[i2] * absR[i1][j] + b.Half[j1] * absR[i][j2] +
                              b.Half[j2] * absR[i][j1];
            if (lhs > rhs)
                return false;
        }
    }
    return true;
}
