#pragma once
// A player of a lobby or of a network game: its nick (the key by which lists are searched), its
// addresses, its lobby state and, while a game runs, its channel on the online link and the team
// it plays with. Player travels over the network (its channel excepted); GSPlayer is the internet
// lobby's kind, with the matchmaking service's profile number. PlayerList: the players of a room
// ("GS.PlayerList").
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/net/records/NetObjectRef.h"
#include "engine/kernel/tasks/TaskMessage.h"

#define ZN_PLAYER_FIELDS(FIELD, ARRAY)                                                                                 \
    FIELD(0, Nick, XString, "", "")                                                                                    \
    FIELD(1, Location, XString, "", "")                                                                                \
    FIELD(2, IpAddress, XString, "", "")                                                                               \
    FIELD(3, PublicIp, XString, "", "")                                                                                \
    FIELD(4, PrivateIp, XString, "", "")                                                                               \
    FIELD(5, Ready, bool, false, false)                                                                                \
    FIELD(6, Host, bool, false, false)                                                                                 \
    FIELD(7, Local, bool, false, false)                                                                                \
    FIELD(8, Firewalled, bool, false, false)                                                                           \
    FIELD(9, IsAliveTimeoutId, uint32_t, 0, 0)                                                                         \
    FIELD(10, IsAliveTimeoutValue, uint32_t, 0, 0)                                                                     \
    FIELD(11, ProfileId, int32_t, 0, 0)                                                                                \
    FIELD(12, Auth, XString, "", "")                                                                                   \
    FIELD(13, Version, uint32_t, 0, 0)                                                                                 \
    FIELD(14, Validate, bool, false, false)                                                                            \
    FIELD(15, Timeout, uint32_t, 0, 0)                                                                                 \
    FIELD(16, Channel, ZnObjectRef, nullptr, nullptr)                                                                  \
    FIELD(17, GameLoaded, bool, false, false)                                                                          \
    FIELD(18, SurrenderNextTurn, bool, false, false)                                                                   \
    FIELD(19, TeamData, ZnRecordRef<StoredTeamData>, nullptr, nullptr)

class Player : public XContainer
{
    ZN_DECLARE_RECORD(Player, XContainer, "{05c771ea-ff71-491b-b99a-9e45d71a616b}", ZN_PLAYER_FIELDS)
public:
    // The matchmaking service's flags byte of the player: Host from bit 0x10, Ready from 0x02.
    void SetFromPeerFlags(uint8_t flags);
};

// A second field named ProfileId, the service's unsigned number beside the Int32 of Player: its
// member hides the one of Player in GSPlayer code (GSPlayer::m_ProfileId is this one).
#define ZN_GS_PLAYER_FIELDS(FIELD, ARRAY) FIELD(20, ProfileId, uint32_t, 0, 0)

class GSPlayer : public Player
{
    ZN_DECLARE_RECORD(GSPlayer, Player, "{6b1bd764-ccc0-43a9-8393-c110d4908805}", ZN_GS_PLAYER_FIELDS)
};

#define ZN_PLAYER_LIST_FIELDS(FIELD, ARRAY) ARRAY(0, Players, Player*)

class PlayerList : public XContainer
{
    ZN_DECLARE_RECORD(PlayerList, XContainer, "{f771530a-e1a8-4748-96ff-3244e52f1eb3}", ZN_PLAYER_LIST_FIELDS)
public:
    // The first player of the nick, or null.
    Player* FindByNick(const char* nick) const;
    // S_OK and the position of the first player of the nick; S_FALSE when none has it.
    ZefResult IndexOfNick(const char* nick, uint32_t* index) const;
    uint32_t GetCount() const { return m_Players.GetCount(); }
    // Removes (releases) every player.
    ZefResult Clear();
    // Before the first player whose nick is greater (byte-wise), else at the end; the list holds
    // the player.
    ZefResult InsertByNick(Player* player);
    // The first player that hosts, or null.
    Player* FindHost() const;
    // Broadcasts "GS.KickListedPlayer" with the nick and address of every player, in list order.
    ZefResult KickAll() const;
};

// "GS.KickListedPlayer": a listed player's nick and address, valid while the handlers run.
class KickListedPlayerMessage : public TaskMessage
{
public:
    KickListedPlayerMessage(uint16_t id, const char* nick, const char* ipAddress)
        : TaskMessage(id), m_Nick(nick), m_IpAddress(ipAddress)
    {
    }
    const char* m_Nick;
    const char* m_IpAddress;
};
