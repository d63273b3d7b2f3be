/*
 * Defines the game records and searches or empties a list of games, either by object identity or
 * by a key in each game's property list.
 */
#include "code/brantle/net/records/NetworkGame.h"

#include <cstring>

ZN_IMPLEMENT_RECORD_ENUM(NetworkGameStateEnum, ZN_NETWORK_GAME_STATES)
ZN_IMPLEMENT_RECORD(NetworkGame, GSPropertyContainer, ZN_NETWORK_GAME_FIELDS)
ZN_IMPLEMENT_RECORD(GSNetworkGame, NetworkGame, ZN_GS_NETWORK_GAME_FIELDS)
ZN_IMPLEMENT_RECORD(GSNetworkGameList, XContainer, ZN_GS_NETWORK_GAME_LIST_FIELDS)

ZefResult GSNetworkGameList::IndexOf(const NetworkGame* game, uint32_t* index) const
{
    for (uint32_t i = 0; i < m_Games.GetCount(); ++i) {
        // Compares addresses, so an equal copy is not found; the null test keeps a null argument
        // from matching an empty entry.
        if (m_Games[i] == game && game != nullptr) {
            if (index != nullptr)
                *index = i;
            return S_OK;
        }
    }
    return S_FALSE;
}

NetworkGame* GSNetworkGameList::FindByKey(const char* key, const char* value) const
{
    for (uint32_t i = 0; i < m_Games.GetCount(); ++i) {
        NetworkGame* game = m_Games[i];
        XString held;
        // The S_OK test matters when value is empty: a game lacking the key leaves held empty too,
        // and would otherwise match.
        if (game != nullptr && game->GetKey(key, &held) == S_OK &&
            std::strcmp(held.GetText(), value != nullptr ? value : "") == 0)
            return game;
    }
    return nullptr;
}

void GSNetworkGameList::Clear()
{
    (void)m_Games.Remove(0, m_Games.GetCount()); // emptying an array cannot fail
}
