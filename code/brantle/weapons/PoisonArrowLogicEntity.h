#pragma once
// PoisonArrowLogicEntity: the poison arrow. It arms on impact when its record says so, reports
// its first impact ("Payload.Impact" with its task id) unless it sank, goes off at once when it
// hit a Grib, and once it stands still keeps pointing the way it flew.
#include "code/brantle/weapons/ParabolicPayloadLogicEntity.h"
#include "code/brantle/weapons/PayloadEntityClasses.h"

class PoisonArrowLogicEntity : public ParabolicPayloadLogicEntity
{
    ZEF_DECLARE_CLASS(PoisonArrowLogicEntity, ParabolicPayloadLogicEntity, ZN_CLASS_GUID_POISON_ARROW)
public:
    ZefResult HandleMessage(TaskMessage* message) override;
    XVector3 GetDirection(uint32_t time) const override;
    void BeginDetonation(const XVector3& position, const XVector3& velocity, const XVector3& normal) override;
    void HandleImpact(bool useMinimumSpeed, uint32_t colliderFlags, uint32_t time, const XVector3& normal) override;

    bool HasReportedImpact() const { return m_bImpactReported; }
    bool HasHitGrib() const { return m_bHitGrib; }

private:
    bool m_bImpactReported = false;
    bool m_bHitGrib = false;
};
