/*
 * Declares a record whose single field is an array of strings.
 */
#pragma once
// SingleLevelDetailsContainer: the script names of one level.
#include "code/brantle/data/records/GameRecord.h"

#define ZN_SINGLE_LEVEL_DETAILS_FIELDS(FIELD, ARRAY) ARRAY(0, ScriptNames, XString)

class SingleLevelDetailsContainer : public XContainer
{
    // An array row makes no accessors; callers use m_ScriptNames directly.
    ZN_DECLARE_RECORD(SingleLevelDetailsContainer, XContainer, "{0B7DAFF2-6E75-42B8-B2B3-2821A8FD9BFE}",
                      ZN_SINGLE_LEVEL_DETAILS_FIELDS)
};
