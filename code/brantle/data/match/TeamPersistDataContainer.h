#pragma once
// TeamPersistDataContainer: what a team keeps from round to round of one game
// ("TeamPersist.Data%.2d"); cleared only when a new game starts.
#include "code/brantle/data/records/GameRecord.h"

#define ZN_TEAM_PERSIST_DATA_FIELDS(FIELD, ARRAY) FIELD(0, RoundsWon, uint32_t, 0, 0)

class TeamPersistDataContainer : public XContainer
{
    ZN_DECLARE_RECORD(TeamPersistDataContainer, XContainer, "{915EA34F-1A83-436F-B694-7E32180A7590}",
                      ZN_TEAM_PERSIST_DATA_FIELDS)
};
