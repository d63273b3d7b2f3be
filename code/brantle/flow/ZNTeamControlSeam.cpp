/*
 * Holds the one installed team control as a plain pointer, without owning it.
 */
#include "code/brantle/flow/ZNTeamControlSeam.h"

namespace {
ZNTeamControl* s_TeamControl = nullptr;
}

void ZNSetTeamControl(ZNTeamControl* control)
{
    s_TeamControl = control;
}

ZNTeamControl* ZNGetTeamControl()
{
    return s_TeamControl;
}
