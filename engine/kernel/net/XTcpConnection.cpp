/*
 * Runs a non-blocking TCP socket as a small state machine with a receive ring. ReceiveStep moves
 * waiting bytes from the socket into the ring, and Read, GetReadView and HasPacket serve callers
 * from there, while Write goes straight to the socket. GetState is more than a getter: it polls
 * the socket and carries out the steps from connecting to connected and from closing to
 * disconnected, so callers have to keep calling it after Connect and Disconnect.
 */
#include "engine/kernel/net/XTcpConnection.h"

#include "engine/platform/net/PlatSocket.h"
#include "engine/runtime/base/ZefReportError.h"

#include <algorithm>
#include <type_traits>

static_assert(std::is_same_v<PlatSocketHandle, int> && kPlatNoSocket == -1, "the header keeps the handle as an int");

ZEF_IMPLEMENT_CLASS(XTcpConnection, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XTcpConnection)
ZEF_INTERFACE_ENTRY(XTcpConnection, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XTcpConnection, XStream)
ZEF_INTERFACE_DELEGATE(&kZefOutputStreamIid, (&ZefCastInterface<XTcpConnection, XStream>), 0)
ZEF_END_INTERFACE_MAP()

namespace {
// Sums over the connections of the whole process; ResetByteCounts clears one object's own counts
// and leaves these alone.
uint32_t sTotalSent = 0;
uint32_t sTotalReceived = 0;
} // namespace

XTcpConnection::XTcpConnection()
{
    m_Receive = XCircularBuffer::Create();
}

XTcpConnection::~XTcpConnection()
{
    // For a connected or connecting socket this shuts only the sending side, so the handle is
    // still open for the reads below; a listening one is closed at once.
    if (m_State != kDisconnected)
        (void)Disconnect(); // nothing to tell from a destructor
    // No waiting for the peer: the sending side is shut, what has arrived is read off (unread
    // bytes would turn the close into a reset that can lose what we sent) and the system
    // finishes the orderly close on its own.
    if (m_Socket != kPlatNoSocket) {
        uint8_t bytes[kReceiveStep];
        // The bound keeps a peer that goes on sending from holding up the destructor: at most 64
        // reads of 1024 bytes, 65536 in all.
        for (int i = 0; i < 64 && PlatSocketReceive(m_Socket, bytes, sizeof(bytes)) > 0; ++i) {
        }
    }
    CloseSocket();
}

XTcpConnection* XTcpConnection::Create()
{
    return static_cast<XTcpConnection*>(ZefCreateObject<XTcpConnection>(sClass));
}

const XIp4Address* XTcpConnection::AsIp4(const XUnknown* address)
{
    return dynamic_cast<const XIp4Address*>(address);
}

void XTcpConnection::CloseSocket()
{
    PlatSocketClose(m_Socket);
    m_Socket = kPlatNoSocket;
}

uint16_t XTcpConnection::GetLocalPort() const
{
    return m_Socket == kPlatNoSocket ? 0 : PlatSocketLocalPort(m_Socket);
}

void XTcpConnection::ReceiveStep()
{
    // Asks for no more than the ring can hold, so the write below cannot lose bytes. What does not
    // fit stays with the system. While the ring is full the socket is not looked at, so a close by
    // the peer shows only after something is consumed.
    const uint32_t room = std::min(m_Receive->GetFreeSpace(), kReceiveStep);
    if (room == 0 || m_Socket == kPlatNoSocket)
        return;
    // An error counts as readiness too, so that the receive below runs and reports it.
    if ((PlatSocketPoll(m_Socket, kPlatPollRead, 0) & (kPlatPollRead | kPlatPollError)) == 0)
        return;
    uint8_t bytes[kReceiveStep];
    const long n = PlatSocketReceive(m_Socket, bytes, room);
    if (n > 0) {
        m_BytesReceived += uint32_t(n);
        sTotalReceived += uint32_t(n);
        (void)m_Receive->Write(bytes, uint32_t(n), nullptr); // never more than the room asked for
        return;
    }
    if (n < 0 && PlatSocketLastError() == kPlatSockWouldBlock)
        return;
    // A receive of 0 bytes with room asked for means that the peer has closed its sending side.
    if (n == 0) {
        ZefReportError("Socket closed unexpectedly\n");
    } else {
        const int e = PlatSocketLastError();
        ZefReportErrorF("Error receiving\tError=%s[%d]\r\n", ZefGetSocketErrorName(e), e);
    }
    // The socket stays open here; GetState closes it once it sees the end of the stream or an
    // error in the closing state.
    PlatSocketShutdownSend(m_Socket);
    m_State = kClosing;
}

ZefResult XTcpConnection::Read(void* buffer, uint32_t length, uint32_t* read)
{
    if (m_State != kConnected) {
        if (read)
            *read = 0;
        return E_FAIL;
    }
    if (!buffer && length)
        return E_POINTER;
    // The state was checked before this step, so the call that discovers the peer's close still
    // hands out what the ring holds. S_OK can come with no bytes at all; only read tells how many
    // there were.
    ReceiveStep();
    m_Receive->Read(buffer, length, read, true);
    return S_OK;
}

ZefResult XTcpConnection::Write(const void* buffer, uint32_t length, uint32_t* written)
{
    if (written)
        *written = 0;
    if (m_State != kConnected)
        return E_FAIL;
    if (!buffer && length)
        return E_POINTER;
    m_BytesSent += length;
    sTotalSent += length;
    const long n = PlatSocketSend(m_Socket, buffer, length);
    if (n < 0) {
        const int e = PlatSocketLastError();
        ZefReportErrorF("Error sending\tError=%s\n", ZefGetSocketErrorName(e));
        (void)Disconnect(); // the send's failure is the answer
        return E_FAIL;
    }
    // The socket may take fewer bytes than offered, so a caller compares written with length to
    // learn whether a remainder is left to send.
    if (written)
        *written = uint32_t(n);
    return S_OK;
}

ZefResult XTcpConnection::Seek(int64_t, uint32_t, uint64_t* oldPosition)
{
    if (oldPosition)
        *oldPosition = 0;
    return E_NOTIMPL;
}

ZefResult XTcpConnection::SetSize(uint64_t)
{
    ZefReportError("XTcpConnection::SetSize not implemented.\n");
    return E_NOTIMPL;
}

ZefResult XTcpConnection::Stat(XStreamStat* stat)
{
    if (m_State != kConnected || !stat)
        return E_FAIL;
    // Counting takes in waiting bytes first, so even this query can move the connection to
    // closing.
    stat->Size = GetReceivedCount();
    stat->Name = m_Peer ? m_Peer->GetString(XIp4Address::kAddressAndPort) : "";
    stat->Kind = kZefStreamKindFile;
    return S_OK;
}

ZefResult XTcpConnection::Connect(const XUnknown* address)
{
    if (m_State != kDisconnected) {
        ZefReportError("XTcpConnection::Connect - must be disconnected before connection\n");
        return E_FAIL;
    }
    const XIp4Address* ip = AsIp4(address);
    if (!ip) {
        ZefReportError("XTcpConnection::Connect - can only handle IP4 addresses\n");
        return E_POINTER;
    }
    // A copy of the caller's address, so later changes to that object do not alter the recorded
    // peer.
    m_Peer = XIp4Address::Create();
    m_Peer->Set(ip->GetAddress(), ip->GetPort());
    m_Socket = PlatSocketCreateTcp();
    // Non-blocking is set before connecting, so the handshake does not hold up the caller;
    // GetState finds out later how it ended.
    if (m_Socket == kPlatNoSocket || !PlatSocketSetNonBlocking(m_Socket) ||
        !PlatSocketConnect(m_Socket, ip->GetAddress(), ip->GetPort())) {
        // Fetched before CloseSocket, whose own system calls could replace the last error.
        const int e = PlatSocketLastError();
        ZefReportErrorF("XTcpConnection::Connect - Unable to connect to address - %s\tError=%s\n",
                        m_Peer->GetString(XIp4Address::kAddressAndPort), ZefGetSocketErrorName(e));
        CloseSocket();
        return E_FAIL;
    }
    PlatSocketSetNoDelay(m_Socket);
    m_State = kConnecting;
    return S_OK;
}

ZefResult XTcpConnection::Disconnect()
{
    switch (m_State) {
    case kConnected:
    case kConnecting:
        // Only our sending side ends here. The peer may still be sending, so the socket is kept
        // until GetState sees it finish.
        PlatSocketShutdownSend(m_Socket);
        m_State = kClosing;
        return S_OK;
    case kListening:
        // A listening socket has no peer to wait for, so it goes straight to disconnected.
        PlatSocketShutdownBoth(m_Socket);
        CloseSocket();
        m_State = kDisconnected;
        return S_OK;
    default:
        return E_FAIL;
    }
}

ZefResult XTcpConnection::Listen(const XUnknown* address)
{
    if (m_State != kDisconnected) {
        ZefReportError("XTcpConnection::Listen - must be disconnected before connection\n");
        return E_FAIL;
    }
    const XIp4Address* ip = AsIp4(address);
    if (!ip) {
        ZefReportError("XTcpConnection::Listen - can only handle IP4 addresses\n");
        return E_POINTER;
    }
    // While listening, m_Peer holds the local address listened on, not that of a remote side.
    m_Peer = XIp4Address::Create();
    m_Peer->Set(ip->GetAddress(), ip->GetPort());
    m_Socket = PlatSocketCreateTcp();
    if (m_Socket == kPlatNoSocket)
        return E_FAIL;
    PlatSocketSetNonBlocking(m_Socket);
    const char* failure = nullptr;
    if (!PlatSocketBind(m_Socket, ip->GetAddress(), ip->GetPort()))
        failure = "XTcpConnection::Listen - Unable to bind to port - ";
    else if (!PlatSocketListen(m_Socket, 5))
        failure = "XTcpConnection::Listen - Unable to listen on port - ";
    // The text doubles as the failure flag and names the step, bind or listen, that went wrong.
    if (failure) {
        const int e = PlatSocketLastError();
        ZefReportErrorF("%s%s\tError=%s\n", failure, m_Peer->GetString(XIp4Address::kPort), ZefGetSocketErrorName(e));
        CloseSocket();
        return E_FAIL;
    }
    m_State = kListening;
    return S_OK;
}

ZefResult XTcpConnection::Accept(XTcpConnection** connection)
{
    if (connection)
        *connection = nullptr;
    if (m_State != kListening || !connection)
        return E_FAIL;
    // Looking with a zero time-out first lets Accept answer at once when no connection is waiting.
    if ((PlatSocketPoll(m_Socket, kPlatPollRead, 0) & kPlatPollRead) == 0)
        return E_FAIL;
    uint32_t address = 0;
    uint16_t port = 0;
    const PlatSocketHandle s = PlatSocketAccept(m_Socket, &address, &port);
    if (s == kPlatNoSocket)
        return E_FAIL;
    XTcpConnection* c = Create();
    // This is the reference that passes to the caller.
    c->AddRef();
    PlatSocketSetNonBlocking(s);
    PlatSocketSetNoDelay(s);
    c->m_Socket = s;
    c->m_Peer = XIp4Address::Create();
    c->m_Peer->Set(address, port);
    c->m_State = kConnected;
    *connection = c;
    return S_OK;
}

int XTcpConnection::GetState()
{
    switch (m_State) {
    case kConnected: {
        const unsigned ready = PlatSocketPoll(m_Socket, kPlatPollRead, 0);
        // An error together with readable data is not yet a loss: ReceiveStep takes the bytes
        // first and meets the error or the end itself.
        if ((ready & kPlatPollError) && !(ready & kPlatPollRead)) {
            const int e = PlatSocketPendingError(m_Socket);
            ZefReportErrorF("XTcpConnection::GetState socket connection lost\r\nError code = %s[%d]\r\n",
                            ZefGetSocketErrorName(e), e);
            CloseSocket();
            m_State = kDisconnected;
        } else if (ready & kPlatPollRead) {
            ReceiveStep();
        }
        break;
    }
    case kListening:
    case kDisconnected:
        break;
    case kConnecting: {
        const unsigned ready = PlatSocketPoll(m_Socket, kPlatPollWrite, 0);
        // Writable alone does not prove success, since a refused connection can also report ready;
        // the pending error tells the two apart.
        const int pending = ready ? PlatSocketPendingError(m_Socket) : 0;
        if ((ready & kPlatPollError) || pending != 0) {
            CloseSocket();
            m_State = kDisconnected;
        } else if (ready & kPlatPollWrite) {
            m_State = kConnected;
        }
        break;
    }
    case kClosing: {
        const unsigned ready = PlatSocketPoll(m_Socket, kPlatPollRead, 0);
        if (ready & kPlatPollRead) {
            uint8_t bytes[kReceiveStep];
            // Bytes that still arrive are thrown away, one step per call, until a receive of 0
            // shows the peer's close. With 3000 bytes waiting, that takes at least three calls
            // before the one that sees the end.
            const long n = PlatSocketReceive(m_Socket, bytes, sizeof(bytes));
            if (n == 0) {
                CloseSocket();
                m_State = kDisconnected;
            } else if (n < 0 && PlatSocketLastError() != kPlatSockWouldBlock) {
                const int e = PlatSocketLastError();
                ZefReportErrorF("Error receiving\tError=%s[%d]\r\n", ZefGetSocketErrorName(e), e);
                CloseSocket();
                m_State = kDisconnected;
            }
        } else if (ready & kPlatPollError) {
            CloseSocket();
            m_State = kDisconnected;
        }
        break;
    }
    default:
        ZefReportError("XTcpConnection::GetConnected - Unrecognised state!\n");
    }
    return m_State;
}

ZefResult XTcpConnection::GetReadView(const uint8_t** first, uint32_t* firstLength, const uint8_t** second,
                                      uint32_t* secondLength)
{
    if (m_State != kConnected)
        return E_FAIL;
    ReceiveStep();
    // Nothing is removed by viewing; the caller passes what it has used to Consume.
    m_Receive->GetReadView(first, firstLength, second, secondLength);
    return S_OK;
}

int XTcpConnection::Consume(uint32_t count)
{
    return m_Receive->Consume(count);
}

uint32_t XTcpConnection::GetReceivedCount()
{
    if (m_State != kConnected)
        return 0;
    ReceiveStep();
    return m_Receive->GetStoredCount();
}

bool XTcpConnection::HasPacket(uint32_t* length)
{
    if (length)
        *length = 0;
    if (m_State != kConnected)
        return false;
    const uint32_t stored = GetReceivedCount();
    if (stored < 4)
        return false;
    uint8_t prefix[4];
    // Only peeked at, so the four prefix bytes stay in front of the payload for the caller to read
    // or consume.
    m_Receive->Read(prefix, 4, nullptr, false);
    const uint32_t n =
        uint32_t(prefix[0]) | uint32_t(prefix[1]) << 8 | uint32_t(prefix[2]) << 16 | uint32_t(prefix[3]) << 24;
    // The length is given even when the packet is still incomplete, so a true result is what says
    // it can be read.
    if (length)
        *length = n;
    // Subtracting from stored, which is at least 4 here, avoids the overflow that n + 4 could
    // have. For n = 5, 9 stored bytes are enough and 8 are not. With the ring at its creation size
    // of 8192 usable bytes, a packet above 8188 never becomes complete.
    return n <= stored - 4;
}

void XTcpConnection::ResetByteCounts()
{
    m_BytesSent = m_BytesReceived = 0;
}

uint32_t XTcpConnection::GetTotalBytesSent()
{
    return sTotalSent;
}

uint32_t XTcpConnection::GetTotalBytesReceived()
{
    return sTotalReceived;
}

void XTcpConnection::ResetTotalByteCounts()
{
    sTotalSent = sTotalReceived = 0;
}
