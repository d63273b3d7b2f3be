#pragma once
// XEventLogPipeConnection: streams the event log's records to an outside viewer. The viewer
// connects to a local stream socket (the system's stand-in for a named pipe) at
// "zef-pipe-<name>" in the user's private runtime folder ($XDG_RUNTIME_DIR, else the state
// folder); no one else can reach it. Nothing in the program opens one unless a developer asks.
//
// Records are gathered in a send buffer ("ZEF.EventLog.Pipe.BufferSize" bytes) and sent as
// packets (little-endian): the byte count that follows the count field, the record count, then
// the records. A tag-name record (0xFF, 0xFF, the name's length in one byte, the name) goes
// once per tag, in tag order, before the first event of that tag or of any later one; an event
// record is the tag (16 bits), the data length (16 bits) and the data. A packet goes when
// "ZEF.EventLog.Pipe.MaxPacketSize" records wait, when "ZEF.EventLog.Pipe.MaxSendInterval" ms
// passed since the last one, or when no more than 512 bytes are free. Sends never block the
// game: events are dropped while no viewer is connected, while the viewer falls behind and the
// buffer is full, and when they do not fit a record (data over 65,535 bytes).
#include "engine/platform/net/PlatSocket.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class XEventLogPipeConnection : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XEventLogPipeConnection, ZefNoParent, "{f55a7d95-9cdd-4956-bbfa-ca150bd6ee84}")
public:
    static constexpr uint32_t kHeaderBytes = 8;
    static constexpr uint32_t kMinFreeBytes = 512;
    static constexpr int kWaitForViewerMs = 20000;

    XEventLogPipeConnection();
    ~XEventLogPipeConnection() override;
    // A new connection made the engine way, count 0.
    static XEventLogPipeConnection* Create();

    // Makes the socket for name and installs the connection as the event log's sink. wait: an
    // event that finds no viewer waits up to 20 s for one, else it is dropped at once. S_OK;
    // S_FALSE (one log line) when the socket cannot be made; E_FAIL when already open.
    virtual ZefResult Open(const char* name, bool wait);
    // Sends what waits, closes the socket (its file goes) and removes the sink.
    virtual ZefResult Close();
    // The sink: records one event.
    virtual void Write(uint16_t tag, const void* data, uint32_t length);

    bool IsOpen() const { return m_Listener != kPlatNoSocket; }
    bool IsConnected() const { return m_Client != kPlatNoSocket; }
    // The socket's file ("" while closed).
    const std::string& GetPath() const { return m_Path; }
    uint32_t GetDroppedCount() const { return m_Dropped; }
    // Open reads both from the settings; a test may narrow them afterwards.
    void SetPacketLimits(uint32_t maxRecords, uint32_t sendIntervalMs)
    {
        m_MaxPacketRecords = maxRecords;
        m_SendIntervalMs = sendIntervalMs;
    }

private:
    static void Sink(uint16_t tag, const void* data, uint32_t length, void* user);
    bool Connect(int waitMs);
    void Append(const void* bytes, size_t length);
    void SendCheck(bool force);
    void PushPending();
    void Disconnect();
    void ResetBuffer();

    std::mutex m_Lock;
    PlatSocketHandle m_Listener = kPlatNoSocket;
    PlatSocketHandle m_Client = kPlatNoSocket;
    std::string m_Path;
    bool m_Wait = false;
    std::vector<uint8_t> m_Buffer; // the packet being gathered, header first
    uint32_t m_Used = kHeaderBytes;
    uint32_t m_Records = 0;
    std::vector<uint8_t> m_Pending; // a packet the socket has not taken whole yet
    size_t m_PendingSent = 0;
    uint32_t m_MaxPacketRecords = 100;
    uint32_t m_SendIntervalMs = 1000;
    uint64_t m_LastSendMs = 0;
    uint32_t m_NamesSent = 0; // tags 0 .. m_NamesSent - 1 have had their name record
    uint32_t m_Dropped = 0;
};
