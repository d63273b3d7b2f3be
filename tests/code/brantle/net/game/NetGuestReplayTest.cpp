// The round replay as a guest's machine takes it: the service runs bob's machine, the test plays
// the host (alice) on a link server and client of its own. Only the host orders a replay: a guest
// that finds its turn end failing waits for the host's order and takes it whichever comes first,
// its own finding or the order, so both machines replay the round once and the same way.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StringQueue.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/net/NetVersion.h"
#include "code/brantle/net/game/ZNNetGameService.h"
#include "code/brantle/net/link/XOnlineChannel.h"
#include "code/brantle/net/link/XOnlineClient.h"
#include "code/brantle/net/link/XOnlineKey.h"
#include "code/brantle/net/link/XOnlineServer.h"
#include "code/brantle/net/messages/ClientMsg.h"
#include "code/brantle/net/messages/GameStateValidationMsg.h"
#include "code/brantle/net/messages/NetMessageCatalogue.h"
#include "code/brantle/net/records/Player.h"
#include "code/brantle/net/stream/NetStream.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/runtime/math/ZefRandom.h"

#include "tests/code/brantle/net/game/LoopbackTestPorts.h"
#include "tests/code/brantle/net/game/NetMatchTestData.h"
#include "tests/support/InfoLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

ZefPtr<Player> GuestTestPlayer(const char* nick, bool host, bool local)
{
    ZefPtr<Player> player(static_cast<Player*>(Player::sClass.CreateInstance()));
    player->m_Nick = XString(nick);
    player->m_Host = host;
    player->m_Local = local;
    player->m_IpAddress = XString("127.0.0.1");
    return player;
}

class NetGuestReplayTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        m_Port = LoopbackFreePort(SOCK_STREAM);
        ASSERT_NE(m_Port, 0);
        AddValue("Net.ServerPort", uint32_t(m_Port));
        AddValue("ZNNET.Value.MaxPlayers", uint32_t(4));
        AddValue("ZNNET.QuitInvolkedLocally", int32_t(0));
        AddValue("FE.ShowQueuedErrors", int32_t(0));
        AddValue("Game.Scope", int32_t(kGameScopeLan));
        ZefPtr<StringQueue> errors(static_cast<StringQueue*>(StringQueue::sClass.CreateInstance()));
        AddValue("FE.UserErrors", static_cast<XContainer*>(errors.Get()));
        // This machine is bob's; alice hosts.
        ZefPtr<PlayerList> list(static_cast<PlayerList*>(PlayerList::sClass.CreateInstance()));
        for (const ZefPtr<Player>& player :
             {GuestTestPlayer("alice", true, false), GuestTestPlayer("bob", false, true)}) {
            ZefObjectBase* item = player.Get();
            ASSERT_EQ(MField::InsertRefs(list->m_Players.GetSlot(), &item, list->GetCount(), 1), S_OK);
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
        AddNetMatchRecords(m_Data);
        m_Noter = Noter({"GameLogic.ReplayRound", "FE.QueueError", "GS.GameAborted"});
        m_Service = ZefPtr<ZNNetGameService>(
            static_cast<ZNNetGameService*>(ZefFindClassByName("NetService")->CreateInstance()));
        ASSERT_TRUE(m_Service);
        ASSERT_NE(m_Tasks->AddTask(m_Service.Get()), kNoTask);
        // The running game makes the spectator switch, which hands the turn end to the service.
        ZefClass* spectator = ZefFindClassByName("SpectatorMasterLogicEntity");
        ASSERT_NE(spectator, nullptr);
        m_Spectator = ZefPtr<BaseTask>(static_cast<BaseTask*>(spectator->CreateInstance()));
        ASSERT_NE(m_Tasks->AddTask(m_Spectator.Get()), kNoTask);
        StartHost();
    }
    void TearDown() override
    {
        m_AliceOwn.Reset();
        m_AliceSim.Reset();
        m_Alice.Reset();
        m_Server.Reset();
        for (BaseTask* task : {static_cast<BaseTask*>(m_Service.Get()), m_Spectator.Get()})
            if (task != nullptr && task->GetTaskId() != kNoTask)
                m_Tasks->RemoveTask(task->GetTaskId());
        m_Tasks->ReleaseRemovedTasks();
        m_Service.Reset();
        m_Spectator.Reset();
        FlowTest::TearDown();
    }

    // Alice's machine: the link server (on the port the service was set up with) and her client
    // with her channel and the simulation channel, both hers.
    void StartHost()
    {
        ZefPtr<XOnlineKey> key(XOnlineKey::Create());
        key->Generate(ZNNetGameService::GetVersionLine(), g_uNetVersion);
        m_Server = ZefPtr<XOnlineServer>(XOnlineServer::Create());
        m_Server->Setup(key.Get());
        m_Server->Open();
        m_Server->SetJoinable(true);
        ZefPtr<XIp4Address> address(XIp4Address::Create());
        ASSERT_EQ(address->SetString(("127.0.0.1:" + std::to_string(m_Port)).c_str()), S_OK);
        m_Alice = ZefPtr<XOnlineClient>(XOnlineClient::Create());
        m_Alice->Setup(key.Get(), address.Get());
        m_Alice->Open();
        m_AliceOwn = m_Alice->CreateChannel("game", "alice", true);
        m_AliceSim = m_Alice->CreateChannel("game", "sim-topic", true);
        m_AliceOwn->Open();
        m_AliceSim->Open();
    }

    // Pumps the guest's service, the server and alice's client until done answers true (about
    // five seconds at most).
    bool PumpUntil(const std::function<bool()>& done)
    {
        for (int round = 0; round < 2500; ++round) {
            m_Service->Pump(0);
            m_Server->Update();
            m_Alice->Update();
            ReadAlice();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    void PumpRounds(int rounds)
    {
        int round = 0;
        (void)PumpUntil([&] { return ++round >= rounds; });
    }

    // What reached alice's machine, by class name.
    void ReadAlice()
    {
        for (XOnlineChannel* channel : {m_AliceOwn.Get(), m_AliceSim.Get()}) {
            XOnlineChannel* source = nullptr;
            const uint8_t* data = nullptr;
            uint32_t length = 0;
            while (channel != nullptr && channel->Receive(&source, &data, &length)) {
                NetStream stream;
                ASSERT_EQ(ZNRegisterNetGameClasses(&stream), S_OK);
                stream.SetReadPosition(data, length);
                ZefPtr<XContainer> record = stream.Read();
                m_AliceHeard.push_back(record ? record->GetClass()->GetName() : "(unreadable)");
                channel->ReleasePacket();
            }
        }
    }
    size_t AliceHeard(const char* name) const
    {
        return size_t(std::count(m_AliceHeard.begin(), m_AliceHeard.end(), std::string(name)));
    }

    // As the host's service sends to all: from alice's channel to the simulation channel.
    void AliceSends(BaseNetMsg* message)
    {
        NetStream stream;
        ASSERT_EQ(ZNRegisterNetGameClasses(&stream), S_OK);
        ASSERT_EQ(stream.WriteToBuffer(message), S_OK);
        uint32_t length = 0;
        const uint8_t* bytes = stream.GetWrittenData(&length);
        ASSERT_TRUE(m_AliceOwn->SendToOwner(m_AliceSim.Get(), bytes, length));
    }
    void AliceOrdersTheReplay()
    {
        ZefPtr<ClientReplayRoundMsg> order(
            static_cast<ClientReplayRoundMsg*>(ClientReplayRoundMsg::sClass.CreateInstance()));
        order->m_Reason = XString("Net.Error.TurnEndValFailed");
        AliceSends(order.Get());
    }
    // Alice's record of the turn end that comes next, from the banks as they are now (her machine
    // draws from a generator of its own: this one's is put back).
    static ZefPtr<GameStateValidationMsg> AlicesRecord()
    {
        const uint32_t state = ZefGetLogicRandom().GetState();
        ZefPtr<GameStateValidationMsg> record(
            static_cast<GameStateValidationMsg*>(GameStateValidationMsg::sClass.CreateInstance()));
        record->Initialise(SOV_DISABLE_NET_INPUT_MESSAGE);
        ZefLogicRandomSeed(state);
        return record;
    }

    // Bob's machine linked to alice's and the game loaded on it.
    void StartMatch()
    {
        ASSERT_TRUE(PumpUntil([&] {
            return std::string(m_Service->GetStateName()) == "WaitForBegin" && m_Service->IsPlayerConnected("alice") &&
                   m_AliceOwn->IsState(XOnlineObject::kStateOpen) && m_AliceSim->IsState(XOnlineObject::kStateOpen);
        })) << m_Service->GetStateName();
        ASSERT_TRUE(Broadcast("Net.BeginGame"));
        ASSERT_TRUE(PumpUntil([&] { return std::string(m_Service->GetStateName()) == "WaitForLoads"; }))
            << m_Service->GetStateName();
        ASSERT_TRUE(Broadcast("GameLogic.GameLoadComplete"));
        ASSERT_TRUE(m_Service->IsGameRunning());
        // Alice's team plays the first turn.
        SetNetMatchTurn(0);
        ASSERT_TRUE(Broadcast("GameLogic.Turn.Started"));
    }

    uint16_t m_Port = 0;
    MessageNoter* m_Noter = nullptr;
    ZefPtr<ZNNetGameService> m_Service;
    ZefPtr<BaseTask> m_Spectator;
    ZefPtr<XOnlineServer> m_Server;
    ZefPtr<XOnlineClient> m_Alice;
    ZefPtr<XOnlineChannel> m_AliceOwn;
    ZefPtr<XOnlineChannel> m_AliceSim;
    std::vector<std::string> m_AliceHeard;
};

// Both machines find the difference at once, in either order on bob's: his own finding before
// the host's order, or the order before his turn end. Bob orders nothing, refuses nothing, and
// replays the round once, when the host says so.
TEST_F(NetGuestReplayTest, AGuestTakesTheHostsReplayOrderWhicheverComesFirst)
{
    for (const bool orderFirst : {false, true}) {
        SCOPED_TRACE(orderFirst ? "the host's order before bob's turn end" : "bob's finding first");
        InfoLogCapture log;
        if (orderFirst) {
            // The second game on the same link: the first one's round was replayed.
            ASSERT_TRUE(Broadcast("GameLogic.GameLoadComplete"));
            ASSERT_TRUE(m_Service->IsGameRunning());
            ASSERT_TRUE(Broadcast("GameLogic.Turn.Started"));
        } else {
            StartMatch();
        }
        const size_t replaysBefore = m_Noter->Count("GameLogic.ReplayRound");
        const size_t recordsBefore = AliceHeard("GameStateValidationMsg");
        const uint32_t refusedBefore = m_Service->GetRefusedCount();
        // Alice's record; on bob's machine one Grib's energy is one unit off hers.
        ZefPtr<GameStateValidationMsg> alices = AlicesRecord();
        SetNetMatchGribEnergy(1, orderFirst ? 102 : 101);
        AliceSends(alices.Get());
        if (orderFirst) {
            AliceOrdersTheReplay();
            ASSERT_TRUE(PumpUntil([&] { return m_Noter->Count("GameLogic.ReplayRound") == replaysBefore + 1; }))
                << log.Text();
            ASSERT_TRUE(Broadcast("Net.DisableAllInput"));
        } else {
            ASSERT_TRUE(PumpUntil([&] { return m_Service->GetValidationCount() == 1; }));
            ASSERT_TRUE(Broadcast("Net.DisableAllInput"));
            EXPECT_NE(log.Text().find("Turn-end records differ at turn 1 with alice: field GribCheck[1].Energy is 101 "
                                      "here and 100 there\n"),
                      std::string::npos)
                << log.Text();
            // Bob keeps the game until the host's order comes.
            EXPECT_TRUE(m_Service->IsAwaitingReplayOrder());
            EXPECT_TRUE(m_Service->IsGameRunning());
            EXPECT_EQ(m_Noter->Count("GameLogic.ReplayRound"), replaysBefore);
            ASSERT_TRUE(PumpUntil([&] { return AliceHeard("GameStateValidationMsg") == recordsBefore + 1; }));
            AliceOrdersTheReplay();
            ASSERT_TRUE(PumpUntil([&] { return m_Noter->Count("GameLogic.ReplayRound") == replaysBefore + 1; }))
                << log.Text();
        }
        PumpRounds(20);
        EXPECT_EQ(m_Noter->Count("GameLogic.ReplayRound"), replaysBefore + 1);
        EXPECT_EQ(AliceHeard("ClientReplayRoundMsg"), 0u);
        EXPECT_EQ(m_Service->GetRefusedCount(), refusedBefore);
        EXPECT_FALSE(m_Service->IsAwaitingReplayOrder());
        EXPECT_FALSE(m_Service->IsGameRunning());
        EXPECT_EQ(m_Noter->Count("GS.GameAborted"), 0u);
        SetNetMatchGribEnergy(1, 100);
    }
    // Each replay told the front end its reason.
    EXPECT_EQ(m_Noter->Count("FE.QueueError"), 2u);
}

// Even the host's order is refused outside a game: before the game begins, and once the round
// it replays has left it (a second order replays nothing more).
TEST_F(NetGuestReplayTest, TheHostsReplayOrderOutsideAGameIsRefused)
{
    ASSERT_TRUE(PumpUntil([&] {
        return std::string(m_Service->GetStateName()) == "WaitForBegin" && m_Service->IsPlayerConnected("alice") &&
               m_AliceOwn->IsState(XOnlineObject::kStateOpen) && m_AliceSim->IsState(XOnlineObject::kStateOpen);
    }));
    AliceOrdersTheReplay();
    ASSERT_TRUE(PumpUntil([&] { return m_Service->GetRefusedCount() == 1; }));
    EXPECT_EQ(m_Noter->Count("GameLogic.ReplayRound"), 0u);
    StartMatch();
    AliceOrdersTheReplay();
    ASSERT_TRUE(PumpUntil([&] { return m_Noter->Count("GameLogic.ReplayRound") == 1; }));
    AliceOrdersTheReplay();
    ASSERT_TRUE(PumpUntil([&] { return m_Service->GetRefusedCount() == 2; }));
    PumpRounds(10);
    EXPECT_EQ(m_Noter->Count("GameLogic.ReplayRound"), 1u);
    EXPECT_FALSE(m_Service->IsAborted());
}

// A host that never orders the replay leaves bob's machine playing apart: a few turn ends later
// it leaves the game with the reason instead.
TEST_F(NetGuestReplayTest, AGuestWhoseHostNeverOrdersTheReplayLeavesTheGame)
{
    InfoLogCapture log;
    StartMatch();
    ZefPtr<GameStateValidationMsg> alices = AlicesRecord();
    SetNetMatchGribEnergy(1, 101);
    AliceSends(alices.Get());
    ASSERT_TRUE(PumpUntil([&] { return m_Service->GetValidationCount() == 1; }));
    ASSERT_TRUE(Broadcast("Net.DisableAllInput"));
    ASSERT_TRUE(m_Service->IsAwaitingReplayOrder());
    ASSERT_TRUE(PumpUntil([&] { return AliceHeard("GameStateValidationMsg") == 1; }));
    for (uint32_t turn = 1; turn < ZNNetGameService::kTurnEndsBeforeMissing; ++turn) {
        SetNetMatchTurn(int32_t(turn % 2));
        ASSERT_TRUE(Broadcast("GameLogic.Turn.Started"));
        ASSERT_TRUE(Broadcast("Net.DisableAllInput"));
        EXPECT_EQ(m_Noter->Count("GS.GameAborted"), 0u) << turn;
        EXPECT_TRUE(m_Service->IsGameRunning()) << turn;
    }
    SetNetMatchTurn(0);
    ASSERT_TRUE(Broadcast("GameLogic.Turn.Started"));
    ASSERT_TRUE(Broadcast("Net.DisableAllInput"));
    EXPECT_EQ(m_Noter->Count("GS.GameAborted"), 1u) << log.Text();
    EXPECT_EQ(m_Noter->Count("GameLogic.ReplayRound"), 0u);
    EXPECT_TRUE(m_Service->IsAborted());
    EXPECT_NE(log.Text().find("the host did not replay the round (Net.Error.TurnEndValFailed)"), std::string::npos)
        << log.Text();
    // Only its first record went out; it ordered nothing.
    EXPECT_EQ(AliceHeard("GameStateValidationMsg"), 1u);
    EXPECT_EQ(AliceHeard("ClientReplayRoundMsg"), 0u);
}

} // namespace
