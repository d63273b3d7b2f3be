#pragma once
// A crate: a box put into the landscape during a match, dropped from the sky under a parachute,
// placed at a named spot or at an explicit position. It falls, bounces (keeping a fifth of the
// reflected speed), rests on the land or on other objects, sinks in the water, is pushed and
// worn down by explosions (it then explodes itself), expires after its turns or seconds, and is
// collected when a Grib (or a crate-collecting payload, for the active Grib) touches it.
//
// The creator writes the "Crate." data values first; the crate reads them once, as it starts.
// The rule service lists the crate; the HUD radar, the computer players, the camera and the
// crate's graphic read its public state below. Each 20 ms tick is one step; every random choice
// draws from the logic random generator.
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/land/LandTypes.h"
#include "code/brantle/rules/CrateContents.h"
#include "code/brantle/weapons/RopeCatchable.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <string>
#include <vector>

class CrateLogicEntity : public LogicEntity, public RopeCatchable
{
    ZEF_DECLARE_CLASS(CrateLogicEntity, LogicEntity, "{e254c1f5-410f-4527-8b37-c8d0571fb04b}")
public:
    // What the crate's own sphere queries: Gribs, crates of every kind, payloads, oil drums and
    // sentry guns.
    static constexpr uint32_t kQueryMask = 0x83F;
    // A crate-collecting payload's category (payload and collector bits together).
    static constexpr uint32_t kCollectingPayload = 136;
    static constexpr float kRestSpeed = 0.02f;
    static constexpr float kBounceKeeps = 0.2f;
    static constexpr float kChuteSpeed = 0.055f;
    static constexpr float kSinkSpeed = 0.45f;
    static constexpr float kSinkDepth = 20.0f;
    static constexpr float kDropHeight = 300.0f;
    static constexpr uint32_t kStepMs = 20;
    static constexpr uint32_t kDropTries = 100;

    CrateLogicEntity();
    ~CrateLogicEntity() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // A Grib touches the crate (the melee weapon: byMelee set): a statue hit by a melee blow
    // explodes, anything else is the collection rule with that Grib.
    void TouchByGrib(int32_t slot, bool byMelee);
    // A melee blow on the task: when it is a crate, the active Grib touches it by melee (true).
    static bool CollectByMelee(TaskId task);

    // The ninja rope hangs the crate on itself; it then swings with the rope until let go.
    void AttachToRope(TaskId rope, uint32_t value) override;
    const XVector3& GetRopeEndPosition() const override { return m_Position; }
    float GetRopeCatchRadius() const override { return GetRopeRadius() * 0.5f; }
    // The radius, doubled while the crate hangs on a rope.
    float GetRopeRadius() const { return m_Rope != kNoTask ? m_Radius * 2.0f : m_Radius; }
    TaskId GetRope() const { return m_Rope; }

    // Public state.
    int32_t GetType() const { return m_Type; }
    int32_t GetIndex() const { return m_Index; }
    uint32_t GetContents() const { return m_Contents; }
    int32_t GetCount() const { return m_Count; }
    int32_t GetHitPoints() const { return m_HitPoints; }
    int32_t GetLifetimeTurns() const { return m_LifetimeTurns; }
    const XVector3& GetPosition() const { return m_Position; }
    const XVector3& GetVelocity() const { return m_Velocity; }
    const XVector3& GetLandingPoint() const { return m_LandingPoint; }
    const XVector3& GetLandNormal() const { return m_LandNormal; }
    float GetRadius() const { return m_Radius; }
    float GetScale() const { return m_Scale; }
    const std::string& GetText() const { return m_Text; }
    const std::string& GetCustomGraphic() const { return m_CustomGraphic; }
    int32_t GetTeamCollectable() const { return m_TeamCollectable; }
    bool IsDelayed() const { return m_bDelayed; }
    bool IsParachuteOpen() const { return m_bParachuteOpen; }
    bool IsResting() const { return m_bResting; }
    bool IsSinking() const { return m_bSinking; }
    bool IsRadarVisible() const { return m_bRadarVisible; }
    bool IsStatue() const { return m_bStatue; }
    bool HoldsRegistration() const { return bool(m_Activity); }
    const CollisionObjectHandle& GetCollision() const { return m_Collision; }

private:
    ZefResult StartUp();
    void CleanUp();
    void ReadParameters();
    void SetType(const std::string& typeText);
    void SetUpContents();
    void BuildWeaponText();
    void PlaceAtSpawnPoint(const std::string& name);
    void PlaceAtRandom();
    void SnapToGround();
    void StartTrackCamera();

    void CollisionStep();
    bool CanCollect(int32_t slot) const;
    void MotionStep();
    void Bounce();
    void SinkingStep();
    void StartSinking();
    void ReleaseActivity() { m_Activity.Reset(); }

    void RopeStep();
    void LetGoOfRope(const XVector3& velocity);

    void OnExplosion(TaskMessage* message);
    void OnDamage(int32_t damage);
    bool DamageAllowed() const;
    void OnTurnEnded();
    void OnEarthquake();
    void OnLandChanged();
    void Explode();
    void Remove(MessageNameHandle& report);

    // Collection (the contents' effects).
    void Collect();
    void Commentary();
    std::string FactoryWeaponText() const;
    void AddToInventory(int32_t slot, uint32_t contents, int32_t count);
    void Heal(int32_t slot, int32_t amount);
    void UtilityEffect(int32_t slot);
    void MysteryEffect(int32_t slot);
    void ArmThreeOf(bool drums);
    void Disarm(int32_t slot);
    void Teleport(int32_t slot);
    void PoisonTeams(int32_t slot, bool ownTeam);

    float Gravity() const;
    float WaterLevel() const;

    int32_t m_Type = kCrateWeapon;
    TaskId m_Rope = kNoTask;
    uint32_t m_RopeState[3] = {0, 0, 0};
    int32_t m_Index = -1;
    uint32_t m_Contents = 0;
    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    XVector3 m_Velocity{0.0f, 0.0f, 0.0f};
    float m_Radius = 10.0f;
    int32_t m_Count = 1;
    int32_t m_HitPoints = 0;
    int32_t m_LifetimeTurns = -1;
    int32_t m_Collector = -1;
    // The collecting Grib's logic entity when a Grib touched the crate (kNoTask otherwise).
    TaskId m_CollectorTask = kNoTask;
    uint32_t m_ExpiryTime = 0;
    uint32_t m_ActiveFrom = 0;
    bool m_bLifetimeOn = false;
    bool m_bDelayed = false;
    bool m_bResting = false;
    bool m_bBlocked = false;
    bool m_bGravity = true;
    bool m_bParachuteOpen = false;
    bool m_bPushable = true;
    bool m_bUnexploded = false;
    bool m_bDestroyed = false;
    bool m_bSinking = false;
    bool m_bCollected = false;
    bool m_bStatue = false;
    bool m_bCollectPending = false;
    bool m_bExplodePending = false;
    bool m_bRadarVisible = true;
    bool m_bBounced = false;
    bool m_bCanDropFromChute = true;
    bool m_bTrackCameraPending = true;
    int32_t m_TeamCollectable = -1;
    int32_t m_TeamDestructible = -1;
    int32_t m_AddToGribInventory = 0;
    int32_t m_Showered = 0;
    std::string m_Text;
    float m_Scale = 1.0f;
    float m_HitPointsMultiplier = 0.5f;
    VoxelId m_SupportVoxel = 0;
    LandFrameIndex m_SupportFrame = 0;
    XVector3 m_LandNormal{0.0f, 0.0f, 0.0f};
    XVector3 m_LastContact{0.0f, 0.0f, 0.0f};
    VoxelId m_LastVoxel = 0;
    LandFrameIndex m_LastFrame = 0;
    CollisionObjectHandle m_Collision;
    ActiveObjectHandle m_Activity;
    TaskId m_LastObstacle = 0;
    XVector3 m_LandingPoint{0.0f, 0.0f, 0.0f};
    float m_EarthquakeMax = 0.0f;
    float m_EarthquakeMin = 0.0f;
    uint32_t m_MessageDisabled = 0;
    std::string m_CustomGraphic;
    std::string m_ContentsText;
    ZefPtr<XDataResource> m_Gravity;
    ZefPtr<XDataResource> m_LowGravity;
    ZefPtr<XDataResource> m_WaterLevel;
    std::vector<MessageInterestHolder> m_Interests;
};
