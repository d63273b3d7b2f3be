/*
 * Sends datagrams and queues received ones together with their senders. Send, Broadcast and Listen
 * share one socket, made when first needed. Receiving works by polling: each packet method first
 * calls UpdateReceiveBuffer, which moves at most one datagram from the socket into m_Packets, and
 * then answers from the front of that queue. Nothing is taken in until Listen has succeeded.
 */
#include "engine/kernel/net/XUdpPacketPort.h"

#include "engine/runtime/base/ZefReportError.h"

ZEF_IMPLEMENT_CLASS(XUdpPacketPort, ZefNoParent)

XUdpPacketPort::XUdpPacketPort()
{
    m_Packets = XPacketBuffer::Create();
}

XUdpPacketPort::~XUdpPacketPort()
{
    PlatSocketClose(m_Socket);
}

XUdpPacketPort* XUdpPacketPort::Create()
{
    return static_cast<XUdpPacketPort*>(ZefCreateObject<XUdpPacketPort>(sClass));
}

bool XUdpPacketPort::CreateSocket()
{
    // An existing socket is kept, so datagrams sent after Listen leave from the port it bound.
    if (m_Socket != kPlatNoSocket)
        return true;
    m_Socket = PlatSocketCreateUdp(true);
    if (m_Socket == kPlatNoSocket) {
        ZefReportErrorF("XUdpPacketPort::CreateSocket - failed to create socket, error = %d\n", PlatSocketLastError());
        return false;
    }
    return true;
}

uint16_t XUdpPacketPort::GetLocalPort() const
{
    return m_Socket == kPlatNoSocket ? 0 : PlatSocketLocalPort(m_Socket);
}

ZefResult XUdpPacketPort::Send(const void* bytes, uint32_t length, const XIp4Address* address)
{
    // The answer is S_OK even when nothing could be sent, so callers cannot learn of a loss from
    // it.
    if (!address || (!bytes && length) || !CreateSocket())
        return S_OK;
    (void)PlatSocketSendTo(m_Socket, bytes, length, address->GetAddress(), address->GetPort());
    return S_OK;
}

ZefResult XUdpPacketPort::Broadcast(const void* bytes, uint32_t length, const XIp4Address* address)
{
    // Only the port of address is used; 0xFFFFFFFF is the broadcast address 255.255.255.255.
    if (!address || (!bytes && length) || !CreateSocket() ||
        PlatSocketSendTo(m_Socket, bytes, length, 0xFFFFFFFFu, address->GetPort()) < 0) {
        ZefReportErrorF("XUdpPacketPort::Broadcast - failed, err code = %d\n", PlatSocketLastError());
        return E_FAIL;
    }
    return S_OK;
}

ZefResult XUdpPacketPort::Listen(const XIp4Address* address)
{
    if (!address) {
        if (!m_Listening) {
            ZefReportError("XUdpPacketPort::Listen - address is NULL, but port is not already listening!\r\n");
            return E_FAIL;
        }
        // Packets already queued stay readable. The socket also served for sending, so the next
        // Send creates a new one.
        m_Address.Reset();
        PlatSocketClose(m_Socket);
        m_Socket = kPlatNoSocket;
        m_Listening = false;
        return S_OK;
    }
    m_Address = XIp4Address::Create();
    m_Address->Set(address->GetAddress(), address->GetPort());
    if (!CreateSocket())
        return E_FAIL;
    // Binds to every local address (0) and takes only the port from the argument; m_Address still
    // keeps both.
    if (!PlatSocketBind(m_Socket, 0, address->GetPort())) {
        ZefReportErrorF("XUdpPacketPort::Listen - bind failed (%d)\r\n", PlatSocketLastError());
        return E_FAIL;
    }
    m_Listening = true;
    return S_OK;
}

ZefResult XUdpPacketPort::UpdateReceiveBuffer()
{
    if (!m_Listening)
        return S_OK;
    if ((PlatSocketPoll(m_Socket, kPlatPollRead, 0) & kPlatPollRead) == 0)
        return S_OK;
    uint8_t bytes[kMaxDatagram];
    uint32_t from = 0;
    uint16_t port = 0;
    // Peeking leaves the datagram in the socket, so one that does not fit in m_Packets can wait
    // there.
    const long length = PlatSocketPeekFrom(m_Socket, bytes, sizeof(bytes), &from, &port);
    if (length < 0) {
        if (PlatSocketLastError() == kPlatSockWouldBlock)
            return S_OK;
        ZefReportErrorF("XUdpPacketPort::UpdateReceiveBuffer - receivefrom failed, error = %d\n",
                        PlatSocketLastError());
        return E_FAIL;
    }
    if (uint32_t(length) > kMaxDatagram) {
        // Left waiting it would stop every later datagram: drop it.
        PlatSocketDiscardDatagram(m_Socket);
        ++m_Dropped;
        ZefReportErrorF("XUdpPacketPort: dropped a datagram of %ld bytes (at most %u are taken)\n", length,
                        kMaxDatagram);
        return S_OK;
    }
    // Without room the datagram stays with the system, and a later call takes it once packets have
    // been dropped.
    if (uint32_t(length) > m_Packets->GetFreeSpace())
        return S_OK;
    ZefPtr<XIp4Address> sender;
    sender = XIp4Address::Create();
    sender->Set(from, port);
    // A full buffer drops the datagram, as the network itself may.
    (void)m_Packets->AddPacket(bytes, uint32_t(length), sender.Get());
    // The copy is queued by now; left in the socket, the same datagram would be queued again by
    // the next call.
    PlatSocketDiscardDatagram(m_Socket);
    return S_OK;
}

ZefResult XUdpPacketPort::GetReadView(const uint8_t** first, uint32_t* firstLength, const uint8_t** second,
                                      uint32_t* secondLength)
{
    if (ZefFailed(UpdateReceiveBuffer()))
        return E_FAIL;
    return m_Packets->GetReadView(first, firstLength, second, secondLength);
}

ZefResult XUdpPacketPort::ReadPacket(void* buffer, uint32_t length, uint32_t* read)
{
    if (ZefFailed(UpdateReceiveBuffer()))
        return E_FAIL;
    // The whole packet goes even when length is shorter, and its remaining bytes are lost.
    return m_Packets->ReadPacket(buffer, length, read, true);
}

ZefResult XUdpPacketPort::DropPacket()
{
    // With an empty queue, the packet dropped can be one that this very call took in.
    if (ZefFailed(UpdateReceiveBuffer()))
        return E_FAIL;
    return m_Packets->DropPacket();
}

ZefResult XUdpPacketPort::GetPacketLength(uint32_t* length)
{
    if (length)
        *length = 0;
    if (ZefFailed(UpdateReceiveBuffer()))
        return E_FAIL;
    // Zero stands both for no packet and for an empty datagram; GetPacketSender tells them apart
    // with S_FALSE.
    if (length)
        *length = m_Packets->GetPacketLength();
    return S_OK;
}

ZefResult XUdpPacketPort::GetPacketSender(XIp4Address** sender)
{
    if (sender)
        *sender = nullptr;
    if (ZefFailed(UpdateReceiveBuffer()))
        return E_FAIL;
    ZefObjectBase* object = m_Packets->GetPacketObject();
    if (!object)
        return S_FALSE;
    // The cast holds because UpdateReceiveBuffer stores an XIp4Address with each packet. No
    // reference is added, so a caller that needs the sender after the packet is dropped takes its
    // own.
    if (sender)
        *sender = static_cast<XIp4Address*>(object);
    return S_OK;
}
