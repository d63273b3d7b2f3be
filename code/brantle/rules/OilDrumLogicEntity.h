#pragma once
// An oil drum: a hazard standing on the land. An explosion whose land damage reaches its centre,
// or any blow of at least one point, lights its fuse; it explodes on the first tick more than
// 50 ms later and burns out (fire, removal) on the first tick more than 100 ms after lighting,
// holding an active registration meanwhile so the turn's activity cannot end first. It falls
// when the land under it goes, is kicked by earthquakes, can hang on a ninja rope, and sinks away
// in the water.
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/land/LandTypes.h"
#include "code/brantle/weapons/RopeCatchable.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

class OilDrumLogicEntity : public LogicEntity, public RopeCatchable
{
    ZEF_DECLARE_CLASS(OilDrumLogicEntity, LogicEntity, "{d676983c-89a8-4e00-9f27-dbeb71c5c75a}")
public:
    static constexpr float kRadius = 9.0f;
    static constexpr uint32_t kQueryMask = 0x83F;
    static constexpr uint32_t kExplodeAfterMs = 50;
    static constexpr uint32_t kBurnOutAfterMs = 100;
    static constexpr uint32_t kStepMs = 20;
    static constexpr float kSinkSpeed = 0.45f;
    static constexpr float kGoneBelow = -20.0f;

    ~OilDrumLogicEntity() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // Set by the creator before the drum is added.
    void SetPosition(const XVector3& position) { m_Position = position; }
    const XVector3& GetPosition() const { return m_Position; }
    const XVector3& GetLandNormal() const { return m_LandNormal; }
    const XVector3& GetVelocity() const { return m_Velocity; }
    bool IsFuseLit() const { return m_bFuseLit; }
    bool HasExploded() const { return m_bExploded; }
    bool IsMoving() const { return m_bMoving; }
    bool IsSinking() const { return m_bSinking; }
    bool HoldsRegistration() const { return bool(m_Activity); }
    const CollisionObjectHandle& GetCollision() const { return m_Collision; }

    // The ninja rope hangs the drum on itself; it then swings with the rope until let go.
    void AttachToRope(TaskId rope, uint32_t value) override;
    const XVector3& GetRopeEndPosition() const override { return m_Position; }
    float GetRopeCatchRadius() const override { return 5.0f; }
    TaskId GetRope() const { return m_Rope; }

private:
    void StartUp();
    void CleanUp();
    void Settle();
    void MotionStep();
    void SinkingStep();
    void LightFuse();
    void Explode();
    void BurnOut();
    void OnExplosion(TaskMessage* message);
    void OnEarthquake();
    void RopeStep();
    void LetGoOfRope(const XVector3& velocity);
    // Removes the drum, telling a rope that holds it.
    void Remove();
    float Gravity() const;
    float WaterLevel() const;
    void PlaceSphere() { m_Collision.SetPosition(m_Position + XVector3{0.0f, kRadius, 0.0f}); }

    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    XVector3 m_Velocity{0.0f, 0.0f, 0.0f};
    XVector3 m_Acceleration{0.0f, 0.0f, 0.0f};
    XVector3 m_LandNormal{0.0f, 0.0f, 0.0f};
    CollisionObjectHandle m_Collision;
    MessageInterestHolder m_Interests[5];
    TaskId m_Rope = kNoTask;
    uint32_t m_RopeState[3] = {0, 0, 0};
    bool m_bExploded = false;
    bool m_bMoving = false;
    bool m_bSinking = false;
    bool m_bFuseLit = false;
    bool m_bFireShown = false;
    VoxelId m_SupportVoxel = 0;
    LandFrameIndex m_SupportFrame = 0;
    uint32_t m_FuseTime = 0;
    ActiveObjectHandle m_Activity;
    float m_EarthquakeMax = 0.0f;
    float m_EarthquakeMin = 0.0f;
    ZefPtr<XDataResource> m_Gravity;
    ZefPtr<XDataResource> m_LowGravity;
    ZefPtr<XDataResource> m_WaterLevel;
};
