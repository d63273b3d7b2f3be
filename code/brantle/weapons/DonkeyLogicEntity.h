#pragma once
// DonkeyLogicEntity: the donkey drops from the sky onto the target point and bounces down through
// the land it destroys. In the air it moves only vertically on a quartic curve
// y(t) = peak - 220 (t - peak time)^4 (t in seconds); each impact carves a crater, explodes below
// the contact and shakes the camera; 85 ms later the next bounce starts from the contact, rising
// as high as 0.75 s of the curve allows (69.609375 units) at 20 ms ticks. It ends in the water
// or when its lifetime runs out (the base's rules).
#include "code/brantle/weapons/PayloadEntityClasses.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"

class DonkeyLogicEntity : public PayloadLogicEntity
{
    ZEF_DECLARE_CLASS(DonkeyLogicEntity, PayloadLogicEntity, ZN_CLASS_GUID_DONKEY)
public:
    static constexpr float kCurve = 220.0f;
    static constexpr uint32_t kRestMs = 85;

    ZefResult HandleMessage(TaskMessage* message) override;
    bool SweepLand(const XVector3& position, const XVector3& velocity, XVector3* normal, XVector3* point) override;
    void StepPosition() override;
    void StepVelocity() override;
    void AfterStep(uint32_t time) override;
    bool OnImpact(uint32_t colliderFlags, const XVector3& point, const XVector3& velocity,
                  const XVector3& normal) override;
    bool CheckCollisions() override;

    // The height of the current curve at the logic time (milliseconds).
    float HeightAt(uint32_t time) const;
    float GetPeakHeight() const { return m_fPeakHeight; }
    int32_t GetBounceCount() const { return m_BounceCount; }
    bool IsLanded() const { return m_BounceState == 1; }
    // What the camera that watches the drop looks at, and where it stands.
    XVector3 GetCameraLookAt() const { return m_vInitialPosition + XVector3{0.0f, 100.0f, 0.0f}; }
    const XVector3& GetCameraPoint() const { return m_vCameraPoint; }

private:
    void SetUp();

    float m_fPeakHeight = 0.0f;
    float m_fPeakTime = 0.0f;
    uint32_t m_tImpactTime = 0;
    int32_t m_BounceCount = 0;
    int32_t m_BounceState = 0;
    XVector3 m_vCameraPoint{0.0f, 0.0f, 0.0f};
};
