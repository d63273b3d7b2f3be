// The network game service over loopback: the host's service runs the link server and its own
// client, a second machine (a bare link client here) joins with its player channel, the host
// takes it up, and at the start of the game the joining machine receives the host's set-up and
// then its start, once each. Refused starts, aborts and lost players follow their rules.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/player/ChatMessagesContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StringQueue.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "code/brantle/net/NetMessageSenders.h"
#include "code/brantle/net/NetThrottle.h"
#include "code/brantle/net/NetVersion.h"
#include "code/brantle/net/ReplayMessageStoreService.h"
#include "code/brantle/net/game/ZNNetGameService.h"
#include "code/brantle/net/link/XOnlineChannel.h"
#include "code/brantle/net/link/XOnlineClient.h"
#include "code/brantle/net/link/XOnlineKey.h"
#include "code/brantle/net/lobby/GameBrowser.h"
#include "code/brantle/net/messages/ChatNetMessages.h"
#include "code/brantle/net/messages/ClientMsg.h"
#include "code/brantle/net/messages/GameStateValidationMsg.h"
#include "code/brantle/net/messages/LobbyNetMessages.h"
#include "code/brantle/net/messages/NetMessageCatalogue.h"
#include "engine/kernel/input/InputMessage.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/math/ZefRandom.h"

#include "tests/code/brantle/net/game/LoopbackTestPorts.h"
#include "tests/code/brantle/net/game/NetMatchTestData.h"
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/InfoLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

ZefPtr<Player> NetGamePlayer(const char* nick, bool host, bool local)
{
    ZefPtr<Player> player(static_cast<Player*>(Player::sClass.CreateInstance()));
    player->m_Nick = XString(nick);
    player->m_Host = host;
    player->m_Local = local;
    player->m_IpAddress = XString("127.0.0.1");
    return player;
}

class NetGameServiceTest : public FlowTest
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
        ZefPtr<StringQueue> errors(static_cast<StringQueue*>(StringQueue::sClass.CreateInstance()));
        AddValue("FE.UserErrors", static_cast<XContainer*>(errors.Get()));
        ZefPtr<PlayerList> list(static_cast<PlayerList*>(PlayerList::sClass.CreateInstance()));
        for (const ZefPtr<Player>& player : {NetGamePlayer("alice", true, true), NetGamePlayer("bob", false, false)}) {
            ZefObjectBase* item = player.Get();
            ASSERT_EQ(MField::InsertRefs(list->m_Players.GetSlot(), &item, list->GetCount(), 1), S_OK);
        }
        AddValue(ZNNetGameService::kLobbyPlayerListName, static_cast<XContainer*>(list.Get()));
        m_Init = ZefPtr<GameInitData>(static_cast<GameInitData*>(GameInitData::sClass.CreateInstance()));
        m_Init->m_NumberOfTeams = 2;
        m_Init->m_T1_Name = XString("Reds");
        m_Init->m_T1_Player = XString("alice");
        m_Init->m_T2_Name = XString("Blues");
        m_Init->m_T2_Player = XString("bob");
        m_Init->SetTeamAlliedGroup(0, 0);
        m_Init->SetTeamAlliedGroup(1, 1);
        AddValue("GM.GameInitData", static_cast<XContainer*>(m_Init.Get()));
        m_Noter = Noter({"Net.ShutdownComplete", "GS.GameAborted", "Net.ClientDisconnected", "GameLogic.StartGame",
                         "Net.ConnectOkay", "GS.PushTeamsToAll", "FE.ShowQueuedErrors", "FE.SetLevel"});
        m_Service = ZefPtr<ZNNetGameService>(
            static_cast<ZNNetGameService*>(ZefFindClassByName("NetService")->CreateInstance()));
        ASSERT_TRUE(m_Service);
        ASSERT_NE(m_Tasks->AddTask(m_Service.Get()), kNoTask);
    }
    void TearDown() override
    {
        m_Bob.Reset();
        m_BobChannel.Reset();
        m_BobSim.Reset();
        if (m_Service && m_Service->GetTaskId() != kNoTask)
            m_Tasks->RemoveTask(m_Service->GetTaskId());
        m_Tasks->ReleaseRemovedTasks();
        m_Service.Reset();
        m_Init.Reset();
        FlowTest::TearDown();
    }

    // Bob's machine: a link client of its own with bob's channel and the simulation channel.
    void StartBob()
    {
        ZefPtr<XOnlineKey> key(XOnlineKey::Create());
        key->Generate(ZNNetGameService::GetVersionLine(), g_uNetVersion);
        ZefPtr<XIp4Address> address(XIp4Address::Create());
        ASSERT_EQ(address->SetString(("127.0.0.1:" + std::to_string(m_Port)).c_str()), S_OK);
        m_Bob = ZefPtr<XOnlineClient>(XOnlineClient::Create());
        m_Bob->Setup(key.Get(), address.Get());
        m_Bob->Open();
        m_BobChannel = m_Bob->CreateChannel("game", "bob", true);
        m_BobSim = m_Bob->CreateChannel("game", "sim-topic", false);
        m_BobChannel->Open();
        m_BobSim->Open();
    }

    // The host has taken bob up and both of bob's channels are open on his own machine: only then
    // does what bob sends reach the host (a channel not yet open drops it).
    bool BobLinked() const
    {
        return m_Service->IsPlayerConnected("bob") && m_BobSim->IsState(XOnlineObject::kStateOpen) &&
               m_BobChannel->IsState(XOnlineObject::kStateOpen);
    }

    // Pumps the host's service and bob's client until done answers true (about five seconds at most).
    bool PumpUntil(const std::function<bool()>& done)
    {
        for (int round = 0; round < 2500; ++round) {
            m_Service->Pump(0);
            if (m_Bob)
                m_Bob->Update();
            ReadBob();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    // A short while of pumping, for what must not happen.
    void PumpRounds(int rounds)
    {
        int round = 0;
        (void)PumpUntil([&] { return ++round >= rounds; });
    }
    // The set-up as the data values hold it (the value keeps a copy of the record it was given).
    GameInitData* Init()
    {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer("GM.GameInitData", &record), S_OK);
        return static_cast<GameInitData*>(record);
    }

    // The user errors queued for the front end, oldest first.
    std::vector<std::string> UserErrors()
    {
        XContainer* record = nullptr;
        std::vector<std::string> texts;
        if (ZNGetDataContainer("FE.UserErrors", &record) != S_OK || record == nullptr)
            return texts;
        const auto* queue = static_cast<StringQueue*>(record);
        for (uint32_t i = 0; i < queue->m_Count && queue->m_Size != 0; ++i)
            texts.emplace_back(queue->m_Queue[(queue->m_Front + i) % queue->m_Size].c_str());
        return texts;
    }

    // What bob's simulation channel received, by class name.
    void ReadBob()
    {
        if (!m_BobSim)
            return;
        XOnlineChannel* source = nullptr;
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        while (m_BobSim->Receive(&source, &data, &length)) {
            NetStream stream;
            ASSERT_EQ(ZNRegisterNetGameClasses(&stream), S_OK);
            stream.SetReadPosition(data, length);
            ZefPtr<XContainer> record = stream.Read();
            m_BobHeard.push_back(record ? record->GetClass()->GetName() : "(unreadable)");
            if (record && record->GetClass()->IsDerivedFrom(&GameDataSetupMsg::sClass))
                m_BobSetup = ZefPtr<GameDataSetupMsg>(static_cast<GameDataSetupMsg*>(record.Get()));
            if (record && record->GetClass()->IsDerivedFrom(&ClientTimeSyncMsg::sClass))
                m_BobSyncTimes.push_back(int32_t(static_cast<ClientTimeSyncMsg*>(record.Get())->m_DispatchTime));
            if (record && record->GetClass()->IsDerivedFrom(&GameStateValidationMsg::sClass))
                m_BobRecords.emplace_back(static_cast<GameStateValidationMsg*>(record.Get()));
            m_BobSim->ReleasePacket();
            m_Bob->Update();
        }
    }

    uint16_t m_Port = 0;
    ZefPtr<GameInitData> m_Init;
    MessageNoter* m_Noter = nullptr;
    ZefPtr<ZNNetGameService> m_Service;
    ZefPtr<XOnlineClient> m_Bob;
    ZefPtr<XOnlineChannel> m_BobChannel;
    ZefPtr<XOnlineChannel> m_BobSim;
    std::vector<std::string> m_BobHeard;
    ZefPtr<GameDataSetupMsg> m_BobSetup;
    // The times of the host's time syncs as bob's machine received them.
    std::vector<int32_t> m_BobSyncTimes;
    // The host's turn-end records as bob's machine received them.
    std::vector<ZefPtr<GameStateValidationMsg>> m_BobRecords;
};

TEST_F(NetGameServiceTest, TheHostLinksWithAJoiningMachineAndStartsTheGameOnBoth)
{
    EXPECT_EQ(NetService::GetInstance(), m_Service.Get());
    EXPECT_TRUE(ZNIsNetworkGame());
    ASSERT_EQ(m_Service->GetPlayers()->GetCount(), 2u);
    EXPECT_TRUE(m_Service->HasMoreThanOneAlliance());
    EXPECT_STREQ(m_Service->GetStateName(), "ConnectToHost");
    ASSERT_NE(m_Service->GetThrottle(), nullptr);

    // The host's own link comes up first: server, client through 127.0.0.1, simulation channel.
    ASSERT_TRUE(PumpUntil([&] { return std::string(m_Service->GetStateName()) == "WaitForBegin"; }))
        << m_Service->GetStateName();
    ASSERT_NE(m_Service->GetServer(), nullptr);
    ASSERT_NE(m_Service->GetSimulationChannel(), nullptr);
    EXPECT_FALSE(m_Service->IsPlayerConnected("bob"));

    StartBob();
    ASSERT_TRUE(PumpUntil([&] { return BobLinked() && m_Service->IsPlayerConnected("alice"); }));

    GetAppData()->CliffStop = true; // the host's movement switches go to every machine with the set-up
    ASSERT_TRUE(Broadcast("Net.BeginGame"));
    ASSERT_TRUE(PumpUntil([&] { return m_BobHeard.size() >= 2; })) << m_BobHeard.size();
    // A few more rounds: nothing further arrives.
    PumpRounds(100);
    EXPECT_EQ(m_BobHeard, (std::vector<std::string>{"GameDataSetupMsg", "GameStartMsg"}));
    ASSERT_TRUE(m_BobSetup);
    EXPECT_EQ(m_BobSetup->m_LevelSeed, 0u);
    EXPECT_EQ(m_BobSetup->m_GribMovement, AppData::kGribMovementGiven | AppData::kGribMovementCliffStop);
    GetAppData()->CliffStop = false;
    EXPECT_STREQ(m_Service->GetStateName(), "WaitForLoads");
    EXPECT_EQ(m_Noter->Count("Net.ConnectOkay"), 1u);
    EXPECT_EQ(m_Noter->Count("GS.PushTeamsToAll"), 1u);
    EXPECT_EQ(m_Noter->Count("GameLogic.StartGame"), 1u);
    // Before the start, the level chosen in the lobby is set up (an empty name: the current one).
    std::vector<std::string> start;
    for (size_t i = 0; i < m_Noter->m_Heard.size(); ++i)
        if (m_Noter->m_Heard[i] == "FE.SetLevel" || m_Noter->m_Heard[i] == "GameLogic.StartGame")
            start.push_back(m_Noter->m_Heard[i] + "(" + m_Noter->m_Texts[i] + ")");
    EXPECT_EQ(start, (std::vector<std::string>{"FE.SetLevel()", "GameLogic.StartGame()"}));

    ASSERT_TRUE(Broadcast("Net.Close"));
    ASSERT_TRUE(PumpUntil([&] { return m_Noter->Count("Net.ShutdownComplete") == 1; }));
    EXPECT_EQ(m_Service->GetClient(), nullptr);
    EXPECT_EQ(m_Service->GetServer(), nullptr);
    EXPECT_EQ(m_Service->GetPlayers()->GetCount(), 0u);
}

TEST_F(NetGameServiceTest, TheHostRefusesToBeginWhenTeamsAndPlayersDoNotMatch)
{
    Init()->m_NumberOfTeams = 3;
    ASSERT_TRUE(PumpUntil([&] { return std::string(m_Service->GetStateName()) == "WaitForBegin"; }));
    ASSERT_TRUE(Broadcast("Net.BeginGame"));
    PumpRounds(100);
    EXPECT_STREQ(m_Service->GetStateName(), "WaitForBegin");
    EXPECT_EQ(m_Noter->Count("GameLogic.StartGame"), 0u);
}

TEST_F(NetGameServiceTest, AnAbortHappensOnceAndEndsInShutdown)
{
    ASSERT_TRUE(PumpUntil([&] { return std::string(m_Service->GetStateName()) == "WaitForBegin"; }));
    m_Service->AbortGame("Net.Error.HostLost");
    m_Service->AbortGame("Net.Error.HostLost");
    EXPECT_EQ(m_Noter->Count("GS.GameAborted"), 1u);
    EXPECT_STREQ(m_Service->GetStateName(), "ShutDown");
    ASSERT_TRUE(PumpUntil([&] { return m_Noter->Count("Net.ShutdownComplete") == 1; }));
    EXPECT_FALSE(m_Service->IsStalled());
}

TEST_F(NetGameServiceTest, APlayerWhoLeavesARunningGameIsGoneAndTheGameEnds)
{
    ASSERT_TRUE(PumpUntil([&] { return std::string(m_Service->GetStateName()) == "WaitForBegin"; }));
    StartBob();
    ASSERT_TRUE(PumpUntil([&] { return m_Service->IsPlayerConnected("bob"); }));
    ASSERT_TRUE(Broadcast("GameLogic.GameLoadComplete"));
    EXPECT_TRUE(m_Service->IsGameRunning());
    // Bob's machine goes away: his channel dies on the host, his teams will surrender, and with
    // one player left the game is aborted.
    m_Bob->Close();
    ASSERT_TRUE(PumpUntil([&] { return m_Noter->Count("Net.ClientDisconnected") == 1; }));
    EXPECT_TRUE(m_Service->GetPlayers()->FindByNick("bob")->m_SurrenderNextTurn);
    EXPECT_FALSE(m_Service->HasMoreThanOneAlliance());
    EXPECT_EQ(m_Noter->Count("GS.GameAborted"), 1u);
    // The player left behind is told why: with no match on screen, at once.
    EXPECT_EQ(UserErrors(), std::vector<std::string>{"Net.Error.ClientDisconnected"});
    EXPECT_EQ(m_Noter->Count("FE.ShowQueuedErrors"), 1u);
}

// A player who quit the match himself is not told that the match was aborted.
TEST_F(NetGameServiceTest, AnAbortTheLocalPlayerAskedForTellsNothing)
{
    ASSERT_EQ(ZNSetDataInt("ZNNET.QuitInvolkedLocally", 1), S_OK);
    m_Service->AbortGame("Net.Error.ClientDisconnected");
    EXPECT_EQ(m_Noter->Count("GS.GameAborted"), 1u);
    EXPECT_EQ(UserErrors(), std::vector<std::string>{});
    EXPECT_EQ(m_Noter->Count("FE.ShowQueuedErrors"), 0u);
    EXPECT_EQ(ZNDataIntOr("ZNNET.QuitInvolkedLocally", -1), 0);
}

TEST_F(NetGameServiceTest, WhatAPeerSendsThatReadsAsNoMessageIsReleasedAndTheLinkGoesOn)
{
    ASSERT_TRUE(PumpUntil([&] { return std::string(m_Service->GetStateName()) == "WaitForBegin"; }));
    StartBob();
    ASSERT_TRUE(PumpUntil([&] { return BobLinked(); }));
    NetStream stream;
    ASSERT_EQ(ZNRegisterNetGameClasses(&stream), S_OK);
    ZefPtr<GameStartMsg> start(static_cast<GameStartMsg*>(GameStartMsg::sClass.CreateInstance()));
    ASSERT_EQ(stream.WriteToBuffer(start.Get()), S_OK);
    uint32_t length = 0;
    const uint8_t* valid = stream.GetWrittenData(&length);
    const std::vector<std::vector<uint8_t>> packets = {
        {0xFF},                           // a class number beyond the table
        {0x00, 0xFF, 0xFF, 0xFF, 0xFF},   // a stream cut short
        std::vector<uint8_t>(4000, 0xA5), // noise as long as a frame takes
        std::vector<uint8_t>(valid, valid + length),
    };
    for (const std::vector<uint8_t>& packet : packets) {
        m_BobChannel->SendToOwner(m_BobSim.Get(), packet.data(), uint32_t(packet.size()));
        PumpRounds(20);
    }
    // Nothing is left held on the host's channels, and the game can still begin on both.
    XOnlineChannel* source = nullptr;
    const uint8_t* data = nullptr;
    EXPECT_FALSE(m_Service->GetSimulationChannel()->Receive(&source, &data, &length));
    EXPECT_TRUE(m_Service->IsPlayerConnected("bob"));
    ASSERT_TRUE(Broadcast("Net.BeginGame"));
    ASSERT_TRUE(PumpUntil([&] { return m_BobHeard.size() >= 2; }));
    EXPECT_EQ(m_BobHeard, (std::vector<std::string>{"GameDataSetupMsg", "GameStartMsg"}));
}

TEST_F(NetGameServiceTest, WhatAPeerSendsIsCarriedOutOnReceipt)
{
    MessageNoter* chat = Noter({"Chat.Message"});
    // Bob's team is in turn: his machine leads, so its time is taken.
    AddValue("CurrentTeamIndex", int32_t(1));
    ZefPtr<TeamDataContainer> blues(static_cast<TeamDataContainer*>(TeamDataContainer::sClass.CreateInstance()));
    blues->m_Name = XString("Blues");
    AddValue("Team.Data01", static_cast<XContainer*>(blues.Get()));
    ZNCacheGameDataHandles();
    ASSERT_TRUE(PumpUntil([&] { return std::string(m_Service->GetStateName()) == "WaitForBegin"; }));
    StartBob();
    ASSERT_TRUE(PumpUntil([&] { return BobLinked(); }));
    NetStream stream;
    ASSERT_EQ(ZNRegisterNetGameClasses(&stream), S_OK);
    ZefPtr<ClientTimeSyncMsg> sync(static_cast<ClientTimeSyncMsg*>(ClientTimeSyncMsg::sClass.CreateInstance()));
    sync->m_DispatchTime = 4321;
    ZefPtr<GlobalChat> line(static_cast<GlobalChat*>(GlobalChat::sClass.CreateInstance()));
    line->m_SourceClient = XString("bob");
    line->m_Content = XString("hello");
    for (BaseNetMsg* message : std::vector<BaseNetMsg*>{sync.Get(), line.Get()}) {
        ASSERT_EQ(stream.WriteToBuffer(message), S_OK);
        uint32_t length = 0;
        const uint8_t* bytes = stream.GetWrittenData(&length);
        m_BobChannel->SendToOwner(m_BobSim.Get(), bytes, length);
    }
    ASSERT_TRUE(PumpUntil([&] { return chat->Count("Chat.Message") == 1; }));
    EXPECT_EQ(m_Service->GetThrottle()->GetLeadTime(), 4321);
    ZNReleaseGameDataHandles();
}

// The chat over the link: a line bob's machine sends shows in the host's chat history, and a
// private line typed on the host reaches bob's machine as a PlayerChat.
TEST_F(NetGameServiceTest, ChatLinesCrossTheLinkBothWays)
{
    for (const char* name :
         {"GS.Login.Nick", "ZNNET.Chat.Out", "GS.OutBox", "GS.SelectedPlayer", "FE.ToolTip", "FE.ToolTip.Backup"})
        AddValue(name, "");
    AddValue("Chat.Open", int32_t(0));
    AddValue("Game.Scope", int32_t(kGameScopeLan));
    ZefPtr<ChatMessagesContainer> history(
        static_cast<ChatMessagesContainer*>(ChatMessagesContainer::sClass.CreateInstance()));
    AddValue("Chat.Messages", static_cast<XContainer*>(history.Get()));
    ASSERT_EQ(ZNSetDataString("GS.Login.Nick", "alice"), S_OK);
    ZefClass* chatClass = ZefFindClassByName("ChatService");
    ASSERT_NE(chatClass, nullptr);
    ZefPtr<BaseTask> chat(static_cast<BaseTask*>(chatClass->CreateInstance()));
    ASSERT_NE(m_Tasks->AddTask(chat.Get()), kNoTask);
    auto shown = [] {
        XContainer* record = nullptr;
        std::vector<std::string> lines;
        if (ZNGetDataContainer("Chat.Messages", &record) == S_OK && record != nullptr) {
            const auto* held = static_cast<const ChatMessagesContainer*>(record);
            for (uint32_t i = 0; i < held->m_Sender.GetCount(); ++i)
                lines.push_back(std::string(held->m_Sender[i].GetText()) + ": " + held->m_Content[i].GetText());
        }
        return lines;
    };

    ASSERT_TRUE(PumpUntil([&] { return std::string(m_Service->GetStateName()) == "WaitForBegin"; }));
    StartBob();
    ASSERT_TRUE(PumpUntil([&] { return BobLinked(); }));
    NetStream stream;
    ASSERT_EQ(ZNRegisterNetGameClasses(&stream), S_OK);
    ZefPtr<GlobalChat> line(static_cast<GlobalChat*>(GlobalChat::sClass.CreateInstance()));
    line->m_SourceClient = XString("bob");
    line->m_Content = XString("hello");
    ASSERT_EQ(stream.WriteToBuffer(line.Get()), S_OK);
    uint32_t length = 0;
    const uint8_t* bytes = stream.GetWrittenData(&length);
    m_BobChannel->SendToOwner(m_BobSim.Get(), bytes, length);
    ASSERT_TRUE(PumpUntil([&] { return !shown().empty(); }));
    PumpRounds(20);
    EXPECT_EQ(shown(), (std::vector<std::string>{"bob: hello"}));
    // Bob's machine shows its own line itself: the host never sends it back, neither to the
    // simulation channel nor to bob's own.
    EXPECT_EQ(std::count(m_BobHeard.begin(), m_BobHeard.end(), "GlobalChat"), 0);
    XOnlineChannel* source = nullptr;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_FALSE(m_BobChannel->Receive(&source, &data, &size));

    ASSERT_EQ(ZNSetDataString("ZNNET.Chat.Out", "/prv bob psst"), S_OK);
    ASSERT_TRUE(Broadcast("Chat.Send"));
    EXPECT_TRUE(PumpUntil([&] { return std::count(m_BobHeard.begin(), m_BobHeard.end(), "PlayerChat") == 1; }));
    PumpRounds(20);
    EXPECT_EQ(shown(), (std::vector<std::string>{"bob: hello", "alice:  psst"})) << "the sender's own echo, once";
    m_Tasks->RemoveTask(chat->GetTaskId());
}

// A message longer than one link packet is refused where it is sent, with an error its sender sees,
// instead of being dropped on the way while the send answers success; the link goes on, and a
// message that just fits arrives.
TEST_F(NetGameServiceTest, AMessageLongerThanALinkPacketIsRefusedWithAnError)
{
    ASSERT_TRUE(PumpUntil([&] { return std::string(m_Service->GetStateName()) == "WaitForBegin"; }));
    StartBob();
    ASSERT_TRUE(PumpUntil([&] { return BobLinked() && m_Service->IsPlayerConnected("alice"); }));
    NetStream stream;
    ASSERT_EQ(ZNRegisterNetGameClasses(&stream), S_OK);
    // The chat line's own bytes beside its text.
    ZefPtr<GlobalChat> probe(static_cast<GlobalChat*>(GlobalChat::sClass.CreateInstance()));
    probe->m_SourceClient = XString("alice");
    ASSERT_EQ(stream.WriteToBuffer(probe.Get()), S_OK);
    uint32_t overhead = 0;
    ASSERT_NE(stream.GetWrittenData(&overhead), nullptr);
    auto line = [&](uint32_t length) {
        ZefPtr<GlobalChat> chat(static_cast<GlobalChat*>(GlobalChat::sClass.CreateInstance()));
        chat->m_SourceClient = XString("alice");
        chat->m_Content = XString(std::string(length - overhead, 'x').c_str());
        return chat;
    };
    const uint32_t most = XOnlineClient::kMaxPacketData;
    for (const uint32_t length : {most + 1, 3 * most}) {
        ErrorReportCapture errors;
        EXPECT_EQ(m_Service->SendToAllPlayers(line(length).Get()), kNetTooLong) << length;
        EXPECT_EQ(errors.Occurrences("longer than a link packet"), 1) << errors.Text();
        EXPECT_EQ(static_cast<NetService*>(m_Service.Get())->SendToAll(line(length).Get()), kNetTooLong);
    }
    {
        ErrorReportCapture errors;
        EXPECT_EQ(m_Service->SendToAllPlayers(line(most).Get()), kNetSent);
        EXPECT_EQ(errors.Count(), 0) << errors.Text();
    }
    ASSERT_TRUE(PumpUntil([&] { return !m_BobHeard.empty(); }));
    PumpRounds(20);
    EXPECT_EQ(m_BobHeard, (std::vector<std::string>{"GlobalChat"}));
}

TEST_F(NetGameServiceTest, SendsNeedTheirPlayersAndOpenChannels)
{
    ZefPtr<GameStartMsg> start(static_cast<GameStartMsg*>(GameStartMsg::sClass.CreateInstance()));
    // Before the link exists nothing can be sent.
    EXPECT_EQ(m_Service->SendToPlayer("bob", start.Get()), 1);
    EXPECT_EQ(m_Service->SendToPlayerChannel("bob", start.Get()), 1);
    EXPECT_EQ(m_Service->SendBetweenNicks("alice", "nobody", start.Get()), 1);
    EXPECT_EQ(m_Service->SendToAllPlayers(start.Get()), 1);
    ASSERT_TRUE(PumpUntil([&] { return m_Service->IsPlayerConnected("alice"); }));
    EXPECT_EQ(m_Service->SendToAllPlayers(start.Get()), 0);
    EXPECT_EQ(m_Service->SendToAllPlayers(nullptr), 0); // nothing written, nothing sent
    EXPECT_EQ(m_Service->SendFromTo(m_Service->GetPlayers()->FindByNick("alice"),
                                    m_Service->GetPlayers()->FindByNick("bob"), start.Get()),
              1); // bob's channel is not open yet
    EXPECT_EQ(m_Service->SendToPlayer("nobody", start.Get()), 1);
}

} // namespace

namespace {

// A lobby that notes who each lobby message came from.
class SenderNotingBrowser final : public GameBrowser
{
public:
    void OnMatchWon(int32_t) override {}
    void OnRoundWon(int32_t) override {}
    void OnRoundDrawn() override {}
    void OnGameQuit() override {}
    bool IsDisconnectedPlayer(const char*) override { return false; }
    ZefResult HandleLobbyMessageFrom(XContainer*, const Player* sender) override
    {
        m_Senders.emplace_back(sender != nullptr ? sender->m_Nick.GetText() : "(none)");
        return S_OK;
    }
    std::vector<std::string> m_Senders;
};

} // namespace

namespace {

// A lobby whose start switch stays shut.
class RefusingBrowser final : public GameBrowser
{
public:
    void OnMatchWon(int32_t) override {}
    void OnRoundWon(int32_t) override {}
    void OnRoundDrawn() override {}
    void OnGameQuit() override {}
    bool IsDisconnectedPlayer(const char*) override { return false; }
    const char* StartRefusal() const override { return "GS.Error.StartNotReady"; }
};

} // namespace

// As many teams as players, but the lobby refuses the start: the game does not begin either.
TEST_F(NetGameServiceTest, TheHostRefusesToBeginWhatItsLobbyRefuses)
{
    ASSERT_TRUE(PumpUntil([&] { return std::string(m_Service->GetStateName()) == "WaitForBegin"; }));
    ASSERT_TRUE(m_Service->TeamsMatchPlayers());
    {
        RefusingBrowser browser;
        ASSERT_TRUE(Broadcast("Net.BeginGame"));
        PumpRounds(100);
    }
    EXPECT_STREQ(m_Service->GetStateName(), "WaitForBegin");
    EXPECT_EQ(m_Noter->Count("GameLogic.StartGame"), 0u);
}

// The lobby checks what a peer may change against the player whose channel sent it.
TEST_F(NetGameServiceTest, AGuestsLobbyRequestReachesTheHostsLobbyAsTheGuests)
{
    SenderNotingBrowser browser;
    ASSERT_TRUE(PumpUntil([&] { return std::string(m_Service->GetStateName()) == "WaitForBegin"; }));
    StartBob();
    ASSERT_TRUE(PumpUntil([&] { return BobLinked(); }));
    NetStream stream;
    ASSERT_EQ(ZNRegisterNetGameClasses(&stream), S_OK);
    ZefPtr<BrowserReadyStateMessage> ready(
        static_cast<BrowserReadyStateMessage*>(BrowserReadyStateMessage::sClass.CreateInstance()));
    ready->m_Nick = XString("bob");
    ready->m_IsReady = 1;
    ASSERT_EQ(stream.WriteToBuffer(ready.Get()), S_OK);
    uint32_t length = 0;
    const uint8_t* bytes = stream.GetWrittenData(&length);
    // As a guest's SendToPlayer sends it: from its own channel to the simulation channel.
    m_BobChannel->SendToOwner(m_BobSim.Get(), bytes, length);
    ASSERT_TRUE(PumpUntil([&] { return !browser.m_Senders.empty(); }));
    EXPECT_EQ(browser.m_Senders, std::vector<std::string>{"bob"});
}

namespace {

// A match in progress on this machine's flow, for what an abort leaves for the menus.
class NetGameAbortInMatchTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        AppData* data = GetAppData();
        data->LogoMovie = false;
        data->Movies = false;
        data->AttractMode = false;
        for (const char* name : {"GameLogic.CurrentScript", "Land.File", "Land.Theme", "Land.TimeOfDay",
                                 "GameLogic.DataBank", "FE.CurrentMenu", "GameOver.GameType"})
            AddValue(name, "");
        for (const char* name : {"FCS.GameOver", "FCS.MainMenuTimeout", "Game.Scope", "GameOver.RoundNumber",
                                 "ZNNET.QuitInvolkedLocally", "FE.ShowQueuedErrors"})
            AddValue(name, int32_t(0));
        ZefPtr<StringQueue> errors(static_cast<StringQueue*>(StringQueue::sClass.CreateInstance()));
        AddValue("FE.UserErrors", static_cast<XContainer*>(errors.Get()));
        ZefPtr<GameInitData> init(static_cast<GameInitData*>(GameInitData::sClass.CreateInstance()));
        init->SetNumberOfTeams(2);
        init->SetTeamNumOfGribs(0, 3);
        init->SetTeamNumOfGribs(1, 2);
        init->SetTeamAlliedGroup(1, 1);
        AddValue("GM.GameInitData", static_cast<XContainer*>(init.Get()));
        WriteFile("stdlib.lua", "function TurnStarted() end\n");
        WriteFile("lib_help.lua", "function Help() end\n");
        m_Flow =
            ZefPtr<FlowControlService>(static_cast<FlowControlService*>(FlowControlService::sClass.CreateInstance()));
        ASSERT_NE(m_Tasks->AddTask(m_Flow.Get()), kNoTask);
        m_Noter = Noter({"FE.ShowQueuedErrors", "GameLogic.QuitGame"});
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_Now += 20;
            Pass(m_Now);
            ZNFlowHooks& hooks = ZNGetFlowHooks();
            if (hooks.IsStateChangeReady != nullptr && hooks.IsStateChangeReady())
                hooks.EnterState();
        }
    }

    uint32_t m_Now = 0;
    MessageNoter* m_Noter = nullptr;
    ZefPtr<FlowControlService> m_Flow;
};

TEST_F(NetGameAbortInMatchTest, TheReasonWaitsForTheFirstMenuAfterTheMatch)
{
    Frames(30);
    ASSERT_EQ(m_Flow->GetState(), kFlowMainMenu);
    ASSERT_TRUE(Broadcast("GameLogic.StartGame"));
    Frames(15);
    ASSERT_EQ(m_Flow->GetState(), kFlowInGame);
    ZefPtr<ZNNetGameService> service(
        static_cast<ZNNetGameService*>(ZefFindClassByName("NetService")->CreateInstance()));
    ASSERT_TRUE(service);
    service->AbortGame("Net.Error.HostLost");
    EXPECT_EQ(m_Noter->Count("GameLogic.QuitGame"), 1u);
    // Shown by the menu the flow opens next, not over the match that is ending.
    EXPECT_EQ(m_Noter->Count("FE.ShowQueuedErrors"), 0u);
    EXPECT_EQ(ZNDataIntOr("FE.ShowQueuedErrors", 0), 1);
    XContainer* record = nullptr;
    ASSERT_EQ(ZNGetDataContainer("FE.UserErrors", &record), S_OK);
    const auto* queue = static_cast<StringQueue*>(record);
    ASSERT_EQ(queue->m_Count, 1u);
    EXPECT_STREQ(queue->m_Queue[queue->m_Front].c_str(), "Net.Error.HostLost");
}

} // namespace

namespace {

// The turn ends of a network game between the host's service and bob's machine. Bob's record is
// made by the test from the same banks at the same logical time (what bob's own service makes),
// with the generator put back, as bob's machine draws from its own; the host's records reach bob
// and are compared there by the same rule.
class NetTurnEndTest : public NetGameServiceTest
{
protected:
    void SetUp() override
    {
        NetGameServiceTest::SetUp();
        AddNetMatchRecords(m_Data);
        AddValue("Game.Scope", int32_t(kGameScopeLan));
        // The running game makes the spectator switch, which hands the turn end to the service.
        ZefClass* spectator = ZefFindClassByName("SpectatorMasterLogicEntity");
        ASSERT_NE(spectator, nullptr);
        m_Spectator = ZefPtr<BaseTask>(static_cast<BaseTask*>(spectator->CreateInstance()));
        ASSERT_NE(m_Tasks->AddTask(m_Spectator.Get()), kNoTask);
        m_Replays = Noter({"GameLogic.ReplayRound", "FE.QueueError", "Input.JumpPressed"});
    }
    void TearDown() override
    {
        InputTranslationService::SetGroupBuilder(nullptr);
        m_BobRecords.clear();
        NetGameServiceTest::TearDown();
    }

    void StartMatch()
    {
        ASSERT_TRUE(PumpUntil([&] { return std::string(m_Service->GetStateName()) == "WaitForBegin"; }));
        StartBob();
        ASSERT_TRUE(PumpUntil([&] { return BobLinked() && m_Service->IsPlayerConnected("alice"); }));
        ASSERT_TRUE(Broadcast("Net.BeginGame"));
        ASSERT_TRUE(PumpUntil([&] { return m_BobHeard.size() >= 2; }));
        ASSERT_TRUE(Broadcast("GameLogic.GameLoadComplete"));
        ASSERT_TRUE(m_Service->IsGameRunning());
    }
    void StartTurn(int32_t team)
    {
        SetNetMatchTurn(team);
        ASSERT_TRUE(Broadcast("GameLogic.Turn.Started"));
    }
    // Bob's record of the turn end that comes next, from the banks as they are now.
    static ZefPtr<GameStateValidationMsg> BobsRecord()
    {
        const uint32_t state = ZefGetLogicRandom().GetState();
        ZefPtr<GameStateValidationMsg> record(
            static_cast<GameStateValidationMsg*>(GameStateValidationMsg::sClass.CreateInstance()));
        record->Initialise(SOV_DISABLE_NET_INPUT_MESSAGE);
        ZefLogicRandomSeed(state);
        return record;
    }
    void BobSends(BaseNetMsg* message)
    {
        NetStream stream;
        ASSERT_EQ(ZNRegisterNetGameClasses(&stream), S_OK);
        ASSERT_EQ(stream.WriteToBuffer(message), S_OK);
        uint32_t length = 0;
        const uint8_t* bytes = stream.GetWrittenData(&length);
        m_BobChannel->SendToOwner(m_BobSim.Get(), bytes, length);
    }
    static size_t Occurrences(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
    std::string QueuedError() const
    {
        for (size_t i = 0; i < m_Replays->m_Heard.size(); ++i)
            if (m_Replays->m_Heard[i] == "FE.QueueError")
                return m_Replays->m_Texts[i];
        return "";
    }

    ZefPtr<BaseTask> m_Spectator;
    MessageNoter* m_Replays = nullptr;
};

TEST_F(NetTurnEndTest, BothMachinesRecordsAreComparedAndAgreeTurnAfterTurn)
{
    InfoLogCapture log;
    StartMatch();
    for (uint32_t turn = 1; turn <= 3; ++turn) {
        StartTurn(turn % 2 == 1 ? 0 : 1);
        ZefPtr<GameStateValidationMsg> bobs = BobsRecord();
        // Either machine may come to the turn end first: on the second turn bob's record waits
        // for the host's.
        const bool bobFirst = turn == 2;
        if (bobFirst) {
            BobSends(bobs.Get());
            ASSERT_TRUE(PumpUntil([&] { return m_Service->GetValidationCount() == 1; }));
        }
        ASSERT_TRUE(Broadcast("Net.DisableAllInput"));
        if (!bobFirst)
            BobSends(bobs.Get());
        const std::string agree = "Turn-end records agree at turn " + std::to_string(turn) + " with bob\n";
        ASSERT_TRUE(PumpUntil([&] { return log.Text().find(agree) != std::string::npos; })) << log.Text();
        ASSERT_TRUE(PumpUntil([&] { return m_BobRecords.size() == turn; }));
        // Bob's machine finds the host's record the same.
        EXPECT_FALSE(bobs->FindDifference(*m_BobRecords.back(), nullptr));
    }
    const std::string text = log.Text();
    EXPECT_NE(text.find("Turn-end record of turn 1: time="), std::string::npos) << text;
    EXPECT_EQ(text.find("differ"), std::string::npos) << text;
    EXPECT_EQ(m_Service->GetTurnEndCount(), 3u);
    EXPECT_EQ(m_Service->GetValidationCount(), 0u);
    EXPECT_EQ(m_Replays->Count("GameLogic.ReplayRound"), 0u);
    EXPECT_TRUE(m_Service->IsGameRunning());
}

TEST_F(NetTurnEndTest, AOneUnitDifferenceIsCaughtAtItsTurnEndOnBothSidesAndTheRoundIsReplayed)
{
    InfoLogCapture log;
    StartMatch();
    StartTurn(0);
    ZefPtr<GameStateValidationMsg> first = BobsRecord();
    ASSERT_TRUE(Broadcast("Net.DisableAllInput"));
    BobSends(first.Get());
    ASSERT_TRUE(PumpUntil([&] { return log.Text().find("agree at turn 1 with bob") != std::string::npos; }));

    // On the host one Grib's energy is one unit off bob's.
    StartTurn(1);
    ZefPtr<GameStateValidationMsg> bobs = BobsRecord();
    SetNetMatchGribEnergy(1, 101);
    ASSERT_TRUE(Broadcast("Net.DisableAllInput"));
    BobSends(bobs.Get());
    ASSERT_TRUE(PumpUntil([&] { return m_Replays->Count("GameLogic.ReplayRound") == 1; })) << log.Text();
    const std::string text = log.Text();
    EXPECT_NE(text.find("Turn-end records differ at turn 2 with bob: field GribCheck[1].Energy is 101 here and 100 "
                        "there\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Turn-end record of turn 2 here: time="), std::string::npos) << text;
    EXPECT_NE(text.find("Turn-end record of turn 2 from bob: time="), std::string::npos) << text;
    EXPECT_EQ(QueuedError(), "Net.Error.TurnEndValFailed");
    EXPECT_FALSE(m_Service->IsGameRunning());

    // Bob's machine names the same field from its side and is told to replay the round.
    ASSERT_TRUE(PumpUntil([&] {
        return m_BobRecords.size() == 2 &&
               std::count(m_BobHeard.begin(), m_BobHeard.end(), std::string("ClientReplayRoundMsg")) == 1;
    }));
    TurnEndDifference difference;
    ASSERT_TRUE(bobs->FindDifference(*m_BobRecords[1], &difference));
    EXPECT_EQ(difference.Field, "GribCheck[1].Energy");
    EXPECT_EQ(difference.Ours, "100");
    EXPECT_EQ(difference.Theirs, "101");

    // Nothing hangs: a late record is let go, and so is a lead time bob sent before the order
    // reached him (it would hold this machine short of the round's end for good).
    BobSends(BobsRecord().Get());
    ZefPtr<ClientTimeSyncMsg> late(static_cast<ClientTimeSyncMsg*>(ClientTimeSyncMsg::sClass.CreateInstance()));
    late->m_DispatchTime = 4321;
    BobSends(late.Get());
    PumpRounds(20);
    EXPECT_EQ(m_Service->GetThrottle()->GetLeadTime(), NetThrottle::kNoLead);
    EXPECT_EQ(m_Service->GetValidationCount(), 0u);
    EXPECT_EQ(m_Replays->Count("GameLogic.ReplayRound"), 1u);
    ASSERT_TRUE(Broadcast("Net.Close"));
    EXPECT_TRUE(PumpUntil([&] { return m_Noter->Count("Net.ShutdownComplete") == 1; }));
}

// The test's keys: space jumps in "InGame", and with the spectators' view moves the camera.
void TurnEndKeys(InputTranslationService*, ControlGroup* group, uint32_t)
{
    if (std::string(group->Name) == "InGame")
        group->Add("Input.JumpPressed", kCMK_Key).Code = 57;
    else if (std::string(group->Name) == "NetworkSpectator")
        group->Add("SpectateCam.ForwardPressed", kCMK_Key).Code = 57;
}

// The Grib in play as the match has it: a jump sets it moving.
class JumpingGrib : public Service
{
    ZEF_DECLARE_CLASS(JumpingGrib, Service, "{5b1f2a8e-3c47-4d09-9e61-7a2b8c4d0f13}")
public:
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    void Listen() { ASSERT_EQ(ZNRegisterInterest(this, "Input.JumpPressed", &m_Jump), S_OK); }
    ZefResult HandleMessage(TaskMessage* message) override
    {
        if (ZNIsInterestMessage(message, m_Jump)) {
            GameDataWriteHandle handle;
            ZNGetGribDataForWrite(ZNDataIntOr("ActiveGribIndex", 0), &handle)->m_Velocity.y += 1.0f;
            handle.EndEdit();
        }
        return Service::HandleMessage(message);
    }

private:
    MessageInterestHolder m_Jump;
};
ZEF_IMPLEMENT_CLASS(JumpingGrib, Service)

uint32_t GribMotion(int32_t slot)
{
    const GribDataContainer* grib = ZNGetGribData(slot);
    return grib != nullptr ? ZNVectorChecksum(grib->m_Velocity) : 0;
}

TEST_F(NetTurnEndTest, AKeyOnTheMachineNotInTurnChangesNothing)
{
    InputTranslationService::SetGroupBuilder(&TurnEndKeys);
    ZefPtr<ReplayMessageStoreService> store(
        static_cast<ReplayMessageStoreService*>(ReplayMessageStoreService::sClass.CreateInstance()));
    ASSERT_NE(m_Tasks->AddTask(store.Get()), kNoTask);
    ZefPtr<InputTranslationService> input(
        static_cast<InputTranslationService*>(InputTranslationService::sClass.CreateInstance()));
    ASSERT_NE(m_Tasks->AddTask(input.Get()), kNoTask);
    ZefPtr<JumpingGrib> jumper(static_cast<JumpingGrib*>(JumpingGrib::sClass.CreateInstance()));
    ASSERT_NE(m_Tasks->AddTask(jumper.Get()), kNoTask);
    jumper->Listen();
    input->EnableGroup("InGame", true);
    MessageNoter* camera = Noter({"SpectateCam.ForwardPressed"});
    InfoLogCapture log;
    StartMatch();
    uint32_t now = 0;
    auto press = [&] {
        Pass(now += 10); // the logic clock runs
        InputKeyMessage down(57, 1);
        EXPECT_EQ(input->HandleMessage(&down), S_OK);
        InputKeyMessage up(57, 0);
        EXPECT_EQ(input->HandleMessage(&up), S_OK);
        for (int i = 0; i < 5; ++i)
            Pass(now += 10); // the store hands out what it holds at the next ticks
    };

    // Bob's team plays: the host's person only watches. Bob's Grib stays as bob's machine has it.
    StartTurn(1);
    const uint32_t still = GribMotion(1);
    press();
    EXPECT_EQ(m_Replays->Count("Input.JumpPressed"), 0u);
    EXPECT_EQ(GribMotion(1), still);
    EXPECT_EQ(camera->Count("SpectateCam.ForwardPressed"), 1u) << "the camera is still the watcher's";
    EXPECT_EQ(store->GetSendQueueCount(ReplayMessageStoreService::kPlain), 0u);
    ZefPtr<GameStateValidationMsg> bobs = BobsRecord();
    ASSERT_TRUE(Broadcast("Net.DisableAllInput"));
    BobSends(bobs.Get());
    ASSERT_TRUE(PumpUntil([&] { return log.Text().find("agree at turn 1 with bob") != std::string::npos; }))
        << log.Text();

    // The host's own turn: the same key makes its Grib jump, and the record shows it.
    StartTurn(0);
    ZefPtr<GameStateValidationMsg> before = BobsRecord();
    press();
    EXPECT_EQ(m_Replays->Count("Input.JumpPressed"), 1u);
    EXPECT_NE(GribMotion(0), before->m_GribCheck[0]->m_Vel);
    m_Tasks->RemoveTask(jumper->GetTaskId());
    m_Tasks->RemoveTask(input->GetTaskId());
    m_Tasks->RemoveTask(store->GetTaskId());
}

// The leader's turn ends seconds before a follower's: the leader's "nobody leads" has come when
// the follower gets to its own turn end, and from there to the next turn's start (a crate falls,
// a Grib settles) the follower runs on. Held there, it would never start the next turn, whose
// leader it is, while the other machine waits for it.
TEST_F(NetTurnEndTest, AFollowerRunsOnFromItsTurnEndToTheNextTurnStart)
{
    StartMatch();
    NetThrottle* throttle = m_Service->GetThrottle();
    ASSERT_NE(throttle, nullptr);
    throttle->SetActive(true); // as once both machines have loaded
    StartTurn(1);
    // Through the hot seat bob's input is held off; from the turn clock's start the host waits
    // for his time.
    EXPECT_FALSE(throttle->IsStalled()) << "the hot seat runs its clock on the host";
    ASSERT_TRUE(Broadcast("Timer.StartTurn"));
    EXPECT_TRUE(throttle->IsStalled()) << "bob leads; the host waits for his time";
    ZefPtr<ClientTimeSyncMsg> sync(static_cast<ClientTimeSyncMsg*>(ClientTimeSyncMsg::sClass.CreateInstance()));
    sync->m_DispatchTime = 9000;
    BobSends(sync.Get());
    ASSERT_TRUE(PumpUntil([&] { return throttle->GetLeadTime() == 9000; }));
    (void)throttle->Update(1000);
    EXPECT_FALSE(throttle->IsStalled());
    // Bob's turn ends at 9000 on his machine.
    sync->m_DispatchTime = uint32_t(NetThrottle::kNoLead);
    BobSends(sync.Get());
    ASSERT_TRUE(PumpUntil([&] { return throttle->GetLeadTime() == NetThrottle::kNoLead; }));
    ASSERT_TRUE(Broadcast("GameLogic.Turn.Ended"));
    EXPECT_EQ(throttle->GetLeadTime(), NetThrottle::kNoLead);
    // A time heard after that, late or made up, holds nothing.
    sync->m_DispatchTime = 12000;
    BobSends(sync.Get());
    PumpRounds(20);
    EXPECT_EQ(throttle->GetLeadTime(), NetThrottle::kNoLead);
    for (uint32_t now = 9000; now <= 15000; now += 20) {
        (void)throttle->Update(now);
        ASSERT_FALSE(throttle->IsStalled()) << now;
    }
    // The next turn is the host's own: it leads from its start.
    StartTurn(0);
    (void)throttle->Update(15020);
    EXPECT_FALSE(throttle->IsStalled());
}

// A hand-over on the machine that follows: the leader's turn-end record (all its input of the turn
// came before it) lets it catch up at top speed with where the leader had come, until its own
// turn end; the next hot seat it runs through at 1.0 whoever leads, and at the turn clock's start
// it waits for the new leader as at any turn's start.
TEST_F(NetTurnEndTest, AFollowerCatchesUpAfterTheLeadersRecordAndWaitsOnlyFromTheTurnClock)
{
    StartMatch();
    NetThrottle* throttle = m_Service->GetThrottle();
    ASSERT_NE(throttle, nullptr);
    throttle->SetActive(true);
    StartTurn(1);
    ASSERT_TRUE(Broadcast("Timer.StartTurn"));
    ZefPtr<ClientTimeSyncMsg> sync(static_cast<ClientTimeSyncMsg*>(ClientTimeSyncMsg::sClass.CreateInstance()));
    sync->m_DispatchTime = 9000;
    BobSends(sync.Get());
    ASSERT_TRUE(PumpUntil([&] { return throttle->GetLeadTime() == 9000; }));
    (void)throttle->Update(4000);
    EXPECT_FALSE(throttle->IsStalled());
    EXPECT_EQ(throttle->GetPhase(), NetThrottle::kLeaderPlays);
    // Bob's turn ends at his 9000 and his record comes, then his "nobody leads".
    BobSends(BobsRecord().Get());
    ASSERT_TRUE(PumpUntil([&] { return throttle->GetPhase() == NetThrottle::kLeaderDone; }));
    sync->m_DispatchTime = uint32_t(NetThrottle::kNoLead);
    BobSends(sync.Get());
    ASSERT_TRUE(PumpUntil([&] { return throttle->GetLeadTime() == NetThrottle::kNoLead; }));
    for (uint32_t now = 5000; now < 9000; now += 20) {
        (void)throttle->Update(now);
        ASSERT_FALSE(throttle->IsStalled()) << now;
    }
    // This machine's own turn end: from here to the turn clock the game's clock rules.
    ASSERT_TRUE(Broadcast("Net.DisableAllInput"));
    ASSERT_TRUE(Broadcast("GameLogic.Turn.Ended"));
    EXPECT_EQ(throttle->GetPhase(), NetThrottle::kLeaderPlays);
    // Bob leads again (two teams of his in a row would do it): the host runs his hot seat.
    StartTurn(1);
    EXPECT_EQ(throttle->GetPhase(), NetThrottle::kHotSeat);
    for (uint32_t now = 10000; now < 20000; now += 20) {
        (void)throttle->Update(now);
        ASSERT_FALSE(throttle->IsStalled()) << now;
    }
    ASSERT_TRUE(Broadcast("Timer.StartTurn"));
    EXPECT_TRUE(throttle->IsStalled());
    EXPECT_EQ(throttle->GetPhase(), NetThrottle::kLeaderPlays);
}

// A peer cannot end the game for this machine (which then would not notice a lost host): its
// "game ended" mark means only that nobody leads.
TEST_F(NetTurnEndTest, APeersGameEndedMarkOnlySaysNobodyLeads)
{
    StartMatch();
    StartTurn(1);
    ZefPtr<ClientTimeSyncMsg> sync(static_cast<ClientTimeSyncMsg*>(ClientTimeSyncMsg::sClass.CreateInstance()));
    sync->m_DispatchTime = uint32_t(NetThrottle::kGameEnded);
    BobSends(sync.Get());
    ASSERT_TRUE(PumpUntil([&] { return m_Service->GetThrottle()->GetLeadTime() == NetThrottle::kNoLead; }));
    EXPECT_TRUE(m_Service->IsGameRunning());
}

// The leader tells its time while its turn runs and "nobody leads" at its end; then it says
// nothing until a turn starts, though its Grib stays active while a crate falls.
TEST_F(NetTurnEndTest, TheLeaderTellsNoTimeBetweenItsTurnEndAndTheNextTurnStart)
{
    StartMatch();
    ZefPtr<ClientGameLoadCompleteMsg> loaded(
        static_cast<ClientGameLoadCompleteMsg*>(ClientGameLoadCompleteMsg::sClass.CreateInstance()));
    BobSends(loaded.Get());
    ASSERT_TRUE(PumpUntil([&] { return std::string(m_Service->GetStateName()) == "InGame"; }));
    StartTurn(0);
    (void)m_Service->GetThrottle()->Update(0); // the leader does not wait
    ASSERT_TRUE(PumpUntil([&] { return m_BobSyncTimes.size() >= 3; })) << "the turn start's and the running turn's";
    ASSERT_TRUE(Broadcast("GameLogic.Turn.Ended"));
    auto last = [&] { return m_BobSyncTimes.back(); };
    ASSERT_TRUE(PumpUntil([&] { return last() == NetThrottle::kNoLead; }));
    const size_t told = m_BobSyncTimes.size();
    PumpRounds(40); // four seconds of the service's passes
    EXPECT_EQ(m_BobSyncTimes.size(), told);
    StartTurn(0);
    ASSERT_TRUE(PumpUntil([&] { return m_BobSyncTimes.size() > told; }));
    EXPECT_NE(last(), NetThrottle::kNoLead);
}

TEST_F(NetTurnEndTest, APeersRecordsWaitingForThisMachineAreBounded)
{
    InfoLogCapture log;
    StartMatch();
    // Records of turn ends far ahead, each a later one (a copy of one would be refused as such).
    ZefPtr<GameStateValidationMsg> stale = BobsRecord();
    for (uint32_t i = 0; i < 40; ++i) {
        stale->m_DispatchTime = 999999 + i;
        BobSends(stale.Get());
    }
    ASSERT_TRUE(PumpUntil([&] { return log.Text().find("refused") != std::string::npos; }));
    PumpRounds(40);
    EXPECT_EQ(m_Service->GetValidationCount(), ZNNetGameService::kMaxQueuedValidations);
    EXPECT_EQ(Occurrences(log.Text(), "refused"), 1u) << log.Text();
    // The oldest is compared at the next turn end: its time is not this turn end's.
    StartTurn(0);
    ASSERT_TRUE(Broadcast("Net.DisableAllInput"));
    EXPECT_NE(log.Text().find("field DispatchTime is "), std::string::npos) << log.Text();
    EXPECT_EQ(QueuedError(), "Net.Error.InvalidValTimestamp");
    EXPECT_EQ(m_Service->GetValidationCount(), 0u);
}

// Both machines find the same difference at once: bob's machine, a guest, may not order the
// replay, in whichever order its word and its record cross the host's turn end. The host orders
// the one replay, and bob's word changes nothing.
TEST_F(NetTurnEndTest, AGuestsReplayWordCrossingTheHostsTurnEndLeavesOneReplayTheHostOrders)
{
    for (const bool guestFirst : {false, true}) {
        SCOPED_TRACE(guestFirst ? "bob's word before the host's turn end" : "the host's turn end first");
        InfoLogCapture log;
        if (guestFirst) {
            // A second match on the same service and link: the first one's round was replayed.
            ASSERT_TRUE(Broadcast("GameLogic.GameLoadComplete"));
            ASSERT_TRUE(m_Service->IsGameRunning());
            m_BobHeard.clear();
        } else {
            StartMatch();
        }
        const size_t replaysBefore = m_Replays->Count("GameLogic.ReplayRound");
        const uint32_t refusedBefore = m_Service->GetRefusedCount();
        StartTurn(0);
        ZefPtr<GameStateValidationMsg> bobs = BobsRecord();
        SetNetMatchGribEnergy(1, guestFirst ? 102 : 101);
        auto word = ZefPtr<ClientReplayRoundMsg>(
            static_cast<ClientReplayRoundMsg*>(ClientReplayRoundMsg::sClass.CreateInstance()));
        word->m_Reason = XString("Net.Error.TurnEndValFailed");
        if (guestFirst) {
            BobSends(bobs.Get());
            BobSends(word.Get());
            ASSERT_TRUE(PumpUntil([&] { return m_Service->GetRefusedCount() == refusedBefore + 1; }));
            EXPECT_TRUE(m_Service->IsGameRunning());
            EXPECT_EQ(m_Replays->Count("GameLogic.ReplayRound"), replaysBefore);
            ASSERT_TRUE(Broadcast("Net.DisableAllInput"));
        } else {
            ASSERT_TRUE(Broadcast("Net.DisableAllInput"));
            BobSends(bobs.Get());
            BobSends(word.Get());
            ASSERT_TRUE(PumpUntil([&] { return m_Service->GetRefusedCount() == refusedBefore + 1; }));
        }
        ASSERT_TRUE(PumpUntil([&] {
            return std::count(m_BobHeard.begin(), m_BobHeard.end(), std::string("ClientReplayRoundMsg")) == 1;
        })) << log.Text();
        PumpRounds(20);
        EXPECT_EQ(m_Replays->Count("GameLogic.ReplayRound"), replaysBefore + 1);
        EXPECT_EQ(std::count(m_BobHeard.begin(), m_BobHeard.end(), std::string("ClientReplayRoundMsg")), 1);
        EXPECT_FALSE(m_Service->IsGameRunning());
        EXPECT_FALSE(m_Service->IsPeerCutOff(m_Service->GetPlayers()->FindByNick("bob")));
        SetNetMatchGribEnergy(1, 100);
    }
}

// A machine whose records differ from the host's round after round is not replayed for without
// end: after the replays ordered for it, the next difference drops it, with a line naming it in
// the log and the chat, and no further replay.
TEST_F(NetTurnEndTest, APeerWhoseRecordsKeepDifferingIsDroppedAfterTheReplaysForIt)
{
    InfoLogCapture log;
    MessageNoter* chat = Noter({"Chat.Message"});
    StartMatch();
    ZefPtr<Player> bob(m_Service->GetPlayers()->FindByNick("bob"));
    for (uint32_t round = 1; round <= ZNNetGameService::kReplaysForOnePeer + 1; ++round) {
        SCOPED_TRACE(round);
        if (round > 1) {
            // The round played again on the same service and link.
            ASSERT_TRUE(Broadcast("GameLogic.GameLoadComplete"));
            ASSERT_TRUE(m_Service->IsGameRunning());
        }
        StartTurn(0);
        ZefPtr<GameStateValidationMsg> bobs = BobsRecord();
        SetNetMatchGribEnergy(1, 100 + round);
        ASSERT_TRUE(Broadcast("Net.DisableAllInput"));
        BobSends(bobs.Get());
        const std::string differ = "Turn-end records differ at turn 1 with bob";
        ASSERT_TRUE(PumpUntil([&] { return Occurrences(log.Text(), differ) == round; })) << log.Text();
        SetNetMatchGribEnergy(1, 100);
    }
    const std::string dropped = "bob is dropped from the game: its turn-end records kept differing";
    EXPECT_NE(log.Text().find(dropped), std::string::npos) << log.Text();
    EXPECT_EQ(m_Replays->Count("GameLogic.ReplayRound"), ZNNetGameService::kReplaysForOnePeer);
    EXPECT_TRUE(m_Service->IsPeerCutOff(bob.Get()));
    ASSERT_EQ(chat->Count("Chat.Message"), 1u);
    // Bob was the only other player: the host's game ends, and says why.
    ASSERT_TRUE(PumpUntil([&] { return m_Service->IsAborted(); })) << log.Text();
    EXPECT_EQ(m_Replays->Count("GameLogic.ReplayRound"), ZNNetGameService::kReplaysForOnePeer);
}

// An agreeing turn end between two differences starts the count again: a machine that was only
// once out of step is replayed for, not dropped.
TEST_F(NetTurnEndTest, AnAgreementBetweenDifferencesStartsTheCountAgain)
{
    InfoLogCapture log;
    StartMatch();
    ZefPtr<Player> bob(m_Service->GetPlayers()->FindByNick("bob"));
    for (uint32_t round = 1; round <= ZNNetGameService::kReplaysForOnePeer + 1; ++round) {
        SCOPED_TRACE(round);
        if (round > 1) {
            ASSERT_TRUE(Broadcast("GameLogic.GameLoadComplete"));
            ASSERT_TRUE(m_Service->IsGameRunning());
        }
        // The first turn end of the round agrees, the second differs.
        StartTurn(0);
        ZefPtr<GameStateValidationMsg> agreeing = BobsRecord();
        ASSERT_TRUE(Broadcast("Net.DisableAllInput"));
        BobSends(agreeing.Get());
        ASSERT_TRUE(PumpUntil([&] { return Occurrences(log.Text(), "agree at turn 1 with bob") == round; }));
        StartTurn(1);
        ZefPtr<GameStateValidationMsg> bobs = BobsRecord();
        SetNetMatchGribEnergy(1, 105);
        ASSERT_TRUE(Broadcast("Net.DisableAllInput"));
        BobSends(bobs.Get());
        ASSERT_TRUE(PumpUntil([&] { return m_Replays->Count("GameLogic.ReplayRound") == round; })) << log.Text();
        SetNetMatchGribEnergy(1, 100);
    }
    EXPECT_FALSE(m_Service->IsPeerCutOff(bob.Get()));
    EXPECT_EQ(log.Text().find("is dropped"), std::string::npos);
}

TEST_F(NetTurnEndTest, APeerWhoseRecordNeverComesReplaysTheRound)
{
    InfoLogCapture log;
    StartMatch();
    for (uint32_t turn = 1; turn <= ZNNetGameService::kTurnEndsBeforeMissing; ++turn) {
        StartTurn(int32_t(turn % 2));
        ASSERT_TRUE(Broadcast("Net.DisableAllInput"));
        PumpRounds(5);
        EXPECT_EQ(m_Replays->Count("GameLogic.ReplayRound"), 0u) << turn;
    }
    StartTurn(0);
    ASSERT_TRUE(Broadcast("Net.DisableAllInput"));
    EXPECT_NE(log.Text().find("Turn-end record of turn 1 missing from bob\n"), std::string::npos) << log.Text();
    EXPECT_EQ(QueuedError(), "Net.Error.MissingTurnEndVal");
    EXPECT_EQ(m_Replays->Count("GameLogic.ReplayRound"), 1u);
}

// Three machines: the host (alice), bob and carol, each with a team of its own, so that the game
// goes on when one of them leaves.
class NetGoneTurnTest : public NetTurnEndTest
{
protected:
    void SetUp() override
    {
        NetTurnEndTest::SetUp();
        XContainer* record = nullptr;
        ASSERT_EQ(ZNGetDataContainer(ZNNetGameService::kLobbyPlayerListName, &record), S_OK);
        auto* list = static_cast<PlayerList*>(record);
        ZefPtr<Player> carol = NetGamePlayer("carol", false, false);
        ZefObjectBase* item = carol.Get();
        ASSERT_EQ(MField::InsertRefs(list->m_Players.GetSlot(), &item, list->GetCount(), 1), S_OK);
        Init()->m_NumberOfTeams = 3;
        Init()->m_T3_Name = XString("Greens");
        Init()->m_T3_Player = XString("carol");
        Init()->SetTeamAlliedGroup(2, 2);
        GameDataWriteHandle team;
        TeamDataContainer* greens = ZNGetTeamDataForWrite(2, &team);
        ASSERT_NE(greens, nullptr);
        greens->m_Name = XString("Greens");
        greens->m_Active = true;
        greens->m_AlliedGroup = 2;
        team.EndEdit();
        m_Store = ZefPtr<ReplayMessageStoreService>(
            static_cast<ReplayMessageStoreService*>(ReplayMessageStoreService::sClass.CreateInstance()));
        ASSERT_NE(m_Tasks->AddTask(m_Store.Get()), kNoTask);
        m_Ends = Noter({"GameLogic.EndTurn.Immediate"});
    }
    void TearDown() override
    {
        m_CarolSim.Reset();
        m_CarolChannel.Reset();
        m_Carol.Reset();
        if (m_Store && m_Store->GetTaskId() != kNoTask)
            m_Tasks->RemoveTask(m_Store->GetTaskId());
        m_Store.Reset();
        NetTurnEndTest::TearDown();
    }
    void StartCarol()
    {
        ZefPtr<XOnlineKey> key(XOnlineKey::Create());
        key->Generate(ZNNetGameService::GetVersionLine(), g_uNetVersion);
        ZefPtr<XIp4Address> address(XIp4Address::Create());
        ASSERT_EQ(address->SetString(("127.0.0.1:" + std::to_string(m_Port)).c_str()), S_OK);
        m_Carol = ZefPtr<XOnlineClient>(XOnlineClient::Create());
        m_Carol->Setup(key.Get(), address.Get());
        m_Carol->Open();
        m_CarolChannel = m_Carol->CreateChannel("game", "carol", true);
        m_CarolSim = m_Carol->CreateChannel("game", "sim-topic", false);
        m_CarolChannel->Open();
        m_CarolSim->Open();
    }
    // Pumps the host, bob's machine (while it lives) and carol's until done.
    bool PumpAllUntil(const std::function<bool()>& done)
    {
        return PumpUntil([&] {
            if (m_Carol)
                m_Carol->Update();
            ReadCarol();
            return done();
        });
    }
    // The host's words about gone players, as carol's machine received them.
    void ReadCarol()
    {
        XOnlineChannel* source = nullptr;
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        while (m_CarolSim && m_CarolSim->Receive(&source, &data, &length)) {
            NetStream stream;
            ASSERT_EQ(ZNRegisterNetGameClasses(&stream), S_OK);
            stream.SetReadPosition(data, length);
            ZefPtr<XContainer> record = stream.Read();
            if (record && record->GetClass()->IsDerivedFrom(&ClientSurrenderMsg::sClass))
                m_CarolWords.emplace_back(static_cast<ClientSurrenderMsg*>(record.Get()));
            m_CarolSim->ReleasePacket();
        }
    }
    void StartThreeMachineMatch()
    {
        ASSERT_TRUE(PumpUntil([&] { return std::string(m_Service->GetStateName()) == "WaitForBegin"; }));
        StartBob();
        StartCarol();
        ASSERT_TRUE(PumpAllUntil([&] {
            return BobLinked() && m_Service->IsPlayerConnected("carol") && m_Service->IsPlayerConnected("alice") &&
                   m_CarolSim->IsState(XOnlineObject::kStateOpen);
        }));
        ASSERT_TRUE(Broadcast("Net.BeginGame"));
        ASSERT_TRUE(PumpAllUntil([&] { return m_BobHeard.size() >= 2; }));
        ASSERT_TRUE(Broadcast("GameLogic.GameLoadComplete"));
        ASSERT_TRUE(m_Service->IsGameRunning());
        m_Service->GetThrottle()->SetActive(true); // as once every machine has loaded
    }
    // Bob's turn, bob's machine at the time given (its time sync heard), then gone.
    void BobLeadsThenGoes(uint32_t lead)
    {
        StartTurn(1);
        ZefPtr<ClientTimeSyncMsg> sync(static_cast<ClientTimeSyncMsg*>(ClientTimeSyncMsg::sClass.CreateInstance()));
        sync->m_DispatchTime = lead;
        BobSends(sync.Get());
        ASSERT_TRUE(PumpAllUntil([&] { return m_Service->GetThrottle()->GetLeadTime() == int32_t(lead); }));
        m_Bob->Close();
        ASSERT_TRUE(PumpAllUntil([&] {
            return m_Noter->Count("Net.ClientDisconnected") == 1 && !m_CarolWords.empty();
        })) << m_Noter->Count("Net.ClientDisconnected");
    }
    uint32_t BobsPlace() const
    {
        for (uint32_t i = 0; i < m_Service->GetPlayers()->GetCount(); ++i)
            if (m_Service->GetPlayers()->m_Players[i]->m_Nick == XString("bob"))
                return i;
        return ~0u;
    }

    ZefPtr<XOnlineClient> m_Carol;
    ZefPtr<XOnlineChannel> m_CarolChannel;
    ZefPtr<XOnlineChannel> m_CarolSim;
    std::vector<ZefPtr<ClientSurrenderMsg>> m_CarolWords;
    ZefPtr<ReplayMessageStoreService> m_Store;
    MessageNoter* m_Ends = nullptr;
};

// Bob's machine goes in bob's own turn: the host ends that turn for everyone at one logical time
// past bob's last lead time, tells carol's machine when, and ends it itself then; the game goes on.
TEST_F(NetGoneTurnTest, TheHostEndsAGonePlayersTurnAtOneTimeOnEveryMachine)
{
    InfoLogCapture log;
    StartThreeMachineMatch();
    BobLeadsThenGoes(9000);
    EXPECT_TRUE(m_Service->IsGameRunning());
    EXPECT_FALSE(m_Service->IsAborted());
    const uint32_t end = 9000 + ZNNetGameService::kGoneTurnEndMarginMs;
    ASSERT_EQ(m_CarolWords.size(), 1u);
    EXPECT_EQ(m_CarolWords[0]->m_DispatchTime, end);
    EXPECT_EQ(m_CarolWords[0]->m_SurrenderingPlayerIndex, BobsPlace());
    EXPECT_NE(log.Text().find("NetService : the turn of bob, who has gone, ends at " + std::to_string(end)),
              std::string::npos)
        << log.Text();
    // Nothing more of bob's turn is on its way: the host runs on to its end, and ends it then.
    EXPECT_EQ(m_Service->GetThrottle()->GetLeadTime(), NetThrottle::kNoLead);
    Pass(end - 10);
    EXPECT_EQ(m_Ends->Count("GameLogic.EndTurn.Immediate"), 0u);
    Pass(end);
    EXPECT_EQ(m_Ends->Count("GameLogic.EndTurn.Immediate"), 1u);
}

// Bob's machine goes while his hot seat runs: the host and carol run the hot seat through to the
// turn clock's start (nothing of bob's could come before it), so the host's time is past that.
TEST_F(NetGoneTurnTest, AGonePlayersTurnInTheHotSeatEndsPastTheTurnClocksStart)
{
    StartThreeMachineMatch();
    ASSERT_EQ(ZNSetDataInt("HotSeatTimeRemaining", 8000), S_OK);
    const uint32_t before = ZefGetTaskManager()->GetCurrentTime();
    BobLeadsThenGoes(1000);
    const uint32_t after = ZefGetTaskManager()->GetCurrentTime();
    ASSERT_EQ(m_CarolWords.size(), 1u);
    const uint32_t clockStart = 8000 + 10 + ZNNetGameService::kGoneTurnEndMarginMs;
    EXPECT_GE(m_CarolWords[0]->m_DispatchTime, before + clockStart);
    EXPECT_LE(m_CarolWords[0]->m_DispatchTime, after + clockStart + 10);
}

// Bob's turn had ended on its own before the time the host gave (his shot had landed): the next
// team's turn is not cut short, on any machine.
TEST_F(NetGoneTurnTest, AGonePlayersTurnThatEndedBeforeTheHostsTimeEndsNothingMore)
{
    StartThreeMachineMatch();
    BobLeadsThenGoes(9000);
    StartTurn(2); // carol's turn started before the host's time came
    Pass(9000 + ZNNetGameService::kGoneTurnEndMarginMs);
    EXPECT_EQ(m_Ends->Count("GameLogic.EndTurn.Immediate"), 0u);
}

// Bob had said his turn was over (no lead) before he went: every machine has all of his input
// and ends that turn by itself at the same time, so the host gives no time of its own.
TEST_F(NetGoneTurnTest, AGonePlayerWhoseTurnWasOverGetsNoEndFromTheHost)
{
    StartThreeMachineMatch();
    StartTurn(1);
    ZefPtr<ClientTimeSyncMsg> sync(static_cast<ClientTimeSyncMsg*>(ClientTimeSyncMsg::sClass.CreateInstance()));
    sync->m_DispatchTime = uint32_t(NetThrottle::kNoLead);
    BobSends(sync.Get());
    ASSERT_TRUE(PumpAllUntil([&] { return m_Service->GetThrottle()->GetLeadTime() == NetThrottle::kNoLead; }));
    m_Bob->Close();
    ASSERT_TRUE(PumpAllUntil([&] { return m_Noter->Count("Net.ClientDisconnected") == 1; }));
    (void)PumpAllUntil([] { return false; }); // a while for a word that must not come
    EXPECT_TRUE(m_CarolWords.empty());
    EXPECT_EQ(m_Store->GetPendingCount(ReplayMessageStoreService::kPlain), 0u);
    EXPECT_TRUE(m_Service->IsGameRunning());
}

// On a guest: the host's word ends the gone player's turn at the host's time, and the guest runs
// on to it; the same word from a guest is refused.
TEST_F(NetGoneTurnTest, OnlyTheHostsWordEndsAGonePlayersTurn)
{
    StartThreeMachineMatch();
    StartTurn(1);
    ZefPtr<ClientSurrenderMsg> word(static_cast<ClientSurrenderMsg*>(ClientSurrenderMsg::sClass.CreateInstance()));
    word->m_DispatchTime = 7000;
    word->m_SurrenderingPlayerIndex = BobsPlace();
    Player* carol = m_Service->GetPlayers()->FindByNick("carol");
    Player* alice = m_Service->GetPlayers()->FindByNick("alice");
    ASSERT_NE(carol, nullptr);
    ASSERT_NE(alice, nullptr);
    EXPECT_EQ(ZNExecutePeerNetMessage(word.Get(), carol), kNetMessageRefused);
    EXPECT_EQ(m_Store->GetPendingCount(ReplayMessageStoreService::kPlain), 0u);
    m_Service->GetThrottle()->SetLeadTime(5000);
    EXPECT_EQ(ZNExecutePeerNetMessage(word.Get(), alice), S_OK);
    EXPECT_EQ(m_Store->GetPendingCount(ReplayMessageStoreService::kPlain), 1u);
    EXPECT_EQ(m_Service->GetThrottle()->GetLeadTime(), NetThrottle::kNoLead);
    Pass(7000);
    EXPECT_EQ(m_Ends->Count("GameLogic.EndTurn.Immediate"), 1u);
}

} // namespace
