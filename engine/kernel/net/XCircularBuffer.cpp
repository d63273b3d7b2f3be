/*
 * Stores bytes in a fixed ring: Write advances one index, Consume the other, and both wrap at the
 * block's end. Equal indexes mean empty, so one byte always stays unused to tell full from empty.
 */
#include "engine/kernel/net/XCircularBuffer.h"

#include <algorithm>
#include <cstring>

ZEF_IMPLEMENT_CLASS(XCircularBuffer, ZefNoParent)

XCircularBuffer::XCircularBuffer() : m_Block(kDefaultSize) {}

XCircularBuffer* XCircularBuffer::Create()
{
    return static_cast<XCircularBuffer*>(ZefCreateObject<XCircularBuffer>(sClass));
}

// Discards stored bytes and returns the previous usable capacity. A size of 8 holds 7 bytes; size
// 0 becomes 1, which holds none.
uint32_t XCircularBuffer::Reset(uint32_t size)
{
    const uint32_t old = m_Block.empty() ? 0 : uint32_t(m_Block.size()) - 1;
    m_Block.assign(std::max<uint32_t>(size, 1), 0);
    m_Read = m_Write = 0;
    return old;
}

uint32_t XCircularBuffer::GetStoredCount() const
{
    const uint32_t s = uint32_t(m_Block.size());
    // With size 8, read index 6 and write index 2, the stored count is 2 + 8 - 6 = 4.
    return m_Write >= m_Read ? m_Write - m_Read : m_Write + s - m_Read;
}

uint32_t XCircularBuffer::GetFreeSpace() const
{
    return uint32_t(m_Block.size()) - GetStoredCount() - 1;
}

// Stores what fits and returns E_OUTOFMEMORY if that is less than requested, so a caller must
// continue from the written count.
ZefResult XCircularBuffer::Write(const void* bytes, uint32_t length, uint32_t* written)
{
    const uint32_t n = std::min(length, GetFreeSpace());
    const auto* p = static_cast<const uint8_t*>(bytes);
    const uint32_t s = uint32_t(m_Block.size());
    if (n > 0) {
        const uint32_t first = std::min(n, s - m_Write);
        std::memcpy(m_Block.data() + m_Write, p, first);
        if (n > first)
            std::memcpy(m_Block.data(), p + first, n - first);
        m_Write = (m_Write + n) % s;
    }
    if (written)
        *written = n;
    return n == length ? S_OK : E_OUTOFMEMORY;
}

void XCircularBuffer::GetReadView(const uint8_t** first, uint32_t* firstLength, const uint8_t** second,
                                  uint32_t* secondLength) const
{
    const uint32_t stored = GetStoredCount();
    const uint32_t s = uint32_t(m_Block.size());
    // The first piece stops at the block's end; the second holds the wrapped remainder, possibly 0
    // bytes.
    const uint32_t a = std::min(stored, s - m_Read);
    *first = m_Block.data() + m_Read;
    *firstLength = a;
    *second = m_Block.data();
    *secondLength = stored - a;
}

int XCircularBuffer::Consume(uint32_t count)
{
    const uint32_t stored = GetStoredCount();
    const uint32_t n = std::min(count, stored);
    m_Read = (m_Read + n) % uint32_t(m_Block.size());
    return n < count ? 1 : 0;
}

// Returns 1 on a short read; without consume, the same bytes can be read again.
int XCircularBuffer::Read(void* buffer, uint32_t length, uint32_t* read, bool consume)
{
    const uint8_t* p1;
    const uint8_t* p2;
    uint32_t n1, n2;
    GetReadView(&p1, &n1, &p2, &n2);
    const uint32_t n = std::min(length, n1 + n2);
    auto* out = static_cast<uint8_t*>(buffer);
    const uint32_t a = std::min(n, n1);
    if (a)
        std::memcpy(out, p1, a);
    if (n > a)
        std::memcpy(out + a, p2, n - a);
    if (consume)
        Consume(n);
    if (read)
        *read = n;
    return n < length ? 1 : 0;
}
