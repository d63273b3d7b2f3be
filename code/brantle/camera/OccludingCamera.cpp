/*
 * Steers a camera around a moving subject as yaw, pitch and distance, and turns that state into a
 * pose once per Update. Input and occlusion handling change m_Yaw, m_Pitch and m_LookAbove, while
 * the land probes set m_TargetDistance and m_LookAhead; PlaceCamera then blends the distance and
 * look-ahead towards those goals and writes the pose. The resulting m_Placement feeds back,
 * because the next step's probes run against it. BindProperties should come before Reset or
 * FollowPreviousView, since both start from the default distance it sets. The probes share one
 * land query, whose result the next sweep replaces.
 */
#include "code/brantle/camera/OccludingCamera.h"

#include "code/brantle/camera/CameraGeometry.h"
#include "code/brantle/camera/CameraManagerService.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/world/OccludingCameraPropertiesContainer.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/math/XMatrix3.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/scene/graph/ZefEulerToMatrix.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kOccPi = std::numbers::pi_v<float>;
constexpr float kOccTwoPi = 2.0f * kOccPi;

// Offsets from the current yaw in 45 degree steps, alternating sides and growing, so the first
// clear entry is also the smallest turn. FindClearView depends on this order.
const float kOccYawTable[OccludingCamera::kYawTableSize] = {
    0.0f,
    kOccPi / 4.0f,
    -kOccPi / 4.0f,
    kOccPi / 2.0f,
    -kOccPi / 2.0f,
    3.0f * kOccPi / 4.0f,
    -3.0f * kOccPi / 4.0f,
    kOccPi,
    -kOccPi,
    5.0f * kOccPi / 4.0f,
    -5.0f * kOccPi / 4.0f,
    3.0f * kOccPi / 2.0f,
    -3.0f * kOccPi / 2.0f,
    7.0f * kOccPi / 4.0f,
    -7.0f * kOccPi / 4.0f,
};

// The hit time of the segment against the land: 0 .. 1000 along it, 1001 for none; the hit
// point is read at once, before any other query.
uint32_t OccSweep(const XVector3& start, const XVector3& segment, XVector3* hitPoint)
{
    // A miss returns 1001, so callers test the result against kNoHitAfter, and hitPoint is left
    // unwritten.
    if (!SweepSegment(start, segment, 0, 0))
        return OccludingCamera::kNoHitAfter + 1;
    const LandCollisionQuery& query = GetLandCollisionQuery();
    if (hitPoint != nullptr)
        *hitPoint = query.HitPoint;
    return query.HitStep;
}

// Filters one field at a time: a value that is not finite costs only its own field, which keeps
// what the caller had there.
void OccTake(float value, float* field)
{
    if (std::isfinite(value))
        *field = value;
}

void OccTake(const XVector3& value, XVector3* field)
{
    // A vector is taken whole or not at all, so old and new components are not mixed.
    if (IsFiniteVector(value))
        *field = value;
}

} // namespace

bool ReadOccludingCameraTuning(const char* dataName, OccludingCameraTuning* tuning)
{
    XContainer* record = nullptr;
    // The order of the tests matters: the record must exist before its class is asked for, and the
    // class must match before the cast below. On failure the tuning is left untouched.
    if (dataName == nullptr || ZefFailed(ZNGetDataContainer(dataName, &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&OccludingCameraPropertiesContainer::sClass))
        return false;
    const auto* p = static_cast<const OccludingCameraPropertiesContainer*>(record);
    OccTake(p->GetHeadOffset(), &tuning->HeadOffset);
    OccTake(p->GetTailOffset(), &tuning->TailOffset);
    OccTake(p->GetMinZoomDist(), &tuning->MinZoomDist);
    OccTake(p->GetMinHeight(), &tuning->MinHeight);
    OccTake(p->GetMaxHeight(), &tuning->MaxHeight);
    OccTake(p->GetDefaultHeight(), &tuning->DefaultHeight);
    OccTake(p->GetLookAboveObject(), &tuning->LookAboveObject);
    OccTake(p->GetMaxLookAboveObj(), &tuning->MaxLookAboveObj);
    OccTake(p->GetLkAboveSpdScale(), &tuning->LkAboveSpdScale);
    OccTake(p->GetHeightSpeed(), &tuning->HeightSpeed);
    OccTake(p->GetYawSpeed(), &tuning->YawSpeed);
    OccTake(p->GetMouseXSpeed(), &tuning->MouseXSpeed);
    OccTake(p->GetMouseYSpeed(), &tuning->MouseYSpeed);
    OccTake(p->GetDistFromObject(), &tuning->DistFromObject);
    OccTake(p->GetStartYaw(), &tuning->StartYaw);
    tuning->ResetYaw = p->GetResetYaw();
    OccTake(p->GetLookAheadScale(), &tuning->LookAheadScale);
    OccTake(p->GetMaxLkAheadDist(), &tuning->MaxLkAheadDist);
    OccTake(p->GetLookAheadSpeed(), &tuning->LookAheadSpeed);
    OccTake(p->GetLookUpdateSpeed(), &tuning->LookUpdateSpeed);
    OccTake(p->GetPosUpdateSpeed(), &tuning->PosUpdateSpeed);
    OccTake(p->GetOccZoomInSpeed(), &tuning->OccZoomInSpeed);
    OccTake(p->GetOccZoomOutSpeed(), &tuning->OccZoomOutSpeed);
    OccTake(p->GetOccDestSize(), &tuning->OccDestSize);
    OccTake(p->GetOcclusionSize(), &tuning->OcclusionSize);
    OccTake(p->GetOccYawSpeed(), &tuning->OccYawSpeed);
    OccTake(p->GetOccHeightSpeed(), &tuning->OccHeightSpeed);
    // An integer cannot be NaN or infinite, so it is copied without the finite test, as ResetYaw
    // is above.
    tuning->DblHitThres = p->GetDblHitThres();
    OccTake(p->GetAntiGimScale(), &tuning->AntiGimScale);
    return true;
}

OccludingCamera::OccludingCamera(const char* name, int32_t kind) : LogicalCamera(name, kind) {}

void OccludingCamera::BindProperties(const char* dataName)
{
    m_PropertyName = dataName != nullptr ? dataName : "";
    RefreshTuning();
    // The per-step RefreshTuning does not update m_DefaultDistance, so a reloaded DistFromObject
    // reaches the zoom at the next bind.
    m_DefaultDistance = m_Tuning.DistFromObject;
}

void OccludingCamera::RefreshTuning()
{
    // Reading into a fresh object means a missing record or a bad field falls back to the built-in
    // values, not to those of the previous read.
    OccludingCameraTuning tuning;
    m_HaveProperties = ReadOccludingCameraTuning(m_PropertyName.c_str(), &tuning);
    m_Tuning = tuning;
}

uint32_t OccludingCamera::NowMs()
{
    TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? tasks->GetCurrentTime() : 0;
}

float OccludingCamera::WrapYawUp(float yaw)
{
    // An infinite yaw (a tuning far out of range) is left for the step's repair.
    if (!std::isfinite(yaw))
        return yaw;
    // A yaw driven far by the unwrapped mouse is brought back in one go.
    if (std::fabs(yaw) > 64.0f * kOccTwoPi)
        yaw = std::fmod(yaw, kOccTwoPi);
    // Brings down only the upper end: 7.0 becomes about 0.717, while a small negative yaw passes
    // through as it is.
    while (yaw > kOccTwoPi)
        yaw -= kOccTwoPi;
    return yaw;
}

float OccludingCamera::WrapYawDown(float yaw)
{
    if (!std::isfinite(yaw))
        return yaw;
    // Besides saving turns of the loop, this keeps it finite: a large enough float no longer
    // changes when 2 pi is added, so the loop alone would not end.
    if (std::fabs(yaw) > 64.0f * kOccTwoPi)
        yaw = std::fmod(yaw, kOccTwoPi);
    // fmod keeps the sign, so a negative remainder still needs one turn added: -0.5 becomes about
    // 5.783.
    while (yaw < 0.0f)
        yaw += kOccTwoPi;
    return yaw;
}

XVector3 OccludingCamera::SphericalPoint(float yaw, float pitch, float distance) const
{
    // Yaw 0 points along +z and a quarter turn along +x; pitch 0 is level with the subject. At
    // distance 100, yaw 0 and pitch 0.35 the point lies about 93.9 along z and 34.3 up.
    const float c = ZefDetCos(pitch);
    return m_SubjectPosition +
           XVector3{distance * c * ZefDetSin(yaw), distance * ZefDetSin(pitch), distance * c * ZefDetCos(yaw)};
}

void OccludingCamera::ComputeHeadTail(XVector3* head, XVector3* tail) const
{
    XMatrix3 r;
    // The x angle is passed as zero, so the subject's own pitch does not swing the head and tail
    // points.
    ZefEulerToMatrix(XVector3{0.0f, m_SubjectOrientation.y, m_SubjectOrientation.z}, kRotateOrderXYZ, r);
    // Multiplies the offset as a row vector by the matrix. Swapping the indices would apply the
    // inverse rotation.
    auto rotate = [&r](const XVector3& v) {
        return XVector3{v.x * r.m[0][0] + v.y * r.m[1][0] + v.z * r.m[2][0],
                        v.x * r.m[0][1] + v.y * r.m[1][1] + v.z * r.m[2][1],
                        v.x * r.m[0][2] + v.y * r.m[1][2] + v.z * r.m[2][2]};
    };
    *head = m_SubjectPosition + rotate(m_Tuning.HeadOffset);
    *tail = m_SubjectPosition + rotate(m_Tuning.TailOffset);
}

void OccludingCamera::Update(float seconds, CameraControlState* controls)
{
    CameraControlState none;
    // The stages below, overrides included, can use the controls without a null test: a null
    // becomes a default-built state.
    if (controls == nullptr)
        controls = &none;
    RefreshTuning();
    UpdateSubject(seconds);
    HandleUserInput(seconds, controls);
    // Has to run after the subject and input stages, whose position and yaw it probes with, and
    // before PlaceCamera, which consumes the m_TargetDistance and m_LookAhead set here.
    AvoidOcclusion(seconds, controls);
    PlaceCamera(seconds, controls);
    KeepStateFinite();
}

void OccludingCamera::KeepStateFinite()
{
    // Angles or distances that lost their numbers (a subject or tuning far out of any world)
    // start again from the record's resting values rather than stay lost.
    if (!std::isfinite(m_Yaw))
        m_Yaw = 0.0f;
    if (!std::isfinite(m_Pitch))
        m_Pitch = std::isfinite(m_Tuning.DefaultHeight) ? m_Tuning.DefaultHeight : 0.0f;
    if (!std::isfinite(m_LookAbove))
        m_LookAbove = m_Tuning.LookAboveObject;
    // The default distance is repaired first because the two distances below are restored from it.
    if (!std::isfinite(m_DefaultDistance))
        m_DefaultDistance = m_Tuning.DistFromObject;
    if (!std::isfinite(m_CurrentDistance))
        m_CurrentDistance = m_DefaultDistance;
    if (!std::isfinite(m_TargetDistance))
        m_TargetDistance = m_DefaultDistance;
    if (!IsFiniteVector(m_SmoothedLookAhead))
        m_SmoothedLookAhead = XVector3{0.0f, 0.0f, 0.0f};
    if (!IsFiniteVector(m_LookAhead))
        m_LookAhead = XVector3{0.0f, 0.0f, 0.0f};
}

void OccludingCamera::UpdateSubject(float) {}

void OccludingCamera::FollowActiveGrib()
{
    // The fallback of -1 fails the range test below, so a missing index leaves the subject as it
    // was.
    const int32_t slot = ZNDataIntOr("ActiveGribIndex", -1);
    if (slot < 0 || slot >= kGribSlotCount)
        return;
    const GribDataContainer* grib = ZNGetGribData(slot);
    if (grib == nullptr || !grib->GetActive())
        return;
    const XVector3 position = grib->GetPosition() + grib->GetForcedCameraOffset();
    // A Grib whose record lost its numbers is not followed off into nowhere.
    if (!IsFiniteVector(position))
        return;
    m_SubjectPosition = position;
    const float drownHeight = CameraWaterLevel() - ZNDataFloatOr("Grib.Drown.HeightOffset", 0.0f);
    if (m_SubjectPosition.y > drownHeight) {
        const XVector3 velocity = grib->GetVelocity();
        const XVector3 orientation = grib->GetOrientation();
        // A bad velocity counts as standing still, whereas a bad orientation keeps the last good
        // one, so the view does not swing round.
        m_SubjectVelocity = IsFiniteVector(velocity) ? velocity : XVector3{0.0f, 0.0f, 0.0f};
        if (IsFiniteVector(orientation))
            m_SubjectOrientation = orientation;
    } else {
        m_SubjectPosition.y = drownHeight;
        // Zero velocity also brings the look-ahead goal to zero, so the view settles over the
        // spot; the orientation stays as last read.
        m_SubjectVelocity = XVector3{0.0f, 0.0f, 0.0f};
    }
}

void OccludingCamera::Reset()
{
    RefreshTuning();
    UpdateSubject(0.0f);
    // The yaw runs from the subject to the camera, so half a turn is added to put the camera
    // behind. With StartYaw and subject yaw both 0 it stands on the -z side.
    m_Yaw = m_Tuning.StartYaw + m_SubjectOrientation.y + kOccPi;
    m_Pitch = m_Tuning.DefaultHeight;
    m_LookAbove = m_Tuning.LookAboveObject;
    Up = XVector3{0.0f, 1.0f, 0.0f};
    m_LookAt = m_SubjectPosition + XVector3{0.0f, m_Tuning.LookAboveObject, 0.0f};
    // Set before the search below, which tests its candidate points at m_CurrentDistance.
    m_CurrentDistance = m_DefaultDistance;
    m_TargetDistance = m_DefaultDistance;
    m_LookAhead = XVector3{0.0f, 0.0f, 0.0f};
    m_SmoothedLookAhead = XVector3{0.0f, 0.0f, 0.0f};
    // Starting at entry 0, a budget of 16 covers the 15 table entries and leaves one step over,
    // which FindClearView needs to go on to its overhead try.
    m_SearchIndex = 0;
    (void)FindClearView(&m_Yaw, &m_Pitch, 16); // without a clear view the reset yaw stays
    KeepStateFinite();
}

void OccludingCamera::FollowPreviousView()
{
    // Reset does not clear the nudge memory, so it is dropped here; otherwise the first nudge
    // could be damped by a direction from an earlier use of the camera.
    m_NudgeMemory = 0;
    // If the subject update inside Reset finds nothing to follow, the camera starts from the
    // origin and not from a stale subject.
    m_SubjectPosition = XVector3{0.0f, 0.0f, 0.0f};
    m_SubjectOrientation = XVector3{0.0f, 0.0f, 0.0f};
    m_SubjectVelocity = XVector3{0.0f, 0.0f, 0.0f};
    Reset();
    if (m_Tuning.ResetYaw)
        return;
    XVector3 d = CameraManagerService::GetPreviousViewDirection();
    d.y = 0.0f;
    // A view straight up or down has no heading once flattened, so the yaw chosen by Reset stands.
    if (!IsFiniteVector(d) || d.LengthSquared() == 0.0f)
        return;
    d.Normalise();
    // Rounding can leave a normalised component slightly beyond 1, where the arc sine is
    // undefined; hence the clamp.
    const float a = ZefDetAsin(std::fmax(-1.0f, std::fmin(1.0f, d.x)));
    // The arc sine covers only the half circle with z >= 0, so the other half is mirrored as pi -
    // a. The final half turn puts the camera opposite its view direction: looking along +x gives 3
    // pi / 2, a point on the -x side.
    m_Yaw = d.z >= 0.0f ? a + kOccPi : (kOccPi - a) + kOccPi;
    (void)FindClearView(&m_Yaw, &m_Pitch, 16); // without a clear view the heading stays
}

void OccludingCamera::Lower(float amount, bool clamp)
{
    m_Pitch -= amount;
    if (m_Pitch < m_Tuning.MinHeight) {
        // The pitch lost below the limit is turned into look-at height. With the built-in values,
        // lowering -0.15 by 0.1 overshoots by 0.05, which lifts the look-at point by 0.05 * 60 = 3
        // units.
        if (!clamp)
            m_LookAbove = std::fmin(m_Tuning.MaxLookAboveObj,
                                    m_LookAbove + (m_Tuning.MinHeight - m_Pitch) * m_Tuning.LkAboveSpdScale);
        m_Pitch = m_Tuning.MinHeight;
    }
}

void OccludingCamera::Raise(float amount)
{
    if (m_LookAbove > m_Tuning.LookAboveObject) {
        // Undoes what Lower did at the same exchange rate. From a look-at height of 13, an amount
        // of 0.1 gives h = 7, below the normal 10: 3 units cost 0.05 and the remaining 0.05 raises
        // the pitch.
        const float h = m_LookAbove - m_Tuning.LkAboveSpdScale * amount;
        if (h >= m_Tuning.LookAboveObject) {
            m_LookAbove = h;
            amount = 0.0f;
        } else {
            m_LookAbove = m_Tuning.LookAboveObject;
            // A zero exchange rate lowers nothing: the whole amount goes to the pitch.
            if (m_Tuning.LkAboveSpdScale != 0.0f)
                amount -= (m_Tuning.LookAboveObject - h) / m_Tuning.LkAboveSpdScale;
        }
    }
    m_Pitch = std::fmin(m_Pitch + amount, m_Tuning.MaxHeight);
}

void OccludingCamera::HandleUserInput(float seconds, CameraControlState* controls)
{
    const OccludingCameraTuning& t = m_Tuning;
    // The default distance may equal the closest zoom: then the speed is the full speed.
    const float span = m_DefaultDistance - t.MinZoomDist;
    float s = 1.0f;
    // Turning slows as the camera closes in: half speed at the closest zoom, full speed at the
    // default distance. With 40 and 150 as the ends, a target of 95 gives 0.75.
    if (span != 0.0f && std::isfinite(span))
        s = 0.5f * (m_TargetDistance - t.MinZoomDist) / span + 0.5f;
    if (!std::isfinite(s))
        s = 1.0f;
    const uint8_t held = controls->HeldFlags;
    if (held & CameraControlState::kRotateLeft)
        m_Yaw = WrapYawDown(m_Yaw - t.YawSpeed * s * seconds);
    if (held & CameraControlState::kRotateRight)
        m_Yaw = WrapYawUp(m_Yaw + t.YawSpeed * s * seconds);
    // Not wrapped here, so the yaw may leave 0 .. 2 pi until a later key or nudge wraps it.
    m_Yaw -= seconds * s * float(controls->MouseX) * t.MouseXSpeed * t.YawSpeed;
    // Mouse movement replaces the key's fixed speed, so holding the key while moving the mouse the
    // same way does not add up.
    if ((held & CameraControlState::kRotateUp) || controls->MouseY > 0) {
        const float amount =
            controls->MouseY > 0 ? float(controls->MouseY) * t.MouseYSpeed * t.HeightSpeed : t.HeightSpeed;
        Lower(amount * seconds, false);
    }
    if ((held & CameraControlState::kRotateDown) || controls->MouseY < 0) {
        const float amount =
            controls->MouseY < 0 ? -float(controls->MouseY) * t.MouseYSpeed * t.HeightSpeed : t.HeightSpeed;
        Raise(amount * seconds);
    }
}

void OccludingCamera::ComputeLookAhead(const XVector3& head)
{
    m_LookAhead = m_SubjectVelocity * m_Tuning.LookAheadScale;
    if (!IsFiniteVector(m_LookAhead)) {
        m_LookAhead = XVector3{0.0f, 0.0f, 0.0f};
        return;
    }
    const float length = m_LookAhead.Length();
    // Shortens without turning: a length of 80 under a cap of 40 is scaled by 0.5. The fmax stops
    // a negative cap from reversing the direction.
    if (length > m_Tuning.MaxLkAheadDist)
        m_LookAhead = m_LookAhead * (std::fmax(m_Tuning.MaxLkAheadDist, 0.0f) / length);
    if (m_LookAhead.LengthSquared() == 0.0f)
        return;
    XVector3 hit;
    if (OccSweep(head, m_LookAhead, &hit) > kNoHitAfter)
        return;
    const XVector3 v = hit - head;
    const float d = v.Length();
    // Stops 3 units short of the land, so the probes that start here do not begin on its surface.
    // A hit 10 away leaves 7; one closer than 3 leaves no look-ahead.
    m_LookAhead = d < 3.0f ? XVector3{0.0f, 0.0f, 0.0f} : v - v * (3.0f / d);
}

uint32_t OccludingCamera::ClassifyProbes(uint32_t ta, uint32_t tb, uint32_t tu, uint32_t tw, float* vertical,
                                         float* horizontal) const
{
    auto blocked = [](uint32_t t) { return t <= kNoHitAfter; };
    // Land near the subject pushes harder: a hit at 200 gives 0.8, and one at 1000 gives 0, which
    // sets a bit but moves nothing.
    auto strength = [](uint32_t t) { return float(kNoHitAfter - t) / float(kNoHitAfter); };
    const int32_t threshold = m_Tuning.DblHitThres;
    uint32_t bits = 0;
    *vertical = 0.0f;
    *horizontal = 0.0f;
    if (blocked(ta) && !blocked(tb)) {
        bits |= 8;
        *horizontal = strength(ta);
    } else if (!blocked(ta) && blocked(tb)) {
        bits |= 4;
        *horizontal = strength(tb);
    } else if (blocked(ta) && blocked(tb)) {
        // With both sides blocked, the one hit clearly earlier counts as the obstacle. At a
        // threshold of 50, times 300 and 400 give bit 8 with strength 0.7, while 300 and 340 give
        // no bit. The casts are needed because an unsigned difference would wrap.
        if (int32_t(tb) - int32_t(ta) >= threshold) {
            bits |= 8;
            *horizontal = strength(ta);
        } else if (int32_t(ta) - int32_t(tb) >= threshold) {
            bits |= 4;
            *horizontal = strength(tb);
        }
    }
    if (blocked(tu) && !blocked(tw)) {
        bits |= 2;
        *vertical = strength(tu);
    } else if (!blocked(tu) && blocked(tw)) {
        bits |= 1;
        *vertical = strength(tw);
    } else if (blocked(tu) && blocked(tw)) {
        if (int32_t(tu) - int32_t(tw) >= threshold) {
            bits |= 1;
            *vertical = strength(tw);
        } else if (int32_t(tw) - int32_t(tu) >= threshold) {
            bits |= 2;
            *vertical = strength(tu);
        }
    }
    return bits;
}

void OccludingCamera::AvoidOcclusion(float seconds, CameraControlState* controls)
{
    const OccludingCameraTuning& t = m_Tuning;
    // The pose placed in the previous step, before this step's input moved the yaw.
    const XVector3 p = m_Placement;
    XVector3 head, tail;
    ComputeHeadTail(&head, &tail);
    // Probes run from the subject outwards, so a smaller time means land nearer the subject.
    const uint32_t th = OccSweep(head, p - head, nullptr);
    const uint32_t tt = OccSweep(tail, p - tail, nullptr);
    ComputeLookAhead(head);
    const XVector3 c = head + m_LookAhead;
    // (cy, 0, -sy) is the horizontal direction in which the yaw grows. So ta probes the lower-yaw
    // side and tb the higher one, and a hit on one side asks for a turn towards the other.
    const float cy = ZefDetCos(m_Yaw), sy = ZefDetSin(m_Yaw);
    const float d = t.OccDestSize, s = t.OcclusionSize;
    auto probe = [](const XVector3& from, const XVector3& to) { return OccSweep(from, to - from, nullptr); };
    const uint32_t ta = probe(c + XVector3{-cy * d, 0.0f, sy * d}, p + XVector3{-cy * s, 0.0f, sy * s});
    const uint32_t tb = probe(c + XVector3{cy * d, 0.0f, -sy * d}, p + XVector3{cy * s, 0.0f, -sy * s});
    const uint32_t tu = probe(c + XVector3{0.0f, d, 0.0f}, p + XVector3{0.0f, s, 0.0f});
    const uint32_t tw = probe(c + XVector3{0.0f, -d, 0.0f}, p + XVector3{0.0f, -s, 0.0f});

    // One visible end is enough; zooming in is considered only when both head and tail are hidden.
    if (th > kNoHitAfter || tt > kNoHitAfter) {
        // The subject is seen: back out to the default distance, but not into land behind.
        m_TargetDistance = m_DefaultDistance;
        XVector3 u = p - m_SubjectPosition;
        u.Normalise();
        const XVector3 m = u * (m_TargetDistance - m_CurrentDistance);
        XVector3 hit;
        // Land behind the camera limits the retreat: 60 units out with a default of 150, a hit
        // halfway along the 90 unit sweep sets a target of about 105.
        if (IsFiniteVector(m) && m.LengthSquared() != 0.0f && OccSweep(p, m, &hit) <= kNoHitAfter)
            m_TargetDistance = (hit - m_SubjectPosition).Length();
    } else {
        // If just one probe of a pair is blocked, there is a side to move to and the nudge below
        // handles it. Zooming in is for land with no such side.
        const bool agreeAB = (ta <= kNoHitAfter) == (tb <= kNoHitAfter);
        const bool agreeUW = (tu <= kNoHitAfter) == (tw <= kNoHitAfter);
        XVector3 hit;
        if (agreeAB && agreeUW && OccSweep(m_SubjectPosition, p - m_SubjectPosition, &hit) <= kNoHitAfter) {
            const float distance = (hit - m_SubjectPosition).Length();
            if (distance >= t.MinZoomDist) {
                m_TargetDistance = distance;
            } else {
                // The search waits while the player is steering and tries one step per update, so
                // its cost is spread out and the index carries on next time.
                if (!controls->IsActive(NowMs())) {
                    float yaw = m_Yaw, pitch = m_Pitch;
                    if (FindClearView(&yaw, &pitch, 1)) {
                        m_Yaw = yaw;
                        m_Pitch = pitch;
                    }
                }
                // Leaves without nudging, keeping both m_TargetDistance and m_NudgeMemory as they
                // were.
                return;
            }
        }
    }

    float vertical = 0.0f, horizontal = 0.0f;
    const uint32_t bits = ClassifyProbes(ta, tb, tu, tw, &vertical, &horizontal);
    const uint32_t v = bits & 3u, h = bits & 12u;
    const uint32_t rememberedV = m_NudgeMemory & 3u, rememberedH = m_NudgeMemory & 12u;
    uint32_t memory = 0;
    // Damps swinging between two obstacles: a direction opposite to the remembered one still acts,
    // but weaker, and the old one stays remembered. The damping lasts until a pass finds no bit on
    // this axis or the old direction returns. With a scale of 0.3, a strength of 0.7 drops to
    // 0.21.
    if (v != 0 && rememberedV != 0 && rememberedV != v) {
        vertical *= t.AntiGimScale;
        memory |= rememberedV;
    } else {
        memory |= v;
    }
    if (h != 0 && rememberedH != 0 && rememberedH != h) {
        horizontal *= t.AntiGimScale;
        memory |= rememberedH;
    } else {
        memory |= h;
    }
    m_NudgeMemory = memory;
    const uint8_t held = controls->HeldFlags;
    // A nudge gives way when the player holds the key for the opposite turn; the height nudges
    // below also yield to the mouse.
    if (h == 4 && !(held & CameraControlState::kRotateRight))
        m_Yaw = WrapYawDown(m_Yaw - t.OccYawSpeed * horizontal * seconds);
    else if (h == 8 && !(held & CameraControlState::kRotateLeft))
        m_Yaw = WrapYawUp(m_Yaw + t.OccYawSpeed * horizontal * seconds);
    if (v == 1 && !(held & CameraControlState::kRotateUp) && controls->MouseY <= 0) {
        Raise(t.OccHeightSpeed * vertical * seconds);
    } else if (v == 2 && !(held & CameraControlState::kRotateDown) && controls->MouseY >= 0) {
        // Lowers the pitch directly, not through Lower(amount, false), so that dodging land does
        // not lift the look-at point at the limit.
        m_Pitch -= t.OccHeightSpeed * vertical * seconds;
        if (m_Pitch < t.MinHeight)
            m_Pitch = t.MinHeight;
    }
}

bool OccludingCamera::FindClearView(float* yaw, float* pitch, uint32_t steps)
{
    // At distance zero every yaw gives the same point, so success is reported with the outputs
    // left untouched.
    if (m_CurrentDistance == 0.0f)
        return true;
    XVector3 head, tail;
    ComputeHeadTail(&head, &tail);
    while (m_SearchIndex < kYawTableSize && steps > 0) {
        // Measured from the present m_Yaw, so when a search spans several updates, later entries
        // follow any turn made in between.
        const float candidateYaw = m_Yaw + kOccYawTable[m_SearchIndex];
        const XVector3 candidate = SphericalPoint(candidateYaw, m_Pitch, m_CurrentDistance);
        if (HasLineOfSight(candidate, head) || HasLineOfSight(candidate, tail)) {
            *yaw = candidateYaw;
            *pitch = m_Pitch;
            m_SearchIndex = 0;
            return true;
        }
        ++m_SearchIndex;
        --steps;
    }
    // Out of budget is a failure for this call only. With one step per call, the overhead try
    // comes on the call after the last table entry has failed.
    if (steps == 0)
        return false;
    m_SearchIndex = 0;
    // The last resort looks from the highest pitch at the unchanged yaw; the index is already back
    // at 0, so a failure starts the table over.
    const XVector3 above = SphericalPoint(m_Yaw, m_Tuning.MaxHeight, m_CurrentDistance);
    if (HasLineOfSight(above, head) || HasLineOfSight(above, tail)) {
        *yaw = m_Yaw;
        *pitch = m_Tuning.MaxHeight;
        return true;
    }
    return false;
}

void OccludingCamera::PlaceCamera(float, CameraControlState*)
{
    const OccludingCameraTuning& t = m_Tuning;
    // These factors apply per call and are not scaled by time. With the built-in 0.2 and 0.03,
    // going from 100 towards 50 reaches 90 in one step, but towards 150 only 101.5.
    const float factor = m_TargetDistance < m_CurrentDistance ? t.OccZoomInSpeed : t.OccZoomOutSpeed;
    m_CurrentDistance = m_CurrentDistance * (1.0f - factor) + m_TargetDistance * factor;
    m_SmoothedLookAhead = m_SmoothedLookAhead * (1.0f - t.LookAheadSpeed) + m_LookAhead * t.LookAheadSpeed;
    XVector3 lookAt = m_SubjectPosition + m_SmoothedLookAhead;
    lookAt.y += m_LookAbove;
    XVector3 placement = SphericalPoint(m_Yaw, m_Pitch, m_CurrentDistance);
    // Lifts only the heights of the pose; pitch and distance keep their values, so the camera
    // returns to the sphere once that point is above the floor again.
    const float floor = CameraWaterLevel() + 5.0f;
    placement.y = std::fmax(placement.y, floor);
    lookAt.y = std::fmax(lookAt.y, floor);
    // A pose that lost its numbers keeps the last good one, so the view never takes a NaN.
    if (!IsFiniteVector(placement) || !IsFiniteVector(lookAt))
        return;
    // Stored for the next step's probes, so it must stay equal to the pose handed out in Position.
    m_Placement = placement;
    m_LookAt = lookAt;
    Position = placement;
    Target = lookAt;
    Up = XVector3{0.0f, 1.0f, 0.0f};
    TargetBlend = t.LookUpdateSpeed;
    PositionBlend = t.PosUpdateSpeed;
    UpBlend = 1.0f;
}
