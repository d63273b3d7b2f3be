// A game of four over loopback with one hostile guest: the host's service (alice) and three guests
// on bare link clients (bob, carol, dave). What bob sends that he may not is refused with a line
// naming him and changes nothing of the host's game; a peer that keeps at it is cut off; a flood
// of junk from him holds back neither the other guests' input nor its order.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StringQueue.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/net/NetThrottle.h"
#include "code/brantle/net/NetVersion.h"
#include "code/brantle/net/ReplayMessageStoreService.h"
#include "code/brantle/net/game/PlayerDetectionService.h"
#include "code/brantle/net/game/ZNNetGameService.h"
#include "code/brantle/net/link/XOnlineChannel.h"
#include "code/brantle/net/link/XOnlineClient.h"
#include "code/brantle/net/link/XOnlineKey.h"
#include "code/brantle/net/link/XOnlineServer.h"
#include "code/brantle/net/lobby/LobbyKeyValues.h"
#include "code/brantle/net/messages/ChatNetMessages.h"
#include "code/brantle/net/messages/ClientMsg.h"
#include "code/brantle/net/messages/GameStateValidationMsg.h"
#include "code/brantle/net/messages/LobbyNetMessages.h"
#include "code/brantle/net/messages/NetMessageCatalogue.h"
#include "code/brantle/net/messages/NetStoredMessageArray.h"
#include "code/brantle/net/records/NetworkGame.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XUdpPacketPort.h"
#include "engine/runtime/io/XStringStream.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"

#include "tests/code/brantle/net/game/LoopbackTestPorts.h"
#include "tests/support/InfoLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kNicks[] = {"alice", "bob", "carol", "dave"};
const char* const kTeams[] = {"Reds", "Blues", "Greens", "Yellows"};
// The text input every machine's input translation records and sends.
const char* const kHonestInput = "Input.SomeInputFrom";

// The error log's text while it lives.
class HostileLogCapture
{
public:
    HostileLogCapture() : m_Log(ZefGetLog()), m_Old(m_Log->GetStream()), m_Text(XStringStream::Create())
    {
        m_Log->SetStream(m_Text.Get());
    }
    ~HostileLogCapture() { m_Log->SetStream(m_Old.Get()); }
    std::string Text() const { return m_Text->GetString().GetText(); }

private:
    XTextStream* m_Log;
    ZefPtr<XStream> m_Old;
    ZefPtr<XStringStream> m_Text;
};

// One guest's machine: a link client with the player's channel and the simulation channel.
struct Guest
{
    std::string Nick;
    ZefPtr<XOnlineClient> Client;
    ZefPtr<XOnlineChannel> Own;
    ZefPtr<XOnlineChannel> Sim;

    bool Linked() const
    {
        return Own && Sim && Own->IsState(XOnlineObject::kStateOpen) && Sim->IsState(XOnlineObject::kStateOpen);
    }
    // Reads and lets go whatever reached any of its channels, so its client keeps delivering.
    void Drain()
    {
        if (!Client)
            return;
        Client->Update();
        for (bool any = true; any;) {
            any = false;
            for (size_t i = 0; XOnlineChannel* channel = Client->GetChannel(i); ++i) {
                XOnlineChannel* source = nullptr;
                const uint8_t* data = nullptr;
                uint32_t length = 0;
                if (channel->Receive(&source, &data, &length)) {
                    channel->ReleasePacket();
                    any = true;
                }
            }
        }
    }
};

template <class Message> ZefPtr<Message> Make()
{
    return ZefPtr<Message>(static_cast<Message*>(Message::sClass.CreateInstance()));
}

class NetHostilePeerTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        ReplayMessageStoreService::ForgetDeclaredInput();
        m_Port = LoopbackFreePort(SOCK_STREAM);
        ASSERT_NE(m_Port, 0);
        AddValue("Net.ServerPort", uint32_t(m_Port));
        AddValue("ZNNET.Value.MaxPlayers", uint32_t(4));
        AddValue("ZNNET.QuitInvolkedLocally", int32_t(0));
        AddValue("FE.ShowQueuedErrors", int32_t(0));
        AddValue("ZND.Level.Seed", int32_t(5));
        AddValue("ZND.Level.Current", "Hill");
        AddValue("CurrentTeamIndex", int32_t(0));
        ZefPtr<StringQueue> errors = Make<StringQueue>();
        AddValue("FE.UserErrors", static_cast<XContainer*>(errors.Get()));
        ZefPtr<PlayerList> list = Make<PlayerList>();
        m_Init = Make<GameInitData>();
        m_Init->m_NumberOfTeams = 4;
        XString GameInitData::*const names[] = {&GameInitData::m_T1_Name, &GameInitData::m_T2_Name,
                                                &GameInitData::m_T3_Name, &GameInitData::m_T4_Name};
        XString GameInitData::*const players[] = {&GameInitData::m_T1_Player, &GameInitData::m_T2_Player,
                                                  &GameInitData::m_T3_Player, &GameInitData::m_T4_Player};
        for (uint32_t slot = 0; slot < 4; ++slot) {
            ZefPtr<Player> player = Make<Player>();
            player->m_Nick = XString(kNicks[slot]);
            player->m_Host = slot == 0;
            player->m_Local = slot == 0;
            player->m_IpAddress = XString("127.0.0.1");
            ZefObjectBase* item = player.Get();
            ASSERT_EQ(MField::InsertRefs(list->m_Players.GetSlot(), &item, list->GetCount(), 1), S_OK);
            m_Init.Get()->*names[slot] = XString(kTeams[slot]);
            m_Init.Get()->*players[slot] = XString(kNicks[slot]);
            m_Init->SetTeamAlliedGroup(slot, slot);
            ZefPtr<TeamDataContainer> team = Make<TeamDataContainer>();
            team->m_Name = XString(kTeams[slot]);
            const std::string value = "Team.Data0" + std::to_string(slot);
            AddValue(value.c_str(), static_cast<XContainer*>(team.Get()));
        }
        AddValue(ZNNetGameService::kLobbyPlayerListName, static_cast<XContainer*>(list.Get()));
        AddValue("GM.GameInitData", static_cast<XContainer*>(m_Init.Get()));
        ZNCacheGameDataHandles();
        m_Noter = Noter({"Net.ClientDisconnected", "GS.GameAborted", "GameLogic.ReplayRound", "FE.SetLevel",
                         "Net.BeginGame", "Chat.Message", kHonestInput});
        m_Store = ZefPtr<ReplayMessageStoreService>(
            static_cast<ReplayMessageStoreService*>(ReplayMessageStoreService::sClass.CreateInstance()));
        ASSERT_NE(m_Tasks->AddTask(m_Store.Get()), kNoTask);
        m_Service = ZefPtr<ZNNetGameService>(
            static_cast<ZNNetGameService*>(ZefFindClassByName("NetService")->CreateInstance()));
        ASSERT_TRUE(m_Service);
        ASSERT_NE(m_Tasks->AddTask(m_Service.Get()), kNoTask);
        ASSERT_EQ(ZNRegisterNetGameClasses(&m_Stream), S_OK);
    }
    void TearDown() override
    {
        m_Guests.clear();
        for (BaseTask* task : {static_cast<BaseTask*>(m_Service.Get()), static_cast<BaseTask*>(m_Store.Get())})
            if (task != nullptr && task->GetTaskId() != kNoTask)
                m_Tasks->RemoveTask(task->GetTaskId());
        m_Tasks->ReleaseRemovedTasks();
        m_Service.Reset();
        m_Store.Reset();
        m_Init.Reset();
        ZNReleaseGameDataHandles();
        ReplayMessageStoreService::ForgetDeclaredInput();
        FlowTest::TearDown();
    }

    void StartGuest(const char* nick)
    {
        ZefPtr<XOnlineKey> key(XOnlineKey::Create());
        key->Generate(ZNNetGameService::GetVersionLine(), g_uNetVersion);
        ZefPtr<XIp4Address> address(XIp4Address::Create());
        ASSERT_EQ(address->SetString(("127.0.0.1:" + std::to_string(m_Port)).c_str()), S_OK);
        Guest guest;
        guest.Nick = nick;
        guest.Client = ZefPtr<XOnlineClient>(XOnlineClient::Create());
        guest.Client->Setup(key.Get(), address.Get());
        guest.Client->Open();
        guest.Own = guest.Client->CreateChannel("game", nick, true);
        guest.Sim = guest.Client->CreateChannel("game", "sim-topic", false);
        guest.Own->Open();
        guest.Sim->Open();
        m_Guests.push_back(guest);
    }

    Guest& GuestNamed(const char* nick)
    {
        for (Guest& guest : m_Guests)
            if (guest.Nick == nick)
                return guest;
        ADD_FAILURE() << nick;
        return m_Guests.front();
    }

    // One round: the host's service and every guest's client.
    void PumpOnce()
    {
        m_Service->Pump(0);
        for (Guest& guest : m_Guests)
            guest.Drain();
    }
    // Rounds until done answers true (about five seconds at most).
    bool PumpUntil(const std::function<bool()>& done, int rounds = 2500)
    {
        for (int round = 0; round < rounds; ++round) {
            PumpOnce();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    // The host and three guests linked, and the game loaded and running on the host.
    void StartGameOfFour()
    {
        ASSERT_TRUE(PumpUntil([&] { return std::string(m_Service->GetStateName()) == "WaitForBegin"; }))
            << m_Service->GetStateName();
        for (const char* nick : {"bob", "carol", "dave"})
            StartGuest(nick);
        ASSERT_TRUE(PumpUntil([&] {
            for (const Guest& guest : m_Guests)
                if (!guest.Linked() || !m_Service->IsPlayerConnected(guest.Nick.c_str()))
                    return false;
            return true;
        })) << "four players join a game of four";
        ASSERT_TRUE(Broadcast("GameLogic.GameLoadComplete"));
        ASSERT_TRUE(m_Service->IsGameRunning());
    }

    void Send(Guest& guest, BaseNetMsg* message)
    {
        ASSERT_EQ(m_Stream.WriteToBuffer(message), S_OK);
        uint32_t length = 0;
        const uint8_t* bytes = m_Stream.GetWrittenData(&length);
        ASSERT_GT(length, 0u);
        guest.Own->SendToOwner(guest.Sim.Get(), bytes, length);
    }

    uint16_t Id(const char* name) const { return uint16_t(ZNFindMessageId(name)); }

    size_t Pending() const
    {
        size_t n = 0;
        for (int kind = 0; kind < ReplayMessageStoreService::kKindCount; ++kind)
            n += m_Store->GetPendingCount(ReplayMessageStoreService::Kind(kind));
        return n;
    }

    uint16_t m_Port = 0;
    ZefPtr<GameInitData> m_Init;
    MessageNoter* m_Noter = nullptr;
    ZefPtr<ReplayMessageStoreService> m_Store;
    ZefPtr<ZNNetGameService> m_Service;
    std::vector<Guest> m_Guests;
    NetStream m_Stream;
};

// What the host's game is made of that a peer's message could change.
struct HostGame
{
    int32_t LevelSeed;
    std::string Level;
    int32_t LeadTime;
    size_t Validations;
    bool AliceSurrenders;
    size_t Pending;

    bool operator==(const HostGame&) const = default;
};

TEST_F(NetHostilePeerTest, ControlMessagesAGuestMayNotSendAreRefusedAndChangeNothing)
{
    StartGameOfFour();
    ASSERT_FALSE(HasFailure());
    const auto game = [&] {
        const char* level = "";
        (void)ZNGetDataString("ZND.Level.Current", &level);
        return HostGame{ZNDataIntOr("ZND.Level.Seed", -1),
                        level,
                        m_Service->GetThrottle()->GetLeadTime(),
                        m_Service->GetValidationCount(),
                        bool(m_Service->GetPlayers()->FindByNick("alice")->m_SurrenderNextTurn),
                        Pending()};
    };
    ZefLogicRandomSeed(4242);
    const HostGame before = game();
    const size_t heardBefore = m_Noter->m_Heard.size();

    // Alice's team is in turn; bob forges what only she, or the host, may send.
    Guest& bob = GuestNamed("bob");
    std::vector<ZefPtr<BaseNetMsg>> forged;
    auto surrender = Make<ClientSurrenderMsg>();
    surrender->m_SurrenderingPlayerIndex = 3; // alice: the list was built from the back
    ASSERT_EQ(m_Service->GetPlayers()->m_Players[3]->m_Nick, XString("alice"));
    forged.emplace_back(surrender.Get());
    auto replay = Make<ClientReplayRoundMsg>();
    replay->m_Reason = XString("Bob.Wins");
    forged.emplace_back(replay.Get());
    auto knownReason = Make<ClientReplayRoundMsg>();
    knownReason->m_Reason = XString("Net.Error.TurnEndValFailed");
    forged.emplace_back(knownReason.Get());
    auto lead = Make<ClientTimeSyncMsg>();
    lead->m_DispatchTime = 2147483632u;
    forged.emplace_back(lead.Get());
    auto setUp = Make<GameDataSetupMsg>();
    setUp->m_LevelSeed = 99;
    setUp->m_LogicalSeed = 1234;
    setUp->m_LevelName = XString("../../../../etc/passwd");
    forged.emplace_back(setUp.Get());
    forged.emplace_back(Make<GameStartMsg>().Get());
    auto line = Make<GlobalChat>();
    line->m_SourceClient = XString("alice");
    line->m_Content = XString("I give up");
    forged.emplace_back(line.Get());
    auto fire = Make<NetStoredMessageArray>();
    uint32_t* fired = fire->m_Msg.Edit(3);
    fired[0] = Id("FCS.QuitApp");
    fired[1] = Id("GameLogic.QuitGame");
    fired[2] = Id("Input.MouseMoved");
    fire->m_Time.Edit(3);
    forged.emplace_back(fire.Get());
    // Classes no machine sends at all.
    forged.emplace_back(Make<StringNetMsg>().Get());
    forged.emplace_back(Make<ClientMsg>().Get());
    forged.emplace_back(Make<AllianceMsg>().Get());
    forged.emplace_back(Make<AllianceChat>().Get());
    ASSERT_LE(forged.size(), size_t(ZNNetGameService::kPeerRefusalLimit)) << "bob stays in the game";

    HostileLogCapture log;
    // Every machine sends its turn-end record at every turn end, in turn or not: bob's is no
    // refusal, and it changes nothing of the host's game but what it compares.
    Send(bob, Make<GameStateValidationMsg>().Get());
    for (const ZefPtr<BaseNetMsg>& message : forged)
        Send(bob, message.Get());
    ASSERT_TRUE(PumpUntil([&] { return m_Service->GetRefusedCount() == forged.size(); }))
        << m_Service->GetRefusedCount() << log.Text();
    for (uint32_t t = 0; t <= 100; t += 10)
        (void)m_Store->Update(t);
    HostGame expected = before;
    expected.Validations += 1; // bob's record waits for the host's own turn end
    EXPECT_EQ(game(), expected);
    const uint32_t drawn = ZefLogicRandom();
    ZefLogicRandomSeed(4242);
    EXPECT_EQ(drawn, ZefLogicRandom()) << "the logic generator was not reseeded";
    EXPECT_EQ(m_Noter->m_Heard.size(), heardBefore) << m_Noter->m_Heard.back();
    EXPECT_FALSE(m_Service->IsAborted());
    EXPECT_FALSE(m_Service->IsPeerCutOff(m_Service->GetPlayers()->FindByNick("bob")));
    // One line for each, naming bob.
    size_t lines = 0;
    const std::string text = log.Text();
    for (size_t at = text.find("from 'bob'"); at != std::string::npos; at = text.find("from 'bob'", at + 1))
        ++lines;
    EXPECT_EQ(lines, forged.size()) << log.Text();

    // What bob may send in his own turn is carried out: his surrender, his time, his input.
    ASSERT_EQ(ZNSetDataInt("CurrentTeamIndex", 1), S_OK);
    ReplayMessageStoreService::DeclareInput(Id(kHonestInput), ReplayMessageStoreService::kString);
    auto own = Make<ClientTimeSyncMsg>();
    own->m_DispatchTime = 1500;
    Send(bob, own.Get());
    auto input = Make<NetStoredStringMessageArray>();
    input->m_Msg.Edit(1)[0] = Id(kHonestInput);
    input->m_Time.Edit(1)[0] = 200;
    input->m_Text.Edit(1)[0] = XString("Weapons");
    Send(bob, input.Get());
    ASSERT_TRUE(PumpUntil([&] { return m_Service->GetThrottle()->GetLeadTime() == 1500 && Pending() == 1; }));
    (void)m_Store->Update(200);
    EXPECT_EQ(m_Noter->Count(kHonestInput), 1u);
    EXPECT_EQ(m_Service->GetRefusedCount(), forged.size());
}

// Turn-end records only count from a machine that plays a team of the game, each once: dave is on
// the link but the set-up gives his team to nobody of the lobby, and bob sends his record twice.
// Neither the extra record nor dave's changes what the host compares, and nothing is replayed.
TEST_F(NetHostilePeerTest, TurnEndRecordsFromNoTeamsMachineOrSentAgainChangeNothing)
{
    XContainer* init = nullptr; // the value keeps a copy of the record it was given
    ASSERT_EQ(ZNGetDataContainer("GM.GameInitData", &init), S_OK);
    static_cast<GameInitData*>(init)->m_T4_Player = XString("nobody");
    StartGameOfFour();
    ASSERT_FALSE(HasFailure());
    HostileLogCapture log;
    ZefPtr<GameStateValidationMsg> record = Make<GameStateValidationMsg>();
    record->m_DispatchTime = 40;
    record->m_Random = 77;
    Send(GuestNamed("dave"), record.Get());
    ASSERT_TRUE(PumpUntil([&] { return m_Service->GetRefusedCount() == 1; })) << log.Text();
    EXPECT_EQ(m_Service->GetValidationCount(), 0u);
    EXPECT_NE(log.Text().find("refused GameStateValidationMsg from 'dave'"), std::string::npos) << log.Text();

    Send(GuestNamed("bob"), record.Get());
    ASSERT_TRUE(PumpUntil([&] { return m_Service->GetValidationCount() == 1; }));
    Send(GuestNamed("bob"), record.Get()); // the same again
    record->m_Random = 78;
    record->m_DispatchTime = 30; // one from before the last
    Send(GuestNamed("bob"), record.Get());
    ASSERT_TRUE(PumpUntil([&] { return m_Service->GetRefusedCount() == 3; })) << log.Text();
    EXPECT_EQ(m_Service->GetValidationCount(), 1u);
    // A later record of bob's is his next turn end's.
    record->m_DispatchTime = 50;
    Send(GuestNamed("bob"), record.Get());
    ASSERT_TRUE(PumpUntil([&] { return m_Service->GetValidationCount() == 2; }));
    EXPECT_EQ(m_Service->GetRefusedCount(), 3u);
    EXPECT_EQ(m_Noter->Count("GameLogic.ReplayRound"), 0u);
    EXPECT_FALSE(m_Service->IsPeerCutOff(m_Service->GetPlayers()->FindByNick("bob")));
    EXPECT_TRUE(m_Service->IsGameRunning());
}

// Every message of the game's vocabulary in every payload kind, from a guest out of turn: none
// reaches a handler, and the guest who keeps sending them is cut off while the game goes on.
TEST_F(NetHostilePeerTest, EveryCatalogueMessageInEveryKindFromAGuestIsRefused)
{
    StartGameOfFour();
    ASSERT_FALSE(HasFailure());
    // What the real input translation declares; the rest of the vocabulary is nobody's input.
    ReplayMessageStoreService::DeclareInput(Id(kHonestInput), ReplayMessageStoreService::kString);
    std::vector<uint16_t> ids;
    for (const char* const* list : kZNMessageLists)
        for (size_t i = 0; list[i] != nullptr; ++i)
            if (ZNFindMessageId(list[i]) != -1)
                ids.push_back(Id(list[i]));
    ASSERT_GT(ids.size(), 1000u);
    Guest& bob = GuestNamed("bob");
    HostileLogCapture log;
    uint32_t batches = 0;
    // 100 a batch, as the store sends them.
    for (size_t from = 0; from < ids.size(); from += 100) {
        const uint32_t n = uint32_t(std::min<size_t>(100, ids.size() - from));
        std::vector<ZefPtr<NetStoredMessageArray>> kinds = {
            ZefPtr<NetStoredMessageArray>(Make<NetStoredMessageArray>().Get()),
            ZefPtr<NetStoredMessageArray>(Make<NetStoredIntMessageArray>().Get()),
            ZefPtr<NetStoredMessageArray>(Make<NetStoredTwoIntMessageArray>().Get()),
            ZefPtr<NetStoredMessageArray>(Make<NetStoredStringMessageArray>().Get()),
            ZefPtr<NetStoredMessageArray>(Make<NetStoredFloatMessageArray>().Get()),
            ZefPtr<NetStoredMessageArray>(Make<NetStoredTwoFloatMessageArray>().Get())};
        for (const ZefPtr<NetStoredMessageArray>& batch : kinds) {
            uint32_t* msg = batch->m_Msg.Edit(n);
            uint32_t* time = batch->m_Time.Edit(n);
            for (uint32_t i = 0; i < n; ++i) {
                msg[i] = ids[from + i];
                time[i] = 20;
            }
            const ZefClass* cls = batch->GetClass();
            if (cls == &NetStoredIntMessageArray::sClass)
                static_cast<NetStoredIntMessageArray*>(batch.Get())->m_Value1.Edit(n);
            if (cls == &NetStoredTwoIntMessageArray::sClass) {
                static_cast<NetStoredTwoIntMessageArray*>(batch.Get())->m_Value1.Edit(n);
                static_cast<NetStoredTwoIntMessageArray*>(batch.Get())->m_Value2.Edit(n);
            }
            if (cls == &NetStoredStringMessageArray::sClass) {
                XString* texts = static_cast<NetStoredStringMessageArray*>(batch.Get())->m_Text.Edit(n);
                for (uint32_t i = 0; i < n; ++i)
                    texts[i] = XString("../../../../etc/passwd");
            }
            if (cls == &NetStoredFloatMessageArray::sClass)
                static_cast<NetStoredFloatMessageArray*>(batch.Get())->m_Value1.Edit(n);
            if (cls == &NetStoredTwoFloatMessageArray::sClass) {
                static_cast<NetStoredTwoFloatMessageArray*>(batch.Get())->m_Value1.Edit(n);
                static_cast<NetStoredTwoFloatMessageArray*>(batch.Get())->m_Value2.Edit(n);
            }
            Send(bob, batch.Get());
            ++batches;
            PumpOnce();
        }
    }
    ZefPtr<Player> bobOnHost(m_Service->GetPlayers()->FindByNick("bob"));
    ASSERT_TRUE(PumpUntil([&] { return m_Noter->Count("Net.ClientDisconnected") == 1; })) << log.Text();
    EXPECT_TRUE(m_Service->IsPeerCutOff(bobOnHost.Get()));
    EXPECT_EQ(m_Service->GetRefusedCount(), ZNNetGameService::kPeerRefusalLimit + 1);
    EXPECT_NE(log.Text().find("cutting off 'bob'"), std::string::npos);
    // The one message every machine may send as text was taken; out of bob's turn it never runs.
    for (uint32_t t = 0; t <= 100; t += 10)
        (void)m_Store->Update(t);
    EXPECT_EQ(Pending(), 0u);
    EXPECT_EQ(m_Noter->Count(kHonestInput), 0u);
    EXPECT_EQ(m_Noter->Count("GameLogic.ReplayRound"), 0u);
    EXPECT_EQ(m_Noter->Count("FE.SetLevel"), 0u);
    // Three players, three alliances: the game goes on.
    EXPECT_FALSE(m_Service->IsAborted());
    EXPECT_TRUE(m_Service->IsGameRunning());
    EXPECT_GT(batches, 60u);
}

// A flood of junk from bob while carol and dave send their input: every batch of theirs arrives,
// in its order, within a bounded number of passes; bob is cut off.
TEST_F(NetHostilePeerTest, AJunkFloodFromOneGuestHoldsBackNoOtherGuest)
{
    StartGameOfFour();
    ASSERT_FALSE(HasFailure());
    ReplayMessageStoreService::DeclareInput(Id(kHonestInput), ReplayMessageStoreService::kString);
    Guest& bob = GuestNamed("bob");
    Guest* honest[] = {&GuestNamed("carol"), &GuestNamed("dave")};
    constexpr uint32_t kJunk = 100000;
    constexpr uint32_t kBatches = 1000;
    constexpr uint32_t kRounds = 100;
    HostileLogCapture log;
    uint32_t junkSent = 0;
    uint32_t state = 12345;
    uint8_t junk[16];
    for (uint32_t round = 0; round < kRounds; ++round) {
        for (uint32_t i = 0; i < kJunk / kRounds && bob.Own->IsState(XOnlineObject::kStateOpen); ++i, ++junkSent) {
            state = state * 1664525u + 1013904223u;
            const uint32_t length = 1 + state % sizeof junk;
            for (uint32_t b = 0; b < length; ++b)
                junk[b] = uint8_t(state >> (b % 4 * 8)) ^ uint8_t(b * 37);
            bob.Own->SendToOwner(bob.Sim.Get(), junk, length);
        }
        for (Guest* guest : honest)
            for (uint32_t i = 0; i < kBatches / kRounds; ++i) {
                const uint32_t sequence = round * (kBatches / kRounds) + i;
                auto batch = Make<NetStoredStringMessageArray>();
                batch->m_Msg.Edit(1)[0] = Id(kHonestInput);
                // Carol's input is due in the first second, dave's in the second.
                batch->m_Time.Edit(1)[0] = (guest->Nick == "carol" ? 10u : 1010u) + sequence / 100u * 10u;
                batch->m_Text.Edit(1)[0] = XString((guest->Nick + " " + std::to_string(sequence)).c_str());
                Send(*guest, batch.Get());
            }
        PumpOnce();
    }
    int passes = 0;
    const bool arrived = PumpUntil(
        [&] {
            ++passes;
            return Pending() == 2 * kBatches;
        },
        500);
    ASSERT_TRUE(arrived) << Pending() << " of " << 2 * kBatches;
    EXPECT_LE(passes, 500);
    // Bob was cut off for his junk, without a line for each packet.
    EXPECT_TRUE(m_Service->IsPeerCutOff(m_Service->GetPlayers()->FindByNick("bob")));
    EXPECT_LT(log.Text().size(), 20000u);
    EXPECT_GT(junkSent, ZNNetGameService::kPeerRefusalLimit);
    // Each player's input runs in that player's turn, in the order it was sent.
    ASSERT_EQ(ZNSetDataInt("CurrentTeamIndex", 2), S_OK);
    for (uint32_t t = 10; t <= 1000; t += 10)
        (void)m_Store->Update(t);
    ASSERT_EQ(ZNSetDataInt("CurrentTeamIndex", 3), S_OK);
    for (uint32_t t = 1010; t <= 2000; t += 10)
        (void)m_Store->Update(t);
    std::vector<std::string> expected;
    for (const char* nick : {"carol", "dave"})
        for (uint32_t i = 0; i < kBatches; ++i)
            expected.push_back(std::string(nick) + " " + std::to_string(i));
    std::vector<std::string> heard;
    for (size_t i = 0; i < m_Noter->m_Heard.size(); ++i)
        if (m_Noter->m_Heard[i] == kHonestInput)
            heard.push_back(m_Noter->m_Texts[i]);
    EXPECT_EQ(heard, expected);
    EXPECT_FALSE(m_Service->IsAborted());
}

} // namespace

// A player linked to the game leaves by its link closing: a LAN leave datagram for it, even from
// its own address, is not taken; once its link is gone, its leave is.
TEST_F(NetHostilePeerTest, ALeaveDatagramForALinkedPlayerIsNotTaken)
{
    StartGameOfFour();
    ASSERT_FALSE(HasFailure());
    AddValue("GS.Login.Nick", "alice");
    AddValue("GS.CurrentRoomName", "alice");
    AddValue("Game.HostIsLocal", int32_t(1));
    AddValue("Game.Scope", int32_t(1));
    AddValue("Game.NumPlayers", uint32_t(4));
    AddValue("GameOver.RoundNumber", uint32_t(0));
    AddValue("Game.hostname", "alice");
    ZefPtr<GSNetworkGameList> games = Make<GSNetworkGameList>();
    AddValue("GS.GameList", static_cast<XContainer*>(games.Get()));
    MessageNoter* left = Noter({"GS.ExistingPlayerLeft"});
    ZefPtr<PlayerDetectionService> detection = Make<PlayerDetectionService>();
    ASSERT_NE(m_Tasks->AddTask(detection.Get()), kNoTask);
    ZefPtr<XUdpPacketPort> peer(XUdpPacketPort::Create());
    ZefPtr<XIp4Address> lobby(XIp4Address::Create());
    ASSERT_EQ(lobby->SetString(("127.0.0.1:" + std::to_string(m_Port)).c_str()), S_OK);
    const auto leave = [&](const char* nick) {
        std::string message;
        AppendKeyInt(&message, kLobbyTagKey, PlayerDetectionService::kLeaveRoom);
        AppendKeyValue(&message, "room", "alice");
        AppendKeyValue(&message, "nick", nick);
        ASSERT_EQ(peer->Send(message.c_str(), uint32_t(message.size() + 1), lobby.Get()), S_OK);
        for (int idle = 0; idle < 30;) {
            idle = detection->ReceiveOne() ? 0 : idle + 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    leave("carol");
    EXPECT_EQ(left->Count("GS.ExistingPlayerLeft"), 0u);
    EXPECT_TRUE(m_Service->IsPlayerConnected("carol"));
    // Dave's machine goes; then a word of his leaving counts.
    GuestNamed("dave").Client->Close();
    ASSERT_TRUE(PumpUntil([&] { return !m_Service->IsPlayerConnected("dave"); }));
    leave("dave");
    EXPECT_EQ(left->Count("GS.ExistingPlayerLeft"), 1u);
    m_Tasks->RemoveTask(detection->GetTaskId());
}

// A client of another session on the same link (another game on this machine, a stray process)
// opens its channel in the game's group: it is no player of the lobby's game, so it is not taken
// up, while the game's own guests link as ever.
TEST_F(NetHostilePeerTest, AChannelOfNoLobbyPlayerIsNotTakenUp)
{
    InfoLogCapture log;
    ASSERT_TRUE(PumpUntil([&] { return std::string(m_Service->GetStateName()) == "WaitForBegin"; }));
    StartGuest("eve");
    for (const char* nick : {"bob", "carol"})
        StartGuest(nick);
    ASSERT_TRUE(PumpUntil([&] {
        return m_Service->IsPlayerConnected("bob") && m_Service->IsPlayerConnected("carol") &&
               log.Text().find("'eve', who is no player of this game") != std::string::npos;
    })) << log.Text();
    EXPECT_EQ(m_Service->GetPlayers()->FindByNick("eve"), nullptr);
    EXPECT_FALSE(m_Service->IsPlayerConnected("eve"));
}
