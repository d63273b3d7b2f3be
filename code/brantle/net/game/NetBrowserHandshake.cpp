// The internet lobby's join handshake in a staging room: a guest's "JGR" with its addresses, the
// host's "JGS" (the request with the host's addresses) or "JGF", and "APE" by which players learn
// each other's addresses; then the players' keys and the room's events. Every command and key
// comes from another player: the parameters are read only as key/value text, and a player who
// sends them is listed only through the same checks as any other.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/devtools/NetworkDebugLog.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/net/NetVersion.h"
#include "code/brantle/net/game/NetBrowser.h"
#include "code/brantle/net/game/NetBrowserSupport.h"
#include "code/brantle/net/lobby/LobbyKeyValues.h"
#include "code/brantle/net/matchmaking/MatchPeer.h"
#include "code/brantle/net/records/Player.h"

#include <cstring>

namespace {

// The result of the search is dropped and only the text comes back, so callers cannot tell a
// missing key from one with an empty value.
std::string HandshakeValue(const std::string& parameters, const char* key)
{
    std::string value;
    (void)FindKeyValue(parameters, key, &value);
    return value;
}

// A dotted IPv4 address; false for any other text.
bool HandshakeParseAddress(const std::string& text, uint32_t* address)
{
    // The number is built here and written out only after the fourth part has passed, so on false
    // the caller's variable keeps what it held.
    uint32_t value = 0;
    int parts = 0;
    size_t at = 0;
    while (parts < 4) {
        size_t end = at;
        uint32_t part = 0;
        // The run stops after four digits, which is enough to see that a part is too long and
        // keeps part far from overflowing. A part of 1234 is refused for its length, one of 256
        // for its value.
        while (end < text.size() && end - at < 4 && text[end] >= '0' && text[end] <= '9')
            part = part * 10 + uint32_t(text[end++] - '0');
        if (end == at || end - at > 3 || part > 255)
            return false;
        value = value << 8 | part;
        ++parts;
        if (parts < 4) {
            if (end >= text.size() || text[end] != '.')
                return false;
            ++end;
        } else if (end != text.size()) {
            return false;
        }
        at = end;
    }
    *address = value;
    return true;
}

// A key callback's keys and values as texts (at most 256 of them).
void HandshakeKeyTexts(int count, const char16_t* const* keys, const char16_t* const* values,
                       std::vector<std::string>* names, std::vector<std::string>* texts)
{
    // Both lists grow by one in the same round, so they have equal length and names[i] belongs to
    // texts[i]. OnGlobalKeys and OnRoomKeys index the two together and rely on this. A null keys
    // array gives two empty lists, a null values array gives empty texts.
    for (int i = 0; keys != nullptr && i < count && i < 256; ++i) {
        names->push_back(NetBrowserText(keys[i]));
        texts->push_back(values != nullptr ? NetBrowserText(values[i]) : std::string());
    }
}

// The peer calls a plain function, so the browser travels as param: OnPlayerJoined passes this
// when it asks. The browser must therefore still exist when the answer comes. A failed answer is
// passed on too, and OnGlobalKeys drops it.
void HandshakeGlobalKeys(MatchPeer*, int success, const char16_t* nick, int count, const char16_t* const* keys,
                         const char16_t* const* values, void* param)
{
    std::vector<std::string> names;
    std::vector<std::string> texts;
    HandshakeKeyTexts(count, keys, values, &names, &texts);
    static_cast<NetBrowser*>(param)->OnGlobalKeys(success != 0, NetBrowserText(nick), names, texts);
}

// The room's number is left unnamed because RequestRoomKeys asks about the staging room and no
// other. As with the global keys, param is the browser that asked.
void HandshakeRoomKeys(MatchPeer*, int success, int, const char16_t* nick, int count, const char16_t* const* keys,
                       const char16_t* const* values, void* param)
{
    std::vector<std::string> names;
    std::vector<std::string> texts;
    HandshakeKeyTexts(count, keys, values, &names, &texts);
    static_cast<NetBrowser*>(param)->OnRoomKeys(success != 0, NetBrowserText(nick), names, texts);
}

// The answer to the question AddRoomPlayer asks. It is matched by nick against the shared player
// list and not through a kept pointer, so a player who has gone in the meantime does no harm.
void HandshakeProfileId(MatchPeer*, int success, const char16_t* nick, int32_t profileId, void* param)
{
    if (success == 0)
        return;
    auto* browser = static_cast<NetBrowser*>(param);
    (void)browser;
    // The record is looked up by name, so its class is checked before the cast to PlayerList.
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("GS.PlayerList", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&PlayerList::sClass))
        return;
    // A nick that is not listed when the answer arrives is passed over, and its profile id with
    // it.
    Player* player = static_cast<PlayerList*>(record)->FindByNick(NetBrowserText(nick).c_str());
    if (player != nullptr)
        player->m_ProfileId = profileId;
}

// The key names of a container, each with "b_" before it.
std::vector<std::u16string> HandshakeBroadcastNames(const GSPropertyContainer* container)
{
    // The local keys are held without the prefix but asked for with it, so "gamever" becomes
    // "b_gamever". No container, or one without properties, gives an empty list, and a pair that
    // cannot be read is left out.
    std::vector<std::u16string> names;
    const GSPropertyList* list = container != nullptr ? container->m_Properties.Get() : nullptr;
    for (uint32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
        XString key;
        XString value;
        if (list->GetPairAt(i, &key, &value) == S_OK)
            names.push_back(ChatTextToUtf16(std::string("b_") + key.GetText()));
    }
    return names;
}

// The reverse of HandshakeBroadcastNames: "b_gamever" gives "gamever". A name without the prefix
// comes back unchanged, so PlayerKeyChanged can be handed a name that OnRoomKeyChanged has already
// stripped.
std::string HandshakeStripBroadcast(const std::string& key)
{
    return key.rfind("b_", 0) == 0 ? key.substr(2) : key;
}

} // namespace

// Null when there is no list, when the nick is empty or when nobody of that nick is listed. The
// handshake calls this after AddRoomPlayer to learn whether the player really is in the list, as
// it ignores that method's own result.
Player* NetBrowser::FindListedPlayer(const std::string& nick) const
{
    PlayerList* players = GetPlayerList();
    return players != nullptr && !nick.empty() ? players->FindByNick(nick.c_str()) : nullptr;
}

// A key that cannot be read gives an empty text. ChooseAddress counts on this to notice that our
// own addresses are not known yet.
std::string NetBrowser::LocalKey(int32_t kind, const char* key) const
{
    XString value;
    return GetStringKey(kind, key, &value) == S_OK ? std::string(value.GetText()) : std::string();
}

// The line is logged before the checks, so the log also shows commands that were not sent. Outside
// the staging room, or without a peer, nothing leaves and the result is S_FALSE.
ZefResult NetBrowser::BroadcastUTM(const char* command, const char* parameters, bool)
{
    const std::string line =
        std::string(command != nullptr ? command : "") + " " + (parameters != nullptr ? parameters : "");
    ZN_NET_LOG_STRING("BroadcastUTM():", line.c_str(), true);
    if (m_LobbyState != kStagingRoom || m_Peer == nullptr)
        return S_FALSE;
    m_Peer->UTMRoom(kStagingRoom, ChatTextToUtf16(command != nullptr ? command : "").c_str(),
                    ChatTextToUtf16(parameters != nullptr ? parameters : "").c_str(), false);
    return S_OK;
}

// This one has no check of the current room, and its S_OK does not tell whether a line was sent.
ZefResult NetBrowser::SendUTM(const char* command, const char* parameters, const char* nick)
{
    const std::string line =
        std::string(command != nullptr ? command : "") + " " + (parameters != nullptr ? parameters : "");
    ZN_NET_LOG_STRING("SendUTM():", line.c_str(), true);
    if (m_Peer != nullptr && nick != nullptr)
        m_Peer->UTMPlayer(ChatTextToUtf16(nick).c_str(), ChatTextToUtf16(command != nullptr ? command : "").c_str(),
                          ChatTextToUtf16(parameters != nullptr ? parameters : "").c_str(), false);
    return S_OK;
}

// S_FALSE means the command is none of the handshake's four. S_OK means it belongs here, even when
// it was ignored because of who sent it.
ZefResult NetBrowser::OnUTM(const char* command, const char* parameters, const char* sender)
{
    if (command == nullptr)
        return S_FALSE;
    const std::string text = parameters != nullptr ? parameters : "";
    const std::string nick = sender != nullptr ? sender : "";
    // The whole command is compared, its end included: "JGRX" is no join request.
    const bool answer = std::strcmp(command, "JGS") == 0 || std::strcmp(command, "JGF") == 0;
    // From here on the command is exactly one of "APE", "JGR", "JGS" and "JGF". The single letters
    // tested below depend on that, and so does reading command[2].
    if (std::strcmp(command, "APE") != 0 && std::strcmp(command, "JGR") != 0 && !answer)
        return S_FALSE;
    // Any player of the room can send any command: an answer counts only from the room's host
    // (who names itself in a success), a request only for the sender itself, so nobody can send a
    // guest to another address or turn another player away.
    if (answer && (!IsStagingHost(nick) || (command[2] == 'S' && HandshakeValue(text, "host") != nick))) {
        NetBrowserLog("Ignoring " + std::string(command) + " from " + nick + ", who does not host\r\n");
        return S_OK;
    }
    // The first letter picks out "APE", and the third tells the three "JG" commands apart. A "JGR"
    // whose nick is not its sender's matches no branch and is dropped.
    if (command[0] == 'A')
        (void)HandlePlayerEntry(text, nick);
    else if (command[2] == 'R' && HandshakeValue(text, "nick") == nick)
        HandleJoinRequest(text, nick);
    else if (command[2] == 'S')
        HandleJoinSuccess(text);
    else if (command[2] == 'F')
        HandleJoinFailure(text);
    return S_OK;
}

// The request goes to the whole room, and HandleJoinRequest drops it on machines that do not host.
// EnterStagingRoom sends it after creating a room as well as after joining one, which is why
// HandleJoinSuccess has a case for a host that has not joined its own game yet.
void NetBrowser::SendJoinRequest()
{
    NetBrowserLog("NetBrowser::SendJoinRequest()\r\n");
    std::string parameters;
    AppendKeyValue(&parameters, "nick", m_LocalNick);
    AppendKeyValue(&parameters, "privateip", LocalKey(kLocalPlayerKeys, "privateip"));
    AppendKeyValue(&parameters, "publicip", LocalKey(kLocalPlayerKeys, "publicip"));
    (void)BroadcastUTM("JGR", parameters.c_str(), false);
}

void NetBrowser::HandleJoinRequest(const std::string& parameters, const std::string& nick)
{
    NetBrowserLog("NetBrowser::HandleJoinRequest()\r\n");
    if (!m_IsHost) {
        NetBrowserLog("We're not hosting, so we'll ignore this message from " + nick + "\r\n");
        return;
    }
    // A missing player list counts as zero players.
    const PlayerList* players = GetPlayerList();
    const int32_t count = players != nullptr ? int32_t(players->GetCount()) : 0;
    // The count is taken before the newcomer is listed, so it must be below the limit: with a
    // limit of 8, seven listed players leave room for one more and eight do not.
    if (m_AcceptingPlayers && count < SetUpInt("ZNNET.Value.MaxPlayers")) {
        // The answer begins as a copy of the request, so the guest's nick and addresses go back to
        // the whole room. That is how the other players can list the guest from the host's answer
        // alone.
        std::string answer = parameters;
        AppendKeyValue(&answer, "hostprvip", LocalKey(kLocalPlayerKeys, "privateip"));
        AppendKeyValue(&answer, "hostpubip", LocalKey(kLocalPlayerKeys, "publicip"));
        // OnUTM compares this value with the sender of the "JGS" and ignores the answer when the
        // two differ.
        AppendKeyValue(&answer, "host", m_LocalNick);
        NetBrowserLog("Sending Join Success message...\r\n");
        (void)BroadcastUTM("JGS", answer.c_str(), false);
        return;
    }
    // A full room gets here as well; only the log line is kept for a game that takes no more
    // players.
    if (!m_AcceptingPlayers)
        NetBrowserLog("We're playing, telling " + nick + " to go away\r\n");
    // The request goes back unchanged, because HandleJoinFailure finds the guest it concerns by
    // the nick in it.
    NetBrowserLog("Sending Join Failure message...\r\n");
    (void)BroadcastUTM("JGF", parameters.c_str(), false);
}

// The answer reaches the room, not just the guest it names. Any receiver lists the guest and its
// addresses; the guest itself also lists the host, stores the host's addresses and goes on to
// GameJoined.
void NetBrowser::HandleJoinSuccess(const std::string& parameters)
{
    NetBrowserLog("NetBrowser::HandleJoinSuccess()\r\n");
    const std::string nick = HandshakeValue(parameters, "nick");
    const std::string host = HandshakeValue(parameters, "host");
    const bool ours = nick == m_LocalNick;
    const PlayerList* players = GetPlayerList();
    // Worked out before AddRoomPlayer below, which can itself put a host into the list. A host
    // that has not joined its own game counts as still needing one.
    const bool needHost = players == nullptr || players->FindHost() == nullptr || (m_IsHost && !m_Joined);
    if (ours) {
        NetBrowserLog("Join success received and it's replying to our request.\r\n");
        PublishPlayerKeys();
        if (needHost)
            ListRoomPlayers(false);
    }
    (void)AddRoomPlayer(nick.c_str(), 0, nick == host);
    // The guest may have been listed before this answer, or may have been turned away by
    // AddRoomPlayer, so the lookup decides whether there is a record to fill.
    if (Player* player = FindListedPlayer(nick)) {
        player->m_PrivateIp = HandshakeValue(parameters, "privateip").c_str();
        player->m_PublicIp = HandshakeValue(parameters, "publicip").c_str();
        // The private address is the fallback. It stays when the guest sent no public address or
        // when ChooseAddress cannot decide.
        player->m_IpAddress = player->m_PrivateIp;
        std::string chosen;
        if (player->m_PublicIp.GetText()[0] != '\0' && ChooseAddress(&chosen, player) == 0)
            player->m_IpAddress = chosen.c_str();
    }
    if (ours) {
        const PlayerList* list = GetPlayerList();
        // Asked again because the steps above may have listed a host by now.
        if (list == nullptr || list->FindHost() == nullptr || (m_IsHost && !m_Joined)) {
            (void)AddRoomPlayer(host.c_str(), 0, true);
            // The host may already be in the list as an ordinary player, so the mark is set on the
            // listed record itself.
            if (Player* listed = FindListedPlayer(host))
                listed->m_Host = true;
        }
        if (Player* hostPlayer = list != nullptr ? list->FindHost() : nullptr) {
            hostPlayer->m_PrivateIp = HandshakeValue(parameters, "hostprvip").c_str();
            NetBrowserLog(std::string("hosts private IP:") + hostPlayer->m_PrivateIp.GetText() + "\r\n");
            hostPlayer->m_PublicIp = HandshakeValue(parameters, "hostpubip").c_str();
            NetBrowserLog(std::string("hosts public IP:") + hostPlayer->m_PublicIp.GetText() + "\r\n");
            std::string chosen;
            // Unlike the guest above, the host gets no fallback: without a choice its address is
            // left empty.
            hostPlayer->m_IpAddress = ChooseAddress(&chosen, hostPlayer) == 0 ? chosen.c_str() : "";
            NetBrowserLog("Host player is listed and we have some ip addresses for him.\r\n");
            (void)GameJoined();
        }
    }
    // Announced last, when the addresses are in the record, and only for a player who really is
    // listed.
    if (FindListedPlayer(nick) != nullptr)
        SetUpBroadcastText("Net.AddPlayer", nick.c_str());
}

// The refusal is sent to the whole room, so the nick decides whom it concerns. Kicking our own
// nick makes KickPlayer call OnKicked directly, which shows an error and leaves the room.
void NetBrowser::HandleJoinFailure(const std::string& parameters)
{
    if (HandshakeValue(parameters, "nick") == m_LocalNick)
        (void)KickPlayer(m_LocalNick.c_str(), "Join game failed");
}

// The peer is asked, not the m_Host mark in the player list, since that mark is filled from the
// very messages this test is used to judge. Without a peer, or for an empty nick, nobody is host.
bool NetBrowser::IsStagingHost(const std::string& nick) const
{
    return m_Peer != nullptr && !nick.empty() && m_Peer->IsPlayerHost(ChatTextToUtf16(nick).c_str(), kStagingRoom);
}

// Lists the sender of an "APE" or updates its record, then either answers it or goes on joining.
// Returns 0 when the sender is listed at the end and 1 when it is not.
int32_t NetBrowser::HandlePlayerEntry(const std::string& parameters, const std::string& nick)
{
    // In a staging room only its host may say it hosts.
    std::string hosting = HandshakeValue(parameters, "hosting");
    if (hosting == "1" && m_LobbyState == kStagingRoom && !IsStagingHost(nick))
        hosting = "0";
    // The limit applies in the staging room alone. When that room is full a newcomer is not added,
    // but a player who is already listed still has its record updated below.
    const PlayerList* players = GetPlayerList();
    const int32_t count = players != nullptr ? int32_t(players->GetCount()) : 0;
    if (m_LobbyState == kTitleRoom || m_LobbyState == kGroupRoom ||
        (m_LobbyState == kStagingRoom && count < SetUpInt("ZNNET.Value.MaxPlayers")))
        (void)AddRoomPlayer(nick.c_str(), 0, hosting == "1");
    Player* player = FindListedPlayer(nick);
    if (player != nullptr) {
        player->m_Host = hosting == "1";
        player->m_PrivateIp = HandshakeValue(parameters, "privateip").c_str();
        player->m_PublicIp = HandshakeValue(parameters, "publicip").c_str();
        std::string chosen;
        // When one of the four addresses ChooseAddress needs is missing, the old address is
        // cleared rather than kept.
        player->m_IpAddress = ChooseAddress(&chosen, player) == 0 ? chosen.c_str() : "";
        if (m_LobbyState == kStagingRoom)
            SetUpBroadcastText("Net.AddPlayer", nick.c_str());
    }
    // The host answers with its own addresses so that the sender learns them. The test of the nick
    // keeps it from answering its own entry, which would otherwise set off one broadcast after
    // another. An entry that says it hosts takes the other branch, where the join goes on.
    if (m_IsHost && nick != m_LocalNick) {
        std::string answer;
        AppendKeyValue(&answer, "privateip", LocalKey(kLocalPlayerKeys, "privateip"));
        AppendKeyValue(&answer, "publicip", LocalKey(kLocalPlayerKeys, "publicip"));
        AppendKeyValue(&answer, "hosting", "1");
        (void)BroadcastUTM("APE", answer.c_str(), false);
    } else if (hosting == "1") {
        (void)GameJoined();
    }
    return player != nullptr ? 0 : 1;
}

// Gives the address at which to reach a player: the private one when both machines share a public
// address, the public one otherwise. Returns 1 and leaves out untouched unless both addresses of
// both sides are known.
int32_t NetBrowser::ChooseAddress(std::string* out, const Player* player) const
{
    // Our own addresses are the local player keys the connection set (the ones our own player
    // entry is filled from), so the choice does not wait for that entry to be listed.
    const std::string localPublic = LocalKey(kLocalPlayerKeys, "publicip");
    const std::string localPrivate = LocalKey(kLocalPlayerKeys, "privateip");
    if (out == nullptr || player == nullptr || localPublic.empty() || localPrivate.empty() ||
        player->m_PublicIp.GetText()[0] == '\0' || player->m_PrivateIp.GetText()[0] == '\0')
        return 1;
    uint32_t ours = 0;
    uint32_t theirs = 0;
    // The addresses are compared as numbers. If either text is not a dotted address, the two count
    // as different and the public one is taken.
    const bool same = HandshakeParseAddress(localPublic.c_str(), &ours) &&
                      HandshakeParseAddress(player->m_PublicIp.GetText(), &theirs) && ours == theirs;
    // Behind the same router the private address reaches the player, when it is one: a machine
    // whose own address is no private one publishes 0.0.0.0, and a connection there reaches
    // nobody else's machine.
    uint32_t privateAddress = 0;
    const bool reachable = HandshakeParseAddress(player->m_PrivateIp.GetText(), &privateAddress) && privateAddress != 0;
    *out = same && reachable ? player->m_PrivateIp.GetText() : player->m_PublicIp.GetText();
    return 0;
}

// Returns 1 only when the nick is not listed, which OnGlobalKeys takes as the sign to stop. A key
// other than "gamever", or a null value, changes nothing and still gives 0.
int32_t NetBrowser::PlayerKeyChanged(const std::string& key, const std::string* value, const std::string& nick)
{
    Player* player = FindListedPlayer(nick);
    if (player == nullptr)
        return 1;
    if (value != nullptr && HandshakeStripBroadcast(key) == "gamever")
        player->m_Version = uint32_t(LobbyReadWholeNumber(*value));
    return 0;
}

// Our own details are at hand and go straight into the given record. Another player's are asked
// for and come later through OnRoomKeys, which finds the listed record by nick, so that record
// must be in the list by then. An empty nick asks with "*".
void NetBrowser::RequestPlayerDetails(const char* nick, Player* player)
{
    const std::string name = nick != nullptr ? nick : "";
    if (name == m_LocalNick)
        FillLocalAddresses(player);
    else if (m_LobbyState == kStagingRoom)
        RequestRoomKeys(kLocalPlayerKeys, name.empty() ? "*" : name);
}

void NetBrowser::RequestRoomKeys(int32_t kind, const std::string& nick)
{
    if (m_Peer == nullptr)
        return;
    const std::vector<std::u16string> names = HandshakeBroadcastNames(GetContainer(kind));
    std::vector<const char16_t*> pointers;
    // The pointers are taken after names is complete. A list that still grew could move its texts
    // and leave the earlier pointers dangling.
    for (const std::u16string& name : names)
        pointers.push_back(name.c_str());
    m_Peer->GetRoomKeys(kStagingRoom, ChatTextToUtf16(nick).c_str(), int(pointers.size()), pointers.data(),
                        &HandshakeRoomKeys, this, false);
}

void NetBrowser::OnRoomKeys(bool success, const std::string& nick, const std::vector<std::string>& keys,
                            const std::vector<std::string>& values)
{
    if (!success)
        return;
    // A nick of its own means one player's keys. An empty nick or "*" means keys that go into this
    // machine's data values below.
    if (!nick.empty() && nick != "*") {
        if (FindListedPlayer(nick) == nullptr)
            return;
        // An empty value is skipped, so it does not overwrite a version that is already known.
        for (size_t i = 0; i < keys.size(); ++i)
            if (!values[i].empty())
                (void)PlayerKeyChanged(keys[i], &values[i], nick);
        return;
    }
    // Only the keys asked for, this machine's own player keys: a key the server adds names no
    // data value of this machine.
    const GSPropertyContainer* asked = GetContainer(kLocalPlayerKeys);
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i) {
        // The keys were asked for with "b_" before them, while the container and the data values
        // use the plain names.
        const std::string name = HandshakeStripBroadcast(keys[i]);
        XString known;
        if (asked != nullptr && asked->GetKey(name.c_str(), &known) == S_OK)
            (void)SetDataValueFromText(name.c_str(), values[i].c_str());
    }
}

// The local player's address is taken as stored and does not go through ChooseAddress, which
// compares two machines. Only the text "1" counts as firewalled; a missing key does not.
void NetBrowser::FillLocalAddresses(Player* player)
{
    if (player == nullptr)
        return;
    player->m_ProfileId = LobbyReadWholeNumber(LocalKey(kLocalPlayerKeys, "profileid"));
    player->m_PublicIp = LocalKey(kLocalPlayerKeys, "publicip").c_str();
    player->m_PrivateIp = LocalKey(kLocalPlayerKeys, "privateip").c_str();
    player->m_IpAddress = LocalKey(kLocalPlayerKeys, "ipaddress").c_str();
    player->m_Firewalled = LocalKey(kLocalPlayerKeys, "firewall") == "1";
}

ZefResult NetBrowser::AddRoomPlayer(const char* nick, int32_t flags, bool host)
{
    if (nick == nullptr || nick[0] == '\0')
        return E_INVALIDARG;
    // Once the game takes no more players, a newcomer is put out of the staging room instead of
    // being listed. S_FALSE keeps this apart from the real failures.
    if (!m_AcceptingPlayers) {
        if (m_Peer != nullptr)
            m_Peer->KickPlayer(kStagingRoom, ChatTextToUtf16(nick).c_str(), u"Game Begun");
        return S_FALSE;
    }
    ZefPtr<GSPlayer> player(static_cast<GSPlayer*>(GSPlayer::sClass.CreateInstance()));
    if (!player)
        return E_FAIL;
    player->m_Nick = nick;
    // The host mark is set after the flags, so the caller's argument has the last word.
    player->SetFromPeerFlags(uint8_t(flags));
    player->m_Host = host;
    // The profile id comes through HandshakeProfileId, which looks in the player list and not at
    // this record.
    if (m_Peer != nullptr)
        m_Peer->GetPlayerProfileID(ChatTextToUtf16(nick).c_str(), &HandshakeProfileId, this, false);
    // Done before AddPlayer, so our own record already carries its addresses when it is listed.
    RequestPlayerDetails(nick, player.Get());
    return AddPlayer(player.Get());
}

void NetBrowser::OnPlayerJoined(int roomKind, const std::string& nick)
{
    // Events of a room other than the current one are ignored, as are arrivals once the game is
    // closed to new players.
    if (roomKind != m_LobbyState || !m_AcceptingPlayers)
        return;
    // Only the host asks for the newcomer's keys, to compare its build version in OnGlobalKeys.
    if (m_IsHost && m_Peer != nullptr) {
        const std::vector<std::u16string> names = HandshakeBroadcastNames(GetContainer(kLocalPlayerKeys));
        std::vector<const char16_t*> pointers;
        for (const std::u16string& name : names)
            pointers.push_back(name.c_str());
        m_Peer->GetGlobalKeys(ChatTextToUtf16(nick).c_str(), int(pointers.size()), pointers.data(),
                              &HandshakeGlobalKeys, this, false);
    }
    // In the title and group rooms an arrival is listed at once. In the staging room it is not:
    // there a player is listed through the handshake's "JGS" or "APE".
    if (roomKind == kTitleRoom || roomKind == kGroupRoom) {
        (void)AddRoomPlayer(nick.c_str(), 0, false);
        SetUpBroadcastText("FE.PopulateTable", "Players");
    }
}

void NetBrowser::OnGlobalKeys(bool success, const std::string& nick, const std::vector<std::string>& keys,
                              const std::vector<std::string>& values)
{
    if (!success)
        return;
    // The first key for a nick that is not listed ends the work, as the rest would fail in the
    // same way.
    for (size_t i = 0; i < keys.size(); ++i)
        if (PlayerKeyChanged(keys[i], &values[i], nick) == 1)
            return;
    // Looked up after the keys are applied, so the version is the new one. With a build version of
    // 120, a "b_gamever" of "119" gets the player kicked; a version of 0 does not count as a
    // mismatch.
    const Player* player = FindListedPlayer(nick);
    if (player != nullptr && player->m_Version != 0 && player->m_Version != g_uBuildVersion)
        (void)KickPlayer(nick.c_str(), "GS.Error.Join.Version");
}

void NetBrowser::OnPlayerLeft(int, const std::string& nick)
{
    (void)RemovePlayer(nick.c_str());
    // The number of players is one of the hosted game's keys, so guests have nothing to update.
    if (!m_IsHost)
        return;
    // Counted after the removal, and stored before PushKeys sends the game's keys on.
    const PlayerList* players = GetPlayerList();
    (void)SetIntKey(kGameKeys, "numplayers", players != nullptr ? int32_t(players->GetCount()) : 0);
    PushKeys(kGameKeys);
}

void NetBrowser::OnPlayerFlagsChanged(int, const std::string& nick, int flags)
{
    // The flags are cut to their low eight bits. The table is refreshed even when the nick is not
    // listed.
    if (Player* player = FindListedPlayer(nick))
        player->SetFromPeerFlags(uint8_t(flags));
    SetUpBroadcastText("FE.PopulateTable", "Players");
}

void NetBrowser::OnRoomKeyChanged(int roomKind, const std::string& nick, const std::string& key,
                                  const std::string* value)
{
    // A change without a value is ignored, so the old value stays.
    if (key.empty() || value == nullptr || roomKind != kStagingRoom)
        return;
    const std::string name = HandshakeStripBroadcast(key);
    // A key under another player's nick describes that player. One with no nick, or with our own,
    // belongs to the game: it is stored in the current game, whose keys are then applied again as
    // a whole.
    if (!nick.empty() && nick != m_LocalNick) {
        (void)PlayerKeyChanged(name, value, nick);
    } else if (m_CurrentGame) {
        (void)m_CurrentGame->SetKey(name.c_str(), value->c_str());
        (void)ApplyGameKeys(m_CurrentGame.Get());
    }
}
