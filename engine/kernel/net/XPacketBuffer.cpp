/*
 * Keeps packets first in, first out, in three stores that move together: the bytes back to back in
 * the ring, and one entry per packet in the length and the object queue. AddPacket appends to all
 * three and DropPacket takes from the front of all three, so the front length marks where the
 * first packet ends in the ring.
 */
#include "engine/kernel/net/XPacketBuffer.h"

#include <algorithm>

ZEF_IMPLEMENT_CLASS(XPacketBuffer, ZefNoParent)

XPacketBuffer::XPacketBuffer()
{
    m_Buffer = XCircularBuffer::Create();
}

XPacketBuffer* XPacketBuffer::Create()
{
    return static_cast<XPacketBuffer*>(ZefCreateObject<XPacketBuffer>(sClass));
}

void XPacketBuffer::Reset()
{
    m_Buffer->Reset(m_Buffer->GetSize());
    m_Lengths.clear();
    m_Objects.clear();
}

ZefResult XPacketBuffer::GetReadView(const uint8_t** first, uint32_t* firstLength, const uint8_t** second,
                                     uint32_t* secondLength)
{
    m_Buffer->GetReadView(first, firstLength, second, secondLength);
    // The ring's view covers all stored packets, so it is cut to the first: with a length of 10,
    // pieces of 6 and 20 become 6 and 4.
    const uint32_t length = GetPacketLength();
    *firstLength = std::min(*firstLength, length);
    *secondLength = std::min(*secondLength, length - *firstLength);
    return m_Lengths.empty() ? E_FAIL : S_OK;
}

ZefResult XPacketBuffer::DropPacket()
{
    if (m_Lengths.empty())
        return E_FAIL;
    m_Buffer->Consume(m_Lengths.front());
    m_Lengths.pop_front();
    m_Objects.pop_front();
    return S_OK;
}

ZefResult XPacketBuffer::ReadPacket(void* buffer, uint32_t length, uint32_t* read, bool consume)
{
    if (read)
        *read = 0;
    if (m_Lengths.empty())
        return E_FAIL;
    // Read without consuming, because a short buffer would leave the packet's tail in the ring;
    // DropPacket removes the full length.
    m_Buffer->Read(buffer, std::min(length, m_Lengths.front()), read, false);
    if (consume)
        (void)DropPacket(); // there is a packet: it was just read
    return S_OK;
}

uint32_t XPacketBuffer::GetPacketLength() const
{
    return m_Lengths.empty() ? 0 : m_Lengths.front();
}

uint32_t XPacketBuffer::GetFreeSpace() const
{
    return m_Buffer->GetFreeSpace();
}

ZefResult XPacketBuffer::AddPacket(const void* bytes, uint32_t length, ZefObjectBase* object)
{
    if (GetFreeSpace() < length)
        return E_FAIL;
    m_Lengths.push_back(length);
    m_Objects.emplace_back();
    m_Objects.back() = object;
    (void)m_Buffer->Write(bytes, length, nullptr); // the room was checked above
    return S_OK;
}

ZefObjectBase* XPacketBuffer::GetPacketObject() const
{
    return m_Objects.empty() ? nullptr : m_Objects.front().Get();
}
