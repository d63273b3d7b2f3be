#pragma once
// The peer module's two lists: operations waiting for the chat server, and the callbacks queued for
// its user. Nothing calls the user from inside the code that notices an event; each result or event
// is queued with its texts copied and delivered from the peer's think, in queueing order.
#include "code/brantle/net/matchmaking/MatchPeerCallbacks.h"
#include "engine/kernel/net/XUdpPacketPort.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum PeerCallbackKind : int
{
    kPeerConnect = 0,
    kPeerJoinRoom = 1,
    kPeerListing = 3,
    kPeerNickError = 4,
    kPeerProfileId = 7,
    kPeerRoomMessage = 9,
    kPeerRoomUTM = 10,
    kPeerRoomNameChanged = 11,
    kPeerRoomModeChanged = 12,
    kPeerPrivateMessage = 13,
    kPeerPlayerUTM = 14,
    kPeerReadyChanged = 15,
    kPeerGameStarted = 16,
    kPeerPlayerJoined = 17,
    kPeerPlayerLeft = 18,
    kPeerKicked = 19,
    kPeerNewPlayerList = 20,
    kPeerPlayerChangedNick = 21,
    kPeerPlayerInfo = 22,
    kPeerDisconnected = 23,
    kPeerPing = 24,
    kPeerCrossPing = 25,
    kPeerGlobalKeyChanged = 27,
    kPeerRoomKeyChanged = 28,
    kPeerGlobalKeys = 29,
    kPeerRoomKeys = 30,
    kPeerPlayerFlagsChanged = 31,
};

enum PeerOperationKind : int
{
    kPeerOpConnect = 0,
    kPeerOpCreateStaging = 1,
    kPeerOpJoinRoom = 2,
    kPeerOpProfileId = 7,
    kPeerOpGlobalKeys = 10,
    kPeerOpRoomKeys = 11,
};

// One operation waiting for the chat server; the chat client's result handlers get it as context.
struct PeerOperation
{
    MatchPeer* Owner = nullptr;
    int Kind = 0;
    int32_t Id = 0;
    void* Param = nullptr;
    MatchConnectCallback ConnectCallback = nullptr;
    MatchJoinRoomCallback JoinCallback = nullptr;
    MatchProfileIdCallback ProfileIdCallback = nullptr;
    MatchGlobalKeysCallback GlobalKeysCallback = nullptr;
    MatchRoomKeysCallback RoomKeysCallback = nullptr;
    int RoomKind = 0;
    std::string Channel; // the room's channel as asked for
    // Create staging room: the given name, the password (empty: none), the socket until reporting
    // takes it, and its port.
    std::string Name;
    std::string Password;
    ZefPtr<XUdpPacketPort> Socket;
    uint16_t Port = 0;
    bool OwnsSocket = false;
    bool MoreAnswers = false;
    bool Cancelled = false;
    bool AwaitingUsers = false; // entered; the user list is asked for
};

class PeerOperationList
{
public:
    // A new zeroed record at the end (its pointer stays valid until it is removed).
    PeerOperation* Add(MatchPeer* owner, int kind, void* param, int32_t id);
    void Remove(PeerOperation* operation);
    void Clear();
    // Sets the cancelled flag of the first join or create-staging operation of the room kind; false
    // when there is none.
    bool CancelJoins(int roomKind);
    bool Contains(const PeerOperation* operation) const;
    bool HasId(int32_t id) const;
    PeerOperation* FindKind(int kind);
    size_t Size() const { return m_Operations.size(); }
    size_t AddedCount() const { return m_Added; }
    size_t RemovedCount() const { return m_Removed; }

private:
    std::vector<std::unique_ptr<PeerOperation>> m_Operations;
    size_t m_Added = 0;
    size_t m_Removed = 0;
};

// One queued call: its kind, operation id (-1 for events), the server record it carries (listing
// only, for removal) and the call with its copied arguments.
struct PeerQueuedCallback
{
    int Kind = 0;
    int32_t OperationId = -1;
    const ServerRecord* Server = nullptr;
    bool InDelivery = false;
    std::function<void(MatchPeer*)> Call;
};

class PeerCallbackQueue
{
public:
    // Appends the call; returns the operation id, or -1 (nothing queued) without a call.
    int32_t Add(int kind, int32_t operationId, std::function<void(MatchPeer*)> call,
                const ServerRecord* server = nullptr);
    // -1: every record in order, those queued by callbacks during the walk included; else the first
    // record of that operation or a disconnect, and no other. depth counts the callbacks running.
    void Deliver(MatchPeer* peer, int32_t operationId, int* depth);
    void RemoveKind(int kind);
    void RemoveListingOfServer(const ServerRecord* server);
    bool HasOperation(int32_t operationId) const;
    void Clear();
    size_t Size() const { return m_Records.size(); }
    size_t QueuedCount() const { return m_Queued; }
    size_t DeliveredCount() const { return m_Delivered; }

private:
    void DeliverAt(MatchPeer* peer, size_t index, int* depth);
    std::vector<std::shared_ptr<PeerQueuedCallback>> m_Records;
    size_t m_Queued = 0;
    size_t m_Delivered = 0;
};
