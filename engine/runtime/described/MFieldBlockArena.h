#pragma once
// MFieldBlockArena: array blocks for one load, carved from a few chunks instead of one heap
// block each. A reader keeps one while it reads a file and hands it to the array fields it fills
// (XObjectInputStream::GetBlockArena).
//
// A carved block is freed and resized like any other: freeing one counts it off its chunk, and a
// resize past its capacity copies it out to a heap block (MFieldBlock::Grow always does). A chunk
// goes back to the heap when the arena has moved on from it (a new chunk, or the arena's end) and
// its last block is gone. So a block that outlives the rest of its file keeps at most one chunk
// (kChunkBytes) alive, never the file's whole memory.
//
//   MFieldBlockArena arena(bytesLeftInFile);
//   MFieldBlockChunk* chunk = nullptr;
//   void* storage = arena.Carve(bytes, &chunk);   // null: too large, take a heap block
//   ...
//   arena.Fill(storage, bytesFromFile, n);         // the block's elements, as the file has them
//   MFieldBlockArena::ReleaseCarved(chunk);       // as the block is freed (any thread)
//
// A load larger than the processor's last-level cache fills its larger blocks past the caches
// (ZefStreamingCopy): nobody reads them soon, and the objects of the load stay cached while it
// links them. The arena's end orders those stores before anything the reader does next. A load
// that fits in that cache writes through it: the lines it writes are often cached already (memory
// an earlier load freed), and a store past the caches always goes the whole way to memory.
#include "engine/runtime/memory/ZefAddressSanitizer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

#if ZEF_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

// The head of a chunk; blocks follow it. Counts the blocks carved from it that are still live,
// plus kOpenBias while the arena carves from it.
struct MFieldBlockChunk
{
    std::atomic<int64_t> Live;
    size_t Bytes;
};

class MFieldBlockArena
{
public:
    // A chunk's size at most, and so what one surviving block may keep alive.
    static constexpr size_t kChunkBytes = size_t(128) << 10;
    // The smallest chunk (a small file's whole arena).
    static constexpr size_t kMinChunkBytes = size_t(4) << 10;
    // Blocks larger than this take a heap block of their own, so a chunk's unused tail stays small.
    static constexpr size_t kMaxCarvedBytes = kChunkBytes / 16;
    static constexpr size_t kAlignment = 16;
    // Loads from StreamedLoadBytes() on fill their blocks of kMinStreamedBytes and more past the
    // caches; that is this size, or the last-level cache's where the system says it is larger.
    static constexpr uint64_t kStreamedLoadBytes = uint64_t(4) << 20;
    static constexpr size_t kMinStreamedBytes = 1024;
    // How far past the carved blocks the chunk's lines are asked for ahead of their writes.
    static constexpr size_t kWarmAheadBytes = 4096;

    // sizeHint: about how many bytes the blocks will take (the first chunk is no larger than it
    // needs to be for a small file).
    explicit MFieldBlockArena(uint64_t sizeHint);
    // Lets go of the current chunk; blocks carved from it stay valid, their streamed bytes
    // ordered before what follows.
    ~MFieldBlockArena();
    MFieldBlockArena(const MFieldBlockArena&) = delete;
    MFieldBlockArena& operator=(const MFieldBlockArena&) = delete;

    // Storage for a block of bytes (aligned to 16) and the chunk it was carved from; null when
    // the block is larger than kMaxCarvedBytes.
    void* Carve(size_t bytes, MFieldBlockChunk** chunk)
    {
        bytes = (bytes + kAlignment - 1) & ~(kAlignment - 1);
        if (bytes > m_left) [[unlikely]] {
            if (bytes > kMaxCarvedBytes || bytes == 0)
                return nullptr;
            StartChunk(bytes);
        }
        void* storage = m_next;
        m_next += bytes;
        m_left -= bytes;
        ++m_carved;
        *chunk = m_chunk;
        MarkCarved(storage, bytes);
        WarmAhead();
        return storage;
    }

    // Copies n bytes of a block's elements from where the file holds them (the ranges do not
    // overlap), past the caches when the load is large and the run long.
    void Fill(void* to, const void* from, size_t n);
    bool FillsPastCaches() const { return m_pastCaches; }
    static uint64_t StreamedLoadBytes();

    // A carved block of bytes is gone; the chunk goes with its last block once the arena has
    // moved on from it.
    static void ReleaseCarved(MFieldBlockChunk* chunk, void* storage, size_t bytes);

    // Chunks this arena has taken from the heap (tests).
    uint32_t GetChunkCount() const { return m_chunkCount; }
    // Chunks of every arena not yet given back to the heap (tests and leak checks).
    static int64_t GetLiveChunkCount();

private:
    static constexpr int64_t kOpenBias = int64_t(1) << 40;
    static constexpr uintptr_t kLineBytes = 64;

    // The blocks carved next are written at once (headers, then elements copied from the file),
    // and a load's chunks are seldom in the caches: the processor does not fetch lines ahead of
    // writes the way it does ahead of reads, so each write would wait on its line. The lines up
    // to kWarmAheadBytes past the last carved block are asked for, each line once.
    void WarmAhead()
    {
        const uintptr_t next = reinterpret_cast<uintptr_t>(m_next);
        const uintptr_t end = next + (m_left < kWarmAheadBytes ? m_left : kWarmAheadBytes);
        uintptr_t line = m_warmed > next ? m_warmed : next & ~(kLineBytes - 1);
        for (; line < end; line += kLineBytes)
            __builtin_prefetch(reinterpret_cast<const void*>(line), 1);
        m_warmed = line;
    }

    void StartChunk(size_t bytes);
    // Hands the current chunk over to its blocks.
    void CloseChunk();
    // A chunk's unused and freed bytes are poisoned for the address sanitizer, as the heap's are.
    static void MarkCarved([[maybe_unused]] void* storage, [[maybe_unused]] size_t bytes)
    {
#if ZEF_ADDRESS_SANITIZER
        ASAN_UNPOISON_MEMORY_REGION(storage, bytes);
#endif
    }

    MFieldBlockChunk* m_chunk = nullptr;
    uint8_t* m_next = nullptr;
    size_t m_left = 0;
    uintptr_t m_warmed = 0; // lines below this (in the current chunk, from m_next) were asked for
    int64_t m_carved = 0;   // blocks carved from the current chunk
    uint64_t m_sizeHint;
    uint32_t m_chunkCount = 0;
    bool m_pastCaches;
    bool m_streamed = false; // a Fill went past the caches
};
