#pragma once
// FlyingPayloadLogicEntity: the payload the player steers through the air (the super sheep once
// it takes off). It flies at constant speed along the forward row of its orientation, which the
// pitch, yaw and roll keys turn in its own frame; a bank turns it about the vertical; left alone
// it rolls itself level; a fire press ends the flight and it falls. Too high above the world it
// is out of range and its fuse drops to five seconds until it comes back down.
//
// The orientation rows are right, up and forward (m_vRight, m_vUp, m_vForward); a rotation R
// applied in the payload's own frame is R x M, one about the world's vertical M x R.
//
// A computer player hands over its flight plan (one for the whole process; only one flying
// payload uses it at a time): the pilot then works the pitch keys to follow the planned arc.
#include "code/brantle/grib/BallisticState.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"
#include "code/brantle/weapons/PayloadSuccessors.h"
#include "engine/runtime/math/XMatrix3.h"

#include <cstdint>

class FlyingPayloadWeaponPropertiesContainer;

class FlyingPayloadLogicEntity : public PayloadLogicEntity
{
    ZEF_DECLARE_CLASS(FlyingPayloadLogicEntity, PayloadLogicEntity, ZN_CLASS_GUID_FLYING_PAYLOAD)
public:
    // The held keys.
    enum Input
    {
        kPitchUp,
        kPitchDown,
        kYawLeft,
        kYawRight,
        kRollLeft,
        kRollRight,
        kInputCount
    };
    static constexpr float kWorldCeiling = 6000.0f;

    ZefResult HandleMessage(TaskMessage* message) override;
    void SetDirection(const XVector3& direction) override;
    void UpdateOrientation(uint32_t time) override;
    void OnFirePressed() override;
    void StepVelocity() override;
    void AfterStep(uint32_t time) override;
    virtual void Steer();
    // The camera that follows the flight from its take-off.
    virtual void StartFlightCamera();

    // The computer player's plan for the next flight (position over time, and when it ends).
    static void SetFlightPlan(const BallisticState& plan, uint32_t endTime);
    static bool HasFlightPlan();

    bool IsHeld(Input input) const { return m_aInputs[input]; }
    bool IsFalling() const { return m_bFalling; }
    bool IsOutOfRange() const { return m_bOutOfRange; }
    uint32_t GetLastInputTime() const { return m_tLastInput; }
    int32_t GetTakeOffExpiry() const { return m_tTakeOffExpiry; }
    float GetWorldYaw() const { return m_fWorldYaw; }
    XMatrix3 GetOrientation() const;

private:
    const FlyingPayloadWeaponPropertiesContainer* FlyingProperties() const;
    void TakeOff();
    void SetOrientation(const XMatrix3& m);
    void PressKey(Input input, Input opposite);
    void ReleaseKey(Input input);
    void Pilot();
    bool InRange() const;
    void CleanUp();

    bool m_aInputs[kInputCount] = {};
    bool m_bFalling = false;
    bool m_bOutOfRange = false;
    bool m_bFlyingCleanedUp = false;
    float m_fPitchSpeed = 0.0f, m_fRollSpeed = 0.0f, m_fYawSpeed = 0.0f;
    float m_fWorldYaw = 0.0f;
    uint32_t m_tLastInput = 0;
    int32_t m_tTakeOffExpiry = -1;
    static constexpr int kInterestCount = 12;
    MessageInterestHolder m_Interests[kInterestCount];
};
