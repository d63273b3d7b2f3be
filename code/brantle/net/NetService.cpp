/*
 * Each function looks the service up afresh, so callers keep no pointer that could outlive it.
 */
#include "code/brantle/net/NetService.h"

bool ZNIsCurrentTeamLocal()
{
    NetService* net = NetService::GetInstance();
    // The null test short-circuits, so a local game answers true without a call.
    return net == nullptr || net->IsCurrentTeamLocal();
}

bool ZNIsNetworkStalled()
{
    NetService* net = NetService::GetInstance();
    return net != nullptr && net->IsStalled();
}

bool ZNIsNetworkGame()
{
    return NetService::GetInstance() != nullptr;
}

void ZNPumpNetwork(uint32_t timeMs)
{
    if (NetService* net = NetService::GetInstance())
        net->Pump(timeMs);
}
