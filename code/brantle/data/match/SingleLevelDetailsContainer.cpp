#include "code/brantle/data/match/SingleLevelDetailsContainer.h"

ZN_IMPLEMENT_RECORD(SingleLevelDetailsContainer, XContainer, "{0B7DAFF2-6E75-42B8-B2B3-2821A8FD9BFE}",
                    ZN_SINGLE_LEVEL_DETAILS_FIELDS)
