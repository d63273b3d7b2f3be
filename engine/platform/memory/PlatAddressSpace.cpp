/*
 * Takes address space from Linux with mmap, gives it back with munmap, and steers with madvise how
 * its pages are backed. Nothing here records a region, so the caller keeps its start and size and
 * passes them to the later calls. The madvise results are not reported back.
 */
#include "engine/platform/memory/PlatAddressSpace.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void* PlatReserveMemory(size_t bytes)
{
    void* region = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED)
        return nullptr;
    madvise(region, bytes, MADV_HUGEPAGE);
    return region;
}

void* PlatReserveAlignedMemory(size_t bytes, size_t alignment)
{
    // A power of two shares no bit with itself less one: 8 & 7 is 0, while 12 & 11 is 8 and is
    // refused. The last test keeps alignment + bytes from wrapping.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || bytes > SIZE_MAX - alignment)
        return nullptr;
    // Reserve enough to hold an aligned start with the region after it, then give back the rest.
    size_t mappingBytes = alignment + bytes;
    void* mapping = mmap(nullptr, mappingBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    uintptr_t start = (reinterpret_cast<uintptr_t>(mapping) + alignment - 1) & ~uintptr_t(alignment - 1);
    uint8_t* base = static_cast<uint8_t*>(mapping);
    uint8_t* region = reinterpret_cast<uint8_t*>(start);
    size_t head = size_t(region - base);
    size_t tail = mappingBytes - head - bytes;
    if (head != 0)
        munmap(base, head);
    if (tail != 0)
        munmap(region + bytes, tail);
    // The mapping was made without access; the part that is kept gets it here, after the spare
    // ends are gone.
    if (mprotect(region, bytes, PROT_READ | PROT_WRITE) != 0) {
        munmap(region, bytes);
        return nullptr;
    }
    return region;
}

void PlatUseSmallPagesAtEnd(void* region, size_t bytes)
{
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    const auto start = reinterpret_cast<uintptr_t>(region);
    if (region == nullptr || bytes == 0 || bytes > UINTPTR_MAX - start)
        return;
    const uintptr_t end = start + bytes;
    // The start of the large page that holds the last byte. A region from 4 MB to 9 MB gives 8 MB,
    // so its last megabyte gets small pages. If that start is not past the region's own, the
    // advice begins at the region's first whole small page, as madvise needs a page-aligned
    // address.
    const uintptr_t from = (end - 1) & ~(kLargePage - 1);
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = from > start ? from : (start + page - 1) & ~(page - 1);
    if (first < end)
        (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_NOHUGEPAGE); // only advice
}

void PlatPrefaultMemory(void* start, size_t bytes)
{
    const auto from = reinterpret_cast<uintptr_t>(start);
    if (start == nullptr || bytes == 0 || bytes > UINTPTR_MAX - from)
        return;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = from & ~(page - 1);
    const uintptr_t end = from + bytes;
    (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE); // only advice
}

void PlatDiscardMemory(void* start, size_t bytes)
{
    if (start)
        madvise(start, bytes, MADV_DONTNEED);
}

void PlatReleaseMemory(void* region, size_t bytes)
{
    if (region)
        munmap(region, bytes);
}

size_t PlatLastLevelCacheBytes()
{
    long size = 0;
#if defined(_SC_LEVEL3_CACHE_SIZE)
    size = sysconf(_SC_LEVEL3_CACHE_SIZE);
#endif
#if defined(_SC_LEVEL2_CACHE_SIZE)
    if (size <= 0)
        size = sysconf(_SC_LEVEL2_CACHE_SIZE);
#endif
    return size > 0 ? size_t(size) : size_t(0);
}
