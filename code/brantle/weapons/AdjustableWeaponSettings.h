#pragma once
// The per-shot settings of the active Grib that the fuse and bounce keys change, each a small
// logic entity that the payload weapon creates as its child when its record asks for it:
//   AdjustableFuseWeaponLogicEntity   "WeaponFuse" 1 to 5: the fuse key cycles it, the five
//                                     number keys set it;
//   AdjustableHerdWeaponLogicEntity   "WeaponHerd" 1 to the animals left (at most 5): the fuse
//                                     key cycles it;
//   AdjustableBounceWeaponLogicEntity "WeaponIsBounceMax": the bounce key toggles it; a payload
//                                     of a weapon whose bounce is set bounces by it.
// Each change posts "Weapon.FuseBounceChanged". Without an active Grib a key does nothing.
// Main thread only.
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

#include <cstdint>

class AdjustableFuseWeaponLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(AdjustableFuseWeaponLogicEntity, LogicEntity, "{3C5A8E12-D7F4-4B90-A62E-1F0B9C4D7E85}")
public:
    ZefResult HandleMessage(TaskMessage* message) override;

private:
    static constexpr int kInterestCount = 6;
    MessageInterestHolder m_Interests[kInterestCount];
};

class AdjustableHerdWeaponLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(AdjustableHerdWeaponLogicEntity, LogicEntity, "{B84F2D06-1E9A-4C73-85D0-6A3E7C1B9F24}")
public:
    ZefResult HandleMessage(TaskMessage* message) override;

private:
    MessageInterestHolder m_FuseInterest;
};

class AdjustableBounceWeaponLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(AdjustableBounceWeaponLogicEntity, LogicEntity, "{E17A9C40-5B2D-4F86-9E03-C8D4B6A2F571}")
public:
    ZefResult HandleMessage(TaskMessage* message) override;

private:
    MessageInterestHolder m_BounceInterest;
};
