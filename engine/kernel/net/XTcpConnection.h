#pragma once
// XTcpConnection: a TCP connection that is also a byte stream. Non-blocking and polled: callers
// ask for the state or for data once per frame and every look uses a zero time-out.
//
//   disconnected -> Connect -> connecting -> (writable) connected -> Disconnect or peer close
//   -> closing -> disconnected;  disconnected -> Listen -> listening; Accept yields new
//   connected connections.
#include "engine/kernel/net/XCircularBuffer.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/object/ZefPtr.h"

#include <string>
#include <vector>

class XTcpConnection : public ZefObjectBase, public XStream
{
    ZEF_DECLARE_CLASS(XTcpConnection, ZefNoParent, "{4fae79cf-45d0-46ad-beb6-32f659afa6d6}")
    ZEF_DECLARE_INTERFACES()
public:
    enum State : int
    {
        kConnected = 0,
        kListening = 1,
        kDisconnected = 2,
        kConnecting = 3,
        kClosing = 4, // the sending side is shut; waiting for the peer to close
    };
    static constexpr uint32_t kReceiveStep = 1024;

    XTcpConnection();
    ~XTcpConnection() override;
    static XTcpConnection* Create();

    // Only while connected: takes in waiting bytes and reads (consuming) from the receive buffer.
    ZefResult Read(void* buffer, uint32_t length, uint32_t* read) override;
    // Send: only while connected; a failure disconnects.
    ZefResult Write(const void* buffer, uint32_t length, uint32_t* written) override;
    ZefResult Seek(int64_t offset, uint32_t origin, uint64_t* oldPosition) override;
    ZefResult SetSize(uint64_t length) override;
    // While connected: the bytes waiting, the peer as "a.b.c.d:port", kind 2.
    ZefResult Stat(XStreamStat* stat) override;

    virtual ZefResult Connect(const XUnknown* address);
    virtual ZefResult Disconnect();
    // Listens on the address (0.0.0.0 = every local address) and its port; port 0 takes a free
    // one (GetLocalPort).
    virtual ZefResult Listen(const XUnknown* address);
    // A new connected connection (held by one reference the caller takes over), or E_FAIL with
    // null when none is waiting.
    virtual ZefResult Accept(XTcpConnection** connection);
    virtual int GetState();
    virtual ZefResult GetReadView(const uint8_t** first, uint32_t* firstLength, const uint8_t** second,
                                  uint32_t* secondLength);
    virtual int Consume(uint32_t count);
    virtual uint32_t GetReceivedCount();
    // Length-prefixed packets: a 32-bit little-endian length, then that many bytes.
    virtual bool HasPacket(uint32_t* length);
    virtual uint32_t GetBytesSent() const { return m_BytesSent; }
    virtual uint32_t GetBytesReceived() const { return m_BytesReceived; }
    virtual void ResetByteCounts();
    static uint32_t GetTotalBytesSent();
    static uint32_t GetTotalBytesReceived();
    static void ResetTotalByteCounts();

    // The address given to the connection; Send-side helpers for callers that only have text.
    XIp4Address* GetPeerAddress() const { return m_Peer.Get(); }
    uint16_t GetLocalPort() const;
    XCircularBuffer* GetReceiveBuffer() const { return m_Receive.Get(); }

private:
    void CloseSocket();
    void ReceiveStep();
    // The address object behind an interface, or null.
    static const XIp4Address* AsIp4(const XUnknown* address);

    ZefPtr<XIp4Address> m_Peer;
    ZefPtr<XCircularBuffer> m_Receive;
    int m_State = kDisconnected;
    // The platform socket handle (PlatSocketHandle, an int); kept as a plain int so that game code
    // above the kernel can hold connections without seeing the platform layer.
    int m_Socket = -1;
    uint32_t m_BytesSent = 0;
    uint32_t m_BytesReceived = 0;
};

// The engine's name of a socket error code ("WSAEWOULDBLOCK" for 10035), "[unknown]" for others.
const char* ZefGetSocketErrorName(int code);
// Whether this machine has a network interface up other than the loopback.
bool ZefIsNetworkAlive();
// The machine's name, or "Error retreiving host name!".
const char* ZefGetHostName();
// Every IPv4 address of this machine's interfaces that are up, the loopback's included, as dotted
// texts: whichever of them a datagram this machine sent to itself comes from. Empty when the
// system cannot list them.
std::vector<std::string> ZefGetLocalAddresses();
// Whether a dotted IPv4 address ("a.b.c.d", a port after it ignored) is this machine's own: another
// program on this machine that publishes it is reached through the loopback.
bool ZefIsOwnAddress(const char* address);
