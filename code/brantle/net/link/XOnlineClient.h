#pragma once
// XOnlineClient: a player machine's end of the online link. It reaches the server through one
// link machine, made by connecting to the server's address or by accepting the server's own
// connection, whichever finishes its handshake first. It owns this machine's channels and their
// tags, asks the server to register the local ones, follows the server's announcements, and
// routes each incoming packet [sender owner id, target id, sender group id, data...] to the open
// channels it is addressed to. The routed packet stays in the server machine's frame buffer until
// every recipient released it; meanwhile no further frame is taken.
//
// Everything from the server is checked before use: command sizes and tags, a packet's sending
// channel (it must exist here, with known ids) and its recipients.
//
//   closed --Open--> start --> wait (listen, accept, connect) --> open --> clean-up --> dead
#include "code/brantle/net/link/XOnlineMachine.h"
#include "code/brantle/net/link/XOnlineObject.h"
#include "code/brantle/net/link/XOnlineTagTable.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <vector>

class XIp4Address;
class XOnlineChannel;
class XOnlineKey;
class XOnlineMachine;
class XTcpConnection;

struct XOnlineClientSettings
{
    uint16_t Port = 1024; // 0 takes a free port (GetListenPort tells which)
    ZefGuid ConnectionClass;
    uint8_t Listen = 1;
    uint8_t Connect = 1;
    uint32_t ConnectionTimeoutMs = 30000;
    uint32_t ListenRetryMs = 1000;
    uint32_t ConnectRetryMs = 1000;
    uint32_t ChannelTimeoutMs = 30000; // a channel must be open and announced this soon
};

class XOnlineClient : public XOnlineObject
{
    ZEF_DECLARE_CLASS(XOnlineClient, ZefNoParent, "{1d40494e-979d-4ecf-9751-3c3357629455}")
public:
    static constexpr size_t kMaxChannels = 32;
    static constexpr size_t kMaxNameLength = XOnlineTag::kNameSize - 1;
    static constexpr uint32_t kPacketHeaderSize = 3;
    // The most a channel's packet can carry: one link frame less the routing header.
    static constexpr uint32_t kMaxPacketData = XOnlineMachine::kMaxPayload - kPacketHeaderSize;

    XOnlineClient();
    ~XOnlineClient() override;
    XOnlineClient(const XOnlineClient&) = delete;
    XOnlineClient& operator=(const XOnlineClient&) = delete;
    static XOnlineClient* Create();

    void Update() override;
    const char* GetName() override;
    int GetKind() const override { return kKindClient; }

    void Setup(XOnlineKey* baseKey, XIp4Address* serverAddress);
    // The channel group~owner, made when it does not exist; null for a name that is empty or
    // longer than 31 characters, or when the tag or channel table is full.
    XOnlineChannel* CreateChannel(const char* group, const char* owner, bool local);
    // Null outside 0 to GetChannelCount() - 1.
    XOnlineChannel* GetChannel(size_t index) const;
    size_t GetChannelCount() const { return m_New.size() + m_Live.size() + m_Leaving.size(); }
    uint16_t GetListenPort() const;

    // For the channels.
    // True when the packet went out whole; false (with a note) when it did not.
    bool SendPacket(XOnlineChannel* source, XOnlineChannel* target, bool toGroup, const void* data, uint32_t length);
    bool LookUpPacket(XOnlineChannel* channel, XOnlineChannel** source, const uint8_t** data, uint32_t* length);
    void CountOffRecipient();
    const char* GetTagName(int tag) const;
    uint8_t GetTagId(int tag) const;

    static void GetDefaultClientSettings(XOnlineClientSettings* settings);
    static void SetClientSettings(const XOnlineClientSettings& settings);
    static const XOnlineClientSettings& GetClientSettings();

private:
    enum Step : int
    {
        kStepClosed,
        kStepStart,
        kStepWait,
        kStepOpen,
        kStepCleanUp,
    };

    void StepStart(uint32_t now);
    void StepWait(uint32_t now);
    void StepOpen();
    void StepCleanUp();
    void CloseAllChannels();
    void UpdateChannelList();
    // Drops a machine that no longer carries the link: a packet in its frame buffer goes with it.
    void DropServerMachine();
    void WindDownSpare();
    XTcpConnection* NewConnection() const;

    void Route();
    void ForgetRoutedPacket();
    // False when the command failed the client.
    bool ProcessServerCommand(const uint8_t* payload, uint32_t length);
    XOnlineChannel* CreateChannelWithIds(const char* group, uint8_t groupId, const char* owner, uint8_t ownerId,
                                         bool local);
    XOnlineChannel* FindChannel(uint8_t groupId, uint8_t ownerId) const;
    void SendCommand(const uint8_t* command, uint32_t length);

    int EnterTag(const char* name, uint8_t id);
    bool TagsMatch(int tag, const XOnlineTag& other) const;
    void DropUnreferencedTags();

    ZefPtr<XOnlineKey> m_BaseKey;
    ZefPtr<XIp4Address> m_ServerAddress;
    ZefPtr<XTcpConnection> m_Listener;
    ZefPtr<XOnlineMachine> m_ServerMachine;
    ZefPtr<XOnlineMachine> m_SpareMachine;
    // The routed packet.
    uint32_t m_PendingCount = 0;
    const uint8_t* m_RoutedData = nullptr;
    uint32_t m_RoutedLength = 0;
    uint8_t m_RoutedOwnerId = XOnlineTagTable::kNoId;
    uint8_t m_RoutedTargetId = XOnlineTagTable::kNoId;
    ZefPtr<XOnlineChannel> m_RoutedSource;

    uint32_t m_ConnectionDeadline = 0;
    bool m_ListenScheduled = false;
    uint32_t m_NextListenTime = 0;
    bool m_ConnectScheduled = false;
    uint32_t m_NextConnectTime = 0;
    XOnlineTagTable m_Tags;
    std::vector<ZefPtr<XOnlineChannel>> m_New;
    std::vector<ZefPtr<XOnlineChannel>> m_Live;
    std::vector<ZefPtr<XOnlineChannel>> m_Leaving;
    uint32_t m_Number = 0;
    char m_Name[48] = {};
};
