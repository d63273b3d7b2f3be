/*
 * Holds one process-wide look-up pointer and forwards direction queries to it; while none is
 * installed, a query answers false and leaves its outputs untouched.
 */
#include "engine/sound/dsp/DirectionFilters.h"

namespace {
DspDirectionFilterFn gDspDirectionLookup = nullptr;
}

void DspSetDirectionFilters(DspDirectionFilterFn lookup)
{
    gDspDirectionLookup = lookup;
}

bool DspFindDirectionFilters(int speakerMode, float azimuth, float elevation, const EarFilter** first,
                             const EarFilter** second)
{
    return gDspDirectionLookup && gDspDirectionLookup(speakerMode, azimuth, elevation, first, second);
}
