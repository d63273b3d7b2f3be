#include "code/brantle/weapons/SkipgoUtilityLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ActingTriggerMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/stats/ZNStatsSources.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponWorld.h"

ZEF_IMPLEMENT_CLASS(SkipgoUtilityLogicEntity, BaseWeaponLogicEntity)

void SkipgoUtilityLogicEntity::Initialise()
{
    BaseWeaponLogicEntity::Initialise();
    // The retreat clock that the closing starts then ends the turn at once.
    (void)ZNSetDataInt("RetreatTime", 0); // without the value there is no retreat clock to shorten
}

void SkipgoUtilityLogicEntity::BeginFireWeapon()
{
    if (m_bUsed)
        return;
    m_bUsed = true;
    int32_t grib = -1;
    (void)ZNGetDataInt("ActiveGribIndex", &grib); // missing: no Grib, -1 names none
    (void)ZNStatsRecordSkipGo(grib);              // counted or not, the turn is given up
    PostWeaponInt(WeaponMsg::GribResetAnim, grib);
    PostWeaponMessage(WeaponMsg::SkipGoLaunched);
    PostWeaponMessage(WeaponMsg::HeldHide);
    PostWeaponMessage(WeaponMsg::CommentTaunt);
    ZNBroadcastMessage<ActingTriggerMessage>(WeaponMsg::ActingTrigger, kSkipGoActingEvent,
                                             ActingTriggerMessage::kNoActor);
    GetWeaponWorld().DeactivateActiveGrib();
    BaseWeaponLogicEntity::BeginFireWeapon();
    EndFireWeapon();
}
