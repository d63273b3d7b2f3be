#pragma once
// DamageStatsContainer ("RecentDamage"): the recent damage events, as three parallel lists: entry i
// of each is one event (damaged party's task id or -1, the source's task id, the inventory id of the
// weapon).
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"

#define ZN_DAMAGE_STATS_CONTAINER_FIELDS(FIELD, ARRAY)                                                                 \
    ARRAY(0, RecipientTasks, uint32_t)                                                                                 \
    ARRAY(1, SenderTasks, uint32_t)                                                                                    \
    ARRAY(2, WeaponNames, uint32_t)

class DamageStatsContainer : public XContainer
{
    ZN_DECLARE_RECORD(DamageStatsContainer, XContainer, "{69BE14E7-4CFE-4717-82B5-C2BC0ACF5E17}",
                      ZN_DAMAGE_STATS_CONTAINER_FIELDS)
public:
    // Appends one event to the three lists, in field order; nothing while statistics are switched
    // off.
    ZefResult AddDamageRecord(uint32_t recipientTask, uint32_t senderTask, uint32_t weaponId);
    // Refused when read with lists of different lengths or a weapon that is no inventory id.
    ZefResult Read(XObjectInputStream* stream) override;
};
