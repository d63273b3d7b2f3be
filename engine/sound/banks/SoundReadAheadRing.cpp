/*
 * Reads a file range ahead of its use into a ring of fixed-size destination slots. ReadBlock fills
 * the free slots with requests through RequestNext, Service reads one run of them, Take hands
 * completed blocks out in order and Release gives them back. Four running counters drive this and
 * keep released <= taken <= read <= requested, with at most m_count between the first and the
 * last. Open must succeed before blocks can flow, and Close frees only the slot array, not the
 * file or the destination.
 */
#include "engine/sound/banks/SoundReadAheadRing.h"

#include "engine/sound/support/SoundFile.h"
#include "engine/sound/support/SoundMemory.h"

bool SoundReadAheadRing::Open(SoundStreamingService* service, SoundFile* file, int64_t start, int64_t end,
                              uint8_t* destination, int32_t count, int32_t block)
{
    Close();
    if (!service || !file || !destination || count <= 0 || block <= 0 || start < 0)
        return false;
    if (end == 0)
        end = file->Size();
    if (end < start)
        return false;
    m_slots = static_cast<Slot*>(SoundAlloc(sizeof(Slot) * size_t(count)));
    if (!m_slots)
        return false;
    for (int32_t i = 0; i < count; ++i)
        m_slots[i] = Slot{0, 0, false};
    m_service = service;
    m_file = file;
    m_destination = destination;
    m_count = count;
    m_block = block;
    m_start = start;
    m_end = end;
    m_next = start;
    m_requested = m_read = m_taken = m_released = 0;
    m_failed = false;
    // Registering comes last because the service may use the ring from here on, and HasRoom and
    // ReadBlock need the fields above set.
    if (!service->Register(this)) {
        Close();
        return false;
    }
    return true;
}

void SoundReadAheadRing::Close()
{
    // Unregistering comes before the slots are freed, since ReadBlock works on them.
    if (m_service)
        m_service->Unregister(this);
    m_service = nullptr;
    SoundFree(m_slots);
    m_slots = nullptr;
    m_file = nullptr;
    m_count = 0;
}

bool SoundReadAheadRing::HasFreeSlot()
{
    // An empty range has nothing to loop over.
    if (!m_file || (m_next >= m_end && (!m_looping || m_end <= m_start)))
        return false;
    std::lock_guard<std::mutex> hold(m_lock);
    return m_requested - m_released < uint64_t(m_count);
}

void SoundReadAheadRing::RequestNext()
{
    if (!HasFreeSlot())
        return;
    if (m_next >= m_end)
        m_next = m_start; // a looping ring past its end
    int64_t left = m_end - m_next;
    // Only the last block of a range can be short: 10000 bytes in blocks of 4096 give 4096, 4096
    // and 1808.
    int32_t length = left < m_block ? int32_t(left) : m_block;
    Slot& slot = m_slots[m_requested % uint64_t(m_count)];
    slot = Slot{m_next, length, false};
    m_next += length;
    // The slot is filled in before the counter covers it, so Service finds only complete requests.
    std::lock_guard<std::mutex> hold(m_lock);
    ++m_requested;
}

void SoundReadAheadRing::Service()
{
    if (!m_file || m_failed)
        return;
    uint64_t first = m_read;
    uint64_t last = first;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_requested == first)
            return;
        // A run continues while the file range and the destination slots both continue, up to
        // the end of the slot array.
        last = first + 1;
        // With 4 slots, 2 blocks read and 6 requested, the run is requests 2 and 3; requests 4 and
        // 5 wrap to slots 0 and 1 and wait for the next call.
        while (last < m_requested && last % uint64_t(m_count) != 0) {
            const Slot& before = m_slots[(last - 1) % uint64_t(m_count)];
            const Slot& slot = m_slots[last % uint64_t(m_count)];
            if (before.Length != m_block || slot.FileOffset != before.FileOffset + before.Length)
                break;
            ++last;
        }
    }
    const Slot& head = m_slots[first % uint64_t(m_count)];
    int64_t bytes = 0;
    for (uint64_t i = first; i < last; ++i)
        bytes += m_slots[i % uint64_t(m_count)].Length;
    uint8_t* into = m_destination + size_t(first % uint64_t(m_count)) * size_t(m_block);
    if (!m_file->SeekTo(head.FileOffset) || !m_file->ReadExact(into, bytes)) {
        // A file that fails under a stream stays failed: the stream ends instead of retrying.
        m_failed = true;
        return;
    }
    // The file read above runs without m_lock, so Take and Release need not wait for it; m_read
    // moves only once the bytes are in place.
    std::lock_guard<std::mutex> hold(m_lock);
    m_read = last;
}

bool SoundReadAheadRing::Take(SoundRingBlock* block)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_taken == m_read)
        return false;
    const Slot& slot = m_slots[m_taken % uint64_t(m_count)];
    block->FileOffset = slot.FileOffset;
    block->Length = slot.Length;
    block->Data = m_destination + size_t(m_taken % uint64_t(m_count)) * size_t(m_block);
    ++m_taken;
    return true;
}

bool SoundReadAheadRing::Release(const uint8_t* data)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (uint64_t i = m_released; i < m_taken; ++i) {
        size_t slotIndex = size_t(i % uint64_t(m_count));
        if (m_destination + slotIndex * size_t(m_block) != data)
            continue;
        m_slots[slotIndex].Released = true;
        // Slots are reused in ring order, so one given back early waits for the older ones. With
        // blocks 5 and 6 taken, giving back 6 only marks it; giving back 5 then moves m_released
        // to 7.
        while (m_released < m_taken && m_slots[m_released % uint64_t(m_count)].Released) {
            m_slots[m_released % uint64_t(m_count)].Released = false;
            ++m_released;
        }
        return true;
    }
    return false;
}

int32_t SoundReadAheadRing::PendingCount()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return int32_t(m_requested - m_read);
}

int32_t SoundReadAheadRing::AvailableCount()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return int32_t(m_read - m_taken);
}

// Counts taken blocks until they are given back, unlike AvailableCount: with 8 read, 6 taken and 5
// released this gives 3, the other 2.
int32_t SoundReadAheadRing::CompletedCount()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return int32_t(m_read - m_released);
}

bool SoundReadAheadRing::HasRoom()
{
    return !m_failed && (HasFreeSlot() || PendingCount() > 0);
}

bool SoundReadAheadRing::ReadBlock()
{
    while (HasFreeSlot())
        RequestNext();
    Service();
    return HasRoom();
}
