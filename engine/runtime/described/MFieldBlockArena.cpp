/*
 * Manages the heap chunks behind an arena's carving and chooses how element bytes are copied into
 * them. StartChunk closes the previous chunk before taking another, so an arena carves from one at
 * a time. Carving counts blocks in a plain member, while releases on any thread lower the chunk's
 * atomic count; CloseChunk reconciles the two. Whichever of CloseChunk and ReleaseCarved brings
 * that count to zero frees the chunk.
 */
#include "engine/runtime/described/MFieldBlockArena.h"

#include "engine/runtime/memory/ZefHeap.h"
#include "engine/runtime/memory/ZefStreamingCopy.h"

#include <cstring>

#include <new>

namespace {

std::atomic<int64_t> g_liveArenaChunks{0};

constexpr size_t kChunkHeadBytes =
    (sizeof(MFieldBlockChunk) + MFieldBlockArena::kAlignment - 1) & ~(MFieldBlockArena::kAlignment - 1);

void PoisonArenaBytes([[maybe_unused]] void* bytes, [[maybe_unused]] size_t size)
{
#if ZEF_ADDRESS_SANITIZER
    ASAN_POISON_MEMORY_REGION(bytes, size);
#endif
}

void FreeArenaChunk(MFieldBlockChunk* chunk)
{
#if ZEF_ADDRESS_SANITIZER
    ASAN_UNPOISON_MEMORY_REGION(chunk, chunk->Bytes);
#endif
    chunk->~MFieldBlockChunk();
    ZefFree(chunk);
    g_liveArenaChunks.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace

int64_t MFieldBlockArena::GetLiveChunkCount()
{
    return g_liveArenaChunks.load(std::memory_order_relaxed);
}

uint64_t MFieldBlockArena::StreamedLoadBytes()
{
    const uint64_t cache = ZefLastLevelCacheBytes();
    return cache > kStreamedLoadBytes ? cache : kStreamedLoadBytes;
}

MFieldBlockArena::MFieldBlockArena(uint64_t sizeHint)
    : m_sizeHint(sizeHint), m_pastCaches(sizeHint >= StreamedLoadBytes())
{
}

MFieldBlockArena::~MFieldBlockArena()
{
    if (m_streamed)
        ZefStreamingCopyFence();
    CloseChunk();
}

void MFieldBlockArena::Fill(void* to, const void* from, size_t n)
{
    if (n >= kMinStreamedBytes && FillsPastCaches()) {
        ZefStreamingCopy(to, from, n);
        m_streamed = true;
        return;
    }
    std::memcpy(to, from, n);
}

void MFieldBlockArena::StartChunk(size_t bytes)
{
    CloseChunk();
    // The first chunk of a small file is as small as the file; later ones are full size.
    size_t size = kChunkBytes;
    // A hint of 10000 with a 16-byte head gives a chunk of 10016 bytes; a hint of 1000 gives
    // kMinChunkBytes.
    if (m_chunkCount == 0 && m_sizeHint + kChunkHeadBytes < size)
        size = m_sizeHint + kChunkHeadBytes < kMinChunkBytes ? kMinChunkBytes : size_t(m_sizeHint) + kChunkHeadBytes;
    // A small hint may not cover the block that asked: 6000 bytes do not fit a 4096-byte chunk, so
    // it grows to 6016.
    if (size < kChunkHeadBytes + bytes)
        size = kChunkHeadBytes + bytes;
    size = (size + kAlignment - 1) & ~(kAlignment - 1);
    void* memory = ZefAlloc(size); // every heap block is aligned to 16
    m_chunk = new (memory) MFieldBlockChunk{{kOpenBias}, size};
    m_next = static_cast<uint8_t*>(memory) + kChunkHeadBytes;
    m_left = size - kChunkHeadBytes;
    // The new chunk may lie at a lower address; a stale mark would make WarmAhead skip its lines.
    m_warmed = 0;
    m_carved = 0;
    ++m_chunkCount;
    g_liveArenaChunks.fetch_add(1, std::memory_order_relaxed);
    PoisonArenaBytes(m_next, m_left);
}

void MFieldBlockArena::CloseChunk()
{
    MFieldBlockChunk* chunk = m_chunk;
    if (chunk == nullptr)
        return;
    m_chunk = nullptr;
    m_next = nullptr;
    m_left = 0;
    // The arena's hold becomes the count of its blocks; when they are all gone already, so is
    // the chunk.
    int64_t change = m_carved - kOpenBias;
    // With 5 blocks carved and 2 released, Live is kOpenBias - 2; adding 5 - kOpenBias leaves 3.
    // The bias keeps earlier releases from reaching zero.
    if (chunk->Live.fetch_add(change, std::memory_order_acq_rel) + change == 0)
        FreeArenaChunk(chunk);
}

void MFieldBlockArena::ReleaseCarved(MFieldBlockChunk* chunk, void* storage, size_t bytes)
{
    // Poisoned before the count drops: afterwards another thread may free the chunk.
    PoisonArenaBytes(storage, (bytes + kAlignment - 1) & ~(kAlignment - 1));
    if (chunk->Live.fetch_sub(1, std::memory_order_acq_rel) == 1)
        FreeArenaChunk(chunk);
}
