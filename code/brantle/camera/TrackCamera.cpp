/*
 * Follows a moving entity and cuts to the record's viewpoints, laid out around an event point,
 * when the view of the entity gets bad. Activate takes the logical eye's pose and a first reading
 * of the entity. Update rereads the tuning, refreshes the subject fields with GatherSubject, lets
 * ChooseViewpoint cut and KeepDistance back off, then blends target, up vector and height. The
 * later steps work on the fields GatherSubject fills, so it has to run first; once the entity is
 * gone, its last reading stays in use.
 */
#include "code/brantle/camera/TrackCamera.h"

#include "code/brantle/camera/CameraGeometry.h"
#include "code/brantle/camera/LogicalCameraClasses.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/world/TrackCameraContainer.h"
#include "code/brantle/grib/ZNGribLogicEntity.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "code/brantle/rules/CrateLogicEntity.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/scene/display/XCamera.h"

#include <cmath>

namespace {

// Mostly compared with squared lengths, where it stands for a length of about 0.003.
constexpr float kTrackTiny = 0.00001f;

void TrackTake(float value, float* field)
{
    if (std::isfinite(value))
        *field = value;
}

// (x, 0, z) of the vector made one unit long, or the fallback when that is (almost) nothing.
XVector3 TrackFlat(const XVector3& v, const XVector3& fallback)
{
    const XVector3 flat{v.x, 0.0f, v.z};
    // The negated comparison also sends a NaN length to the fallback. The fallback is returned as
    // given, without being flattened or normalised.
    if (!(flat.x * flat.x + flat.z * flat.z > kTrackTiny) || !IsFiniteVector(flat))
        return fallback;
    XVector3 unit = flat;
    unit.Normalise();
    return unit;
}

// Which side of the motion f the flat direction s lies on.
float TrackSide(const XVector3& s, const XVector3& f)
{
    // The sign tells the side and 0 means in line. For f = (0, 0, 1), s = (1, 0, 0) gives 1 and s
    // = (-1, 0, 0) gives -1.
    return s.x * f.z - s.z * f.x;
}

uint32_t TrackNow()
{
    TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? tasks->GetCurrentTime() : 0;
}

} // namespace

bool ReadTrackCameraTuning(const char* dataName, TrackCameraTuning* tuning)
{
    XContainer* record = nullptr;
    if (dataName == nullptr || ZefFailed(ZNGetDataContainer(dataName, &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&TrackCameraContainer::sClass))
        return false;
    const auto* r = static_cast<const TrackCameraContainer*>(record);
    // Nothing is written before this line, so a failed read leaves the caller's tuning whole.
    // Points that are not finite are dropped, so viewpoint indices count within this list and not
    // within the record.
    tuning->ViewPoint.clear();
    for (uint32_t i = 0; i < r->m_ViewPoint.GetCount(); ++i)
        if (IsFiniteVector(r->m_ViewPoint[i]))
            tuning->ViewPoint.push_back(r->m_ViewPoint[i]);
    tuning->MinTimeBetweenCuts = r->GetMinTimeBetweenCuts();
    TrackTake(r->GetMinPosition(), &tuning->MinPosition);
    TrackTake(r->GetMinPreferredDistance(), &tuning->MinPreferredDistance);
    TrackTake(r->GetZoomSpeed(), &tuning->ZoomSpeed);
    TrackTake(r->GetUpSpeed(), &tuning->UpSpeed);
    TrackTake(r->GetLookSpeed(), &tuning->LookSpeed);
    TrackTake(r->GetCamera2ObjectDistance(), &tuning->Camera2ObjectDistance);
    tuning->CutWhenStartOffScreen = r->GetCutWhenStartOffScreen();
    return true;
}

BaseTask* TrackCamera::FindEntity() const
{
    TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr && m_Entity != kNoTask ? tasks->GetTask(m_Entity) : nullptr;
}

void TrackCamera::Activate()
{
    // It starts where the match's view is (the logical eye), the same on every machine.
    if (XCamera* world = GetCameraLogicalEye()) {
        Position = world->GetPosition();
        Target = world->GetTarget();
        Up = world->GetUp();
    }
    const char* named = nullptr;
    // No record named: the camera follows without cuts.
    m_DataName = ZefSucceeded(ZNGetDataString("Camera.Data", &named)) && named != nullptr ? named : "";
    // Back to the defaults first, so that nothing of an earlier record remains when the read
    // fails.
    m_Tuning = TrackCameraTuning{};
    (void)ReadTrackCameraTuning(m_DataName.c_str(), &m_Tuning);
    m_Entity = TaskId(ZNDataIntOr("Camera.Entity.TaskId", int32_t(kNoTask)));
    // The cut timer starts full: the first bad view may cut at once.
    m_MsSinceCut = m_Tuning.MinTimeBetweenCuts;
    m_CurrentViewpoint = -1;
    m_SearchIndex = 0;
    m_Moving = false;
    m_Seen = m_Seen || m_Tuning.CutWhenStartOffScreen;
    m_RestLogged = false;
    if (BaseTask* entity = FindEntity()) {
        XVector3 velocity{0.0f, 0.0f, 0.0f};
        GatherSubject(entity, true, &velocity);
        // A short flight to a place in view has no camera of its own: this line tells the two apart.
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "TrackCamera: task " << int32_t(m_Entity) << " is followed from (" << Position.x << ", " << Position.y
            << ", " << Position.z << ")\n";
    }
}

void TrackCamera::Update(float seconds, CameraControlState*)
{
    // Read into a fresh tuning at each step, so a changed record acts in mid-flight; after a
    // failed read the last good tuning stays.
    TrackCameraTuning tuning;
    if (ReadTrackCameraTuning(m_DataName.c_str(), &tuning))
        m_Tuning = tuning;
    const float ms = seconds * 1000.0f;
    // Whole milliseconds are added, so 16.7 counts as 16. The limit keeps the cast within the
    // range of uint32_t, and the sum stops at the largest value, since wrapping to a small one
    // would hold back cuts again.
    if (ms >= 1.0f && std::isfinite(ms)) {
        const uint32_t add = ms < 4.0e9f ? uint32_t(ms) : 0xFFFFFFFFu;
        m_MsSinceCut = m_MsSinceCut > 0xFFFFFFFFu - add ? 0xFFFFFFFFu : m_MsSinceCut + add;
    }
    const XVector3 lastPosition = Position, lastTarget = Target, lastUp = Up;
    XVector3 velocity{0.0f, 0.0f, 0.0f};
    if (BaseTask* entity = FindEntity()) {
        GatherSubject(entity, false, &velocity);
        ChooseViewpoint();
    } else if (!m_RestLogged && m_Entity != kNoTask) {
        // Where the view rests once its shell has gone: the player sees the place it went off.
        m_RestLogged = true;
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
            << "TrackCamera: task " << int32_t(m_Entity) << " is gone; the view rests on (" << m_EntityPosition.x
            << ", " << m_EntityPosition.y << ", " << m_EntityPosition.z << ") from (" << Position.x << ", "
            << Position.y << ", " << Position.z << ")\n";
    }
    // Without an entity the velocity is zero, and the camera still backs off from the last known
    // place.
    KeepDistance(velocity);
    const TrackCameraTuning& t = m_Tuning;
    // Until the entity has moved once, only a cut changes the target. The blends are shares per
    // step, not scaled by the seconds: a LookSpeed of 0.25 closes a quarter of the gap at each
    // call.
    if (m_Moving)
        Target = Target * (1.0f - t.LookSpeed) + m_EntityPosition * t.LookSpeed;
    Up = Up * (1.0f - t.UpSpeed) + XVector3{0.0f, 1.0f, 0.0f} * t.UpSpeed;
    const float floor = CameraWaterLevel() + t.MinPosition;
    // Above the floor h is the height itself and the blend changes nothing. Below it the camera
    // rises by a share: y 10, floor 60 and r 0.02 give 11.
    const float h = std::fmax(Position.y, floor);
    const float r = ZNDataFloatOr("Water.RiseSpeed.Graphic", 0.02f);
    Position.y = Position.y * (1.0f - r) + h * r;
    // A pose that lost its numbers (a tuning far out of range) keeps the last good one.
    if (!IsFiniteVector(Position) || !IsFiniteVector(Target) || !IsFiniteVector(Up)) {
        Position = lastPosition;
        Target = lastTarget;
        Up = lastUp;
    }
}

void TrackCamera::GatherSubject(BaseTask* entity, bool initial, XVector3* velocity)
{
    XVector3 position{0.0f, 0.0f, 0.0f}, v{0.0f, 0.0f, 0.0f}, q{0.0f, 0.0f, 1.0f};
    XVector3 eventPoint{0.0f, 0.0f, 0.0f}, e{0.0f, 0.0f, 0.0f};
    XVector3 flat{0.0f, 0.0f, 0.0f}, eventDirection{0.0f, 0.0f, 0.0f};
    bool directed = false;
    // Cleared at each reading, so that only a Grib subject is sent "Grib.Reorient" at a cut.
    m_GribSlot = -1;
    if (const auto* payload = dynamic_cast<const PayloadLogicEntity*>(entity)) {
        const uint32_t now = TrackNow();
        position = payload->GetPosition(now);
        v = payload->GetVelocity(now);
        q = payload->GetDirection(now);
        if (!(q.LengthSquared() >= kTrackTiny) || !IsFiniteVector(q))
            q = XVector3{0.0f, 0.0f, 1.0f};
        eventPoint = payload->GetEventPosition();
        e = payload->GetEventVelocity();
        directed = true;
    } else if (const auto* gribEntity = dynamic_cast<const ZNGribLogicEntity*>(entity)) {
        const GribDataContainer* grib = ZNGetGribData(gribEntity->GetGribIndex());
        if (grib != nullptr) {
            m_GribSlot = gribEntity->GetGribIndex();
            position = grib->GetPosition() + XVector3{0.0f, 10.0f, 0.0f};
            v = grib->GetVelocity();
            (void)ZNGetDataVector("Camera.Track.EventPosition", &eventPoint); // none: the origin
            (void)ZNGetDataVector("Camera.Track.EventVelocity", &e);
            // Yaw 0 faces along +z, which gives (0, 0, 1).
            const float yaw = grib->GetOrientation().y;
            q = XVector3{ZefDetSin(yaw), 0.0f, ZefDetCos(yaw)};
            directed = true;
        }
    } else if (const auto* crate = dynamic_cast<const CrateLogicEntity*>(entity)) {
        position = crate->GetPosition();
        v = crate->GetVelocity();
        eventPoint = crate->GetLandingPoint();
        // A crate gets fixed directions; as directed stays false, its velocity does not turn the
        // frame of the viewpoints.
        flat = XVector3{0.0f, 0.0f, 1.0f};
        eventDirection = XVector3{0.0f, 0.0f, 1.0f};
    }
    if (directed) {
        // The fallbacks form a chain: the motion falls back to the facing q, the event direction
        // to the motion. A shell dropping straight down with v = (0, -50, 0) therefore takes its
        // direction from q.
        flat = TrackFlat(v, q);
        eventDirection = TrackFlat(e, flat);
    }
    // An entity that lost its numbers moves nothing of the camera.
    if (!IsFiniteVector(v))
        v = XVector3{0.0f, 0.0f, 0.0f};
    *velocity = v;
    const bool finite = IsFiniteVector(position) && IsFiniteVector(eventPoint) && IsFiniteVector(flat) &&
                        IsFiniteVector(eventDirection);
    // The four fields are taken together or not at all, so they stay from one reading. The first
    // reading counts at any depth; later ones stop counting at 40 or more below the water, and the
    // view stays with the last place above that.
    if (finite && (initial || position.y > CameraWaterLevel() - 40.0f)) {
        m_EntityPosition = position;
        m_FlatDirection = flat;
        m_EventPoint = eventPoint;
        m_EventDirection = eventDirection;
    }
    // Once set, this holds even if the entity comes to rest; Activate clears it.
    if (v.LengthSquared() > kTrackTiny)
        m_Moving = true;
}

void TrackCamera::ChooseViewpoint()
{
    const TrackCameraTuning& t = m_Tuning;
    const XVector3& e = m_EntityPosition;
    const XVector3& f = m_FlatDirection;
    const XVector3& p = m_EventPoint;
    const bool on = IsPointOnScreen(e);
    m_Seen = m_Seen || on;
    // Being off screen counts only after a first sighting, or from the start when
    // CutWhenStartOffScreen has set m_Seen.
    const bool off = m_Seen && !on;
    const bool blocked = !HasLineOfSight(Position, e);
    const bool far = (e - Position).Length() >= t.Camera2ObjectDistance;
    // A cut needs a reason, enough time since the last one and at least one viewpoint. The test
    // for an empty list also keeps the modulo below from dividing by zero.
    if ((!off && !blocked && !far) || m_MsSinceCut < t.MinTimeBetweenCuts || t.ViewPoint.empty())
        return;
    const XVector3 s0 = TrackFlat(e - Position, XVector3{0.0f, 0.0f, 1.0f});
    // The side of the motion on which the camera stands now. A new viewpoint has to keep it, or
    // the entity would seem to turn round on the screen at the cut.
    const float n = TrackSide(s0, f);
    const XVector3 g = TrackFlat(m_EventDirection, XVector3{0.0f, 0.0f, 1.0f});
    // Viewpoints are given in the frame of the event: x along a, y up, z along g. For g = (0, 0,
    // 1), a is (1, 0, 0), and the viewpoint (100, 50, -200) lies at p + (100, 50, -200).
    const XVector3 a{g.z, 0.0f, -g.x};
    const float floor = CameraWaterLevel() + t.MinPosition;
    const uint32_t count = uint32_t(t.ViewPoint.size());
    // The index outlives the call, while the tuning may have been reread with a shorter list.
    m_SearchIndex %= count;
    XVector3 k{0.0f, 0.0f, 0.0f};
    bool accepted = false;
    // Two viewpoints at most are tried per call, and the search goes on from there at the next
    // step. With five points and index 4, two refusals leave the index at 1.
    for (int attempt = 0; attempt < 2 && !accepted; ++attempt) {
        const XVector3& vp = t.ViewPoint[m_SearchIndex];
        k = p + a * vp.x + XVector3{0.0f, vp.y, 0.0f} + g * vp.z;
        const XVector3 s1 = TrackFlat(e - k, XVector3{0.0f, 0.0f, 1.0f});
        // The product is positive when both cameras are on the same side; the small negative limit
        // admits one almost in line with the motion. The point must also lie above the floor and
        // see both the entity and the event.
        accepted = TrackSide(s1, f) * n > -kTrackTiny && HasLineOfSight(k, e) && k.y > floor && HasLineOfSight(k, p);
        if (!accepted)
            m_SearchIndex = (m_SearchIndex + 1) % count;
    }
    // When the search accepts the viewpoint already in use, no cut is made and the timer runs on.
    if (!accepted || int32_t(m_SearchIndex) == m_CurrentViewpoint || !IsFiniteVector(k))
        return;
    if (m_GribSlot >= 0) {
        static MessageNameHandle s_Reorient("Grib.Reorient", MessageNameHandle::kStatic);
        (void)ZNBroadcastMessage<IntMessage>(s_Reorient, m_GribSlot); // nobody to tell without the registry
    }
    Position = k;
    Target = e;
    Up = XVector3{0.0f, 1.0f, 0.0f};
    m_MsSinceCut = 0;
    m_CurrentViewpoint = int32_t(m_SearchIndex);
}

void TrackCamera::KeepDistance(const XVector3& velocity)
{
    const TrackCameraTuning& t = m_Tuning;
    const XVector3 view = Target - Position;
    // An entity moving away from the camera or across the view needs no correction. One that comes
    // nearer does, and so does one at rest: view (0, 0, 1) with velocity (0, 0, -30) gives -30 and
    // goes on.
    if (velocity.LengthSquared() > kTrackTiny && view.LengthSquared() > kTrackTiny &&
        XVector3::Dot(view, velocity) >= 0.0f)
        return;
    const XVector3& e = m_EntityPosition;
    const float b = (e - Position).Length();
    // A distance of 0 gives no direction to back off in and would divide by zero below; a NaN
    // distance ends here too.
    if (!(b > 0.0f && b < t.MinPreferredDistance))
        return;
    // The wanted place is on the same line from the entity, at the preferred distance: with b 50
    // and a preferred 200 the offset grows fourfold. ZoomSpeed then sets the share of that way
    // covered in this step.
    XVector3 wanted = e + (Position - e) * (t.MinPreferredDistance / b);
    ConstrainCameraPosition(&wanted, Position);
    Position = Position * (1.0f - t.ZoomSpeed) + wanted * t.ZoomSpeed;
}

LogicalCamera* MakeTrackCamera(const char* name, int32_t kind)
{
    return new TrackCamera(name, kind);
}

namespace {
const bool kTrackCameraRegistered = (RegisterLogicalCameraMaker("Track", &MakeTrackCamera), true);
} // namespace
