#pragma once
// NinjaRopeUtilityGraphicalEntity: the ninja rope's picture. The hook ("NinjaRope.Hook") shows
// while the rope is out; the rope is a chain of stretched "NinjaRope.Rope" segments, one per rope
// point, from the hook through the bends to the Grib's hand (or to the caught object), with a
// trail behind its end; while the hook flies one segment runs from the hand to the hook. It plays
// the firing and impact sounds. It reads the rope by task id each frame and never changes it; the
// graphics make it as a child of the rope when the rope announces itself.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <vector>

class NinjaRopeUtilityLogicEntity;

// Where one rope segment is drawn: its midpoint, turn and stretch.
struct RopeSegmentPose
{
    XVector3 Position;
    XVector3 Rotation;
    XVector3 Scale;
};

class NinjaRopeUtilityGraphicalEntity : public Entity
{
    ZEF_DECLARE_CLASS(NinjaRopeUtilityGraphicalEntity, Entity, "{3c7e0d52-94a1-4b6f-8e27-d5a0c9f41b83}")
public:
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Set by the creator before the entity is added.
    void SetLogicTask(TaskId task) { m_RopeTask = task; }

    // The turn (pitch, yaw, 0) that points a segment's length along the direction.
    static XVector3 DirectionAngles(const XVector3& direction);
    // The segment from one point to another.
    static RopeSegmentPose SegmentPose(const XVector3& from, const XVector3& to);

    const std::vector<RopeSegmentPose>& GetSegments() const { return m_Poses; }
    const RopeSegmentPose& GetHook() const { return m_HookPose; }
    bool IsHookShown() const { return m_bInUse; }
    bool HasTrail() const { return m_Trail != kNoTask; }
    XGraphicalInstanceCore* GetHookMesh() const { return m_Hook.Get(); }
    uint32_t GetSegmentMeshCount() const { return uint32_t(m_Segments.size()); }

private:
    NinjaRopeUtilityLogicEntity* Rope() const;
    void Initialise();
    void DrawSegments(const std::vector<std::pair<XVector3, XVector3>>& spans);
    void PlaceHook(const XVector3& position, const XVector3& rotation);
    void FeedTrail(const XVector3& end, const XVector3& last);
    void FinishTrail();

    TaskId m_RopeTask = kNoTask;
    ZefPtr<XGraphicalInstanceCore> m_Hook;
    std::vector<ZefPtr<XGraphicalInstanceCore>> m_Segments;
    std::vector<RopeSegmentPose> m_Poses;
    RopeSegmentPose m_HookPose{};
    TaskId m_Trail = kNoTask;
    MessageInterestHolder m_FireSfx;
    MessageInterestHolder m_ImpactSfx;
    bool m_bInUse = true;
};
