#pragma once
// The read-ahead ring of a stream: fixed blocks of a file range read into a ring of destination
// slots by the streaming thread, taken in order by the stream and given back (in any order) when
// played. Requests are queued and read under the system's lock; the counts of the completed side
// cross threads under the ring's own lock.
#include "engine/sound/support/SoundStreamingService.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class SoundFile;

struct SoundRingBlock
{
    int64_t FileOffset = 0;
    int32_t Length = 0;
    uint8_t* Data = nullptr;
};

class SoundReadAheadRing : public SoundStreamReader
{
public:
    SoundReadAheadRing() = default;
    ~SoundReadAheadRing() override { Close(); }

    // Registers with the service; false (nothing kept) when the arrays cannot be had. An end of 0
    // means the file's size. destination holds count x block bytes.
    bool Open(SoundStreamingService* service, SoundFile* file, int64_t start, int64_t end, uint8_t* destination,
              int32_t count, int32_t block);
    void Close();

    // A file is open, something is left to request (or the ring loops) and a slot is free.
    bool HasFreeSlot();
    // Queues the next block (no more than what is left, from the start again past the end of a
    // looping ring) into the next slot.
    void RequestNext();
    // Restarts the requests at the start (looping).
    void Rewind() { m_next = m_start; }
    // A looping ring asks for its start again as soon as it has asked for its end, so the block
    // after the last is read ahead like any other.
    void SetLooping(bool on) { m_looping = on; }
    bool AtEnd() const { return m_next >= m_end; }
    // Reads the pending requests at the read index, adjacent ones in one read.
    void Service();
    // The oldest completed block not yet taken; false when none is.
    bool Take(SoundRingBlock* block);
    // Gives a taken block back by its data address; false when no slot holds it.
    bool Release(const uint8_t* data);

    int32_t PendingCount();
    int32_t AvailableCount();
    int32_t CompletedCount();
    int32_t BlockSize() const { return m_block; }
    int64_t Start() const { return m_start; }
    int64_t End() const { return m_end; }
    bool ReadFailed() const { return m_failed; }

    // SoundStreamReader: room to queue, or requests to read.
    bool HasRoom() override;
    bool ReadBlock() override;

private:
    struct Slot
    {
        int64_t FileOffset;
        int32_t Length;
        bool Released;
    };
    SoundStreamingService* m_service = nullptr;
    SoundFile* m_file = nullptr;
    uint8_t* m_destination = nullptr;
    Slot* m_slots = nullptr;
    int32_t m_count = 0;
    int32_t m_block = 0;
    int64_t m_start = 0;
    int64_t m_end = 0;
    int64_t m_next = 0;
    // Running counters (slot = counter mod count): requested, read, taken, given back.
    uint64_t m_requested = 0;
    uint64_t m_read = 0;
    uint64_t m_taken = 0;
    uint64_t m_released = 0;
    bool m_failed = false;
    std::atomic<bool> m_looping{false};
    std::mutex m_lock;
};
