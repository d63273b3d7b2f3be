#include "engine/kernel/debug/XEventLogPipeConnection.h"

#include "engine/kernel/KernelSettings.h"
#include "engine/platform/fs/PlatPaths.h"
#include "engine/platform/time/PlatClock.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/base/ZefUserFolders.h"
#include "engine/runtime/system/ZefEventLog.h"

#include <cstring>

ZEF_IMPLEMENT_CLASS(XEventLogPipeConnection, ZefNoParent)

namespace {

// The buffer holds at least a header, one name record and the free margin; at most what a
// packet's 32-bit count can say is far more than a developer tool needs.
constexpr uint32_t kMinBufferBytes = 2048;
constexpr uint32_t kMaxBufferBytes = 64u << 20;
constexpr uint32_t kMaxNameLength = 255;

void PutLittle16(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

void PutLittle32(uint8_t* at, uint32_t value)
{
    PutLittle16(at, value & 0xFFFF);
    PutLittle16(at + 2, value >> 16);
}

} // namespace

XEventLogPipeConnection* XEventLogPipeConnection::Create()
{
    return static_cast<XEventLogPipeConnection*>(ZefCreateObject<XEventLogPipeConnection>(sClass));
}

XEventLogPipeConnection::XEventLogPipeConnection() = default;

XEventLogPipeConnection::~XEventLogPipeConnection()
{
    (void)Close(); // nothing to tell from a destructor
}

ZefResult XEventLogPipeConnection::Open(const char* name, bool wait)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    if (m_Listener != kPlatNoSocket)
        return E_FAIL;
    std::string stateFolder;
    (void)ZefMakeUserFolder(ZefUserFolderKind::State, &stateFolder);
    const std::string folder = PlatPrivateRuntimeFolder(stateFolder.c_str());
    const std::string path = folder + "/zef-pipe-" + PlatEscapeFileName(name != nullptr ? name : "");
    m_Listener = folder.empty() ? kPlatNoSocket : PlatUnixSocketListen(path);
    if (m_Listener == kPlatNoSocket) {
        ZefReportErrorF("XEventLogPipeConnection: the viewer's socket '%s' cannot be made\n",
                        folder.empty() ? "(no private folder)" : path.c_str());
        return S_FALSE;
    }
    m_Path = path;
    m_Wait = wait;
    uint32_t bytes = KernelSetting("ZEF.EventLog.Pipe.BufferSize", 51200);
    bytes = bytes < kMinBufferBytes ? kMinBufferBytes : bytes > kMaxBufferBytes ? kMaxBufferBytes : bytes;
    m_Buffer.assign(bytes, 0);
    m_MaxPacketRecords = KernelSetting("ZEF.EventLog.Pipe.MaxPacketSize", 100);
    m_SendIntervalMs = KernelSetting("ZEF.EventLog.Pipe.MaxSendInterval", 1000);
    m_LastSendMs = PlatMonotonicMilliseconds();
    m_NamesSent = 0;
    m_Dropped = 0;
    ResetBuffer();
    ZefSetEventLogSink(&XEventLogPipeConnection::Sink, this);
    return S_OK;
}

ZefResult XEventLogPipeConnection::Close()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    if (ZefGetEventLogSink() == &XEventLogPipeConnection::Sink && ZefGetEventLogSinkUser() == this)
        ZefSetEventLogSink(nullptr, nullptr);
    if (m_Listener == kPlatNoSocket)
        return S_OK;
    // What waits goes out whatever the limits; a viewer gets a moment to take it.
    if (m_Records > 0)
        SendCheck(true);
    for (int i = 0; i < 100 && m_Client != kPlatNoSocket && !m_Pending.empty(); ++i) {
        PlatSocketPoll(m_Client, kPlatPollWrite, 10);
        PushPending();
    }
    Disconnect();
    PlatSocketClose(m_Listener);
    m_Listener = kPlatNoSocket;
    PlatRemoveFile(m_Path.c_str());
    m_Path.clear();
    m_Buffer.clear();
    return S_OK;
}

void XEventLogPipeConnection::Sink(uint16_t tag, const void* data, uint32_t length, void* user)
{
    if (user != nullptr)
        static_cast<XEventLogPipeConnection*>(user)->Write(tag, data, length);
}

void XEventLogPipeConnection::Write(uint16_t tag, const void* data, uint32_t length)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    if (m_Listener == kPlatNoSocket)
        return;
    if (!Connect(m_Wait ? kWaitForViewerMs : 0) || length > 0xFFFF || (length > 0 && data == nullptr)) {
        ++m_Dropped;
        return;
    }
    PushPending();
    // The names of this tag and of every earlier one not yet sent go first, each a record.
    while (m_NamesSent <= tag) {
        std::string name = ZefGetEventLogTagName(uint16_t(m_NamesSent));
        if (name.size() > kMaxNameLength)
            name.resize(kMaxNameLength);
        uint8_t head[3] = {0xFF, 0xFF, uint8_t(name.size())};
        if (m_Used + sizeof head + name.size() > m_Buffer.size()) {
            SendCheck(true);
            if (m_Used + sizeof head + name.size() > m_Buffer.size()) {
                ++m_Dropped; // the viewer falls behind: the names go with a later event
                return;
            }
        }
        Append(head, sizeof head);
        Append(name.data(), name.size());
        ++m_Records;
        ++m_NamesSent;
        SendCheck(false);
    }
    if (m_Used + kHeaderBytes + length >= m_Buffer.size()) {
        // No room: this event is lost; what waits is sent so the next one finds room.
        ++m_Dropped;
        if (m_Records > 0)
            SendCheck(true);
        return;
    }
    uint8_t head[4];
    PutLittle16(head, tag);
    PutLittle16(head + 2, length);
    Append(head, sizeof head);
    Append(data, length);
    ++m_Records;
    SendCheck(false);
}

bool XEventLogPipeConnection::Connect(int waitMs)
{
    // A viewer that went away (or says anything: the pipe is one way) is let go, so the next
    // one can connect.
    if (m_Client != kPlatNoSocket && PlatSocketPoll(m_Client, kPlatPollRead, 0) != 0) {
        char scrap[256];
        const long n = PlatSocketReceive(m_Client, scrap, sizeof scrap);
        if (n == 0 || (n < 0 && PlatSocketLastError() != kPlatSockWouldBlock))
            Disconnect();
    }
    if (m_Client != kPlatNoSocket)
        return true;
    if (PlatSocketPoll(m_Listener, kPlatPollRead, waitMs) == 0)
        return false;
    uint32_t address = 0;
    uint16_t port = 0;
    m_Client = PlatSocketAccept(m_Listener, &address, &port);
    if (m_Client == kPlatNoSocket)
        return false;
    PlatSocketSetNonBlocking(m_Client);
    // A new viewer knows no names yet.
    m_NamesSent = 0;
    ResetBuffer();
    m_Pending.clear();
    m_PendingSent = 0;
    return true;
}

void XEventLogPipeConnection::Append(const void* bytes, size_t length)
{
    if (length == 0)
        return;
    std::memcpy(m_Buffer.data() + m_Used, bytes, length);
    m_Used += uint32_t(length);
}

void XEventLogPipeConnection::SendCheck(bool force)
{
    const uint64_t now = PlatMonotonicMilliseconds();
    const bool roomLeft = m_Buffer.size() - m_Used > kMinFreeBytes;
    if (!force && now - m_LastSendMs <= m_SendIntervalMs && m_Records < m_MaxPacketRecords && roomLeft)
        return;
    m_LastSendMs = now;
    // A packet still on its way holds the next one back: the buffer keeps gathering meanwhile.
    PushPending();
    if (m_Client == kPlatNoSocket || !m_Pending.empty() || m_Records == 0)
        return;
    PutLittle32(m_Buffer.data(), m_Used - 4);
    PutLittle32(m_Buffer.data() + 4, m_Records);
    m_Pending.assign(m_Buffer.begin(), m_Buffer.begin() + m_Used);
    m_PendingSent = 0;
    ResetBuffer();
    PushPending();
}

void XEventLogPipeConnection::PushPending()
{
    while (m_Client != kPlatNoSocket && m_PendingSent < m_Pending.size()) {
        const long n = PlatSocketSend(m_Client, m_Pending.data() + m_PendingSent, m_Pending.size() - m_PendingSent);
        if (n > 0) {
            m_PendingSent += size_t(n);
            continue;
        }
        if (n < 0 && PlatSocketLastError() == kPlatSockWouldBlock)
            return;
        Disconnect(); // the viewer went away; a new one may connect
        return;
    }
    m_Pending.clear();
    m_PendingSent = 0;
}

void XEventLogPipeConnection::Disconnect()
{
    if (m_Client != kPlatNoSocket) {
        PlatSocketShutdownBoth(m_Client);
        PlatSocketClose(m_Client);
        m_Client = kPlatNoSocket;
    }
    m_Pending.clear();
    m_PendingSent = 0;
}

void XEventLogPipeConnection::ResetBuffer()
{
    m_Used = kHeaderBytes;
    m_Records = 0;
}
