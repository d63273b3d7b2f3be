#pragma once
// TeamAwardsCollective: the awards of the player at this machine and of each team, with the team
// names at the positions of the team entries.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/stats/TeamAwardsContainer.h"

#define ZN_TEAM_AWARDS_COLLECTIVE_FIELDS(FIELD, ARRAY)                                                                 \
    FIELD(0, MachineAwards, ZnRecordRef<TeamAwardsContainer>, nullptr, nullptr)                                        \
    ARRAY(1, TeamAwards, TeamAwardsContainer*)                                                                         \
    ARRAY(2, TeamNames, XString)

class TeamAwardsCollective : public XContainer
{
    ZN_DECLARE_RECORD(TeamAwardsCollective, XContainer, "{B058FC0A-EEB5-454C-9840-C3F3C81B6FEF}",
                      ZN_TEAM_AWARDS_COLLECTIVE_FIELDS)
public:
    // Refused when read with team names and award entries that differ in number.
    ZefResult Read(XObjectInputStream* stream) override;
};
