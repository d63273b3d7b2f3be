// The LAN player detection fed what a hostile machine can send it: each input is made into lobby
// datagrams (a message type, pairs of known keys with the input's values, or the raw bytes) and
// sent over the loop-back from one of three addresses (this machine's, the listed game's host's,
// another machine's) to the service's server port, which then takes what waits as its periodic
// step does. Every message type reaches its handler; none may crash, leak or read past a datagram.
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/net/game/PlayerDetectionService.h"
#include "code/brantle/net/lobby/LobbyKeyValues.h"
#include "code/brantle/net/records/NetworkGame.h"
#include "code/brantle/net/records/Player.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/text/XString.h"
#include "tests/fuzz/FuzzInput.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char* const kDetectionFuzzSources[] = {"127.0.0.1", "127.0.0.3", "127.0.0.2"};
const char* const kDetectionFuzzKeys[] = {"room",       "nick",     "host",    "ready",  "ver",  "val",
                                          "why",        "key",      "value",   "scope",  "type", "status",
                                          "game",       "sender",   "content", "repeat", "name", "hostname",
                                          "maxplayers", "password", "ZNcmd",   "ZNnick", "addr", "from"};
const char* const kDetectionFuzzNicks[] = {"alice", "bob", "carol"};
constexpr size_t kDetectionFuzzKeyCount = sizeof kDetectionFuzzKeys / sizeof kDetectionFuzzKeys[0];
// A few datagrams per input, each up to what the service keeps.
constexpr size_t kDetectionFuzzMaxInput = 4 * PlayerDetectionService::kMaxDatagram;

struct DetectionFuzzState
{
    ZefPtr<TaskManager> Tasks;
    ZefPtr<PlayerDetectionService> Service;
    uint16_t Port = 0;
    int Sockets[3] = {-1, -1, -1};
};

uint16_t DetectionFuzzFreePort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

template <class T> void DetectionFuzzValue(const char* name, T value)
{
    // The values a fuzz run needs; a refused one shows as a run that reaches less.
    (void)ZefGetDataResourceManager()->AddResource(XString(name), value, 0, 0);
}

DetectionFuzzState* DetectionFuzzSetUp()
{
    FuzzStartQuietly();
    auto* state = new DetectionFuzzState;
    state->Port = DetectionFuzzFreePort();
    state->Tasks = ZefPtr<TaskManager>(static_cast<TaskManager*>(TaskManager::sClass.CreateInstance()));
    if (state->Port == 0 || !state->Tasks || state->Tasks->Init() != S_OK || ZefGetDataResourceManager() == nullptr)
        std::abort();
    ZefPtr<MessageRegistrationService> messages(
        static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance()));
    if (state->Tasks->AddTask(messages.Get()) == kNoTask)
        std::abort();
    (void)ZNRegisterMessageCatalogue(messages.Get());
    DetectionFuzzValue("Net.ServerPort", uint32_t(state->Port));
    DetectionFuzzValue("GS.Login.Nick", "alice");
    DetectionFuzzValue("GS.CurrentRoomName", "alice");
    DetectionFuzzValue("Game.HostIsLocal", int32_t(1));
    DetectionFuzzValue("GS.Ready", int32_t(0));
    DetectionFuzzValue("Game.Scope", int32_t(1));
    DetectionFuzzValue("Game.NumPlayers", uint32_t(1));
    DetectionFuzzValue("ZNNET.Value.MaxPlayers", uint32_t(4));
    DetectionFuzzValue("GameOver.RoundNumber", uint32_t(0));
    DetectionFuzzValue("Game.hostname", "alice");
    ZefPtr<PlayerList> players(static_cast<PlayerList*>(PlayerList::sClass.CreateInstance()));
    ZefPtr<Player> bob(static_cast<Player*>(Player::sClass.CreateInstance()));
    bob->m_Nick = XString("bob");
    bob->m_IpAddress = XString("127.0.0.3");
    (void)players->m_Players.Append(bob.Get());
    DetectionFuzzValue("GS.PlayerList", static_cast<XContainer*>(players.Get()));
    ZefPtr<GSNetworkGameList> games(static_cast<GSNetworkGameList*>(GSNetworkGameList::sClass.CreateInstance()));
    ZefPtr<NetworkGame> game(static_cast<NetworkGame*>(NetworkGame::sClass.CreateInstance()));
    (void)game->AddKey("hostname", "Bob's game");
    (void)game->AddKey("privateip", "127.0.0.3");
    (void)games->m_Games.Append(game.Get());
    DetectionFuzzValue("GS.GameList", static_cast<XContainer*>(games.Get()));
    PlayerDetectionService::SetBroadcastAddress("127.0.0.1");
    state->Service = ZefPtr<PlayerDetectionService>(
        static_cast<PlayerDetectionService*>(PlayerDetectionService::sClass.CreateInstance()));
    if (!state->Service || state->Tasks->AddTask(state->Service.Get()) == kNoTask)
        std::abort();
    for (size_t i = 0; i < 3; ++i) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        state->Sockets[i] = socket(AF_INET, SOCK_DGRAM, 0);
        if (state->Sockets[i] < 0 || inet_pton(AF_INET, kDetectionFuzzSources[i], &from.sin_addr) != 1 ||
            bind(state->Sockets[i], reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
            std::abort();
    }
    return state;
}

void DetectionFuzzSend(const DetectionFuzzState& state, size_t source, const std::string& bytes)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(state.Port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A datagram the system refuses (too long) is one the service never sees.
    (void)sendto(state.Sockets[source % 3], bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to);
}

// One datagram from the input's front: a control byte (the source, raw or built), then for a built
// one the type and pairs of a key index and a value running to the next 0xff byte.
size_t DetectionFuzzDatagram(const DetectionFuzzState& state, const uint8_t* data, size_t size)
{
    if (size < 2)
        return size;
    const uint8_t control = data[0];
    size_t at = 1;
    std::string bytes;
    if ((control & 0x80) != 0) {
        const size_t length = std::min<size_t>(size - 2, data[1] * 8u);
        bytes.assign(reinterpret_cast<const char*>(data + 2), length);
        at = 2 + length;
    } else {
        AppendKeyInt(&bytes, kLobbyTagKey, int32_t(data[at++] % 18));
        while (at < size && data[at] != 0xff) {
            const char* key = kDetectionFuzzKeys[data[at++] % kDetectionFuzzKeyCount];
            const size_t start = at;
            while (at < size && data[at] != 0xff && data[at] != 0xfe)
                ++at;
            std::string value(reinterpret_cast<const char*>(data + start), at - start);
            // A short value names this machine's room or a known nick, so the room's handlers run.
            if (value.size() == 1 && std::string_view(key) == "room")
                value = "alice";
            else if (value.size() == 1 && std::string_view(key) == "nick")
                value = kDetectionFuzzNicks[uint8_t(value[0]) % 3];
            AppendKeyValue(&bytes, key, value);
            if (at < size && data[at] == 0xfe)
                ++at;
        }
        if (at < size)
            ++at; // the datagram's end
        bytes.push_back('\0');
    }
    DetectionFuzzSend(state, control, bytes);
    return at;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DetectionFuzzState* const state = DetectionFuzzSetUp();
    if (size > kDetectionFuzzMaxInput)
        return 0;
    for (size_t at = 0; at < size;)
        at += std::max<size_t>(1, DetectionFuzzDatagram(*state, data + at, size - at));
    // What waits is taken as the periodic step takes it, and then whatever the handlers sent back
    // to this machine.
    for (int pass = 0; pass < 8 && state->Service->ReceiveWaiting() > 0; ++pass) {
    }
    return 0;
}
