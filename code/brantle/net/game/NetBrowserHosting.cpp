// The internet lobby's games: hosting one (a staging room at the service whose keys the master
// server is told), joining a listed one, the hand-over to the network game service once the
// handshake is done, leaving, kicks, and the answers the reporting gives the master server.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/net/game/NetBrowser.h"
#include "code/brantle/net/game/NetBrowserSupport.h"
#include "code/brantle/net/matchmaking/MatchPeer.h"
#include "code/brantle/net/matchmaking/QRBuffer.h"
#include "code/brantle/net/matchmaking/QRKeyBuffer.h"
#include "code/brantle/net/matchmaking/QRKeyNames.h"
#include "code/brantle/net/matchmaking/ServerRecord.h"
#include "code/brantle/net/records/Player.h"

namespace {

// The level's name as the front end shows it, through the level's details.
std::string HostingMapName(const std::string& levelName)
{
    // An empty level name, a name without a record and a record of another class all give an empty
    // map name. The class is checked because the record was found by name alone.
    XContainer* record = nullptr;
    if (levelName.empty() || ZefFailed(ZNGetDataContainer(levelName.c_str(), &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&ZNFE_LevelDetails::sClass))
        return std::string();
    return SetUpText(static_cast<ZNFE_LevelDetails*>(record)->m_Frontend_Name.GetText());
}

// Turns the text of the chosen game type into the name that is published. The text of
// "FETXT.ClassicForts" gives "Fort", and that of "FETXT.Deathmatch" gives an empty name.
std::string HostingGameType(const std::string& subGameType)
{
    static const char* const kTypes[][2] = {{"FETXT.Deathmatch", ""},
                                            {"FETXT.ClassicForts", "Fort"},
                                            {"FETXT.Destruction", "Destruction"},
                                            {"FETXT.StatueDefend", "Statue"},
                                            {"FETXT.Survivor", "Survivor"}};
    for (const auto& type : kTypes)
        if (subGameType == SetUpText(type[0]))
            return type[1];
    // A type that is not in the table is published under its own text.
    return subGameType;
}

} // namespace

// Prepares the keys and asks for a staging room. S_OK means the request was made; the game itself
// is created in EnterStagingRoom once the room is there.
ZefResult NetBrowser::CreateGame()
{
    if (m_IsHost)
        return S_OK;
    if (m_Peer != nullptr)
        m_Peer->StopListingGames();
    // Must come before the log below, which walks the ids and names this fills. The two lists are
    // read with the same index.
    RegisterReportKeys();
    std::string keys = "Hosting game using the following keys:\r\n";
    for (size_t i = 0; i < m_ReportKeyIds.size(); ++i)
        keys += std::to_string(m_ReportKeyIds[i]) + ", " + m_ReportKeyNames[i] + "\r\n";
    NetBrowserLog(keys);
    std::string dataName;
    if (KeyToDataName("landscape", &dataName) == S_OK)
        (void)SetStringKey(kGameKeys, "mapname", HostingMapName(SetUpText(dataName.c_str())).c_str());
    if (KeyToDataName("subgametype", &dataName) == S_OK)
        (void)SetStringKey(kGameKeys, "gametype", HostingGameType(SetUpText(dataName.c_str())).c_str());
    (void)SetStringKey(kGameKeys, "gamemode", "openstaging");
    // The title is checked before the progress and the lobby state change, so a title that is too
    // short leaves both as they were.
    const std::string title = SetUpText("Game.hostname");
    if (IsNameTooShort(title.c_str())) {
        SetUpBroadcastText("FE.ShowError", "GS.Error.InvalidGameTitle");
        return E_FAIL;
    }
    const int32_t maxPlayers = SetUpInt("ZNNET.Value.MaxPlayers");
    // Set before the room is requested, because EnterStagingRoom reads the progress to tell a
    // created room from a joined one.
    m_Progress = kCreatingStaging;
    m_LobbyState = kStagingRoom;
    const std::string password = SetUpText("ZNNET.Value.Password");
    SetBusy(true);
    m_Publishing = true;
    if (m_Peer == nullptr)
        return E_FAIL;
    m_Peer->CreateStagingRoom(ChatTextToUtf16(title).c_str(), maxPlayers, ChatTextToUtf16(password).c_str(),
                              &NetBrowser::JoinedCallback, this, false);
    return S_OK;
}

void NetBrowser::EnterStagingRoom()
{
    // Must be set before SendJoinRequest at the end, as BroadcastUTM sends nothing in another
    // lobby state.
    m_LobbyState = kStagingRoom;
    if (m_Peer != nullptr) {
        if (m_Peer->InRoom(kGroupRoom))
            m_Peer->LeaveRoom(kGroupRoom, u"Joined staging room");
        if (m_Peer->InRoom(kTitleRoom))
            m_Peer->LeaveRoom(kTitleRoom, u"Joined staging room");
    }
    // Joining enters the lobby of an existing game, while creating sets up our own game and
    // publishes its keys. With any other progress neither happens, but the join request is still
    // sent.
    if (m_Progress == kJoiningStaging) {
        (void)EnterGameLobby();
    } else if (m_Progress == kCreatingStaging) {
        (void)GameBrowserBase::CreateGame();
        (void)PublishGameKeys();
    }
    SendJoinRequest();
}

ZefResult NetBrowser::JoinGame(const char* gameName)
{
    const std::string name = gameName != nullptr ? gameName : "";
    NetworkGame* game = m_Games ? m_Games->FindByKey("hostname", name.c_str()) : nullptr;
    if (game == nullptr)
        return E_FAIL;
    SetUpSetText("Game.hostname", name.c_str());
    // S_OK does not mean that the room was entered. JoinStagingRoom also returns 0 while it waits
    // for the room or for the player to type a password.
    return JoinStagingRoom(game) == 0 ? S_OK : S_FALSE;
}

// Returns 0 when the join is under way or a password is being asked for, and 1 when the game
// cannot be joined.
int32_t NetBrowser::JoinStagingRoom(NetworkGame* game)
{
    if (game == nullptr)
        return 1;
    XString value;
    // An automatic join is meant for one particular game. A listed game without a timestamp, or
    // with another one, is refused even if its name fits.
    if (m_AutoStart.m_bJoin && !m_AutoStart.m_sGameTimeStamp.empty() &&
        (game->GetKey("timestamp", &value) != S_OK || m_AutoStart.m_sGameTimeStamp != value.GetText())) {
        NetBrowserLog("Join attempt failed, game not same as initially published\r\n");
        return 1;
    }
    // The entry stays alive as the current game even if the listing drops it meanwhile.
    ZefPtr<NetworkGame> held(game);
    (void)SetCurrentGame(game);
    const GSPropertyList* keys = game->m_Properties.Get();
    if (keys == nullptr || keys->GetCount() == 0)
        return 1;
    const std::string password = game->GetKey("password", &value) == S_OK ? value.GetText() : "";
    const std::string entered = SetUpText("ZNNET.Value.Password");
    // A password key of "0" marks an open game; any other value, a missing key included, needs a
    // password. If none was entered, the pop-up asks for it and the result is 0, as this is no
    // failure.
    if (password != "0" && entered.empty()) {
        SetBusy(false);
        SetUpBroadcastPlain("ZNMsg.KillAllPopUp");
        SetUpBroadcastText("ZNMsg.CreatePopUp", "ZNNETP.EnterPassword");
        return 0;
    }
    int32_t players = 0;
    int32_t slots = 0;
    (void)game->GetIntKey("numplayers", &players);
    (void)game->GetIntKey("maxplayers", &slots);
    // A game with 7 of 8 players can be joined, one with 8 of 8 cannot.
    if (players >= slots)
        return 1;
    const std::string title = game->GetKey("hostname", &value) == S_OK ? value.GetText() : "";
    const ServerRecord* server = GetListedServer(title.c_str());
    if (m_Peer == nullptr || server == nullptr)
        return 1;
    SetUpSetInt("GS.JoinedGame", 0);
    SetUpSetInt("GS.BarracksEnabled", 0);
    // EnterStagingRoom takes the guest's path on this value, so it is set before the peer is asked
    // to join.
    m_Progress = kJoiningStaging;
    SetBusy(true);
    m_Peer->StopListingGames();
    m_Peer->LeaveRoom(kTitleRoom, nullptr);
    // The listing may be cleared while the join waits: the module keeps what it needs.
    m_Peer->JoinStagingRoom(server, ChatTextToUtf16(entered).c_str(), &NetBrowser::JoinedCallback, this, false);
    (void)WaitForHost();
    // The game was made the current one above, which ApplyGameKeys requires.
    return ApplyGameKeys(game) == S_OK ? 0 : 1;
}

// Keys of a game that is not the current one are refused, so another listed game cannot change
// this machine's settings.
ZefResult NetBrowser::ApplyGameKeys(NetworkGame* game)
{
    if (game == nullptr || game != m_CurrentGame.Get())
        return E_FAIL;
    const GSPropertyList* list = game->m_Properties.Get();
    for (uint32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
        XString key;
        XString value;
        // A pair that cannot be read is skipped and the rest are still applied.
        if (list->GetPairAt(i, &key, &value) != S_OK)
            continue;
        (void)ApplyPeerGameKey(key.GetText(), value.GetText());
    }
    return S_OK;
}

// The handshake can reach this from a "JGS" and from an "APE". The network service is told to
// start only in the staging room and when the base class answers S_OK.
ZefResult NetBrowser::GameJoined()
{
    NetBrowserLog("NetBrowser::GameJoined()\r\n");
    if (m_LobbyState != kStagingRoom)
        return S_FALSE;
    NetBrowserLog("In staging room, so carry on with game joined.\r\n");
    if (GameBrowserBase::GameJoined() != S_OK)
        return S_FALSE;
    NetBrowserLog(m_IsHost ? "Creating server...\r\n" : "Connecting to server...\r\n");
    // The hand-over itself: the host is told to create the server, a guest to connect to it.
    SetUpBroadcastPlain(m_IsHost ? "Net.CreateServer" : "Net.ConnectToServer");
    return S_OK;
}

ZefResult NetBrowser::StopAcceptingPlayers()
{
    // The host stops publishing, starts the game at the peer and changes the mode from
    // "openstaging" to "closedplaying". A guest only runs the base class's part.
    if (m_IsHost) {
        m_Publishing = false;
        if (m_Peer != nullptr)
            m_Peer->StartGame(u"", 1);
        (void)SetStringKey(kGameKeys, "gamemode", "closedplaying");
    }
    return GameBrowserBase::StopAcceptingPlayers();
}

ZefResult NetBrowser::LeaveGame()
{
    if (m_LobbyState != kStagingRoom)
        return S_OK;
    SetBusy(true);
    const std::u16string nick = ChatTextToUtf16(m_LocalNick);
    // The peer decides who hosts, not m_IsHost. Without a peer the guest's path is taken.
    if (m_Peer != nullptr && m_Peer->IsPlayerHost(nick.c_str(), kStagingRoom)) {
        (void)CancelGame();
        if (PlayerList* players = GetPlayerList())
            (void)players->Clear();
        // A running game is stopped while we are still in the room, and the room is left after
        // that.
        if (m_Peer->IsPlaying())
            m_Peer->StopGame();
        m_Peer->LeaveRoom(kStagingRoom, u"Host Cancelling Game");
        m_Progress = kCancelledHosted;
    } else {
        if (m_Peer != nullptr) {
            if (m_Peer->IsPlaying())
                m_Peer->StopGame();
            m_Peer->LeaveRoom(kStagingRoom, u"Left Game");
        }
        m_Progress = kLeftAsGuest;
        (void)GameBrowserBase::LeaveGame();
    }
    RegisterReportKeys();
    SetBusy(false);
    // Whether host or guest, the player goes back to the title room.
    if (m_Peer != nullptr)
        m_Peer->JoinTitleRoom(nullptr, &NetBrowser::JoinedCallback, this, false);
    return S_OK;
}

ZefResult NetBrowser::KickPlayer(const char* nick, const char* reason)
{
    if (nick == nullptr || nick[0] == '\0')
        return E_FAIL;
    const std::string why = reason != nullptr ? reason : "";
    // Our own nick is not sent to the peer: OnKicked does the leaving here. HandleJoinFailure uses
    // this to get out of a room that refused us.
    if (m_LocalNick == nick) {
        OnKicked(m_LobbyState, why);
        return S_OK;
    }
    if (m_Peer != nullptr)
        m_Peer->KickPlayer(NetBrowserRoomOr(m_LobbyState), ChatTextToUtf16(nick).c_str(), ChatTextToUtf16(why).c_str());
    return S_OK;
}

void NetBrowser::OnKicked(int roomKind, const std::string& reason)
{
    if (roomKind != kStagingRoom)
        return;
    // The password is cleared so that JoinStagingRoom asks again at the next protected game
    // instead of trying this one.
    SetUpSetText("ZNNET.Value.Password", "");
    SetBusy(true);
    // The reason names a text of the front end; a reason that names none shows the general text.
    const char* text = nullptr;
    if (!reason.empty() && ZNGetDataString(reason.c_str(), &text) == S_OK && text != nullptr)
        FrontEndService::QueueUserError(text);
    else
        FrontEndService::QueueUserError("GS.Error.KickedFromGame");
    m_Progress = kKicked;
    (void)LeaveGame();
}

void NetBrowser::ReportServerKey(int key, QRBuffer* out)
{
    if (out == nullptr)
        return;
    const char* name = QRKeyName(uint8_t(key));
    // A key without a value is still answered, with an empty text.
    const std::string value = LocalKey(kGameKeys, name);
    NetBrowserLog(std::string("Sending to Meetline:\t\t") + name + " = " + value + "\r\n");
    out->Add(value.c_str());
}

void NetBrowser::ReportPlayerKey(int key, QRBuffer* out)
{
    if (out == nullptr)
        return;
    std::string name = QRKeyName(uint8_t(key));
    // The reported name may carry the broadcast prefix, while the local player's keys are stored
    // without it.
    if (name.rfind("b_", 0) == 0)
        name.erase(0, 2);
    out->Add(LocalKey(kLocalPlayerKeys, name.c_str()).c_str());
}

void NetBrowser::ReportTeamKey(int key, QRBuffer* out)
{
    if (out != nullptr)
        out->Add(LocalKey(kTeamKeys, QRKeyName(uint8_t(key))).c_str());
}

void NetBrowser::ReportKeyList(int kind, QRKeyBuffer* keys)
{
    // Only kind 0 has a list of keys; for other kinds nothing is added.
    if (kind != 0 || keys == nullptr)
        return;
    for (size_t i = 0; i < m_ReportKeyIds.size(); ++i) {
        NetBrowserLog(std::to_string(m_ReportKeyIds[i]) + ", " + m_ReportKeyNames[i] + "\r\n");
        keys->Add(m_ReportKeyIds[i]);
    }
}

int NetBrowser::ReportCount(int kind)
{
    // Kind 1 asks for the players and kind 2 for the teams; for any other kind the answer is 0.
    int32_t number = 0;
    if (kind == 1)
        (void)GetIntKey(kGameKeys, "numplayers", &number);
    else if (kind == 2)
        (void)GetIntKey(kGameKeys, "numteams", &number);
    return number;
}

void NetBrowser::ReportAddError(int kind)
{
    static const char* const kTexts[] = {"",
                                         "GS.Error.QR.Socket",
                                         "GS.Error.QR.Bind",
                                         "GS.Error.QR.DNS",
                                         "GS.Error.QR.Connection",
                                         "GS.Error.QR.Challenge"};
    // The range is tested before the table is read: kind 3 gives "GS.Error.QR.DNS", while kind 6
    // gives an empty text. In both cases the error is queued and the game is left.
    const char* text = kind >= 1 && kind <= 5 ? kTexts[kind] : "";
    NetBrowserLog(std::string("NetBrowser::AddErrorCallback() - ") + text + "\r\n");
    FrontEndService::QueueUserError(text);
    (void)LeaveGame();
}
