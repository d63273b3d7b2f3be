#pragma once
// The byte ring from which message records are allocated. A block is a header holding the whole
// block's length followed by the record; when a block does not fit before the end the ring
// starts again at 0. Nothing tracks live records: a record stays valid until the ring has
// wrapped back over it, so callers use a record before they return to the task manager.
#include <cstddef>
#include <cstdint>

class TaskMessageRing
{
public:
    // Header in front of every record; its last 32 bits hold the block length. 16 bytes keep
    // every record on the engine's allocation alignment.
    static constexpr uint32_t kHeaderSize = 16;
    static constexpr uint32_t kAlignment = 16;

    TaskMessageRing() = default;
    ~TaskMessageRing();
    TaskMessageRing(const TaskMessageRing&) = delete;
    TaskMessageRing& operator=(const TaskMessageRing&) = delete;

    // Allocates the buffer (size rounded down to the alignment); write offset 0.
    void Init(uint32_t size);
    void Free();

    // Space for a record of size bytes, or null (with a log line) when the ring is missing or
    // the record could never fit in it.
    void* Alloc(size_t size);

    // Length of the block (header included) that holds record, or 0 when record is not the
    // start of a sound block of this ring.
    uint32_t BlockLength(const void* record) const;

    uint32_t GetSize() const { return m_Size; }
    uint32_t GetWriteOffset() const { return m_WriteOffset; }

private:
    uint8_t* m_pBuffer = nullptr;
    uint32_t m_WriteOffset = 0;
    uint32_t m_Size = 0;
};
