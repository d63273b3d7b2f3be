// Delayed messages and the frame timer.
#include "engine/kernel/tasks/TimerService.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "tests/support/KernelTestTasks.h"

#include <gtest/gtest.h>

namespace {

// Sets up the registration service, the relay and one logic entity that listens to Test.Fuse. Each
// arriving IntMessage is noted with the task-manager time at which it was handled, so tests can
// compare both order and time.
class MessageRelayTest : public ::testing::Test, public KernelFixtureBase
{
protected:
    MessageRelayTest()
    {
        m_Service = static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance());
        m_Relay = static_cast<XMessageRelayService*>(XMessageRelayService::sClass.CreateInstance());
        m_Manager->AddTask(m_Service.Get());
        m_Manager->AddTask(m_Relay.Get());
        EXPECT_EQ(m_Service->RegisterMessage("Test.Fuse"), S_OK);
        EXPECT_EQ(m_Service->FindMessage("Test.Fuse", &m_Fuse), S_OK);
        m_Listener = MakeTask<LogicAlpha>("listener");
        m_Manager->AddTask(m_Listener.Get());
        uint16_t id = uint16_t(m_Fuse);
        EXPECT_EQ(m_Service->RegisterInterest(m_Listener.Get(), &id, &m_Interest), S_OK);
        m_Listener->m_OnMessage = [this](auto*, TaskMessage* message) {
            if (IntMessage* fuse = dynamic_cast<IntMessage*>(message))
                m_Arrivals.push_back({fuse->GetValue(), m_Manager->GetCurrentTime()});
            return S_OK;
        };
    }
    ~MessageRelayTest() override
    {
        m_Interest.Reset();
        m_Manager->RemoveAllTasks();
    }

    // Returns the relay's handle, which is at least 256, or a failure code when the message is
    // refused. due is an absolute task-manager time, not a delay.
    int32_t Relay(int32_t value, uint32_t due)
    {
        return m_Relay->RelayMessage(ZefNewMessage<IntMessage>(uint16_t(m_Fuse), value), due);
    }

    ZefPtr<MessageRegistrationService> m_Service;
    ZefPtr<XMessageRelayService> m_Relay;
    ZefPtr<LogicAlpha> m_Listener;
    MessageInterestHolder m_Interest;
    int16_t m_Fuse = -1;
    std::vector<std::pair<int32_t, uint32_t>> m_Arrivals; // value, task-manager time
};

TEST_F(MessageRelayTest, HandlesNumberSlotsFromTheTopAndMoveOnWithEachUse)
{
    // A handle is the slot number plus 256 for each use of that slot. The first use of slot 255
    // gives 511 and its second gives 767, so two uses of one slot have different handles.
    EXPECT_EQ(Relay(1, 5), 255 + 256);
    EXPECT_EQ(Relay(2, 5), 254 + 256);
    for (uint32_t t = 0; t <= 20; t += 10)
        Pass(t);
    ASSERT_EQ(m_Arrivals.size(), 2u);
    // Slot 254 went back last, so it is on top: its second use gives a handle 256 higher.
    EXPECT_EQ(Relay(3, 100), 254 + 512);
    EXPECT_EQ(Relay(4, 100), 255 + 512);
}

TEST_F(MessageRelayTest, AMessageArrivesInTheFirstUpdateLaterThanItsDueTime)
{
    Relay(1, 35);
    Relay(2, 20); // equal due times keep the relay order
    Relay(3, 20);
    Relay(4, 40);
    // The passes are 20 ms apart but the relay updates every 10 ms, so one pass can hold several
    // relay updates. That is how arrivals at 30 and 50 occur between the pass times.
    for (uint32_t t = 0; t <= 100; t += 20)
        Pass(t);
    // The relay runs every 10 ms of task-manager time (0, 10, 20, ...): due 20 goes out at 30.
    const std::vector<std::pair<int32_t, uint32_t>> expected = {{2, 30}, {3, 30}, {1, 40}, {4, 50}};
    EXPECT_EQ(m_Arrivals, expected);
    EXPECT_EQ(m_Relay->GetPendingCount(), 0u);
}

TEST_F(MessageRelayTest, CancelledMessagesNeverArrive)
{
    int32_t keep = Relay(1, 30);
    int32_t drop = Relay(2, 30);
    EXPECT_EQ(m_Relay->CancelMessage(drop), S_OK);
    // A handle works once: cancelling it again fails, as does a handle whose message was
    // delivered. 0 is below 256, the lowest handle given out.
    EXPECT_EQ(m_Relay->CancelMessage(drop), E_FAIL);
    EXPECT_EQ(m_Relay->CancelMessage(0), E_FAIL);
    for (uint32_t t = 0; t <= 60; t += 20)
        Pass(t);
    ASSERT_EQ(m_Arrivals.size(), 1u);
    EXPECT_EQ(m_Arrivals[0].first, 1);
    EXPECT_EQ(m_Relay->CancelMessage(keep), E_FAIL); // already delivered
    Relay(5, 200);
    Relay(6, 300);
    m_Relay->CancelAll();
    // The passes run on to 400, beyond both due times of 200 and 300, so a message that survived
    // CancelAll would have arrived.
    for (uint32_t t = 80; t <= 400; t += 20)
        Pass(t);
    EXPECT_EQ(m_Arrivals.size(), 1u);
}

TEST_F(MessageRelayTest, A257thPendingMessageIsRefused)
{
    // No pass runs in this test, so no slot is given back. All 256 stay taken, and the next relay
    // must fail without changing the pending count.
    for (int i = 0; i < XMessageRelayService::kSlotCount; ++i) {
        ASSERT_GE(Relay(i, 1000), 256);
    }
    KernelLogCapture log;
    EXPECT_EQ(Relay(999, 1000), E_FAIL);
    EXPECT_NE(log.m_Text.find("256 messages already pending"), std::string::npos);
    EXPECT_EQ(m_Relay->GetPendingCount(), 256u);
}

TEST_F(MessageRelayTest, OnlyMessageRingRecordsCanBeRelayed)
{
    KernelLogCapture log;
    IntMessage onStack(uint16_t(m_Fuse), 1);
    // The relay takes only records made by ZefNewMessage. A stack record and a null pointer get
    // different error codes, and neither leaves anything pending.
    EXPECT_EQ(m_Relay->RelayMessage(&onStack, 10), E_INVALIDARG);
    EXPECT_EQ(m_Relay->RelayMessage(nullptr, 10), E_POINTER);
    EXPECT_NE(log.m_Text.find("not a message-ring record"), std::string::npos);
    EXPECT_EQ(m_Relay->GetPendingCount(), 0u);
}

TEST_F(MessageRelayTest, AHandlerMayRelayAMessageThatIsAlreadyDue)
{
    m_Listener->m_OnMessage = [this](auto*, TaskMessage* message) {
        IntMessage* fuse = dynamic_cast<IntMessage*>(message);
        m_Arrivals.push_back({fuse->GetValue(), m_Manager->GetCurrentTime()});
        // Only value 1 sends a follow-up. If every arrival relayed another message that was
        // already due, the same update would keep finding new work.
        if (fuse->GetValue() == 1)
            Relay(2, 0); // already due: goes out in the same update
        return S_OK;
    };
    Relay(1, 5);
    Pass(0);
    Pass(20);
    // Message 1 is due at 5 and goes out in the relay update at 10. Its handler queues message 2,
    // which that same update still delivers, so both carry time 10.
    const std::vector<std::pair<int32_t, uint32_t>> expected = {{1, 10}, {2, 10}};
    EXPECT_EQ(m_Arrivals, expected);
}

TEST_F(MessageRelayTest, PendingMessagesWaitThroughAPauseAndKeepTheirTimeThroughAReset)
{
    Pass(0);
    Relay(1, 30);
    EXPECT_EQ(m_Manager->Pause(), S_OK);
    // The due time of 30 falls within these passes, yet nothing arrives, because the pause holds
    // the relay back.
    for (uint32_t t = 20; t <= 80; t += 20)
        Pass(t);
    EXPECT_TRUE(m_Arrivals.empty());
    EXPECT_EQ(m_Manager->Resume(), S_OK);
    EXPECT_EQ(m_Manager->ResetTime(0), S_OK); // the relay becomes due at 0 again; the message keeps its due time 30
    // At 20 the message is not yet due. The pass at 40 delivers it in the relay update at 40, the
    // first one later than 30.
    Pass(20);
    EXPECT_TRUE(m_Arrivals.empty());
    Pass(40);
    const std::vector<std::pair<int32_t, uint32_t>> expected = {{1, 40}};
    EXPECT_EQ(m_Arrivals, expected);
}

TEST_F(MessageRelayTest, TheTimerReadsThisPassFrameTimeAfterTheEveryFrameWalk)
{
    ZefPtr<TimerService> timer(static_cast<TimerService*>(TimerService::sClass.CreateInstance()));
    auto probe = MakeTask<LogicBeta>("probe");
    std::vector<uint32_t> seen;
    probe->m_OnUpdate = [&](uint32_t) {
        seen.push_back(TimerService::GetTime());
        return 20;
    };
    m_Manager->AddTask(timer.Get());
    // This pass runs before the probe is added, so the probe's first update, at time 0, falls in
    // the pass at 20 and not here.
    Pass(0);
    m_Manager->AddTask(probe.Get());
    Pass(20);
    EXPECT_EQ(TimerService::GetTime(), 20u);
    Pass(47);
    // The timer gives the kernel's frame time, not the number handed to Pass: for the pass at 47
    // it reads 60.
    EXPECT_EQ(TimerService::GetTime(), 60u);
    // Timed updates run before the every-frame walk, so they read the previous pass's frame time:
    // the probe's updates at 0 and 20 ran in the pass at 20 (reading 0), the one at 40 read 20.
    EXPECT_EQ(seen, (std::vector<uint32_t>{0, 0, 20}));
}

} // namespace
