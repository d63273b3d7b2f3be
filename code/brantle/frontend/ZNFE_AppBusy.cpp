/*
 * An installed query is asked afresh on each call and overrides the data value; installing null
 * restores the fallback.
 */
#include "code/brantle/frontend/ZNFE_AppBusy.h"

#include "code/brantle/data/access/ZNDataValues.h"

namespace {
ZNFE_BusyQuery s_AppBusyQuery = nullptr;
} // namespace

void ZNFE_SetBusyQuery(ZNFE_BusyQuery query)
{
    s_AppBusyQuery = query;
}

bool ZNFE_IsAppBusy()
{
    if (s_AppBusyQuery != nullptr)
        return s_AppBusyQuery();
    return ZNDataIntOr("FE.Busy", 0) != 0;
}
