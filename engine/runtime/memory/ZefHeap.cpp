// The heap entry points: the engine heap, or the C heap in builds with ZEF_SYSTEM_HEAP=1.
#include "engine/runtime/memory/ZefHeap.h"

#include "engine/platform/debug/PlatDebug.h"
#include "engine/platform/memory/PlatSystemHeap.h"
#include "engine/platform/thread/PlatThreadExitHook.h"
#include "engine/runtime/memory/ZefEngineHeap.h"
#include "engine/runtime/memory/ZefHeapThreadCache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

std::atomic<uint8_t> ZefUseSecondHeap{0};

const char* ZefOutOfMemoryReason(int reason)
{
    switch (reason) {
    case kZefHeapMemoryCollision:
        return "Memory collision";
    case kZefHeapInvalidPointer:
        return "Invalid pointer";
    case kZefHeapInvalidAlignment:
        return "Invalid alignment";
    case kZefHeapTopUsedUp:
        return "Out of memory: Used high free block";
    default:
        return "Out of memory";
    }
}

size_t ZefFormatOutOfMemory(char* buffer, size_t capacity, int reason)
{
    if (!buffer || capacity == 0)
        return 0;
    int n = snprintf(buffer, capacity, "Out of memory becase '%s'\n", ZefOutOfMemoryReason(reason));
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return size_t(n) < capacity ? size_t(n) : capacity - 1;
}

void ZefOutOfMemory(int reason)
{
    // No allocation on this path: the heap may be the thing that is broken.
    char report[1024];
    size_t length = ZefFormatOutOfMemory(report, sizeof report, reason);
    PlatWriteStandardError(report, length);
    abort();
}

extern "C" void* ZefAllocCallback(size_t size)
{
    return ZefAlloc(size);
}
extern "C" void ZefFreeCallback(void* block)
{
    ZefFree(block);
}

#if defined(ZEF_SYSTEM_HEAP) && ZEF_SYSTEM_HEAP

// The sanitizer build: every block comes from the C heap, aligned to 16. The allocation
// counters are kept here; the region figures are those of the (idle) engine heap.
namespace {

std::mutex g_countLock;
ZefHeapStatistics g_counts{};

void Count(bool allocation)
{
    std::lock_guard<std::mutex> guard(g_countLock);
    ++(allocation ? g_counts.runningAllocations : g_counts.runningFrees);
}

void* SystemAlloc(size_t size, size_t alignment)
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
        ZefOutOfMemory(kZefHeapInvalidAlignment);
    if (alignment < 16)
        alignment = 16;
    void* p = PlatSystemAllocAligned(size, alignment);
    if (!p)
        ZefOutOfMemory(kZefHeapOutOfMemory);
    Count(true);
    return p;
}

} // namespace

void* ZefAlloc(size_t size)
{
    return SystemAlloc(size, 16);
}
void* ZefAllocAligned(size_t size, size_t alignment)
{
    return SystemAlloc(size, alignment);
}

void* ZefRealloc(void* block, size_t size)
{
    if (!block)
        return ZefAlloc(size);
    if (size == 0) {
        ZefFree(block);
        return nullptr;
    }
    // Always moves, keeping at least the alignment the block has (which is at least what
    // it was allocated with); moving every time also shows stale pointers to the sanitizers.
    uintptr_t address = reinterpret_cast<uintptr_t>(block);
    size_t alignment = size_t(address & (~address + 1));
    if (alignment > 4096)
        alignment = 4096;
    size_t usable = PlatSystemBlockSize(block);
    void* moved = SystemAlloc(size, alignment);
    memcpy(moved, block, size < usable ? size : usable);
    ZefFree(block);
    return moved;
}

void ZefFree(void* block)
{
    if (!block)
        return;
    Count(false);
    free(block);
}

void ZefDelete(void* block)
{
    ZefFree(block);
}

ZefHeapStatistics ZefHeapStats()
{
    ZefHeapStatistics s = ZefGetEngineHeap().Stats();
    std::lock_guard<std::mutex> guard(g_countLock);
    s.liveAllocations = g_counts.liveAllocations;
    s.allocationsLastFrame = g_counts.allocationsLastFrame;
    s.freesLastFrame = g_counts.freesLastFrame;
    s.runningAllocations = g_counts.runningAllocations;
    s.runningFrees = g_counts.runningFrees;
    return s;
}

void ZefHeapGiveBackCachedLarge() {}

void ZefHeapRollFrame()
{
    std::lock_guard<std::mutex> guard(g_countLock);
    g_counts.liveAllocations += g_counts.runningAllocations - g_counts.runningFrees;
    g_counts.allocationsLastFrame = g_counts.runningAllocations;
    g_counts.freesLastFrame = g_counts.runningFrees;
    g_counts.runningAllocations = 0;
    g_counts.runningFrees = 0;
}

#else

// Every thread keeps a few small blocks of its own, so the common alloc and free take no lock
// and the threads do not queue on the heap's. A thread's cache goes back to the heap when the
// thread ends; the main thread's lasts as long as the process.
namespace {

ZefEngineHeap& ProgramHeap()
{
    return ZefGetEngineHeap();
}

void DetachThreadCache(void* cache)
{
    static_cast<ZefHeapThreadCache*>(cache)->Detach();
}

void ArmThreadExit(ZefHeapThreadCache* cache)
{
    static PlatThreadExitHook* hook = new PlatThreadExitHook(&DetachThreadCache);
    // A cache the thread's end would not give back is not kept at all.
    if (!hook->Arm(cache))
        cache->Detach();
}

// Initial-exec: the runtime is linked into the program, and the cache is then one offset from
// the thread pointer rather than a lookup on every call.
[[gnu::tls_model("initial-exec")]] constinit thread_local ZefHeapThreadCache t_cache(&ProgramHeap, &ArmThreadExit);

} // namespace

void* ZefAlloc(size_t size)
{
    return t_cache.Alloc(size);
}
void* ZefAllocAligned(size_t size, size_t alignment)
{
    // Every block is 16-aligned: a smaller alignment asks for an ordinary block, which the
    // thread's cache answers without the heap's lock (objects and field blocks ask for 16).
    if (alignment != 0 && alignment <= 16 && (alignment & (alignment - 1)) == 0)
        return t_cache.Alloc(size);
    return ZefGetEngineHeap().AllocAligned(size, alignment);
}
void* ZefRealloc(void* block, size_t size)
{
    return ZefGetEngineHeap().Realloc(block, size);
}
void ZefFree(void* block)
{
    t_cache.Free(block);
}
void ZefDelete(void* block)
{
    t_cache.Free(block);
}
ZefHeapStatistics ZefHeapStats()
{
    return ZefGetEngineHeap().Stats();
}
void ZefHeapRollFrame()
{
    ZefGetEngineHeap().RollFrame();
}
void ZefHeapGiveBackCachedLarge()
{
    t_cache.GiveBackLargeBlocks();
}

#endif

size_t ZefHeapLargestFreeBlock()
{
    return ZefGetEngineHeap().LargestFreeBlock();
}
size_t ZefHeapTopSize()
{
    return ZefGetEngineHeap().TopSize();
}
size_t ZefHeapFreePoolBytes()
{
    return ZefGetEngineHeap().FreePoolBytes();
}
size_t ZefHeapLargestAvailableBlock()
{
    const size_t free = ZefHeapLargestFreeBlock();
    const size_t top = ZefHeapTopSize();
    return free > top ? free : top;
}
