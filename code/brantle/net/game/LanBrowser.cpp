/*
 * Runs the lobby of a LAN game by turning detection messages into browser operations and sending
 * requests back the same way. Initialise must come first: it registers the message interests and
 * starts the nick check, and a pass verdict or the deadline in Update then leads to EnterLobby.
 * Found games go through AddGame into the list, and joining runs from JoinGame through
 * ConnectToGame to RequestEntry, with a detour through a password verdict where one is needed.
 * m_LobbyState, m_IsHost and m_CurrentGame are shared by these steps and decide which calls are
 * refused. LeaveGame resets them and starts discovery again.
 */
#include "code/brantle/net/game/LanBrowser.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/net/NetVersion.h"
#include "code/brantle/net/lobby/PlayerDetectionMessage.h"
#include "code/brantle/net/records/GSPropertyList.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/system/ZefTimer.h"

#include <cstring>

ZEF_IMPLEMENT_CLASS(LanBrowser, GameBrowserBase)

namespace {

// The position of a name here is its case number in HandleMessage: "GS.PlayerKicked" is entry 4
// and is handled by case 4. Inserting or reordering names means renumbering the switch.
const char* const kLanInterestNames[] = {
    "GS.EntryAccepted",   "GS.ValidatePassed",      "GS.ValidateFailed",    "GS.ValidateTimeout",
    "GS.PlayerKicked",    "GS.RemoveGame",          "GS.NewPlayerFound",    "GS.ExistingPlayerLeft",
    "GS.PropertyUpdated", "GS.ListedPlayerTimeout", "GS.ListedGameTimeout", "GS.NewGameFound",
};
constexpr size_t kLanInterestCount = sizeof kLanInterestNames / sizeof kLanInterestNames[0];
// Stops the build when a name is added or dropped, as a reminder that the switch in HandleMessage
// must change with the table.
static_assert(kLanInterestCount == 12);

// The validation types of the detection's checks.
constexpr int32_t kLanValidateNick = 0;
constexpr int32_t kLanValidatePassword = 3;

void LanLog(const std::string& line)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line.c_str();
}

// A message in the detection's shape: the texts and the record live until the handlers are done.
void LanPost(const char* name, const char* text0 = "", XContainer* record = nullptr, int32_t number = 0,
             const char* text1 = "", const char* text2 = "")
{
    // An unknown message name or an absent service drops the post silently, so callers get no sign
    // that nothing was sent.
    const int32_t id = ZNFindMessageId(name);
    if (id == -1 || MessageRegistrationService::Get() == nullptr)
        return;
    // The message lives on the stack and its texts are borrowed pointers. Callers pass c_str() of
    // temporaries, which last only until the end of the calling statement, so a handler that wants
    // a text later must copy it.
    PlayerDetectionMessage message{uint16_t(id)};
    message.Texts[0] = text0;
    message.Texts[1] = text1;
    message.Texts[2] = text2;
    message.Number = number;
    message.Record = record;
    (void)MessageRegistrationService::SendMessage(&message);
}

std::string LanGameKey(const NetworkGame* game, const char* key)
{
    // A null game and a missing key both read as an empty string, so callers can't tell them apart
    // from a key with an empty value.
    XString value;
    return game != nullptr && game->GetKey(key, &value) == S_OK ? std::string(value.GetText()) : std::string();
}

int32_t LanGameInt(const NetworkGame* game, const char* key)
{
    int32_t number = 0;
    if (game != nullptr)
        (void)game->GetIntKey(key, &number); // a missing key reads as 0
    return number;
}

// The turn-end validation option peers must share; this build has no switch that turns it on.
bool LanValidationEnabled()
{
    // With this fixed at false, ConnectToGame refuses a game whose "val" key is 1 and accepts one
    // without the key, since that reads as 0.
    return false;
}

template <class Record> Record* LanRecord(const TaskMessage* message)
{
    // Returns the message's record as the wanted type, or null when the message has another shape,
    // carries no record or carries one of another class. The class is checked at run time because
    // the static_cast below checks nothing itself.
    const auto* values = ZefMessageAs<PlayerDetectionMessage>(message);
    if (values == nullptr || values->Record == nullptr || !values->Record->GetClass()->IsDerivedFrom(&Record::sClass))
        return nullptr;
    return static_cast<Record*>(values->Record);
}

} // namespace

void LanBrowser::Initialise()
{
    // The vector gets its full size before the addresses of its elements are handed out, because
    // growing it later would move them.
    m_LanInterests.resize(kLanInterestCount);
    for (size_t i = 0; i < kLanInterestCount; ++i)
        (void)ZNRegisterInterest(this, kLanInterestNames[i], &m_LanInterests[i]);
    SetUpSetInt("Game.Scope", 1);
    SetUpSetText("ZNNET.ScopeBadge", "");
    m_LobbyState = kBrowsing;
    SetEcho(true);
    // A nick from the set-up values replaces the current one. When there is none, the nick already
    // held is kept, and only if that is empty too does the start stop below.
    const std::string nick = SetUpText("GS.Login.Nick");
    if (!nick.empty())
        SetLocalNick(nick.c_str());
    // Without a nick no deadline is armed, so neither Update nor a late verdict can lead into the
    // lobby from here.
    if (m_LocalNick.empty()) {
        SetUpBroadcastText("FE.ShowError", "GS.Error.InvalidNick");
        return;
    }
    // The browser stays busy until one of three ends clears it: a pass verdict, a failure verdict
    // for this nick, or the deadline in Update.
    SetBusy(true);
    LanPost("GS.ValidateNick", m_LocalNick.c_str());
    // The sum may wrap around 32 bits. Update allows for that by looking at the signed difference
    // instead of comparing the two times directly.
    m_NickDeadline = uint32_t(ZefGetTimeMs()) + ZNDataUintOr("GS.ValidationTimeout", kDefaultValidationMs);
    m_NickDeadlinePending = true;
}

void LanBrowser::SetEcho(bool on)
{
    m_EchoOn = on;
    SetUpBroadcastInt("GS.EnablePing", on ? 1 : 0);
}

void LanBrowser::EndNickCheck()
{
    // Clearing the flag makes the outcome final: later nick verdicts are ignored by HandleMessage
    // and Update doesn't enter the lobby a second time.
    m_NickDeadlinePending = false;
    SetUpSetInt("GS.TimeoutId.Nick", 0);
}

void LanBrowser::EnterLobby()
{
    SetUpBroadcastText("GS.AnnounceEntry", "");
    (void)ResetGameProperties();
    SetUpBroadcastPlain("ZNMsg.KillAllPopUp");
    // An automatic host returns before the refreshes at the end, since it needs no list of other
    // games. An automatic joiner does run them, because AddGame starts the join when the wanted
    // title turns up.
    if (m_AutoStart.m_bHost) {
        SetUpBroadcastText("FE.ShowInfo", "Text.GS.CreatingGame");
        // Must be set before hosting, as CreateGame takes the game's title from this value.
        SetUpSetText("Game.hostname", m_AutoStart.m_sGameName.c_str());
        (void)HostGame();
        return;
    }
    if (m_AutoStart.m_bJoin) {
        SetUpBroadcastText("FE.ShowInfo", "Text.GS.FindingGame");
    } else {
        SetUpBroadcastPlain("ZNMsg.KillPopUp");
        SetUpBroadcastText("FE.ChangeMenu", "ZNNET.MainMenu");
        // The nick is the default title for a game hosted later from the menu.
        SetUpSetText("Game.hostname", m_LocalNick.c_str());
    }
    (void)RefreshGames();
    (void)ResetPlayers();
}

ZefResult LanBrowser::RefreshGames()
{
    // Inside a room the list is left alone and S_FALSE is returned.
    if (!SetUpText("GS.CurrentRoomName").empty())
        return S_FALSE;
    if (m_Games)
        m_Games->Clear();
    SetUpSetInt("ZNNET.JoinGameEnabled", 0); // the previewed game went with the list
    // The list and the join button are reset before the search goes out, so that answers fill an
    // empty list. They come back through "GS.NewGameFound" and AddGame.
    SetUpBroadcastText("FE.PopulateTable", "Games");
    SetUpBroadcastPlain("GS.FindGames");
    return S_OK;
}

ZefResult LanBrowser::ResetPlayers()
{
    if (PlayerList* players = GetPlayerList())
        (void)players->Clear();
    SetUpBroadcastText("FE.PopulateTable", "Players");
    SetUpBroadcastPlain("GS.FindPlayers");
    return S_OK;
}

ZefResult LanBrowser::CreateGame()
{
    SetBusy(true);
    if (m_IsHost)
        return S_FALSE;
    const std::string title = SetUpText("Game.hostname");
    // A rejected title leaves state and host flag untouched and releases the busy state, so the
    // player can correct it and try again.
    if (IsNameTooShort(title.c_str())) {
        SetUpBroadcastText("FE.ShowError", "GS.Error.InvalidGameTitle");
        SetBusy(false);
        return E_FAIL;
    }
    // State and host flag are set before the base creates the game. AddPlayer and GameJoined read
    // them: with the state still at browsing, AddPlayer would stop right after the base call and
    // GameJoined would refuse.
    m_LobbyState = kInGameLobby;
    m_IsHost = true;
    SetUpSetInt("Game.HostIsLocal", 1);
    (void)GameBrowserBase::CreateGame();
    SetUpBroadcastText("GS.AnnounceExit", "");
    SetUpBroadcastText("GS.AnnounceEntry", title.c_str());
    SetUpBroadcastPlain("GS.AnnounceGame");
    SetUpBroadcastText("FE.LoadScheme", SetUpText("GS.DefaultScheme").c_str());
    SetBusy(false);
    return S_OK;
}

ZefResult LanBrowser::AddGame(NetworkGame* game)
{
    // No games are listed while in a game lobby. LeaveGame therefore has to set the state back to
    // browsing before it refreshes the list.
    if (game == nullptr || !m_Games || m_LobbyState == kInGameLobby)
        return S_FALSE;
    // A game without a "gamever" key reads as version 0 and so is dropped unless the build version
    // is 0 as well.
    if (uint32_t(LanGameInt(game, "gamever")) != g_uBuildVersion)
        return S_FALSE;
    const std::string title = LanGameKey(game, "hostname");
    // The title identifies a game. A second announcement of "alice" updates the entry already
    // listed, and two machines using the same title would share one entry.
    if (NetworkGame* listed = m_Games->FindByKey("hostname", title.c_str())) {
        // A game announced again brings its current player count.
        for (const char* key : {"numplayers", "maxplayers"}) {
            // Only keys present in the new announcement are copied; a missing one leaves the
            // listed value as it was.
            XString value;
            if (game->GetKey(key, &value) == S_OK)
                (void)listed->SetKey(key, value.GetText()); // a listed game holds both keys
        }
    } else {
        // A new title is inserted at the end, at the index equal to the current count.
        ZefObjectBase* item = game;
        if (ZefFailed(MField::InsertRefs(m_Games->m_Games.GetSlot(), &item, m_Games->GetCount(), 1)))
            return E_FAIL;
    }
    SetUpBroadcastText("FE.PopulateTable", "Games");
    // This comes after the insertion because JoinGame looks the title up in the list. If the join
    // is refused, for example because the game is full, a later announcement of the same title
    // tries again.
    if (m_AutoStart.m_bJoin && title == m_AutoStart.m_sGameName)
        (void)JoinGame(title.c_str());
    return S_OK;
}

ZefResult LanBrowser::JoinGame(const char* gameName)
{
    const std::string title = gameName != nullptr ? gameName : "";
    LanLog("Attempting to join game " + title + "\r\n");
    // The list is searched first. If the title isn't there, the current game is used whatever its
    // title is, and E_FAIL is returned only when there is no current game either. A null name is
    // searched as an empty title.
    NetworkGame* game = m_Games ? m_Games->FindByKey("hostname", title.c_str()) : nullptr;
    if (game != nullptr) {
        LanLog("Joining Game: " + title + "\r\n");
    } else if (m_CurrentGame) {
        LanLog("Joining Remote Game\r\n");
        game = m_CurrentGame.Get();
    } else {
        return E_FAIL;
    }
    return ConnectToGame(game);
}

ZefResult LanBrowser::ConnectToGame(NetworkGame* game)
{
    if (game == nullptr)
        return S_FALSE;
    LanLog("Joining Game: " + LanGameKey(game, "hostname") + "\r\n");
    const int32_t version = LanGameInt(game, "gamever");
    // Checked again although AddGame filters by version, because JoinGame can also pass the
    // current game, which need not have come from the list.
    if (uint32_t(version) != g_uBuildVersion) {
        LanLog("Incorrect game version: Local = " + std::to_string(g_uBuildVersion) +
               ", Remote = " + std::to_string(version) + "\r\n");
        return S_FALSE;
    }
    const bool validation = LanGameInt(game, "val") == 1;
    if (validation != LanValidationEnabled()) {
        LanLog(std::string("Incorrect state validation: Local = ") + (LanValidationEnabled() ? "1" : "0") +
               ", Remote = " + (validation ? "1" : "0") + "\r\n");
        return S_FALSE;
    }
    const int32_t slots = LanGameInt(game, "maxplayers");
    const int32_t players = LanGameInt(game, "numplayers");
    // With 4 slots, 3 players pass and 4 are refused. A game that reports neither count reads as 0
    // of 0 and is refused as full.
    if (players >= slots) {
        LanLog("Too many players in game: Slots = " + std::to_string(slots) + ", Players = " + std::to_string(players) +
               "\r\n");
        SetUpBroadcastText("FE.ShowError", "GS.Error.FullGame");
        return S_FALSE;
    }
    (void)SetCurrentGame(game);
    // The game was made current just above because the password verdict arrives later in its own
    // message, and RequestEntry then works on m_CurrentGame. S_OK here can therefore mean that the
    // player is still being asked or the password is still being checked, not that entry was
    // requested.
    if (LanGameInt(game, "password") == 1) {
        const std::string password = SetUpText("ZNNET.Value.Password");
        if (password.empty())
            SetUpBroadcastText("ZNMsg.CreatePopUp", "ZNNETP.EnterPassword");
        else
            LanPost("GS.ValidatePassword", password.c_str(), nullptr, 0, LanGameKey(game, "hostname").c_str());
        return S_OK;
    }
    (void)RequestEntry();
    return S_OK;
}

ZefResult LanBrowser::RequestEntry()
{
    // A repeated call, such as a second pass verdict for the password, ends here once the lobby
    // state is set.
    if (m_LobbyState == kInGameLobby || !m_CurrentGame)
        return S_FALSE;
    m_LobbyState = kInGameLobby;
    SetUpSetInt("GS.JoinedGame", 0);
    // The local reference keeps the game alive while SetCurrentGame works on the very member it
    // came from. SetCurrentGame also has to precede ApplyGameKeys, which refuses a game that isn't
    // current.
    ZefPtr<NetworkGame> game = m_CurrentGame;
    (void)SetCurrentGame(game.Get());
    (void)ApplyGameKeys(game.Get());
    // Until this is set, AddPlayer turns players away, so it must be on before entry is requested.
    m_AcceptingPlayers = true;
    SetUpBroadcastPlain("ZNMsg.KillAllPopUp");
    SetUpBroadcastPlain("Chat.Clear");
    const std::string title = LanGameKey(game.Get(), "hostname");
    LanLog("Requesting entry to " + title + "\r\n");
    SetUpBroadcastText("GS.RequestEntry", title.c_str());
    return S_OK;
}

ZefResult LanBrowser::AddPlayer(Player* player)
{
    if (player == nullptr || !m_AcceptingPlayers)
        return S_FALSE;
    // Holds the player for the whole method, since it is used again after the base call and the
    // messages that follow.
    ZefPtr<Player> held(player);
    const ZefResult added = GameBrowserBase::AddPlayer(player);
    // Anything but S_OK from the base, S_FALSE included, is passed on without the announcements
    // below. Outside a game lobby the base's work is all that is needed.
    if (added != S_OK || m_LobbyState != kInGameLobby)
        return added;
    RepublishPlayerCount();
    const PlayerList* players = GetPlayerList();
    // Players can arrive in any order, so this is tested after each one: the join completes once
    // both the host and the local player are known.
    if (players != nullptr && players->FindHost() != nullptr && m_LocalPlayer)
        (void)GameJoined();
    // A newcomer has missed the keys set so far, so the host sends the whole set. It skips itself
    // because it already holds them.
    if (m_IsHost && player != m_LocalPlayer.Get())
        (void)PushGameKeys(player);
    SetUpBroadcastText("Net.AddPlayer", player->m_Nick.GetText());
    if (m_LocalPlayer)
        (void)RequestReadyChange(m_LocalPlayer->m_Ready);
    return S_OK;
}

ZefResult LanBrowser::RemovePlayer(const char* nick)
{
    const ZefResult removed = GameBrowserBase::RemovePlayer(nick);
    // The count is republished only after the base has removed the player, so a full game that
    // loses one can be offered again.
    if (removed == S_OK && m_LobbyState == kInGameLobby)
        RepublishPlayerCount();
    return removed;
}

void LanBrowser::RepublishPlayerCount()
{
    // The first announcement goes out before the host has counted itself, and a game once listed
    // keeps the count it was found with unless it is told again.
    if (!m_IsHost || !m_AcceptingPlayers)
        return;
    // Sends 1 while a slot is free and 0 when full: with a maximum of 4, 3 players give 1 and 4
    // give 0.
    SetUpBroadcastInt("GS.PublishGame", SetUpInt("Game.NumPlayers") < SetUpInt("ZNNET.Value.MaxPlayers") ? 1 : 0);
}

ZefResult LanBrowser::GameJoined()
{
    if (m_LobbyState != kInGameLobby)
        return S_FALSE;
    // AddPlayer can call this for several players. Only when the base answers S_OK is the server
    // created or the connection started.
    if (GameBrowserBase::GameJoined() != S_OK)
        return S_FALSE;
    SetUpBroadcastPlain(m_IsHost ? "Net.CreateServer" : "Net.ConnectToServer");
    return S_OK;
}

ZefResult LanBrowser::OnClientShutdownComplete()
{
    const ZefResult result = GameBrowserBase::OnClientShutdownComplete();
    // The host asks for the shutdown only after the base has accepted the end of its client.
    if (result == S_OK && m_IsHost)
        SetUpBroadcastPlain("Net.RequestShutdown");
    return result;
}

ZefResult LanBrowser::PrepareNextRound()
{
    // 6 tens of seconds, so each listed player gets 60 seconds from now before the base starts
    // preparing the round.
    ExtendPlayerTimeouts(6);
    return GameBrowserBase::PrepareNextRound();
}

void LanBrowser::ExtendPlayerTimeouts(uint32_t tens)
{
    PlayerList* players = GetPlayerList();
    // Timeouts are absolute times in milliseconds on the ZefGetTimeMs clock, so this replaces the
    // old value and doesn't add to it.
    const uint32_t until = uint32_t(ZefGetTimeMs()) + tens * 10000;
    for (uint32_t i = 0; players != nullptr && i < players->GetCount(); ++i)
        if (players->m_Players[i] != nullptr)
            players->m_Players[i]->m_Timeout = until;
}

ZefResult LanBrowser::KickPlayer(const char* nick, const char* reason)
{
    if (nick == nullptr || reason == nullptr)
        return E_POINTER;
    // Kicking oneself sends no network message. The broadcast carries the name that case 4 of
    // HandleMessage listens for, where the game is left and the reason shown.
    if (m_LocalNick != nick) {
        // Over the link when the player is linked (the guest takes no other kick then), and as a
        // datagram for one that is not yet.
        (void)SendRemovalTo(nick);
        LanPost("GS.KickLanPlayer", nick, nullptr, 0, reason);
    } else
        SetUpBroadcastText("GS.PlayerKicked", reason);
    return S_OK;
}

ZefResult LanBrowser::PushGameKeys(Player* player)
{
    GSPropertyContainer* keys = GetContainer(kGameKeys);
    const GSPropertyList* list = keys != nullptr ? keys->m_Properties.Get() : nullptr;
    if (player == nullptr || list == nullptr)
        return S_FALSE;
    // One message per key, addressed by the player's IP address in the first text. Empty entries
    // are skipped.
    for (uint32_t i = 0; i < list->m_Properties.GetCount(); ++i)
        if (list->m_Properties[i] != nullptr)
            LanPost("GS.ReportProperty", player->m_IpAddress.GetText(), list->m_Properties[i]);
    return S_OK;
}

ZefResult LanBrowser::BroadcastUTM(const char* command, const char* parameters, bool leaveSelfOut)
{
    // The command travels in the first text and the parameters in the second; null becomes an
    // empty string because the message holds plain pointers. S_OK says nothing about delivery.
    LanPost(leaveSelfOut ? "GS.BroadcastNoLoopbackUTM" : "GS.BroadcastUTM", command != nullptr ? command : "", nullptr,
            0, parameters != nullptr ? parameters : "");
    return S_OK;
}

ZefResult LanBrowser::SendUTM(const char* command, const char* parameters, const char* nick)
{
    // Same layout as BroadcastUTM, with the receiving player's nick in the third text.
    LanPost("GS.SendUTM", command != nullptr ? command : "", nullptr, 0, parameters != nullptr ? parameters : "",
            nick != nullptr ? nick : "");
    return S_OK;
}

ZefResult LanBrowser::SetStringKey(int32_t kind, const char* key, const char* value)
{
    if (key == nullptr || value == nullptr)
        return E_POINTER;
    std::string name = key;
    (void)StripKeyPrefix(&name);
    // The prefix is removed before this point so that the players and the local store use the same
    // key name. One pair serves all the sends, and its ZefPtr keeps it until the loop is done.
    if (m_IsHost) {
        ZefPtr<GSPropertyPair> pair(static_cast<GSPropertyPair*>(GSPropertyPair::sClass.CreateInstance()));
        pair->m_Key = XString(name.c_str());
        pair->m_Value = XString(value);
        PlayerList* players = GetPlayerList();
        for (uint32_t i = 0; players != nullptr && i < players->GetCount(); ++i)
            if (players->m_Players[i] != nullptr)
                LanPost("GS.ReportProperty", players->m_Players[i]->m_IpAddress.GetText(), pair.Get());
    }
    // Names the base version directly, so the value is stored locally after a host has sent it
    // out.
    return GameBrowserKeys::SetStringKey(kind, name.c_str(), value);
}

ZefResult LanBrowser::SetIntKey(int32_t kind, const char* key, int32_t number)
{
    if (key == nullptr)
        return E_POINTER;
    // The key is passed on unstripped because SetStringKey strips it itself. Numbers travel as
    // decimal text, so 12 becomes "12".
    if (m_IsHost && m_Sharing)
        return SetStringKey(kind, key, std::to_string(number).c_str());
    std::string name = key;
    (void)StripKeyPrefix(&name);
    // Calls the base store and not this class's SetStringKey, which would send the key to the
    // players when the host isn't sharing.
    return GameBrowserKeys::SetStringKey(kind, name.c_str(), std::to_string(number).c_str());
}

ZefResult LanBrowser::OnPropertyUpdated(const GSPropertyPair* pair)
{
    if (pair == nullptr || !m_CurrentGame)
        return S_FALSE;
    const char* key = pair->m_Key.GetText();
    const char* value = pair->m_Value.GetText();
    // SetKey is tried first for a key the game already has, and AddKey adds a new one. If both
    // fail, the key is not applied either, so the game record and the applied settings stay in
    // step.
    if (m_CurrentGame->SetKey(key, value) != S_OK && ZefFailed(m_CurrentGame->AddKey(key, value)))
        return E_FAIL;
    ApplyKey(pair);
    return S_OK;
}

ZefResult LanBrowser::ApplyGameKeys(NetworkGame* game)
{
    // Keys are applied only from the current game, so the caller must make it current first.
    if (game == nullptr || game != m_CurrentGame.Get())
        return E_FAIL;
    const GSPropertyList* list = game->m_Properties.Get();
    for (uint32_t i = 0; list != nullptr && i < list->m_Properties.GetCount(); ++i)
        ApplyKey(list->m_Properties[i]);
    return S_OK;
}

void LanBrowser::ApplyKey(const GSPropertyPair* pair)
{
    if (pair != nullptr)
        (void)ApplyPeerGameKey(pair->m_Key.GetText(), pair->m_Value.GetText());
}

ZefResult LanBrowser::LeaveGame()
{
    // S_FALSE tells the kick handler that there was no game to leave, and it then shows no
    // message.
    if (m_LobbyState != kInGameLobby)
        return S_FALSE;
    if (m_IsHost) {
        (void)CancelGame();
        if (const PlayerList* players = GetPlayerList())
            (void)players->KickAll();
    } else {
        (void)GameBrowserBase::LeaveGame();
    }
    // The state goes back to browsing before the searches below, because AddGame would otherwise
    // refuse the games they find.
    m_LobbyState = kBrowsing;
    m_IsHost = false;
    m_Joined = false;
    m_CurrentGame.Reset();
    SetUpBroadcastText("GS.AnnounceExit", "");
    SetUpBroadcastText("GS.AnnounceEntry", "");
    SetEcho(true);
    (void)ResetPlayers();
    (void)RefreshGames();
    SetBusy(false);
    return S_OK;
}

int32_t LanBrowser::Update(uint32_t timeMs)
{
    // The echo is needed only until the connection stands. SetEcho clears the flag, so the message
    // goes out once and not on each update.
    if (m_EchoOn && m_Connected)
        SetEcho(false);
    // The signed difference copes with the clock wrapping. With a deadline of 0x100 and a time of
    // 0xFFFFFF00 it is -512, so the wait goes on, where a plain comparison would call it expired.
    if (m_NickDeadlinePending && int32_t(uint32_t(ZefGetTimeMs()) - m_NickDeadline) >= 0) {
        // Nobody objected to the nick in time.
        EndNickCheck();
        EnterLobby();
        SetBusy(false);
    }
    return GameBrowserBase::Update(timeMs);
}

ZefResult LanBrowser::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        // The base must be initialised first; if it fails, no interests are registered and no nick
        // check starts.
        if (GameBrowserBase::HandleMessage(message) != S_OK)
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    // kLanInterestCount stands for no match and leads to the default case. Before Initialise the
    // vector is empty, so nothing can match.
    size_t which = kLanInterestCount;
    for (size_t i = 0; i < m_LanInterests.size() && which == kLanInterestCount; ++i)
        if (ZNIsInterestMessage(message, m_LanInterests[i]))
            which = i;
    // Read by the names that take them, when they are handled: the detection shape's kind and first
    // text, or a text record's text; any other kind is refused (logged once) and reads as none.
    const auto detection = [message] {
        return ZefMessageIs<PlayerDetectionMessage>(message) ? ZefMessageAs<PlayerDetectionMessage>(message) : nullptr;
    };
    const auto text = [message, &detection] {
        const PlayerDetectionMessage* values = detection();
        return values != nullptr ? values->Texts[0] : SetUpMessageText(message);
    };
    const auto type = [message] {
        const PlayerDetectionMessage* values = ZefMessageAs<PlayerDetectionMessage>(message);
        return values != nullptr ? values->Number : 0;
    };
    switch (which) {
    case 0: // entry accepted
        // WaitForHost is called on the base by name, since this class's override is RequestEntry,
        // which would refuse now that the lobby state is set. This case breaks instead of
        // returning, so the base handles the message too.
        if (!m_IsHost) {
            LanLog("Entry to game accepted.\r\n");
            (void)ResetPlayers();
            (void)GameBrowserBase::WaitForHost(); // busy until the host's welcome
            (void)EnterGameLobby();
        }
        break;
    case 1: // validation passed
        // A nick verdict counts only while the check is pending; after the deadline Update has
        // already entered the lobby.
        if (type() == kLanValidateNick && m_NickDeadlinePending) {
            EndNickCheck();
            EnterLobby();
            SetBusy(false);
        } else if (type() == kLanValidatePassword) {
            (void)RequestEntry();
        }
        return S_OK;
    case 2: // validation failed
        // The nick in the message must be the local one, so a failure reported for another nick
        // doesn't end this check.
        if (type() == kLanValidateNick && m_NickDeadlinePending && m_LocalNick == text()) {
            EndNickCheck();
            SetUpBroadcastPlain("ZNMsg.KillAllPopUp");
            SetUpBroadcastPlain("GS.LeaveBrowser");
            SetUpBroadcastText("ZNMsg.CreatePopUp", "ZNNETP.DuplicateNick");
            SetBusy(false);
        } else if (type() == kLanValidatePassword) {
            SetUpSetText("ZNNET.Value.Password", "");
            SetUpBroadcastText("FE.PopulateTable", "ZNNET>GamePassword");
            SetUpBroadcastText("FE.ShowError", "GS.Error.Password");
        }
        return S_OK;
    case 3: // validation time-out
        // A nick time-out needs nothing here, because Update treats its own deadline as consent.
        // For a password, silence counts as refusal.
        if (type() == kLanValidatePassword)
            SetUpBroadcastText("FE.ShowError", "GS.Error.Password");
        return S_OK;
    case 4: // kicked
        LanLog("Local player has been kicked from the game.\r\n");
        // The text is still valid after leaving, since the message outlives this call. It is
        // queued only if a game was really left.
        if (LeaveGame() == S_OK)
            FrontEndService::QueueUserError(text());
        return S_OK;
    case 5:
        (void)RemoveGameByName(text());
        return S_OK;
    case 6:
        if (const Player* found = LanRecord<Player>(message)) {
            // The record belongs to the message, while the player list may keep its player, so a
            // copy is added. A failed clone adds nothing.
            ZefPtr<Player> copy(static_cast<Player*>(XContainer::Clone(found)));
            if (copy)
                (void)AddPlayer(copy.Get());
        }
        return S_OK;
    case 7:
        if (const Player* left = LanRecord<Player>(message))
            (void)RemovePlayer(left->m_Nick.GetText());
        return S_OK;
    case 8:
        (void)OnPropertyUpdated(LanRecord<GSPropertyPair>(message));
        return S_OK;
    case 9:
        // A silent player may also have been a host, and a game's title is by default its host's
        // nick. So the loss of "alice" removes both a game and a player of that name.
        if (const Player* gone = LanRecord<Player>(message)) {
            const std::string nick = gone->m_Nick.GetText();
            (void)RemoveGameByName(nick.c_str());
            (void)RemovePlayer(nick.c_str());
        }
        return S_OK;
    case 10:
        // Here only the announcement has expired, so the game goes and the players stay.
        if (NetworkGame* game = LanRecord<NetworkGame>(message))
            (void)RemoveGameByName(LanGameKey(game, "hostname").c_str());
        return S_OK;
    case 11:
        (void)AddGame(LanRecord<NetworkGame>(message));
        return S_OK;
    default:
        break;
    }
    // Reached by messages outside the table and by an accepted entry; the other cases have
    // returned already.
    return GameBrowserBase::HandleMessage(message);
}
