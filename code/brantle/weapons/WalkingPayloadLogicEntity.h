#pragma once
// WalkingPayloadLogicEntity: the payload that lands and walks (mad cow, old woman, scouser). It
// falls until its feet touch ground, then walks at constant speed along a horizontal direction
// the player can turn and make jump; it climbs small steps, turns round at walls, steep slopes and
// bubbles, and walks off edges. The Gribs it meets make it detonate, turn round, rob them of up
// to five weapons for the thrower's side, or catch them and float away with them under a
// balloon until the fuse runs out and drops them.
//
// The stored position is the feet; the model and the sphere sit one radius higher. Between two
// steps the position is a straight line from the step's time (the origin).
#include "code/brantle/land/CollisionPointSet.h"
#include "code/brantle/weapons/PayloadEntityClasses.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"

#include <cstdint>
#include <memory>

class WalkingPayloadLogicEntity : public PayloadLogicEntity
{
    ZEF_DECLARE_CLASS(WalkingPayloadLogicEntity, PayloadLogicEntity, ZN_CLASS_GUID_WALKING_PAYLOAD)
public:
    enum State : int32_t
    {
        kAirborne = 1,
        kWalking = 2,
        kStealing = 3,
        kCarrying = 4,
        kFloating = 5,
        kRising = 6,
        kDrowned = 7,
    };
    // What a Grib met does to the walker (GribCollideResponseEnum).
    enum Response : int32_t
    {
        kRespondDefault = 0,
        kRespondSteal = 1,
        kRespondFloatAway = 2,
    };
    static constexpr float kTurnStep = 0.0175f;
    static constexpr uint32_t kMaxThefts = 5;

    ~WalkingPayloadLogicEntity() override;
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;
    XVector3 GetPosition(uint32_t time) const override;
    XVector3 GetGraphicOffset(uint32_t time) const override;
    XVector3 GetCollisionOffset(uint32_t time) const override;
    void ComputeAcceleration() override;
    void Detonate(const XVector3& position, const XVector3& velocity, const XVector3& normal) override;

    // A Grib (or anything else) met: true when the walker detonates.
    bool OnContact(TaskId owner, uint32_t colliderFlags);
    // Up to five weapons of the victim's for the active Grib's side.
    void StealInventory(int32_t victimSlot);

    State GetState() const { return m_eState; }
    const XVector3& GetWalkDirection() const { return m_vWalk; }
    const XVector3& GetStoredPosition() const { return m_vInitialPosition; }
    const XVector3& GetStoredVelocity() const { return m_vInitialVelocity; }
    float GetSphereRadius() const { return m_fSphereRadius; }
    TaskId GetVictim() const { return m_idVictim; }

private:
    void Begin();
    bool StepAirborne(uint32_t now);
    bool StepWalking(uint32_t now);
    bool StepTakeOff(uint32_t now);
    bool StepFloating(uint32_t now);
    void CheckWater(uint32_t now);
    void TurnRound(bool allAxes);
    void ReleaseVictim(bool hurt);
    void CleanUp();
    float Radius() const;
    int32_t Response() const;
    void SendToVictim(MessageNameHandle& name, int32_t value);

    State m_eState = kAirborne;
    State m_ePreviousState = kAirborne;
    XVector3 m_vWalk{0.0f, 0.0f, 0.0f};
    bool m_bHeadBumped = false;
    float m_fTurnRate = 0.0f;
    uint32_t m_uInputBits = 0;
    uint32_t m_tTimer = 0;
    float m_fSphereRadius = 0.0f;
    uint32_t m_tOrigin = 0;
    TaskId m_idVictim = kNoTask;
    int32_t m_iVictimSlot = -1;
    std::unique_ptr<CollisionPointSet> m_pPointSet;
    XVector3 m_vTakeOff{0.0f, 0.0f, 0.0f};
    bool m_bWalkerCleanedUp = false;
    static constexpr int kInterestCount = 7;
    MessageInterestHolder m_Interests[kInterestCount];
};
