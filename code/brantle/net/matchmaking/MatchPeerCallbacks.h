/*
 * Declares the vocabulary between MatchPeer and its user: enums, event pointers and operation
 * callback types, with no logic of its own. The pointers in the event block start out null, and
 * the message handlers test each one when its queued event is delivered, so a user fills in just
 * the events it wants. A listing works differently: its callback and parameter are handed to
 * StartListingGames, stored there and copied into each queued entry. All of these are plain
 * function pointers, so the user's own state travels through the void pointer at the end.
 */
#pragma once
// What the peer module's user hands it: the block of event callbacks (copied at creation) and the
// result callbacks of single operations. Every callback gets the peer first and its parameter last;
// texts are UTF-16 copies that live only for the call.
#include "code/brantle/net/matchmaking/ChatChannelTable.h"

#include <cstdint>

class MatchPeer;
struct QRBuffer;
class ServerRecord;
struct QRKeyBuffer;

// The kinds index per-room arrays such as a player's InRoom and Flags, so they must run from 0
// without gaps. The last entry is their number and not a room. Message handling uses -1 where no
// room is involved, so test for a negative kind before indexing.
enum MatchRoomKind : int
{
    kMatchTitleRoom = 0,
    kMatchGroupRoom = 1,
    kMatchStagingRoom = 2,
    kMatchRoomKinds = 3,
};

// The values are set by hand and leave 8 unused, so code that tabulates them needs ten slots and
// not nine.
enum MatchJoinResult : int
{
    kMatchJoinOk = 0,
    kMatchJoinFull = 1,
    kMatchJoinInviteOnly = 2,
    kMatchJoinBanned = 3,
    kMatchJoinBadPassword = 4,
    kMatchJoinAlreadyIn = 5,
    kMatchJoinNoTitle = 6,
    kMatchJoinNotConnected = 7,
    kMatchJoinFailed = 9,
};

// A listing opens with a clear, then brings adds, updates and removals, and reports completion
// once the list has arrived. Changes can still follow completion, because the list is asked to
// push updates. A clear with success 0 means the request could not be started; a completion with
// success 0 means it broke off later.
enum MatchListingMessage : int
{
    kMatchListAdd = 0,
    kMatchListUpdate = 1,
    kMatchListRemove = 2,
    kMatchListClear = 3,
    kMatchListComplete = 4,
};

// Player flag bits (per room).
enum MatchPlayerFlags : int
{
    // Each flag is one bit, so a player's state in a room fits one int. A ready operator has 2 +
    // 32 = 34, and clearing ready leaves 32.
    kMatchFlagStaging = 1,
    kMatchFlagReady = 2,
    kMatchFlagPlaying = 4,
    kMatchFlagAway = 8,
    kMatchFlagHost = 16,
    kMatchFlagOperator = 32,
    kMatchFlagVoice = 64,
};

struct MatchPeerCallbacks
{
    void (*Disconnected)(MatchPeer*, const char16_t* reason, void* param) = nullptr;
    void (*RoomMessage)(MatchPeer*, int roomKind, const char16_t* nick, const char16_t* message, int type,
                        void* param) = nullptr;
    // The command has at most 7 bytes and the parameters at most 511, both measured in UTF-8
    // before conversion. The authenticated argument is 1 when the message arrived as
    // kChatMessageAtm, otherwise 0.
    void (*RoomUTM)(MatchPeer*, int roomKind, const char16_t* nick, const char16_t* command, const char16_t* parameters,
                    int authenticated, void* param) = nullptr;
    void (*RoomNameChanged)(MatchPeer*, int roomKind, void* param) = nullptr;
    void (*RoomModeChanged)(MatchPeer*, int roomKind, const ChatChannelModes* modes, void* param) = nullptr;
    void (*PrivateMessage)(MatchPeer*, const char16_t* nick, const char16_t* message, int type, void* param) = nullptr;
    // Split by the same rules as RoomUTM, but for messages that came outside a room.
    void (*PlayerUTM)(MatchPeer*, const char16_t* nick, const char16_t* command, const char16_t* parameters,
                      int authenticated, void* param) = nullptr;
    void (*ReadyChanged)(MatchPeer*, const char16_t* nick, int ready, void* param) = nullptr;
    // The host is a copy held by the queued event, so it must not be kept after the call. It is
    // null when the peer has no host record at the time the start arrives.
    void (*GameStarted)(MatchPeer*, const ServerRecord* host, const char16_t* message, void* param) = nullptr;
    void (*PlayerJoined)(MatchPeer*, int roomKind, const char16_t* nick, void* param) = nullptr;
    void (*PlayerLeft)(MatchPeer*, int roomKind, const char16_t* nick, const char16_t* reason, void* param) = nullptr;
    void (*Kicked)(MatchPeer*, int roomKind, const char16_t* kicker, const char16_t* reason, void* param) = nullptr;
    void (*NewPlayerList)(MatchPeer*, int roomKind, void* param) = nullptr;
    void (*PlayerChangedNick)(MatchPeer*, int roomKind, const char16_t* oldNick, const char16_t* newNick,
                              void* param) = nullptr;
    // nick null at the end of a list.
    void (*PlayerInfo)(MatchPeer*, int roomKind, const char16_t* nick, uint32_t address, int32_t profileId,
                       void* param) = nullptr;
    // The changed bits are oldFlags ^ newFlags: going from 32 to 34 gives 2, the ready bit.
    void (*PlayerFlagsChanged)(MatchPeer*, int roomKind, const char16_t* nick, int oldFlags, int newFlags,
                               void* param) = nullptr;
    void (*Ping)(MatchPeer*, const char16_t* nick, int ping, void* param) = nullptr;
    void (*CrossPing)(MatchPeer*, const char16_t* first, const char16_t* second, int crossPing, void* param) = nullptr;
    void (*GlobalKeyChanged)(MatchPeer*, const char16_t* nick, const char16_t* key, const char16_t* value,
                             void* param) = nullptr;
    void (*RoomKeyChanged)(MatchPeer*, int roomKind, const char16_t* nick, const char16_t* key, const char16_t* value,
                           void* param) = nullptr;
    // The reporting answers run at once, inside the reporter's think.
    void (*ReportServerKey)(MatchPeer*, int key, QRBuffer* out, void* param) = nullptr;
    void (*ReportPlayerKey)(MatchPeer*, int key, int index, QRBuffer* out, void* param) = nullptr;
    void (*ReportTeamKey)(MatchPeer*, int key, int index, QRBuffer* out, void* param) = nullptr;
    void (*ReportKeyList)(MatchPeer*, int kind, QRKeyBuffer* keys, void* param) = nullptr;
    // The one entry in this block that returns a value: the count has to be known before the
    // reporter can go on.
    int (*ReportCount)(MatchPeer*, int kind, void* param) = nullptr;
    void (*ReportAddError)(MatchPeer*, int code, const char16_t* message, void* param) = nullptr;
    void (*ReportNatNeg)(MatchPeer*, uint32_t cookie, void* param) = nullptr;
    void (*ReportPublicAddress)(MatchPeer*, uint32_t address, uint16_t port, void* param) = nullptr;
    // Shared by every event in the block; the operation callbacks receive the parameter passed
    // with their own call instead.
    void* Param = nullptr;
};

using MatchConnectCallback = void (*)(MatchPeer*, int success, int failureCode, void* param);
using MatchNickErrorCallback = void (*)(MatchPeer*, int kind, const char16_t* nick, int suggestionCount,
                                        const char16_t* const* suggestions, void* param);
using MatchJoinRoomCallback = void (*)(MatchPeer*, int success, int result, int roomKind, void* param);
using MatchListingCallback = void (*)(MatchPeer*, int success, const char16_t* name, ServerRecord* server, int staging,
                                      int message, int progress, void* param);
using MatchProfileIdCallback = void (*)(MatchPeer*, int success, const char16_t* nick, int32_t profileId, void* param);
using MatchGlobalKeysCallback = void (*)(MatchPeer*, int success, const char16_t* nick, int count,
                                         const char16_t* const* keys, const char16_t* const* values, void* param);
using MatchRoomKeysCallback = void (*)(MatchPeer*, int success, int roomKind, const char16_t* nick, int count,
                                       const char16_t* const* keys, const char16_t* const* values, void* param);
using MatchEnumPlayersCallback = void (*)(MatchPeer*, int success, int roomKind, int index, const char16_t* nick,
                                          int flags, void* param);
