#include "engine/runtime/memory/ZefArena.h"

#include "engine/platform/memory/PlatAddressSpace.h"
#include "engine/runtime/memory/ZefAddressSanitizer.h"

#include <cstring>

#if ZEF_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#define ZEF_ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ZEF_ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ZEF_ARENA_POISON(p, n) ((void)(p), (void)(n))
#define ZEF_ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// Freed blocks at least this large give their pages back to the system.
constexpr size_t kReleaseBytes = size_t(64) << 10;
constexpr size_t kPageBytes = 4096;

} // namespace

ZefArena::ZefArena(size_t regionBytes)
{
    regionBytes = (regionBytes + kPageBytes - 1) & ~(kPageBytes - 1);
    if (regionBytes == 0 || regionBytes > kRegionAlignment)
        return;
    void* region = PlatReserveAlignedMemory(regionBytes, size_t(kRegionAlignment));
    if (region == nullptr)
        return;
    m_region = static_cast<uint8_t*>(region);
    m_regionBytes = regionBytes;
}

ZefArena::~ZefArena()
{
    if (m_region != nullptr) {
        ZEF_ARENA_UNPOISON(m_region, m_bump); // only freed blocks below the bump were poisoned
        PlatReleaseMemory(m_region, m_regionBytes);
    }
}

int ZefArena::ClassOf(size_t size)
{
    if (size <= kSmallLimit)
        return int((size + kAlignment - 1) / kAlignment) - (size == 0 ? 0 : 1);
    int log2 = 0;
    while ((size_t(1) << log2) < size)
        ++log2;
    // 2048 is the first large class.
    return kSmallClasses + (log2 - 11);
}

size_t ZefArena::ClassBytes(int sizeClass)
{
    if (sizeClass < kSmallClasses)
        return size_t(sizeClass + 1) * kAlignment;
    return size_t(1) << (sizeClass - kSmallClasses + 11);
}

void* ZefArena::Allocate(size_t size)
{
    if (m_region == nullptr || size == 0 || size > m_regionBytes)
        return nullptr;
    int sizeClass = ClassOf(size);
    size_t bytes = ClassBytes(sizeClass);
    void* block = m_free[sizeClass];
    if (block != nullptr) {
        ZEF_ARENA_UNPOISON(block, sizeof(void*));
        std::memcpy(&m_free[sizeClass], block, sizeof(void*));
    } else {
        if (bytes > m_regionBytes - m_bump)
            return nullptr;
        block = m_region + m_bump;
        m_bump += bytes;
    }
    ZEF_ARENA_UNPOISON(block, size);
    return block;
}

void ZefArena::Free(void* block, size_t size)
{
    if (block == nullptr || size == 0)
        return;
    int sizeClass = ClassOf(size);
    size_t bytes = ClassBytes(sizeClass);
    if (bytes >= kReleaseBytes)
        PlatDiscardMemory(block, bytes); // the pages read as zero when used again
    ZEF_ARENA_POISON(block, bytes);
    ZEF_ARENA_UNPOISON(block, sizeof(void*));
    std::memcpy(block, &m_free[sizeClass], sizeof(void*));
    ZEF_ARENA_POISON(block, sizeof(void*));
    m_free[sizeClass] = block;
}

void* ZefArena::Resize(void* block, size_t oldSize, size_t newSize)
{
    if (block == nullptr)
        return Allocate(newSize);
    if (newSize == 0) {
        Free(block, oldSize);
        return nullptr;
    }
    if (ClassOf(oldSize) == ClassOf(newSize)) {
        ZEF_ARENA_POISON(block, ClassBytes(ClassOf(oldSize)));
        ZEF_ARENA_UNPOISON(block, newSize);
        return block;
    }
    void* fresh = Allocate(newSize);
    if (fresh == nullptr)
        return nullptr;
    std::memcpy(fresh, block, oldSize < newSize ? oldSize : newSize);
    Free(block, oldSize);
    return fresh;
}
