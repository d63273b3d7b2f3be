// The program's message vocabulary and the message helpers: the four lists register whole, each
// name at the id its place in the list order gives it, and named messages reach the tasks that
// declared an interest in them by name.
#include "tests/code/brantle/data/DataTestSupport.h"

#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/shared/ZNServicePumps.h"
#include "engine/runtime/text/ZefNameHash.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Counts up to the null pointer that ends each list, so the list itself must not be null.
size_t CountOf(const char* const* list)
{
    size_t n = 0;
    while (list[n] != nullptr)
        ++n;
    return n;
}

class MessageCatalogueTest : public ::testing::Test, public KernelFixtureBase
{
protected:
    void SetUp() override
    {
        m_Service = static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance());
        // A fatal failure here keeps the test body from running without a registered service.
        ASSERT_NE(m_Manager->AddTask(m_Service.Get()), kNoTask);
    }
    void TearDown() override
    {
        // The tasks are removed and released before the fixture drops its own reference. The test
        // without a service, further down, asserts that none is left.
        m_Manager->RemoveAllTasks();
        m_Manager->ReleaseRemovedTasks();
        m_Service.Reset();
    }
    ZefPtr<MessageRegistrationService> m_Service;
};

TEST_F(MessageCatalogueTest, TheOnlineLinkNamesAreInNoListAndRegisterOnceAtFirstUse)
{
    ASSERT_EQ(ZNRegisterMessageCatalogue(m_Service.Get()), kZNMessageCount);
    // Checked after the whole catalogue is registered and before the link names are, so a name
    // that slipped into one of the four lists would show here.
    for (const char* const* name = kZNOnlineLinkMessageNames; *name != nullptr; ++name)
        EXPECT_FALSE(m_Service->IsMessageRegistered(*name)) << *name;
    // The result counts the names newly registered, not those passed in, so the same call gives 45
    // first and 0 the second time.
    EXPECT_EQ(ZNRegisterMessagesOnce(m_Service.Get(), kZNOnlineLinkMessageNames), 45u);
    // Again: nothing new, nothing refused.
    EXPECT_EQ(ZNRegisterMessagesOnce(m_Service.Get(), kZNOnlineLinkMessageNames), 0u);
    MessageNameHandle off("xo.msgInterruptsOff", MessageNameHandle::kStatic);
    MessageNameHandle on("xo.msgInterruptsOn", MessageNameHandle::kStatic);
    EXPECT_NE(off.GetId(false), -1);
    EXPECT_NE(on.GetId(false), -1);
    // Two different names must not share an id; both lookups above have already ruled out -1, the
    // value for a name that is not found.
    EXPECT_NE(off.GetId(false), on.GetId(false));
    EXPECT_EQ(ZNRegisterMessagesOnce(nullptr, kZNOnlineLinkMessageNames), 0u);
}

TEST_F(MessageCatalogueTest, TheFourListsHoldEveryNameOnce)
{
    // Must stay in the order of kZNMessageLists, because the loop below uses one index for both.
    const size_t counts[] = {kZNCoreMessageCount, kZNFrontEndMessageCount, kZNLobbyMessageCount,
                             kZNNetworkMessageCount};
    // One set serves all four lists, so a name repeated in another list is caught as well as one
    // repeated in its own.
    std::set<std::string> all;
    for (size_t i = 0; i < kZNMessageListCount; ++i) {
        EXPECT_EQ(CountOf(kZNMessageLists[i]), counts[i]);
        for (const char* const* name = kZNMessageLists[i]; *name != nullptr; ++name)
            EXPECT_TRUE(all.insert(*name).second) << *name;
    }
    EXPECT_EQ(all.size(), kZNMessageCount);
    EXPECT_EQ(kZNMessageCount, 1054u);
    // The first and last of each list, and names no part sends any more, stay.
    EXPECT_STREQ(kZNCoreMessageNames[0], "Acting.Trigger");
    // The last name sits at count - 1; the null that ends the list follows it.
    EXPECT_STREQ(kZNCoreMessageNames[kZNCoreMessageCount - 1], "CrateSpy.UpdateTexts");
    EXPECT_STREQ(kZNFrontEndMessageNames[0], "DEBUG.ALLMENUS.1");
    EXPECT_STREQ(kZNLobbyMessageNames[kZNLobbyMessageCount - 1], "GS.UpdateClientLandscape");
    EXPECT_STREQ(kZNNetworkMessageNames[kZNNetworkMessageCount - 1], "xo.msgStartGame");
    EXPECT_EQ(all.count("FE.PS2.MC_ChosenSaveSlot1"), 1u);
    EXPECT_EQ(all.count("Xbox.msgFCB"), 1u);
}

TEST_F(MessageCatalogueTest, EveryNameGetsTheIdItsPlaceInTheOrderGivesIt)
{
    // Without a service nothing is registered, so the real registration below still starts from an
    // empty table.
    EXPECT_EQ(ZNRegisterMessageCatalogue(nullptr), 0u);
    ASSERT_EQ(ZNRegisterMessageCatalogue(m_Service.Get()), kZNMessageCount);
    const uint32_t slots = m_Service->GetMaxMessages();
    ASSERT_EQ(slots, 1200u);
    // The name table's rule: each name takes the first free slot at or after its hash's, in the
    // order of registration.
    std::vector<bool> taken(slots, false);
    uint32_t worstProbe = 0;
    for (const char* const* list : kZNMessageLists) {
        for (const char* const* name = list; *name != nullptr; ++name) {
            // This repeats the table's placement independently: start at the hash modulo 1200 and
            // step forward while the slot is taken, wrapping from 1199 to 0. The walk ends because
            // 1054 names leave free slots.
            uint32_t slot = ZefNameHash(*name) % slots, probe = 0;
            while (taken[slot]) {
                slot = (slot + 1) % slots;
                ++probe;
            }
            taken[slot] = true;
            worstProbe = probe > worstProbe ? probe : worstProbe;
            EXPECT_EQ(m_Service->GetProbeLength(*name), int32_t(probe)) << *name;
            // An id is the slot number with the registered bit set, so adding, removing or
            // reordering names can shift the ids of others that probe past the same slots.
            EXPECT_EQ(ZNFindMessageId(*name), int32_t(slot | kMsgRegisteredBit)) << *name;
        }
    }
    // The vocabulary fills the table to 88% (the online plug-in's names join it later): one name
    // lands far from its hash (the benchmark times the registration).
    EXPECT_EQ(worstProbe, 239u);
    // -1 marks a name that is not in the table, and a null name too; 0 would mean a name that sits
    // exactly at its hash's slot.
    EXPECT_EQ(m_Service->GetProbeLength("No.Such.Message"), -1);
    EXPECT_EQ(m_Service->GetProbeLength(nullptr), -1);
    // Registering again refuses every name and changes no id.
    KernelLogCapture log;
    EXPECT_EQ(ZNRegisterMessageCatalogue(m_Service.Get()), 0u);
    // The first name registered found the table empty, so its slot is its plain hash modulo the
    // table size, with no probing.
    EXPECT_EQ(ZNFindMessageId("Acting.Trigger"), int32_t((ZefNameHash("Acting.Trigger") % slots) | kMsgRegisteredBit));
}

TEST_F(MessageCatalogueTest, NamedMessagesReachTheTasksThatAskedForThem)
{
    ZNRegisterMessageCatalogue(m_Service.Get());
    auto listener = MakeTask<SvcAlpha>("listener");
    ASSERT_NE(m_Manager->AddTask(listener.Get()), kNoTask);
    MessageInterestHolder complete, number;
    // Interests are looked up by name, so the catalogue has to be registered first; otherwise
    // these calls would fail like the unknown name at the end.
    ASSERT_EQ(ZNRegisterInterest(listener.Get(), "TransitionComplete", &complete), S_OK);
    ASSERT_EQ(ZNRegisterInterest(listener.Get(), "Stats.Update", &number), S_OK);
    int32_t value = 0;
    const char* text = nullptr;
    // The handler sees both messages. The interest test comes before the cast because
    // "TransitionComplete" is sent as a plain TaskMessage, which has no value to read.
    listener->m_OnMessage = [&](RecordingTask<Service>*, TaskMessage* message) {
        if (ZNIsInterestMessage(message, number))
            value = static_cast<IntMessage*>(message)->GetValue();
        return S_OK;
    };
    MessageNameHandle completeName("TransitionComplete"), numberName("Stats.Update"), chatName("Chat.Message");
    EXPECT_TRUE(ZNBroadcastMessage<TaskMessage>(completeName));
    EXPECT_TRUE(ZNBroadcastMessage<IntMessage>(numberName, 42));
    ASSERT_EQ(listener->m_Received.size(), 2u);
    // The listener records 16-bit ids while the lookup returns 32 bits, hence the narrowing.
    EXPECT_EQ(listener->m_Received[0], uint16_t(ZNFindMessageId("TransitionComplete")));
    EXPECT_EQ(value, 42);
    const char hello[] = "hello";
    MessageInterestHolder chat;
    ASSERT_EQ(ZNRegisterInterest(listener.Get(), "Chat.Message", &chat), S_OK);
    // Replaces the first handler, so it must be set before the chat message goes out; the received
    // list keeps growing across the change.
    listener->m_OnMessage = [&](RecordingTask<Service>*, TaskMessage* message) {
        if (ZNIsInterestMessage(message, chat))
            text = reinterpret_cast<const char*>(static_cast<PointerMessage*>(message)->GetValue());
        return S_OK;
    };
    EXPECT_TRUE(ZNBroadcastMessage<PointerMessage>(chatName, reinterpret_cast<uintptr_t>(hello)));
    // Compares addresses, not characters: the pointer travels as an integer and must come back
    // unchanged. It is checked right after the broadcast, so the handler has run by the time that
    // call returns.
    EXPECT_EQ(text, hello);

    // An unknown name gets no interest; an empty holder matches nothing.
    KernelLogCapture log;
    // Two messages from before plus the chat message.
    EXPECT_EQ(listener->m_Received.size(), 3u);
    MessageInterestHolder unknown;
    EXPECT_EQ(ZNRegisterInterest(listener.Get(), "No.Such.Message", &unknown), E_FAIL);
    EXPECT_FALSE(unknown);
    TaskMessage any(0x8001);
    EXPECT_FALSE(ZNIsInterestMessage(&any, unknown));
    // A filled holder does not match a null message either.
    EXPECT_FALSE(ZNIsInterestMessage(nullptr, complete));
}

TEST(MessageHelpersWithoutService, NothingIsSentAndNoIdIsFound)
{
    // A plain TEST without the fixture, so no service exists; this fails if an earlier test left
    // one behind.
    ASSERT_EQ(MessageRegistrationService::Get(), nullptr);
    EXPECT_EQ(ZNFindMessageId("TransitionComplete"), -1);
    MessageInterestHolder holder;
    EXPECT_EQ(ZNRegisterInterest(nullptr, "TransitionComplete", &holder), E_FAIL);
    // A null holder gives its own error, E_POINTER, even though the missing service would also
    // make the call fail.
    EXPECT_EQ(ZNRegisterInterest(nullptr, "TransitionComplete", nullptr), E_POINTER);
}

// Both counters live at namespace scope so that the lambdas below can reach them without capturing
// anything.
uint32_t s_Pumped = 0;
int s_Steps = 0;

TEST(ServicePumps, InstalledPumpsRunAndAbsentOnesDoNothing)
{
    EXPECT_EQ(ZNGetNetworkPump(), nullptr);
    EXPECT_EQ(ZNGetSelfTestPump(), nullptr);
    ZNLoadingProgressStep(); // nothing installed: nothing happens
    ZNSetNetworkPump([](uint32_t now) { s_Pumped = now; });
    ZNGetNetworkPump()(17);
    EXPECT_EQ(s_Pumped, 17u);
    ZNSetLoadingProgressStep([] { ++s_Steps; });
    ZNLoadingProgressStep();
    ZNLoadingProgressStep();
    EXPECT_EQ(s_Steps, 2);
    // Installed pumps outlive the test that set them, so they are taken out again; the null checks
    // at the top depend on a clean start.
    ZNSetNetworkPump(nullptr);
    ZNSetLoadingProgressStep(nullptr);
    // With the step removed the call does nothing, and the count stays at 2.
    ZNLoadingProgressStep();
    EXPECT_EQ(s_Steps, 2);
}

} // namespace
