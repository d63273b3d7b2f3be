// The internet lobby's rooms: entering a group room by its name in "GS.RoomList", going back to
// the title room, and the players the service lists in the current room.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/net/game/NetBrowser.h"
#include "code/brantle/net/game/NetBrowserSupport.h"
#include "code/brantle/net/matchmaking/MatchPeer.h"
#include "code/brantle/net/records/GSRoom.h"
#include "code/brantle/net/records/Player.h"

namespace {

constexpr int32_t kRoomsDefaultMaxPlayers = 4;

// Gets the players of one ListRoomPlayers request. A report for a room other than the present one
// is ignored, so an enumeration that outlasts a change of room adds nobody to the wrong list.
void RoomsEnumerated(MatchPeer* peer, int success, int roomKind, int index, const char16_t* nick, int, void* param)
{
    auto* browser = static_cast<NetBrowser*>(param);
    if (success == 0 || roomKind != browser->GetLobbyState())
        return;
    if (index == 0 && roomKind == NetBrowser::kStagingRoom)
        GameBrowserBase::SetBusy(true);
    // Index -1 carries no player and closes the enumeration; only a host lowers the busy sign
    // here.
    if (index != -1) {
        int flags = 0;
        if (peer != nullptr && nick != nullptr)
            (void)peer->GetPlayerFlags(nick, roomKind, &flags);
        (void)browser->AddRoomPlayer(NetBrowserText(nick).c_str(), flags, false);
        SetUpBroadcastText("FE.PopulateTable", "Players");
        SetUpBroadcastText("FE.PopulateTable", "ChatPlayers");
    } else if (browser->IsHost()) {
        GameBrowserBase::SetBusy(false);
    }
}

} // namespace

// Puts the limit back to its default in both places that hold it, the game key and the set-up
// value, so that the two agree.
void NetBrowser::SetMaxPlayersKey()
{
    (void)SetIntKey(kGameKeys, "maxplayers", kRoomsDefaultMaxPlayers);
    SetUpSetInt("ZNNET.Value.MaxPlayers", kRoomsDefaultMaxPlayers);
}

void NetBrowser::ClearRoomList()
{
    XContainer* record = nullptr;
    // The class is checked before the cast; a value of another class under this name is left
    // alone.
    if (ZefFailed(ZNGetDataContainer("GS.RoomList", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&GSRoomList::sClass))
        return;
    auto* rooms = static_cast<GSRoomList*>(record);
    (void)rooms->m_Rooms.Remove(0, rooms->m_Rooms.GetCount()); // emptying an array cannot fail
}

// The room's name is stored even when the list does not hold it, and the result is then E_FAIL.
// The found room still belongs to the list, which JoinGroupRoom empties.
ZefResult NetBrowser::JoinRoom(const char* room)
{
    SetMaxPlayersKey();
    const char* name = room != nullptr ? room : "";
    XContainer* record = nullptr;
    const GSRoom* found = nullptr;
    if (ZefSucceeded(ZNGetDataContainer("GS.RoomList", &record)) && record != nullptr &&
        record->GetClass()->IsDerivedFrom(&GSRoomList::sClass))
        found = static_cast<GSRoomList*>(record)->FindByName(name);
    SetUpSetText("GS.RoomName", name);
    return found != nullptr ? JoinGroupRoom(found) : E_FAIL;
}

// S_OK means only that the peer was asked: the outcome comes through JoinedCallback, and the busy
// sign stays up until then. Without a peer the sign is lowered again here.
ZefResult NetBrowser::JoinGroupRoom(const GSRoom* room)
{
    if (room == nullptr)
        return E_POINTER;
    SetBusy(true);
    m_GroupId = room->m_Id;
    ClearRoomList(); // the room is a record of that list: nothing of it is read after this
    if (PlayerList* players = GetPlayerList())
        (void)players->Clear();
    (void)SetStringKey(kLocalPlayerKeys, "authresponse", "");
    m_Progress = kEnteringGroup;
    if (m_Peer == nullptr) {
        SetBusy(false);
        return E_FAIL;
    }
    m_Peer->JoinGroupRoom(m_GroupId, &NetBrowser::JoinedCallback, this, false);
    return S_OK;
}

// The lobby state has to change before the refresh and the player listing: RefreshGames does
// nothing while the state is the staging room, and ListRoomPlayers asks for the players of
// whichever room the state names.
ZefResult NetBrowser::LeaveRoom()
{
    if (m_Peer == nullptr || !m_Peer->IsConnected() || m_LobbyState < kTitleRoom || m_LobbyState > kStagingRoom ||
        !m_Peer->InRoom(m_LobbyState))
        return S_FALSE;
    m_Peer->LeaveRoom(m_LobbyState, u"");
    m_Peer->StopListingGames();
    // The title room is never left for a group room: only a staging room leaves it.
    m_LobbyState = kTitleRoom;
    m_Progress = kBackInTitle;
    (void)RefreshGames();
    ListRoomPlayers(true);
    SetMaxPlayersKey();
    SetUpBroadcastPlain("ZNMsg.KillAllPopUp");
    SetUpBroadcastText("FE.ChangeMenu", "GS.NetRooms");
    return S_OK;
}

// With clear set, the list is emptied even if there turns out to be no room to ask about. The
// players arrive later or at once through RoomsEnumerated.
void NetBrowser::ListRoomPlayers(bool clear)
{
    if (clear)
        if (PlayerList* players = GetPlayerList())
            (void)players->Clear();
    if (m_Peer == nullptr || !m_Peer->IsConnected() || m_LobbyState < kTitleRoom || m_LobbyState > kStagingRoom ||
        !m_Peer->InRoom(m_LobbyState))
        return;
    m_Peer->EnumPlayers(m_LobbyState, &RoomsEnumerated, this);
}
