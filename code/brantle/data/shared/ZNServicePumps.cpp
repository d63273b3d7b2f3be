/*
 * Stores three function pointers, each null until installed. The two pumps are only handed back,
 * so a caller fetches one, tests it for null and calls it; the progress step can also be run here,
 * with the null test included.
 */
#include "code/brantle/data/shared/ZNServicePumps.h"

namespace {
ZNServicePump s_NetworkPump = nullptr;
ZNServicePump s_SelfTestPump = nullptr;
ZNProgressStep s_ProgressStep = nullptr;
} // namespace

void ZNSetNetworkPump(ZNServicePump pump)
{
    s_NetworkPump = pump;
}

ZNServicePump ZNGetNetworkPump()
{
    return s_NetworkPump;
}

void ZNSetSelfTestPump(ZNServicePump pump)
{
    s_SelfTestPump = pump;
}

ZNServicePump ZNGetSelfTestPump()
{
    return s_SelfTestPump;
}

void ZNSetLoadingProgressStep(ZNProgressStep step)
{
    s_ProgressStep = step;
}

ZNProgressStep ZNGetLoadingProgressStep()
{
    return s_ProgressStep;
}

void ZNLoadingProgressStep()
{
    if (s_ProgressStep != nullptr)
        s_ProgressStep();
}
