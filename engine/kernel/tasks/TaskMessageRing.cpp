/*
 * Hands out aligned record space from one buffer by moving a write offset forward. Alloc stores
 * the block length in the four bytes before the record, and BlockLength reads it back to judge
 * whether a pointer starts a plausible block. Until Init has run, Alloc returns null and
 * BlockLength 0.
 */
#include "engine/kernel/tasks/TaskMessageRing.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/memory/ZefHeap.h"

#include <cstring>

TaskMessageRing::~TaskMessageRing()
{
    Free();
}

void TaskMessageRing::Init(uint32_t size)
{
    Free();
    size -= size % kAlignment;
    if (size < 2 * kHeaderSize)
        size = 2 * kHeaderSize;
    m_pBuffer = static_cast<uint8_t*>(ZefAllocAligned(size, kAlignment));
    std::memset(m_pBuffer, 0, size);
    m_Size = size;
    m_WriteOffset = 0;
}

void TaskMessageRing::Free()
{
    if (m_pBuffer)
        ZefFree(m_pBuffer);
    m_pBuffer = nullptr;
    m_Size = 0;
    m_WriteOffset = 0;
}

void* TaskMessageRing::Alloc(size_t size)
{
    if (!m_pBuffer) {
        ZefReportError("Message ring not initialised\n");
        return nullptr;
    }
    if (size > m_Size - kHeaderSize) {
        ZefReportErrorF("Message of %zu bytes does not fit the message ring of %u bytes\n", size, m_Size);
        return nullptr;
    }
    // The size is rounded up to 16 before the header is added, so a 20-byte record takes 32 + 16 =
    // 48 bytes. Because m_Size is a multiple of 16, the check above also covers the rounded size.
    uint32_t length = uint32_t((size + kAlignment - 1) / kAlignment * kAlignment) + kHeaderSize;
    if (m_Size - m_WriteOffset < length)
        m_WriteOffset = 0;
    uint8_t* block = m_pBuffer + m_WriteOffset;
    std::memcpy(block + kHeaderSize - sizeof(uint32_t), &length, sizeof length);
    m_WriteOffset += length;
    return block + kHeaderSize;
}

uint32_t TaskMessageRing::BlockLength(const void* record) const
{
    if (!m_pBuffer || !record)
        return 0;
    uintptr_t at = reinterpret_cast<uintptr_t>(record);
    uintptr_t start = reinterpret_cast<uintptr_t>(m_pBuffer);
    if (at < start + kHeaderSize || at >= start + m_Size || (at - start) % kAlignment != 0)
        return 0;
    uint32_t length;
    std::memcpy(&length, reinterpret_cast<const uint8_t*>(record) - sizeof(uint32_t), sizeof length);
    uintptr_t blockStart = at - kHeaderSize;
    // An aligned address can still lie inside a block, so the length read must also be plausible
    // and end within the buffer.
    if (length <= kHeaderSize || length % kAlignment != 0 || length > m_Size - (blockStart - start))
        return 0;
    return length;
}
