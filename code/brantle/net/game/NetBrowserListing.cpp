// The internet lobby's game list and keys: the game keys registered as report keys (so the
// listing fetches them), the listing's reports turned into listed games, and the hosted game's
// keys published to its staging room. A listed server is the service's word only: a game lacking
// its "landscape" is not shown, and names and values are bounded texts before they are kept.
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/net/NetVersion.h"
#include "code/brantle/net/game/NetBrowser.h"
#include "code/brantle/net/game/NetBrowserSupport.h"
#include "code/brantle/net/lobby/NetListedGame.h"
#include "code/brantle/net/matchmaking/MatchPeer.h"
#include "code/brantle/net/matchmaking/QRKeyNames.h"
#include "code/brantle/net/matchmaking/ServerRecord.h"
#include "code/brantle/net/records/NetworkGame.h"

#include <cstdio>

namespace {

// The callback that RefreshGames hands to the peer. param is the browser that started the listing,
// so that browser must outlive it. The temporary UTF-8 text lives until OnListing returns, and
// OnListing takes its own copy of the name.
void ListingReported(MatchPeer*, int success, const char16_t* name, ServerRecord* server, int staging, int message,
                     int progress, void* param)
{
    static_cast<NetBrowser*>(param)->OnListing(success, NetBrowserText(name).c_str(), server, staging, message,
                                               progress);
}

// A null game, a missing key and any result but S_OK all read as empty, so callers cannot tell a
// missing key from an empty one.
std::string ListingKey(const NetworkGame* game, const char* key)
{
    XString value;
    return game != nullptr && game->GetKey(key, &value) == S_OK ? std::string(value.GetText()) : std::string();
}

// The game keys in list order, with their values.
std::vector<std::pair<std::string, std::string>> ListingGameKeys(const GameBrowserKeys& keys)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    GSPropertyContainer* container = keys.GetContainer(GameBrowserKeys::kGameKeys);
    const GSPropertyList* list = container != nullptr ? container->m_Properties.Get() : nullptr;
    // The null test sits in the loop condition, so a missing container or list gives an empty
    // result. A pair that cannot be read is skipped, so the result may be shorter than the list.
    for (uint32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
        XString key;
        XString value;
        if (list->GetPairAt(i, &key, &value) == S_OK)
            pairs.emplace_back(key.GetText(), value.GetText());
    }
    return pairs;
}

} // namespace

// Rebuilds both report vectors in step: the id at index i is the one under which the name at index
// i is reported. RefreshGames walks them with one index and passes the ids to the peer, so a
// change to the game keys reaches the listing only after this has run again.
void NetBrowser::RegisterReportKeys()
{
    m_NextReportKeyId = kFirstReportKeyId;
    m_ReportKeyIds.clear();
    m_ReportKeyNames.clear();
    for (const auto& [key, value] : ListingGameKeys(*this)) {
        (void)value;
        // Ids run out at 254: later keys are not reported.
        if (m_NextReportKeyId > kLastReportKeyId || m_NextReportKeyId < kFirstReportKeyId)
            break;
        // The counter moves on even when the key ends up under a reserved id below, so an id that
        // was registered is not handed out twice.
        const uint8_t last = m_NextReportKeyId++;
        RegisterReportKey(last, ChatTextToUtf16(key).c_str());
        // A key named like one of the service's reserved keys is reported under the reserved id.
        uint8_t id = last;
        // The lowest matching id wins. If a key were registered as 60 and QRKeyName(5) gave the
        // same name, the loop would stop at 5 and the listing would be asked for 5.
        for (uint32_t candidate = 0; candidate <= last; ++candidate)
            if (key == QRKeyName(uint8_t(candidate))) {
                id = uint8_t(candidate);
                break;
            }
        m_ReportKeyIds.push_back(id);
        m_ReportKeyNames.push_back(key);
    }
}

// Starts the listing afresh with the present filter and report keys. Without a connected peer, or
// in a staging room, it returns S_FALSE and leaves things as they are.
ZefResult NetBrowser::RefreshGames()
{
    if (m_Peer == nullptr || !m_Peer->IsConnected() || m_LobbyState == kStagingRoom)
        return S_FALSE;
    // OnListing gets nothing that tells two listings apart, so the earlier one is stopped before
    // another starts with the same callback and browser.
    m_Peer->StopListingGames();
    char filter[kMaxFilter + 1];
    // The filter asks for games of this very build that still have a free place and are open for
    // staging; build 1000 would give "gamever = 1000 and ...". snprintf cuts an overlong text to
    // the buffer and still ends it with a zero.
    std::snprintf(filter, sizeof filter, "gamever = %u and numplayers != maxplayers and gamemode = 'openstaging'",
                  g_uBuildVersion);
    std::string keys = "and using the following keys:\r\n";
    for (size_t i = 0; i < m_ReportKeyIds.size(); ++i)
        keys += std::to_string(m_ReportKeyIds[i]) + ", " + m_ReportKeyNames[i] + "\r\n";
    NetBrowserLog(std::string("Searching for games, using the following filter: ") + filter + "\r\n" + keys);
    m_Peer->StartListingGames(m_ReportKeyIds.data(), int(m_ReportKeyIds.size()), ChatTextToUtf16(filter).c_str(),
                              &ListingReported, this);
    return S_OK;
}

// Takes one report of the listing. Progress 0 raises the busy sign and progress 100 lowers it
// outside a staging room; in between, the message decides what happens to the shown games and the
// kept server records. An unsuccessful report returns at once and so leaves the busy sign as it
// was.
void NetBrowser::OnListing(int success, const char* hostName, ServerRecord* server, int staging, int message,
                           int progress)
{
    if (success == 0)
        return;
    const std::string name = hostName != nullptr ? hostName : "";
    if (progress == 0)
        SetBusy(true);
    switch (message) {
    case kMatchListUpdate:
    case kMatchListAdd:
        // An update is a removal followed by an addition. The old entry has to go first, because
        // AddListedGame passes over a title that is already listed.
        if (message == kMatchListUpdate)
            (void)RemoveGameByName(name.c_str());
        NetBrowserLog("Found game '" + name + "'\r\n");
        if (server == nullptr)
            break;
        // Leaves the switch and not the function, so the table refresh and the progress check
        // below still happen for a game that is not shown.
        if (staging == 0) {
            NetBrowserLog("It's not staging, and won't be available to see or join.\r\n");
            break;
        }
        NetBrowserLog("Game has complete keys, show it\r\n");
        if (ZefFailed(AddListedGame(name.c_str(), server))) {
            NetBrowserLog("It still has incomplete keys, and won't be available to see or join.\r\n");
            break;
        }
        if (m_AutoStart.m_bJoin) {
            NetBrowserLog("looking for '" + m_AutoStart.m_sGameName + "'\r\n");
            // One attempt only: the mark is set before JoinGame is called, so a further report of
            // the same name does not join again.
            if (!HasAutoJoinStarted() && name == m_AutoStart.m_sGameName) {
                SetUpSetText("ZNNET.Display.GameName", name.c_str());
                m_AutoJoinDeadline = 0;
                (void)PreviewNamedGame(name.c_str());
                MarkAutoJoinStarted();
                NetBrowserLog("Joining game '" + name + "'\r\n");
                (void)JoinGame(name.c_str());
            }
        }
        break;
    case kMatchListRemove:
        // Only the loss of the current game cuts the wait short, not that of another listed game.
        // The 5 is in milliseconds, like kAutoJoinWaitMs.
        if (m_AutoStart.m_bJoin && m_CurrentGame && ListingKey(m_CurrentGame.Get(), "hostname") == name)
            m_AutoJoinDeadline = Now() - 5; // the wait ends on the next update
        (void)RemoveGameByName(name.c_str());
        break;
    case kMatchListClear:
        NetBrowserLog("Clearing Game List\r\n");
        if (m_Games)
            m_Games->Clear();
        // The records are kept apart from the games, by title. If they were not emptied along with
        // the list, GetListedServer would go on answering for games that are no longer shown.
        DropListedServers();
        break;
    case kMatchListComplete:
        // The wait is counted from a completed listing, not from its start. Another completed
        // listing before the join has begun sets the deadline anew.
        if (m_AutoStart.m_bJoin && !HasAutoJoinStarted()) {
            NetBrowserLog("Initial listing complete, starting 30 second timeout...\r\n");
            m_AutoJoinDeadline = Now() + kAutoJoinWaitMs;
        }
        break;
    default:
        break;
    }
    SetUpBroadcastText("FE.PopulateTable", "Games");
    if (m_LobbyState != kStagingRoom && progress == 100)
        SetBusy(false);
}

// Appends the reported game to the shown list and keeps a clone of its server record under the
// same title. S_FALSE covers a game that was added as well as one passed over, so the result tells
// a caller only whether something failed.
ZefResult NetBrowser::AddListedGame(const char* hostName, ServerRecord* server)
{
    if (server == nullptr)
        return E_POINTER;
    std::vector<std::string> keyNames;
    for (const auto& pair : ListingGameKeys(*this))
        keyNames.push_back(pair.first);
    bool complete = false;
    ZefPtr<GSNetworkGame> game = MakeNetListedGame(keyNames, server, &complete);
    if (!game) {
        NetBrowserLog("Could not create game container\r\n");
        return E_FAIL;
    }
    if (!complete)
        return S_FALSE;
    if (m_IsHost) {
        NetBrowserLog("Hosting game, so we won't add one.\r\n");
        return S_FALSE;
    }
    const std::string title = ListingKey(game.Get(), "hostname");
    (void)hostName; // the entry is named by the server's own "hostname" key
    // The title is the key of both the game list and the record map, so an empty or already listed
    // one is not added.
    if (!m_Games || title.empty() || m_Games->FindByKey("hostname", title.c_str()) != nullptr) {
        if (m_LobbyState == kTitleRoom && m_Games && !title.empty())
            SetUpBroadcastText("FE.PopulateTable", "Games");
        return S_FALSE;
    }
    ZefObjectBase* item = game.Get();
    if (ZefFailed(MField::InsertRefs(m_Games->m_Games.GetSlot(), &item, m_Games->GetCount(), 1)))
        return E_FAIL;
    // The map takes ownership of the clone and frees an earlier record under the same title. If
    // there is no clone, the game stays listed all the same.
    if (ServerRecord* copy = server->Clone())
        m_ListedServers[title].reset(copy);
    if (m_LobbyState == kTitleRoom)
        SetUpBroadcastText("FE.PopulateTable", "Games");
    return S_FALSE;
}

// The record still belongs to the browser. Removing, clearing or relisting the game frees it, so
// the pointer must not be kept past the next listing report. Null means no record is held under
// that title.
const ServerRecord* NetBrowser::GetListedServer(const char* hostName) const
{
    const auto found = m_ListedServers.find(hostName != nullptr ? hostName : "");
    return found != m_ListedServers.end() ? found->second.get() : nullptr;
}

// Adds to the base removal the loss of the kept server record, so the two stay in step. A null
// title skips only the map, which cannot be searched with a null text.
ZefResult NetBrowser::RemoveGameByName(const char* title)
{
    if (title != nullptr)
        m_ListedServers.erase(title);
    return GameBrowserBase::RemoveGameByName(title);
}

void NetBrowser::DropListedServers()
{
    m_ListedServers.clear();
}

// An unchanged value returns early and so sends nothing: "maxplayers" set to 4 while it holds 4 is
// S_OK without a push, while 3 is written and, for a host, pushed. A failed read is returned as it
// is, and nothing is written.
ZefResult NetBrowser::SetIntKey(int32_t kind, const char* key, int32_t number)
{
    int32_t current = 0;
    const ZefResult read = GetIntKey(kind, key, &current);
    if (ZefFailed(read))
        return read;
    if (read == S_OK && current == number)
        return S_OK;
    const ZefResult result = GameBrowserBase::SetIntKey(kind, key, number);
    if (ZefSucceeded(result) && (m_IsHost || kind == kLocalPlayerKeys)) {
        // The key may come with a prefix. The bare name is looked up after the write, and the keys
        // are pushed only if it is held under this kind.
        std::string name = key != nullptr ? key : "";
        (void)StripKeyPrefix(&name);
        XString held;
        if (GetStringKey(kind, name.c_str(), &held) == S_OK)
            PushKeys(kind);
    }
    return result;
}

// Unlike SetIntKey, this changes only a key that already reads with S_OK; otherwise it answers
// S_FALSE and writes nothing. A null value compares as empty, and a push also needs m_Sharing.
ZefResult NetBrowser::SetStringKey(int32_t kind, const char* key, const char* value)
{
    XString current;
    if (GetStringKey(kind, key, &current) != S_OK)
        return S_FALSE;
    if (std::string(current.GetText()) == (value != nullptr ? value : ""))
        return S_OK;
    const ZefResult result = GameBrowserBase::SetStringKey(kind, key, value);
    if (ZefSucceeded(result) && (m_IsHost || kind == kLocalPlayerKeys) && m_Sharing) {
        std::string name = key != nullptr ? key : "";
        (void)StripKeyPrefix(&name);
        XString held;
        if (GetStringKey(kind, name.c_str(), &held) == S_OK)
            PushKeys(kind);
    }
    return result;
}

// Sends the whole list of game keys, not just the changed one. Only a connected host that is
// publishing and is in its staging room gets past the first test, so callers may call it after any
// change; other kinds of keys end here.
void NetBrowser::PushKeys(int32_t kind)
{
    if (!m_Publishing || m_Peer == nullptr || !m_Peer->IsConnected() || kind != kGameKeys ||
        m_LobbyState != kStagingRoom || !m_Peer->InRoom(kStagingRoom) || !m_IsHost)
        return;
    std::vector<std::u16string> names;
    std::vector<std::u16string> values;
    std::string log;
    const auto pairs = ListingGameKeys(*this);
    for (const auto& [key, value] : pairs) {
        const std::string sent = key == "password" ? (value.empty() ? "0" : "1") : value;
        NetBrowserLog("Updating Server Key - b_" + key + " -----> " + sent + "\r\n");
        log += key + " ----> " + sent + "\r\n"; // the password only as whether there is one
        // The room's keys carry the prefix "b_": "maxplayers" with the value 4 goes out as
        // "b_maxplayers" = "4".
        names.push_back(ChatTextToUtf16("b_" + key));
        values.push_back(ChatTextToUtf16(sent));
    }
    NetBrowserLog("Updating GS Room keys, current values follow:\r\n" + log);
    // The pointers are taken only once both text vectors are complete. A vector that grows moves
    // its strings, and pointers taken earlier could then dangle.
    std::vector<const char16_t*> namePointers;
    std::vector<const char16_t*> valuePointers;
    for (size_t i = 0; i < names.size(); ++i) {
        namePointers.push_back(names[i].c_str());
        valuePointers.push_back(values[i].c_str());
    }
    if (!namePointers.empty())
        m_Peer->SetRoomKeys(kStagingRoom, nullptr, int(namePointers.size()), namePointers.data(), valuePointers.data());
    m_Peer->StateChanged();
}

// Returns 1 when this machine is not the host, else 0. The 0 does not prove that anything was
// sent, since PushKeys returns silently when its own conditions are not met.
int32_t NetBrowser::PublishGameKeys()
{
    if (!m_IsHost)
        return 1;
    PushKeys(kGameKeys);
    return 0;
}
