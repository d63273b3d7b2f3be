#pragma once
// FatkinsStrikePayloadLogicEntity: a bomb of the Fatkins airstrike. It bounces up to three times
// and explodes at every contact, each blast smaller than the one before (scales 1.0, 0.8, 0.6,
// 0.4); the fourth contact also ends the bouncing and it lies at rest until its fuse or removal.
// Each blast is counted for the statistics, shakes the camera and shows a small or medium
// explosion effect by its size.
#include "code/brantle/weapons/ParabolicPayloadLogicEntity.h"
#include "code/brantle/weapons/PayloadEntityClasses.h"

class FatkinsStrikePayloadLogicEntity : public ParabolicPayloadLogicEntity
{
    ZEF_DECLARE_CLASS(FatkinsStrikePayloadLogicEntity, ParabolicPayloadLogicEntity, ZN_CLASS_GUID_FATKINS_STRIKE)
public:
    static constexpr int32_t kMostBounces = 3;

    XVector3 GetCollisionOffset(uint32_t time) const override;
    void Start() override;
    void HandleImpact(bool useMinimumSpeed, uint32_t colliderFlags, uint32_t time, const XVector3& normal) override;

    int32_t GetContactCount() const { return m_ContactCount; }
    float GetExplosionScale() const { return m_fScale; }

private:
    int32_t m_ContactCount = 0;
    float m_fScale = 1.0f;
};
