/*
 * Holds one process-wide flag that AddDamageRecord and AddValues test before changing a record.
 */
#include "code/brantle/data/stats/StatisticsSwitch.h"

namespace {
bool gStatisticsEnabled = true;
}

void ZNSetStatisticsEnabled(bool enabled)
{
    gStatisticsEnabled = enabled;
}

bool ZNStatisticsEnabled()
{
    return gStatisticsEnabled;
}
