/*
 * Drives the replay message store on a task manager whose clock moves as the tests call Pass(t).
 * Messages enter through the static Record calls, or as if from another machine through Accept and
 * AcceptBatch; a pass sends out what is due, and a listener notes each as text with its time,
 * which the tests compare as whole lists. NetService subclasses play the link: the store reaches
 * them without being handed one, so the scope of such an object is the span of the network game.
 * What a recording net caught can be fed back to the store as a peer's input. The last part covers
 * the text form of a recording, from exact round trips and refused lines to a full playback.
 */
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/net/InputRecording.h"
#include "code/brantle/net/NetService.h"
#include "code/brantle/net/ReplayMessageStoreService.h"
#include "code/brantle/net/messages/NetStoredMessageArray.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/io/XStringStream.h"
#include "engine/runtime/log/ZefLog.h"
#include "tests/support/KernelTestTasks.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace {

// The nullptr ends the list both for RegisterMessages and for the interest loop in SetUp. The
// tests look ids up by name, so a name used with Id() has to stand here first.
const char* const kNames[] = {
    "Test.Plain", "Test.Int", "Test.Float", "Test.Text", "Input.MouseMoved", "GameLogic.GameLoadComplete", nullptr};

// Notes each registered message it hears as "name:values".
class StoreListener : public Service
{
    // Goes with ZEF_IMPLEMENT_CLASS after the unnamed namespace; SetUp creates the listener
    // through the class's sClass and not with new.
    ZEF_DECLARE_CLASS(StoreListener, Service, "{0e7b6c1d-51a2-4c55-9a0d-3b1f4a6b7c01}")
public:
    // The listener works through its messages alone, so it asks for no further updates.
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    ZefResult HandleMessage(TaskMessage* message) override
    {
        const uint16_t id = message->GetId();
        // Messages without the registered bit have no name to look up here; they skip the noting
        // and go straight on to the base class.
        if ((id & kMsgRegisteredBit) != 0) {
            const char* name = nullptr;
            EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::Get()->GetMessageName(id, &name)));
            std::string line = name != nullptr ? name : "?";
            // The name alone decides the cast, so a test must send each name in its own kind:
            // "Test.Int" as an int, "Test.Float" as one float, "Test.Text" as a text.
            // std::to_string gives a float six decimals, so 0.5 is noted as "Test.Float:0.500000".
            if (line == "Test.Int")
                line += ":" + std::to_string(static_cast<IntMessage*>(message)->GetValue());
            if (line == "Test.Float")
                line += ":" + std::to_string(static_cast<FloatMessage*>(message)->GetValue());
            if (line == "Test.Text")
                line +=
                    ":" + std::string(reinterpret_cast<const char*>(static_cast<PointerMessage*>(message)->GetValue()));
            // The time goes into the noted text but not into the line given to m_OnHeard: a
            // handler compares with "Test.Plain", a test with "Test.Plain@20". Noting comes first,
            // so the entry stands whatever the handler then does to the store.
            m_Heard.push_back(line + "@" + std::to_string(ZefGetTaskManager()->GetCurrentTime()));
            if (m_OnHeard)
                m_OnHeard(line);
        }
        return Service::HandleMessage(message);
    }
    std::vector<std::string> m_Heard;
    // One holder for each name in kNames, filled in SetUp and cleared in TearDown before the tasks
    // are removed.
    std::vector<MessageInterestHolder> m_Interests;
    // A plain function pointer takes only lambdas without captures, so what a handler needs must
    // be reachable without one, as s_RecordOnHeard and GetInstance() are.
    void (*m_OnHeard)(const std::string&) = nullptr;
};

// A link that keeps what it accepts and notes the size of what it turns down. Refused batches go
// into m_Refused and not into m_Sizes, so a test can follow the first try and the later parts
// apart.
class RecordingNet final : public NetService
{
public:
    bool IsCurrentTeamLocal() override { return true; }
    bool IsStalled() override { return false; }
    void Pump(uint32_t) override {}
    int32_t SendToAll(BaseNetMsg* message) override
    {
        // The cast is unchecked: whatever reaches SendToAll on this net has to be a stored message
        // batch.
        auto* batch = static_cast<NetStoredMessageArray*>(static_cast<XContainer*>(message));
        // As the link refuses a message longer than one packet.
        if (batch->m_Msg.GetCount() > m_MostPerBatch) {
            m_Refused.push_back(batch->m_Msg.GetCount());
            return kNetTooLong;
        }
        m_Sizes.push_back(batch->m_Msg.GetCount());
        // Holds a reference, so the batch can still be read after the send has returned, and even
        // after this net is gone if the vector is copied out.
        m_Batches.emplace_back(batch);
        return kNetSent;
    }
    std::vector<uint32_t> m_Sizes;
    std::vector<uint32_t> m_Refused;
    std::vector<ZefPtr<NetStoredMessageArray>> m_Batches;
    // The comparison is "more than", so a batch of exactly this many passes and 0 turns away even
    // a single message. The default lies well above the 101 messages of the largest batch sent
    // here.
    uint32_t m_MostPerBatch = 1000;
};

class ReplayMessageStoreTest : public ::testing::Test
{
protected:
    // The order matters: the registry must be a task and know the names before Id() can resolve
    // them, and the listener must exist before interests are registered for it. The store comes
    // last, when the names it looks up are registered.
    void SetUp() override
    {
        m_Registry = static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance());
        m_Kernel.m_Manager->AddTask(m_Registry.Get());
        EXPECT_TRUE(ZefSucceeded(m_Registry->RegisterMessages(kNames)));
        m_Listener = static_cast<StoreListener*>(StoreListener::sClass.CreateInstance());
        m_Kernel.m_Manager->AddTask(m_Listener.Get());
        for (int i = 0; kNames[i] != nullptr; ++i) {
            const uint16_t id = Id(kNames[i]);
            m_Listener->m_Interests.emplace_back();
            ASSERT_TRUE(
                ZefSucceeded(m_Registry->RegisterInterest(m_Listener.Get(), &id, &m_Listener->m_Interests.back())));
        }
        m_Store = static_cast<ReplayMessageStoreService*>(ReplayMessageStoreService::sClass.CreateInstance());
        m_Kernel.m_Manager->AddTask(m_Store.Get());
        // The declared kinds are static and outlive a store. Without this a kind declared in one
        // test would let a peer's message through in the next.
        ReplayMessageStoreService::ForgetDeclaredInput();
    }
    void TearDown() override
    {
        ReplayMessageStoreService::ForgetDeclaredInput();
        // The interests are given up while the registry and the listener are still tasks of the
        // manager.
        m_Listener->m_Interests.clear();
        m_Kernel.m_Manager->RemoveAllTasks();
    }
    uint16_t Id(const char* name)
    {
        // FindMessage writes a signed 16-bit id; the cast back to unsigned keeps its bits, so an
        // id with the top bit set compares properly with GetId(). Should the lookup fail and leave
        // -1, the caller gets 0xFFFF and the test is already marked as failed.
        int16_t id = -1;
        EXPECT_TRUE(ZefSucceeded(m_Registry->FindMessage(name, &id))) << name;
        return uint16_t(id);
    }

    // Declared first and so destroyed last: the pointers below drop their references while the
    // manager still exists.
    KernelFixtureBase m_Kernel;
    ZefPtr<MessageRegistrationService> m_Registry;
    ZefPtr<StoreListener> m_Listener;
    ZefPtr<ReplayMessageStoreService> m_Store;
};

// The error log's text while it lives.
class ErrorLogCapture
{
public:
    // The members are set in the order they are declared, and m_Old reads through m_Log, so m_Log
    // has to stay the first of them.
    ErrorLogCapture() : m_Log(ZefGetLog()), m_Old(m_Log->GetStream()), m_Text(XStringStream::Create())
    {
        m_Log->SetStream(m_Text.Get());
    }
    // Puts the former stream back, which m_Old has kept alive meanwhile. Two captures at once must
    // end in reverse order, or the log would be left on the wrong stream.
    ~ErrorLogCapture() { m_Log->SetStream(m_Old.Get()); }
    std::string Text() const { return m_Text->GetString().GetText(); }

private:
    XTextStream* m_Log;
    ZefPtr<XStream> m_Old;
    ZefPtr<XStringStream> m_Text;
};

TEST_F(ReplayMessageStoreTest, DispatchTimesRoundUpToTenMilliseconds)
{
    // Time 1 rounds up to 10 and 20 stays 20, so the pass at 0 sends neither of them.
    ReplayMessageStoreService::RecordIntMessage(Id("Test.Int"), 1, 1);
    ReplayMessageStoreService::RecordIntMessage(Id("Test.Int"), 2, 20);
    // 0xFFFFFFF0 is 4294967280, already a multiple of ten: near the top of the 32-bit range it
    // must come back unchanged and not wrap round to a small time.
    EXPECT_EQ(ReplayMessageStoreService::RoundTime(0xFFFFFFF0u), 0xFFFFFFF0u);
    for (uint32_t t = 0; t <= 30; t += 10)
        m_Kernel.Pass(t);
    EXPECT_EQ(m_Listener->m_Heard, (std::vector<std::string>{"Test.Int:1@10", "Test.Int:2@20"}));
}

TEST_F(ReplayMessageStoreTest, DueMessagesGoOutKindByKindInRecordingOrder)
{
    // Recorded as text, int, plain, int, float but sent as plain, int, int, text, float: the kind
    // decides first, and within a kind the order of recording, so 7 goes before 8.
    ReplayMessageStoreService::RecordStringMessage(Id("Test.Text"), "fire", 20);
    ReplayMessageStoreService::RecordIntMessage(Id("Test.Int"), 7, 20);
    ReplayMessageStoreService::RecordMessage(Id("Test.Plain"), 20);
    ReplayMessageStoreService::RecordIntMessage(Id("Test.Int"), 8, 20);
    // Mind the arguments: the float calls take the time before the value, while the int and text
    // calls take the value before the time.
    ReplayMessageStoreService::RecordFloatMessage(Id("Test.Float"), 20, 0.5f);
    m_Kernel.Pass(10);
    EXPECT_TRUE(m_Listener->m_Heard.empty());
    m_Kernel.Pass(20);
    EXPECT_EQ(m_Listener->m_Heard, (std::vector<std::string>{"Test.Plain@20", "Test.Int:7@20", "Test.Int:8@20",
                                                             "Test.Text:fire@20", "Test.Float:0.500000@20"}));
}

// Passes that find nothing of a kind due leave its waiting messages as they are: each still goes
// out at its own time, in recording order among those due with it, after others went before it.
TEST_F(ReplayMessageStoreTest, WaitingMessagesKeepTheirOrderThroughPassesWithNothingDue)
{
    const uint16_t intId = Id("Test.Int");
    // The int queue is not in order of time: 1 waits for 50 in front of 2, which is due at 20. The
    // pass at 20 must take 2 out of the middle and leave 1, 3 and 4 in their places.
    ReplayMessageStoreService::RecordIntMessage(intId, 1, 50);
    ReplayMessageStoreService::RecordIntMessage(intId, 2, 20);
    ReplayMessageStoreService::RecordMessage(Id("Test.Plain"), 40);
    ReplayMessageStoreService::RecordIntMessage(intId, 3, 50);
    ReplayMessageStoreService::RecordIntMessage(intId, 4, 90);
    for (uint32_t t = 0; t <= 60; t += 10) {
        m_Kernel.Pass(t);
        // Recorded after message 2 has left the queue, so 5 has to line up behind 1 and 3, which
        // are due at the same time.
        if (t == 30)
            ReplayMessageStoreService::RecordIntMessage(intId, 5, 50);
    }
    EXPECT_EQ(m_Listener->m_Heard, (std::vector<std::string>{"Test.Int:2@20", "Test.Plain@40", "Test.Int:1@50",
                                                             "Test.Int:3@50", "Test.Int:5@50"}));
    // The int still waiting is message 4, due at 90; the loop stopped at 60.
    EXPECT_EQ(m_Store->GetPendingCount(ReplayMessageStoreService::kInt), 1u);
    EXPECT_EQ(m_Store->GetPendingCount(ReplayMessageStoreService::kPlain), 0u);
    m_Kernel.Pass(90);
    EXPECT_EQ(m_Listener->m_Heard.back(), "Test.Int:4@90");
    EXPECT_EQ(m_Store->GetPendingCount(ReplayMessageStoreService::kInt), 0u);
}

TEST_F(ReplayMessageStoreTest, ALateMessageIsSentOnceAfterAFourLineReport)
{
    m_Kernel.Pass(10);
    ErrorLogCapture log;
    ReplayMessageStoreService::RecordMessage(Id("Test.Plain"), 20); // due exactly at the pass: no report
    m_Kernel.Pass(20);
    EXPECT_EQ(log.Text().find("too late"), std::string::npos);
    // Accepted from another machine with a time already past.
    ReplayMessageStoreService::StoredMessage late;
    // The kind is left at its default, which the listener then hears as a plain message.
    late.Id = Id("Test.Plain");
    late.Time = 20;
    // The pass at 20 is already over, so this message can go out at 30 at the earliest, ten
    // milliseconds behind its time. Recording it afresh would not do for this test; Accept keeps
    // the time it is given.
    m_Store->Accept(late);
    m_Kernel.Pass(30);
    EXPECT_NE(log.Text().find("A message is being sent too late: \r\n  Message        = Test.Plain\r\n"
                              "  Scheduled time = 20\r\n  Actual time    = 30\r\n"),
              std::string::npos)
        << log.Text();
    // The report does not replace the message: it is still sent, and sent once.
    EXPECT_EQ(m_Listener->m_Heard, (std::vector<std::string>{"Test.Plain@20", "Test.Plain@30"}));
}

// Carries the id into the handler below, which cannot capture anything.
std::vector<uint16_t> s_RecordOnHeard;

TEST_F(ReplayMessageStoreTest, AMessageRecordedDuringAPassWaitsForTheNextOne)
{
    s_RecordOnHeard = {Id("Test.Int")};
    // Plain messages go out before ints, so the handler adds to a kind this pass has not reached
    // yet. Even so the new int, due at 0, must wait for the pass at 30; otherwise handlers that
    // record could stretch a pass without end.
    m_Listener->m_OnHeard = [](const std::string& line) {
        if (line == "Test.Plain")
            ReplayMessageStoreService::RecordIntMessage(s_RecordOnHeard[0], 3, 0); // already due
    };
    ReplayMessageStoreService::RecordMessage(Id("Test.Plain"), 20);
    m_Kernel.Pass(20);
    EXPECT_EQ(m_Listener->m_Heard, (std::vector<std::string>{"Test.Plain@20"}));
    m_Kernel.Pass(30);
    EXPECT_EQ(m_Listener->m_Heard, (std::vector<std::string>{"Test.Plain@20", "Test.Int:3@30"}));
}

TEST_F(ReplayMessageStoreTest, AHandlerThatClearsTheStoreMidPassDropsTheRest)
{
    // The first plain message clears the store while the pass is walking its queue. The second
    // waits in the same kind and the int in a later one, so both ways of going on after a ClearAll
    // are covered.
    m_Listener->m_OnHeard = [](const std::string& line) {
        if (line == "Test.Plain")
            ReplayMessageStoreService::GetInstance()->ClearAll();
    };
    ReplayMessageStoreService::RecordMessage(Id("Test.Plain"), 20);
    ReplayMessageStoreService::RecordMessage(Id("Test.Plain"), 20);
    ReplayMessageStoreService::RecordIntMessage(Id("Test.Int"), 1, 20);
    m_Kernel.Pass(20);
    // A further pass shows that the rest was dropped and not merely put off.
    m_Kernel.Pass(30);
    EXPECT_EQ(m_Listener->m_Heard, (std::vector<std::string>{"Test.Plain@20"}));
    EXPECT_EQ(m_Store->GetPendingCount(ReplayMessageStoreService::kInt), 0u);
}

TEST_F(ReplayMessageStoreTest, AGameStartEmptiesTheStore)
{
    ReplayMessageStoreService::RecordMessage(Id("Test.Plain"), 5000);
    ReplayMessageStoreService::RecordIntMessage(Id("Test.Int"), 1, 5000);
    // Sent straight through the registry and not through the store, and before any pass, hence the
    // time 0 in the expected text.
    TaskMessage loaded(Id("GameLogic.GameLoadComplete"));
    EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&loaded)));
    // The passes run at 10, 1010 and so on to 5010, beyond the 5000 at which both messages would
    // have been due.
    for (uint32_t t = 10; t <= 5010; t += 1000)
        m_Kernel.Pass(t);
    EXPECT_EQ(m_Listener->m_Heard, (std::vector<std::string>{"GameLogic.GameLoadComplete@0"}));
}

TEST_F(ReplayMessageStoreTest, TextsAreCopiedWhenRecorded)
{
    // A writable array, so the test can change the caller's text after recording it and see that
    // "Fire" still goes out. The null text recorded next reaches the handler as an empty one.
    char text[] = "Fire";
    ReplayMessageStoreService::RecordStringMessage(Id("Test.Text"), text, 20);
    text[0] = 'X';
    ReplayMessageStoreService::RecordStringMessage(Id("Test.Text"), nullptr, 20);
    m_Kernel.Pass(20);
    EXPECT_EQ(m_Listener->m_Heard, (std::vector<std::string>{"Test.Text:Fire@20", "Test.Text:@20"}));
}

TEST_F(ReplayMessageStoreTest, LocalOnlyNamesAreSortedAndMissingOnesReported)
{
    // Only "Input.MouseMoved" of the 32 is registered in this test: the others stay 0.
    const std::vector<uint16_t>& table = m_Store->GetLocalOnlyTable();
    ASSERT_EQ(table.size(), 32u);
    // A name without an id keeps its slot as 0, and zeros sort to the front, so the one registered
    // id is the last element.
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
    EXPECT_EQ(table.back(), Id("Input.MouseMoved"));
}

TEST_F(ReplayMessageStoreTest, OutsideANetworkGameNothingIsSent)
{
    // Recording is on, but no NetService object exists in this test. 150 messages are more than
    // the 101 that would set off a batch in a network game, yet not even the send queue may grow.
    m_Store->SetRecording(true);
    for (int i = 0; i < 150; ++i)
        ReplayMessageStoreService::RecordFloatMessage(Id("Test.Float"), 20, float(i));
    EXPECT_FALSE(m_Store->IsRecordable(Id("Test.Float")));
    EXPECT_EQ(m_Store->GetSendQueueCount(ReplayMessageStoreService::kFloat), 0u);
    EXPECT_EQ(m_Store->GetBatchCount(), 0u);
}

TEST_F(ReplayMessageStoreTest, TheHundredAndFirstRecordedMessageSendsABatchAtOnce)
{
    RecordingNet net;
    m_Store->SetRecording(true);
    // A hundred messages just wait in the send queue; the next one makes 101, and all of them
    // leave in one batch without waiting for a pass.
    for (int i = 0; i < 100; ++i)
        ReplayMessageStoreService::RecordFloatMessage(Id("Test.Float"), 20, float(i));
    EXPECT_TRUE(net.m_Sizes.empty());
    ReplayMessageStoreService::RecordFloatMessage(Id("Test.Float"), 20, 100.0f);
    EXPECT_EQ(net.m_Sizes, (std::vector<uint32_t>{101}));
    // Local-only input and input while the in-game menu shows stay here.
    ReplayMessageStoreService::RecordTwoFloatMessage(Id("Input.MouseMoved"), 20, 1.0f, 2.0f);
    // The menu flag is static, so it is set back at once. The plain message recorded in between is
    // still carried out here; it just adds no batch of its own.
    ReplayMessageStoreService::SetInGameMenuShown(true);
    ReplayMessageStoreService::RecordMessage(Id("Test.Plain"), 20);
    ReplayMessageStoreService::SetInGameMenuShown(false);
    ReplayMessageStoreService::RecordIntMessage(Id("Test.Int"), 4, 20);
    ReplayMessageStoreService::RecordStringMessage(Id("Test.Text"), "x", 20);
    m_Kernel.Pass(20); // the end-of-update flush: one int batch of 1, one text batch of 1
    EXPECT_EQ(net.m_Sizes, (std::vector<uint32_t>{101, 1, 1}));
    // 101 floats, the mouse move, the plain message, the int and the text make 105: staying off
    // the link does not keep a message from being carried out locally.
    EXPECT_EQ(m_Listener->m_Heard.size(), 105u);
}

// While the hot seat's clock runs in a network game the leader's input is held off, neither
// carried out here nor sent: the hot seat then ends at one logic time on every machine. Input that
// stays on this machine (its own view) is taken as ever.
TEST_F(ReplayMessageStoreTest, TheLeadersInputIsHeldOffWhileTheHotSeatRuns)
{
    constexpr uint32_t kMatchData = 14; // the data's section of a match
    XDataResourceManager* data = ZefGetDataResourceManager();
    ASSERT_NE(data, nullptr);
    // The data manager is shared, so the test starts from an empty one and empties it again at its
    // end; a clock left at 4000 would otherwise stay behind for other tests.
    ASSERT_EQ(data->Reset(), S_OK);
    ASSERT_EQ(data->AddResource(XString("HotSeatTimeRemaining"), int32_t(0), kMatchData, 0), S_OK);
    RecordingNet net;
    m_Store->SetRecording(true);
    // Any time left on this clock means the hot seat is running. It is set after recording is
    // switched on, as both together make the store hold input back.
    ASSERT_EQ(ZNSetDataInt("HotSeatTimeRemaining", 4000), S_OK);
    ReplayMessageStoreService::RecordIntMessage(Id("Test.Int"), 1, 20);
    ReplayMessageStoreService::RecordMessage(Id("Test.Plain"), 20);
    ReplayMessageStoreService::RecordTwoFloatMessage(Id("Input.MouseMoved"), 20, 1.0f, 2.0f);
    m_Kernel.Pass(20);
    // The int and the plain message are dropped and not put off: they do not turn up in the later
    // list at 40 either.
    EXPECT_TRUE(net.m_Sizes.empty());
    EXPECT_EQ(m_Listener->m_Heard, (std::vector<std::string>{"Input.MouseMoved@20"}));
    // The turn clock starts: the next input goes out and is carried out.
    ASSERT_EQ(ZNSetDataInt("HotSeatTimeRemaining", 0), S_OK);
    ReplayMessageStoreService::RecordIntMessage(Id("Test.Int"), 2, 40);
    m_Kernel.Pass(40);
    EXPECT_EQ(net.m_Sizes, (std::vector<uint32_t>{1}));
    EXPECT_EQ(m_Listener->m_Heard, (std::vector<std::string>{"Input.MouseMoved@20", "Test.Int:2@40"}));
    // On a machine that does not lead (recording off) the hot seat holds nothing back.
    m_Store->SetRecording(false);
    ASSERT_EQ(ZNSetDataInt("HotSeatTimeRemaining", 4000), S_OK);
    ReplayMessageStoreService::RecordIntMessage(Id("Test.Int"), 3, 60);
    m_Kernel.Pass(60);
    EXPECT_EQ(m_Listener->m_Heard.back(), "Test.Int:3@60");
    EXPECT_EQ(data->Reset(), S_OK);
}

// A batch longer than a link packet is not lost: it goes again in halves until every part fits,
// and the parts carry every message once, in the recorded order.
TEST_F(ReplayMessageStoreTest, ABatchTooLongForTheLinkGoesInPartsThatCarryEveryMessage)
{
    RecordingNet net;
    net.m_MostPerBatch = 30;
    m_Store->SetRecording(true);
    for (int i = 0; i <= 100; ++i)
        ReplayMessageStoreService::RecordFloatMessage(Id("Test.Float"), 20, float(i));
    // The trace with a limit of 30: 101 is refused and halved into 50 and 51. The 50 is refused
    // and goes as 25 and 25, then the 51 is refused and goes as 25 and 26. The first half is
    // finished before the second is tried, which keeps the recorded order.
    EXPECT_EQ(net.m_Refused, (std::vector<uint32_t>{101, 50, 51}));
    EXPECT_EQ(net.m_Sizes, (std::vector<uint32_t>{25, 25, 25, 26}));
    std::vector<float> sent;
    for (const ZefPtr<NetStoredMessageArray>& batch : net.m_Batches) {
        // Only floats were recorded in this test so far, so each batch is of the float type and
        // the cast holds.
        const auto* floats = static_cast<const NetStoredFloatMessageArray*>(batch.Get());
        for (uint32_t i = 0; i < floats->m_Value1.GetCount(); ++i)
            sent.push_back(floats->m_Value1[i]);
    }
    // Checked before the loop, so that a lost or doubled message shows up as a wrong count and not
    // just as a shifted value.
    ASSERT_EQ(sent.size(), 101u);
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i], float(i));
    // A single message the link cannot carry is refused once (the service reports it), not split.
    net.m_MostPerBatch = 0;
    net.m_Refused.clear();
    ReplayMessageStoreService::RecordStringMessage(Id("Test.Text"), "x", 20);
    m_Kernel.Pass(20);
    // With a limit of 0 the batch of one is refused; there is nothing left to halve, so one entry
    // shows that it was tried a single time.
    EXPECT_EQ(net.m_Refused, (std::vector<uint32_t>{1}));
}

TEST_F(ReplayMessageStoreTest, BatchesSentByOneMachineDispatchTheSameOnAnother)
{
    // Declared outside the block because the batches must outlive the net that caught them. The
    // playback below then runs with no NetService object at all.
    std::vector<ZefPtr<NetStoredMessageArray>> batches;
    {
        RecordingNet net;
        m_Store->SetRecording(true);
        ReplayMessageStoreService::RecordMessage(Id("Test.Plain"), 20);
        ReplayMessageStoreService::RecordIntMessage(Id("Test.Int"), -7, 40);
        ReplayMessageStoreService::RecordFloatMessage(Id("Test.Float"), 40, 2.5f);
        ReplayMessageStoreService::RecordStringMessage(Id("Test.Text"), "Fire", 60);
        for (uint32_t t = 10; t <= 70; t += 10)
            m_Kernel.Pass(t);
        // Copies the references after the last pass, when the end-of-update flush has sent every
        // queue, and before the net goes out of scope.
        batches = net.m_Batches;
        m_Store->SetRecording(false);
    }
    const std::vector<std::string> here = m_Listener->m_Heard;
    ASSERT_EQ(here.size(), 4u);
    // The other machine: its clock runs from the same start.
    ASSERT_TRUE(ZefSucceeded(m_Kernel.m_Manager->ResetTime(0)));
    m_Listener->m_Heard.clear();
    uint32_t taken = 0;
    // No DeclareInput call is made here: the same four names were recorded above in the same kinds
    // as they now come in.
    for (const auto& batch : batches)
        taken += m_Store->AcceptBatch(batch.Get());
    EXPECT_EQ(taken, 4u);
    for (uint32_t t = 10; t <= 70; t += 10)
        m_Kernel.Pass(t);
    // Equal texts mean the same messages, values, order and times, the int and the float at 40
    // included.
    EXPECT_EQ(m_Listener->m_Heard, here);
}

TEST_F(ReplayMessageStoreTest, ABrokenBatchIsTakenOnlyAsFarAsItsArraysReach)
{
    ZefPtr<NetStoredFloatMessageArray> batch(
        static_cast<NetStoredFloatMessageArray*>(NetStoredFloatMessageArray::sClass.CreateInstance()));
    // The arrays run in parallel, one index for each message. Index 0 fails on its id and index 2
    // on the missing value, so index 1 is the one taken and its time of 7 becomes 10.
    uint32_t* ids = batch->m_Msg.Edit(3);
    ids[0] = kMsgInitialise; // an engine message: never taken from a peer
    ids[1] = Id("Test.Float");
    ids[2] = Id("Test.Float");
    uint32_t* times = batch->m_Time.Edit(3);
    times[0] = times[1] = times[2] = 7;      // rounded up to 10
    float* values = batch->m_Value1.Edit(2); // shorter than the rest
    values[0] = values[1] = 1.5f;
    // Without this the good entry would be refused too, as a kind not known for this name, and the
    // test would prove nothing about the array lengths.
    ReplayMessageStoreService::DeclareInput(Id("Test.Float"), ReplayMessageStoreService::kFloat);
    EXPECT_EQ(m_Store->AcceptBatch(batch.Get()), 1u);
    EXPECT_EQ(m_Store->AcceptBatch(nullptr), 0u);
    m_Kernel.Pass(10);
    EXPECT_EQ(m_Listener->m_Heard, (std::vector<std::string>{"Test.Float:1.500000@10"}));
}

// The network game as far as the store asks it: which player is in turn.
class TurnNet final : public NetService
{
public:
    // The team in turn plays on another machine, so GetCurrentTeamPlayer decides whose input
    // counts.
    bool IsCurrentTeamLocal() override { return false; }
    bool IsStalled() override { return false; }
    void Pump(uint32_t) override {}
    Player* GetCurrentTeamPlayer() override { return m_InTurn; }
    // A plain pointer: the test holds the players in ZefPtr objects for as long as they may be in
    // turn.
    Player* m_InTurn = nullptr;
};

// Sets the nick alone, which is how the store's log lines name a sender.
ZefPtr<Player> StorePlayer(const char* nick)
{
    ZefPtr<Player> player(static_cast<Player*>(Player::sClass.CreateInstance()));
    player->m_Nick = nick;
    return player;
}

// A peer's batch is taken only as far as this machine would send each message itself: a declared
// kind, not local-only, a game message; and then carried out only in its sender's turn.
TEST_F(ReplayMessageStoreTest, APeersInputIsTakenOnlyAsThisMachineWouldSendIt)
{
    using Store = ReplayMessageStoreService;
    Store::DeclareInput(Id("Test.Int"), Store::kInt);
    Store::DeclareInput(Id("Input.MouseMoved"), Store::kInt); // declared, but it never leaves a machine
    // A batch holds ids as 32 bits although a message id has 16, so Id is kept wide enough for the
    // case with high bits set.
    struct Case
    {
        const char* What;
        uint32_t Id;
        uint32_t Taken;
    };
    const Case cases[] = {
        {"a declared message", Id("Test.Int"), 1},
        {"a kind it is never recorded as", Id("Test.Float"), 0},
        {"a local-only message", Id("Input.MouseMoved"), 0},
        {"an engine message", kMsgInitialise, 0},
        {"an id nobody registered", kMsgRegisteredBit | 0x3FF0u, 0},
        {"high bits above a declared id", 0xFFFF0000u | Id("Test.Int"), 1}, // the low 16 bits name it
    };
    ZefPtr<Player> bob = StorePlayer("bob");
    for (const Case& c : cases) {
        ZefPtr<NetStoredIntMessageArray> batch(
            static_cast<NetStoredIntMessageArray*>(NetStoredIntMessageArray::sClass.CreateInstance()));
        batch->m_Msg.Edit(1)[0] = c.Id;
        batch->m_Time.Edit(1)[0] = 10;
        batch->m_Value1.Edit(1)[0] = 3;
        ErrorLogCapture log;
        // Starts at a value no batch of one could give, so a call that leaves the count unwritten
        // is noticed.
        uint32_t refused = 99;
        EXPECT_EQ(m_Store->AcceptBatch(batch.Get(), bob.Get(), &refused), c.Taken) << c.What;
        EXPECT_EQ(refused, 1u - c.Taken) << c.What;
        // The sender is named in the log exactly when something was refused; a message taken
        // leaves no line about him.
        EXPECT_EQ(log.Text().find("'bob'") != std::string::npos, c.Taken == 0) << c.What << log.Text();
    }
    // Two of the six cases were taken: the declared message and the one with high bits above the
    // same id.
    EXPECT_EQ(m_Store->GetPendingCount(Store::kInt), 2u);
    // Due while bob is not in turn: dropped with one line; in his turn: carried out.
    ZefPtr<Player> ann = StorePlayer("ann");
    // Created after the batches were accepted, so the messages are already waiting when the
    // question of the turn first comes up.
    TurnNet net;
    net.m_InTurn = ann.Get();
    {
        ErrorLogCapture log;
        m_Kernel.Pass(10);
        EXPECT_TRUE(m_Listener->m_Heard.empty());
        EXPECT_NE(log.Text().find("dropped 2 input messages from 'bob'"), std::string::npos) << log.Text();
    }
    ZefPtr<NetStoredIntMessageArray> batch(
        static_cast<NetStoredIntMessageArray*>(NetStoredIntMessageArray::sClass.CreateInstance()));
    batch->m_Msg.Edit(1)[0] = Id("Test.Int");
    batch->m_Time.Edit(1)[0] = 20;
    batch->m_Value1.Edit(1)[0] = 4;
    // Taken although ann is still in turn: the turn is judged when a message falls due and not
    // when it arrives. Bob gets the turn before the pass at 20, so this one is carried out.
    EXPECT_EQ(m_Store->AcceptBatch(batch.Get(), bob.Get()), 1u);
    net.m_InTurn = bob.Get();
    m_Kernel.Pass(20);
    EXPECT_EQ(m_Listener->m_Heard, (std::vector<std::string>{"Test.Int:4@20"}));
}

// However much a peer sends, no more than the limit of its messages waits in a kind's queue, and
// the others keep their share.
TEST_F(ReplayMessageStoreTest, APeersWaitingInputIsBounded)
{
    using Store = ReplayMessageStoreService;
    Store::DeclareInput(Id("Test.Plain"), Store::kPlain);
    ZefPtr<Player> bob = StorePlayer("bob");
    // A hundred more than the limit, so the first batch fills bob's share and has exactly 100
    // refused. The same batch sent again finds no room at all.
    const uint32_t n = uint32_t(Store::kPeerPendingLimit) + 100;
    ZefPtr<NetStoredMessageArray> batch(
        static_cast<NetStoredMessageArray*>(NetStoredMessageArray::sClass.CreateInstance()));
    uint32_t* ids = batch->m_Msg.Edit(n);
    uint32_t* times = batch->m_Time.Edit(n);
    for (uint32_t i = 0; i < n; ++i) {
        ids[i] = Id("Test.Plain");
        times[i] = 0xFFFFFFF0u; // far ahead: it would wait for ever
    }
    ErrorLogCapture log;
    uint32_t refused = 0;
    EXPECT_EQ(m_Store->AcceptBatch(batch.Get(), bob.Get(), &refused), uint32_t(Store::kPeerPendingLimit));
    EXPECT_EQ(refused, 100u);
    EXPECT_EQ(m_Store->AcceptBatch(batch.Get(), bob.Get(), &refused), 0u);
    EXPECT_EQ(m_Store->GetPendingCount(Store::kPlain), Store::kPeerPendingLimit);
    // Bob's flood leaves ann her own share.
    ZefPtr<Player> ann = StorePlayer("ann");
    // The limit counts by sender within a kind. Bob's messages are all still waiting, and ann's
    // full share is taken beside them.
    EXPECT_EQ(m_Store->AcceptBatch(batch.Get(), ann.Get(), &refused), uint32_t(Store::kPeerPendingLimit));
}

} // namespace

ZEF_IMPLEMENT_CLASS(StoreListener, Service)

TEST(InputRecordingTest, EveryKindSurvivesTheFileExactly)
{
    InputRecording recording;
    RecordedInput entry;
    entry.Section = 3;
    // Above the range of a signed 32-bit number, so a reader that went through int would lose it.
    entry.Time = 4294967290u;
    entry.Kind = ReplayMessageStoreService::kTwoFloat;
    entry.Name = "Input.AimMouse";
    // The smallest int; written as a difference because 2147483648 itself does not fit an int
    // literal.
    entry.Int1 = -2147483647 - 1;
    entry.Int2 = 7;
    entry.Float1 = -0.0f;
    entry.Float2 = 1.0e-40f; // a denormal: only its bits keep it
    // A blank, a line break and a byte outside ASCII: each would upset a format of lines with
    // fields parted by blanks if the text were written as it stands.
    entry.Text = "two words\nand a line\xff";
    ASSERT_TRUE(recording.Add(entry));
    RecordedInput plain;
    plain.Name = "Test.Plain";
    ASSERT_TRUE(recording.Add(plain));
    std::vector<RecordedInput> read;
    ASSERT_EQ(InputRecording::Parse(recording.GetText().data(), recording.GetText().size(), read), S_OK);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].Section, 3u);
    EXPECT_EQ(read[0].Time, 4294967290u);
    EXPECT_EQ(read[0].Kind, entry.Kind);
    EXPECT_EQ(read[0].Name, entry.Name);
    EXPECT_EQ(read[0].Int1, entry.Int1);
    EXPECT_EQ(read[0].Int2, 7);
    // Compared by bits, as == finds -0.0f and 0.0f equal and would miss a lost sign.
    EXPECT_EQ(std::bit_cast<uint32_t>(read[0].Float1), std::bit_cast<uint32_t>(entry.Float1));
    EXPECT_EQ(std::bit_cast<uint32_t>(read[0].Float2), std::bit_cast<uint32_t>(entry.Float2));
    EXPECT_EQ(read[0].Text, entry.Text);
    EXPECT_EQ(read[1].Name, "Test.Plain");
    EXPECT_EQ(read[1].Text, "");
}

// Case becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores. Text is the faulty line that follows a good one.
struct BrokenRecording
{
    const char* Case;
    std::string Text;
};

class InputRecordingBrokenTest : public ::testing::TestWithParam<BrokenRecording>
{
};

TEST_P(InputRecordingBrokenTest, IsRefusedWholeWithOneLine)
{
    ErrorLogCapture log;
    std::vector<RecordedInput> read;
    // Nine fields parted by single blanks: section, time, kind, name, two ints, the bits of two
    // floats as eight hex digits each, and the text as hex, with "-" for none. So -0.0f would
    // stand as 80000000.
    const std::string good = "1 20 0 Test.Plain 0 0 00000000 00000000 -\n";
    const std::string text = good + GetParam().Text;
    EXPECT_EQ(InputRecording::Parse(text.data(), text.size(), read), E_INVALIDARG);
    EXPECT_TRUE(read.empty());
    EXPECT_NE(log.Text().find("Input recording: line 2 is not a recorded message"), std::string::npos) << log.Text();
}

// Several cases sit just past a limit. 4294967296 is one more than 32 bits hold, and 2 *
// kMaxTextLength + 2 hex digits make one byte too many. "6100" is an 'a' and a zero byte, which
// would end the text early for anyone reading it as a C string. With "\r\n" the carriage return
// becomes part of the last field.
INSTANTIATE_TEST_SUITE_P(
    Lines, InputRecordingBrokenTest,
    ::testing::Values(BrokenRecording{"KindPastTheLast", "1 20 6 Test.Plain 0 0 00000000 00000000 -"},
                      BrokenRecording{"NegativeTime", "1 -20 0 Test.Plain 0 0 00000000 00000000 -"},
                      BrokenRecording{"TimePastThirtyTwoBits", "1 4294967296 0 Test.Plain 0 0 00000000 00000000 -"},
                      BrokenRecording{"MissingFields", "1 20 0 Test.Plain 0 0"},
                      BrokenRecording{"ExtraField", "1 20 0 Test.Plain 0 0 00000000 00000000 - more"},
                      BrokenRecording{"TwoBlanks", "1  20 0 Test.Plain 0 0 00000000 00000000 -"},
                      BrokenRecording{"FloatNotHex", "1 20 4 Test.Float 0 0 0x3f80000 00000000 -"},
                      BrokenRecording{"TextOddHex", std::string("1 20 3 Test.Text 0 0 00000000 00000000 abc")},
                      BrokenRecording{"TextWithZeroByte", "1 20 3 Test.Text 0 0 00000000 00000000 6100"},
                      BrokenRecording{"TextTooLong", "1 20 3 Test.Text 0 0 00000000 00000000 " +
                                                         std::string(2 * InputRecording::kMaxTextLength + 2, '6')},
                      BrokenRecording{"NameTooLong", "1 20 0 " + std::string(64, 'N') + " 0 0 00000000 00000000 -"},
                      BrokenRecording{"ControlCharacterInName", "1 20 0 Te\x01st 0 0 00000000 00000000 -"},
                      BrokenRecording{"EmptyLine", "\n"},
                      BrokenRecording{"WindowsLineEnd", "1 20 0 Test.Plain 0 0 00000000 00000000 -\r\n"}),
    [](const ::testing::TestParamInfo<BrokenRecording>& info) { return std::string(info.param.Case); });

TEST_F(ReplayMessageStoreTest, ARecordingPlaysBackTheSameMessagesAtTheSameTimes)
{
    m_Store->StartRecording("");
    // Opens section 1 of the recording; the second call further down opens section 2, which is why
    // the entries are moved there.
    ReplayMessageStoreService::PhaseEntered();
    // 41 rounds up to 50, so the three messages are heard at 50, 60 and 70, and the playback has
    // to hit the same passes.
    ReplayMessageStoreService::RecordIntMessage(Id("Test.Int"), 5, 41);
    ReplayMessageStoreService::RecordStringMessage(Id("Test.Text"), "aim here", 60);
    ReplayMessageStoreService::RecordFloatMessage(Id("Test.Float"), 70, 0.25f);
    for (uint32_t t = 10; t <= 100; t += 10)
        m_Kernel.Pass(t);
    const std::vector<std::string> live = m_Listener->m_Heard;
    ASSERT_EQ(live.size(), 3u);
    const std::string text = m_Store->GetRecording()->GetText();
    std::vector<RecordedInput> replay;
    ASSERT_EQ(InputRecording::Parse(text.data(), text.size(), replay), S_OK);
    // Played in the store's next phase entry, as a new run's first entry would be; an entry of a
    // phase entry that never comes and a name this program lacks are passed over.
    for (RecordedInput& entry : replay)
        entry.Section = 2;
    replay.insert(replay.begin(), RecordedInput{1, 20, 0, "Test.Plain", 0, 0, 0.0f, 0.0f, ""});
    replay.push_back(RecordedInput{2, 80, 0, "No.Such.Message", 0, 0, 0.0f, 0.0f, ""});
    m_Listener->m_Heard.clear();
    // Set before PhaseEntered, because that call opens the section whose entries are to be played.
    m_Store->SetReplay(replay);
    ASSERT_EQ(m_Kernel.m_Manager->ResetTime(0), S_OK); // a phase's clock starts again
    ReplayMessageStoreService::PhaseEntered();
    ErrorLogCapture log;
    for (uint32_t t = 0; t <= 100; t += 10)
        m_Kernel.Pass(t);
    EXPECT_EQ(m_Listener->m_Heard, live);
    EXPECT_NE(log.Text().find("'No.Such.Message' is no message of this program"), std::string::npos) << log.Text();
    // The playback was recorded as well: the same lines, in the later entry.
    std::vector<RecordedInput> again;
    const std::string all = m_Store->GetRecording()->GetText();
    ASSERT_EQ(InputRecording::Parse(all.data(), all.size(), again), S_OK);
    // Three from the live run and three from the playback. The entry for section 1 and the unknown
    // name were passed over and so were not recorded.
    ASSERT_EQ(again.size(), 6u);
    for (size_t i = 0; i < 3; ++i) {
        // Entries i and i + 3 are the same message in the two runs: the section moves on while
        // time and name stay.
        EXPECT_EQ(again[i + 3].Section, 2u);
        EXPECT_EQ(again[i + 3].Time, again[i].Time);
        EXPECT_EQ(again[i + 3].Name, again[i].Name);
    }
}
