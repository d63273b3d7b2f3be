#pragma once
// ZefArena: a private region for one client's blocks (the Lua heap of a script context) with
// allocation that depends on nothing but the client's own requests. The region starts on a
// 4 GiB boundary, and blocks are handed out from per-size free lists and a bump pointer, so the
// same sequence of requests yields the same addresses modulo 2^32 in every run and on every
// machine. Code that hashes addresses by their low 32 bits (Lua's tables do) then iterates in
// the same order everywhere.
//
// Frees and resizes name the block's current size, as Lua's allocator interface does; blocks
// carry no header. Single-threaded; the region goes back to the system with the arena.
//
//   ZefArena arena(size_t(256) << 20);
//   void* p = arena.Allocate(100);
//   p = arena.Resize(p, 100, 300);
//   arena.Free(p, 300);
#include <cstddef>
#include <cstdint>

class ZefArena
{
public:
    static constexpr size_t kAlignment = 16;
    // The region's start is a multiple of this.
    static constexpr uint64_t kRegionAlignment = uint64_t(1) << 32;
    // Sizes up to this are rounded to 16 bytes; above, to powers of two.
    static constexpr size_t kSmallLimit = 1024;

    // Reserves the region (pages are backed as they are first touched); IsValid tells whether
    // the system gave it.
    explicit ZefArena(size_t regionBytes);
    ~ZefArena();
    ZefArena(const ZefArena&) = delete;
    ZefArena& operator=(const ZefArena&) = delete;

    bool IsValid() const { return m_region != nullptr; }
    // Null when the region has no room (or size is 0).
    void* Allocate(size_t size);
    void Free(void* block, size_t size);
    // Keeps the block when its size class does not change; null (the block untouched) when
    // there is no room.
    void* Resize(void* block, size_t oldSize, size_t newSize);

    // Offset of a block from the region's start.
    size_t OffsetOf(const void* block) const { return size_t(static_cast<const uint8_t*>(block) - m_region); }
    const uint8_t* GetRegion() const { return m_region; }
    size_t GetRegionBytes() const { return m_regionBytes; }
    // Bytes between the start and the bump pointer.
    size_t GetUsedExtent() const { return m_bump; }

    // The size class of a request and the bytes a block of that class takes.
    static int ClassOf(size_t size);
    static size_t ClassBytes(int sizeClass);

private:
    static constexpr int kSmallClasses = int(kSmallLimit / kAlignment);
    static constexpr int kClassCount = kSmallClasses + 64;

    uint8_t* m_region = nullptr;
    size_t m_regionBytes = 0;
    size_t m_bump = 0;
    void* m_free[kClassCount] = {}; // each free block holds the next one in its first word
};
