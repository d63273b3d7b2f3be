/*
 * Declares a profile of two texts and a list that refers to such profiles, both as plain records
 * without methods of their own.
 */
#pragma once
// The presence profiles the internet lobby keeps, and their list.
#include "code/brantle/data/records/GameRecord.h"

#define ZN_GS_PROFILE_FIELDS(FIELD, ARRAY)                                                                             \
    FIELD(0, Nick, XString, "", "")                                                                                    \
    FIELD(1, Email, XString, "", "")

class GSProfile : public XContainer
{
    ZN_DECLARE_RECORD(GSProfile, XContainer, "{d80e009c-3245-41e7-b5a3-d06fd7d8fa96}", ZN_GS_PROFILE_FIELDS)
};

// The reference array is field 0, which is where GetListItem looks for the items of a list.
#define ZN_GS_PROFILE_LIST_FIELDS(FIELD, ARRAY) ARRAY(0, Profiles, GSProfile*)

class GSProfileList : public XContainer
{
    ZN_DECLARE_RECORD(GSProfileList, XContainer, "{35f3a570-5296-47be-9508-4f7f63dbd7c3}", ZN_GS_PROFILE_LIST_FIELDS)
};
