// Plays a hostile chat server and hostile players to a connected peer module that is in its title
// and staging rooms: the bytes are what the server sends, cut into pieces by their own first bytes.
// Joins, parts, kicks, nick changes, key answers, UTMs, game starts and cross pings are all read
// with no crash, hang or read past the end, and the module's counts stay consistent. The harness
// holds its own reference to the server's end of the connection: a line that makes the module let
// go of the connection (an ERROR) leaves the harness a live object to read the last bytes from.
#include "code/brantle/net/matchmaking/AvailabilityProbe.h"
#include "code/brantle/net/matchmaking/MatchPeer.h"
#include "code/brantle/net/matchmaking/ServerRecord.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/code/brantle/net/matchmaking/MatchTestConnection.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
int64_t gPeerFuzzNow = 1000;

void PeerFuzzEnumerate(MatchPeer*, int, int, int index, const char16_t* nick, int, void* count)
{
    if (index >= 0 && nick == nullptr)
        std::abort();
    if (index >= 0)
        ++*static_cast<size_t*>(count);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MatchScriptedSettings();
    ChatConnectionSharedSettings().MaxReceiveBytes = 64 * 1024;
    MatchServiceAvailable();
    MatchPeerSettings& settings = MatchPeerSharedSettings();
    MatchPeerDefaultSettings(&settings);
    settings.ChatHost = "127.0.0.1";
    settings.Clock = [] { return gPeerFuzzNow; };
    settings.Sleep = [](uint32_t ms) { gPeerFuzzNow += ms; };
    settings.UniqueId = "abcd-EFGH-1234-wxyz";
    settings.OverridePrivateAddress = true;
    settings.PingPort = 0;
    MatchPeer* peer = MatchPeer::Initialise(MatchPeerCallbacks{});
    if (peer == nullptr)
        std::abort();
    MatchTitle title;
    title.Title = "brantle";
    for (int room = 0; room < kMatchRoomKinds; ++room)
        title.PingRooms[room] = title.CrossPingRooms[room] = true;
    (void)peer->SetTitle(title);
    peer->Connect(u"fuzz", 0, nullptr, nullptr, nullptr, false);
    const ZefPtr<MatchTestConnection> server = MatchTestConnection::sLast;
    if (!server)
        std::abort();
    server->Feed(":s 302 :x=+u@1.2.3.4\r\n:s 001 fuzz :hi\r\n");
    peer->Think();
    peer->Think();
    peer->JoinTitleRoom(nullptr, nullptr, nullptr, false);
    ServerRecord* host = ServerRecord::Create(0x04030201u, 0x3412);
    peer->JoinStagingRoom(host, nullptr, nullptr, nullptr, false);
    ServerRecord::Destroy(host);
    server->Feed(":fuzz!u@h JOIN #GSP!brantle\r\n:s 366 fuzz #GSP!brantle :End\r\n:fuzz!u@h JOIN " +
                 peer->RoomName(kMatchStagingRoom) + "\r\n:s 353 fuzz = " + peer->RoomName(kMatchStagingRoom) +
                 " :@host fuzz\r\n:s 366 fuzz " + peer->RoomName(kMatchStagingRoom) + " :End\r\n");
    peer->Think();
    // The rooms must be entered, or the input would only meet a peer that ignores it.
    if (!peer->InRoom(kMatchTitleRoom) || !peer->InRoom(kMatchStagingRoom))
        std::abort();
    size_t at = 0;
    while (at < size && peer->Chat() != nullptr) {
        const size_t piece = 1 + data[at] % 64;
        const size_t take = piece < size - at ? piece : size - at;
        server->Feed(std::string(reinterpret_cast<const char*>(data + at), take));
        at += take;
        gPeerFuzzNow += 50;
        peer->Think();
        (void)server->TakeOut();
    }
    for (int room = 0; room < kMatchRoomKinds; ++room) {
        size_t listed = 0;
        peer->EnumPlayers(room, &PeerFuzzEnumerate, &listed);
        if (peer->InRoom(room) && listed != peer->RoomPlayerCount(room))
            std::abort();
    }
    MatchPeer::Shutdown(peer);
    MatchPeerDefaultSettings(&MatchPeerSharedSettings());
    AvailabilityProbe::Reset();
    return 0;
}
