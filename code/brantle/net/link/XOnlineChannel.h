#pragma once
// XOnlineChannel: a named end point of the online link on one machine, "group~owner". A program
// sends from one of its channels to the owner of another (SendToOwner) or to a whole group
// (SendToGroup); every other machine's client delivers the packet to its own matching channels,
// naming the sending channel as the source. A packet read with Receive stays valid, and is
// returned again, until ReleasePacket.
//
//   closed --Open--> waiting (the server has not announced it) --> open --Close/removal--> dead
//
// A channel must be opened and announced within the client's channel time-out of its creation,
// else it fails. Its client creates it (XOnlineClient::CreateChannel) and lets it go when it ends.
#include "code/brantle/net/link/XOnlineObject.h"
#include "code/brantle/net/link/XOnlineTagTable.h"
#include "engine/runtime/object/ZefClass.h"

#include <cstdint>

class XOnlineClient;

class XOnlineChannel : public XOnlineObject
{
    ZEF_DECLARE_CLASS(XOnlineChannel, ZefNoParent, "{ff0d2072-4e9f-44d8-acc9-781f3b5c34ae}")
public:
    XOnlineChannel() = default;
    ~XOnlineChannel() override;
    XOnlineChannel(const XOnlineChannel&) = delete;
    XOnlineChannel& operator=(const XOnlineChannel&) = delete;
    static XOnlineChannel* Create();

    void Update() override;
    const char* GetName() override;
    int GetKind() const override { return kKindChannel; }

    const char* GetGroupName() const { return m_GroupName; }
    const char* GetOwnerName() const { return m_OwnerName; }
    bool IsLocal() const { return m_Local; }
    bool IsOnline() const { return m_Online; }
    // Both write a note and send nothing when either channel is not open, or when the data is
    // empty or longer than XOnlineClient::kMaxPacketData; true when the packet went out.
    bool SendToOwner(XOnlineChannel* target, const void* data, uint32_t length);
    bool SendToGroup(XOnlineChannel* target, const void* data, uint32_t length);
    // The client's routed packet when it is addressed to this channel; false and nulls else.
    bool Receive(XOnlineChannel** source, const uint8_t** data, uint32_t* length);
    void ReleasePacket();

    // For the client.
    void Initialise(XOnlineClient* client, int groupTag, int ownerTag, bool local, uint32_t timeoutMs);
    void SignalOnLine(bool online);
    bool IsHoldingPacket() const { return m_HoldsPacket; }
    void SetHoldingPacket(bool holds) { m_HoldsPacket = holds; }
    int GetGroupTag() const { return m_GroupTag; }
    int GetOwnerTag() const { return m_OwnerTag; }
    // The tag ids as the client knows them now (0xFD while unknown or without a client).
    uint8_t GetGroupId() const;
    uint8_t GetOwnerId() const;
    // The client ends before its channels: they keep their names and stop reaching it.
    void DetachClient() { m_Client = nullptr; }

private:
    enum Step : int
    {
        kStepClosed,
        kStepWaiting,
        kStepOpen,
        kStepCleanUp,
    };
    bool Send(const char* operation, XOnlineChannel* target, bool toGroup, const void* data, uint32_t length);

    XOnlineClient* m_Client = nullptr; // the client holds its channels, not the other way round
    int m_GroupTag = -1;
    int m_OwnerTag = -1;
    bool m_Local = false;
    bool m_HoldsPacket = false;
    bool m_Online = false;
    uint32_t m_Deadline = 0;
    char m_GroupName[XOnlineTag::kNameSize] = {};
    char m_OwnerName[XOnlineTag::kNameSize] = {};
    char m_Name[2 * XOnlineTag::kNameSize + 32] = {};
};
