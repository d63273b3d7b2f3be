#pragma once
// The engine heap's entry points. Failure is fatal, never null; every block is aligned to
// 16 bytes.
//
// What goes through them: objects of registered classes and the core, XString texts, reference
// arrays, dynamic field blocks, the buffers of memory, buffered and text streams, the zip
// reader's inflater and input buffer, the kernel's message rings, relayed messages and message
// names, data resources, instance-tracking records, and every Lua state (through the script
// context's allocator), and the sound runtime's objects and device blocks (the audio manager
// gives the runtime ZefAllocCallback and ZefFreeCallback as its hooks). What does not: plain new
// and delete and the standard containers (std::vector, std::string, std::map and the rest) use
// the C++ default allocator, that is the C heap; so do expat's parsers (created with its default memory functions) and
// the C library's own buffers; SDL, OpenGL and the drivers keep their own.
//
// Builds with ZEF_SYSTEM_HEAP=1 (the sanitizer build) route the entry points to the C heap
// so the sanitizers see every block; the engine heap itself is ZefEngineHeap.
#include <cstddef>
#include <cstdint>

void* ZefAlloc(size_t size);
void* ZefAllocAligned(size_t size, size_t alignment);
void* ZefRealloc(void* block, size_t size);
void ZefFree(void* block);
// Same as ZefFree; the entry used when objects are destroyed.
void ZefDelete(void* block);

// Allocation hooks for outside libraries that take plain C function pointers.
extern "C" void* ZefAllocCallback(size_t size);
extern "C" void ZefFreeCallback(void* block);

struct ZefHeapStatistics
{
    int64_t reservedBytes;        // taken from the system for the heap's region
    int64_t freeBytes;            // free large-block payload, spare pool pages and free pool slots
    int64_t liveAllocations;      // as of the last frame roll
    int64_t allocationsLastFrame; // allocations during the last frame
    int64_t freesLastFrame;       // frees during the last frame
    int64_t runningAllocations;   // allocations since the last frame roll
    int64_t runningFrees;         // frees since the last frame roll
};

// A snapshot of the counters, taken under the heap's lock.
ZefHeapStatistics ZefHeapStats();
// Once per frame: folds the running counters into the live count and the last-frame counters.
void ZefHeapRollFrame();
// Gives the large blocks the calling thread keeps for reuse back to the heap, so that a long run
// of large allocations that follows is carved from the heap's free space in address order, not
// taken from the cache in the order its blocks were freed.
void ZefHeapGiveBackCachedLarge();
// Size of the largest block in the highest non-empty bin (0 when every bin is empty).
size_t ZefHeapLargestFreeBlock();
// Size of the top block, the free space at the high end of the region.
size_t ZefHeapTopSize();
// Bytes in the free slots of pool pages in use.
size_t ZefHeapFreePoolBytes();
// The largest block the heap could give now (the larger of the largest free block and the top
// block). The heap ends the program when it cannot give a block, so code that asks for sizes
// taken from outside data checks them against this first.
size_t ZefHeapLargestAvailableBlock();

// Reasons of the fatal report.
enum ZefHeapFailure : int
{
    kZefHeapOutOfMemory = 0,
    kZefHeapMemoryCollision = 1,
    kZefHeapInvalidPointer = 2,
    kZefHeapInvalidAlignment = 3,
    kZefHeapTopUsedUp = 4,
};

// The reason text for a failure code ("Out of memory" for unknown codes).
const char* ZefOutOfMemoryReason(int reason);
// Formats the fatal report into buffer (always terminated when capacity > 0); returns its length.
size_t ZefFormatOutOfMemory(char* buffer, size_t capacity, int reason);
// Writes the fatal report to stderr and ends the program.
[[noreturn]] void ZefOutOfMemory(int reason);
