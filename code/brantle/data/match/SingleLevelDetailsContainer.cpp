/*
 * Registers the record class and describes its string array in the schema.
 */
#include "code/brantle/data/match/SingleLevelDetailsContainer.h"

ZN_IMPLEMENT_RECORD(SingleLevelDetailsContainer, XContainer, ZN_SINGLE_LEVEL_DETAILS_FIELDS)
