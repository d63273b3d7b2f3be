#pragma once
// XOnlineServer: the hub of the online link, on the hosting player's machine beside its own
// client. It listens (while joinable) and connects out to the client addresses it is given, keeps
// one link machine per client, keeps the channel registry with the ids of its tags, announces
// every channel to every client, and relays each data packet a client sends to all the others.
//
// Commands travel as data payloads behind a marker: 0xFE 0xFF from a client ([1, group tag, owner
// tag] to add a channel, [3, group id, owner id] to withdraw one), 0xFF 0xFE from the server
// ([2, group tag, owner tag] announces, [4, group id, owner id, polite] removes).
//
// A client is trusted with nothing it does not own: a relayed packet must come from a channel the
// sending machine registered, and only that machine may withdraw its channels. At most 32
// machines, 32 channels, 48 tags and 32 listed addresses exist; requests beyond are refused.
//
//   closed --Open--> open <--SetJoinable--> joining (listen, accept, connect out) --> clean-up
#include "code/brantle/net/link/XOnlineObject.h"
#include "code/brantle/net/link/XOnlineTagTable.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <vector>

class XIp4Address;
class XOnlineKey;
class XOnlineMachine;
class XTcpConnection;

struct XOnlineServerSettings
{
    uint16_t Port = 1024; // 0 takes a free port (GetListenPort tells which)
    ZefGuid ConnectionClass;
    uint8_t Listen = 1;
    uint8_t ConnectOut = 1;
    uint32_t ListenRetryMs = 1000;
    uint8_t Echo = 0;
};

class XOnlineServer : public XOnlineObject
{
    ZEF_DECLARE_CLASS(XOnlineServer, ZefNoParent, "{29466dc8-2769-4b5d-a6d5-31fbe54e2308}")
public:
    static constexpr size_t kMaxClients = 32;
    static constexpr size_t kMaxMachines = 32;
    static constexpr size_t kMaxJoining = 8;
    static constexpr size_t kMaxChannels = 32;
    static constexpr uint8_t kClientMarker[2] = {0xFE, 0xFF};
    static constexpr uint8_t kServerMarker[2] = {0xFF, 0xFE};
    enum CommandCode : uint8_t
    {
        XONLINE_CLIENTSERVER_REQADDCHANNEL = 1,
        XONLINE_SERVERCLIENT_CMDADDCHANNEL = 2,
        XONLINE_CLIENTSERVER_REQREMCHANNEL = 3,
        XONLINE_SERVERCLIENT_CMDREMCHANNEL = 4,
    };
    // Payload sizes, marker included.
    static constexpr uint32_t kAddChannelSize = 3 + 2 * XOnlineTagTable::kWireSize;
    static constexpr uint32_t kRequestRemoveSize = 5;
    static constexpr uint32_t kRemoveChannelSize = 6;

    XOnlineServer();
    ~XOnlineServer() override;
    XOnlineServer(const XOnlineServer&) = delete;
    XOnlineServer& operator=(const XOnlineServer&) = delete;
    static XOnlineServer* Create();

    void Update() override;
    const char* GetName() override;
    int GetKind() const override { return kKindServer; }

    void Setup(XOnlineKey* baseKey);
    // Lists a client to connect to; XONLINE_S_OK also when it is known already.
    ZefResult AddClient(XIp4Address* address);
    void SetJoinable(bool joinable);

    // The port the listener took, 0 while none listens.
    uint16_t GetListenPort() const;
    size_t GetChannelCount() const { return m_Channels.size(); }
    // The channel's names as "group~owner", or "" outside the table.
    const char* GetChannelName(size_t index);
    size_t GetOpenMachineCount() const { return m_Open.size(); }
    // Cuts off the machine that registered the channel "group~owner" (a peer the game will not
    // hear any more): its channels go as with a lost connection. False when no machine has it.
    bool DropMachineOf(const char* group, const char* owner);
    // Joining, open and leaving.
    size_t GetMachineCount() const { return m_Joining.size() + m_Open.size() + m_Leaving.size(); }

    static void GetDefaultServerSettings(XOnlineServerSettings* settings);
    static void SetServerSettings(const XOnlineServerSettings& settings);
    static const XOnlineServerSettings& GetServerSettings();

private:
    enum Step : int
    {
        kStepClosed,
        kStepOpen,
        kStepJoining,
        kStepCleanUp,
    };
    struct Channel
    {
        int GroupTag = -1;
        int OwnerTag = -1;
        ZefPtr<XOnlineMachine> Machine;
    };

    void UpdateMachineLists();
    // Reads and handles the machine's waiting frames; answers whether it handled any.
    bool PumpMachine(XOnlineMachine* machine);
    void ProcessClientCommand(XOnlineMachine* machine, const uint8_t* payload, uint32_t length);
    void Relay(XOnlineMachine* sender, const uint8_t* payload, uint32_t length);
    void StepOpen(uint32_t now);
    void StepJoining(uint32_t now);
    void StepCleanUp();
    bool Listen(uint32_t now);
    bool AcceptJoining(uint32_t now);
    void ConnectOut();
    void DropListener();
    XTcpConnection* NewConnection() const;

    int EnterTag(const char* name);
    void DropUnreferencedTags();
    void InsertChannel(const char* group, const char* owner, XOnlineMachine* machine);
    void RemoveChannel(size_t index, bool polite);
    void SendAddChannel(XOnlineMachine* machine, const Channel& channel);

    ZefPtr<XOnlineKey> m_BaseKey;
    bool m_Joinable = false;
    ZefPtr<XTcpConnection> m_Listener;
    bool m_ListenScheduled = false;
    uint32_t m_NextListenTime = 0;
    std::vector<ZefPtr<XIp4Address>> m_Addresses;
    std::vector<ZefPtr<XOnlineMachine>> m_Joining;
    std::vector<ZefPtr<XOnlineMachine>> m_Open;
    std::vector<ZefPtr<XOnlineMachine>> m_Leaving;
    int m_NextTagId = 0;
    XOnlineTagTable m_Tags;
    std::vector<Channel> m_Channels;
    uint32_t m_Number = 0;
    char m_Name[48] = {};
    char m_ChannelName[2 * XOnlineTag::kNameSize + 2] = {};
};
