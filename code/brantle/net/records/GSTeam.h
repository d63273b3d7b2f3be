/*
 * Declares a team as two texts and a list of references to such teams; the team is tied to its
 * player by nick text, not by a record reference.
 */
#pragma once
// A team by name and the nick that plays it, and their list.
#include "code/brantle/data/records/GameRecord.h"

#define ZN_GS_TEAM_FIELDS(FIELD, ARRAY)                                                                                \
    FIELD(0, Name, XString, "", "")                                                                                    \
    FIELD(1, Nick, XString, "", "")

class GSTeam : public XContainer
{
    ZN_DECLARE_RECORD(GSTeam, XContainer, "{cff8976d-5eaf-4248-ad68-435742da945f}", ZN_GS_TEAM_FIELDS)
};

// As field 0, this array can be read through GetListItem.
#define ZN_GS_TEAM_LIST_FIELDS(FIELD, ARRAY) ARRAY(0, Teams, GSTeam*)

class GSTeamList : public XContainer
{
    ZN_DECLARE_RECORD(GSTeamList, XContainer, "{fa44650a-bc34-4451-81fb-97538b73ba36}", ZN_GS_TEAM_LIST_FIELDS)
};
