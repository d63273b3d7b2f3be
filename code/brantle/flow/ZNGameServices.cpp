/*
 * Passes the start of a match on to the active object registration.
 */
#include "code/brantle/flow/ZNGameServices.h"

#include "code/brantle/rules/ActiveObjectRegistrationService.h"

void ZNBeginGameServices()
{
    ActiveObjectRegistrationService::BeginMatch();
}
