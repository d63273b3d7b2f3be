#pragma once
// SingleLevelDetailsContainer: the script names of one level.
#include "code/brantle/data/records/GameRecord.h"

#define ZN_SINGLE_LEVEL_DETAILS_FIELDS(FIELD, ARRAY) ARRAY(0, ScriptNames, XString)

class SingleLevelDetailsContainer : public XContainer
{
    ZN_DECLARE_RECORD(SingleLevelDetailsContainer, XContainer, ZN_SINGLE_LEVEL_DETAILS_FIELDS)
};
