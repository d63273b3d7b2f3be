/*
 * Turns key presses into changes of the fuse, herd and bounce settings kept in the active Grib's
 * data. Each of the three entities registers its keys on initialise, once the base class has
 * succeeded, and drops them on clean-up. A press edits the data of the active slot and then posts
 * FuseBounceChanged, but only if there was a Grib to edit. Key and clean-up messages still go on
 * to LogicEntity afterwards.
 */
#include "code/brantle/weapons/AdjustableWeaponSettings.h"

#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/access/ZNWeaponAvailability.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "engine/kernel/tasks/TaskMessage.h"

ZEF_IMPLEMENT_CLASS(AdjustableFuseWeaponLogicEntity, LogicEntity)
ZEF_IMPLEMENT_CLASS(AdjustableHerdWeaponLogicEntity, LogicEntity)
ZEF_IMPLEMENT_CLASS(AdjustableBounceWeaponLogicEntity, LogicEntity)

namespace {

// The fuse key, then the keys of fuse 1 to 5.
const char* const kFuseNames[] = {"Input.FusePressed",  "Input.Fuse1Pressed", "Input.Fuse2Pressed",
                                  "Input.Fuse3Pressed", "Input.Fuse4Pressed", "Input.Fuse5Pressed"};
constexpr uint32_t kMostFuse = 5;
constexpr uint32_t kMostHerd = 5;

// The herd can be no larger than the animals left, and never above 5 (unlimited and a missing
// inventory both give 5).
uint32_t HerdLimit()
{
    // A negative count turns into a huge unsigned number and so ends at 5; a count of 3 gives 3.
    const uint32_t n = uint32_t(ZNGetActiveWeaponCount());
    return n <= kMostHerd ? n : kMostHerd;
}

} // namespace

ZefResult AdjustableFuseWeaponLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        // The index ties each holder to its name in kFuseNames, so kInterestCount must not exceed
        // the six names there. A failed registration is ignored and the other keys are still
        // tried.
        for (int i = 0; i < kInterestCount; ++i)
            (void)ZNRegisterInterest(this, kFuseNames[i], &m_Interests[i]);
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        for (MessageInterestHolder& interest : m_Interests)
            interest.Reset();
        return LogicEntity::HandleMessage(message);
    }
    for (int i = 0; i < kInterestCount; ++i) {
        if (!ZNIsInterestMessage(message, m_Interests[i]))
            continue;
        {
            // The inner scope destroys the edit object before the change is announced. Without a
            // Grib the break leaves the loop and skips the message.
            WeaponGribEdit edit(GetActiveGribSlot());
            GribDataContainer* grib = edit.Get();
            if (grib == nullptr)
                break;
            const uint32_t fuse = grib->GetWeaponFuse();
            // Key 0 steps the fuse and wraps, so 4 becomes 5 and 5 becomes 1. For the other keys
            // the index is the fuse itself: "Input.Fuse3Pressed" is entry 3 and sets 3, which
            // makes the order of kFuseNames matter.
            grib->SetWeaponFuse(i == 0 ? (fuse < kMostFuse ? fuse + 1 : 1) : uint32_t(i));
        }
        PostWeaponMessage(WeaponMsg::FuseBounceChanged);
        break;
    }
    return LogicEntity::HandleMessage(message);
}

ZefResult AdjustableHerdWeaponLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        (void)ZNRegisterInterest(this, "Input.FusePressed", &m_FuseInterest);
        // Lowers a herd left larger than the present count: 5 with 2 animals left becomes 2. As
        // unsigned, a negative count exceeds any herd of normal size, so the setting stays. No
        // change message is posted here.
        const uint32_t n = uint32_t(ZNGetActiveWeaponCount());
        WeaponGribEdit edit(GetActiveGribSlot());
        if (GribDataContainer* grib = edit.Get(); grib != nullptr && grib->GetWeaponHerd() > n)
            grib->SetWeaponHerd(n);
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        m_FuseInterest.Reset();
    } else if (ZNIsInterestMessage(message, m_FuseInterest)) {
        // Read anew on each press, as the count may have changed since initialise. With a limit of
        // 3 the herd runs 1, 2, 3 and back to 1.
        const uint32_t limit = HerdLimit();
        bool changed = false;
        {
            WeaponGribEdit edit(GetActiveGribSlot());
            if (GribDataContainer* grib = edit.Get()) {
                const uint32_t herd = grib->GetWeaponHerd();
                grib->SetWeaponHerd(herd < limit ? herd + 1 : 1);
                changed = true;
            }
        }
        if (changed)
            PostWeaponMessage(WeaponMsg::FuseBounceChanged);
    }
    return LogicEntity::HandleMessage(message);
}

ZefResult AdjustableBounceWeaponLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        (void)ZNRegisterInterest(this, "Input.BouncePressed", &m_BounceInterest);
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        m_BounceInterest.Reset();
    } else if (ZNIsInterestMessage(message, m_BounceInterest)) {
        bool changed = false;
        {
            WeaponGribEdit edit(GetActiveGribSlot());
            if (GribDataContainer* grib = edit.Get()) {
                // One key serves both states: each press flips the flag.
                grib->SetWeaponIsBounceMax(!grib->GetWeaponIsBounceMax());
                changed = true;
            }
        }
        if (changed)
            PostWeaponMessage(WeaponMsg::FuseBounceChanged);
    }
    return LogicEntity::HandleMessage(message);
}
