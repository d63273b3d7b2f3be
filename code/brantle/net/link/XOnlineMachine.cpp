/*
 * Drives one framed TCP link from connect to clean-up, on the owner's Update calls. Update first
 * flushes the send store when that is due, then RunStep runs the current step, which writes
 * through WriteFrame and Append into m_Store or reads through ReadFrame and ReadBytes into
 * m_Frame. The steps share one deadline and one frame buffer, so a frame has to be released before
 * the next can be read. Failures on both paths meet in FailWith, which names clean-up as the next
 * step.
 */
#include "code/brantle/net/link/XOnlineMachine.h"

#include "code/brantle/net/link/XOnlineKey.h"
#include "code/brantle/net/link/XOnlineTraffic.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XTcpConnection.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

ZEF_IMPLEMENT_CLASS(XOnlineMachine, ZefNoParent)

namespace {
// The record is filled with the defaults on first use, so machines can read settings before
// SetMachineSettings is ever called.
XOnlineMachineSettings& XOnlineMachineSharedSettings()
{
    static XOnlineMachineSettings settings = [] {
        XOnlineMachineSettings defaults;
        XOnlineMachine::GetDefaultMachineSettings(&defaults);
        return defaults;
    }();
    return settings;
}

// Machines number themselves for their private keys and nothing else.
uint32_t sXOnlineMachineCount = 0;

constexpr int kXOnlineMachineCommandsPerReceive = 256;

// The closing colon ends the address, so a longer last number that merely starts with 1 does not
// match.
constexpr const char* kXOnlineLoopBackPrefix = "127.0.0.1:";

// A peer's text goes into log lines: anything but printable ASCII becomes '?'.
void XOnlineMachineCleanText(char* text)
{
    for (; *text != 0; ++text)
        if (uint8_t(*text) < 0x20 || uint8_t(*text) > 0x7E)
            *text = '?';
}
} // namespace

XOnlineMachine::XOnlineMachine() : m_Number(++sXOnlineMachineCount) {}

XOnlineMachine::~XOnlineMachine()
{
    LogInfo("~XOnlineMachine", "dead");
}

XOnlineMachine* XOnlineMachine::Create()
{
    return static_cast<XOnlineMachine*>(ZefCreateObject<XOnlineMachine>(sClass));
}

void XOnlineMachine::GetDefaultMachineSettings(XOnlineMachineSettings* settings)
{
    *settings = XOnlineMachineSettings{};
    std::snprintf(settings->ApplicationTag, sizeof settings->ApplicationTag, "%s", kDefaultApplicationTag);
}

void XOnlineMachine::SetMachineSettings(const XOnlineMachineSettings& settings)
{
    XOnlineMachineSettings& shared = XOnlineMachineSharedSettings();
    // Running machines read this record afresh, so new intervals apply from the next time each
    // deadline is set.
    shared = settings;
    // The tag is later printed with %s and compared with strcmp, so it needs a terminator even if
    // the caller filled the whole array.
    shared.ApplicationTag[sizeof shared.ApplicationTag - 1] = 0;
}

const XOnlineMachineSettings& XOnlineMachine::GetMachineSettings()
{
    return XOnlineMachineSharedSettings();
}

const char* XOnlineMachine::GetName()
{
    // The role stays 0, and the name without a tag, until StepWaitName has the peer's name. The
    // result lives in m_Name and the next call rewrites it.
    const char* role = m_Role > 0 ? "<srvr>" : m_Role < 0 ? "<clnt>" : "";
    std::snprintf(m_Name, sizeof m_Name, "XOnlineMachine%s[%s]", role, m_PeerHostName);
    return m_Name;
}

void XOnlineMachine::Setup(XOnlineKey* baseKey, XIp4Address* remoteAddress, XTcpConnection* connection)
{
    m_BaseKey = baseKey != nullptr ? baseKey : XOnlineKey::Create();
    m_RemoteAddress = remoteAddress;
    m_Connection = connection;
}

void XOnlineMachine::Update()
{
    const uint32_t now = Now();
    // Flushing comes before the step, so frames the step writes normally wait in the store for a
    // later Update.
    if (m_Connection && IsTimeAtOrPast(now, m_NextFlushTime))
        Flush(now);
    RunStep(now);
}

void XOnlineMachine::RunStep(uint32_t now)
{
    const uint8_t* payload = nullptr;
    const XOnlineMachineSettings& settings = GetMachineSettings();
    switch (m_Step) {
    case kStepClosed:
        // The connect time-out starts only if StepClosed really moved on to kStepConnect.
        if (StepClosed("UpdateClosed", kStepConnect, kStepCleanUpStart) && m_Step == kStepConnect)
            m_Deadline = now + settings.ConnectTimeoutMs;
        break;
    case kStepConnect:
        StepConnect(now);
        break;
    case kStepSendName: {
        const char* host = ZefGetHostName();
        WriteTextFrame(host != nullptr && host[0] != 0 ? host : "!Oops");
        m_Step = kStepWaitName;
        break;
    }
    case kStepWaitName:
        if (WaitHandshakeFrame("UpdateWaitName_log", kHostNameSize, now, &payload))
            StepWaitName(payload);
        break;
    case kStepSendKey: {
        char text[16];
        std::snprintf(text, sizeof text, "%u", m_Number);
        m_PrivateKey = XOnlineKey::Create();
        m_PrivateKey->Generate(text, now);
        // The frame may point into this temporary key because Append copies the bytes into the
        // store before WriteFrame returns. The private key is kept for StepWaitKey.
        ZefPtr<XOnlineKey> publicValue = XOnlineKey::Create();
        publicValue->Combine(*m_BaseKey, *m_PrivateKey);
        const Piece piece{publicValue->GetBytes(), uint32_t(XOnlineKey::kByteCount)};
        WriteFrame(kCommandData, &piece, 1);
        m_Step = kStepWaitKey;
        break;
    }
    case kStepWaitKey:
        if (WaitHandshakeFrame("UpdateWaitKey", XOnlineKey::kByteCount, now, &payload))
            StepWaitKey(payload);
        break;
    case kStepSendTag:
        WriteTextFrame(settings.ApplicationTag);
        m_Step = kStepWaitTag;
        break;
    case kStepWaitTag:
        if (WaitHandshakeFrame("UpdateWaitTag", XOnlineMachineSettings::kTagSize, now, &payload))
            StepWaitTag(payload);
        break;
    case kStepOpen:
        StepOpen(now);
        break;
    case kStepSendClose: {
        LogInfo("UpdateSendClose", "sent XONLINEMACHINE_COMMAND_CLOSE");
        WriteFrame(XONLINEMACHINE_COMMAND_CLOSE, nullptr, 0);
        // Writing can fail the machine when the store is full; the clean-up step set by that
        // failure must not be overwritten.
        if (m_Step == kStepSendClose)
            m_Step = kStepClosing;
        break;
    }
    case kStepClosing:
        StepClosing(now);
        break;
    case kStepCleanUpStart:
        // Clean-up gets a deadline of its own, set once here; later updates enter at kStepCleanUp
        // and leave it alone.
        m_Deadline = now + settings.CleanUpTimeoutMs;
        m_Step = kStepCleanUp;
        [[fallthrough]];
    case kStepCleanUp:
        StepCleanUp(now);
        break;
    default:
        break;
    }
}

void XOnlineMachine::FailWith(const char* operation, const char* text)
{
    LogFailure(operation, "%s", text);
    Fail(XONLINE_E_FAIL, kStepCleanUpStart);
}

bool XOnlineMachine::IsConnected()
{
    return m_Connection && m_Connection->GetState() == XTcpConnection::kConnected;
}

void XOnlineMachine::StepConnect(uint32_t now)
{
    // A close request before the link is open goes straight to clean-up, without a close frame.
    if (CloseRequestToCleanUp("UpdateConnect", kStepCleanUpStart))
        return;
    if (IsTimeAtOrPast(now, m_Deadline)) {
        FailWith("UpdateConnect", "timed out");
        return;
    }
    if (!m_Connection) {
        FailWith("UpdateConnect", "no connection");
        return;
    }
    const int state = m_Connection->GetState();
    if (state == XTcpConnection::kConnected) {
        // This one deadline covers the whole handshake: the waits for name, key and tag share it
        // and none of them renews it.
        m_Deadline = now + GetMachineSettings().HandshakeTimeoutMs;
        m_Step = kStepSendName;
        return;
    }
    // Only a machine with a remote address dials; an accepted connection is just watched. Attempts
    // are at least ConnectRetryMs apart, so the defaults leave room for about three (10 s apart)
    // within the 30 s limit.
    if (state == XTcpConnection::kDisconnected && m_RemoteAddress && IsTimeAtOrPast(now, m_NextConnectTime)) {
        m_NextConnectTime = now + GetMachineSettings().ConnectRetryMs;
        (void)m_Connection->Connect(m_RemoteAddress.Get()); // a refused attempt is retried on schedule
    }
}

bool XOnlineMachine::WaitHandshakeFrame(const char* operation, uint32_t size, uint32_t now, const uint8_t** payload)
{
    if (CloseRequestToCleanUp(operation, kStepCleanUpStart))
        return false;
    if (!IsConnected()) {
        FailWith(operation, "socket down");
        return false;
    }
    uint8_t command = 0;
    uint32_t length = 0;
    // The frame is looked for before the deadline is checked, so one that has arrived whole still
    // counts in a late update. On true it stays in m_Frame, and the caller releases it once the
    // payload is used.
    const FrameResult frame = ReadFrame(&command, payload, &length);
    if (frame == kFrameBroken)
        return false;
    if (frame == kFrameNone) {
        if (IsTimeAtOrPast(now, m_Deadline))
            FailWith(operation, "timed out");
        return false;
    }
    // The handshake has no room for commands: even a heartbeat fails the machine here.
    if (command != kCommandData || length != size) {
        FailWith(operation, "invalid size");
        return false;
    }
    return true;
}

void XOnlineMachine::StepWaitName(const uint8_t* payload)
{
    // WaitHandshakeFrame has checked that the payload is exactly this long. The terminator is
    // forced because the peer may have sent 256 bytes without one.
    std::memcpy(m_PeerHostName, payload, kHostNameSize);
    m_PeerHostName[kHostNameSize - 1] = 0;
    XOnlineMachineCleanText(m_PeerHostName);
    const char* own = ZefGetHostName();
    // Only the dialling side checks this: the peer has this host's own name although the address
    // dialled was not the loop-back one.
    if (own != nullptr && std::strcmp(own, m_PeerHostName) == 0 && m_RemoteAddress &&
        std::strncmp(m_RemoteAddress->GetString(XIp4Address::kAddressAndPort), kXOnlineLoopBackPrefix,
                     std::strlen(kXOnlineLoopBackPrefix)) != 0) {
        FailWith("UpdateWaitingName_dbg", "connected on local loop-back, but loop-back address not specified");
        return;
    }
    m_Role = m_RemoteAddress ? -1 : 1;
    ReleaseFrame();
    m_Step = kStepSendKey;
}

void XOnlineMachine::StepWaitKey(const uint8_t* payload)
{
    // With the transform off the peer's value is dropped and m_SharedKey stays null, which is what
    // Append and ReadBytes test. Both ends need the same setting, or the tag frame that follows is
    // read wrongly.
    if (GetMachineSettings().TransformDisabled == 0) {
        ZefPtr<XOnlineKey> peerValue = XOnlineKey::Create();
        peerValue->Set(payload);
        m_SharedKey = XOnlineKey::Create();
        m_SharedKey->Combine(*peerValue, *m_PrivateKey);
        // Both directions start from the same state and then advance separately, each by its own
        // byte count. The key frames themselves travel plain; the tag frame is the first one
        // transformed.
        m_SendState = m_SharedKey->GetTransformStart();
        m_ReceiveState = m_SendState;
    }
    ReleaseFrame();
    m_Step = kStepSendTag;
}

void XOnlineMachine::StepWaitTag(const uint8_t* payload)
{
    char tag[XOnlineMachineSettings::kTagSize];
    std::memcpy(tag, payload, sizeof tag);
    tag[sizeof tag - 1] = 0;
    if (std::strcmp(tag, GetMachineSettings().ApplicationTag) != 0) {
        FailWith("UpdateWaitTag", "application tags don't match");
        return;
    }
    ReleaseFrame();
    SetStateBits(1u << kStateOpen);
    m_Step = kStepOpen;
}

void XOnlineMachine::StepOpen(uint32_t now)
{
    if (IsCloseRequested()) {
        LogInfo("UpdateOpen", "close request detected");
        // The linger time has to outlast the flush interval (1000 ms against 250 by default), or
        // the close frame could still be in the store when it ends.
        m_Deadline = now + GetMachineSettings().CloseLingerMs;
        m_Step = kStepSendClose;
        return;
    }
    if (!IsConnected()) {
        FailWith("UpdateOpen", "socket down");
        return;
    }
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    (void)Receive(&data, &length); // a data frame waits for the owner
    // A close command or a broken frame inside Receive may have ended the open step.
    if (m_Step != kStepOpen)
        return;
    if (IsTimeAtOrPast(now, m_HeartBeatTime))
        SendHeartBeat(now);
    // The step is checked again because the heartbeat's write can fail the machine.
    if (m_Step == kStepOpen && IsTimeAtOrPast(now, m_ReceiveDeadline))
        FailWith("UpdateOpen", "timed out");
}

void XOnlineMachine::StepClosing(uint32_t now)
{
    // A bounded number of frames per update: the linger deadline ends it in any case.
    for (int frames = 0; frames < 64 && IsConnected() && !IsTimeAtOrPast(now, m_Deadline); ++frames) {
        uint8_t command = 0;
        const uint8_t* payload = nullptr;
        uint32_t length = 0;
        const FrameResult frame = ReadFrame(&command, &payload, &length);
        if (frame == kFrameBroken)
            return;
        if (frame == kFrameNone)
            return;
        if (command != kCommandData) {
            HandleCommand(command);
            if (m_Step != kStepClosing)
                return;
        } else {
            // Data arriving after our close frame is thrown away, including a frame the owner had
            // received but not released, so its payload pointer is no longer valid.
            ReleaseFrame();
        }
    }
    if (IsConnected() && !IsTimeAtOrPast(now, m_Deadline))
        return;
    // A peer that hung up and a linger time that ran out both count as a normal end.
    Fail(XONLINE_S_OK, kStepCleanUpStart);
}

void XOnlineMachine::StepCleanUp(uint32_t now)
{
    if (m_Connection) {
        if (m_Connection->GetState() == XTcpConnection::kConnected)
            (void)m_Connection->Disconnect(); // the state below tells how it went
        // Waits over several updates for the socket to finish closing; past the deadline the
        // connection is dropped as it is.
        if (m_Connection->GetState() != XTcpConnection::kDisconnected && !IsTimeAtOrPast(now, m_Deadline))
            return;
        if (m_Connection->GetState() != XTcpConnection::kDisconnected)
            LogReport("UpdateCleanUp2", "closing socket without calling shutdown");
        m_Connection = nullptr;
    }
    m_BaseKey = nullptr;
    m_PrivateKey = nullptr;
    m_SharedKey = nullptr;
    EndCleanUp();
}

bool XOnlineMachine::SendPacket(const Piece* pieces, size_t count)
{
    if (!IsState(kStateOpen)) {
        LogReport("SendPacket", "not open");
        return false;
    }
    // Summed in 64 bits so that large 32-bit lengths cannot wrap round and slip under the limit.
    // WriteFrame adds in 32 bits and relies on this check.
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i)
        total += pieces[i].Length;
    if (total == 0 || total > kMaxPayload) {
        LogReport("SendPacket", "payload of %llu bytes refused", static_cast<unsigned long long>(total));
        return false;
    }
    return WriteFrame(kCommandData, pieces, count);
}

bool XOnlineMachine::Receive(const uint8_t** data, uint32_t* length)
{
    *data = nullptr;
    *length = 0;
    if (!IsState(kStateOpen))
        return false;
    // Each pass either hands out a data frame, stops, or takes one command frame off the
    // stream; a peer sending commands without pause gets a bounded number handled per call.
    for (int commands = 0; commands < kXOnlineMachineCommandsPerReceive; ++commands) {
        uint8_t command = 0;
        const uint8_t* payload = nullptr;
        uint32_t size = 0;
        // Until ReleaseFrame is called this gives the same data frame again, and commands behind
        // it wait.
        if (ReadFrame(&command, &payload, &size) != kFrameWhole)
            return false;
        if (command != kCommandData) {
            HandleCommand(command);
            // A close or unknown command ends the link, so nothing more is taken from the stream.
            if (!IsState(kStateOpen) || m_Step != kStepOpen)
                return false;
            continue;
        }
        *data = payload;
        *length = size;
        return true;
    }
    return false;
}

void XOnlineMachine::ReleaseFrame()
{
    // The bytes stay where they are, but the next read starts again at the front of m_Frame. A
    // zero m_FrameLength makes ReadFrame parse a new header.
    m_FrameCount = 0;
    m_FrameLength = 0;
    m_FrameWhole = false;
}

void XOnlineMachine::Flush(uint32_t now)
{
    m_NextFlushTime = now + GetMachineSettings().FlushIntervalMs;
    if (m_StoreCount == 0 || !IsConnected())
        return;
    // Only a flush with something to write puts the heartbeat off, so heartbeats appear on
    // otherwise quiet links.
    m_HeartBeatTime = now + GetMachineSettings().HeartbeatIntervalMs;
    uint32_t written = 0;
    if (ZefFailed(m_Connection->Write(m_Store, m_StoreCount, &written))) {
        FailWith("FlushSendStore", "socket down");
        return;
    }
    // The socket may take less than offered: the rest stays at the front for the next flush, so
    // the stream stays whole.
    written = std::min(written, m_StoreCount);
    XOnlineCountSent(written);
    // The ranges may overlap, hence memmove. If 1500 of 4096 bytes were taken, the other 2596 move
    // to the front.
    std::memmove(m_Store, m_Store + written, m_StoreCount - written);
    m_StoreCount -= written;
    LogInfo("FlushSendStore", "%u byte%s", written, written == 1 ? "" : "s");
}

bool XOnlineMachine::Append(const void* data, uint32_t length)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
        // A full store is flushed at once, whatever the interval. With 4000 bytes stored, 200 more
        // go in as 96, a flush, then 104 if the socket took enough.
        if (m_StoreCount == kBufferSize)
            Flush(Now());
        if (m_StoreCount == kBufferSize) {
            // Nothing left the store (the connection is down or full): waiting would never end.
            if (!HasResult())
                FailWith("AppendSendStore", "send store full");
            return false;
        }
        const uint32_t take = std::min(length, kBufferSize - m_StoreCount);
        // Bytes are transformed once, on entering the store, so a partial flush never encodes the
        // remainder again.
        if (m_SharedKey)
            m_SendState = m_SharedKey->Encode(m_Store + m_StoreCount, bytes, take, m_SendState);
        else
            std::memcpy(m_Store + m_StoreCount, bytes, take);
        m_StoreCount += take;
        bytes += take;
        length -= take;
    }
    return true;
}

bool XOnlineMachine::WriteFrame(uint8_t command, const Piece* pieces, size_t count)
{
    uint32_t total = 0;
    for (size_t i = 0; i < count; ++i)
        total += pieces[i].Length;
    bool whole = true;
    // The header byte runs from 2 to 255 for 1 to 254 bytes, which leaves 0 free to mark a long
    // header.
    if (total <= kMaxShortPayload && command == kCommandData) {
        const uint8_t header = uint8_t(total + 1);
        whole = Append(&header, 1);
    } else {
        const uint32_t frameLength = total + kLongHeaderSize;
        // 300 data bytes make a frame of 304, sent as 0, 0, 48, 1 (48 + 256). A command without
        // payload has length 4.
        const uint8_t header[kLongHeaderSize] = {0, command, uint8_t(frameLength), uint8_t(frameLength >> 8)};
        whole = Append(header, kLongHeaderSize);
    }
    for (size_t i = 0; i < count && whole; ++i)
        whole = Append(pieces[i].Data, pieces[i].Length);
    return whole;
}

void XOnlineMachine::WriteTextFrame(const char* text)
{
    // The full 256 bytes go out, zero-padded and cut to 255 characters if need be, because the
    // receiver insists on that exact size. It serves the tag too, so kHostNameSize and kTagSize
    // have to stay equal.
    uint8_t payload[kHostNameSize] = {};
    std::snprintf(reinterpret_cast<char*>(payload), sizeof payload, "%s", text);
    const Piece piece{payload, uint32_t(sizeof payload)};
    WriteFrame(kCommandData, &piece, 1);
}

bool XOnlineMachine::ReadBytes(uint32_t count)
{
    if (!IsConnected())
        return false;
    const uint8_t* first = nullptr;
    const uint8_t* second = nullptr;
    uint32_t firstLength = 0;
    uint32_t secondLength = 0;
    if (ZefFailed(m_Connection->GetReadView(&first, &firstLength, &second, &secondLength))) {
        FailWith("InternalRead", "socket down");
        return false;
    }
    // All or nothing: if fewer than count bytes are waiting, none is consumed and a later update
    // asks again.
    if (uint64_t(firstLength) + secondLength < count || m_FrameCount + count > kBufferSize)
        return false;
    uint8_t* to = m_Frame + m_FrameCount;
    // The view can come in two parts: 10 bytes with 6 in the first are copied as 6 and 4.
    const uint32_t fromFirst = std::min(count, firstLength);
    std::memcpy(to, first, fromFirst);
    if (count > fromFirst)
        std::memcpy(to + fromFirst, second, count - fromFirst);
    // Decoding waits until the bytes are certain to be consumed, since the state moves on with
    // each one. As only the current frame is ever taken, bytes behind the key frame are still
    // undecoded when the shared key appears.
    if (m_SharedKey)
        m_ReceiveState = m_SharedKey->Decode(to, to, count, m_ReceiveState);
    (void)m_Connection->Consume(count); // the bytes were there: the view said so
    XOnlineCountReceived(count);
    m_FrameCount += count;
    return true;
}

XOnlineMachine::FrameResult XOnlineMachine::ReadStopped() const
{
    return m_Step == kStepCleanUpStart ? kFrameBroken : kFrameNone;
}

XOnlineMachine::FrameResult XOnlineMachine::ReadFrame(uint8_t* command, const uint8_t** payload, uint32_t* length)
{
    *command = 0;
    *payload = nullptr;
    *length = 0;
    // Progress is kept in m_FrameCount and m_FrameLength, so a call that stops for lack of bytes
    // resumes at the same point next time.
    if (!m_FrameWhole) {
        if (m_FrameCount == 0 && !ReadBytes(1))
            return ReadStopped();
        if (m_FrameLength == 0) {
            if (m_Frame[0] != 0) {
                // The short header already equals the whole frame's length, header byte included;
                // 1 would mean no payload.
                m_FrameLength = m_Frame[0];
                if (m_FrameLength == 1) {
                    FailWith("ReadFrame", "empty data frame");
                    return kFrameBroken;
                }
            } else {
                if (m_FrameCount < kLongHeaderSize && !ReadBytes(kLongHeaderSize - m_FrameCount))
                    return ReadStopped();
                const uint32_t frameLength = uint32_t(m_Frame[2]) | uint32_t(m_Frame[3]) << 8;
                // The lower bound keeps the payload length below from wrapping under zero, the
                // upper one keeps the frame inside m_Frame.
                if (frameLength < kLongHeaderSize || frameLength > kBufferSize) {
                    FailWith("ReadFrame", "invalid frame length");
                    return kFrameBroken;
                }
                if (m_Frame[1] == kCommandData && frameLength == kLongHeaderSize) {
                    FailWith("ReadFrame", "empty data frame");
                    return kFrameBroken;
                }
                m_FrameLength = frameLength;
            }
        }
        // The rest is taken in one piece, so the connection must be able to hold up to 4092
        // waiting bytes.
        if (m_FrameCount < m_FrameLength && !ReadBytes(m_FrameLength - m_FrameCount))
            return ReadStopped();
        m_FrameWhole = true;
    }
    if (m_Frame[0] != 0) {
        *payload = m_Frame + 1;
        *length = m_FrameLength - 1;
    } else {
        *command = m_Frame[1];
        *payload = m_Frame + kLongHeaderSize;
        *length = m_FrameLength - kLongHeaderSize;
    }
    // Handing out a held frame again also renews this, so an owner slow to release one does not
    // time the link out.
    m_ReceiveDeadline = Now() + GetMachineSettings().ReceiveTimeoutMs;
    return kFrameWhole;
}

void XOnlineMachine::HandleCommand(uint8_t command)
{
    switch (command) {
    case XONLINEMACHINE_COMMAND_CLOSE:
        LogInfo("ProcessClose", "recv XONLINEMACHINE_COMMAND_CLOSE");
        // The peer's close is a normal end and gets no close frame in reply.
        Fail(XONLINE_S_OK, kStepCleanUpStart);
        break;
    case XONLINEMACHINE_COMMAND_BEAT:
        // Nothing else to do: reading the frame has already renewed the receive deadline.
        LogInfo("ProcessHeartBeat", "recv XONLINEMACHINE_COMMAND_BEAT");
        break;
    default:
        FailWith("ProcessPacket", "unrecognised command");
        break;
    }
    ReleaseFrame();
}

void XOnlineMachine::SendHeartBeat(uint32_t now)
{
    LogInfo("SendHeartBeat", "sent XONLINEMACHINE_COMMAND_BEAT");
    WriteFrame(XONLINEMACHINE_COMMAND_BEAT, nullptr, 0);
    // The beat only sits in the store so far; without this, each update before the next flush
    // would add another.
    m_HeartBeatTime = now + GetMachineSettings().HeartbeatIntervalMs;
}
