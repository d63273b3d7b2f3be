#pragma once
// XUdpPacketPort: sends datagrams and, while listening, queues received ones with their
// senders. Polled: each query takes in at most one waiting datagram, never waiting.
// A datagram longer than kMaxDatagram is dropped (so it cannot block the port); one that does
// not fit the queue's free space waits in the socket until the owner has read enough.
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XPacketBuffer.h"
#include "engine/platform/net/PlatSocket.h"
#include "engine/runtime/object/ZefPtr.h"

class XUdpPacketPort : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XUdpPacketPort, ZefNoParent, "{77c41f90-e3af-42b3-826c-7dd5404d6b88}")
public:
    static constexpr uint32_t kMaxDatagram = 1024;

    XUdpPacketPort();
    ~XUdpPacketPort() override;
    static XUdpPacketPort* Create();

    // One datagram to the address and port (the socket is made on first use); answers 0.
    virtual ZefResult Send(const void* bytes, uint32_t length, const XIp4Address* address);
    // One datagram to 255.255.255.255 on the address's port.
    virtual ZefResult Broadcast(const void* bytes, uint32_t length, const XIp4Address* address);
    // Binds any local address on the address's port and starts queueing; null stops listening.
    virtual ZefResult Listen(const XIp4Address* address);
    virtual ZefResult GetReadView(const uint8_t** first, uint32_t* firstLength, const uint8_t** second,
                                  uint32_t* secondLength);
    virtual ZefResult ReadPacket(void* buffer, uint32_t length, uint32_t* read);
    virtual ZefResult DropPacket();
    // The first datagram's length (0 when none); E_FAIL when taking one in failed.
    virtual ZefResult GetPacketLength(uint32_t* length);
    // The first datagram's sender (no reference added); 1 when there is none.
    virtual ZefResult GetPacketSender(XIp4Address** sender);

    bool IsListening() const { return m_Listening; }
    uint16_t GetLocalPort() const;
    uint32_t GetDroppedCount() const { return m_Dropped; }

private:
    bool CreateSocket();
    ZefResult UpdateReceiveBuffer();

    PlatSocketHandle m_Socket = kPlatNoSocket;
    bool m_Listening = false;
    ZefPtr<XPacketBuffer> m_Packets;
    ZefPtr<XIp4Address> m_Address;
    uint32_t m_Dropped = 0;
};
