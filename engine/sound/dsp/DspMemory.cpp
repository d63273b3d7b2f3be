/*
 * Chooses between the installed callbacks and the C heap at each call, so a block must be freed
 * under the same pair that allocated it.
 */
#include "engine/sound/dsp/DspMemory.h"

#include <cstdlib>

namespace {
DspAllocFn gDspAlloc = nullptr;
DspFreeFn gDspFree = nullptr;
} // namespace

void DspSetAllocator(DspAllocFn alloc, DspFreeFn free)
{
    gDspAlloc = alloc;
    gDspFree = free;
}

void* DspAlloc(size_t bytes)
{
    return gDspAlloc ? gDspAlloc(bytes) : std::malloc(bytes);
}

void DspFree(void* block)
{
    if (!block)
        return;
    if (gDspFree)
        gDspFree(block);
    else
        std::free(block);
}
