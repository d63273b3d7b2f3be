/*
 * Adapts the occluding camera to the rope by overriding how the subject is chosen, how crowding is
 * resolved and how the camera is placed. The rope's state drives two of these: holding selects the
 * rope end as subject, and swinging keeps the camera's point unless the player steers. The yaw
 * search is spread over several steps through m_SearchIndex, and a spot it finds changes both yaw
 * and position, so later placement keeps to the new side.
 */
#include "code/brantle/camera/NinjaCamera.h"

#include "code/brantle/camera/LogicalCameraClasses.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "code/brantle/weapons/NinjaRopeUtilityLogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/math/XMatrix4.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kNinjaPi = std::numbers::pi_v<float>;

// Fourteen offsets either side of the current yaw, then the current yaw again until the
// search index runs out.
float NinjaTableYaw(uint32_t index)
{
    if (index >= 14)
        return 0.0f;
    // Offsets grow in pairs by an eighth of pi: indices 0 and 1 give plus and minus pi/8, and 12
    // and 13 give plus and minus 7pi/8.
    const float step = float(index / 2 + 1) * kNinjaPi / 8.0f;
    return (index % 2) == 0 ? step : -step;
}

} // namespace

NinjaCamera::NinjaCamera(const char* name, int32_t kind) : OccludingCamera(name, kind)
{
    BindProperties("NinjaCamera");
}

void NinjaCamera::Activate()
{
    FollowPreviousView();
    UpdateSubject(0.0f);
}

void NinjaCamera::Reset()
{
    OccludingCamera::Reset();
    const XVector3 point = SphericalPoint(m_Yaw, m_Pitch, m_CurrentDistance);
    if (IsFiniteVector(point))
        Position = point;
}

void NinjaCamera::UpdateSubject(float)
{
    const NinjaRopeUtilityLogicEntity* rope = NinjaRopeUtilityLogicEntity::Current();
    // With no rope entity the last subject is kept; the active Grib is followed only when a rope
    // exists and is not holding.
    if (rope == nullptr)
        return;
    if (rope->GetState() == kRopeHolding) {
        XVector3 end;
        rope->GetRopeEndPosition(&end);
        if (IsFiniteVector(end))
            m_SubjectPosition = end;
        return;
    }
    FollowActiveGrib();
}

bool NinjaCamera::IsCramped(const XVector3& point)
{
    for (const XVector3& probe : {XVector3{0.0f, 0.0f, 5.0f}, XVector3{5.0f, 0.0f, 0.0f}, XVector3{0.0f, 5.0f, 0.0f}})
        if (SweepSegment(point, probe, 0, 0))
            return true;
    return false;
}

bool NinjaCamera::FindFreeSpot(uint32_t tries)
{
    // A used-up table ends the search at once. At 8 tries a call, the 14 real offsets are covered
    // by the second call and all 154 entries by the twentieth.
    if (m_SearchIndex >= kNinjaTableSize)
        return false;
    for (uint32_t i = 0; i < tries; ++i) {
        const float yaw = m_Yaw + NinjaTableYaw(m_SearchIndex);
        const XVector3 candidate = SphericalPoint(yaw, m_Pitch, m_Tuning.DistFromObject);
        if (!IsCramped(candidate)) {
            m_Yaw = yaw;
            Position = candidate;
            // Success rewinds the table, so the next search starts again with the smallest offsets
            // around the new yaw.
            m_SearchIndex = 0;
            return true;
        }
        if (++m_SearchIndex >= kNinjaTableSize)
            break;
    }
    return false;
}

void NinjaCamera::AvoidOcclusion(float, CameraControlState* controls)
{
    // Active player controls take priority over the search, which would otherwise change the yaw
    // while the player is turning it.
    if (controls->IsActive(NowMs()))
        return;
    if (IsCramped(Position))
        (void)FindFreeSpot(8); // hemmed in: the search goes on at the next step
}

void NinjaCamera::PlaceCamera(float, CameraControlState* controls)
{
    const OccludingCameraTuning& t = m_Tuning;
    const float d = (m_SubjectPosition - Position).Length();
    const NinjaRopeUtilityLogicEntity* rope = NinjaRopeUtilityLogicEntity::Current();
    const uint8_t steerBits = CameraControlState::kRotateLeft | CameraControlState::kRotateRight |
                              CameraControlState::kRotateUp | CameraControlState::kRotateDown;
    const bool steering = (controls->HeldFlags & steerBits) != 0 || controls->MouseX != 0 || controls->MouseY != 0 ||
                          NowMs() - controls->LastMouseTime <= CameraControlState::kMouseActiveMs;
    if (rope == nullptr || rope->GetState() != kRopeSwinging || steering) {
        // The distance eases from its present value towards the tuned one: at 100 with a goal of
        // 200 and a speed of 0.25, the point is placed at 125.
        const XVector3 point =
            SphericalPoint(m_Yaw, m_Pitch, (1.0f - t.OccZoomOutSpeed) * d + t.OccZoomOutSpeed * t.DistFromObject);
        // A subject without numbers leaves the point where it was.
        if (IsFiniteVector(point))
            Position = point;
    }
    Position.y = std::fmax(Position.y, CameraWaterLevel() + 5.0f);
    if (IsFiniteVector(m_SubjectPosition))
        Target = m_SubjectPosition;
    PositionBlend = t.PosUpdateSpeed;
    TargetBlend = t.LookUpdateSpeed;
    UpBlend = 1.0f;
    XMatrix4 view;
    // The matrix must be taken after Position and Target are set, since its axes come from them.
    // Its inverse holds the camera's own up axis in the second row.
    GetViewMatrix(&view);
    XMatrix4 inverse;
    if (ZefSucceeded(inverse.Inverse(view))) {
        const XVector3 up{inverse.m[4], inverse.m[5], inverse.m[6]};
        // Each step mixes 15 percent of world up into that axis, so a tilt fades over several
        // steps. The length need not be 1, because GetBasis normalises the result.
        const XVector3 eased = up * 0.85f + XVector3{0.0f, 0.15f, 0.0f};
        if (IsFiniteVector(eased) && eased.LengthSquared() > 0.0f)
            Up = eased;
    }
    m_Placement = Position;
}

LogicalCamera* MakeNinjaCamera(const char* name, int32_t kind)
{
    return new NinjaCamera(name, kind);
}

namespace {
// The initialiser runs the registration for its side effect. The maker table is a function's
// static, built on first use, so the order in which the camera files initialise does not matter.
const bool kNinjaCameraRegistered = (RegisterLogicalCameraMaker("Ninja", &MakeNinjaCamera), true);
} // namespace
