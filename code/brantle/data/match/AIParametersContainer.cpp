/*
 * Generates the code behind AIParametersContainer's record declaration from the header's field
 * list.
 */
#include "code/brantle/data/match/AIParametersContainer.h"

// Takes the same class, base and field list as ZN_DECLARE_RECORD in the header, so a tuning value
// added to the list reaches both expansions without an edit here.
ZN_IMPLEMENT_RECORD(AIParametersContainer, XContainer, ZN_AI_PARAMETERS_FIELDS)
