#pragma once
// TeamAwardsContainer ("Awards"): which of the 15 awards have been received, 1 per received award
// (award i has the texts "Award.Name.%u", "Award.Summary.%u" and "Award.SummaryTemplate.%u").
#include "code/brantle/data/records/GameRecord.h"

#define ZN_TEAM_AWARDS_CONTAINER_FIELDS(FIELD, ARRAY) ARRAY(0, AwardsReceived, uint32_t)

class TeamAwardsContainer : public XContainer
{
    ZN_DECLARE_RECORD(TeamAwardsContainer, XContainer, "{CB74429E-78A3-4C93-BE0F-5CF73496F486}",
                      ZN_TEAM_AWARDS_CONTAINER_FIELDS)
public:
    static constexpr uint32_t kAwardCount = 15;

    // Marks award i received; true when it was not yet, so that it is presented now (an empty
    // list first becomes 15 zeros). False for an award already marked or beyond the list.
    bool MarkReceived(uint32_t award);
    // Refused when read with other than 0 or 15 entries.
    ZefResult Read(XObjectInputStream* stream) override;
};
