#pragma once
// XOnlineMachine: one TCP connection of the online link, on either side. It connects (or takes
// over a connection a listener accepted), runs the symmetric handshake (host name, key value,
// application tag), then carries framed packets:
//
//   short frame  [payload length + 1] payload          data, 1 to 254 bytes
//   long frame   [0, command, total lo, total hi] ...   anything else; total counts the header
//
// Commands: 0 data, 1 close, 2 heartbeat. A frame, header included, is at most 4096 bytes.
// Output gathers in a 4096-byte store flushed every flush interval; a heartbeat goes out when
// nothing was flushed for the heartbeat interval, and a machine that hears no whole frame for the
// receive time-out fails. Every byte from the peer is untrusted: a frame that claims more than
// the frame buffer, a long frame shorter than its header, an empty data frame and an unknown
// command fail the machine before anything is used.
//
//   closed -> connect -> name -> key -> tag -> open -> (close sent, lingering) -> clean-up -> dead
//
// The owner calls Setup once, then Open, then Update every tick until the machine is dead.
#include "code/brantle/net/link/XOnlineObject.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

class XIp4Address;
class XOnlineKey;
class XTcpConnection;

// One record for every machine of the process (SetMachineSettings copies it).
struct XOnlineMachineSettings
{
    static constexpr size_t kTagSize = 256;
    char ApplicationTag[kTagSize] = {};
    uint32_t TransformDisabled = 1; // non-zero: the key agreement leaves the stream plain
    uint32_t ConnectTimeoutMs = 30000;
    uint32_t ConnectRetryMs = 10000;
    uint32_t HandshakeTimeoutMs = 5000;
    uint32_t FlushIntervalMs = 250;
    uint32_t CloseLingerMs = 1000;
    uint32_t HeartbeatIntervalMs = 10000;
    uint32_t ReceiveTimeoutMs = 30000;
    uint32_t CleanUpTimeoutMs = 5000; // waiting for the socket's orderly close
};

class XOnlineMachine : public XOnlineObject
{
    ZEF_DECLARE_CLASS(XOnlineMachine, ZefNoParent, "{9b747521-afca-49f6-bbe4-0dd64bf90b50}")
public:
    enum Command : uint8_t
    {
        kCommandData = 0,
        XONLINEMACHINE_COMMAND_CLOSE = 1,
        XONLINEMACHINE_COMMAND_BEAT = 2,
    };
    static constexpr uint32_t kBufferSize = 4096;
    static constexpr uint32_t kMaxShortPayload = 254;
    static constexpr uint32_t kLongHeaderSize = 4;
    static constexpr uint32_t kMaxPayload = kBufferSize - kLongHeaderSize;
    static constexpr uint32_t kHostNameSize = 256;
    static constexpr const char* kDefaultApplicationTag = "XOnline link 1.0";

    struct Piece
    {
        const void* Data;
        uint32_t Length;
    };

    XOnlineMachine();
    ~XOnlineMachine() override;
    XOnlineMachine(const XOnlineMachine&) = delete;
    XOnlineMachine& operator=(const XOnlineMachine&) = delete;
    static XOnlineMachine* Create();

    void Update() override;
    const char* GetName() override;
    int GetKind() const override { return kKindMachine; }

    // The base key (a zero key when null), the address to connect to (null for an accepted
    // connection) and the connection. Once, before Open.
    void Setup(XOnlineKey* baseKey, XIp4Address* remoteAddress, XTcpConnection* connection);
    // One data frame whose payload is the pieces in order, when open; else a "not open" note. A
    // payload that is empty or longer than kMaxPayload is refused with a note. True when the frame
    // went into the send store whole.
    bool SendPacket(const Piece* pieces, size_t count);
    bool SendPacket(std::initializer_list<Piece> pieces) { return SendPacket(pieces.begin(), pieces.size()); }
    // The next data frame's payload (in the frame buffer, valid until ReleaseFrame), after the
    // waiting command frames are handled; false and null/0 when none is whole yet or not open.
    bool Receive(const uint8_t** data, uint32_t* length);
    void ReleaseFrame();
    XIp4Address* GetAddress() const { return m_RemoteAddress.Get(); }
    const char* GetPeerHostName() const { return m_PeerHostName; }

    static void GetDefaultMachineSettings(XOnlineMachineSettings* settings);
    static void SetMachineSettings(const XOnlineMachineSettings& settings);
    static const XOnlineMachineSettings& GetMachineSettings();

private:
    enum Step : int
    {
        kStepClosed,
        kStepConnect,
        kStepSendName,
        kStepWaitName,
        kStepSendKey,
        kStepWaitKey,
        kStepSendTag,
        kStepWaitTag,
        kStepOpen,
        kStepSendClose,
        kStepClosing,
        kStepCleanUpStart,
        kStepCleanUp,
    };
    enum FrameResult : int
    {
        kFrameBroken = -1, // the machine failed
        kFrameNone = 0,
        kFrameWhole = 1,
    };

    void RunStep(uint32_t now);
    void StepConnect(uint32_t now);
    // The handshake's waiting steps: a whole frame of exactly size bytes, else wait, time out
    // or fail; answers whether the payload is there.
    bool WaitHandshakeFrame(const char* operation, uint32_t size, uint32_t now, const uint8_t** payload);
    void StepWaitName(const uint8_t* payload);
    void StepWaitKey(const uint8_t* payload);
    void StepWaitTag(const uint8_t* payload);
    void StepOpen(uint32_t now);
    void StepClosing(uint32_t now);
    void StepCleanUp(uint32_t now);
    void FailWith(const char* operation, const char* text);

    bool IsConnected();
    void Flush(uint32_t now);
    // False when the store could not take every byte (the machine then fails).
    bool Append(const void* data, uint32_t length);
    bool WriteFrame(uint8_t command, const Piece* pieces, size_t count);
    bool ReadBytes(uint32_t count);
    // After a read that stopped: broken when it failed the machine, else nothing whole yet.
    FrameResult ReadStopped() const;
    FrameResult ReadFrame(uint8_t* command, const uint8_t** payload, uint32_t* length);
    void HandleCommand(uint8_t command);
    void SendHeartBeat(uint32_t now);
    void WriteTextFrame(const char* text);

    int32_t m_Role = 0;
    char m_PeerHostName[kHostNameSize] = {};
    char m_Name[kHostNameSize + 48] = {};
    uint32_t m_NextConnectTime = 0;
    ZefPtr<XTcpConnection> m_Connection;
    ZefPtr<XIp4Address> m_RemoteAddress;
    uint32_t m_Deadline = 0;
    ZefPtr<XOnlineKey> m_BaseKey;
    ZefPtr<XOnlineKey> m_PrivateKey;
    ZefPtr<XOnlineKey> m_SharedKey;
    uint32_t m_NextFlushTime = 0;
    uint32_t m_StoreCount = 0;
    uint32_t m_SendState = 0;
    uint8_t m_Store[kBufferSize] = {};
    uint32_t m_FrameCount = 0;
    uint32_t m_FrameLength = 0; // the whole frame's length once its header is read, else 0
    bool m_FrameWhole = false;
    uint32_t m_ReceiveState = 0;
    uint8_t m_Frame[kBufferSize] = {};
    uint32_t m_HeartBeatTime = 0;
    uint32_t m_ReceiveDeadline = 0xFFFFFFFFu;
    uint32_t m_Number = 0;
};
