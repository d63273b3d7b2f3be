#include "code/brantle/frontend/ZNFE_AppBusy.h"

namespace {
ZNFE_BusyQuery s_AppBusyQuery = nullptr;
} // namespace

void ZNFE_SetBusyQuery(ZNFE_BusyQuery query)
{
    s_AppBusyQuery = query;
}

bool ZNFE_IsAppBusy()
{
    return s_AppBusyQuery != nullptr && s_AppBusyQuery();
}
