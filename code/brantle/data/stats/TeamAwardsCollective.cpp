/*
 * Lets a collective be read only when its team names and award entries are equal in number: two
 * empty lists pass, four names with three entries do not.
 */
#include "code/brantle/data/stats/TeamAwardsCollective.h"

ZN_IMPLEMENT_RECORD(TeamAwardsCollective, XContainer, ZN_TEAM_AWARDS_COLLECTIVE_FIELDS)

namespace {

const char* CheckCollective(const XContainer* record)
{
    const auto* awards = static_cast<const TeamAwardsCollective*>(record);
    return awards->m_TeamNames.GetCount() == awards->m_TeamAwards.GetCount() ? nullptr : "TeamNames";
}

} // namespace

ZefResult TeamAwardsCollective::Read(XObjectInputStream* stream)
{
    return ZnReadCheckedRecord(this, stream, &CheckCollective);
}
