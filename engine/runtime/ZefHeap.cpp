// Placeholder over the C heap until the engine heap lands.
#include "engine/runtime/ZefHeap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Never returns null: a failed allocation ends the process.
static void* CheckedAlloc(size_t size, size_t alignment)
{
    if (alignment < 16)
        alignment = 16;
    // aligned_alloc wants a multiple of the alignment: 20 bytes at 16 become 32. A size of 0 still
    // gets one alignment unit.
    size_t rounded = (size + alignment - 1) / alignment * alignment;
    void* p = aligned_alloc(alignment, rounded ? rounded : alignment);
    if (!p) {
        fprintf(stderr, "Out of memory becase 'Out of memory'\n");
        abort();
    }
    return p;
}

void* ZefAlloc(size_t size) { return CheckedAlloc(size, 16); }
void* ZefAllocAligned(size_t size, size_t alignment) { return CheckedAlloc(size, alignment); }
void* ZefRealloc(void* block, size_t size)
{
    if (!block)
        return ZefAlloc(size);
    // Handled apart because realloc may return null for size 0, which the test below would take
    // for lack of memory.
    if (size == 0) {
        free(block);
        return nullptr;
    }
    void* p = realloc(block, size);
    if (!p) {
        fprintf(stderr, "Out of memory becase 'Out of memory'\n");
        abort();
    }
    return p;
}
void ZefFree(void* block) { free(block); }
// Frees the memory only; no destructor runs.
void ZefDelete(void* block) { free(block); }
