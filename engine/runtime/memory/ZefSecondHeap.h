#pragma once
// The second heap: a fixed block of memory handed over by the engine heap, with a placement
// policy of its own. Free blocks sit in a binary search tree ordered by size; large requests
// are cut from the end of the largest free block, small ones from the front of a block that
// is just big enough. The engine heap serves large requests from it while ZefUseSecondHeap
// is on, which keeps short-lived bulk data away from the long-lived blocks of the main heap.
#include "engine/runtime/base/ZefTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

class ZefSecondHeap
{
public:
    // Every block starts on a 16-byte boundary with an 8-byte header, so the memory handed
    // out sits 8 bytes past a 16-byte boundary: exactly where the engine heap puts its own
    // 8-byte tag in front of a 16-aligned payload.
    static constexpr size_t kHeaderBytes = 8;
    static constexpr size_t kGranule = 16;
    // Header plus the three tree links a free block carries.
    static constexpr size_t kMinBlockBytes = 32;
    // Start sentinel, end sentinel and one minimal free block.
    static constexpr size_t kMinHeapBytes = 2 * kGranule + kMinBlockBytes;
    // Sizes and back distances are 32-bit words.
    static constexpr size_t kMaxHeapBytes = size_t(1) << 30;
    // Requests above this are cut from the end of the largest block.
    static constexpr size_t kSmallRequestLimit = 255;

    ZefSecondHeap() = default;
    ZefSecondHeap(const ZefSecondHeap&) = delete;
    ZefSecondHeap& operator=(const ZefSecondHeap&) = delete;

    // Lays the heap out over `memory` (16-aligned, `size` bytes; the tail beyond a multiple
    // of 16 stays unused). The memory held before is forgotten: its owner gives it back
    // (read Base() first). Fails with E_INVALIDARG for misaligned, too small or too large memory.
    ZefResult Init(void* memory, size_t size);
    // Memory of at least n bytes (8 bytes past a 16-byte boundary), or null when no free
    // block is large enough or the heap is not set up.
    void* Alloc(size_t n);
    // Gives back memory from Alloc. A pointer that is not a block of this heap in use
    // is refused with E_INVALIDARG and changes nothing.
    ZefResult Free(void* memory);

    bool Contains(const void* p) const;
    void* Base() const { return m_base; }
    size_t Size() const { return m_size; }
    size_t BytesInUse() const;
    // Size (header included) of the largest free block, 0 when none.
    size_t LargestFreeBlock() const;
    size_t FreeBlockCount() const;
    // Walks every block and the tree; S_OK when tags, links and counters agree.
    ZefResult Verify() const;

private:
    uint8_t* AllocLocked(size_t blockBytes);
    void File(uint8_t* block);
    void Remove(uint8_t* block);
    void Replace(uint8_t* block, uint8_t* with);

    mutable std::mutex m_lock;
    uint8_t* m_base = nullptr;
    size_t m_size = 0;
    uint8_t* m_first = nullptr;
    uint8_t* m_root = nullptr;
    uint8_t* m_endSentinel = nullptr;
    size_t m_bytesInUse = 0;
    uint8_t* m_end = nullptr;
};

// While non-zero, the engine heap serves large requests from the second heap first.
extern std::atomic<uint8_t> ZefUseSecondHeap;
