#pragma once
// The pooled allocator that serves as the object hooks when the system is built without them: nine
// pools of fixed block sizes (0, 4, 12, 28, 60, 124, 252, 508 and 1020 bytes) grown ten blocks at a
// time, and a tenth pool that takes each larger block from the backing hooks. Each block is
// preceded by a header naming its pool; here the header is 16 bytes (not a word) so every block
// keeps the 16-byte alignment of this platform.
#include "engine/sound/support/SoundMemory.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

class SoundBlockPools
{
public:
    static constexpr int32_t kPoolCount = 10;
    static constexpr int32_t kBlocksPerChunk = 10;

    SoundBlockPools(SoundAllocateFn backingAllocate, SoundFreeFn backingFree);
    ~SoundBlockPools();
    SoundBlockPools(const SoundBlockPools&) = delete;
    SoundBlockPools& operator=(const SoundBlockPools&) = delete;

    // The first pool whose block size holds size, the next larger ones when it fails; none when
    // no pool can serve it.
    void* Allocate(size_t size);
    void Free(void* block);

    // The pool a request of size bytes goes to first, and a pool's block size (-1: unlimited).
    static int32_t PoolFor(size_t size);
    static int64_t BlockSize(int32_t pool);
    // The pool a block handed out by Allocate came from.
    static int32_t PoolOf(const void* block);
    // Chunks taken from the backing hooks for a fixed pool so far.
    int32_t ChunkCount(int32_t pool) const;

    // Makes a process-wide pool set over the backing hooks the object hooks (SoundSetAllocator).
    static void InstallAsObjectAllocator(SoundAllocateFn backingAllocate, SoundFreeFn backingFree);

private:
    struct FreeBlock;
    struct Chunk;
    struct Pool
    {
        FreeBlock* FreeList = nullptr;
        Chunk* Chunks = nullptr;
        int32_t ChunkCount = 0;
    };
    void* AllocateFrom(int32_t pool, size_t size);
    bool Grow(int32_t pool);

    SoundAllocateFn m_allocate;
    SoundFreeFn m_free;
    Pool m_pools[kPoolCount - 1];
    mutable std::mutex m_lock;
};
