/*
 * Holds the player records and does the lookup, ordering and kick notice of a player list.
 * Searches by nick go through IndexOfNick and take the first match, while InsertByNick relies on
 * the list already being in byte order of nick and keeps it so. Entries of the list may be null,
 * so searches, inserts and the kick notice pass over them.
 */
#include "code/brantle/net/records/Player.h"

#include "code/brantle/data/shared/ZNBroadcastMessage.h"

#include <cstring>
#include <vector>

ZN_IMPLEMENT_RECORD(Player, XContainer, ZN_PLAYER_FIELDS)
ZN_IMPLEMENT_RECORD(GSPlayer, Player, ZN_GS_PLAYER_FIELDS)
ZN_IMPLEMENT_RECORD(PlayerList, XContainer, ZN_PLAYER_LIST_FIELDS)

namespace {

MessageNameHandle sKickListedPlayer("GS.KickListedPlayer", MessageNameHandle::kStatic);

// A null player matches nothing, and a null nick is replaced before strcmp, which needs a real
// text.
bool IsNick(const Player* player, const char* nick)
{
    return player != nullptr && std::strcmp(player->m_Nick.GetText(), nick != nullptr ? nick : "") == 0;
}

} // namespace

void Player::SetFromPeerFlags(uint8_t flags)
{
    // Both members are overwritten: 0x12 sets both, 0x10 sets m_Host and clears m_Ready.
    m_Host = (flags & 0x10) != 0;
    m_Ready = (flags & 0x02) != 0;
}

Player* PlayerList::FindByNick(const char* nick) const
{
    uint32_t index = 0;
    return IndexOfNick(nick, &index) == S_OK ? m_Players[index] : nullptr;
}

ZefResult PlayerList::IndexOfNick(const char* nick, uint32_t* index) const
{
    for (uint32_t i = 0; i < m_Players.GetCount(); ++i) {
        if (IsNick(m_Players[i], nick)) {
            // A null index asks only whether the nick is listed; without a match *index keeps its
            // old value.
            if (index != nullptr)
                *index = i;
            return S_OK;
        }
    }
    return S_FALSE;
}

ZefResult PlayerList::Clear()
{
    (void)m_Players.Remove(0, m_Players.GetCount()); // emptying an array cannot fail
    return S_OK;
}

ZefResult PlayerList::InsertByNick(Player* player)
{
    if (player == nullptr)
        return E_POINTER;
    uint32_t at = 0;
    // Equal nicks are passed as well, so a second "Bob" put into "Anna", "Bob", "Carl" lands at
    // position 2.
    while (at < m_Players.GetCount() &&
           (m_Players[at] == nullptr || std::strcmp(m_Players[at]->m_Nick.GetText(), player->m_Nick.GetText()) <= 0))
        ++at;
    ZefObjectBase* item = player;
    return MField::InsertRefs(m_Players.GetSlot(), &item, at, 1);
}

Player* PlayerList::FindHost() const
{
    for (uint32_t i = 0; i < m_Players.GetCount(); ++i)
        if (m_Players[i] != nullptr && m_Players[i]->m_Host)
            return m_Players[i];
    return nullptr;
}

ZefResult PlayerList::KickAll() const
{
    // The handlers may change the list: the players are held while they are named.
    const uint32_t count = m_Players.GetCount();
    std::vector<ZefPtr<Player>> players(m_Players.GetData(), m_Players.GetData() + count);
    for (const ZefPtr<Player>& player : players)
        if (player.Get() != nullptr)
            ZNBroadcastMessage<KickListedPlayerMessage>(sKickListedPlayer, player->m_Nick.GetText(),
                                                        player->m_IpAddress.GetText());
    return S_OK;
}
