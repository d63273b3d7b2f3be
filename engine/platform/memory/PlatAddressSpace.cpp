#include "engine/platform/memory/PlatAddressSpace.h"

#include <sys/mman.h>

void* PlatReserveMemory(size_t bytes)
{
    void* region = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return region == MAP_FAILED ? nullptr : region;
}

void PlatReleaseMemory(void* region, size_t bytes)
{
    if (region)
        munmap(region, bytes);
}
