#pragma once
// The engine heap: every allocation of the engine, the game, the standard containers and
// the script engine goes through these entry points. Failure is fatal, never null.
#include <cstddef>
#include <cstdint>

void* ZefAlloc(size_t size);
void* ZefAllocAligned(size_t size, size_t alignment);
void* ZefRealloc(void* block, size_t size);
void ZefFree(void* block);
// Same as ZefFree; the entry used when objects are destroyed.
void ZefDelete(void* block);
