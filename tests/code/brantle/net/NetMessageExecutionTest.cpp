// Net messages received from another machine are carried out here: input batches into the replay
// store at their rounded times, the service's messages to the network game service, the host's
// set-up into the data values, chat lines as "Chat.Message", lobby messages to the game browser.
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/net/NetMessageSenders.h"
#include "code/brantle/net/NetService.h"
#include "code/brantle/net/ReplayMessageStoreService.h"
#include "code/brantle/net/lobby/GameBrowser.h"
#include "code/brantle/net/lobby/PlayerDetectionMessage.h"
#include "code/brantle/net/messages/ChatNetMessages.h"
#include "code/brantle/net/messages/ClientMsg.h"
#include "code/brantle/net/messages/GameStateValidationMsg.h"
#include "code/brantle/net/messages/LobbyNetMessages.h"
#include "code/brantle/net/messages/NetMessageCatalogue.h"
#include "code/brantle/net/messages/NetStoredMessageArray.h"
#include "code/brantle/net/records/Player.h"
#include "code/brantle/net/stream/NetStream.h"
#include "engine/runtime/math/ZefRandom.h"
#include "tests/code/brantle/data/access/GameDataFixture.h"
#include "tests/support/InfoLogCapture.h"
#include "tests/support/KernelTestTasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Carries out net messages as if another machine had sent them and compares what they change. The
// first fixture runs a task manager with a message registry, a listener that notes posted messages
// and the replay store; doubles for the net service, game browser and network log note the calls
// they get. Its tests call Execute directly, to see what a message does. The second fixture adds
// three named players and goes through ZNExecutePeerNetMessage, to see which sender and phase are
// accepted. Effects reach the tests as text, so a check compares what was noted and in which
// order.
const char* const kExecNames[] = {
    "Test.Int", "Chat.Message", "FE.SetLevel", "FE.RevertScheme", "Net.BeginGame", "GameLogic.GameLoadComplete",
    nullptr};

// Notes each registered message it hears as "name:values@time".
class ExecListener : public Service
{
    // Declares the class object behind ExecListener::sClass, through which SetUp creates the
    // listener; ZEF_IMPLEMENT_CLASS at the end of the file is its counterpart.
    ZEF_DECLARE_CLASS(ExecListener, Service, "{3f0b1e52-8d7a-4c61-9e2b-5a4c7d3e1f02}")
public:
    // The listener has no work of its own in a pass; it acts on messages alone.
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    ZefResult HandleMessage(TaskMessage* message) override
    {
        const uint16_t id = message->GetId();
        // Only ids with the registered bit are looked up by name. Other messages go straight to
        // the base class and leave no note.
        if ((id & kMsgRegisteredBit) != 0) {
            const char* name = nullptr;
            EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::Get()->GetMessageName(id, &name)));
            std::string line = name != nullptr ? name : "?";
            // The casts below are unchecked: the name alone decides which message class is
            // assumed, so a name must keep being posted with the class read here.
            if (line == "Test.Int")
                line += ":" + std::to_string(static_cast<IntMessage*>(message)->GetValue());
            // The pointer value is read as the characters of the level's name and copied into the
            // line at once, so the note does not depend on how long they live.
            if (line == "FE.SetLevel")
                line +=
                    ":" + std::string(reinterpret_cast<const char*>(static_cast<PointerMessage*>(message)->GetValue()));
            if (line == "Chat.Message") {
                // Number is the kind of line, and the texts are the source, the destination and
                // the content: a direct line reads "1,bob,ann,psst".
                const auto* chat = static_cast<PlayerDetectionMessage*>(message);
                line += ":" + std::to_string(chat->Number) + "," + chat->Texts[0] + "," + chat->Texts[1] + "," +
                        chat->Texts[2];
            }
            // The time is the task manager's clock when the message is handled, which lets a test
            // tell a held message from one dispatched at once.
            m_Heard.push_back(line + "@" + std::to_string(ZefGetTaskManager()->GetCurrentTime()));
        }
        return Service::HandleMessage(message);
    }
    std::vector<std::string> m_Heard;
    // One holder for each registered interest. TearDown clears them before the tasks are removed.
    std::vector<MessageInterestHolder> m_Interests;
};

// A stand-in service that lets its one peer send everything: these tests are about what each
// message does; who may send what is tested against the real service (NetHostilePeerTest).
class ExecNet final : public NetService
{
public:
    bool IsHostPlayer(const Player*) override { return true; }
    bool IsPlayerInTurn(const Player*) override { return true; }
    bool IsPlayerAt(uint32_t, const Player*) override { return true; }
    bool IsGameStarted() override { return m_Started; }
    bool m_Started = false;
    bool IsCurrentTeamLocal() override { return true; }
    bool IsStalled() override { return false; }
    void Pump(uint32_t) override {}
    // The time is noted as a signed number, so the unsigned 0xFFFFFFFE in a message shows up as
    // -2.
    void SetLeadTime(int32_t time) override { m_Heard += "lead " + std::to_string(time) + ";"; }
    // Keeps the message in a holder so that a test can compare it by pointer with the one it
    // executed.
    bool QueueValidation(GameStateValidationMsg* message, Player*) override
    {
        m_Validations.emplace_back(message);
        return true;
    }
    void PlayerGone(uint32_t index) override { m_Heard += "gone " + std::to_string(index) + ";"; }
    void ReplayRound(const char* reason) override { m_Heard += std::string("replay ") + reason + ";"; }
    std::string m_Heard;
    std::vector<ZefPtr<GameStateValidationMsg>> m_Validations;
};

// Making one is enough for messages to find it: the lobby test gets S_FALSE before a browser
// exists and S_OK afterwards. Lobby messages are noted by class name, in order of arrival.
class ExecBrowser final : public GameBrowser
{
public:
    void OnMatchWon(int32_t) override {}
    void OnRoundWon(int32_t) override {}
    void OnRoundDrawn() override {}
    void OnGameQuit() override {}
    bool IsDisconnectedPlayer(const char*) override { return false; }
    ZefResult HandleLobbyMessage(XContainer* message) override
    {
        m_Heard += std::string(message->GetClass()->GetName()) + ";";
        return S_OK;
    }
    void ShowRandomConstructNotice(const char* level) override { m_Heard += std::string("notice ") + level + ";"; }
    std::string m_Heard;
};

// Collects the network log as one string while it lives and sets the log to null at the end, so
// only one may exist at a time. Plain lines end in a newline; typed ones add their text without
// the value or a newline.
class ExecNetLog final : public ZNNetworkLog
{
public:
    ExecNetLog() { ZNSetNetworkLog(this); }
    ~ExecNetLog() { ZNSetNetworkLog(nullptr); }
    void WriteLogLine(const char*, int32_t, const char* text, bool) override { m_Lines += std::string(text) + "\n"; }
    void Log(const char*, int32_t, const char* text) override { m_Lines += std::string(text) + "\n"; }
    void LogUnsigned(const char*, int32_t, const char* text, uint32_t, bool) override { m_Lines += text; }
    void LogInt(const char*, int32_t, const char* text, int32_t, bool) override { m_Lines += text; }
    void LogFloat(const char*, int32_t, const char* text, float, bool) override { m_Lines += text; }
    void LogVector(const char*, int32_t, const char* text, const XVector3&, bool) override { m_Lines += text; }
    void LogString(const char*, int32_t, const char* text, const char*, bool) override { m_Lines += text; }
    std::string m_Lines;
};

// Creates the object through its class object. Message must declare its own sClass: with an
// inherited one the base class would be created and the cast would be wrong.
template <class Message> ZefPtr<Message> NewMessage()
{
    return ZefPtr<Message>(static_cast<Message*>(Message::sClass.CreateInstance()));
}

// Builds the receiving side: registry, listener, replay store and a sender called bob. No net
// service or browser is made here, so a test can check a message both without one and with one.
class NetMessageExecutionTest : public GameDataFixture
{
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        m_Registry = static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance());
        m_Kernel.m_Manager->AddTask(m_Registry.Get());
        // The names have to be registered before Id can turn them into numbers, which the interest
        // loop below relies on.
        ASSERT_TRUE(ZefSucceeded(m_Registry->RegisterMessages(kExecNames)));
        m_Listener = static_cast<ExecListener*>(ExecListener::sClass.CreateInstance());
        m_Kernel.m_Manager->AddTask(m_Listener.Get());
        // The null at the end of kExecNames stops the loop.
        for (int i = 0; kExecNames[i] != nullptr; ++i) {
            const uint16_t id = Id(kExecNames[i]);
            // The holder is put in the list first so that RegisterInterest can fill it where it
            // will stay owned by the listener.
            m_Listener->m_Interests.emplace_back();
            ASSERT_TRUE(
                ZefSucceeded(m_Registry->RegisterInterest(m_Listener.Get(), &id, &m_Listener->m_Interests.back())));
        }
        m_Store = static_cast<ReplayMessageStoreService*>(ReplayMessageStoreService::sClass.CreateInstance());
        m_Kernel.m_Manager->AddTask(m_Store.Get());
        m_Sender = NewMessage<Player>();
        m_Sender->m_Nick = "bob";
        m_Sender->m_IpAddress = "10.0.0.7";
        // Declared inputs are static and outlive the store, so they are dropped before a test as
        // well as after it; otherwise one test's declarations would reach the next.
        ReplayMessageStoreService::ForgetDeclaredInput();
    }
    void TearDown() override
    {
        ReplayMessageStoreService::ForgetDeclaredInput();
        // The interests are let go while the registry and the listener are still tasks of the
        // manager.
        m_Listener->m_Interests.clear();
        m_Kernel.m_Manager->RemoveAllTasks();
        GameDataFixture::TearDown();
    }
    uint16_t Id(const char* name)
    {
        // Starts at -1, so a name that is not found fails the check and comes back as 0xFFFF if
        // the lookup leaves it alone.
        int16_t id = -1;
        EXPECT_TRUE(ZefSucceeded(m_Registry->FindMessage(name, &id))) << name;
        return uint16_t(id);
    }
    // Not part of SetUp, because one test needs a machine without these values. A set-up is
    // compared with them: seed 5, level "Hill", scheme "Standard".
    void AddSetUpValues()
    {
        ASSERT_EQ(m_Manager->AddResource(XString("ZND.Level.Seed"), int32_t(5), kMatchSection, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("ZND.Level.Current"), "Hill", kMatchSection, 0), S_OK);
        AddRecord<SchemeData>("GM.SchemeData");
        XContainer* stored = nullptr;
        // The record is looked up again because a set-up changes what the manager holds, and the
        // tests read the turn time from there.
        ASSERT_EQ(ZNGetDataContainer("GM.SchemeData", &stored), S_OK);
        m_Scheme = static_cast<SchemeData*>(stored); // the manager's own record
        m_Scheme->m_Name = "Standard";
    }
    std::vector<std::string> Heard() const { return m_Listener->m_Heard; }

    KernelFixtureBase m_Kernel;
    ZefPtr<MessageRegistrationService> m_Registry;
    ZefPtr<ExecListener> m_Listener;
    ZefPtr<ReplayMessageStoreService> m_Store;
    ZefPtr<Player> m_Sender;
    // Not owned. A Reset of the data manager ends its use, so AddSetUpValues has to run again
    // before it is read.
    SchemeData* m_Scheme = nullptr;
};

TEST_F(NetMessageExecutionTest, AnIntBatchIsDispatchedAtItsRoundedTimesInItsOrder)
{
    ZefPtr<NetStoredIntMessageArray> batch = NewMessage<NetStoredIntMessageArray>();
    uint32_t* ids = batch->m_Msg.Edit(2);
    ids[0] = ids[1] = Id("Test.Int");
    uint32_t* times = batch->m_Time.Edit(2);
    // Time 15 is rounded up to 20 and 20 stays, so both messages fall due together and keep the
    // batch's order: nothing at 10, then 7 before 8 at 20.
    times[0] = 15;
    times[1] = 20;
    int32_t* values = batch->m_Value1.Edit(2);
    values[0] = 7;
    values[1] = 8;
    ExecNet net;
    // The id is declared for the int kind, the queue whose count is checked below.
    ReplayMessageStoreService::DeclareInput(Id("Test.Int"), ReplayMessageStoreService::kInt);
    EXPECT_EQ(batch->Execute(m_Sender.Get()), S_OK);
    EXPECT_EQ(m_Store->GetPendingCount(ReplayMessageStoreService::kInt), 2u);
    m_Kernel.Pass(10);
    EXPECT_TRUE(Heard().empty());
    m_Kernel.Pass(20);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Test.Int:7@20", "Test.Int:8@20"}));
}

TEST_F(NetMessageExecutionTest, EachBatchKindGoesToItsOwnQueueAsFarAsItsArraysAgree)
{
    struct Case
    {
        ZefPtr<NetStoredMessageArray> Batch;
        ReplayMessageStoreService::Kind Kind;
    };
    std::vector<Case> cases;
    // A plain batch has no values, so its two ids and two times give two messages.
    cases.push_back(
        {ZefPtr<NetStoredMessageArray>(NewMessage<NetStoredMessageArray>()), ReplayMessageStoreService::kPlain});
    auto text = NewMessage<NetStoredStringMessageArray>();
    text->m_Text.Edit(1)[0] = "Fire"; // one text for two ids: one message
    cases.push_back({ZefPtr<NetStoredMessageArray>(text.Get()), ReplayMessageStoreService::kString});
    auto twoInt = NewMessage<NetStoredTwoIntMessageArray>();
    // Two first values but one second value: only the first message is complete.
    twoInt->m_Value1.Edit(2);
    twoInt->m_Value2.Edit(1);
    cases.push_back({ZefPtr<NetStoredMessageArray>(twoInt.Get()), ReplayMessageStoreService::kTwoInt});
    auto one = NewMessage<NetStoredFloatMessageArray>();
    one->m_Value1.Edit(2);
    cases.push_back({ZefPtr<NetStoredMessageArray>(one.Get()), ReplayMessageStoreService::kFloat});
    auto two = NewMessage<NetStoredTwoFloatMessageArray>();
    two->m_Value1.Edit(2);
    // no second values at all: nothing to take
    cases.push_back({ZefPtr<NetStoredMessageArray>(two.Get()), ReplayMessageStoreService::kTwoFloat});
    // The count is the length of the shortest array. With two ids and two times throughout, the
    // value arrays decide: none needed gives 2, one text 1, lengths 2 and 1 give 1, one array of 2
    // gives 2, lengths 2 and 0 give 0.
    const size_t expected[] = {2, 1, 1, 2, 0};
    // The same id is declared once for each kind in the table, so one registered name serves the
    // five batches.
    for (const Case& c : cases)
        ReplayMessageStoreService::DeclareInput(Id("Test.Int"), c.Kind);
    for (size_t i = 0; i < cases.size(); ++i) {
        uint32_t* ids = cases[i].Batch->m_Msg.Edit(2);
        ids[0] = ids[1] = Id("Test.Int");
        uint32_t* times = cases[i].Batch->m_Time.Edit(2);
        times[0] = times[1] = 33;
        EXPECT_EQ(cases[i].Batch->Execute(m_Sender.Get()), S_OK);
        // No two cases share a kind, so a count is not mixed with what an earlier case queued.
        EXPECT_EQ(m_Store->GetPendingCount(cases[i].Kind), expected[i]) << i;
    }
}

TEST_F(NetMessageExecutionTest, ServiceMessagesReachTheNetworkGameServiceOnlyWhileOneRuns)
{
    auto sync = NewMessage<ClientTimeSyncMsg>();
    sync->m_DispatchTime = 0xFFFFFFFEu; // the mark -2
    auto surrender = NewMessage<ClientSurrenderMsg>();
    // The index goes to the service unchanged, although it is far beyond the number of players.
    surrender->m_SurrenderingPlayerIndex = 4000000000u; // the service checks the index
    auto replay = NewMessage<ClientReplayRoundMsg>();
    replay->m_Reason = "Net.Error.TurnEndValFailed";
    auto validation = NewMessage<GameStateValidationMsg>();
    const std::vector<BaseNetMsg*> messages = {sync.Get(), surrender.Get(), replay.Get(), validation.Get()};
    for (BaseNetMsg* message : messages)
        EXPECT_EQ(message->Execute(m_Sender.Get()), S_OK); // no service: nothing to reach
    // From here on a service exists, and the same four messages are executed again; constructing
    // it is enough for them to find it.
    ExecNet net;
    net.m_Started = true;
    for (BaseNetMsg* message : messages)
        EXPECT_EQ(message->Execute(m_Sender.Get()), S_OK);
    // The notes come in the order of execution. The validation leaves no text, since this service
    // stores it in its own list.
    EXPECT_EQ(net.m_Heard, "lead -2;gone 4000000000;replay Net.Error.TurnEndValFailed;");
    ASSERT_EQ(net.m_Validations.size(), 1u);
    EXPECT_EQ(net.m_Validations[0].Get(), validation.Get());
}

TEST_F(NetMessageExecutionTest, AGameLoadedMarksItsSenderAndTheStartPostsTheBeginning)
{
    auto loaded = NewMessage<ClientGameLoadCompleteMsg>();
    EXPECT_EQ(loaded->Execute(m_Sender.Get()), S_OK);
    EXPECT_TRUE(m_Sender->m_GameLoaded);
    // Without a sender there is no player to mark, and the result says so.
    EXPECT_EQ(loaded->Execute(nullptr), S_FALSE);
    ExecNet net;
    EXPECT_EQ(NewMessage<GameStartMsg>()->Execute(m_Sender.Get()), S_OK);
    // The message is heard at time 0, with no pass run in between: it is posted at once and not
    // queued.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Net.BeginGame@0"}));
}

// A peer that says its game loaded again and again leaves a handful of lines in the log, the
// first for its loading and the later ones with the count, not one line a message.
TEST_F(NetMessageExecutionTest, AGameLoadedFloodIsLoggedOnceWithACount)
{
    auto loaded = NewMessage<ClientGameLoadCompleteMsg>();
    InfoLogCapture log;
    constexpr int kFlood = 100000;
    // The same player sends throughout, so whatever count the log line shows belongs to this one
    // sender.
    for (int i = 0; i < kFlood; ++i)
        EXPECT_EQ(loaded->Execute(m_Sender.Get()), S_OK);
    const std::string text = log.Text();
    size_t lines = 0, first = 0;
    // Walks through the occurrences by searching again one character after the last hit; npos ends
    // the walk.
    for (size_t at = text.find("Game Loaded on remote machine"); at != std::string::npos;
         at = text.find("Game Loaded on remote machine", at + 1)) {
        ++lines;
        // The compared text is 31 characters long, colon and space included. It picks out the
        // first form of the line from the later ones, which carry a count.
        first += text.compare(at, 31, "Game Loaded on remote machine: ") == 0;
    }
    EXPECT_EQ(first, 1u);
    EXPECT_GE(lines, 2u);
    // That pattern makes 1 + 5 = 6 lines at the most, within the bound of 8.
    EXPECT_LE(lines, 8u); // the first, then at most the 10th, ..., 100,000th repeat
    EXPECT_NE(text.find(" times so far"), std::string::npos);
    EXPECT_LT(text.size(), 2000u);
}

TEST_F(NetMessageExecutionTest, TheHostsSetUpChangesOnlyWhatDiffers)
{
    struct Case
    {
        // Zero for a seed and an empty name for the level or scheme mean "leave as it is", as the
        // second case shows.
        uint32_t LevelSeed;
        const char* Level;
        uint32_t LogicalSeed;
        const char* SchemeName; // null: no scheme in the message
        int32_t SeedAfter;
        std::vector<std::string> Heard;
        std::string Browser;
        std::string NetLog;
        int32_t TurnTimeAfter;
    };
    // The first case repeats what is held and the second gives nothing, so neither posts a message
    // or logs a line. The third differs throughout: seed 5 becomes 9, "Hill" becomes "Valley", and
    // the scheme's turn time goes from 30000 to 45000.
    const Case cases[] = {
        {5, "Hill", 0, nullptr, 5, {}, "", "", 30000},
        {0, "", 0, "", 5, {}, "", "", 30000},
        {9,
         "Valley",
         1234,
         "Pro",
         9,
         {"FE.SetLevel:Valley@0", "FE.RevertScheme@0"},
         "notice Valley;",
         "Level seed set to 9\nLogical seed set to 1234\n",
         45000},
        {5, "hill", 0, nullptr, 5, {"FE.SetLevel:hill@0"}, "notice hill;", "", 30000}, // names compare exactly
    };
    for (const Case& c : cases) {
        // Each case starts from the same stored values. The reset drops the records, so they are
        // added again and m_Scheme is fetched anew.
        ASSERT_EQ(m_Manager->Reset(), S_OK);
        AddSetUpValues();
        m_Listener->m_Heard.clear();
        ExecNet net;
        ExecBrowser browser;
        ExecNetLog log;
        // A known starting state, so that the draw after Execute shows whether the message seeded
        // the logic generator.
        ZefLogicRandomSeed(77);
        auto setUp = NewMessage<GameDataSetupMsg>();
        setUp->m_LevelSeed = c.LevelSeed;
        setUp->m_LevelName = c.Level;
        setUp->m_LogicalSeed = c.LogicalSeed;
        if (c.SchemeName != nullptr) {
            ZefPtr<SchemeData> scheme = NewMessage<SchemeData>();
            scheme->m_Name = c.SchemeName;
            // Differs from the 30000 of an untouched scheme record, so the stored turn time shows
            // whether the scheme was copied.
            scheme->m_TurnTime = 45000;
            setUp->m_SchemeData.Set(scheme.Get());
        }
        EXPECT_EQ(setUp->Execute(m_Sender.Get()), S_OK);
        EXPECT_EQ(ZNDataIntOr("ZND.Level.Seed", -1), c.SeedAfter) << c.Level;
        EXPECT_EQ(Heard(), c.Heard) << c.Level;
        EXPECT_EQ(browser.m_Heard, c.Browser) << c.Level;
        EXPECT_EQ(log.m_Lines, c.NetLog) << c.Level;
        EXPECT_EQ(m_Scheme->m_TurnTime, c.TurnTimeAfter) << c.Level;
        // One draw is taken and compared with the first draw from the expected seed: 1234 in the
        // third case, 77 in the others. A match also means that Execute used up no draw of its
        // own.
        const uint32_t drawn = ZefLogicRandom();
        ZefLogicRandomSeed(c.LogicalSeed != 0 ? c.LogicalSeed : 77);
        EXPECT_EQ(drawn, ZefLogicRandom()) << "the logic generator is seeded only by a non-zero seed";
    }
}

// The Grib movement switches change the match: a guest plays by the host's, which its set-up
// carries, until the network game ends; a set-up that carries none (the lobby's) leaves them.
TEST_F(NetMessageExecutionTest, TheHostsGribMovementSwitchesHoldOnTheGuest)
{
    ExecNet net;
    AppData* data = GetAppData();
    // The guest's own choice is on, off, off. It is the opposite of the host's in all three, so
    // each switch shows whether it was taken.
    data->AltJump = true;
    data->Jump2 = false;
    data->CliffStop = false;
    // This set-up leaves m_GribMovement as created, without the bit that says switches are given,
    // so the guest's stay.
    auto lobbySetUp = NewMessage<GameDataSetupMsg>();
    EXPECT_EQ(lobbySetUp->Execute(m_Sender.Get()), S_OK);
    EXPECT_TRUE(data->AltJump);
    auto hostSetUp = NewMessage<GameDataSetupMsg>();
    // The alternative jump has no bit here, and with the "given" bit set that means off, not
    // unchanged.
    hostSetUp->m_GribMovement =
        AppData::kGribMovementGiven | AppData::kGribMovementJump2 | AppData::kGribMovementCliffStop;
    EXPECT_EQ(hostSetUp->Execute(m_Sender.Get()), S_OK);
    EXPECT_FALSE(data->AltJump);
    EXPECT_TRUE(data->Jump2);
    EXPECT_TRUE(data->CliffStop);
    EXPECT_EQ(data->GetGribMovementBits(), hostSetUp->m_GribMovement) << "the host's bits are the guest's now";
    // A second set-up (the next round) is taken too; the guest's own come back when the game ends.
    hostSetUp->m_GribMovement = AppData::kGribMovementGiven;
    EXPECT_EQ(hostSetUp->Execute(m_Sender.Get()), S_OK);
    EXPECT_FALSE(data->Jump2);
    // The values that return are those from before the first set-up. Had the second one saved
    // afresh, AltJump would come back false, since the host had already switched it off.
    data->RestoreOwnGribMovement();
    EXPECT_TRUE(data->AltJump);
    EXPECT_FALSE(data->Jump2);
    EXPECT_FALSE(data->CliffStop);
    data->RestoreOwnGribMovement(); // once only
    EXPECT_TRUE(data->AltJump);
    // Releases the shared record that GetAppData handed out, as this test has changed its
    // switches.
    ZNReleaseAppData();
}

TEST_F(NetMessageExecutionTest, ASetUpWithoutTheLevelValuesSetsNothing)
{
    // AddSetUpValues is deliberately not called, so the seed, level and scheme that the message
    // would change are absent. The result is still S_OK, with nothing logged or posted.
    ExecNet net;
    ExecNetLog log;
    auto setUp = NewMessage<GameDataSetupMsg>();
    setUp->m_LevelSeed = 9;
    ZefPtr<SchemeData> scheme = NewMessage<SchemeData>();
    scheme->m_Name = "Pro";
    setUp->m_SchemeData.Set(scheme.Get());
    EXPECT_EQ(setUp->Execute(m_Sender.Get()), S_OK);
    EXPECT_EQ(log.m_Lines, "");
    EXPECT_TRUE(Heard().empty()) << "no scheme to revert to";
}

TEST_F(NetMessageExecutionTest, ChatLinesArePostedWithTheirKindAndAnAllianceLineIsIgnored)
{
    auto global = NewMessage<GlobalChat>();
    auto anonymous = NewMessage<GlobalAnonChat>();
    auto action = NewMessage<GlobalActionChat>();
    // The three classes share GlobalChat's fields and get the same text, so the kind number in the
    // result comes from the class alone: 0, 3 and 4.
    for (GlobalChat* line : std::vector<GlobalChat*>{global.Get(), anonymous.Get(), action.Get()}) {
        line->m_SourceClient = "bob";
        line->m_Content = "hi";
        EXPECT_EQ(line->Execute(m_Sender.Get()), S_OK);
    }
    auto direct = NewMessage<PlayerChat>();
    direct->m_SourceClient = "bob";
    // Only the direct line has a destination; in the others that place stays empty, which gives
    // the two commas in "bob,,hi".
    direct->m_DestClient = "ann";
    direct->m_Content = "psst";
    EXPECT_EQ(direct->Execute(m_Sender.Get()), S_OK);
    auto alliance = NewMessage<AllianceChat>();
    alliance->m_Content = "team";
    // An alliance line reports success, yet adds nothing to the list compared below.
    EXPECT_EQ(alliance->Execute(m_Sender.Get()), S_OK);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Chat.Message:0,bob,,hi@0", "Chat.Message:3,bob,,hi@0",
                                                 "Chat.Message:4,bob,,hi@0", "Chat.Message:1,bob,ann,psst@0"}));
}

TEST_F(NetMessageExecutionTest, LobbyMessagesGoToTheGameBrowserOrAreDropped)
{
    auto team = NewMessage<TeamMessage>();
    auto player = NewMessage<PlayerMessage>();
    auto welcome = NewMessage<BrowserWelcomeMessage>();
    auto ready = NewMessage<BrowserReadyStateMessage>();
    const std::vector<BaseNetMsg*> messages = {team.Get(), player.Get(), welcome.Get(), ready.Get()};
    // With no browser alive the messages are dropped, and S_FALSE tells the caller so.
    for (BaseNetMsg* message : messages)
        EXPECT_EQ(message->Execute(m_Sender.Get()), S_FALSE);
    ExecBrowser browser;
    for (BaseNetMsg* message : messages)
        EXPECT_EQ(message->Execute(m_Sender.Get()), S_OK);
    EXPECT_EQ(browser.m_Heard, "TeamMessage;PlayerMessage;BrowserWelcomeMessage;BrowserReadyStateMessage;");
}

// Whatever a peer's bytes read as, carrying it out stays inside the message and the data values.
TEST_F(NetMessageExecutionTest, HostileBytesReadAsMessagesAreCarriedOutSafely)
{
    // The stored values are needed so that a set-up which reads correctly has something to compare
    // with and change.
    AddSetUpValues();
    ExecNet net;
    ExecBrowser browser;
    NetStream stream;
    // The stream needs the game's classes registered before it writes the two messages or reads
    // them back.
    ASSERT_EQ(ZNRegisterNetGameClasses(&stream), S_OK);
    // A set-up naming a level with bytes a text handler must take as they are, a batch whose
    // arrays disagree, and then every byte of those packets flipped in turn.
    auto setUp = NewMessage<GameDataSetupMsg>();
    // Holds printf conversions and control characters: used as a format string it would ask for
    // arguments that are not there, so it has to be handled as plain data.
    setUp->m_LevelName = "%s%n\x01\x02";
    setUp->m_LevelSeed = 0xFFFFFFFFu;
    auto batch = NewMessage<NetStoredTwoFloatMessageArray>();
    // Three ids, one time, five second values and no first values: lengths that disagree in each
    // direction.
    batch->m_Msg.Edit(3)[0] = kMsgInitialise;
    batch->m_Time.Edit(1)[0] = 0xFFFFFFFFu; // rounds over the top
    batch->m_Value2.Edit(5);
    std::vector<std::vector<uint8_t>> packets;
    for (BaseNetMsg* message : std::vector<BaseNetMsg*>{setUp.Get(), batch.Get()}) {
        ASSERT_EQ(stream.WriteToBuffer(message), S_OK);
        uint32_t length = 0;
        const uint8_t* data = stream.GetWrittenData(&length);
        // The bytes are copied because the same stream goes on to write the next message and to
        // read the altered packets.
        packets.emplace_back(data, data + length);
    }
    uint32_t executed = 0;
    for (const std::vector<uint8_t>& packet : packets) {
        // Runs one step past the end on purpose: at the last step no byte is changed and the
        // packet is read as written, so a packet of n bytes gives n + 1 rounds.
        for (size_t at = 0; at <= packet.size(); ++at) {
            std::vector<uint8_t> bytes = packet;
            if (at < bytes.size())
                bytes[at] ^= 0xA5;
            stream.SetReadPosition(bytes.data(), uint32_t(bytes.size()));
            ZefPtr<XContainer> read = stream.Read();
            // A changed byte can make the packet unreadable or turn it into some other class.
            // Those rounds are skipped, because the cast below holds for net messages alone.
            if (!read || !read->GetClass()->IsDerivedFrom(&BaseNetMsg::sClass))
                continue;
            (void)static_cast<BaseNetMsg*>(read.Get())->Execute(m_Sender.Get());
            ++executed;
        }
    }
    // The unaltered packets account for at most two, so a higher count shows that altered ones
    // were carried out as well.
    EXPECT_GT(executed, 2u);
}

// A service that knows three players: alice hosts and plays a team, carol plays a team and is in
// turn, mallory is a player of the game with no team. It notes what the messages ask of it.
class SendersNet final : public NetService
{
public:
    // A null player is refused here and in the three checks below; it stands for a sender who is
    // no player of the game.
    bool IsHostPlayer(const Player* player) override { return player != nullptr && player == m_Host; }
    bool IsPlayerInTurn(const Player* player) override { return player != nullptr && player == m_InTurn; }
    bool IsPlayerAt(uint32_t index, const Player* player) override
    {
        return player != nullptr && index < m_List.size() && m_List[index] == player;
    }
    bool IsTeamPlayer(const Player* player) override
    {
        // A team player is the host or the player in turn, so mallory, who is in the list but is
        // neither, has a place without a team.
        return player != nullptr && (player == m_Host || player == m_InTurn);
    }
    bool IsGameStarted() override { return m_Started; }
    bool IsCurrentTeamLocal() override { return false; }
    bool IsStalled() override { return false; }
    void Pump(uint32_t) override {}
    void SetLeadTime(int32_t time) override { m_Heard += "lead " + std::to_string(time) + ";"; }
    bool QueueValidation(GameStateValidationMsg*, Player* sender) override
    {
        // Notes the nick of the sender, so a test can see whom the record was credited to.
        m_Heard += std::string("record of ") + sender->m_Nick.GetText() + ";";
        return true;
    }
    void PlayerGone(uint32_t index) override { m_Heard += "gone " + std::to_string(index) + ";"; }
    void ReplayRound(const char* reason) override { m_Heard += std::string("replay ") + reason + ";"; }

    // These pointers are not owned; the fixture's own holders keep the players alive.
    const Player* m_Host = nullptr;
    const Player* m_InTurn = nullptr;
    std::vector<const Player*> m_List;
    bool m_Started = false;
    std::string m_Heard;
};

// The classes of the game's stream that no machine sends: they have no row.
const ZefClass* const kSentByNoMachine[] = {&StringNetMsg::sClass, &ClientMsg::sClass, &ClientToClientMsg::sClass,
                                            &AllianceMsg::sClass, &AllianceChat::sClass};

// Adds what is needed to judge senders: alice as host, carol in turn, mallory without a team, and
// a net service and browser that exist for the whole test. Effects turns the state into a string,
// so "changed nothing" is a plain comparison.
class NetMessageSendersTest : public NetMessageExecutionTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first: the players, the stored values and the ids used below
        // depend on its registry and data manager.
        NetMessageExecutionTest::SetUp();
        AddSetUpValues();
        for (ZefPtr<Player>* player : {&m_Alice, &m_Carol, &m_Mallory})
            *player = NewMessage<Player>();
        m_Alice->m_Nick = "alice";
        m_Carol->m_Nick = "carol";
        m_Mallory->m_Nick = "mallory";
        m_Net.m_Host = m_Alice.Get();
        m_Net.m_InTurn = m_Carol.Get();
        // The order gives the places in the game: alice 0, carol 1, mallory 2.
        m_Net.m_List = {m_Alice.Get(), m_Carol.Get(), m_Mallory.Get()};
        // The one id is declared for the six kinds, so each batch in the table can carry it and
        // reach its queue.
        for (auto kind : {ReplayMessageStoreService::kPlain, ReplayMessageStoreService::kString,
                          ReplayMessageStoreService::kInt, ReplayMessageStoreService::kTwoInt,
                          ReplayMessageStoreService::kFloat, ReplayMessageStoreService::kTwoFloat})
            ReplayMessageStoreService::DeclareInput(Id("Test.Int"), kind);
    }

    // Everything a received message could change here.
    std::string Effects()
    {
        // The queues are added up, as one more pending message of whatever kind is enough to show
        // an effect.
        size_t pending = 0;
        for (int kind = 0; kind < ReplayMessageStoreService::kKindCount; ++kind)
            pending += m_Store->GetPendingCount(ReplayMessageStoreService::Kind(kind));
        std::string heard;
        for (const std::string& line : Heard())
            heard += line + ";";
        // The bars keep the parts apart. With nothing heard or queued, seed 5 and carol not
        // loaded, the text is "|||0|5|0".
        return heard + "|" + m_Net.m_Heard + "|" + m_Browser.m_Heard + "|" + std::to_string(pending) + "|" +
               std::to_string(ZNDataIntOr("ZND.Level.Seed", -1)) + "|" + std::to_string(m_Carol->m_GameLoaded);
    }

    // Makes a batch of one message at time 40 and lets the caller fill the value arrays. They must
    // have one entry too: a missing array would leave nothing to queue, and the honest sender's
    // message would show no effect.
    template <class Batch> ZefPtr<BaseNetMsg> MakeBatch(const std::function<void(Batch*)>& values)
    {
        auto batch = NewMessage<Batch>();
        batch->m_Msg.Edit(1)[0] = Id("Test.Int");
        batch->m_Time.Edit(1)[0] = 40;
        values(batch.Get());
        return ZefPtr<BaseNetMsg>(batch.Get());
    }
    // Makes a chat line that claims to come from source. The real sender is passed separately when
    // it is executed, so the two can disagree.
    template <class Line> ZefPtr<BaseNetMsg> MakeLine(const char* source)
    {
        auto line = NewMessage<Line>();
        line->m_SourceClient = source;
        line->m_Content = "gg";
        return ZefPtr<BaseNetMsg>(line.Get());
    }

    SendersNet m_Net;
    ExecBrowser m_Browser;
    ZefPtr<Player> m_Alice, m_Carol, m_Mallory;
};

// One row of the table below: a message class, how to make one that has a visible effect, a sender
// to be accepted and one to be refused. The message is made by a function, so it is built when its
// row is reached.
struct SenderCase
{
    const ZefClass* Class;
    std::function<ZefPtr<BaseNetMsg>()> Make;
    Player* Honest;
    Player* Forged; // null: from no player of the game
};

// Each peer message from a sender its row refuses (and, for a row bound to a phase, from its honest
// sender in the other phase) is refused with a line naming the peer and changes nothing; the same
// message from its honest sender is carried out, so "nothing" is seen to be something.
TEST_F(NetMessageSendersTest, AForgedSenderOfEachRowIsRefusedAndChangesNothing)
{
    Player* alice = m_Alice.Get();
    Player* carol = m_Carol.Get();
    Player* mallory = m_Mallory.Get();
    using Int = NetStoredIntMessageArray;
    using TwoInt = NetStoredTwoIntMessageArray;
    using Float = NetStoredFloatMessageArray;
    using TwoFloat = NetStoredTwoFloatMessageArray;
    using Text = NetStoredStringMessageArray;
    // The order is free, since a case is found by its class. Carol's messages are those of the
    // player in turn, a team or a plain player; alice's are the host's. Where Forged is a named
    // player, that player is in the game but lacks the part the message needs.
    const std::vector<SenderCase> cases = {
        {&NetStoredMessageArray::sClass, [&] { return MakeBatch<NetStoredMessageArray>([](auto*) {}); }, carol,
         nullptr},
        {&Text::sClass, [&] { return MakeBatch<Text>([](Text* b) { b->m_Text.Edit(1)[0] = "Fire"; }); }, carol,
         nullptr},
        {&Int::sClass, [&] { return MakeBatch<Int>([](Int* b) { b->m_Value1.Edit(1); }); }, carol, nullptr},
        {&TwoInt::sClass,
         [&] { return MakeBatch<TwoInt>([](TwoInt* b) { b->m_Value1.Edit(1), b->m_Value2.Edit(1); }); }, carol,
         nullptr},
        {&Float::sClass, [&] { return MakeBatch<Float>([](Float* b) { b->m_Value1.Edit(1); }); }, carol, nullptr},
        {&TwoFloat::sClass,
         [&] { return MakeBatch<TwoFloat>([](TwoFloat* b) { b->m_Value1.Edit(1), b->m_Value2.Edit(1); }); }, carol,
         nullptr},
        {&ClientTimeSyncMsg::sClass,
         [&] {
             auto sync = NewMessage<ClientTimeSyncMsg>();
             // The forged sender is the host, who is not in turn: being host is not enough for
             // this message.
             sync->m_DispatchTime = 1500;
             return ZefPtr<BaseNetMsg>(sync.Get());
         },
         carol, alice},
        {&ClientGameLoadCompleteMsg::sClass,
         [&] { return ZefPtr<BaseNetMsg>(NewMessage<ClientGameLoadCompleteMsg>().Get()); }, carol, nullptr},
        {&GameDataSetupMsg::sClass,
         [&] {
             auto setUp = NewMessage<GameDataSetupMsg>();
             // Differs from the stored seed of 5, so carrying it out changes the text that Effects
             // gives.
             setUp->m_LevelSeed = 99;
             return ZefPtr<BaseNetMsg>(setUp.Get());
         },
         alice, carol},
        {&GameStartMsg::sClass, [&] { return ZefPtr<BaseNetMsg>(NewMessage<GameStartMsg>().Get()); }, alice, carol},
        {&GameStateValidationMsg::sClass,
         [&] { return ZefPtr<BaseNetMsg>(NewMessage<GameStateValidationMsg>().Get()); }, carol, mallory},
        {&ClientSurrenderMsg::sClass,
         [&] {
             auto surrender = NewMessage<ClientSurrenderMsg>();
             // Mallory holds place 2, so from that sender the same index would be giving up for
             // somebody else.
             surrender->m_SurrenderingPlayerIndex = 1; // carol's place
             return ZefPtr<BaseNetMsg>(surrender.Get());
         },
         carol, mallory},
        {&ClientReplayRoundMsg::sClass,
         [&] {
             auto replay = NewMessage<ClientReplayRoundMsg>();
             replay->m_Reason = "Net.Error.TurnEndValFailed";
             return ZefPtr<BaseNetMsg>(replay.Get());
         },
         alice, carol},
        {&GlobalChat::sClass, [&] { return MakeLine<GlobalChat>("carol"); }, carol, mallory},
        {&GlobalAnonChat::sClass, [&] { return MakeLine<GlobalAnonChat>("carol"); }, carol, mallory},
        {&GlobalActionChat::sClass, [&] { return MakeLine<GlobalActionChat>("carol"); }, carol, mallory},
        {&PlayerChat::sClass,
         [&] {
             // The line names carol as its source in both runs; sent by mallory, the name and the
             // sender disagree and it has to be refused.
             auto line = NewMessage<PlayerChat>();
             line->m_SourceClient = "carol";
             line->m_DestClient = "alice";
             line->m_Content = "psst";
             return ZefPtr<BaseNetMsg>(line.Get());
         },
         carol, mallory},
        {&TeamMessage::sClass, [&] { return ZefPtr<BaseNetMsg>(NewMessage<TeamMessage>().Get()); }, carol, nullptr},
        {&PlayerMessage::sClass, [&] { return ZefPtr<BaseNetMsg>(NewMessage<PlayerMessage>().Get()); }, carol, nullptr},
        {&BrowserWelcomeMessage::sClass, [&] { return ZefPtr<BaseNetMsg>(NewMessage<BrowserWelcomeMessage>().Get()); },
         carol, nullptr},
        {&BrowserReadyStateMessage::sClass,
         [&] { return ZefPtr<BaseNetMsg>(NewMessage<BrowserReadyStateMessage>().Get()); }, carol, nullptr},
    };

    size_t count = 0;
    const NetMessageSenderRow* rows = ZNNetMessageSenderRows(&count);
    // Together with the search by class in the loop, this makes a new row fail the test until it
    // has a case here.
    ASSERT_EQ(cases.size(), count) << "a case for every row";
    for (size_t i = 0; i < count; ++i) {
        const NetMessageSenderRow& row = rows[i];
        SCOPED_TRACE(row.Class->GetName());
        const auto c =
            std::find_if(cases.begin(), cases.end(), [&](const SenderCase& k) { return k.Class == row.Class; });
        ASSERT_NE(c, cases.end());
        const bool inMatch = row.Phase == NetPhase::kMatch;
        m_Net.m_Started = inMatch;
        ZefPtr<BaseNetMsg> message = c->Make();
        // Guards the table itself: a Make that builds another class would test the wrong row.
        ASSERT_EQ(message->GetClass(), row.Class);

        // The first refusal is the wrong sender in the right phase, so the sender alone is the
        // reason for it.
        std::vector<std::pair<Player*, bool>> refused = {{c->Forged, inMatch}};
        // A row tied to a phase is also tried with its honest sender and the phase turned round,
        // so that the phase alone is the reason.
        if (row.Phase != NetPhase::kAny)
            refused.push_back({c->Honest, !inMatch}); // the right sender at the wrong point of the game
        for (const auto& [forged, started] : refused) {
            m_Net.m_Started = started;
            InfoLogCapture log(kZefLogError);
            // Taken anew for each attempt, so the comparison covers this one call.
            const std::string before = Effects();
            EXPECT_EQ(ZNExecutePeerNetMessage(message.Get(), forged), kNetMessageRefused);
            EXPECT_EQ(Effects(), before);
            // For a TeamMessage without a player the line has to contain: Net: refused TeamMessage
            // from '(unknown)'.
            const std::string named = std::string("Net: refused ") + row.Class->GetName() + " from '" +
                                      (forged != nullptr ? forged->m_Nick.GetText() : "(unknown)") + "'";
            EXPECT_NE(log.Text().find(named), std::string::npos) << log.Text();
        }
        // The loop may have ended in the opposite phase, so the right one is set again before the
        // honest sender's turn.
        m_Net.m_Started = inMatch;
        const std::string before = Effects();
        // This is the same message object that was refused above, so what differs is the sender or
        // the phase and not the content.
        EXPECT_NE(ZNExecutePeerNetMessage(message.Get(), c->Honest), kNetMessageRefused);
        EXPECT_NE(Effects(), before) << "the honest sender's message is carried out";
    }
}

// Every message class of the game's stream either has its row or is one no machine sends, which
// is refused whoever sends it.
TEST_F(NetMessageSendersTest, EveryPeerMessageClassHasARow)
{
    NetStream stream;
    ASSERT_EQ(ZNRegisterNetGameClasses(&stream), S_OK);
    // A class may be met at more than one index of the stream; insert reports that, and the repeat
    // is skipped. Classes that are no net messages are not added, because the first half of the
    // condition already ends the test for them.
    std::set<const ZefClass*> seen;
    for (uint32_t i = 0; i < kNetGameClassCount; ++i) {
        const ZefClass* cls = stream.GetClassAt(i);
        ASSERT_NE(cls, nullptr) << i;
        if (!cls->IsDerivedFrom(&BaseNetMsg::sClass) || !seen.insert(cls).second)
            continue;
        const bool sentByNone =
            std::find(std::begin(kSentByNoMachine), std::end(kSentByNoMachine), cls) != std::end(kSentByNoMachine);
        // The two must be opposite: a class has a row, or it is in the list of those that no
        // machine sends, but not both and not neither.
        EXPECT_NE(ZNFindNetMessageSenderRow(cls) != nullptr, sentByNone) << cls->GetName();
        EXPECT_EQ(ZNIsPeerNetMessage(cls), !sentByNone) << cls->GetName();
        if (sentByNone) {
            // CreateInstance is not a const method while the stream hands out const classes, hence
            // the cast.
            ZefPtr<XContainer> made(static_cast<XContainer*>(const_cast<ZefClass*>(cls)->CreateInstance()));
            InfoLogCapture log(kZefLogError);
            // Alice is the host in this fixture, so even that role does not get such a message
            // accepted.
            EXPECT_EQ(ZNExecutePeerNetMessage(static_cast<BaseNetMsg*>(made.Get()), m_Alice.Get()), kNetMessageRefused)
                << cls->GetName();
        }
    }
    // Every row's class travels in the game's stream but PlayerMessage, which no stream writes.
    size_t count = 0;
    const NetMessageSenderRow* rows = ZNNetMessageSenderRows(&count);
    // Checks the other direction: a row for a class missing from the stream fails here. For
    // PlayerMessage both sides are false, which also holds.
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(seen.count(rows[i].Class) == 1, rows[i].Class != &PlayerMessage::sClass) << rows[i].Class->GetName();
}

} // namespace

// Stands outside the unnamed namespace but can still name ExecListener, because the names of that
// namespace are visible in the rest of the file.
ZEF_IMPLEMENT_CLASS(ExecListener, Service)
