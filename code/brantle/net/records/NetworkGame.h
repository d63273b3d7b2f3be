#pragma once
// A game that a lobby knows of: its state and time-out, and its descriptive keys in the property
// list it inherits ("gametitle", "hostname", "maxplayers", "numplayers", "password", "gamever",
// "val", "landscape", "seed", "scheme", "subgametype", "privateip", "privateport", all text).
// GSNetworkGame is the internet lobby's kind; GSNetworkGameList the games of a lobby ("GS.GameList").
#include "code/brantle/net/records/GSPropertyList.h"

#define ZN_NETWORK_GAME_STATES(VALUE) VALUE(kNGS_Setup) VALUE(kNGS_StagingRoom) VALUE(kNGS_Playing) VALUE(kNGS_Debrief)
ZN_DECLARE_RECORD_ENUM(NetworkGameStateEnum, ZN_NETWORK_GAME_STATES)

#define ZN_NETWORK_GAME_FIELDS(FIELD, ARRAY)                                                                           \
    FIELD(1, State, NetworkGameStateEnum, kNGS_Setup, kNGS_Setup)                                                      \
    FIELD(2, Timeout, uint32_t, 0, 0)

class NetworkGame : public GSPropertyContainer
{
    ZN_DECLARE_RECORD(NetworkGame, GSPropertyContainer, "{35bce8af-2b89-44cb-9b10-e530af22b589}",
                      ZN_NETWORK_GAME_FIELDS)
};

#define ZN_GS_NETWORK_GAME_FIELDS(FIELD, ARRAY)

class GSNetworkGame : public NetworkGame
{
    ZN_DECLARE_RECORD(GSNetworkGame, NetworkGame, "{42b9beea-8ce3-4e8a-ae3b-ef961ace39dd}", ZN_GS_NETWORK_GAME_FIELDS)
};

#define ZN_GS_NETWORK_GAME_LIST_FIELDS(FIELD, ARRAY) ARRAY(0, Games, NetworkGame*)

class GSNetworkGameList : public XContainer
{
    ZN_DECLARE_RECORD(GSNetworkGameList, XContainer, "{bd572452-beac-41e9-b57b-5beabcde4c9e}",
                      ZN_GS_NETWORK_GAME_LIST_FIELDS)
public:
    // S_OK and the position of that very object; S_FALSE, index untouched, when it is not listed.
    ZefResult IndexOf(const NetworkGame* game, uint32_t* index) const;
    // The first game whose key holds exactly the value, or null.
    NetworkGame* FindByKey(const char* key, const char* value) const;
    // Removes (releases) every game.
    void Clear();
    uint32_t GetCount() const { return m_Games.GetCount(); }
};
