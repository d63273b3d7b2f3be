// Message names, interests and broadcast order.
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "tests/support/KernelTestTasks.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives each test a running registration service with one registered name, Test.Ping. The manager
// lives in a base class, so it exists before the constructor body runs and outlasts the members
// declared here.
class MessageRegistrationTest : public ::testing::Test, public KernelFixtureBase
{
protected:
    MessageRegistrationTest()
    {
        m_Service = static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance());
        m_Manager->AddTask(m_Service.Get());
        EXPECT_EQ(m_Service->RegisterMessage("Test.Ping"), S_OK);
        EXPECT_EQ(m_Service->FindMessage("Test.Ping", &m_Ping), S_OK);
    }
    ~MessageRegistrationTest() override
    {
        // Holders declared in a test body are already released here, because its locals go before
        // the fixture does. The tasks leave the manager first, then the fixture drops its own
        // reference to the service.
        m_Manager->RemoveAllTasks();
        m_Service.Reset();
    }

    ZefResult Broadcast(uint16_t id)
    {
        TaskMessage* message = ZefNewMessage<TaskMessage>(id);
        return MessageRegistrationService::SendMessage(message);
    }
    // Adds a labelled task and files its interest in Test.Ping. The label appears in the trace as
    // "msg:label". The caller owns the holder and must keep it as long as the interest is to last,
    // since resetting it withdraws the interest.
    template <class T> ZefPtr<T> Interested(const std::string& label, MessageInterestHolder& holder)
    {
        auto task = MakeTask<T>(label);
        m_Manager->AddTask(task.Get());
        uint16_t id = uint16_t(m_Ping);
        EXPECT_EQ(m_Service->RegisterInterest(task.Get(), &id, &holder), S_OK);
        return task;
    }

    ZefPtr<MessageRegistrationService> m_Service;
    // -1 means not found. Registered ids have bit 15 set and are therefore negative here too: slot
    // 97 is 0x8061, or -32671. Callers cast to uint16_t before using the id in a message.
    int16_t m_Ping = -1;
};

TEST_F(MessageRegistrationTest, NamesGetTheirHashSlotWithBit15Set)
{
    // The ELF hash of "a" is 97, so "a" takes slot 97.
    ASSERT_EQ(m_Service->GetMaxMessages(), 1200u);
    // Both hashes lie below the table size of 1200, so the expected ids are simply 0x8000 plus the
    // hash: 0x8061 for "a" and 0x8450 for "A@".
    int16_t id = 0;
    ASSERT_EQ(m_Service->RegisterMessage("a"), S_OK);
    ASSERT_EQ(m_Service->FindMessage("a", &id), S_OK);
    EXPECT_EQ(uint16_t(id), 0x8000 + 97);
    // "A@" hashes to (65 << 4) + 64 = 1104, the last slot; "0@" to 48 * 16 + 64 = 832.
    ASSERT_EQ(m_Service->RegisterMessage("A@"), S_OK);
    ASSERT_EQ(m_Service->FindMessage("A@", &id), S_OK);
    EXPECT_EQ(uint16_t(id), 0x8000 + 1104);
    const char* name = nullptr;
    EXPECT_EQ(m_Service->GetMessageName(uint16_t(id), &name), S_OK);
    EXPECT_STREQ(name, "A@");
    // Slot 1000 lies inside the table but holds no name, so being in range is not enough for a
    // lookup by id.
    EXPECT_EQ(m_Service->GetMessageName(0x8000 + 1000, &name), E_FAIL);
}

TEST_F(MessageRegistrationTest, RegisteringTwiceOrBeyondTheTableFails)
{
    KernelLogCapture log;
    EXPECT_EQ(m_Service->RegisterMessage("Test.Ping"), E_FAIL);
    EXPECT_EQ(log.m_Text, "Message name already registered : Test.Ping\n");
    int16_t id = 0;
    EXPECT_EQ(m_Service->FindMessage("Test.Ping", &id), S_OK);
    EXPECT_EQ(id, m_Ping); // the first registration stays

    // Test.Ping already takes one of the 1200 places. The loop makes 1199 more names, which fills
    // the table exactly, so the next registration must fail.
    std::vector<std::string> names;
    for (uint32_t i = 1; i < m_Service->GetMaxMessages(); ++i)
        names.push_back("Fill." + std::to_string(i));
    // The pointers are collected only once names is complete. Growing that vector moves its
    // strings, which can invalidate pointers taken earlier.
    std::vector<const char*> list;
    for (auto& n : names)
        list.push_back(n.c_str());
    list.push_back(nullptr);
    log.m_Text.clear();
    EXPECT_EQ(m_Service->RegisterMessages(list.data()), S_OK);
    // An empty log shows that all 1199 names found a place, so a name whose hash slot is taken has
    // to go into another free one.
    EXPECT_EQ(log.m_Text, "");
    EXPECT_EQ(m_Service->RegisterMessage("One.Too.Many"), E_FAIL);
    EXPECT_EQ(log.m_Text,
              "Out of message spaces in MessageRegistrationService::RegisterMessage(), increase MRS.MaxMessages\r\n");
    log.m_Text.clear();
    EXPECT_EQ(m_Service->FindMessage("Never.Registered", &id), E_FAIL);
    // id still held the Test.Ping id before this lookup. A failed search overwrites it with -1, so
    // callers can't go on with an old value.
    EXPECT_EQ(id, -1);
    EXPECT_EQ(log.m_Text, "Unable to find message : Never.Registered\n");
}

TEST_F(MessageRegistrationTest, ANameListGoesOnAfterAFailureAndReportsIt)
{
    KernelLogCapture log;
    // The duplicate stands in the middle so that the test covers names on both sides of it. The
    // closing null pointer ends the list.
    const char* names[] = {"Test.Before", "Test.Ping", "Test.After", nullptr};
    EXPECT_EQ(m_Service->RegisterMessages(names), E_FAIL);
    EXPECT_EQ(log.m_Text, "Message name already registered : Test.Ping\n");
    int16_t id = -1;
    EXPECT_EQ(m_Service->FindMessage("Test.Before", &id), S_OK);
    EXPECT_EQ(m_Service->FindMessage("Test.After", &id), S_OK);
}

TEST_F(MessageRegistrationTest, LogicThenServicesThenGraphicEntitiesWhateverTheRegistrationOrder)
{
    MessageInterestHolder h1, h2, h3, h4, h5;
    auto gfx = Interested<GfxAlpha>("gfx", h1);
    auto svc2 = Interested<SvcBeta>("svc2", h2);
    auto logic = Interested<LogicAlpha>("logic", h3);
    auto svc1 = Interested<SvcAlpha>("svc1", h4);
    KernelTrace().clear();
    EXPECT_EQ(Broadcast(uint16_t(m_Ping)), S_OK);
    // The registration order was gfx, svc2, logic, svc1. The groups decide first, and inside the
    // service group the earlier registration wins, so svc2 comes before svc1.
    EXPECT_EQ(KernelTrace(), "msg:logic msg:svc2 msg:svc1 msg:gfx ");
    // A plain task is none of the three kinds: refused, the record stays with the holder.
    auto plain = MakeTask<PlainTask>("plain");
    m_Manager->AddTask(plain.Get());
    uint16_t id = uint16_t(m_Ping);
    EXPECT_EQ(m_Service->RegisterInterest(plain.Get(), &id, &h5), E_FAIL);
    // Here the holder is filled although the call failed. With an unregistered id or an exhausted
    // pool it stays empty. The record was never filed in a group, which is why resetting the
    // holder logs a message.
    EXPECT_TRUE(h5);
    KernelLogCapture log;
    h5.Reset();
    EXPECT_EQ(log.m_Text, "Attempted to unregister a message interest that does not exist!\r\n");
}

TEST_F(MessageRegistrationTest, HandlersChangingInterestsMidBroadcastAffectOnlyGroupsNotYetReached)
{
    MessageInterestHolder hLogic, hSvcA, hSvcB, hGfx, hLate;
    auto logic = Interested<LogicAlpha>("logic", hLogic);
    auto svcA = Interested<SvcAlpha>("svcA", hSvcA);
    auto svcB = Interested<SvcBeta>("svcB", hSvcB);
    auto gfx = Interested<GfxAlpha>("gfx", hGfx);
    auto late = MakeTask<GfxBeta>("late");
    m_Manager->AddTask(late.Get());
    // The logic entity files a graphic entity (group not yet copied: it receives this message);
    // svcA drops svcB (same group, already copied: svcB still receives) and gfx (not yet copied).
    logic->m_OnMessage = [&](auto*, TaskMessage*) {
        uint16_t id = uint16_t(m_Ping);
        // The lambda uses late and hLate by reference, so both must outlive the broadcast that
        // calls it.
        return m_Service->RegisterInterest(late.Get(), &id, &hLate);
    };
    svcA->m_OnMessage = [&](auto*, TaskMessage*) {
        hSvcB.Reset();
        hGfx.Reset();
        return S_OK;
    };
    KernelTrace().clear();
    EXPECT_EQ(Broadcast(uint16_t(m_Ping)), S_OK);
    // svcB is still reached because the service group had been copied before svcA's handler ran.
    // The graphic group is copied later, after gfx has gone and late has been added.
    EXPECT_EQ(KernelTrace(), "msg:logic msg:svcA msg:svcB msg:late ");
    KernelTrace().clear();
    // Without this, the second broadcast would register late again through the same holder. svcA
    // keeps its handler, which then resets two holders it has already released.
    logic->m_OnMessage = nullptr;
    EXPECT_EQ(Broadcast(uint16_t(m_Ping)), S_OK);
    EXPECT_EQ(KernelTrace(), "msg:logic msg:svcA msg:late ");
}

TEST_F(MessageRegistrationTest, ARemovedTaskReceivesNothingEvenWhileItsHolderLives)
{
    MessageInterestHolder holder;
    auto svc = Interested<SvcAlpha>("svc", holder);
    // The holder is kept on purpose and ReleaseRemovedTasks is not called: removal from the
    // manager alone must stop delivery.
    m_Manager->RemoveTask(svc->GetTaskId());
    KernelTrace().clear();
    EXPECT_EQ(Broadcast(uint16_t(m_Ping)), S_OK);
    EXPECT_EQ(KernelTrace(), "");
}

TEST_F(MessageRegistrationTest, TwoInterestsOfOneTaskAreDroppedOneByOne)
{
    MessageInterestHolder first, second;
    auto svc = Interested<SvcAlpha>("svc", first);
    uint16_t id = uint16_t(m_Ping);
    ASSERT_EQ(m_Service->RegisterInterest(svc.Get(), &id, &second), S_OK);
    // Both records are in use at this point, so releasing one must raise the count by exactly one.
    size_t freeBefore = MessageRegistrationService::GetFreeInterestCount();
    KernelTrace().clear();
    EXPECT_EQ(Broadcast(uint16_t(m_Ping)), S_OK);
    // Delivery goes by interest record, not by task: two records for one task and message mean two
    // calls.
    EXPECT_EQ(KernelTrace(), "msg:svc msg:svc ");
    second.Reset();
    EXPECT_EQ(MessageRegistrationService::GetFreeInterestCount(), freeBefore + 1);
    KernelTrace().clear();
    EXPECT_EQ(Broadcast(uint16_t(m_Ping)), S_OK);
    EXPECT_EQ(KernelTrace(), "msg:svc ");
    // Another task now takes the freed record; the first task's interest must be unaffected.
    MessageInterestHolder other;
    auto svc2 = Interested<SvcBeta>("svc2", other);
    // The first holder must withdraw svc's own record and leave the reused one alone. If it took
    // the wrong record, the trace below would name svc in place of svc2.
    first.Reset();
    KernelTrace().clear();
    EXPECT_EQ(Broadcast(uint16_t(m_Ping)), S_OK);
    EXPECT_EQ(KernelTrace(), "msg:svc2 ");
}

TEST_F(MessageRegistrationTest, UnregisteredIdsAreRefused)
{
    KernelLogCapture log;
    auto svc = MakeTask<SvcAlpha>("svc");
    m_Manager->AddTask(svc.Get());
    MessageInterestHolder holder;
    // The cases differ: 0xffff and slot 2000 lie beyond the 1200 slots, slot 1104 is in range but
    // has no name in this test, and kMsgWindowShow is an engine id, not a registered name.
    const uint16_t badIds[] = {0xffff, 0x8000 | 1104, 0x8000 | 2000, kMsgWindowShow};
    for (uint16_t id : badIds) {
        SCOPED_TRACE(id);
        EXPECT_EQ(m_Service->RegisterInterest(svc.Get(), &id, &holder), E_FAIL);
        EXPECT_FALSE(holder);
    }
    EXPECT_EQ(Broadcast(0xffff), E_FAIL);
    EXPECT_EQ(Broadcast(0x8000 | 2000), E_FAIL);
    EXPECT_NE(log.m_Text.find("Broadcast of unregistered message id ffff refused"), std::string::npos);
    // Engine ids are not broadcast; they go to the service's own handler only.
    EXPECT_EQ(Broadcast(kMsgWindowShow), S_OK);
}

TEST_F(MessageRegistrationTest, WithheldRecordsReachNobody)
{
    class Withheld : public TaskMessage
    {
    public:
        using TaskMessage::TaskMessage;
        bool IsWithheldFromBroadcast() const override { return true; }
    };
    MessageInterestHolder holder;
    auto svc = Interested<SvcAlpha>("svc", holder);
    KernelTrace().clear();
    Withheld message{uint16_t(m_Ping)};
    // Withholding is not an error: the send reports S_OK though the interested service gets
    // nothing. The record may live on the stack here because the broadcast is finished when
    // SendMessage returns.
    EXPECT_EQ(MessageRegistrationService::SendMessage(&message), S_OK);
    EXPECT_EQ(KernelTrace(), "");
}

TEST_F(MessageRegistrationTest, NameHandlesResolveOnceAndMatchOnlyRegisteredNames)
{
    MessageNameHandle early("Test.Later", MessageNameHandle::kStatic);
    EXPECT_EQ(early.GetId(false), -1); // not yet registered: tries again later
    ASSERT_EQ(m_Service->RegisterMessage("Test.Later"), S_OK);
    int16_t later = -1;
    EXPECT_EQ(m_Service->FindMessage("Test.Later", &later), S_OK);
    // The same handle answered -1 before the name was registered, so a failed lookup must not be
    // stored as its final result.
    EXPECT_EQ(early.GetId(true), later);
    EXPECT_TRUE(ZefIsMessage(uint16_t(later), early));
    EXPECT_TRUE(ZefIsMessage(0x10000 | uint16_t(later), early)); // only the low 16 bits count
    EXPECT_FALSE(ZefIsMessage(uint16_t(m_Ping), early));

    KernelLogCapture log;
    MessageNameHandle missing(std::string("Test.").append("Missing").c_str()); // copied from run-time text
    EXPECT_EQ(missing.GetId(true), -1);
    // The first line is the service's own report of the failed search, as in the FindMessage test
    // above; the second is added on top when the name is looked up through the handle.
    EXPECT_EQ(log.m_Text, "Unable to find message : Test.Missing\nMessage not found : Test.Missing\n");
    log.m_Text.clear();
    EXPECT_EQ(missing.GetId(true), -1); // logged once only
    EXPECT_EQ(log.m_Text, "");
    // An unregistered name matches no message, not even id 0xffff (-1 in 16 bits).
    EXPECT_FALSE(ZefIsMessage(0xffff, missing));
    EXPECT_FALSE(missing.Equals(-1));
    // A copy of a handle built from run-time text keeps its name when the original goes.
    auto original = std::make_unique<MessageNameHandle>(std::string("Test.Copied").c_str());
    MessageNameHandle copy = *original;
    // The original goes before the name is read, so a copy that merely pointed at its text would
    // be caught.
    original.reset();
    EXPECT_STREQ(copy.GetName(), "Test.Copied");
}

TEST_F(MessageRegistrationTest, ANestedBroadcastIsDeliveredCompletelyBeforeTheOuterGoesOn)
{
    ASSERT_EQ(m_Service->RegisterMessage("Test.Echo"), S_OK);
    int16_t echo = -1;
    ASSERT_EQ(m_Service->FindMessage("Test.Echo", &echo), S_OK);
    MessageInterestHolder hLogic, hSvc, hGfx, hEcho;
    auto logic = Interested<LogicAlpha>("logic", hLogic);
    auto svc = Interested<SvcAlpha>("svc", hSvc);
    auto gfx = Interested<GfxAlpha>("gfx", hGfx);
    uint16_t echoId = uint16_t(echo);
    ASSERT_EQ(m_Service->RegisterInterest(gfx.Get(), &echoId, &hEcho), S_OK);
    logic->m_OnMessage = [&](auto*, TaskMessage* message) -> ZefResult {
        if (message->GetId() == uint16_t(m_Ping))
            return Broadcast(echoId);
        return S_OK;
    };
    KernelTrace().clear();
    EXPECT_EQ(Broadcast(uint16_t(m_Ping)), S_OK);
    // logic receives the ping and broadcasts the echo, which reaches gfx at once. Only then does
    // the ping go on to svc and gfx, so gfx appears twice and sees the echo first.
    EXPECT_EQ(KernelTrace(), "msg:logic msg:gfx msg:svc msg:gfx ");
    EXPECT_EQ(gfx->m_Received, (std::vector<uint16_t>{echoId, uint16_t(m_Ping)}));
}

TEST_F(MessageRegistrationTest, RunningOutOfInterestRecordsFails)
{
    auto svc = MakeTask<SvcAlpha>("svc");
    m_Manager->AddTask(svc.Get());
    uint16_t id = uint16_t(m_Ping);
    // Taking one holder for each free record empties the pool exactly. The count of 4096 also
    // shows that setting up the fixture uses no interest record.
    std::vector<MessageInterestHolder> holders(MessageRegistrationService::GetFreeInterestCount());
    ASSERT_EQ(holders.size(), 4096u);
    for (MessageInterestHolder& holder : holders) {
        ASSERT_EQ(m_Service->RegisterInterest(svc.Get(), &id, &holder), S_OK);
    }
    KernelLogCapture log;
    MessageInterestHolder extra;
    EXPECT_EQ(m_Service->RegisterInterest(svc.Get(), &id, &extra), E_FAIL);
    EXPECT_FALSE(extra);
    EXPECT_NE(log.m_Text.find("Out of message interests"), std::string::npos);
    // One released record is enough for the next registration to succeed, so running out is not a
    // lasting state.
    holders.back().Reset();
    EXPECT_EQ(m_Service->RegisterInterest(svc.Get(), &id, &extra), S_OK);
}

TEST_F(MessageRegistrationTest, InterestsMayOutliveTheService)
{
    MessageInterestHolder holder;
    auto svc = Interested<SvcAlpha>("svc", holder);
    size_t freeBefore = MessageRegistrationService::GetFreeInterestCount();
    // The service goes only when nobody refers to it: it is removed from the manager, the manager
    // lets go of its removed tasks, and the fixture drops its reference. The check for a null
    // Get() confirms it.
    m_Manager->RemoveTask(m_Service->GetTaskId());
    m_Manager->ReleaseRemovedTasks();
    m_Service.Reset();
    ASSERT_EQ(MessageRegistrationService::Get(), nullptr);
    EXPECT_EQ(MessageRegistrationService::SendMessage(ZefNewMessage<TaskMessage>(uint16_t(m_Ping))), E_FAIL);
    // The records wait for the last holder; releasing it then files the record out cleanly.
    EXPECT_EQ(MessageRegistrationService::GetFreeInterestCount(), freeBefore);
    KernelLogCapture log;
    holder.Reset();
    EXPECT_EQ(log.m_Text, "");
    // While the holder lived, the free count was unchanged even without a service. With the last
    // record returned, the whole pool is released and the count falls to 0, not to freeBefore + 1.
    EXPECT_EQ(MessageRegistrationService::GetFreeInterestCount(), 0u); // the pool is gone
}

TEST_F(MessageRegistrationTest, NameHandlesWaitForTheRegistrationService)
{
    m_Manager->RemoveTask(m_Service->GetTaskId());
    m_Manager->ReleaseRemovedTasks();
    m_Service.Reset();
    // A handle compared before the service exists (a start-up service's first messages) stays
    // unresolved, without a log line, and finds its name once it is registered.
    MessageNameHandle handle("Test.Early", MessageNameHandle::kStatic);
    KernelLogCapture log;
    // Asking for a log line still gives none while there is no service. With a running service,
    // the same call on an unknown name does log.
    EXPECT_EQ(handle.GetId(true), -1);
    EXPECT_FALSE(ZefIsMessage(kMsgInitialise, handle));
    EXPECT_EQ(log.m_Text, "");
    // The new service goes into the fixture's member, so the destructor cleans it up in the usual
    // way.
    m_Service = static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance());
    m_Manager->AddTask(m_Service.Get());
    ASSERT_EQ(m_Service->RegisterMessage("Test.Early"), S_OK);
    int16_t early = -1;
    ASSERT_EQ(m_Service->FindMessage("Test.Early", &early), S_OK);
    EXPECT_EQ(handle.GetId(true), early);
    EXPECT_TRUE(ZefIsMessage(uint16_t(early), handle));
}

} // namespace
