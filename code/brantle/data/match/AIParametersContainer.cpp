#include "code/brantle/data/match/AIParametersContainer.h"

ZN_IMPLEMENT_RECORD(AIParametersContainer, XContainer, "{6A0DEE10-2E94-4844-B2D4-6C39CA979C90}",
                    ZN_AI_PARAMETERS_FIELDS)
