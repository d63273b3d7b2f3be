// Task bases: default handling of engine messages, listener chains, class objects, the ring.
#include "engine/runtime/math/ZefRandom.h"
#include "tests/support/KernelTestTasks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <cstring>

namespace {

class BaseTaskTest : public ::testing::Test, public KernelFixtureBase
{
};

TEST_F(BaseTaskTest, TheTaskIdComesWithInitialiseAndGoesWithCleanUp)
{
    auto task = MakeTask<SvcAlpha>("s");
    EXPECT_EQ(task->GetTaskId(), kNoTask); // never added
    // Sent straight to the handler, without the manager, so the test picks the id itself:
    // 0x80000123 has bit 31 set and must be stored as 0x123.
    IntMessage init(kMsgInitialise, int32_t(0x80000123u));
    EXPECT_EQ(task->HandleMessage(&init), S_OK);
    EXPECT_EQ(task->GetTaskId(), 0x123); // bit 31 dropped
    TaskMessage cleanUp(kMsgCleanUp);
    EXPECT_EQ(task->HandleMessage(&cleanUp), S_OK);
    EXPECT_EQ(task->GetTaskId(), kNoTask);
    // An initialise record without the value is not read past its end.
    TaskMessage bare(kMsgInitialise);
    EXPECT_EQ(task->HandleMessage(&bare), S_OK);
    EXPECT_EQ(task->GetTaskId(), kNoTask);

    // The same life cycle through the manager: the id AddTask returns must be the one the task
    // reports, and RemoveTask must put it back to kNoTask.
    TaskId id = m_Manager->AddTask(task.Get());
    EXPECT_EQ(task->GetTaskId(), id);
    m_Manager->RemoveTask(id);
    EXPECT_EQ(task->GetTaskId(), kNoTask);
}

TEST_F(BaseTaskTest, DefaultOperations)
{
    auto plain = MakeTask<PlainTask>("p");
    // The qualified call skips virtual dispatch, so the base default is tested even if the test
    // class overrides Update. The Service, LogicEntity and Entity calls below do the same.
    EXPECT_EQ(plain->BaseTask::Update(0), kTaskNoMoreUpdates);
    EXPECT_EQ(plain->Write(nullptr), E_NOTIMPL);
    EXPECT_EQ(plain->Read(nullptr), E_NOTIMPL);
    auto svc = MakeTask<SvcAlpha>("s");
    EXPECT_EQ(svc->Service::Update(0), kTaskEveryFrame);
    auto logic = MakeTask<LogicAlpha>("l");
    EXPECT_EQ(logic->LogicEntity::Update(0), kTaskNoMoreUpdates);
    auto gfx = MakeTask<GfxAlpha>("g");
    EXPECT_EQ(gfx->Entity::Update(0), kTaskNoMoreUpdates);

    ReplyMessage query;
    EXPECT_EQ(svc->HandleMessage(&query), S_OK);
    // The answer travels back in the record itself; the S_OK result only says that the message was
    // handled.
    EXPECT_EQ(query.m_Reply, 1);
    TaskMessage bareQuery(kMsgReplyQuery); // no reply byte: nothing is written
    EXPECT_EQ(svc->HandleMessage(&bareQuery), S_OK);
}

TEST_F(BaseTaskTest, ClassObjectsCarryKindBandAndMetaclass)
{
    struct Case
    {
        const char* Name;
        ZefClass* Class;
        int Kind;
        const char* Meta;
    };
    // SvcAlpha must show the same kind and metaclass as Service, while BaseTask itself stays
    // generic.
    const Case cases[] = {
        {"Service", &Service::sClass, kZefKindService, "XServiceClass"},
        {"LogicEntity", &LogicEntity::sClass, kZefKindLogicEntity, "XLogicEntityClass"},
        {"Entity", &Entity::sClass, kZefKindEntity, "XEntityClass"},
        {"SvcAlpha", &SvcAlpha::sClass, kZefKindService, "XServiceClass"},
        {"BaseTask", &BaseTask::sClass, kZefKindGeneric, "ZefClass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_STREQ(c.Class->GetName(), c.Name);
        EXPECT_EQ(c.Class->GetKind(), c.Kind);
        ASSERT_NE(c.Class->GetClass(), nullptr);
        // For plain ZefClass rows only the presence of a class object is checked, not its name.
        if (std::string(c.Meta) != "ZefClass") {
            EXPECT_STREQ(c.Class->GetClass()->GetName(), c.Meta);
        }
    }
    // Bands are coarser than kinds: GfxBeta and PlainTask both land in Other.
    EXPECT_EQ(MakeTask<SvcBeta>("s")->GetBand(), ZefTaskBand::Service);
    EXPECT_EQ(MakeTask<LogicBeta>("l")->GetBand(), ZefTaskBand::LogicEntity);
    EXPECT_EQ(MakeTask<GfxBeta>("g")->GetBand(), ZefTaskBand::Other);
    EXPECT_EQ(MakeTask<PlainTask>("p")->GetBand(), ZefTaskBand::Other);
}

TEST_F(BaseTaskTest, ListenersLinkedLastAreCalledFirstAndAFailureStopsTheRest)
{
    struct Listener
    {
        std::string Name;
        ZefResult Result;
        std::string* Log;
        TaskListenerLink Link;
        static ZefResult Call(void* self, TaskMessage*)
        {
            Listener* l = static_cast<Listener*>(self);
            *l->Log += l->Name + " ";
            return l->Result;
        }
    };
    auto source = MakeTask<SvcAlpha>("source");
    std::string log;
    Listener first{"first", S_OK, &log, {}};
    Listener failing{"failing", E_FAIL, &log, {}};
    Listener last{"last", S_OK, &log, {}};
    // Each link goes in at the front of the chain, so adding first, failing, last gives the call
    // order last, failing, first.
    EXPECT_EQ(source->AddListener(&first, &first.Link, 0, &Listener::Call, 0), S_OK);
    EXPECT_EQ(source->AddListener(&failing, &failing.Link, 0, &Listener::Call, 0), S_OK);
    EXPECT_EQ(source->AddListener(&last, &last.Link, 7, &Listener::Call, 0), S_OK);
    EXPECT_EQ(last.Link.m_Value, 7u);
    TaskMessage message(kMsgWindowShow);
    // The walk returns the failing listener's result at once, so "first" is missing from the log.
    EXPECT_EQ(source->ForwardToListeners(&message), E_FAIL);
    EXPECT_EQ(log, "last failing ");
    // Unlinking clears the link's chain pointer, and the next walk passes from last straight to
    // first.
    failing.Link.Unlink();
    EXPECT_EQ(failing.Link.m_pChain, nullptr);
    log.clear();
    EXPECT_EQ(source->ForwardToListeners(&message), S_OK);
    EXPECT_EQ(log, "last first ");

    // A task listener without a callback gets the record in its handler.
    auto listenerTask = MakeTask<GfxAlpha>("taskListener");
    TaskListenerLink taskLink;
    EXPECT_EQ(source->AddListener(listenerTask.Get(), &taskLink, 0), S_OK);
    // Cleared so that the trace holds only what this forward produces.
    KernelTrace().clear();
    EXPECT_EQ(source->ForwardToListeners(&message), S_OK);
    EXPECT_EQ(KernelTrace(), "msg:taskListener ");
    // The task's destruction unlinks every link of its chain.
    source.Reset();
    // The links live in the listeners or on the stack and outlast the source, so its destruction
    // must leave none of them pointing at a chain that is gone.
    EXPECT_EQ(first.Link.m_pChain, nullptr);
    EXPECT_EQ(taskLink.m_pChain, nullptr);
}

// A listener may unlink any link of the chain while records are forwarded: the walk goes on
// with whatever is still linked, and never reaches a link that has left.
TEST_F(BaseTaskTest, ForwardingSurvivesListenersUnlinkingOthers)
{
    // When called, a listener logs its name, then unlinks its targets, then may start a nested
    // walk. The expected strings depend on that order.
    struct Listener
    {
        std::string Name;
        std::string* Log;
        std::vector<TaskListenerLink*> Unlinks; // unlinked when called
        BaseTask* Nested = nullptr;             // forwards again when called
        TaskListenerLink Link;
        static ZefResult Call(void* self, TaskMessage* message)
        {
            Listener* l = static_cast<Listener*>(self);
            *l->Log += l->Name + " ";
            for (TaskListenerLink* link : l->Unlinks)
                link->Unlink();
            if (BaseTask* nested = l->Nested) {
                // Cleared before forwarding again, because the nested walk calls this same
                // listener; otherwise it would recurse without end.
                l->Nested = nullptr;
                EXPECT_EQ(nested->ForwardToListeners(message), S_OK);
            }
            return S_OK;
        }
    };
    struct Case
    {
        const char* Name;
        const char* Expected;
        std::function<void(Listener&, Listener&, Listener&, Listener&, BaseTask*)> Arrange;
    };
    const Case cases[] = {
        {"the next one", "a c d ",
         [](Listener& a, Listener& b, Listener&, Listener&, BaseTask*) { a.Unlinks = {&b.Link}; }},
        {"itself and the next two", "a d ",
         [](Listener& a, Listener& b, Listener& c, Listener&, BaseTask*) {
             // The current link and its two successors all leave during one call, so a successor
             // saved before the call would be stale. The walk must still reach d.
             a.Unlinks = {&a.Link, &b.Link, &c.Link};
         }},
        {"one already visited", "a b c d ",
         [](Listener& a, Listener& b, Listener&, Listener&, BaseTask*) { b.Unlinks = {&a.Link}; }},
        {"the rest, inside a nested walk", "a a b c d ",
         [](Listener& a, Listener& b, Listener& c, Listener& d, BaseTask* source) {
             // The outer walk calls a, which starts a nested walk over a, b, c and d. There d
             // unlinks b, c and itself, so the outer walk resumes with nothing left after a,
             // giving "a a b c d ".
             a.Nested = source;
             d.Unlinks = {&b.Link, &c.Link, &d.Link};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case needs a new source and new listeners, since the previous case has left its
        // chain partly unlinked.
        auto source = MakeTask<SvcAlpha>("source");
        std::string log;
        Listener a{"a", &log, {}, nullptr, {}}, b{"b", &log, {}, nullptr, {}}, cc{"c", &log, {}, nullptr, {}},
            d{"d", &log, {}, nullptr, {}};
        // Added in reverse, because the link added last is called first; the undisturbed order is
        // then a, b, c, d.
        for (Listener* l : {&d, &cc, &b, &a}) {
            EXPECT_EQ(source->AddListener(l, &l->Link, 0, &Listener::Call, 0), S_OK);
        }
        // Runs once the listeners exist at their final addresses, as the cases store pointers to
        // their links.
        c.Arrange(a, b, cc, d, source.Get());
        TaskMessage message(kMsgWindowShow);
        EXPECT_EQ(source->ForwardToListeners(&message), S_OK);
        EXPECT_EQ(log, c.Expected);
    }
}

TEST_F(BaseTaskTest, EachFamilyDrawsFromItsOwnGenerator)
{
    ZefLogicRandomSeed(1);
    ZefGraphicsRandomSeed(1);
    // Comparing generator states shows any stray draw directly, without relying on particular
    // random values. The check runs in both directions: logic draws must leave the graphics state
    // alone, and graphics draws the logic state.
    uint32_t graphicsBefore = ZefGetGraphicsRandom().GetState();
    LogicEntity::Random();
    LogicEntity::RandomFloat();
    EXPECT_EQ(ZefGetGraphicsRandom().GetState(), graphicsBefore);
    uint32_t logicBefore = ZefGetLogicRandom().GetState();
    Entity::Random();
    Entity::RandomFloat();
    EXPECT_EQ(ZefGetLogicRandom().GetState(), logicBefore);
}

TEST_F(BaseTaskTest, TheMessageRingWrapsAndKnowsItsBlocks)
{
    TaskMessageRing ring;
    ring.Init(256);
    void* a = ring.Alloc(sizeof(IntMessage));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    // A block is a 16-byte header plus the payload rounded up to a multiple of 16, here 16 + 16 =
    // 32.
    EXPECT_EQ(ring.BlockLength(a), 16 + 16u);
    void* b = ring.Alloc(100); // 112 + 16 bytes
    EXPECT_EQ(ring.BlockLength(b), 128u);
    // The 32 bytes of a plus the 128 of b.
    EXPECT_EQ(ring.GetWriteOffset(), 160u);
    // The block needs 128 bytes but only 256 - 160 = 96 remain. Wrapping reuses the space of a, so
    // the old record there is overwritten.
    void* c = ring.Alloc(100); // does not fit before the end: starts again at 0
    EXPECT_EQ(c, a);
    EXPECT_EQ(ring.GetWriteOffset(), 128u);
    // Not the start of a block, outside, or a damaged header: not a ring record.
    EXPECT_EQ(ring.BlockLength(static_cast<char*>(c) + 16), 0u);
    int outside = 0;
    EXPECT_EQ(ring.BlockLength(&outside), 0u);
    EXPECT_EQ(ring.BlockLength(nullptr), 0u);
    // The four bytes just before the payload belong to the block header; once they are
    // overwritten, the block must no longer be recognised.
    std::memset(static_cast<char*>(c) - 4, 0xff, 4);
    EXPECT_EQ(ring.BlockLength(c), 0u);

    // Must exist before the failing Alloc below so that its message is captured.
    KernelLogCapture log;
    // 241 rounds up to 256, and with the header that makes 272 bytes, more than the whole ring. A
    // payload of 240 needs 240 + 16 = 256 and fills it exactly.
    EXPECT_EQ(ring.Alloc(241), nullptr); // could never fit
    EXPECT_NE(log.m_Text.find("does not fit the message ring"), std::string::npos);
    EXPECT_NE(ring.Alloc(240), nullptr); // the largest record that fits
    // Without Init a ring has no storage, so even a small request gives null.
    TaskMessageRing none;
    EXPECT_EQ(none.Alloc(8), nullptr);
}

TEST_F(BaseTaskTest, PointerSizedPayloadsKeepTheWholeAddress)
{
    static int target = 0;
    // A real object's address is used as the payload, so on a 64-bit build a value cut to 32 bits
    // would generally not compare equal when read back. The size check below catches a narrowed
    // field whatever the address is.
    PointerMessage* message = ZefNewMessage<PointerMessage>(kMsgWindowShow, reinterpret_cast<uintptr_t>(&target));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(reinterpret_cast<int*>(message->GetValue()), &target);
    EXPECT_EQ(sizeof(message->m_Value), sizeof(void*));
}

} // namespace
