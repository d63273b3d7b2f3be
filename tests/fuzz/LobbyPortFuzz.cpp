// The game browser's lobby port fed what a hostile machine can send it, with a browser in a game's
// lobby behind it (this machine the guest "alice", "bob" the host at 127.0.0.3). Each input is made
// into datagrams, a lobby message built from the input (a team, ready state, player or welcome,
// claiming a listed nick or another) or the raw bytes, sent over the loop-back from this machine,
// the host's address or a stranger's to the lobby port, and taken as the browser's update takes
// them. Built messages reach the browser's checks of who may send what and, from the host's
// address, its handlers; nothing may crash, leak or read past a datagram.
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/net/game/GameBrowserBase.h"
#include "code/brantle/net/messages/LobbyNetMessages.h"
#include "code/brantle/net/messages/NetMessageCatalogue.h"
#include "code/brantle/net/records/Player.h"
#include "code/brantle/net/stream/NetStream.h"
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
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A browser whose sends to other machines go nowhere (there is no network game behind it).
class LobbyFuzzBrowser : public GameBrowserBase
{
    ZEF_DECLARE_CLASS(LobbyFuzzBrowser, GameBrowserBase, "{8d1c3b47-2e6a-4f05-9b71-6a0c5e2f9d34}")
public:
    ZefResult SendToHost(BaseNetMsg*) override { return S_OK; }
    ZefResult SendToAllPlayers(BaseNetMsg*, bool) override { return S_OK; }
    ZefResult SendToPlayerChannel(const char*, BaseNetMsg*) override { return S_OK; }
    void EnterLobbyAsGuest(const char* nick)
    {
        m_LobbyState = 2;
        m_IsHost = false;
        m_Joined = true;
        SetLocalNick(nick);
    }
};
ZEF_IMPLEMENT_CLASS(LobbyFuzzBrowser, GameBrowserBase)

const char* const kLobbyFuzzSources[] = {"127.0.0.1", "127.0.0.3", "127.0.0.2"};
const char* const kLobbyFuzzNicks[] = {"bob", "alice", "mallory"};
constexpr size_t kLobbyFuzzMaxInput = 8192;

struct LobbyPortFuzzState
{
    ZefPtr<TaskManager> Tasks;
    ZefPtr<LobbyFuzzBrowser> Browser;
    NetStream Writer;
    uint16_t LobbyPort = 0;
    int Sockets[3] = {-1, -1, -1};
};

bool LobbyFuzzPortFree(uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    const bool free = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    return free;
}

template <class T> void LobbyFuzzValue(const char* name, T value)
{
    // A value the data bank refuses shows as a run that reaches less, not as a failure.
    (void)ZefGetDataResourceManager()->AddResource(XString(name), value, 0, 0);
}

template <class Record> ZefPtr<Record> LobbyFuzzNew()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

LobbyPortFuzzState* LobbyPortFuzzSetUp()
{
    FuzzStartQuietly();
    auto* state = new LobbyPortFuzzState;
    // A server port whose lobby port, above it, is free.
    uint16_t server = 0;
    for (uint16_t port = 40000; port < 60000 && server == 0; port = uint16_t(port + 97))
        if (LobbyFuzzPortFree(uint16_t(port + GameBrowserBase::kLobbyPortOffset)))
            server = port;
    state->Tasks = ZefPtr<TaskManager>(static_cast<TaskManager*>(TaskManager::sClass.CreateInstance()));
    if (server == 0 || !state->Tasks || state->Tasks->Init() != S_OK || ZefGetDataResourceManager() == nullptr ||
        ZNRegisterLobbyMessageClasses(&state->Writer) != S_OK)
        std::abort();
    state->LobbyPort = uint16_t(server + GameBrowserBase::kLobbyPortOffset);
    ZefPtr<MessageRegistrationService> messages = LobbyFuzzNew<MessageRegistrationService>();
    if (state->Tasks->AddTask(messages.Get()) == kNoTask)
        std::abort();
    (void)ZNRegisterMessageCatalogue(messages.Get());
    LobbyFuzzValue("Net.ServerPort", uint32_t(server));
    LobbyFuzzValue("Net.NetworkAvailable", int32_t(1));
    for (const char* name : {"ZND.Level.Current", "ZND.Level.Theme", "ZND.Level.TimeOfDay", "ZNNET.Value.Scheme",
                             "ZNNET.Display.Scheme", "ZNNET.Display.SubGameType", "Game.hostname", "GS.SelectedPlayer",
                             "GameOver.SubGameType", "GS.CurrentRoomName", "FE.CurrentMenu", "ZNNET.Display.GameName"})
        LobbyFuzzValue(name, "");
    for (const char* name : {"Game.HostIsLocal", "GS.JoinedGame", "GS.Ready", "Game.NumPlayers"})
        LobbyFuzzValue(name, int32_t(0));
    LobbyFuzzValue("GS.Login.Nick", "alice");
    ZefPtr<PlayerList> players = LobbyFuzzNew<PlayerList>();
    for (size_t i = 0; i < 2; ++i) {
        ZefPtr<Player> player = LobbyFuzzNew<Player>();
        player->m_Nick = XString(kLobbyFuzzNicks[i]);
        player->m_Host = i == 0;
        player->m_Local = i == 1;
        player->m_IpAddress = XString(i == 0 ? "127.0.0.3" : "127.0.0.1");
        (void)players->InsertByNick(player.Get());
    }
    LobbyFuzzValue("GS.PlayerList", static_cast<XContainer*>(players.Get()));
    LobbyFuzzValue("GM.GameInitData", static_cast<XContainer*>(LobbyFuzzNew<GameInitData>().Get()));
    state->Browser = LobbyFuzzNew<LobbyFuzzBrowser>();
    if (!state->Browser || state->Tasks->AddTask(state->Browser.Get()) == kNoTask)
        std::abort();
    state->Browser->EnterLobbyAsGuest("alice");
    for (size_t i = 0; i < 3; ++i) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        state->Sockets[i] = socket(AF_INET, SOCK_DGRAM, 0);
        if (state->Sockets[i] < 0 || inet_pton(AF_INET, kLobbyFuzzSources[i], &from.sin_addr) != 1 ||
            bind(state->Sockets[i], reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
            std::abort();
    }
    return state;
}

// Reads the input front to back; what runs out reads as zero or empty.
class LobbyFuzzBytes
{
public:
    LobbyFuzzBytes(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    uint32_t Number()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | Byte();
        return value;
    }
    // Up to the next 0xff byte or the end.
    std::string Text()
    {
        const size_t start = m_At;
        while (m_At < m_Size && m_Data[m_At] != 0xff)
            ++m_At;
        std::string text(reinterpret_cast<const char*>(m_Data + start), m_At - start);
        if (m_At < m_Size)
            ++m_At;
        return text;
    }
    std::string Rest()
    {
        const size_t start = std::min(m_At, m_Size);
        m_At = m_Size;
        return std::string(reinterpret_cast<const char*>(m_Data + start), m_Size - start);
    }
    bool Done() const { return m_At >= m_Size; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

ZefPtr<XContainer> LobbyFuzzMessage(LobbyFuzzBytes& in)
{
    const uint8_t kind = in.Byte() % 4;
    const XString nick(kLobbyFuzzNicks[in.Byte() % 3]);
    const MessageAction action = MessageAction(in.Byte() % uint8_t(kLastAction + 1));
    switch (kind) {
    case 0: {
        ZefPtr<TeamMessage> team = LobbyFuzzNew<TeamMessage>();
        ZefPtr<StoredTeamData> record = LobbyFuzzNew<StoredTeamData>();
        team->m_Nick = nick;
        team->m_Action = action;
        team->m_Alliance = in.Number();
        team->m_GribCount = in.Number();
        team->m_Handicap = int32_t(in.Number());
        record->m_TeamName = XString(in.Text().c_str());
        record->m_Player = XString(in.Text().c_str());
        team->m_Team.Set(record.Get());
        return ZefPtr<XContainer>(team.Get());
    }
    case 1: {
        ZefPtr<BrowserReadyStateMessage> ready = LobbyFuzzNew<BrowserReadyStateMessage>();
        ready->m_Nick = nick;
        ready->m_IsReady = in.Number();
        return ZefPtr<XContainer>(ready.Get());
    }
    case 2: {
        ZefPtr<PlayerMessage> message = LobbyFuzzNew<PlayerMessage>();
        ZefPtr<Player> player = LobbyFuzzNew<Player>();
        message->m_Nick = nick;
        message->m_Action = action;
        player->m_Nick = XString(in.Text().c_str());
        player->m_IpAddress = XString(in.Text().c_str());
        player->m_Host = (in.Byte() & 1) != 0;
        message->m_Player.Set(player.Get());
        return ZefPtr<XContainer>(message.Get());
    }
    default: {
        ZefPtr<BrowserWelcomeMessage> welcome = LobbyFuzzNew<BrowserWelcomeMessage>();
        welcome->m_Host = nick;
        welcome->m_Level = XString(in.Text().c_str());
        welcome->m_Theme = XString(in.Text().c_str());
        welcome->m_TimeOfDay = XString(in.Text().c_str());
        welcome->m_LogicalSeed = in.Number();
        welcome->m_Gribpot1 = in.Number();
        return ZefPtr<XContainer>(welcome.Get());
    }
    }
}

void LobbyFuzzSend(const LobbyPortFuzzState& state, size_t source, const void* bytes, size_t size)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(state.LobbyPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A datagram the system refuses is one the browser never sees.
    (void)sendto(state.Sockets[source % 3], bytes, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static LobbyPortFuzzState* const state = LobbyPortFuzzSetUp();
    if (size < 2 || size > kLobbyFuzzMaxInput)
        return 0;
    LobbyFuzzBytes in(data, size);
    for (int datagram = 0; datagram < 4 && !in.Done(); ++datagram) {
        const uint8_t control = in.Byte();
        if ((control & 0x80) != 0) {
            const std::string raw = in.Rest();
            LobbyFuzzSend(*state, control, raw.data(), raw.size());
            break;
        }
        ZefPtr<XContainer> message = LobbyFuzzMessage(in);
        uint32_t length = 0;
        if (message && state->Writer.WriteToBuffer(message.Get()) == S_OK) {
            const uint8_t* written = state->Writer.GetWrittenData(&length);
            LobbyFuzzSend(*state, control, written, length);
        }
    }
    for (int pass = 0; pass < 4; ++pass)
        (void)state->Browser->PollLobbyPort();
    // The guest stays a guest in the same lobby whatever the messages did to its list.
    state->Browser->EnterLobbyAsGuest("alice");
    return 0;
}
