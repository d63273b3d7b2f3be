#pragma once
// The net messages of a running network game, each stamped with the task-manager time at which it
// was made (DispatchTime): the base ClientMsg and the ones that carry little besides.
//
// ClientTimeSyncMsg: the sender's current time (or the marks -1 and -2), for the throttle.
// GameDataSetupMsg: the host's set-up of the game (scheme, level name and seed, logic seed, and
// the Grib movement switches as AppData's bits: 0, as the lobby's set-ups send, leaves them).
// GameStartMsg: the host starts the game. ClientSurrenderMsg: a player (by its position in the
// network game service's player list) surrenders. ClientReplayRoundMsg: the round is replayed,
// with the text id of the reason ("Net.Error.TurnEndValFailed").
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/net/messages/BaseNetMsg.h"

#define ZN_CLIENT_MSG_FIELDS(FIELD, ARRAY) FIELD(1, DispatchTime, uint32_t, 0, 0)

class ClientMsg : public BaseNetMsg
{
    ZN_DECLARE_RECORD(ClientMsg, BaseNetMsg, "{448863fc-5903-4e8f-a8fa-df8a2d904fc8}", ZN_CLIENT_MSG_FIELDS)
public:
    // DispatchTime is the task manager's current time (0 without one); the sender may set another.
    ClientMsg();
};

class ClientTimeSyncMsg : public ClientMsg
{
    ZN_DECLARE_RECORD(ClientTimeSyncMsg, ClientMsg, "{59f95695-e3cd-46ab-a294-5f4d25880518}", ZN_NET_MSG_WITHOUT_FIELDS)
public:
    ZefResult Execute(Player* sender) override;
};

#define ZN_GAME_DATA_SETUP_MSG_FIELDS(FIELD, ARRAY)                                                                    \
    FIELD(2, SchemeData, ZnRecordRef<SchemeData>, nullptr, nullptr)                                                    \
    FIELD(3, LevelName, XString, "", "")                                                                               \
    FIELD(4, LevelSeed, uint32_t, 0, 0)                                                                                \
    FIELD(5, LogicalSeed, uint32_t, 0, 0)                                                                              \
    FIELD(6, GribMovement, uint32_t, 0, 0)

class GameDataSetupMsg : public ClientMsg
{
    ZN_DECLARE_RECORD(GameDataSetupMsg, ClientMsg, "{96cf8167-7f5b-4245-89af-bd1154e6af1f}",
                      ZN_GAME_DATA_SETUP_MSG_FIELDS)
public:
    ZefResult Execute(Player* sender) override;
};

class GameStartMsg : public ClientMsg
{
    ZN_DECLARE_RECORD(GameStartMsg, ClientMsg, "{a18bf7cd-9187-4f52-adad-109e212bc24d}", ZN_NET_MSG_WITHOUT_FIELDS)
public:
    ZefResult Execute(Player* sender) override;
};

#define ZN_CLIENT_SURRENDER_MSG_FIELDS(FIELD, ARRAY) FIELD(2, SurrenderingPlayerIndex, uint32_t, 0, 0)

class ClientSurrenderMsg : public ClientMsg
{
    ZN_DECLARE_RECORD(ClientSurrenderMsg, ClientMsg, "{1722fc96-a866-47b0-82dc-6f5fdf641f20}",
                      ZN_CLIENT_SURRENDER_MSG_FIELDS)
public:
    ZefResult Execute(Player* sender) override;
};

#define ZN_CLIENT_REPLAY_ROUND_MSG_FIELDS(FIELD, ARRAY) FIELD(2, Reason, XString, "", "")

class ClientReplayRoundMsg : public ClientMsg
{
    ZN_DECLARE_RECORD(ClientReplayRoundMsg, ClientMsg, "{bd52939e-2759-4ee1-a616-bfb541070187}",
                      ZN_CLIENT_REPLAY_ROUND_MSG_FIELDS)
public:
    ZefResult Execute(Player* sender) override;
};
