// The listing of hosted games: the master server's list of the title (filtered by the current
// group), direct queries for servers listed without their keys, and the listing callbacks with
// their progress.
#include "code/brantle/net/matchmaking/ChatText.h"
#include "code/brantle/net/matchmaking/MatchPeer.h"
#include "code/brantle/net/matchmaking/QRKeyNames.h"
#include "code/brantle/net/matchmaking/ServerList.h"
#include "code/brantle/net/matchmaking/ServerQueryEngine.h"

#include <memory>

namespace {
// The combined filter is cut to this many bytes before its closing parenthesis is added, so the
// parenthesis is never lost and the text sent has at most 255.
constexpr size_t kMatchMaxFilter = 254;
// Limit for the backslash-separated field list. The test leaves out the new name's backslash but
// refuses equality, so 254 bytes plus that backslash make exactly 255 at most.
constexpr size_t kMatchMaxFields = 255;
// These ids must stay matched to the two names that open the field list, since the query engine
// asks by id and the master server by name.
constexpr uint8_t kMatchListHostName = 1;
constexpr uint8_t kMatchListGameMode = 11;

// A record without the key counts as not staging. The same server can therefore be added with
// staging 0 and updated with staging 1 once its keys arrive.
bool MatchListIsStaging(const ServerRecord* server)
{
    const std::string_view mode = server->GetStringValue("gamemode", "");
    return ChatNameEqual(mode, "openstaging");
}
} // namespace

bool MatchPeer::CreateListing()
{
    DestroyListing();
    m_Browser = std::make_unique<ServerList>();
    if (!m_Browser->Init(m_Title.c_str(), m_ListingGameName.c_str(), m_ListingSecretKey.c_str(), m_GameVersion,
                         &OnListEvent, this)) {
        m_Browser.reset();
        return false;
    }
    return CreateQueryEngine();
}

// Also called for each new listing; assigning the new engine destroys the previous one. A limit of
// zero or less is raised to 1 so that queries can still go out.
bool MatchPeer::CreateQueryEngine()
{
    m_QueryEngine = std::make_unique<ServerQueryEngine>();
    if (!m_QueryEngine->Init(m_MaxDirectQueries > 0 ? m_MaxDirectQueries : 1, ServerQueryEngine::kBinaryQueries,
                             &OnQueryEvent, this)) {
        m_QueryEngine.reset();
        return false;
    }
    return true;
}

// The order follows the pointers: queued entries and the engine refer to records that the list
// owns, so both go before the list does.
void MatchPeer::DestroyListing()
{
    m_Queue.RemoveKind(kPeerListing);
    m_QueryEngine.reset();
    m_Browser.reset();
    m_Listing = false;
}

// Percentage of listed servers with no direct query open, rounded down: 40 servers with 10 open
// give 30 * 100 / 40 = 75. An empty list gives 0 while listing, and with no listing running the
// answer is 100. The min keeps the unsigned subtraction from wrapping if more queries are open
// than servers are listed.
int MatchPeer::ListingProgress() const
{
    if (!m_Listing || m_Browser == nullptr)
        return 100;
    const size_t count = m_Browser->Count();
    if (count == 0)
        return 0;
    const size_t open =
        m_QueryEngine != nullptr ? m_QueryEngine->WaitingCount() + m_QueryEngine->InFlightCount() : size_t(0);
    return int((count - std::min(open, count)) * 100 / count);
}

// Takes either a record of the list (server) or a copy that the entry keeps alive (owned), which
// wins if both are given. Name, staging flag and progress are worked out now, so the callback sees
// them as they stood at queuing.
void MatchPeer::QueueListing(int success, ServerRecord* server, int message, std::shared_ptr<ServerRecord> owned)
{
    if (m_ListingCallback == nullptr)
        return;
    std::u16string name;
    int staging = 0;
    ServerRecord* shown = owned != nullptr ? owned.get() : server;
    if (shown != nullptr) {
        name = ChatTextToUtf16(shown->GetStringValue("hostname", "(No Name)"));
        staging = MatchListIsStaging(shown) ? 1 : 0;
    }
    // Capturing owned keeps the record behind shown alive until the entry is gone. The trailing
    // server argument ties the entry to its record, so that RemoveListingOfServer can find it.
    m_Queue.Add(
        kPeerListing, -1,
        [callback = m_ListingCallback, param = m_ListingParam, success, name, shown, owned, staging, message,
         progress = ListingProgress()](MatchPeer* peer) {
            callback(peer, success, name.c_str(), shown, staging, message, progress, param);
        },
        server);
}

// Without a title this returns before touching a running listing, and the callback is not called.
// Otherwise the old listing is stopped before the new callback is stored.
void MatchPeer::StartListingGames(const uint8_t* keyIds, int count, const char16_t* filter,
                                  MatchListingCallback callback, void* param)
{
    if (!HasTitle())
        return;
    StopListingGames();
    m_ListingCallback = callback;
    m_ListingParam = param;

    // Group 0 stands for no group. With group 7 and the filter "numplayers > 0" the text becomes
    // "(groupid=7) AND (numplayers > 0)".
    const std::string group = m_GroupId != 0 ? "groupid=" + std::to_string(m_GroupId) : "groupid is null";
    const std::string given = filter != nullptr ? ChatTextToUtf8(filter) : std::string();
    std::string text = group;
    if (!given.empty()) {
        text = "(" + group + ") AND (" + given;
        if (text.size() > kMatchMaxFilter)
            text.resize(kMatchMaxFilter);
        text += ")";
    }

    std::string fields = "\\hostname\\gamemode";
    std::vector<uint8_t> fetched = {kMatchListHostName, kMatchListGameMode};
    // Field names and fetched ids grow together so that both sources deliver the same keys. The
    // first id that has no name or does not fit ends the loop, and the ids after it are not
    // requested either.
    for (int k = 0; keyIds != nullptr && k < count; ++k) {
        const std::string name = QRKeyName(keyIds[k]);
        if (name.empty() || name == "unknown" || fields.size() + name.size() >= kMatchMaxFields)
            break;
        fields += "\\" + name;
        fetched.push_back(keyIds[k]);
    }
    // The engine is made again so that it asks for this listing's keys only.
    if (m_Browser == nullptr || !CreateQueryEngine()) {
        QueueListing(0, nullptr, kMatchListClear, nullptr);
        return;
    }
    for (uint8_t id : fetched)
        m_QueryEngine->AddKey(id);
    // On failure the stop must come before the report, because StopListingGames also empties the
    // queue of listing entries.
    if (m_Browser->Request(fields.c_str(), text.c_str(), ServerList::kOptionPushUpdates, 0) != kServerListSent) {
        StopListingGames();
        QueueListing(0, nullptr, kMatchListClear, nullptr);
        return;
    }
    // Set before queuing, since ListingProgress reads it: the opening clear then carries 0 for the
    // empty list and not 100.
    m_Listing = true;
    QueueListing(1, nullptr, kMatchListClear, nullptr);
}

// The queue is purged last, so entries added while the list disconnects and empties are dropped
// too, along with those pointing at cleared records.
void MatchPeer::StopListingGames()
{
    if (m_Browser != nullptr) {
        m_Browser->Disconnect();
        m_Browser->Clear();
    }
    if (m_QueryEngine != nullptr)
        m_QueryEngine->Clear();
    m_Listing = false;
    m_Queue.RemoveKind(kPeerListing);
}

void MatchPeer::OnListEvent(ServerList* list, int kind, ServerRecord* server, void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    switch (kind) {
    case kServerAdded:
        if (server == nullptr)
            return;
        // The server is reported at once with what is known, and the answer to the query follows
        // as an update. Querying first lets the progress stored with the add count this server as
        // still open.
        if (!server->HasFullKeys() && peer->m_QueryEngine != nullptr)
            peer->m_QueryEngine->Query(server, false, ServerQueryEngine::kBasic);
        peer->QueueListing(1, server, kMatchListAdd, nullptr);
        return;
    case kServerUpdated:
        if (server != nullptr)
            peer->QueueListing(1, server, kMatchListUpdate, nullptr);
        return;
    case kServerRemoved: {
        if (server == nullptr)
            return;
        if (peer->m_QueryEngine != nullptr)
            peer->m_QueryEngine->Remove(server);
        // Undelivered adds and updates hold the raw record pointer and must go before it is freed.
        // The user can therefore be told of the removal of a server it never saw added.
        peer->m_Queue.RemoveListingOfServer(server);
        // The list frees the record once this returns: the removal carries a copy of its own.
        ServerRecord* copy = server->Clone();
        if (copy != nullptr)
            peer->QueueListing(1, nullptr, kMatchListRemove,
                               std::shared_ptr<ServerRecord>(copy, [](ServerRecord* r) { ServerRecord::Destroy(r); }));
        return;
    }
    case kServerListComplete:
        // Cleared first so that completion reports 100, even for an empty list or with direct
        // queries still open.
        peer->m_Listing = false;
        peer->QueueListing(1, nullptr, kMatchListComplete, nullptr);
        return;
    case kServerListError:
        peer->QueueListing(0, nullptr, kMatchListComplete, nullptr);
        return;
    case kServerListDisconnected:
        // A disconnect after completion is not a failure, so it is reported only while the list is
        // still arriving.
        if (peer->m_Listing) {
            peer->m_Listing = false;
            peer->QueueListing(0, nullptr, kMatchListComplete, nullptr);
        }
        return;
    case kServerListOwnAddress:
        if (list->GetOwnAddress() != 0)
            peer->m_PublicAddress = list->GetOwnAddress();
        return;
    default:
        return;
    }
}

// Only answers are passed on; a server whose query ends any other way keeps the state in which it
// was added.
void MatchPeer::OnQueryEvent(ServerQueryEngine*, int kind, ServerRecord* server, void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    if (kind == kQueryAnswered && server != nullptr)
        peer->QueueListing(1, server, kMatchListUpdate, nullptr);
}
