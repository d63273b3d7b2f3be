#pragma once
// The bubble machine. BubbleTroubleUtilityLogicEntity is the utility: a fire press places a
// machine in front of the Grib when the ground there is dry, free and no steeper than 45 degrees
// at five sample points; after the launch delay the machine (BubbleTroubleLogicEntity, a world
// object under the rules' task) blows its bubble. The bubble drifts under gravity until it
// touches land (stuck; an explosion frees it), marks the Gribs inside it (bit 8 of their "Flags"),
// absorbs explosion damage until it bursts, and ends after "Bubble.Lifetime" turn ends or when it
// sinks. Main thread only; deterministic maths only.
#include "code/brantle/land/CollisionObjectHandle.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

// The placement test of a machine before a Grib standing at the position with the heading: five
// samples down from 35 above the Grib must find land (not within 25 units) at most 45 degrees
// steep, the four triangles between them too, and a sphere of radius 16 above the centre must be
// free of collision objects. The bubble machine and the sentry gun share it; on success the
// ground's unit normal (the triangles' mean) goes to groundNormal when given.
bool BubbleMachinePlaceable(const XVector3& position, float heading, float waterLevel,
                            XVector3* groundNormal = nullptr);

class BubbleTroubleUtilityLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(BubbleTroubleUtilityLogicEntity, LogicEntity, "{7A3D0C95-E68B-4F21-B47A-2C9E5D1F8063}")
public:
    static constexpr uint32_t kInventoryId = 42;

    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    ZefResult HandleMessage(TaskMessage* message) override;
    bool IsPlaced() const { return m_bPlaced; }

private:
    bool PlacementTest();
    void Launch();

    MessageInterestHolder m_DeleteInterest;
    MessageInterestHolder m_FireInterest;
    MessageInterestHolder m_CallbackInterest;
    bool m_bPlaced = false;
};

class BubbleTroubleLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(BubbleTroubleLogicEntity, LogicEntity, "{C4A19E73-2B58-4F06-8D1E-7E3B5A90F2C6}")
public:
    static constexpr uint32_t kGribSlots = 16;
    static constexpr uint32_t kInBubbleFlag = 0x0008;

    // Before the task is added.
    void Setup(const XVector3& position, const XVector3& orientation, const XVector3& velocity);

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    bool IsInside(uint32_t slot) const { return slot < kGribSlots && m_Inside[slot] != 0; }
    const XVector3& GetHoldPoint() const { return m_HoldPoint; }
    const XVector3& GetPosition() const { return m_Position; }
    float GetRadiusSquared() const;
    float GetHealth() const { return m_Health; }
    bool IsStuck() const { return m_bStuck; }
    bool IsBurst() const { return m_bBurst; }
    int32_t GetLifetime() const { return m_Lifetime; }
    const XVector3& GetOrientation() const { return m_Orientation; }
    // How often the bubble was knocked (a blow, a hit, a Grib coming or going); its picture wobbles
    // once for each.
    uint32_t GetBounces() const { return m_Bounces; }

private:
    void Initialise();
    void CleanUp();
    void Motion();
    void Damage(const TaskMessage* message);
    void ReleaseGribs();
    void Capture();

    MessageInterestHolder m_DeleteInterest;
    MessageInterestHolder m_TurnEndedInterest;
    MessageInterestHolder m_ExplosionInterest;
    MessageInterestHolder m_ImpulseInterest;
    MessageInterestHolder m_HitInterest;
    uint32_t m_Bounces = 0;
    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    XVector3 m_Orientation{0.0f, 0.0f, 0.0f};
    XVector3 m_Velocity{0.0f, 0.0f, 0.0f};
    XVector3 m_HoldPoint{0.0f, 0.0f, 0.0f};
    float m_Health = 0.0f;
    bool m_bBurst = false;
    bool m_bStuck = false;
    bool m_bSunk = false;
    bool m_bReleased = false;
    uint8_t m_Inside[kGribSlots] = {};
    uint32_t m_BurstTime = 0;
    int32_t m_Lifetime = 0;
    CollisionObjectHandle m_Body;
    CollisionObjectHandle m_Shell;
    CollisionObjectHandle m_Inner;
};
