/*
 * Serves small blocks from free lists and larger ones straight from the backing hooks. Allocate
 * picks a pool by size and Grow refills an empty one with a chunk of ten blocks. The header before
 * each block names its pool, which is how Free knows where the block goes back. One lock guards
 * the lists, and the two hook functions at the end route the sound system's allocations to a
 * shared instance.
 */
#include "engine/sound/support/SoundBlockPools.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr int64_t kSoundPoolBlockSizes[SoundBlockPools::kPoolCount] = {0, 4, 12, 28, 60, 124, 252, 508, 1020, -1};
constexpr size_t kSoundPoolHeader = 16;

// A free block holds the free-list link, so even the pool of empty blocks gives each 16 bytes.
size_t SoundPoolStride(int32_t pool)
{
    // Rounds the payload up to 16: pool 3 (28 bytes) gets 32 and a stride of 48, while pool 0 gets
    // the minimum of 16 and a stride of 32.
    size_t payload = (size_t(kSoundPoolBlockSizes[pool]) + 15) & ~size_t(15);
    return kSoundPoolHeader + (payload < 16 ? 16 : payload);
}
} // namespace

struct SoundBlockPools::FreeBlock
{
    FreeBlock* Next;
};
struct SoundBlockPools::Chunk
{
    Chunk* Next;
    // Brings the chunk head to 16 bytes with 8-byte pointers, so the blocks after it stay aligned.
    uint8_t Pad[8];
};
SoundBlockPools::SoundBlockPools(SoundAllocateFn backingAllocate, SoundFreeFn backingFree)
    : m_allocate(backingAllocate), m_free(backingFree)
{
}

SoundBlockPools::~SoundBlockPools()
{
    // Frees whole chunks, so blocks still in use from the fixed pools become invalid. Blocks of
    // the last pool are on no list here and must be freed by their holders first.
    for (Pool& pool : m_pools) {
        while (Chunk* chunk = pool.Chunks) {
            pool.Chunks = chunk->Next;
            m_free(chunk);
        }
        pool.FreeList = nullptr;
    }
}

int32_t SoundBlockPools::PoolFor(size_t size)
{
    // A request of 13 bytes goes to pool 3 (28), 1020 to pool 8, and 1021 to the last pool.
    for (int32_t pool = 0; pool < kPoolCount - 1; ++pool)
        if (size_t(kSoundPoolBlockSizes[pool]) >= size)
            return pool;
    return kPoolCount - 1;
}

int64_t SoundBlockPools::BlockSize(int32_t pool)
{
    return pool >= 0 && pool < kPoolCount ? kSoundPoolBlockSizes[pool] : 0;
}

int32_t SoundBlockPools::PoolOf(const void* block)
{
    int32_t pool;
    std::memcpy(&pool, static_cast<const uint8_t*>(block) - kSoundPoolHeader, sizeof pool);
    return pool;
}

int32_t SoundBlockPools::ChunkCount(int32_t pool) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return pool >= 0 && pool < kPoolCount - 1 ? m_pools[pool].ChunkCount : 0;
}

bool SoundBlockPools::Grow(int32_t pool)
{
    size_t stride = SoundPoolStride(pool);
    auto* chunk = static_cast<Chunk*>(m_allocate(sizeof(Chunk) + stride * kBlocksPerChunk));
    if (!chunk)
        return false;
    Pool& p = m_pools[pool];
    chunk->Next = p.Chunks;
    p.Chunks = chunk;
    ++p.ChunkCount;
    uint8_t* first = reinterpret_cast<uint8_t*>(chunk + 1);
    // Pushed from last to first, so the list hands blocks out in rising address order. The pool
    // number written here stays in place for the life of the chunk.
    for (int32_t i = kBlocksPerChunk - 1; i >= 0; --i) {
        uint8_t* header = first + size_t(i) * stride;
        std::memcpy(header, &pool, sizeof pool);
        auto* block = reinterpret_cast<FreeBlock*>(header + kSoundPoolHeader);
        block->Next = p.FreeList;
        p.FreeList = block;
    }
    return true;
}

// The caller holds the lock.
void* SoundBlockPools::AllocateFrom(int32_t pool, size_t size)
{
    if (pool == kPoolCount - 1) {
        // Without this check, adding the header could wrap round to a tiny allocation.
        if (size > SIZE_MAX - kSoundPoolHeader)
            return nullptr;
        auto* header = static_cast<uint8_t*>(m_allocate(size + kSoundPoolHeader));
        if (!header)
            return nullptr;
        std::memcpy(header, &pool, sizeof pool);
        return header + kSoundPoolHeader;
    }
    Pool& p = m_pools[pool];
    if (!p.FreeList && !Grow(pool))
        return nullptr;
    FreeBlock* block = p.FreeList;
    p.FreeList = block->Next;
    return block;
}

void* SoundBlockPools::Allocate(size_t size)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // A block borrowed from a larger pool carries that pool's number, so Free returns it there and
    // not to the pool its size would suggest.
    for (int32_t pool = PoolFor(size); pool < kPoolCount; ++pool)
        if (void* block = AllocateFrom(pool, size))
            return block;
    return nullptr;
}

void SoundBlockPools::Free(void* block)
{
    if (!block)
        return;
    int32_t pool = PoolOf(block);
    std::lock_guard<std::mutex> hold(m_lock);
    if (pool == kPoolCount - 1) {
        m_free(static_cast<uint8_t*>(block) - kSoundPoolHeader);
        return;
    }
    auto* free = static_cast<FreeBlock*>(block);
    free->Next = m_pools[pool].FreeList;
    m_pools[pool].FreeList = free;
}

namespace {
// Made on first install and never destroyed: blocks from it may be freed during the program's exit.
SoundBlockPools* g_soundObjectPools = nullptr;

void* SoundPooledAllocate(size_t size)
{
    return g_soundObjectPools->Allocate(size);
}
void SoundPooledFree(void* block)
{
    g_soundObjectPools->Free(block);
}
} // namespace

void SoundBlockPools::InstallAsObjectAllocator(SoundAllocateFn backingAllocate, SoundFreeFn backingFree)
{
    // The backing hooks of the first call stay in use; later calls just install the pooled
    // functions again.
    if (!g_soundObjectPools) {
        g_soundObjectPools = new SoundBlockPools(backingAllocate ? backingAllocate : &std::malloc,
                                                 backingFree ? backingFree : &std::free);
    }
    SoundSetAllocator(&SoundPooledAllocate, &SoundPooledFree);
}
