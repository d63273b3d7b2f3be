/*
 * Turns input into weapon messages: an accepted select press charges the utility once and asks for
 * the next Grib, while movement input or fire asks for its deletion. Initialise registers the
 * interests and clears the charge, so no input is handled before it; clean-up resets the
 * interests. A file-level pointer, set on construction, publishes the current instance.
 */
#include "code/brantle/weapons/GribSelectLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cstring>

ZEF_IMPLEMENT_CLASS(GribSelectLogicEntity, LogicEntity)

namespace {

GribSelectLogicEntity* gCurrent = nullptr;

// The control group of the Grib's movement, as the input and the Grib logic name it.
const char kMovementGroup[] = "GribMoving";

// True when the record carries a text that names the movement group; any other shape names none.
bool NamesMovementGroup(const TaskMessage* message)
{
    // The compared size includes the terminating zero, so the match is exact: 11 characters are
    // compared, and a longer name that merely begins with "GribMoving" fails.
    const char* text = ZefMessageText(message);
    return text != nullptr && std::strncmp(text, kMovementGroup, sizeof(kMovementGroup)) == 0;
}

} // namespace

GribSelectLogicEntity::GribSelectLogicEntity()
{
    gCurrent = this;
}

GribSelectLogicEntity::~GribSelectLogicEntity()
{
    // A newer instance may already have replaced this one in gCurrent, and its pointer must
    // survive the older one's destruction.
    if (gCurrent == this)
        gCurrent = nullptr;
}

GribSelectLogicEntity* GribSelectLogicEntity::GetCurrent()
{
    return gCurrent;
}

ZefResult GribSelectLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base goes first; if it fails, no interest is registered and no creation message is
        // posted.
        if (ZefFailed(LogicEntity::HandleMessage(message)))
            return E_FAIL;
        m_bCharged = false;
        (void)ZNRegisterInterest(this, "Input.SomeInputFrom", &m_SomeInputInterest); // logged; walking then keeps it
        (void)ZNRegisterInterest(this, "Input.GribSelectPressed",
                                 &m_SelectInterest);                          // logged; the key then does nothing
        (void)ZNRegisterInterest(this, "Input.FirePressed", &m_FireInterest); // logged; fire then keeps it
        PostWeaponInt(WeaponMsg::LogicEntityCreated, int32_t(GetTaskId()));
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        if (gCurrent == this)
            gCurrent = nullptr;
        m_SomeInputInterest.Reset();
        m_SelectInterest.Reset();
        m_FireInterest.Reset();
    } else if (ZNIsInterestMessage(message, m_SomeInputInterest)) {
        if (NamesMovementGroup(message))
            RequestDelete();
    } else if (ZNIsInterestMessage(message, m_FireInterest)) {
        RequestDelete();
    } else if (ZNIsInterestMessage(message, m_SelectInterest)) {
        // Tested before the charge, so a refused press costs nothing and a later press can still
        // be the one that pays.
        if (CanSelect()) {
            if (!m_bCharged) {
                m_bCharged = true;
                PostWeaponInt(WeaponMsg::DecrementInventoryId, kUtilityChangeGrib);
            }
            if (GetWeaponWorld().GetCurrentCameraKind() != kBlimpCameraKind)
                PostWeaponMessage(WeaponMsg::SelectNextGrib);
        }
    }
    return LogicEntity::HandleMessage(message);
}

void GribSelectLogicEntity::RequestDelete()
{
    PostWeaponMessage(WeaponMsg::WeaponDelete);
}

bool GribSelectLogicEntity::CanSelect() const
{
    int32_t team = -1;
    // A failed read and a negative index both mean that no team is current.
    if (ZefFailed(ZNGetDataInt("CurrentTeamIndex", &team)) || team < 0)
        return false;
    for (int32_t slot = 0; slot < kGribSlotCount; ++slot) {
        const GribDataContainer* grib = ZNGetGribData(slot);
        // Empty slots, inactive Gribs and other teams' Gribs cannot block the selection.
        if (grib == nullptr || !grib->GetActive() || int32_t(grib->GetTeamIndex()) != team)
            continue;
        const ZNGribPhysicsStateEnum state = grib->GetPhysicsState();
        if (state == kGPS_DeathThroes || state == kGPS_DrownFloat)
            return false;
    }
    return true;
}
