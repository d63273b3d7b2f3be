#pragma once
// The self-test service as the rest of the game reaches it: the unattended soak test ("/SELFTEST")
// that steers the computer players towards the weapons used least and records every weapon use.
// It is not part of the program yet, so GetInstance answers null and every caller tests for it:
//
//   if (SelfTestService* selfTest = SelfTestService::GetInstance())
//       selfTest->RecordWeaponUse(weapon);
//
// The service, once built, derives from this and is the single instance while it lives.
#include "code/brantle/data/shared/ZNSingleInstance.h"

#include <cstdint>

class SelfTestService : public ZNSingleInstance<SelfTestService>
{
public:
    // Chooses and publishes the next level of the test (the flow calls it when it sets up a level).
    virtual void SetUpLevelData() = 0;
    // The factor by which the computer players multiply the score of a plan that uses the
    // inventory id: 1 for the most used weapons, larger the less the weapon was used.
    virtual float GetWeaponWeight(uint32_t inventoryId) = 0;
    // Counts one use of the inventory id.
    virtual void RecordWeaponUse(uint32_t inventoryId) = 0;
    // One step of the test at the time in milliseconds (the loading pump calls it directly);
    // the delay to the next step.
    virtual int32_t Update(uint32_t timeMs) = 0;

protected:
    SelfTestService() = default;
    virtual ~SelfTestService() = default;
};
