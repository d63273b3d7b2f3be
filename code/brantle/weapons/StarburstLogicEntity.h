#pragma once
// StarburstLogicEntity: the firework that carries the active Grib. At set-up the Grib hands its
// motion over (physics override 4) and the turn clock is set to 30 s; 500 ms later the pack is
// shown, at 2000 ms the fuse is lit, and at 3500 ms it takes off: from then on it flies along its
// forward row, steered by the flying keys, gaining speed each tick up to the record's terminal
// velocity (and losing it under water), and writes its position, velocity and orientation into the
// active Grib's record every tick. A fire press after take-off, the turn timing out, a contact
// or the fuse end it: the pack is hidden, the rider vaporised and the turn ended. Until the
// take-off it stands still on the Grib and fire presses do nothing. The rider drowning ends the
// turn without an explosion. It has no picture of its own: the Grib and its pack are what is seen.
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/weapons/FlyingPayloadLogicEntity.h"
#include "code/brantle/weapons/PayloadEntityClasses.h"

#include <cstdint>

class StarburstLogicEntity : public FlyingPayloadLogicEntity
{
    ZEF_DECLARE_CLASS(StarburstLogicEntity, FlyingPayloadLogicEntity, ZN_CLASS_GUID_STARBURST)
public:
    static constexpr uint32_t kWieldDelay = 500;
    static constexpr uint32_t kFuseDelay = 2000;
    static constexpr uint32_t kLaunchDelay = 3500;
    static constexpr int32_t kTurnTime = 30000;
    static constexpr int32_t kOverrideBit = 4;

    // Reads "Starburst.InitialSpeed" and "Starburst.Acceleration".
    StarburstLogicEntity();

    ZefResult HandleMessage(TaskMessage* message) override;
    void SetDirection(const XVector3& direction) override;
    XVector3 GetGraphicOffset(uint32_t time) const override;
    void ComputeAcceleration() override;
    void Detonate(const XVector3& position, const XVector3& velocity, const XVector3& normal) override;
    void Expire() override;
    void OnFirePressed() override;
    void StepPosition() override;
    void StepVelocity() override;
    void AfterStep(uint32_t time) override;
    bool CheckCollisions() override;
    void StartFlightCamera() override;

    // The rider's orientation angles for a velocity: (-ZefDetAsin(u.y), yaw + pi, 0) of its unit
    // vector u, with yaw from the horizontal part (0 without one); (0, pi, 0) for no velocity.
    static XVector3 RiderAngles(const XVector3& velocity);

    bool IsLaunched() const { return m_bLaunched; }
    float GetSpeed() const { return m_fSpeed; }

private:
    void SetUp();
    void Launch();
    void RideGrib();
    void EndSequence();
    void CleanUp();

    float m_fAccelerationStep = 0.0f;
    float m_fSpeed = 0.0f;
    uint32_t m_tLaunch = 0;
    uint32_t m_tWield = 0;
    uint32_t m_tFuse = 0;
    bool m_bLaunched = false;
    bool m_bEnded = false;
    MessageInterestHolder m_DrowningInterest;
    MessageInterestHolder m_DiedInterest;
    MessageInterestHolder m_TimedOutInterest;
    ActiveObjectHandle m_hLaunched;
};
