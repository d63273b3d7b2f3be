#pragma once
// A trigger: an invisible sphere at a named point of a level that the level script uses for
// objectives. It reports when the right Grib walks into it, when a sheep-like payload, any
// payload or a girder reaches it (for the active Grib), or when explosions have worn down its
// hit points; each outcome removes it. The script writes the "Trigger." data values before the
// rule service creates it; the trigger reads them once, as it starts. A team or Grib value
// outside the teams (-1 to 3) or the Grib slots (-1 to 15) switches that way of collecting off.
#include "code/brantle/land/CollisionObjectHandle.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

class TriggerLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(TriggerLogicEntity, LogicEntity, "{6167f43d-a527-4860-b0f3-c752bb08615f}")
public:
    enum CollectionKind : int32_t
    {
        kByGrib = 1,
        kByPayload = 2,
        kBySheep = 3,
        kByGirder = 4,
    };
    static constexpr uint32_t kStepMs = 20;

    ~TriggerLogicEntity() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    const XVector3& GetPosition() const { return m_Position; }
    float GetRadius() const { return m_Radius; }
    int32_t GetIndex() const { return m_Index; }
    int32_t GetHitPoints() const { return m_HitPoints; }
    int32_t GetAffectsAI() const { return m_AffectsAI; }
    const CollisionObjectHandle& GetCollision() const { return m_Collision; }

    // The query mask of a trigger with these collection values.
    static uint32_t QueryMaskFor(int32_t teamCollect, int32_t gribCollect, int32_t sheepCollect, int32_t payloadCollect,
                                 bool girderCollect);

private:
    void StartUp();
    void OnExplosion(TaskMessage* message);
    // The active Grib stands for a payload, sheep or girder: collects unless the team value
    // names another team (or no Grib is active).
    void CollectForActiveGrib(int32_t teamValue, int32_t kind);

    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    float m_Radius = 1.0f;
    int32_t m_Index = -1;
    int32_t m_HitPoints = 1;
    int32_t m_TeamDestroy = -1;
    int32_t m_TeamCollect = -1;
    int32_t m_GribCollect = -1;
    int32_t m_SheepCollect = 2000;
    int32_t m_PayloadCollect = 2000;
    int32_t m_AffectsAI = 0;
    bool m_bCollected = false;
    bool m_bDestroyed = false;
    bool m_bGirderCollect = false;
    bool m_bCollectPending = false;
    MessageInterestHolder m_Interests[2];
    CollisionObjectHandle m_Collision;
    ZefPtr<XDataResource> m_ActiveGrib;
    int32_t m_Kind = 0;
    int32_t m_Collector = -1;
};
