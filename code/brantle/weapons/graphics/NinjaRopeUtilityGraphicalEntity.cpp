/*
 * Each frame the rope's state selects one of three pictures: a bent chain of segments while it
 * swings or holds something, one straight segment while the hook flies, or nothing but a finished
 * trail. Update gathers the end points, then feeds the trail, draws the segments and places the
 * hook, in that order, because the hook borrows the turn worked out for the first segment. Poses
 * are stored beside the meshes, so they can be read even where a mesh could not be made. The
 * firing and impact sounds arrive separately, as messages that carry a position.
 */
#include "code/brantle/weapons/graphics/NinjaRopeUtilityGraphicalEntity.h"

#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/weapons/NinjaRopeUtilityLogicEntity.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "code/brantle/weapons/graphics/UtilityGraphicSupport.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(NinjaRopeUtilityGraphicalEntity, Entity)

namespace {

constexpr float kRopePi = 3.14159265358979f;
MessageNameHandle sRopeGfxCreated("NinjaRope.Gfx.Created", MessageNameHandle::kStatic);

bool SpawnRopeGraphic(BaseTask* logic, TaskId)
{
    return SpawnChildGraphic<NinjaRopeUtilityLogicEntity, NinjaRopeUtilityGraphicalEntity>(logic);
}
const GraphicSpawnRule sRopeRule(&SpawnRopeGraphic);

// A normalised component can land just past 1 through rounding, such as 1.0000001, which lies
// outside the arcsine's domain.
float RopeClampUnit(float v)
{
    return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace

// Pitch is the arcsine of the height, and yaw comes from the flattened direction. For (0, 0, -1)
// the yaw is 0, for (0, 0, 1) it is pi and for (1, 0, 0) it is -pi/2. The two yaw formulas meet at
// z = 0, differing there by whole turns at most.
XVector3 NinjaRopeUtilityGraphicalEntity::DirectionAngles(const XVector3& direction)
{
    // Written as a negated test so that a NaN length also ends here, as does a span between two
    // equal points.
    if (!(direction.LengthSquared() > 0.0f))
        return XVector3{0.0f, 0.0f, 0.0f};
    XVector3 u = direction;
    u.Normalise();
    const float pitch = ZefDetAsin(RopeClampUnit(u.y));
    // The horizontal part is normalised again so that the yaw does not depend on the steepness. A
    // vertical direction has no horizontal part and keeps yaw 0.
    XVector3 k{u.x, 0.0f, u.z};
    float yaw = 0.0f;
    if (k.LengthSquared() > 0.0f) {
        k.Normalise();
        const float s = ZefDetAsin(RopeClampUnit(k.x));
        yaw = u.z > 0.0f ? kRopePi + s : -s;
    }
    return XVector3{pitch, yaw, 0.0f};
}

// The stretch is a quarter of the length: from (0, 0, 0) to (0, 0, 8) the midpoint is (0, 0, 4)
// and the z scale is 2.
RopeSegmentPose NinjaRopeUtilityGraphicalEntity::SegmentPose(const XVector3& from, const XVector3& to)
{
    const XVector3 span = to - from;
    const float length = std::sqrt(span.LengthSquared());
    return RopeSegmentPose{(from + to) * 0.5f, DirectionAngles(span), XVector3{1.0f, 1.0f, length * 0.25f}};
}

NinjaRopeUtilityLogicEntity* NinjaRopeUtilityGraphicalEntity::Rope() const
{
    return dynamic_cast<NinjaRopeUtilityLogicEntity*>(FindUtilityTask(m_RopeTask));
}

// The base class goes first on initialise, so nothing is set up here if it fails, and last on
// clean-up, after the trail and meshes are let go. A sound message without a vector plays nothing
// but still counts as handled.
ZefResult NinjaRopeUtilityGraphicalEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(Entity::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        FinishTrail();
        m_Segments.clear();
        m_Hook.Reset();
        m_FireSfx.Reset();
        m_ImpactSfx.Reset();
        return Entity::HandleMessage(message);
    }
    const bool fire = ZNIsInterestMessage(message, m_FireSfx);
    if (fire || ZNIsInterestMessage(message, m_ImpactSfx)) {
        if (const auto* at = ZefMessageAs<VectorMessage>(message)) {
            XVector3 position;
            at->GetVector(position);
            GetWeaponWorld().PlaySoundAt(fire ? "NinjaRopeFire" : "NinjaRopeImpact", position);
        }
        return S_OK;
    }
    return Entity::HandleMessage(message);
}

void NinjaRopeUtilityGraphicalEntity::Initialise()
{
    m_Hook = MakeUtilityMesh("NinjaRope.Hook");
    if (m_Hook)
        (void)m_Hook->SetVisible(false);
    // Must agree with the hidden hook: Update changes the visibility only when this flag changes,
    // so a leftover true would keep the hook hidden on the first shot.
    m_bInUse = false;
    (void)ZNRegisterInterest(this, "NinjaRope.Fire.Sfx", &m_FireSfx);     // logged; the sound is missed
    (void)ZNRegisterInterest(this, "NinjaRope.Impact.Sfx", &m_ImpactSfx); // as above
    (void)ZNBroadcastMessage<IntMessage>(sRopeGfxCreated, int32_t(GetTaskId()));
}

// Meshes are reused from frame to frame and only the difference in number is made or dropped.
// Afterwards m_Poses holds one pose per span in the same order, which Update relies on.
void NinjaRopeUtilityGraphicalEntity::DrawSegments(const std::vector<std::pair<XVector3, XVector3>>& spans)
{
    while (m_Segments.size() > spans.size())
        m_Segments.pop_back();
    while (m_Segments.size() < spans.size())
        m_Segments.push_back(MakeUtilityMesh("NinjaRope.Rope"));
    m_Poses.clear();
    for (size_t i = 0; i < spans.size(); ++i) {
        m_Poses.push_back(SegmentPose(spans[i].first, spans[i].second));
        PlaceUtilityMesh(m_Segments[i].Get(), m_Poses[i].Position, m_Poses[i].Rotation, m_Poses[i].Scale);
    }
}

void NinjaRopeUtilityGraphicalEntity::PlaceHook(const XVector3& position, const XVector3& rotation)
{
    m_HookPose = RopeSegmentPose{position, rotation, XVector3{1.0f, 1.0f, 1.0f}};
    PlaceUtilityMesh(m_Hook.Get(), position, rotation, m_HookPose.Scale);
}

void NinjaRopeUtilityGraphicalEntity::FeedTrail(const XVector3& end, const XVector3& last)
{
    PayloadGraphicWorld& world = GetPayloadGraphicWorld();
    if (m_Trail != kNoTask && FindUtilityTask(m_Trail) == nullptr)
        m_Trail = kNoTask; // the trail went by itself
    if (m_Trail == kNoTask) {
        m_Trail = world.StartTrail(GetTaskId(), "Weapon.Trail", 10.0f);
        // A new trail is filled with ten pairs at the rope's end, so it begins as a single spot
        // there. If no trail could be started the loop is skipped, and the next frame tries again.
        for (int i = 0; i < 10 && m_Trail != kNoTask; ++i)
            world.AddTrailPoints(m_Trail, end, end);
    }
    if (m_Trail != kNoTask)
        world.AddTrailPoints(m_Trail, end, last);
}

// Update calls this on every idle frame; once the id is cleared, further calls do nothing.
void NinjaRopeUtilityGraphicalEntity::FinishTrail()
{
    if (m_Trail != kNoTask && FindUtilityTask(m_Trail) != nullptr)
        GetPayloadGraphicWorld().FinishTrail(m_Trail);
    m_Trail = kNoTask;
}

int32_t NinjaRopeUtilityGraphicalEntity::Update(uint32_t)
{
    NinjaRopeUtilityLogicEntity* rope = Rope();
    if (rope == nullptr)
        return 0;
    const RopeState state = rope->GetState();
    const bool inUse = state != kRopeReady;
    if (inUse != m_bInUse) {
        m_bInUse = inUse;
        if (m_Hook)
            (void)m_Hook->SetVisible(inUse);
    }
    const std::vector<RopePoint>& points = rope->GetSwing().GetPoints();
    const GribDataContainer* grib = ReadActiveGribRecord();
    const XVector3 hand = UtilityLaunchPosition(grib != nullptr ? grib->GetPosition() : XVector3{0.0f, 0.0f, 0.0f});
    if ((state == kRopeSwinging || state == kRopeHolding) && !points.empty()) {
        XVector3 end = hand;
        if (state == kRopeHolding)
            rope->GetRopeEndPosition(&end);
        std::vector<std::pair<XVector3, XVector3>> spans;
        // Every point starts a span and the last one runs to the end: points A, B and C give A-B,
        // B-C and C-end.
        for (size_t i = 0; i < points.size(); ++i)
            spans.emplace_back(points[i].Position, i + 1 < points.size() ? points[i + 1].Position : end);
        FeedTrail(end, points.back().Position);
        DrawSegments(spans);
        // DrawSegments has to run first, since it fills m_Poses; the list has a front because
        // points is not empty here.
        PlaceHook(points.front().Position, m_Poses.front().Rotation);
    } else if (state == kRopeHookFlying && !points.empty()) {
        FeedTrail(hand, points.back().Position);
        DrawSegments({{points.front().Position, hand}});
        const XVector3 aim = grib != nullptr ? XVector3{-grib->GetWeaponAngle(), grib->GetOrientation().y, 0.0f}
                                             : XVector3{0.0f, 0.0f, 0.0f};
        PlaceHook(points.front().Position, aim);
    } else {
        FinishTrail();
        DrawSegments({});
        PlaceHook(XVector3{0.0f, 0.0f, 0.0f}, XVector3{0.0f, 0.0f, 0.0f});
    }
    return 0;
}
