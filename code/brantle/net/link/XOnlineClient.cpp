/*
 * Runs a client as a step machine: each Update performs one step, and all link traffic passes
 * through one server machine. Channels live in three lists and move from m_New to m_Live to
 * m_Leaving, or straight from m_New to m_Leaving when they die early; they refer to their group
 * and owner by index into the shared tag table. Incoming frames are either server commands, which
 * create, announce or end channels, or packets, of which one at a time is offered to its
 * recipients under a shared pending count. Clean-up empties the channel lists before it closes the
 * server machine, so removal requests can still be sent.
 */
#include "code/brantle/net/link/XOnlineClient.h"

#include "code/brantle/net/link/XOnlineChannel.h"
#include "code/brantle/net/link/XOnlineKey.h"
#include "code/brantle/net/link/XOnlineMachine.h"
#include "code/brantle/net/link/XOnlineServer.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XTcpConnection.h"
#include "engine/runtime/object/ZefCore.h"

#include <cstdio>
#include <cstring>

ZEF_IMPLEMENT_CLASS(XOnlineClient, ZefNoParent)

namespace {
// Numbers that tell the clients of one run apart in logs.
uint32_t sXOnlineClientCount = 0;

// One settings object serves the whole process. It is built from the defaults on first use, so it
// does not depend on the order in which static objects are initialised.
XOnlineClientSettings& XOnlineClientSharedSettings()
{
    static XOnlineClientSettings settings = [] {
        XOnlineClientSettings defaults;
        XOnlineClient::GetDefaultClientSettings(&defaults);
        return defaults;
    }();
    return settings;
}

// Frames the router takes off the server machine in one update before it stops for the next.
constexpr int kXOnlineClientFramesPerRoute = 256;

// Gate for ids taken from the wire or from tags. Without it, two tags that both lack an id would
// compare equal and join unrelated channels.
bool XOnlineClientIsKnownId(uint8_t id)
{
    return id <= XOnlineTagTable::kMaxId;
}

// Keeps the order of the remaining entries. Callers walk from the back, so the shift after an
// erase moves only entries they have already visited.
template <class T> void XOnlineClientRemoveAt(std::vector<T>& list, size_t index)
{
    list.erase(list.begin() + std::ptrdiff_t(index));
}
} // namespace

XOnlineClient::XOnlineClient() : m_Number(++sXOnlineClientCount) {}

XOnlineClient::~XOnlineClient()
{
    LogInfo("~XOnlineClient", "dead");
    // Others may hold references to channels beyond the client's life, and a channel keeps only a
    // plain pointer to its client, so that pointer is cleared here.
    for (const auto* group : {&m_New, &m_Live, &m_Leaving})
        for (const ZefPtr<XOnlineChannel>& channel : *group)
            channel->DetachClient();
}

XOnlineClient* XOnlineClient::Create()
{
    return static_cast<XOnlineClient*>(ZefCreateObject<XOnlineClient>(sClass));
}

void XOnlineClient::GetDefaultClientSettings(XOnlineClientSettings* settings)
{
    *settings = XOnlineClientSettings{};
    settings->ConnectionClass = XTcpConnection::kClassGuid;
}

void XOnlineClient::SetClientSettings(const XOnlineClientSettings& settings)
{
    // Clients read the shared settings when they need them, so a change also reaches running ones.
    // Deadlines already computed keep their old value.
    XOnlineClientSharedSettings() = settings;
}

const XOnlineClientSettings& XOnlineClient::GetClientSettings()
{
    return XOnlineClientSharedSettings();
}

// Formats into the client's own buffer, so the result lasts as long as the client. The first
// client of a run is named XOnlineClient[0x00000001].
const char* XOnlineClient::GetName()
{
    std::snprintf(m_Name, sizeof m_Name, "XOnlineClient[0x%.8X]", unsigned(m_Number));
    return m_Name;
}

// Call before the start step, which reads the address to choose between listening and connecting.
// A null address rules out connecting.
void XOnlineClient::Setup(XOnlineKey* baseKey, XIp4Address* serverAddress)
{
    m_BaseKey = baseKey;
    m_ServerAddress = serverAddress;
}

uint16_t XOnlineClient::GetListenPort() const
{
    // Also returns 0 once the link is open, because the listener is dropped at that point.
    return m_Listener ? m_Listener->GetLocalPort() : 0;
}

const char* XOnlineClient::GetTagName(int tag) const
{
    // The range check covers -1, the tag index of a channel that has not been initialised.
    return tag >= 0 && tag < XOnlineTagTable::kCount ? m_Tags.At(tag).Name : "";
}

uint8_t XOnlineClient::GetTagId(int tag) const
{
    return tag >= 0 && tag < XOnlineTagTable::kCount ? m_Tags.At(tag).Id : XOnlineTagTable::kNoId;
}

// Treats the three lists as one sequence. With 2 new and 3 live channels, index 4 becomes 2 after
// the new ones and picks the third live one. An index is good only until a channel changes list.
XOnlineChannel* XOnlineClient::GetChannel(size_t index) const
{
    for (const auto* group : {&m_New, &m_Live, &m_Leaving}) {
        if (index < group->size())
            return (*group)[index].Get();
        index -= group->size();
    }
    return nullptr;
}

// Looks a tag up by name and adds it if absent, returning its index or -1 when the table is full.
// A new tag has no user yet, so a caller that then makes no channel must call
// DropUnreferencedTags.
int XOnlineClient::EnterTag(const char* name, uint8_t id)
{
    const int found = m_Tags.Find(name);
    if (found >= 0) {
        // Only a real id overwrites the stored one. A tag known as 5 stays 5 when a program later
        // asks for the same name without an id.
        if (id < XOnlineTagTable::kNoId) {
            if (m_Tags.At(found).Id == XOnlineTagTable::kNoId)
                LogInfo("EnterTag", "tag '%s' identified as %d", name, int(id));
            m_Tags.At(found).Id = id;
        }
        return found;
    }
    const int index = m_Tags.FindFree();
    if (index < 0) {
        LogFailure("EnterTag", "too many TagIdPairs");
        return -1;
    }
    m_Tags.Fill(index, name, id);
    if (id == XOnlineTagTable::kNoId)
        LogInfo("EnterTag", "tag '%s' inserted as temporary", name);
    else
        LogInfo("EnterTag", "tag '%s' inserted as %d", name, int(id));
    return index;
}

// Ids decide when both sides have one, so ids 4 and 5 differ even under equal names. If either id
// is missing the names decide, which lets a locally made channel match the server's announcement
// of it.
bool XOnlineClient::TagsMatch(int tag, const XOnlineTag& other) const
{
    const XOnlineTag& own = m_Tags.At(tag);
    if (own.Id != XOnlineTagTable::kNoId && other.Id != XOnlineTagTable::kNoId)
        return own.Id == other.Id;
    return std::strncmp(own.Name, other.Name, XOnlineTag::kNameSize) == 0;
}

// Tags carry no use count, so use is found by scanning the channels in all three lists. A channel
// in none of them does not protect its tags.
void XOnlineClient::DropUnreferencedTags()
{
    for (int i = XOnlineTagTable::kCount; i-- > 0;) {
        if (m_Tags.At(i).IsFree())
            continue;
        bool used = false;
        for (const auto* group : {&m_New, &m_Live, &m_Leaving})
            for (const ZefPtr<XOnlineChannel>& channel : *group)
                used = used || channel->GetGroupTag() == i || channel->GetOwnerTag() == i;
        if (!used) {
            LogInfo("RemoveTagIdPair", "tag '%s' (%d) removed", m_Tags.At(i).Name, int(m_Tags.At(i).Id));
            m_Tags.Free(i);
        }
    }
}

XOnlineChannel* XOnlineClient::CreateChannel(const char* group, const char* owner, bool local)
{
    // A longer name would be cut when copied into the fixed-size tag keys and could then match a
    // different channel.
    if (group == nullptr || owner == nullptr || group[0] == 0 || owner[0] == 0 || std::strlen(group) > kMaxNameLength ||
        std::strlen(owner) > kMaxNameLength) {
        LogReport("CreateChannel", "channel name refused");
        return nullptr;
    }
    return CreateChannelWithIds(group, XOnlineTagTable::kNoId, owner, XOnlineTagTable::kNoId, local);
}

// Finds or makes a channel. The tags are entered before the search, so an announcement fills in
// the ids of a channel that so far had only names; channels read their ids through the shared
// table. For an existing channel the local argument has no effect.
XOnlineChannel* XOnlineClient::CreateChannelWithIds(const char* group, uint8_t groupId, const char* owner,
                                                    uint8_t ownerId, bool local)
{
    const int groupTag = EnterTag(group, groupId);
    if (groupTag < 0)
        return nullptr;
    const int ownerTag = EnterTag(owner, ownerId);
    // The group tag may have been added just above and would otherwise keep its slot with no
    // channel using it.
    if (ownerTag < 0) {
        DropUnreferencedTags();
        return nullptr;
    }
    XOnlineTag groupKey;
    XOnlineTag ownerKey;
    groupKey.Id = groupId;
    ownerKey.Id = ownerId;
    std::snprintf(groupKey.Name, sizeof groupKey.Name, "%s", group);
    std::snprintf(ownerKey.Name, sizeof ownerKey.Name, "%s", owner);
    for (const auto* list : {&m_Leaving, &m_Live, &m_New})
        for (size_t i = list->size(); i-- > 0;) {
            XOnlineChannel* channel = (*list)[i].Get();
            if (TagsMatch(channel->GetGroupTag(), groupKey) && TagsMatch(channel->GetOwnerTag(), ownerKey))
                return channel;
        }
    // Tested after the search, so an existing channel is still returned when the table is full.
    if (GetChannelCount() >= kMaxChannels) {
        LogFailure("CreateChannel", "too many IXOnlineChannels");
        DropUnreferencedTags();
        return nullptr;
    }
    ZefPtr<XOnlineChannel> channel = XOnlineChannel::Create();
    channel->Initialise(this, groupTag, ownerTag, local, GetClientSettings().ChannelTimeoutMs);
    // The list's reference keeps the channel alive once the local pointer goes. The caller
    // receives a plain pointer and must take its own reference to keep it longer.
    m_New.push_back(channel);
    LogInfo("CreateChannel", "created channel '%s'", channel->GetName());
    return channel.Get();
}

// Makes a connection of the class named in the settings, or null when that class cannot be made or
// is no XTcpConnection. Callers put the result into a ZefPtr at once.
XTcpConnection* XOnlineClient::NewConnection() const
{
    ZefObjectBase* object = ZefCreateInstance(GetClientSettings().ConnectionClass);
    auto* connection = dynamic_cast<XTcpConnection*>(object);
    // An object of the wrong class has no owner; taking and releasing a reference lets it go.
    if (connection == nullptr && object != nullptr) {
        object->AddRef();
        object->Release();
    }
    return connection;
}

void XOnlineClient::Update()
{
    // The time is read once so that all comparisons within a step agree. A step change takes
    // effect on the next Update.
    const uint32_t now = Now();
    switch (m_Step) {
    case kStepClosed:
        (void)StepClosed("UpdateClosed", kStepStart, kStepCleanUp);
        break;
    case kStepStart:
        StepStart(now);
        break;
    case kStepWait:
        StepWait(now);
        break;
    case kStepOpen:
        StepOpen();
        break;
    case kStepCleanUp:
        StepCleanUp();
        break;
    default:
        break;
    }
}

void XOnlineClient::StepStart(uint32_t now)
{
    const XOnlineClientSettings& settings = GetClientSettings();
    // One deadline covers listening, accepting, connecting and the handshake together.
    m_ConnectionDeadline = now + settings.ConnectionTimeoutMs;
    const bool loopBack = m_ServerAddress &&
                          std::strncmp(m_ServerAddress->GetString(XIp4Address::kAddressAndPort), "127.0.0.1:", 10) == 0;
    // With both ways enabled on one machine, this side only connects and leaves listening to the
    // server.
    if (settings.Listen != 0 && settings.Connect != 0 && loopBack) {
        LogInfo("UpdateStartConnecting", "local loop-back address found, forcing server to listen");
        m_ListenScheduled = false;
        m_ConnectScheduled = true;
    } else {
        m_ListenScheduled = settings.Listen != 0;
        // If neither way is scheduled, the wait step has nothing to do and fails at the deadline.
        m_ConnectScheduled = settings.Connect != 0 && m_ServerAddress;
    }
    // Setting both times to now makes the first attempts due immediately.
    m_NextListenTime = now;
    m_NextConnectTime = now;
    m_Step = kStepWait;
}

// Closing and the deadline are checked before any link work, so a handshake that would finish
// after the deadline no longer counts.
void XOnlineClient::StepWait(uint32_t now)
{
    if (CloseRequestToCleanUp("UpdateWaitConnection", kStepCleanUp))
        return;
    if (IsTimeAtOrPast(now, m_ConnectionDeadline)) {
        LogFailure("UpdateWaitConnection", "timed out");
        Fail(XONLINE_E_FAIL, kStepCleanUp);
        return;
    }
    const XOnlineClientSettings& settings = GetClientSettings();
    if (!m_Listener && m_ListenScheduled && IsTimeAtOrPast(now, m_NextListenTime)) {
        // Set before the attempt, so a failed one is repeated only after ListenRetryMs, 1000 by
        // default, rather than on each Update.
        m_NextListenTime = now + settings.ListenRetryMs;
        ZefPtr<XIp4Address> address = XIp4Address::Create();
        char text[32];
        std::snprintf(text, sizeof text, "0.0.0.0:%u", unsigned(settings.Port));
        ZefPtr<XTcpConnection> listener = NewConnection();
        if (ZefFailed(address->SetString(text)) || !listener || ZefFailed(listener->Listen(address.Get())))
            return;
        // Assigned only after Listen succeeded; a set m_Listener therefore means that accepting
        // can begin.
        m_Listener = listener;
        LogInfo("UpdateWaitConnection", "listening on port %u", unsigned(m_Listener->GetLocalPort()));
    }
    // One incoming connection is tried at a time. The next is accepted only after the spare
    // machine has died and been dropped.
    if (m_Listener && !m_SpareMachine) {
        XTcpConnection* accepted = nullptr;
        if (ZefSucceeded(m_Listener->Accept(&accepted)) && accepted != nullptr) {
            ZefPtr<XTcpConnection> connection;
            // Attach takes over the reference that Accept handed out instead of adding a second
            // one, which would never be released.
            connection.Attach(accepted);
            LogInfo("UpdateWaitConnection", "incoming connection accepted");
            m_SpareMachine = XOnlineMachine::Create();
            // An accepted machine gets no address, since its connection already exists.
            m_SpareMachine->Setup(m_BaseKey.Get(), nullptr, connection.Get());
            m_SpareMachine->Open();
        } else if (m_Listener->GetState() != XTcpConnection::kListening) {
            LogFailure("UpdateWaitConnection", "listener failed");
            m_Listener = nullptr;
            m_NextListenTime = now + settings.ListenRetryMs;
            return;
        }
    }
    if (!m_ServerMachine && m_ConnectScheduled && IsTimeAtOrPast(now, m_NextConnectTime)) {
        m_ConnectScheduled = false; // the machine retries its own connection
        ZefPtr<XTcpConnection> connection = NewConnection();
        if (connection) {
            m_ServerMachine = XOnlineMachine::Create();
            m_ServerMachine->Setup(m_BaseKey.Get(), m_ServerAddress.Get(), connection.Get());
            m_ServerMachine->Open();
            LogInfo("UpdateWaitConnection", "connecting to address '%s'",
                    m_ServerAddress->GetString(XIp4Address::kAddressAndPort));
        }
    }
    if (m_ServerMachine)
        m_ServerMachine->Update();
    // The accepted machine races the outgoing one. If it opens it takes the server's place, even
    // when both open in the same pass, and the outgoing machine becomes the spare that the open
    // step winds down.
    if (m_SpareMachine) {
        m_SpareMachine->Update();
        if (m_SpareMachine->IsState(kStateDead))
            m_SpareMachine = nullptr;
        else if (m_SpareMachine->IsState(kStateOpen))
            std::swap(m_ServerMachine, m_SpareMachine);
    }
    if (m_ServerMachine && m_ServerMachine->IsState(kStateOpen)) {
        m_Listener = nullptr; // the link is made: nobody else may join here
        // Channels can send and receive only while this state is set.
        SetStateBits(1u << kStateOpen);
        LogInfo("UpdateWaitConnection", "connected to server");
        m_Step = kStepOpen;
    }
}

// Only asks the channels to close; UpdateChannelList later moves them between lists and removes
// them.
void XOnlineClient::CloseAllChannels()
{
    for (const auto* group : {&m_New, &m_Live, &m_Leaving})
        for (const ZefPtr<XOnlineChannel>& channel : *group)
            channel->Close();
}

// Order matters: the machine is updated first, then frames are routed, then channels are updated,
// so a channel announced in this pass sees it in the same pass.
void XOnlineClient::StepOpen()
{
    if (IsCloseRequested()) {
        LogInfo("UpdateOpen", "close request detected");
        // The server machine is left running here, because clean-up still sends channel removals
        // through it.
        CloseAllChannels();
        m_OpenRequest = false;
        SetStateBits(1u << kStateUnstable);
        m_Step = kStepCleanUp;
        return;
    }
    m_ServerMachine->Update();
    if (m_ServerMachine->IsState(kStateDead)) {
        // A negative result means the link broke and the client fails with it. Otherwise the
        // client requests its own close, which the first branch takes up on the next Update.
        if (m_ServerMachine->GetResult() < 0) {
            LogFailure("UpdateOpen", "machine down");
            CloseAllChannels();
            Fail(XONLINE_E_FAIL, kStepCleanUp);
        } else {
            LogInfo("UpdateOpen", "machine closed politely");
            CloseAllChannels();
            Close();
        }
        return;
    }
    Route();
    // Routing can fail the client on an unrecognised server command; the channels are then left to
    // clean-up.
    if (m_Step != kStepOpen)
        return;
    UpdateChannelList();
    WindDownSpare();
}

// Closing takes several updates, so this is called on each pass until the machine reports dead.
void XOnlineClient::WindDownSpare()
{
    if (!m_SpareMachine)
        return;
    m_SpareMachine->Close();
    m_SpareMachine->Update();
    if (m_SpareMachine->IsState(kStateDead))
        m_SpareMachine = nullptr;
}

// Repeats on each Update until everything is gone: the spare and the channels first, the server
// machine last.
void XOnlineClient::StepCleanUp()
{
    WindDownSpare();
    // Repeated on each pass so that channels created during clean-up are closed too.
    CloseAllChannels();
    UpdateChannelList();
    DropUnreferencedTags();
    m_Listener = nullptr;
    if (m_SpareMachine || GetChannelCount() != 0)
        return;
    if (m_ServerMachine) {
        m_ServerMachine->Close();
        m_ServerMachine->Update();
        if (m_ServerMachine->IsState(kStateDead))
            DropServerMachine();
    }
    // This reference can keep a removed channel alive, so it is dropped even while the server
    // machine is still closing.
    m_RoutedSource = nullptr;
    if (!m_ServerMachine)
        EndCleanUp();
}

void XOnlineClient::DropServerMachine()
{
    // The routed data points into the machine's frame buffer, so it must be forgotten before the
    // machine is let go.
    ForgetRoutedPacket();
    m_ServerMachine = nullptr;
}

// Puts the two-byte client marker before the command. A removal for group 4 and owner 7 goes out
// as five bytes: marker, code, 4, 7. Without a server machine nothing is sent.
void XOnlineClient::SendCommand(const uint8_t* command, uint32_t length)
{
    if (m_ServerMachine)
        m_ServerMachine->SendPacket({{XOnlineServer::kClientMarker, 2}, {command, length}});
}

// The lists are handled from last stage to first, so a channel that moves on is not updated again
// in the same call. A channel opened, then closed, needs at least three calls: new to live, live
// to leaving, then removal.
void XOnlineClient::UpdateChannelList()
{
    for (size_t i = m_Leaving.size(); i-- > 0;) {
        // This reference keeps the channel alive after its list entry is erased.
        ZefPtr<XOnlineChannel> channel = m_Leaving[i];
        channel->Update();
        if (channel->IsState(kStateDead)) {
            LogInfo("RemoveChannel", "removed channel '%s'", channel->GetName());
            // Must come before DetachClient, while the channel can still reach the client. A
            // packet left uncounted would keep the pending count above zero and stop routing for
            // all channels.
            channel->ReleasePacket();
            channel->DetachClient();
            XOnlineClientRemoveAt(m_Leaving, i);
            // Follows the erase, since a channel still in a list counts as a user of its tags.
            DropUnreferencedTags();
        }
    }
    for (size_t i = m_Live.size(); i-- > 0;) {
        ZefPtr<XOnlineChannel> channel = m_Live[i];
        channel->Update();
        if (channel->IsState(kStateDead)) {
            XOnlineClientRemoveAt(m_Live, i);
            m_Leaving.push_back(channel);
        } else if (channel->HasCloseRequest()) {
            const uint8_t groupId = channel->GetGroupId();
            const uint8_t ownerId = channel->GetOwnerId();
            // Only the machine that made a channel asks for its removal. The command names the
            // channel by ids alone, so it is skipped while either id is unknown.
            if (channel->IsLocal() && XOnlineClientIsKnownId(groupId) && XOnlineClientIsKnownId(ownerId)) {
                const uint8_t command[3] = {XOnlineServer::XONLINE_CLIENTSERVER_REQREMCHANNEL, groupId, ownerId};
                SendCommand(command, sizeof command);
                LogInfo("UpdateChannels", "sent XONLINE_CLIENTSERVER_REQREMCHANNEL for channel '%s'",
                        channel->GetName());
            }
            XOnlineClientRemoveAt(m_Live, i);
            m_Leaving.push_back(channel);
        }
    }
    for (size_t i = m_New.size(); i-- > 0;) {
        ZefPtr<XOnlineChannel> channel = m_New[i];
        channel->Update();
        if (channel->IsState(kStateDead)) {
            XOnlineClientRemoveAt(m_New, i);
            m_Leaving.push_back(channel);
        } else if (channel->HasOpenRequest() && !channel->HasCloseRequest()) {
            // Reached only by a channel that was asked to open and not to close; others wait in
            // m_New until that changes or they die. Channels announced by the server go live
            // without a request.
            if (channel->IsLocal()) {
                uint8_t command[1 + 2 * XOnlineTagTable::kWireSize] = {
                    XOnlineServer::XONLINE_CLIENTSERVER_REQADDCHANNEL};
                // Whole tags are sent, names included, because a new local channel often has no
                // ids until the server answers.
                XOnlineTagTable::Write(m_Tags.At(channel->GetGroupTag()), command + 1);
                XOnlineTagTable::Write(m_Tags.At(channel->GetOwnerTag()), command + 1 + XOnlineTagTable::kWireSize);
                SendCommand(command, sizeof command);
                LogInfo("UpdateChannels", "sent XONLINE_CLIENTSERVER_REQADDCHANNEL for channel '%s'",
                        channel->GetName());
            }
            XOnlineClientRemoveAt(m_New, i);
            m_Live.push_back(channel);
        }
    }
}

// Finds a channel by ids only, so a channel still waiting for its ids is never found.
XOnlineChannel* XOnlineClient::FindChannel(uint8_t groupId, uint8_t ownerId) const
{
    if (!XOnlineClientIsKnownId(groupId) || !XOnlineClientIsKnownId(ownerId))
        return nullptr;
    for (const auto* group : {&m_Leaving, &m_Live, &m_New})
        for (size_t i = group->size(); i-- > 0;) {
            XOnlineChannel* channel = (*group)[i].Get();
            if (channel->GetGroupId() == groupId && channel->GetOwnerId() == ownerId)
                return channel;
        }
    return nullptr;
}

// Clears the routing state and each channel's holding flag, but does not give the frame back to
// the machine; a caller that still needs that must do it separately.
void XOnlineClient::ForgetRoutedPacket()
{
    for (const auto* group : {&m_New, &m_Live, &m_Leaving})
        for (const ZefPtr<XOnlineChannel>& channel : *group)
            channel->SetHoldingPacket(false);
    m_PendingCount = 0;
    m_RoutedData = nullptr;
    m_RoutedLength = 0;
    m_RoutedOwnerId = XOnlineTagTable::kNoId;
    m_RoutedTargetId = XOnlineTagTable::kNoId;
    m_RoutedSource = nullptr;
}

// Takes frames until one has a recipient, the machine has none left or the frame limit is reached.
// A packet still held by a channel blocks it, since the frame buffer is in use.
void XOnlineClient::Route()
{
    if (m_PendingCount > 0 || !m_ServerMachine)
        return;
    ForgetRoutedPacket();
    // Each frame that is not routed must be released before the next is received; a routed one is
    // released by its last recipient.
    for (int frames = 0; frames < kXOnlineClientFramesPerRoute; ++frames) {
        const uint8_t* payload = nullptr;
        uint32_t length = 0;
        if (!m_ServerMachine->Receive(&payload, &length))
            return;
        if (length >= 2 && payload[0] == XOnlineServer::kServerMarker[0] &&
            payload[1] == XOnlineServer::kServerMarker[1]) {
            // The payload lies in the frame buffer, so the command is processed before the frame
            // is released.
            const bool carryOn = ProcessServerCommand(payload, length);
            m_ServerMachine->ReleaseFrame();
            if (!carryOn)
                return;
            continue;
        }
        // A packet needs at least one data byte after the three header bytes, so the shortest one
        // accepted has 4.
        if (length <= kPacketHeaderSize) {
            LogReport("Fagin", "packet discarded - %u bytes", length);
            m_ServerMachine->ReleaseFrame();
            continue;
        }
        const uint8_t ownerId = payload[0];
        const uint8_t targetId = payload[1];
        const uint8_t groupId = payload[2];
        // The sender is identified by group and owner together. Bytes 7, 9, 4 mean owner 7 in
        // group 4, sending to owner 9.
        XOnlineChannel* source = FindChannel(groupId, ownerId);
        if (source == nullptr) {
            LogReport("Fagin", "packet discarded - from unknown %d to %d", int(ownerId), int(targetId));
            m_ServerMachine->ReleaseFrame();
            continue;
        }
        uint32_t count = 0;
        if (XOnlineClientIsKnownId(targetId))
            for (const auto* group : {&m_New, &m_Live, &m_Leaving})
                for (const ZefPtr<XOnlineChannel>& channel : *group) {
                    // A recipient must be in the sender's group. Within group 4, target 4 matches
                    // each member and target 9 only the channel owned by 9.
                    if (channel->GetGroupId() != groupId ||
                        (channel->GetGroupId() != targetId && channel->GetOwnerId() != targetId))
                        continue;
                    // Only open channels are counted, because one that never reads the packet
                    // would never release it.
                    if (channel->IsState(kStateOpen)) {
                        channel->SetHoldingPacket(true);
                        ++count;
                    } else {
                        LogReport("Fagin", "channel '%s' not open", channel->GetName());
                    }
                }
        if (count == 0) {
            LogReport("Fagin", "packet discarded - from %d to unknown %d", int(ownerId), int(targetId));
            m_ServerMachine->ReleaseFrame();
            continue;
        }
        m_PendingCount = count;
        // Points into the frame rather than copying, which is why the frame is kept until the
        // count reaches zero.
        m_RoutedData = payload + kPacketHeaderSize;
        m_RoutedLength = length - kPacketHeaderSize;
        m_RoutedOwnerId = ownerId;
        m_RoutedTargetId = targetId;
        m_RoutedSource = source;
        return;
    }
}

// Malformed commands of a known kind are dropped and the link goes on; an unrecognised code fails
// the client. A payload holding just the marker reads as code 0.
bool XOnlineClient::ProcessServerCommand(const uint8_t* payload, uint32_t length)
{
    const uint8_t code = length > 2 ? payload[2] : 0;
    if (code == XOnlineServer::XONLINE_SERVERCLIENT_CMDADDCHANNEL) {
        LogInfo("ProcessPacket", "recv XONLINE_SERVERCLIENT_CMDADDCHANNEL");
        XOnlineTag group;
        XOnlineTag owner;
        // The length is tested first, so the tags are read only from a payload of the full size.
        // They start at byte 3, after the marker and the code.
        if (length != XOnlineServer::kAddChannelSize || !XOnlineTagTable::Read(payload + 3, &group) ||
            !XOnlineTagTable::Read(payload + 3 + XOnlineTagTable::kWireSize, &owner) ||
            !XOnlineClientIsKnownId(group.Id) || !XOnlineClientIsKnownId(owner.Id)) {
            LogReport("ProcessPacket", "malformed XONLINE_SERVERCLIENT_CMDADDCHANNEL dropped");
            return true;
        }
        // Finds the local channel that asked to be added, or makes one for a channel of another
        // machine; false marks only a newly made one as remote.
        if (XOnlineChannel* channel = CreateChannelWithIds(group.Name, group.Id, owner.Name, owner.Id, false))
            channel->SignalOnLine(true);
        return true;
    }
    if (code == XOnlineServer::XONLINE_SERVERCLIENT_CMDREMCHANNEL) {
        LogInfo("ProcessPacket", "recv XONLINE_SERVERCLIENT_CMDREMCHANNEL");
        if (length != XOnlineServer::kRemoveChannelSize) {
            LogReport("ProcessPacket", "malformed XONLINE_SERVERCLIENT_CMDREMCHANNEL dropped");
            return true;
        }
        // Byte 5 selects an orderly close or a kill with an error; bytes 3 and 4 are the group and
        // owner ids.
        const bool polite = payload[5] != 0;
        for (const auto* group : {&m_New, &m_Live, &m_Leaving})
            for (const ZefPtr<XOnlineChannel>& channel : *group) {
                if (!XOnlineClientIsKnownId(payload[3]) || !XOnlineClientIsKnownId(payload[4]) ||
                    channel->GetGroupId() != payload[3] || channel->GetOwnerId() != payload[4])
                    continue;
                LogInfo("ProcessPacket", "closing channel '%s' %s", channel->GetName(),
                        polite ? "politely" : "impolitely");
                // The channel stays in its list here, so the loop is not disturbed;
                // UpdateChannelList moves it later.
                channel->SignalOnLine(false);
                if (polite)
                    channel->Close();
                else
                    channel->Kill(XONLINE_E_FAIL);
            }
        return true;
    }
    LogFailure("ProcessPacket", "unrecognised command %d", int(code));
    Fail(XONLINE_E_FAIL, kStepCleanUp);
    return false;
}

bool XOnlineClient::SendPacket(XOnlineChannel* source, XOnlineChannel* target, bool toGroup, const void* data,
                               uint32_t length)
{
    if (!IsState(kStateOpen) || !m_ServerMachine) {
        LogReport("SendPacket", "not open");
        return false;
    }
    if (!source->IsState(kStateOpen) || !target->IsState(kStateOpen)) {
        LogReport("SendPacket", "channel '%s' not open",
                  source->IsState(kStateOpen) ? target->GetName() : source->GetName());
        return false;
    }
    // Matches the order Route reads. Owner 7 of group 4 sending to the whole group writes 7, 4, 4;
    // sending to owner 9 writes 7, 9, 4.
    const uint8_t header[kPacketHeaderSize] = {
        source->GetOwnerId(), toGroup ? target->GetGroupId() : target->GetOwnerId(), source->GetGroupId()};
    return m_ServerMachine->SendPacket({{header, 1}, {header + 1, 1}, {header + 2, 1}, {data, length}});
}

// Leaves the outputs untouched when it returns false. Until the channel releases the packet,
// repeated calls give the same one.
bool XOnlineClient::LookUpPacket(XOnlineChannel* channel, XOnlineChannel** source, const uint8_t** data,
                                 uint32_t* length)
{
    if (!IsState(kStateOpen))
        return false;
    // Routing on demand lets a channel read several packets between two client updates. It may
    // also process server commands, so channels can be created or closed during this call.
    if (m_PendingCount == 0)
        Route();
    if (m_PendingCount == 0 || !channel->IsHoldingPacket())
        return false;
    *source = m_RoutedSource.Get();
    *data = m_RoutedData;
    *length = m_RoutedLength;
    return true;
}

void XOnlineClient::CountOffRecipient()
{
    // Guards against a release that comes after the packet was forgotten; the unsigned count would
    // otherwise wrap to a huge number and block routing.
    if (m_PendingCount == 0)
        return;
    // With three recipients the count goes 3, 2, 1, 0 and only the last release frees the frame.
    // The source reference stays until the next routing or clean-up.
    if (--m_PendingCount == 0 && m_ServerMachine) {
        m_ServerMachine->ReleaseFrame();
        m_RoutedData = nullptr;
        m_RoutedLength = 0;
    }
}
