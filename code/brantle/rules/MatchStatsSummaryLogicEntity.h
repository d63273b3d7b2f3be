#pragma once
// The match summary: one front-end list per team ("ZNFE.MatchStatsList.Team1" to "Team4") with
// the team's name, damage, kills, accuracy, favourite weapon and the match's time.
#include "code/brantle/rules/StatsSummaryLogicEntity.h"

class MatchStatsSummaryLogicEntity : public StatsSummaryLogicEntity
{
    ZEF_DECLARE_CLASS(MatchStatsSummaryLogicEntity, StatsSummaryLogicEntity, "{65b1e6a5-2087-41e1-b3c4-07dc5bae6d98}")
public:
    uint32_t RowCount() const override { return kTeamRows; }
    // The team's six labels and values.
    ZefResult BuildTeamSummary(uint32_t team) override;
    // Writes the team's entry into its list (labels in column 0, values in column 2; the time's
    // row in columns 1 and 3), colours the values in the team's alliance colour, then forgets
    // the entry.
    ZefResult FillTeamList(uint32_t team) override;
};
