/*
 * Holds one pointer to the current match timers, null until set, and never deletes it.
 */
#include "code/brantle/data/shared/ZNMatchTimers.h"

namespace {

ZNMatchTimers* gTimers = nullptr;

} // namespace

void ZNSetMatchTimers(ZNMatchTimers* timers)
{
    gTimers = timers;
}

ZNMatchTimers* ZNGetMatchTimers()
{
    return gTimers;
}
