#include "engine/platform/memory/PlatSystemHeap.h"

#include <cstdlib>
#include <malloc.h>

void* PlatSystemAllocAligned(size_t size, size_t alignment)
{
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size ? size : 1) != 0)
        return nullptr;
    return block;
}

size_t PlatSystemBlockSize(void* block)
{
    return block ? malloc_usable_size(block) : 0;
}
