#pragma once
// HomingPayloadLogicEntity: the homing missile, the homing pigeon and the homing custom weapon.
// It flies straight for "Stage1Duration", then (when armed) steers at its target point for
// "Stage2Duration" without gravity or wind, optionally feeling its way around the land, and
// then falls for "Stage3Duration" before it goes off. Its speed while homing never rises above
// "MaxHomingSpeed". Logic only: the fixed tick, no random draws of its own.
#include "code/brantle/weapons/PayloadEntityClasses.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"

class HomingPayloadWeaponPropertiesContainer;

class HomingPayloadLogicEntity : public PayloadLogicEntity
{
    ZEF_DECLARE_CLASS(HomingPayloadLogicEntity, PayloadLogicEntity, ZN_CLASS_GUID_HOMING_PAYLOAD)
public:
    enum Stage : int32_t
    {
        kStraight = 1,
        kHoming = 2,
        kFalling = 3,
    };
    // Within this distance of the target the land is no longer avoided.
    static constexpr float kNearTarget = 5.0f;

    ZefResult HandleMessage(TaskMessage* message) override;
    XVector3 GetDirection(uint32_t time) const override;
    void StepVelocity() override;
    void AfterStep(uint32_t time) override;

    // The velocity's length cut to the maximum (never raised; a zero velocity stays zero, and a
    // maximum that is no positive number stops the payload).
    static XVector3 ClampSpeed(const XVector3& velocity, float maximum);
    // One tick's turn towards the target: nothing when standing on it.
    static XVector3 Steer(const XVector3& position, const XVector3& velocity, const XVector3& target,
                          float acceleration, float maximum);

    int32_t GetStage() const { return m_eStage; }
    const XVector3& GetTarget() const { return m_vTarget; }
    bool IsNearTarget() const { return m_bNearTarget; }

private:
    const HomingPayloadWeaponPropertiesContainer* HomingProperties() const;
    void SetUp();
    void AvoidLand(const HomingPayloadWeaponPropertiesContainer& properties);

    XVector3 m_vTarget{0.0f, 0.0f, 0.0f};
    XVector3 m_vHeading{0.0f, 0.0f, 1.0f};
    int32_t m_eStage = kStraight;
    bool m_bNearTarget = false;
};
