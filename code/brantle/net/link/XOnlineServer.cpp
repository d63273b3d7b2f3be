/*
 * Runs the hub one Update at a time. Each Update first moves machines between the joining, open
 * and leaving lists and handles the frames of the open ones, then runs the current step, which
 * listens, accepts, connects out or cleans up. Channels refer to their tags by index into m_Tags,
 * so adding or removing a channel also keeps the tag table in step. SetJoinable and DropMachineOf
 * only leave a mark that a later Update acts on.
 */
#include "code/brantle/net/link/XOnlineServer.h"

#include "code/brantle/net/link/XOnlineKey.h"
#include "code/brantle/net/link/XOnlineMachine.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XTcpConnection.h"
#include "engine/runtime/object/ZefCore.h"

#include <cstdio>
#include <cstring>

ZEF_IMPLEMENT_CLASS(XOnlineServer, ZefNoParent)

namespace {
// Numbers that tell the servers of one run apart in logs.
uint32_t sXOnlineServerCount = 0;

// One copy for the whole process, filled with the defaults on first use. It is read anew at each
// use, so a change applies from the next listen, connect or relay.
XOnlineServerSettings& XOnlineServerSharedSettings()
{
    static XOnlineServerSettings settings = [] {
        XOnlineServerSettings defaults;
        XOnlineServer::GetDefaultServerSettings(&defaults);
        return defaults;
    }();
    return settings;
}

// Frames one machine may hand the server in one update, and passes over the open machines: a
// client that sends without pause cannot hold the update.
constexpr int kXOnlineServerFramesPerMachine = 256;
// Together with the frame limit this allows at most 16 * 256 = 4096 frames per machine in one
// update.
constexpr int kXOnlineServerMaxPasses = 16;

// Fills the gap with the last element, so the order is not kept. Callers that go on looping run
// from the end down, so the element moved in has been visited already.
template <class T> void XOnlineServerRemoveAt(std::vector<T>& list, size_t index)
{
    list[index] = std::move(list.back());
    list.pop_back();
}
} // namespace

XOnlineServer::XOnlineServer() : m_Number(++sXOnlineServerCount) {}

XOnlineServer::~XOnlineServer()
{
    LogInfo("~XOnlineServer", "dead");
}

XOnlineServer* XOnlineServer::Create()
{
    return static_cast<XOnlineServer*>(ZefCreateObject<XOnlineServer>(sClass));
}

void XOnlineServer::GetDefaultServerSettings(XOnlineServerSettings* settings)
{
    *settings = XOnlineServerSettings{};
    settings->ConnectionClass = XTcpConnection::kClassGuid;
}

void XOnlineServer::SetServerSettings(const XOnlineServerSettings& settings)
{
    XOnlineServerSharedSettings() = settings;
}

const XOnlineServerSettings& XOnlineServer::GetServerSettings()
{
    return XOnlineServerSharedSettings();
}

const char* XOnlineServer::GetName()
{
    std::snprintf(m_Name, sizeof m_Name, "XOnlineServer[0x%.8X]", unsigned(m_Number));
    return m_Name;
}

const char* XOnlineServer::GetChannelName(size_t index)
{
    m_ChannelName[0] = 0;
    if (index < m_Channels.size())
        std::snprintf(m_ChannelName, sizeof m_ChannelName, "%s~%s", m_Tags.At(m_Channels[index].GroupTag).Name,
                      m_Tags.At(m_Channels[index].OwnerTag).Name);
    return m_ChannelName;
}

uint16_t XOnlineServer::GetListenPort() const
{
    return m_Listener ? m_Listener->GetLocalPort() : 0;
}

void XOnlineServer::Setup(XOnlineKey* baseKey)
{
    m_BaseKey = baseKey;
}

ZefResult XOnlineServer::AddClient(XIp4Address* address)
{
    if (address == nullptr)
        return XONLINE_E_FAIL;
    for (const ZefPtr<XIp4Address>& listed : m_Addresses)
        if (listed->Compare(*address) == 0)
            return XONLINE_S_OK;
    // An address already handed to a machine counts as known too. Accepted machines are set up
    // without an address, hence the null test.
    for (const auto* group : {&m_Joining, &m_Open, &m_Leaving})
        for (const ZefPtr<XOnlineMachine>& machine : *group)
            if (machine->GetAddress() != nullptr && machine->GetAddress()->Compare(*address) == 0)
                return XONLINE_S_OK;
    if (m_Addresses.size() >= kMaxClients) {
        LogFailure("AddClient", "too many clients");
        return XONLINE_E_FAIL;
    }
    // ConnectOut takes the address off this list and does not put it back, so a client whose
    // connection fails has to be added again.
    m_Addresses.emplace_back(address);
    return XONLINE_S_OK;
}

void XOnlineServer::SetJoinable(bool joinable)
{
    if (joinable == m_Joinable)
        return;
    // The joinable bit goes at once in either direction; a later step settles the state. Set
    // before Open, the flag waits until the open step runs.
    m_StateBits &= ~(1u << kStateJoinable);
    m_StateBits |= 1u << kStateUnstable;
    m_Joinable = joinable;
}

void XOnlineServer::Update()
{
    // The lists come first so that clean-up counts the machines after dead ones have been taken
    // out.
    UpdateMachineLists();
    const uint32_t now = Now();
    switch (m_Step) {
    case kStepClosed:
        if (m_OpenRequest && !IsCloseRequested()) {
            LogInfo("UpdateClosed", "open request detected");
            SetStateBits(1u << kStateOpen);
            m_Step = kStepOpen;
        } else {
            (void)CloseRequestToCleanUp("UpdateClosed", kStepCleanUp);
        }
        break;
    case kStepOpen:
        StepOpen(now);
        break;
    case kStepJoining:
        StepJoining(now);
        break;
    case kStepCleanUp:
        StepCleanUp();
        break;
    default:
        break;
    }
}

void XOnlineServer::UpdateMachineLists()
{
    // Machines arrive in this list already dead and are dropped at the next Update; until then
    // they still count towards kMaxMachines.
    for (size_t i = m_Leaving.size(); i-- > 0;) {
        m_Leaving[i]->Update();
        if (m_Leaving[i]->IsState(kStateDead))
            XOnlineServerRemoveAt(m_Leaving, i);
    }
    bool handled = true;
    for (int pass = 0; handled && pass < kXOnlineServerMaxPasses; ++pass) {
        handled = false;
        for (size_t i = m_Open.size(); i-- > 0;) {
            if (i >= m_Open.size())
                continue;
            ZefPtr<XOnlineMachine> machine = m_Open[i];
            machine->Update();
            // The machine leaves m_Open before its channels go, so the removal commands reach only
            // the others. XONLINE_S_OK is positive and counts as polite; XONLINE_E_FAIL is
            // negative as a signed value. The channel loop runs downwards because RemoveChannel
            // moves the last channel into the gap.
            if (machine->IsState(kStateDead)) {
                XOnlineServerRemoveAt(m_Open, i);
                m_Leaving.push_back(machine);
                const bool polite = machine->GetResult() >= 0;
                for (size_t c = m_Channels.size(); c-- > 0;)
                    if (m_Channels[c].Machine.Get() == machine.Get())
                        RemoveChannel(c, polite);
                continue;
            }
            if (machine->IsState(kStateOpen) && PumpMachine(machine.Get()))
                handled = true;
        }
    }
    for (size_t i = m_Joining.size(); i-- > 0;) {
        ZefPtr<XOnlineMachine> machine = m_Joining[i];
        machine->Update();
        // It never opened, so it was never pumped and owns no channels to remove.
        if (machine->IsState(kStateDead)) {
            XOnlineServerRemoveAt(m_Joining, i);
            continue;
        }
        if (!machine->IsState(kStateOpen))
            continue;
        LogInfo("UpdateMachineLists", "connected to client '%s'", machine->GetName());
        // The newcomer gets the whole registry before it enters m_Open; from then on InsertChannel
        // tells it of additions, so no channel is missed or announced twice.
        if (!m_Channels.empty()) {
            LogInfo("UpdateMachineLists", "\t...sending XONLINE_SERVERCLIENT_CMDADDCHANNEL");
            for (const Channel& channel : m_Channels) {
                LogInfo("UpdateMachineLists", "\t...channel '%s~%s'", m_Tags.At(channel.GroupTag).Name,
                        m_Tags.At(channel.OwnerTag).Name);
                SendAddChannel(machine.Get(), channel);
            }
        }
        XOnlineServerRemoveAt(m_Joining, i);
        m_Open.push_back(machine);
    }
}

bool XOnlineServer::PumpMachine(XOnlineMachine* machine)
{
    bool handled = false;
    for (int frames = 0; frames < kXOnlineServerFramesPerMachine && machine->IsState(kStateOpen); ++frames) {
        const uint8_t* payload = nullptr;
        uint32_t length = 0;
        if (!machine->Receive(&payload, &length))
            break;
        handled = true;
        // Data packets begin with an owner id, which is at most 252, so their first byte cannot be
        // mistaken for the marker byte 0xFE (254).
        if (length >= 2 && payload[0] == kClientMarker[0] && payload[1] == kClientMarker[1])
            ProcessClientCommand(machine, payload, length);
        else
            Relay(machine, payload, length);
        machine->ReleaseFrame();
    }
    return handled;
}

void XOnlineServer::Relay(XOnlineMachine* sender, const uint8_t* payload, uint32_t length)
{
    // The sending channel (owner id, -, group id) must be one this machine registered: no client
    // speaks for another.
    bool fromSender = false;
    // For a channel with group id 3 and owner id 7 the packet must start 7, any byte, 3. Fewer
    // than three bytes cannot name a channel, so such a packet is dropped.
    if (length >= 3)
        for (const Channel& channel : m_Channels)
            if (channel.Machine.Get() == sender && m_Tags.At(channel.OwnerTag).Id == payload[0] &&
                m_Tags.At(channel.GroupTag).Id == payload[2])
                fromSender = true;
    if (!fromSender) {
        LogReport("ProcessPacket", "packet dropped - not from a channel of '%s'", sender->GetName());
        return;
    }
    const bool echo = GetServerSettings().Echo != 0;
    for (const ZefPtr<XOnlineMachine>& machine : m_Open)
        if ((echo || machine.Get() != sender) && machine->IsState(kStateOpen))
            machine->SendPacket({{payload, length}});
}

void XOnlineServer::ProcessClientCommand(XOnlineMachine* machine, const uint8_t* payload, uint32_t length)
{
    if (length < 3)
        return;
    switch (payload[2]) {
    case XONLINE_CLIENTSERVER_REQADDCHANNEL: {
        LogInfo("ProcessPacket", "recv XONLINE_CLIENTSERVER_REQADDCHANNEL");
        LogInfo("ProcessPacket", "\t...from '%s'", machine->GetName());
        XOnlineTag group;
        XOnlineTag owner;
        // The exact length is tested first, so both reads stay inside the payload.
        if (length != kAddChannelSize || !XOnlineTagTable::Read(payload + 3, &group) ||
            !XOnlineTagTable::Read(payload + 3 + XOnlineTagTable::kWireSize, &owner)) {
            LogReport("ProcessPacket", "malformed XONLINE_CLIENTSERVER_REQADDCHANNEL refused");
            return;
        }
        InsertChannel(group.Name, owner.Name, machine);
        break;
    }
    case XONLINE_CLIENTSERVER_REQREMCHANNEL: {
        LogInfo("ProcessPacket", "recv XONLINE_CLIENTSERVER_REQREMCHANNEL");
        LogInfo("ProcessPacket", "\t...from '%s'", machine->GetName());
        if (length != kRequestRemoveSize)
            return;
        // Here the group id comes before the owner id, the reverse of a data packet. Ids and
        // channels are unique, so at most one entry fits and the search can stop there.
        for (size_t c = 0; c < m_Channels.size(); ++c) {
            if (m_Tags.At(m_Channels[c].GroupTag).Id == payload[3] &&
                m_Tags.At(m_Channels[c].OwnerTag).Id == payload[4]) {
                if (m_Channels[c].Machine.Get() == machine)
                    RemoveChannel(c, true);
                else
                    LogReport("ProcessPacket", "removal refused - the channel belongs to another machine");
                return;
            }
        }
        break;
    }
    default:
        break;
    }
}

void XOnlineServer::StepOpen(uint32_t now)
{
    (void)now;
    if (CloseRequestToCleanUp("UpdateOpen", kStepCleanUp))
        return;
    // StepJoining leaves its listener in place when joining ends, and it is closed here one update
    // later. If joining is wanted again before that, the old listener stays in use.
    if (!m_Joinable) {
        if (m_Listener && m_Listener->GetState() == XTcpConnection::kListening)
            DropListener();
        return;
    }
    LogInfo("UpdateOpen", "joinablility request detected");
    m_ListenScheduled = GetServerSettings().Listen != 0;
    // Due at once, so the first joining step tries to listen without waiting.
    m_NextListenTime = now;
    m_StateBits &= ~(1u << kStateUnstable);
    m_StateBits |= 1u << kStateJoinable;
    m_Step = kStepJoining;
}

void XOnlineServer::StepJoining(uint32_t now)
{
    if (CloseRequestToCleanUp("UpdateJoining", kStepCleanUp))
        return;
    if (!m_Joinable) {
        LogInfo("UpdateJoining", "unjoinablility request detected");
        m_StateBits &= ~((1u << kStateUnstable) | (1u << kStateJoinable));
        m_Step = kStepOpen;
        return;
    }
    // False means a failed attempt and ends the step; having nothing to do counts as true, so
    // ConnectOut also runs without a listener.
    if (!Listen(now))
        return;
    if (!AcceptJoining(now))
        return;
    if (GetServerSettings().ConnectOut != 0)
        ConnectOut();
}

bool XOnlineServer::Listen(uint32_t now)
{
    if (m_Listener || !m_ListenScheduled || !IsTimeAtOrPast(now, m_NextListenTime))
        return true;
    const XOnlineServerSettings& settings = GetServerSettings();
    // Set before the attempt, so a failure is not repeated at every update: with 1000 ms, a try at
    // 5000 is followed by the next at 6000 or later.
    m_NextListenTime = now + settings.ListenRetryMs;
    ZefPtr<XIp4Address> address = XIp4Address::Create();
    char text[32];
    std::snprintf(text, sizeof text, "0.0.0.0:%u", unsigned(settings.Port));
    ZefPtr<XTcpConnection> listener = NewConnection();
    if (ZefFailed(address->SetString(text)) || !listener || ZefFailed(listener->Listen(address.Get())))
        return false;
    m_Listener = listener;
    address->SetPort(m_Listener->GetLocalPort());
    LogInfo("UpdateJoining", "listening on '%s'", address->GetString(XIp4Address::kAddressAndPort));
    return true;
}

bool XOnlineServer::AcceptJoining(uint32_t now)
{
    while (m_Listener && m_Joining.size() < kMaxJoining && GetMachineCount() < kMaxMachines) {
        XTcpConnection* accepted = nullptr;
        if (ZefSucceeded(m_Listener->Accept(&accepted)) && accepted != nullptr) {
            ZefPtr<XTcpConnection> connection;
            connection.Attach(accepted);
            ZefPtr<XOnlineMachine> machine = XOnlineMachine::Create();
            machine->Setup(m_BaseKey.Get(), nullptr, connection.Get());
            machine->Open();
            m_Joining.push_back(machine);
            continue;
        }
        // Still listening means there is nothing to accept just now. In any other state the
        // listener is lost, and Listen opens a new one once the retry time has come.
        if (m_Listener->GetState() == XTcpConnection::kListening)
            break;
        LogFailure("UpdateJoining", "listener failed");
        m_NextListenTime = now + GetServerSettings().ListenRetryMs;
        DropListener();
        return false;
    }
    return true;
}

void XOnlineServer::ConnectOut()
{
    const bool listening = GetServerSettings().Listen != 0;
    // Runs from the end so that erasing leaves the remaining indices valid. At the machine limit
    // the other addresses stay listed for a later update.
    for (size_t i = m_Addresses.size(); i-- > 0 && GetMachineCount() < kMaxMachines;) {
        ZefPtr<XIp4Address> address = m_Addresses[i];
        m_Addresses.erase(m_Addresses.begin() + std::ptrdiff_t(i));
        // The ten characters compared include the colon, so a host ending in .10 does not match.
        if (listening && std::strncmp(address->GetString(XIp4Address::kAddressAndPort), "127.0.0.1:", 10) == 0) {
            LogInfo("UpdateJoining", "local loop-back address found, forcing client to connect");
            continue;
        }
        ZefPtr<XTcpConnection> connection = NewConnection();
        if (!connection)
            continue;
        ZefPtr<XOnlineMachine> machine = XOnlineMachine::Create();
        machine->Setup(m_BaseKey.Get(), address.Get(), connection.Get());
        machine->Open();
        m_Joining.push_back(machine);
    }
}

// Runs at each update until the lists are empty. Close does nothing on a machine that already has
// a result, so repeating it keeps the first code.
void XOnlineServer::StepCleanUp()
{
    if (m_Listener) {
        if (m_Listener->GetState() == XTcpConnection::kListening)
            (void)m_Listener->Disconnect(); // a listener closes at once
        m_Listener = nullptr;
    }
    for (const auto* group : {&m_Joining, &m_Open, &m_Leaving})
        for (const ZefPtr<XOnlineMachine>& machine : *group)
            machine->Close();
    if (GetMachineCount() == 0)
        EndCleanUp();
}

void XOnlineServer::DropListener()
{
    if (m_Listener && m_Listener->GetState() == XTcpConnection::kListening)
        (void)m_Listener->Disconnect(); // dropping it closes the socket in any case
    m_Listener = nullptr;
}

XTcpConnection* XOnlineServer::NewConnection() const
{
    ZefObjectBase* object = ZefCreateInstance(GetServerSettings().ConnectionClass);
    auto* connection = dynamic_cast<XTcpConnection*>(object);
    // The class id comes from the settings and may name something that is no connection. Nobody
    // holds such an object yet, so one reference is taken and given back to dispose of it.
    if (connection == nullptr && object != nullptr) {
        object->AddRef();
        object->Release();
    }
    return connection;
}

// Gives the index of the name's tag, entering it when new, or -1 when the table is full. A new tag
// is not yet tied to a channel, so a caller that gives up afterwards must call
// DropUnreferencedTags.
int XOnlineServer::EnterTag(const char* name)
{
    const int found = m_Tags.Find(name);
    if (found >= 0)
        return found;
    const int index = m_Tags.FindFree();
    if (index < 0) {
        LogFailure("InsertTagIdPair", "too many TagIdPairs");
        return -1;
    }
    // Ids run 1, 2, ... 252, then 0, skipping ids in use; 48 tags never use all 253.
    uint8_t id = 0;
    do {
        // Counting on from the last id given means a freed id is not handed out again until the
        // counter comes round.
        m_NextTagId = (m_NextTagId + 1) % (XOnlineTagTable::kMaxId + 1);
        id = uint8_t(m_NextTagId);
    } while (m_Tags.IsIdUsed(id));
    m_Tags.Fill(index, name, id);
    LogInfo("InsertTagIdPair", "inserted '%s' as %d", m_Tags.At(index).Name, int(id));
    return index;
}

// Tags carry no use count; the channel list is searched for each one instead. A channel must
// therefore be out of the list before this can free its tags.
void XOnlineServer::DropUnreferencedTags()
{
    for (int i = XOnlineTagTable::kCount; i-- > 0;) {
        if (m_Tags.At(i).IsFree())
            continue;
        bool used = false;
        for (const Channel& channel : m_Channels)
            used = used || channel.GroupTag == i || channel.OwnerTag == i;
        if (!used) {
            LogInfo("RemoveTagIdPair", "removed '%s'", m_Tags.At(i).Name);
            m_Tags.Free(i);
        }
    }
}

// Kill stores a negative code, so all channels of that machine, not just the one named, are later
// announced as removed with polite 0.
bool XOnlineServer::DropMachineOf(const char* group, const char* owner)
{
    if (group == nullptr || owner == nullptr)
        return false;
    for (const Channel& channel : m_Channels) {
        if (std::strcmp(m_Tags.At(channel.GroupTag).Name, group) != 0 ||
            std::strcmp(m_Tags.At(channel.OwnerTag).Name, owner) != 0 || !channel.Machine)
            continue;
        LogReport("DropMachineOf", "dropping machine '%s' of channel '%s~%s'", channel.Machine->GetName(), group,
                  owner);
        channel.Machine->Kill(XONLINE_E_FAIL); // the next update removes it and its channels
        return true;
    }
    return false;
}

void XOnlineServer::InsertChannel(const char* group, const char* owner, XOnlineMachine* machine)
{
    const int groupTag = EnterTag(group);
    if (groupTag < 0)
        return;
    const int ownerTag = EnterTag(owner);
    // The group's tag may have been entered just above and would otherwise stay without a channel.
    if (ownerTag < 0) {
        DropUnreferencedTags();
        return;
    }
    // The first machine to register a pair keeps it; a later request, even from another machine,
    // changes nothing. Both tags are in use by the existing channel, so none need dropping.
    for (const Channel& channel : m_Channels) {
        if (channel.GroupTag == groupTag && channel.OwnerTag == ownerTag) {
            LogInfo("InsertChannel", "duplicate channel '%s~%s'", group, owner);
            return;
        }
    }
    if (m_Channels.size() >= kMaxChannels) {
        DropUnreferencedTags();
        LogFailure("InsertChannel", "too many channels");
        return;
    }
    m_Channels.push_back({groupTag, ownerTag, machine});
    const Channel& channel = m_Channels.back();
    LogInfo("InsertChannel", "added channel '%s~%s' from machine '%s'", m_Tags.At(groupTag).Name,
            m_Tags.At(ownerTag).Name, machine->GetName());
    LogInfo("InsertChannel", "sent XONLINE_SERVERCLIENT_CMDADDCHANNEL");
    // The machine that asked is told as well, since the ids are chosen here.
    for (const ZefPtr<XOnlineMachine>& open : m_Open) {
        if (!open->IsState(kStateOpen))
            continue;
        LogInfo("InsertChannel", "\t...to machine '%s'", open->GetName());
        SendAddChannel(open.Get(), channel);
    }
}

void XOnlineServer::SendAddChannel(XOnlineMachine* machine, const Channel& channel)
{
    uint8_t command[kAddChannelSize] = {kServerMarker[0], kServerMarker[1], XONLINE_SERVERCLIENT_CMDADDCHANNEL};
    XOnlineTagTable::Write(m_Tags.At(channel.GroupTag), command + 3);
    XOnlineTagTable::Write(m_Tags.At(channel.OwnerTag), command + 3 + XOnlineTagTable::kWireSize);
    machine->SendPacket({{command, kAddChannelSize}});
}

// The command is sent first because it needs the ids, then the channel goes, then the tags no
// other channel uses. Removing group id 3 and owner id 7 politely sends FF FE 04 03 07 01. The
// last channel moves to this index, so callers must loop downwards or stop.
void XOnlineServer::RemoveChannel(size_t index, bool polite)
{
    const Channel& channel = m_Channels[index];
    LogInfo("RemoveChannel", "removed channel '%s~%s'", m_Tags.At(channel.GroupTag).Name,
            m_Tags.At(channel.OwnerTag).Name);
    LogInfo("RemoveChannel", "sent XONLINE_SERVERCLIENT_CMDREMCHANNEL");
    const uint8_t command[kRemoveChannelSize] = {kServerMarker[0],
                                                 kServerMarker[1],
                                                 XONLINE_SERVERCLIENT_CMDREMCHANNEL,
                                                 m_Tags.At(channel.GroupTag).Id,
                                                 m_Tags.At(channel.OwnerTag).Id,
                                                 uint8_t(polite ? 1 : 0)};
    for (const ZefPtr<XOnlineMachine>& open : m_Open) {
        if (!open->IsState(kStateOpen))
            continue;
        LogInfo("RemoveChannel", "\t...to %s", open->GetName());
        open->SendPacket({{command, kRemoveChannelSize}});
    }
    XOnlineServerRemoveAt(m_Channels, index);
    DropUnreferencedTags();
}
