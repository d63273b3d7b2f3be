/*
 * Keeps a camera's line to its target clear and tests whether points are on screen.
 * ConstrainCameraPosition shortens the line from target to camera in turn at the water, the land
 * and the collision objects. The screen tests use a given camera or the shared logical eye.
 */
#include "code/brantle/camera/CameraGeometry.h"

#include "code/brantle/camera/LogicalCamera.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/scene/display/XCamera.h"

#include <cmath>

namespace {

constexpr uint32_t kCameraSweepSteps = 1000;

XCamera* gCameraLogicalEye = nullptr;

} // namespace

bool HasLineOfSight(const XVector3& from, const XVector3& to)
{
    return !SweepSegment(from, to - from, 0, 0);
}

void PullCameraOutOfLand(XVector3* position, const XVector3& target)
{
    // The sweep starts at the target. Its hit point lies in the shared query, so read it before
    // another sweep replaces it.
    if (SweepSegment(target, *position - target, 0, 0))
        *position = GetLandCollisionQuery().HitPoint;
}

void PullCameraOutOfObjects(XVector3* position, const XVector3& target)
{
    const XVector3 d = *position - target;
    // Written this way round, the test also turns away NaN.
    if (!(d.LengthSquared() > 0.0f))
        return;
    CollisionObjectHandle sphere;
    sphere.CreateAt(target, 5.0f, 0, 0x17);
    const XVector3 step = d * 0.001f;
    if (sphere.FindFirstSweepHit(step, kCameraSweepSteps, kNoTask) != kNoCollisionObject) {
        // The hit time counts steps of a thousandth of the line: a hit at step 250 on a 400 unit
        // line leaves the camera 100 units from the target.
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
    // The fraction of the line at which it crosses the water: from a target at 50 to a camera at
    // -50 with the water at 0 it is 0.5. A level line gives infinity or NaN, which fails the range
    // test.
    const float c = (CameraWaterLevel() - target.y) / d.y;
    if (c > 0.0f && c < 1.0f)
        *position = target + d * c;
}

void ConstrainCameraPosition(XVector3* position, const XVector3& target)
{
    // Each step works on the line left by the one before, so a later one only brings the camera
    // nearer to the target.
    ClipCameraAtWaterLevel(position, target);
    PullCameraOutOfLand(position, target);
    PullCameraOutOfObjects(position, target);
}

void SetCameraLogicalEye(XCamera* eye)
{
    // Only the raw pointer is stored, so the camera must outlive its use here or be replaced by
    // null.
    gCameraLogicalEye = eye;
}

XCamera* GetCameraLogicalEye()
{
    return gCameraLogicalEye;
}

bool IsPointOnScreen(const XVector3& point)
{
    return gCameraLogicalEye != nullptr && IsPointOnCameraScreen(*gCameraLogicalEye, point);
}

bool IsPointOnCameraScreen(XCamera& viewer, const XVector3& point)
{
    XCamera* camera = &viewer;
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
    const float w = clip[3];
    // Points behind the eye have no valid projection and could otherwise land within the limits
    // after the division.
    if (!(w > 0.0f))
        return false;
    const float x = clip[0] / w;
    const float y = clip[1] / w;
    // Only the sides of the picture count: depth limits and land in between are not tested.
    return x >= -1.0f && x <= 1.0f && y >= -1.0f && y <= 1.0f;
}

bool IsActiveGribComputerControlled()
{
    return GetWeaponWorld().IsActiveGribAIControlled();
}
