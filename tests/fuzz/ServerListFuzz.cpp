// Plays a hostile master server: the first input byte picks the list request's options, the rest
// is the reply's plain text, enciphered as the service would and delivered in pieces cut by its own
// bytes. Every count, index, text and pushed message is read with no crash, hang or read past the
// end, and the list's records are freed with the list.
#include "code/brantle/net/matchmaking/ListCipherState.h"
#include "code/brantle/net/matchmaking/MatchStringTable.h"
#include "code/brantle/net/matchmaking/ServerList.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/code/brantle/net/matchmaking/MatchTestConnection.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
void ServerListFuzzHandler(ServerList* list, int kind, ServerRecord* server, void*)
{
    if (kind == kServerAdded && server == nullptr)
        std::abort();
    if (kind == kServerRemoved && list->Find(server->GetPublicAddress(), server->GetPublicPortRaw()) < 0)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    MatchScriptedSettings();
    MatchServiceAvailable();
    const size_t strings = MatchStringCount();
    {
        ServerListSettings& settings = ServerListSharedSettings();
        ServerListDefaultSettings(&settings);
        settings.ConnectionClass = MatchTestConnection::kClassGuid;
        settings.MasterHostOverride = "127.0.0.1";
        ServerList list;
        if (!list.Init("brantle", "brantle", "Qm71Zt", 1, &ServerListFuzzHandler, nullptr))
            std::abort();
        list.SetChallengeSeed(5);
        const int32_t options = (data[0] & 1) != 0 ? ServerList::kOptionNoServers : ServerList::kOptionPushUpdates;
        if (list.Request("\\hostname", "", options, 0) != kServerListSent)
            std::abort();
        // Held here: the list lets its connection go when the server misbehaves.
        ZefPtr<MatchTestConnection> server = MatchTestConnection::sLast;
        std::string reply;
        reply.push_back(char(0 ^ settings.HeaderLengthMask));
        reply.push_back(char(4 ^ settings.SaltLengthMask));
        reply += "salt";
        uint8_t key[kListChallengeLength];
        std::memcpy(key, list.GetChallenge(), sizeof(key));
        MixListChallenge(key, "Qm71Zt", reinterpret_cast<const uint8_t*>("salt"), 4);
        ListCipherState cipher{};
        cipher.Key(key, sizeof(key));
        std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
        cipher.Encipher(reinterpret_cast<uint8_t*>(body.data()), body.size());
        reply += body;
        size_t at = 0;
        while (at < reply.size()) {
            const size_t piece = 1 + uint8_t(reply[at]) % 97;
            const size_t take = piece < reply.size() - at ? piece : reply.size() - at;
            server->Feed(reply.substr(at, take));
            at += take;
            list.Think();
            (void)server->TakeOut();
        }
        list.Think();
        ServerListDefaultSettings(&settings);
    }
    if (MatchStringCount() != strings)
        std::abort();
    return 0;
}
