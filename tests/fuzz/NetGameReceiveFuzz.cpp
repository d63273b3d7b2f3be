// libFuzzer target: the LAN game's receive loop. The host's network game service runs its link
// server and own client on the loop-back; a second machine (a bare link client, the guest "bob")
// joins with its player channel and sends the input, cut into packets by the input's own bytes,
// to the host's simulation channel while the host's service pumps as its update does. Whatever
// bob sends (no message, a cut stream, a message no machine sends, one it may not send), the host
// reads each packet once, refuses or carries it out, and holds nothing back. Each input gets a
// fresh host and guest.
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StringQueue.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/net/NetVersion.h"
#include "code/brantle/net/game/ZNNetGameService.h"
#include "code/brantle/net/link/XOnlineChannel.h"
#include "code/brantle/net/link/XOnlineClient.h"
#include "code/brantle/net/link/XOnlineKey.h"
#include "code/brantle/net/records/Player.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/described/MField.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/code/brantle/net/game/LoopbackTestPorts.h"
#include "tests/fuzz/FuzzInput.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

TaskManager* g_Tasks = nullptr;

ZefPtr<Player> NetGamePlayer(const char* nick, bool host, bool local)
{
    ZefPtr<Player> player(static_cast<Player*>(Player::sClass.CreateInstance()));
    player->m_Nick = XString(nick);
    player->m_Host = host;
    player->m_Local = local;
    player->m_IpAddress = XString("127.0.0.1");
    return player;
}

template <class T> void AddValue(const char* name, T value)
{
    (void)ZefGetDataResourceManager()->AddResource(XString(name), value, 0, kADR_Overwrite);
}

// The host's values as the lobby leaves them: alice hosts here, bob joins.
void HostValues(uint16_t port)
{
    AddValue("Net.ServerPort", uint32_t(port));
    AddValue("ZNNET.Value.MaxPlayers", uint32_t(4));
    AddValue("ZNNET.QuitInvolkedLocally", int32_t(0));
    AddValue("FE.ShowQueuedErrors", int32_t(0));
    ZefPtr<StringQueue> errors(static_cast<StringQueue*>(StringQueue::sClass.CreateInstance()));
    AddValue("FE.UserErrors", static_cast<XContainer*>(errors.Get()));
    ZefPtr<PlayerList> list(static_cast<PlayerList*>(PlayerList::sClass.CreateInstance()));
    for (const ZefPtr<Player>& player : {NetGamePlayer("alice", true, true), NetGamePlayer("bob", false, false)}) {
        ZefObjectBase* item = player.Get();
        (void)MField::InsertRefs(list->m_Players.GetSlot(), &item, list->GetCount(), 1);
    }
    AddValue(ZNNetGameService::kLobbyPlayerListName, static_cast<XContainer*>(list.Get()));
    ZefPtr<GameInitData> init(static_cast<GameInitData*>(GameInitData::sClass.CreateInstance()));
    init->m_NumberOfTeams = 2;
    init->m_T1_Name = XString("Reds");
    init->m_T1_Player = XString("alice");
    init->m_T2_Name = XString("Blues");
    init->m_T2_Player = XString("bob");
    init->SetTeamAlliedGroup(0, 0);
    init->SetTeamAlliedGroup(1, 1);
    AddValue("GM.GameInitData", static_cast<XContainer*>(init.Get()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartQuietly();
    g_Tasks = static_cast<TaskManager*>(TaskManager::sClass.CreateInstance());
    g_Tasks->AddRef(); // kept for the whole run
    if (ZefFailed(g_Tasks->Init()))
        std::abort();
    auto* messages = static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance());
    if (g_Tasks->AddTask(messages) == kNoTask || ZNRegisterMessageCatalogue(messages) != kZNMessageCount)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 14)
        return 0;
    XDataResourceManager* values = ZefGetDataResourceManager();
    (void)values->Reset();
    ZNReleaseAppData();
    const uint16_t port = LoopbackFreePort(SOCK_STREAM);
    if (port == 0)
        return 0;
    HostValues(port);
    ZefPtr<ZNNetGameService> host(static_cast<ZNNetGameService*>(ZefFindClassByName("NetService")->CreateInstance()));
    if (!host || g_Tasks->AddTask(host.Get()) == kNoTask)
        std::abort();
    ZefPtr<XOnlineClient> bob;
    ZefPtr<XOnlineChannel> bobChannel;
    ZefPtr<XOnlineChannel> bobSim;
    const auto pumpUntil = [&](const std::function<bool()>& done, int rounds) {
        for (int round = 0; round < rounds; ++round) {
            host->Pump(0);
            if (bob)
                bob->Update();
            if (bobSim) {
                XOnlineChannel* source = nullptr;
                const uint8_t* bytes = nullptr;
                uint32_t length = 0;
                while (bobSim->Receive(&source, &bytes, &length))
                    bobSim->ReleasePacket();
            }
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    };
    bool linked = pumpUntil([&] { return std::string(host->GetStateName()) == "WaitForBegin"; }, 4000);
    if (linked) {
        ZefPtr<XOnlineKey> key(XOnlineKey::Create());
        key->Generate(ZNNetGameService::GetVersionLine(), g_uNetVersion);
        ZefPtr<XIp4Address> address(XIp4Address::Create());
        (void)address->SetString(("127.0.0.1:" + std::to_string(port)).c_str());
        bob = ZefPtr<XOnlineClient>(XOnlineClient::Create());
        bob->Setup(key.Get(), address.Get());
        bob->Open();
        bobChannel = bob->CreateChannel("game", "bob", true);
        bobSim = bob->CreateChannel("game", "sim-topic", false);
        bobChannel->Open();
        bobSim->Open();
        linked = pumpUntil(
            [&] {
                return host->IsPlayerConnected("bob") && bobSim->IsState(XOnlineObject::kStateOpen) &&
                       bobChannel->IsState(XOnlineObject::kStateOpen);
            },
            4000);
    }
    if (linked) {
        for (size_t at = 0; at < size;) {
            const size_t piece = 1 + data[at] % 200;
            const size_t take = piece < size - at ? piece : size - at;
            bobChannel->SendToOwner(bobSim.Get(), data + at, uint32_t(take));
            at += take;
            (void)pumpUntil([] { return false; }, 4);
        }
        (void)pumpUntil([] { return false; }, 20);
        // Every packet was read once: nothing is left held on the host's simulation channel.
        XOnlineChannel* source = nullptr;
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
        if (host->GetSimulationChannel() != nullptr && host->GetSimulationChannel()->Receive(&source, &bytes, &length))
            std::abort();
    }
    bobSim.Reset();
    bobChannel.Reset();
    bob.Reset();
    if (host->GetTaskId() != kNoTask)
        g_Tasks->RemoveTask(host->GetTaskId());
    g_Tasks->ReleaseRemovedTasks();
    host.Reset();
    return 0;
}
