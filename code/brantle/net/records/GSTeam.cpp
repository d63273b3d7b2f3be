/*
 * Defines the team record and its list from the header's field macros.
 */
#include "code/brantle/net/records/GSTeam.h"

ZN_IMPLEMENT_RECORD(GSTeam, XContainer, ZN_GS_TEAM_FIELDS)
ZN_IMPLEMENT_RECORD(GSTeamList, XContainer, ZN_GS_TEAM_LIST_FIELDS)
