// The lobby protocol of the game browser: how lobby messages travel between the host and its
// guests (the network game's channels, and datagrams read from the lobby port), who may send
// which of them, the players and their ready flags, the host's welcome and the landscape set-up.
// The host decides; a guest asks. Everything a peer sends is checked against the sender before
// it changes anything here.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/teams/TeamControlService.h"
#include "code/brantle/net/game/GameBrowserBase.h"
#include "code/brantle/net/game/ZNNetGameService.h"
#include "code/brantle/net/lobby/PlayerDetectionMessage.h"
#include "code/brantle/net/messages/ClientMsg.h"
#include "code/brantle/net/messages/NetMessageCatalogue.h"
#include "code/brantle/rules/GribpotService.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/runtime/log/ZefLog.h"

#include <cstring>

namespace {

void LobbyInfo(const std::string& line)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line.c_str();
}

// The cast gives null when no network service exists or the current one is of another class, so a
// caller has to test the result before sending through it.
ZNNetGameService* LobbyNetGame()
{
    return dynamic_cast<ZNNetGameService*>(NetService::GetInstance());
}

// The cast is unchecked and relies on Record::sClass creating a Record. The result can be null
// when no instance could be made.
template <class Record> ZefPtr<Record> LobbyNew()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

// Gives null for a null message or one of another class, so a chain of these calls can sort a
// message by type. A class derived from Record matches too, which makes the order of such a chain
// matter if one message class derives from another.
template <class Record> Record* LobbyAs(XContainer* message)
{
    return message != nullptr && message->GetClass()->IsDerivedFrom(&Record::sClass) ? static_cast<Record*>(message)
                                                                                     : nullptr;
}

// A null on either side is never a match, so two missing nicks do not count as the same player.
// The comparison is exact, including upper and lower case.
bool LobbySameText(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

} // namespace

void GameBrowserBase::RegisterLobbyClasses()
{
    if (ZefFailed(ZNRegisterLobbyMessageClasses(&m_LobbyStream)))
        LobbyInfo("GameBrowser : the lobby classes could not be registered\r\n");
}

// Turns the bytes of one datagram into a record, or gives null when they are missing, unreadable
// or too many. A 40-byte datagram whose record ends after 36 bytes leaves 4 unread and is dropped
// whole.
ZefPtr<XContainer> GameBrowserBase::ReadLobbyRecord(const uint8_t* bytes, uint32_t size)
{
    if (bytes == nullptr || size == 0)
        return ZefPtr<XContainer>();
    // The one member stream serves every datagram, so its read position is set anew for each
    // before anything is read.
    m_LobbyStream.SetReadPosition(bytes, size);
    ZefPtr<XContainer> record = m_LobbyStream.Read();
    // One datagram is one message: trailing bytes mean it is not what a lobby writes.
    if (record && m_LobbyStream.GetBytesLeft() != 0)
        record.Reset();
    return record;
}

// Finds out which listed player a datagram may speak for, then passes it through the same check as
// a channel message. S_OK means handled, or dropped during a match; an unreadable, refused or
// unsuccessful message gives S_FALSE.
ZefResult GameBrowserBase::HandleLobbyDatagram(const uint8_t* bytes, uint32_t size, const char* senderAddress)
{
    // While a match is played lobby datagrams are read and dropped.
    const FlowControlService* flow = FlowControlService::GetInstance();
    if (flow != nullptr && flow->GetState() == kFlowInGame)
        return S_OK;
    ZefPtr<XContainer> record = ReadLobbyRecord(bytes, size);
    if (!record)
        return S_FALSE;
    // A datagram carries no proof of its sender: it speaks for the listed player of the claimed
    // nick only when it comes from that player's address.
    const Player* sender = nullptr;
    // Only team, ready and welcome messages yield a claimed nick here. A PlayerMessage or
    // SchemeData arriving as a datagram therefore keeps a null sender, and MaySend refuses it:
    // those two are accepted from a peer over its channel only.
    const char* claimed = nullptr;
    if (auto* team = LobbyAs<TeamMessage>(record.Get()))
        claimed = team->m_Nick.GetText();
    else if (auto* ready = LobbyAs<BrowserReadyStateMessage>(record.Get()))
        claimed = ready->m_Nick.GetText();
    else if (auto* welcome = LobbyAs<BrowserWelcomeMessage>(record.Get()))
        claimed = welcome->m_Host.GetText();
    const PlayerList* players = GetPlayerList();
    const Player* listed = players != nullptr && claimed != nullptr ? players->FindByNick(claimed) : nullptr;
    // Addresses are compared as text, so both must be written in the same form. The entry of this
    // machine's own player never qualifies, and a null address leaves the sender unknown.
    if (listed != nullptr && !listed->m_Local && senderAddress != nullptr &&
        LobbySameText(listed->m_IpAddress.GetText(), senderAddress))
        sender = listed;
    // The call is made even with a null sender, so that the refusal is counted and logged in one
    // place.
    return HandleLobbyMessageFrom(record.Get(), sender) == S_OK ? S_OK : S_FALSE;
}

// Decides by message class whether this sender may send it. A guest may speak for its own nick
// only; the player list, the welcome and the scheme belong to the host.
bool GameBrowserBase::MaySend(XContainer* message, const Player* sender)
{
    // The network game names the player whose channel sent the message; this machine's own
    // messages are handled where they are made, so one that comes back is an echo.
    if (sender == nullptr || sender->m_Local)
        return false;
    const char* senderNick = sender->m_Nick.GetText();
    const bool senderIsHost = IsHostNick(senderNick);
    // The nick inside the message has to be the sender's own, so no player can change another
    // one's teams.
    if (auto* team = LobbyAs<TeamMessage>(message))
        return LobbySameText(team->m_Nick.GetText(), senderNick);
    if (auto* ready = LobbyAs<BrowserReadyStateMessage>(message))
        return LobbySameText(ready->m_Nick.GetText(), senderNick);
    if (auto* player = LobbyAs<PlayerMessage>(message)) {
        // Anyone listed may ask the host for the players; only the host changes the list.
        if (player->m_Action == kAction_RequestDigest)
            return m_IsHost && LobbySameText(player->m_Nick.GetText(), senderNick);
        // In a PlayerMessage m_Nick names who sends it, while m_Player is the player concerned.
        // Because the two nicks are matched here, HandleLobbyRecord can later work out from m_Nick
        // alone whether the host sent it.
        return senderIsHost && LobbySameText(player->m_Nick.GetText(), senderNick);
    }
    if (LobbyAs<BrowserWelcomeMessage>(message) != nullptr || LobbyAs<SchemeData>(message) != nullptr)
        return senderIsHost;
    // Any class not named above is refused, so a new kind of lobby message needs a rule here as
    // well as a branch in HandleLobbyRecord.
    return false;
}

// The entry for whatever a peer sent: the sender is checked before any handler sees the message. A
// refusal changes nothing but the counter and the log, and gives S_FALSE.
ZefResult GameBrowserBase::HandleLobbyMessageFrom(XContainer* message, const Player* sender)
{
    if (message == nullptr)
        return E_POINTER;
    if (!MaySend(message, sender)) {
        ++m_RefusedLobbyMessages;
        LobbyInfo(std::string("GameBrowser : refused a lobby message from ") +
                  (sender != nullptr ? sender->m_Nick.GetText() : "an unknown sender") + "\r\n");
        return S_FALSE;
    }
    return HandleLobbyRecord(message, sender);
}

// For messages made on this machine, such as those SendToHost hands over when the host is local.
// The null sender skips MaySend and gives a PlayerMessage the host's rights, so a message received
// from a peer must go through HandleLobbyMessageFrom instead.
ZefResult GameBrowserBase::HandleLobbyMessage(XContainer* message)
{
    return HandleLobbyRecord(message, nullptr);
}

// Hands the message to the handler of its class without checking any rights; that has to be done
// before the call. A class without a branch gives S_FALSE.
ZefResult GameBrowserBase::HandleLobbyRecord(XContainer* message, const Player* sender)
{
    if (message == nullptr)
        return E_POINTER;
    if (auto* team = LobbyAs<TeamMessage>(message))
        return HandleTeamMessage(team);
    // A null sender stands for this machine itself and counts as the host. For a peer, MaySend has
    // already matched m_Nick with the sender, so the nick can be relied on to name the host.
    if (auto* player = LobbyAs<PlayerMessage>(message))
        return HandlePlayerMessage(player, sender == nullptr || IsHostNick(player->m_Nick.GetText()));
    if (auto* welcome = LobbyAs<BrowserWelcomeMessage>(message))
        return OnWelcome(welcome);
    if (auto* scheme = LobbyAs<SchemeData>(message)) {
        ZefPtr<XDataResource> resource;
        if (ZefFailed(ZNGetDataResource("GM.SchemeData", &resource)))
            return S_FALSE;
        // The received fields are copied into the container that the edit returns; the message
        // object itself does not become the data value.
        DataResourceEdit edit;
        XContainer* current = resource->BeginEdit(&edit);
        if (current == nullptr || ZefFailed(XContainer::CopyFields(current, scheme)))
            return S_FALSE;
        (void)edit.EndEdit();
        return S_OK;
    }
    if (auto* ready = LobbyAs<BrowserReadyStateMessage>(message)) {
        LobbyInfo("Ready Change Request\r\n");
        // Only the value 1 means ready. A message carrying 0, 2 or any other number marks the
        // player as not ready.
        return SetPlayerReady(ready->m_Nick.GetText(), ready->m_IsReady == 1);
    }
    return S_FALSE;
}

// Takes the short way when this machine is the host: the message is handled at once by
// HandleLobbyMessage and never reaches the network.
ZefResult GameBrowserBase::SendToHost(BaseNetMsg* message)
{
    const PlayerList* players = GetPlayerList();
    const Player* host = players != nullptr ? players->FindHost() : nullptr;
    // Until the list names a host and the own player has been set there is nobody to ask, and the
    // message is not kept for later.
    if (host == nullptr || !m_LocalPlayer || message == nullptr)
        return S_FALSE;
    if (std::strcmp(host->m_Nick.GetText(), m_LocalPlayer->m_Nick.GetText()) == 0)
        return HandleLobbyMessage(message);
    ZNNetGameService* net = LobbyNetGame();
    if (net == nullptr)
        return S_FALSE;
    return net->SendToPlayer(m_LocalNick.c_str(), message) == 0 ? S_OK : S_FALSE;
}

ZefResult GameBrowserBase::SendToAllPlayers(BaseNetMsg* message, bool)
{
    ZNNetGameService* net = LobbyNetGame();
    if (net == nullptr || message == nullptr)
        return S_FALSE;
    // The network game answers 0 for success, which becomes S_OK; any other answer becomes
    // S_FALSE.
    return net->SendToAllPlayers(message) == 0 ? S_OK : S_FALSE;
}

ZefResult GameBrowserBase::SendToPlayerChannel(const char* nick, BaseNetMsg* message)
{
    ZNNetGameService* net = LobbyNetGame();
    if (net == nullptr || message == nullptr || nick == nullptr)
        return S_FALSE;
    return net->SendToPlayerChannel(nick, message) == 0 ? S_OK : S_FALSE;
}

// Asks the host for its digest by a TeamMessage. Its team is only a newly made record with new
// weapon records attached; the nick says who asks and the action says what for.
ZefResult GameBrowserBase::RequestDigest()
{
    ZefPtr<TeamMessage> request(LobbyNew<TeamMessage>());
    ZefPtr<StoredTeamData> team(LobbyNew<StoredTeamData>());
    if (!request || !team)
        return E_OUTOFMEMORY;
    ZefPtr<WeaponFactoryContainer> weapon(LobbyNew<WeaponFactoryContainer>());
    ZefPtr<WeaponFactoryContainer> cluster(LobbyNew<WeaponFactoryContainer>());
    team->m_SecretWeapon.Set(weapon.Get());
    team->m_SecretWeaponCluster.Set(cluster.Get());
    request->m_Nick = XString(m_LocalNick.c_str());
    request->m_Team.Set(team.Get());
    request->m_Action = kAction_RequestDigest;
    request->m_Alliance = 0;
    return SendToHost(request.Get());
}

// Sends the list as one Add message per player, so the receiver builds its own list entry by
// entry. A failed send does not stop the rest and does not show in the result, which is S_OK once
// there is a list and a nick.
ZefResult GameBrowserBase::SendPlayersTo(const char* nick)
{
    const PlayerList* players = GetPlayerList();
    if (players == nullptr || nick == nullptr)
        return S_FALSE;
    for (uint32_t i = 0; i < players->GetCount(); ++i) {
        ZefPtr<PlayerMessage> message(LobbyNew<PlayerMessage>());
        if (!message || players->m_Players[i] == nullptr)
            continue;
        message->m_Player.Set(players->m_Players[i]);
        message->m_Action = kAction_Add;
        // The own nick goes in as the sender's. The receiver's MaySend accepts an Add only when
        // this is the host's nick and matches the channel it came through.
        message->m_Nick = XString(m_LocalNick.c_str());
        (void)SendToPlayerChannel(nick, message.Get());
    }
    return S_OK;
}

// Tells a player that the host has removed them: the message goes to the very player it names, who
// takes it as a kick in HandlePlayerMessage. The list here is not changed.
ZefResult GameBrowserBase::SendRemovalTo(const char* nick)
{
    const PlayerList* players = GetPlayerList();
    Player* player = players != nullptr && nick != nullptr ? players->FindByNick(nick) : nullptr;
    ZefPtr<PlayerMessage> message(LobbyNew<PlayerMessage>());
    // The player is looked up in the list, so this has to be called while they are still on it,
    // before RemovePlayer.
    if (player == nullptr || !message || !m_IsHost)
        return S_FALSE;
    message->m_Player.Set(player);
    message->m_Action = kAction_Remove;
    message->m_Nick = XString(m_LocalNick.c_str());
    return SendToPlayerChannel(nick, message.Get());
}

// Applies the host's changes to the local list and answers a guest's request for it. Messages that
// are not acted upon still give S_OK, so the result does not tell whether the list changed.
ZefResult GameBrowserBase::HandlePlayerMessage(PlayerMessage* message, bool fromHost)
{
    Player* player = message->m_Player.Get();
    switch (message->m_Action) {
    case kAction_Add:
    case kAction_Remove:
    case kAction_Update: {
        // A change needs the host as its sender and a player with a nick, since the nick is the
        // key by which the list finds its entries.
        if (!fromHost || player == nullptr || player->m_Nick.GetText()[0] == '\0')
            break;
        // The host's record of a player, never the own one: a peer cannot make itself local.
        ZefPtr<Player> copy(LobbyNew<Player>());
        if (!copy || ZefFailed(XContainer::CopyFields(copy.Get(), player)))
            break;
        copy->m_Local = false;
        copy->m_Channel.Set(nullptr);
        // The host taking this machine's own player off its list over the link is its kick: a
        // kick only the host can send (a datagram's address any process there could forge).
        if (message->m_Action == kAction_Remove && copy->m_Nick == XString(m_LocalNick.c_str())) {
            LobbyInfo("GameBrowser : the host removed this player from its game\r\n");
            SetUpBroadcastText("GS.PlayerKicked", "GS.Error.KickedFromGame");
            break;
        }
        // An update of another player is a removal followed by an addition. AddPlayer alone would
        // not do, as it leaves an entry with a known nick unchanged except for its timeout.
        if (message->m_Action != kAction_Add)
            (void)RemovePlayer(copy->m_Nick.GetText());
        // The own nick is never added from a message, so when the host sends its whole list only
        // the other players are taken from it.
        if (message->m_Action != kAction_Remove && copy->m_Nick != XString(m_LocalNick.c_str()))
            (void)AddPlayer(copy.Get());
        break;
    }
    case kAction_RequestDigest:
        // Only the host answers, and it answers the asker: for a request MaySend has matched
        // m_Nick with the sender.
        if (m_IsHost)
            (void)SendPlayersTo(message->m_Nick.GetText());
        break;
    default:
        break;
    }
    return S_OK;
}

// Sends a new guest two messages: the welcome with the level texts and reels, then the set-up with
// the current scheme. Failed sends are ignored, and the own nick is turned away because the host
// needs no welcome from itself.
ZefResult GameBrowserBase::SendWelcome(const char* nick)
{
    if (nick == nullptr || m_LocalNick == nick)
        return S_FALSE;
    const PlayerList* players = GetPlayerList();
    const Player* host = players != nullptr ? players->FindHost() : nullptr;
    ZefPtr<BrowserWelcomeMessage> welcome(LobbyNew<BrowserWelcomeMessage>());
    ZefPtr<GameDataSetupMsg> setup(LobbyNew<GameDataSetupMsg>());
    if (!welcome || !setup)
        return E_OUTOFMEMORY;
    welcome->m_Host = host != nullptr ? host->m_Nick : XString("");
    welcome->m_Level = XString(SetUpText("ZND.Level.Current").c_str());
    welcome->m_Theme = XString(SetUpText("ZND.Level.Theme").c_str());
    welcome->m_TimeOfDay = XString(SetUpText("ZND.Level.TimeOfDay").c_str());
    welcome->m_LogicalSeed = 0;
    welcome->m_Gribpot1 = uint32_t(SetUpInt("FE.Gribpot.Reel1"));
    welcome->m_Gribpot2 = uint32_t(SetUpInt("FE.Gribpot.Reel2"));
    welcome->m_Gribpot3 = uint32_t(SetUpInt("FE.Gribpot.Reel3"));
    (void)SendToPlayerChannel(nick, welcome.Get());
    XContainer* scheme = nullptr;
    // The scheme is attached only if the data value holds a SchemeData; otherwise the set-up
    // message still goes out, without one.
    if (ZNGetDataContainer("GM.SchemeData", &scheme) == S_OK && scheme != nullptr &&
        scheme->GetClass()->IsDerivedFrom(&SchemeData::sClass))
        setup->m_SchemeData.Set(static_cast<SchemeData*>(scheme));
    setup->m_LevelName = XString("");
    setup->m_LogicalSeed = 0;
    (void)SendToPlayerChannel(nick, setup.Get());
    return S_OK;
}

// Takes over the host's level and reels on the guest by writing them into the same set-up values
// SendWelcome read them from, then ends the busy state.
ZefResult GameBrowserBase::OnWelcome(const BrowserWelcomeMessage* message)
{
    SetUpSetText("ZND.Level.Current", message->m_Level.GetText());
    SetUpSetText("ZND.Level.Theme", message->m_Theme.GetText());
    SetUpSetText("ZND.Level.TimeOfDay", message->m_TimeOfDay.GetText());
    // The three arrays run in step: reels[1] is stored in "FE.Gribpot.Reel2" and its display name
    // in "ZNFE.Gribpot.Name2". Their order must stay the same in all three.
    const uint32_t reels[] = {message->m_Gribpot1, message->m_Gribpot2, message->m_Gribpot3};
    const char* const reelNames[] = {"FE.Gribpot.Reel1", "FE.Gribpot.Reel2", "FE.Gribpot.Reel3"};
    const char* const displayNames[] = {"ZNFE.Gribpot.Name1", "ZNFE.Gribpot.Name2", "ZNFE.Gribpot.Name3"};
    for (size_t i = 0; i < 3; ++i) {
        SetUpSetInt(reelNames[i], int32_t(reels[i]));
        const char* display = GribpotService::GetModeDisplayName(reels[i]); // an unknown reel has none
        SetUpSetText(displayNames[i], display != nullptr ? SetUpDisplayText(display).c_str() : "");
    }
    SetBusy(false);
    return S_OK;
}

ZefResult GameBrowserBase::RequestReadyChange(bool ready)
{
    if (!m_Joined)
        return S_OK;
    LobbyInfo(std::string("Request Ready change for local player to ") + (ready ? "1" : "0") + "\r\n");
    // The host marks itself directly, because its own message would be refused as an echo by
    // MaySend if it came back.
    if (m_IsHost)
        (void)SetPlayerReady(m_LocalNick.c_str(), ready);
    ZefPtr<BrowserReadyStateMessage> message(LobbyNew<BrowserReadyStateMessage>());
    if (!message)
        return E_OUTOFMEMORY;
    message->m_Nick = XString(m_LocalNick.c_str());
    message->m_IsReady = ready ? 1 : 0;
    return SendToAllPlayers(message.Get(), true);
}

ZefResult GameBrowserBase::SetPlayerReady(const char* nick, bool ready)
{
    const std::string who = nick != nullptr ? nick : "";
    LobbyInfo("Ready status for " + who + " is now " + (ready ? "1" : "0") + "\r\n");
    // The own flag is also kept in "GS.Ready" and in m_LocalPlayer. Both are set before the list
    // is searched, so they are right even when the list has no entry for this player.
    if (who == m_LocalNick) {
        SetUpSetInt("GS.Ready", ready ? 1 : 0);
        if (m_LocalPlayer)
            m_LocalPlayer->m_Ready = ready;
    }
    PlayerList* players = GetPlayerList();
    Player* player = players != nullptr ? players->FindByNick(who.c_str()) : nullptr;
    if (player == nullptr) {
        // The own flag is cleared on every role change, also while the list is still empty (a
        // lobby just entered or left): nothing was received then, and there is nobody to mark.
        if (who == m_LocalNick)
            return S_FALSE;
        *ZefGetLogStream(kZefLogGameSet, kZefLogError)
            << ("NET: Ready status of non-existent player received: " + who + " = " + (ready ? "1" : "0") + "\n")
                   .c_str();
        return S_FALSE;
    }
    // The flag must be set before the start switch is worked out, since readiness is one of the
    // conditions StartRefusal checks.
    player->m_Ready = ready;
    (void)UpdateStartSwitch();
    SetUpBroadcastText("FE.PopulateTable", "Players");
    return S_OK;
}

// Sends the chosen level, its seed and the default scheme to all players, then clears the ready
// flags if the level's theme is not a preselected one.
ZefResult GameBrowserBase::SendLandscapeSetup()
{
    if (!m_IsHost)
        return S_FALSE;
    ZefPtr<GameDataSetupMsg> setup(LobbyNew<GameDataSetupMsg>());
    if (!setup)
        return E_OUTOFMEMORY;
    std::string levelValue;
    std::string seedValue;
    (void)KeyToDataName("landscape", &levelValue);
    (void)KeyToDataName("seed", &seedValue);
    // The lookup has two steps: the key "landscape" gives the name of a data value, and that value
    // holds the level. Without a name the level stays empty; the seed below is found the same way
    // and falls back to 0.
    const std::string level = levelValue.empty() ? std::string() : SetUpText(levelValue.c_str());
    setup->m_LevelName = XString(level.c_str());
    setup->m_LevelSeed = seedValue.empty() ? 0 : uint32_t(SetUpInt(seedValue.c_str()));
    setup->m_LogicalSeed = 0;
    XContainer* scheme = nullptr;
    // The scheme is copied first so that emptying its name for the message leaves the shared
    // "ZND.DefaultSchemeData" as it is.
    ZefPtr<SchemeData> copy(LobbyNew<SchemeData>());
    if (copy && ZNGetDataContainer("ZND.DefaultSchemeData", &scheme) == S_OK && scheme != nullptr &&
        scheme->GetClass()->IsDerivedFrom(&SchemeData::sClass) && XContainer::CopyFields(copy.Get(), scheme) == S_OK) {
        copy->m_Name = XString("");
        setup->m_SchemeData.Set(copy.Get());
    }
    (void)SendToAllPlayers(setup.Get(), false);
    XContainer* details = nullptr;
    if (!level.empty() && ZNGetDataContainer(level.c_str(), &details) == S_OK && details != nullptr &&
        details->GetClass()->IsDerivedFrom(&ZNFE_LevelDetails::sClass) &&
        static_cast<ZNFE_LevelDetails*>(details)->m_Theme_Type != kTT_PreSelectedTheme) {
        if (const PlayerList* players = GetPlayerList()) {
            // The nicks are gathered before any flag changes, because SetPlayerReady sends
            // broadcasts and the loop must not depend on the list staying the same meanwhile.
            std::vector<std::string> nicks;
            for (uint32_t i = 0; i < players->GetCount(); ++i)
                if (players->m_Players[i] != nullptr)
                    nicks.emplace_back(players->m_Players[i]->m_Nick.GetText());
            for (const std::string& nick : nicks)
                (void)SetPlayerReady(nick.c_str(), false);
        }
    }
    return S_OK;
}

// Gets a command to the host by one of three ways: a broadcast while no host is listed, a direct
// message when the host is another player, or a local "GS.ReceivedUTM" when this machine is the
// host.
ZefResult GameBrowserBase::SendHostUTM(const char* command, const char* parameters)
{
    const PlayerList* players = GetPlayerList();
    const Player* host = players != nullptr ? players->FindHost() : nullptr;
    if (host == nullptr)
        return BroadcastUTM(command, parameters, true);
    if (m_LocalNick != host->m_Nick.GetText())
        return SendUTM(command, parameters, host->m_Nick.GetText());
    const int32_t id = ZNFindMessageId("GS.ReceivedUTM");
    // The test for -1 has to come before the id is narrowed to 16 bits, where -1 would turn into
    // 65535 and look like an ordinary id.
    if (id == -1 || MessageRegistrationService::Get() == nullptr)
        return S_FALSE;
    PlayerDetectionMessage received{uint16_t(id)};
    received.Texts[0] = command != nullptr ? command : "";
    received.Texts[1] = parameters != nullptr ? parameters : "";
    received.Texts[2] = m_LocalNick.c_str();
    return MessageRegistrationService::SendMessage(&received);
}

// Gives the text name of the first condition that prevents a start, or null when the game may
// start. The order decides which reason is named: if teams are missing and players are not ready,
// the answer is "GS.Error.StartTeams".
const char* GameBrowserBase::StartRefusal() const
{
    if (!EveryPlayerHasTeam())
        return "GS.Error.StartTeams";
    const TeamControlService* teams = TeamControlService::GetInstance();
    // Without a team service the sides cannot be counted, and that prevents the start as well.
    if (teams == nullptr || !teams->HasMoreThanOneSide())
        return "GS.Error.StartOneSide";
    if (!AllPlayersReady())
        return "GS.Error.StartNotReady";
    if (SetUpInt("Net.NetworkAvailable") != 1)
        return "GS.Error.NoConnection";
    return nullptr;
}

ZefResult GameBrowserBase::UpdateStartSwitch()
{
    // On a guest the switch is always cleared, whatever the state of teams and players. Call this
    // after any change to something StartRefusal looks at.
    const bool start = m_IsHost && StartRefusal() == nullptr;
    SetUpBroadcastText(start ? "FE.SetSwitch" : "FE.ClearSwitch", "GS.StartEnabled");
    return S_OK;
}
