#include "engine/platform/memory/PlatSystemHeap.h"

#include "engine/platform/memory/PlatAddressSpace.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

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

void PlatTuneSystemHeap()
{
    constexpr int kMappedFrom = 32 << 20; // blocks this large still get mappings of their own
    constexpr int kKeptFree = 64 << 20;   // free memory at the heap's end kept before it is given back
    constexpr int kGrowth = 16 << 20;     // what the heap adds beyond a request when it grows
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    if (mallopt(M_MMAP_THRESHOLD, kMappedFrom) == 0 || mallopt(M_TRIM_THRESHOLD, kKeptFree) == 0 ||
        mallopt(M_TOP_PAD, kGrowth) == 0)
        return; // a heap that takes no such settings (a checked build's) is left as it is
    // Grows the heap by the new step now (unless its free end already holds the block), then
    // advises its whole range, from the break less what the heap took from it.
    void* volatile block = std::malloc(1 << 20); // volatile: a block never used is not asked for at all
    std::free(block);
    const struct mallinfo2 info = mallinfo2();
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    if (end == uintptr_t(-1) || info.arena == 0 || info.arena > end)
        return;
    const uintptr_t start = (end - info.arena + kLargePage - 1) & ~(kLargePage - 1);
    if (end > start)
        (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE); // only advice
    // The heap's start, below its first large page, is backed by small pages; a program's start-up
    // fills it (about a megabyte of small blocks), which would take a fault for every page.
    const uintptr_t head = end - info.arena;
    const uintptr_t headEnd = start < end ? start : end;
    if (headEnd > head)
        PlatPrefaultMemory(reinterpret_cast<void*>(head), headEnd - head);
}
