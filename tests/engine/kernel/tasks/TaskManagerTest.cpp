// The scheduler: order of a pass, ticks, pause and time reset, the task tree, ids, capacities.
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/KernelTestTasks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <tuple>

namespace {

// Each test scripts small test tasks with delays and handlers, adds them to a task manager, calls
// Pass with chosen times in milliseconds, and checks what ran, in which order and with which time.
// Tasks append to one shared trace string ("label@time", "cleanup:label", "msg:label"), so many
// tests clear it just before the step they compare. Creation order counts as well as adding order,
// because tasks of one class that are due together run by creation. Two larger tests keep their
// own model of the queue and compare the manager with it pass by pass or at the end.
class TaskManagerTest : public ::testing::Test, public KernelFixtureBase
{
};

// Lets the case tables pick a concrete task class by value. The order here is not the running
// order: LogicA2 stands after LogicB, but its class name, LogicAlphaTwo, sorts between LogicAlpha
// and LogicBeta.
enum class Kind
{
    SvcA,
    SvcB,
    LogicA,
    LogicB,
    LogicA2,
    GfxA,
    GfxB
};

// Creates a task of the class chosen by kind whose first update asks to run again after
// firstDelay. Tasks made one after another count as older to newer, so callers must create them in
// the order their expected trace assumes.
ZefPtr<BaseTask> MakeKind(Kind kind, const std::string& label, int32_t firstDelay)
{
    // Generic, so m_Delays is set through the concrete class before the pointer is narrowed to
    // BaseTask. The returned pointer has to hold its own reference, since the typed one passed in
    // is gone when the lambda returns.
    auto setup = [&](auto task) {
        task->m_Delays = {firstDelay};
        return ZefPtr<BaseTask>(task.Get());
    };
    switch (kind) {
    case Kind::SvcA:
        return setup(MakeTask<SvcAlpha>(label));
    case Kind::SvcB:
        return setup(MakeTask<SvcBeta>(label));
    case Kind::LogicA:
        return setup(MakeTask<LogicAlpha>(label));
    case Kind::LogicB:
        return setup(MakeTask<LogicBeta>(label));
    case Kind::LogicA2:
        return setup(MakeTask<LogicAlphaTwo>(label));
    case Kind::GfxA:
        return setup(MakeTask<GfxAlpha>(label));
    case Kind::GfxB:
        return setup(MakeTask<GfxBeta>(label));
    }
    // Reached just for a value outside the enumeration, as each enumerator returns above.
    return nullptr;
}

// One row of the equal-due-time table. Expected covers the second pass alone, because the trace is
// cleared after the first.
struct OrderCase
{
    const char* Name;
    std::vector<std::pair<Kind, std::string>> Tasks; // in creation and adding order
    std::string Expected;                            // trace of the pass at 20 ms
};

// Every task first runs at 0 and asks to run again 20 ms later, so all are due at 20 together.
TEST_F(TaskManagerTest, EqualDueTimesRunByBandThenClassNameThenCreation)
{
    const OrderCase cases[] = {
        {"bands before names", {{Kind::GfxA, "g"}, {Kind::LogicA, "l"}, {Kind::SvcB, "s"}}, "s@20 l@20 g@20 "},
        {"class names within a band",
         {{Kind::SvcB, "b"}, {Kind::SvcA, "a"}, {Kind::LogicB, "lb"}, {Kind::LogicA, "la"}},
         "a@20 b@20 la@20 lb@20 "},
        {"creation order within a class",
         {{Kind::LogicA, "first"}, {Kind::LogicA, "second"}, {Kind::LogicA, "third"}},
         "first@20 second@20 third@20 "},
        // Added in reverse: the middle name comes first, the first name later moves it on.
        {"a name first seen after others takes its place among them",
         {{Kind::LogicB, "b"}, {Kind::LogicA, "a"}, {Kind::LogicA2, "a2"}, {Kind::LogicB, "b2"}},
         "a@20 a2@20 b@20 b2@20 "},
        {"graphic entities by name too",
         {{Kind::GfxB, "gb1"}, {Kind::GfxA, "ga"}, {Kind::GfxB, "gb2"}, {Kind::SvcA, "s"}},
         "s@20 ga@20 gb1@20 gb2@20 "},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A manager of its own for each case, so tasks of earlier cases cannot mix into the order.
        // It is declared before the task pointers and therefore outlives them at the end of the
        // loop body.
        KernelFixtureBase fresh;
        std::vector<ZefPtr<BaseTask>> tasks;
        for (const auto& [kind, label] : c.Tasks)
            tasks.push_back(MakeKind(kind, label, 20));
        // Add in reverse creation order: the adding order must not matter.
        for (size_t i = tasks.size(); i-- > 0;) {
            ASSERT_NE(fresh.m_Manager->AddTask(tasks[i].Get()), kNoTask);
        }
        // Runs each task once at 0, which puts all of them back in the queue for 20. The compared
        // order thus comes from requeueing after an update and not from AddTask alone.
        fresh.Pass(0);
        KernelTrace().clear();
        fresh.Pass(20);
        EXPECT_EQ(KernelTrace(), c.Expected);
    }
}

// One row of the mixed-rate table. Delays are used cyclically: {10, 30} gives 10, 30, 10, 30 and
// so on. A Step larger than a delay makes one pass run the same task several times.
struct RateCase
{
    const char* Name;
    // In creation order: the kind and the delays each update returns in turn, round and round.
    std::vector<std::pair<Kind, std::vector<int32_t>>> Tasks;
    uint32_t Step; // between passes
};

// Tasks that come back after different delays keep joining the queue among those already there,
// often just before the slower ones at its back; whatever the delays, each pass runs what is due
// by due time, then band, class name and creation.
TEST_F(TaskManagerTest, TasksTickingAtDifferentRatesRunInDueThenBandThenNameThenCreationOrder)
{
    // Rows may use service and logic kinds only: the helpers below give any other kind band 2 and
    // the name LogicAlphaTwo, and the handler set-up ends in a cast to LogicBeta.
    const RateCase cases[] = {
        {"services every 10 and 20 ms before a slow one",
         {{Kind::SvcA, {20}}, {Kind::SvcB, {10}}, {Kind::SvcA, {20}}, {Kind::SvcB, {40}}, {Kind::SvcA, {10}}},
         20},
        {"logic every 20 ms with one every 10",
         {{Kind::LogicB, {20}},
          {Kind::LogicA, {20}},
          {Kind::LogicA2, {10}},
          {Kind::LogicA, {30}},
          {Kind::LogicB, {20}}},
         10},
        {"delays that change from one update to the next",
         {{Kind::SvcB, {10, 30}},
          {Kind::LogicA, {20}},
          {Kind::SvcA, {50, 10, 10}},
          {Kind::LogicB, {10, 20, 40}},
          {Kind::LogicA2, {60}},
          {Kind::SvcA, {20}}},
         20},
        {"passes that each take several ticks",
         {{Kind::LogicA, {20}}, {Kind::LogicB, {10}}, {Kind::SvcB, {20, 10}}, {Kind::SvcA, {70}}, {Kind::LogicA, {40}}},
         50},
    };
    auto bandOf = [](Kind kind) { return kind == Kind::SvcA || kind == Kind::SvcB ? 1 : 2; };
    // The names repeat the class names as text because the model sorts by them. LogicA2 is handled
    // by the default branch.
    auto nameOf = [](Kind kind) {
        switch (kind) {
        case Kind::SvcA:
            return "SvcAlpha";
        case Kind::SvcB:
            return "SvcBeta";
        case Kind::LogicA:
            return "LogicAlpha";
        case Kind::LogicB:
            return "LogicBeta";
        default:
            return "LogicAlphaTwo";
        }
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.Name);
        KernelFixtureBase fresh;
        // What the model knows of one task: when it is due next, the three keys that break a tie,
        // and its place in the list of delays. It asks the manager nothing, so the two orders are
        // worked out independently.
        struct Model
        {
            uint32_t Due;
            int Band;
            std::string Name;
            size_t Created;
            std::vector<int32_t> Delays;
            size_t Next;
        };
        std::vector<Model> model;
        std::vector<ZefPtr<BaseTask>> tasks;
        for (size_t i = 0; i < c.Tasks.size(); ++i) {
            const auto& [kind, delays] = c.Tasks[i];
            // The delay of 0 is a placeholder; the update handler installed below supplies the
            // delays in its place. The label number equals the creation index, which the model
            // uses to write its expected trace.
            tasks.push_back(MakeKind(kind, "t" + std::to_string(i), 0));
            model.push_back({0, bandOf(kind), nameOf(kind), i, delays, 0});
        }
        for (size_t i = 0; i < tasks.size(); ++i) {
            // A copy for the handler to capture, so that it does not depend on the table row.
            const std::vector<int32_t> delays = c.Tasks[i].second;
            // The position lives behind a shared pointer so that copies of the handler advance the
            // same counter, and so that the lambda can change it without being mutable.
            auto next = std::make_shared<size_t>(0);
            auto onUpdate = [delays, next](uint32_t) { return delays[(*next)++ % delays.size()]; };
            BaseTask* raw = tasks[i].Get();
            // The handler is a member of the concrete test classes, so the type has to be
            // recovered first. The unchecked cast at the end holds because LogicBeta is the one
            // kind left over among those the table uses.
            if (auto* svcA = dynamic_cast<SvcAlpha*>(raw))
                svcA->m_OnUpdate = onUpdate;
            else if (auto* svcB = dynamic_cast<SvcBeta*>(raw))
                svcB->m_OnUpdate = onUpdate;
            else if (auto* logicA = dynamic_cast<LogicAlpha*>(raw))
                logicA->m_OnUpdate = onUpdate;
            else if (auto* logicA2 = dynamic_cast<LogicAlphaTwo*>(raw))
                logicA2->m_OnUpdate = onUpdate;
            else
                static_cast<LogicBeta*>(raw)->m_OnUpdate = onUpdate;
        }
        // Added in reverse creation order: the adding order must not matter.
        for (size_t i = tasks.size(); i-- > 0;) {
            ASSERT_NE(fresh.m_Manager->AddTask(tasks[i].Get()), kNoTask);
        }
        std::string expected;
        // The model plays each pass before the manager does, for times 0 to 1000. With a step of
        // 50 that makes 21 passes, and a task with a 10 ms delay runs five times in each pass
        // after the first.
        for (uint32_t now = 0; now <= 1000; now += c.Step) {
            // Picks the next task afresh after every simulated update, because a task that has
            // just run may be due again within this pass and then competes with the others once
            // more.
            for (;;) {
                Model* first = nullptr;
                for (Model& m : model) {
                    if (m.Due > now)
                        continue;
                    // The tuple gives the whole order: earlier due time first, then lower band,
                    // then class name, then creation index. The creation index is unique, so there
                    // is never a tie left and the scan direction does not matter.
                    if (!first || std::tie(m.Due, m.Band, m.Name, m.Created) <
                                      std::tie(first->Due, first->Band, first->Name, first->Created))
                        first = &m;
                }
                if (!first)
                    break;
                expected += "t" + std::to_string(first->Created) + "@" + std::to_string(first->Due) + " ";
                // The next due time counts from the previous due time and not from the pass time,
                // so late passes cause no drift. With a delay of 20 and passes at 0 and 50, the
                // task runs at 0, 20 and 40 and is then due at 60.
                first->Due += uint32_t(first->Delays[first->Next++ % first->Delays.size()]);
            }
            fresh.Pass(now);
        }
        // Compares the trace of all passes at once. Nothing here clears the trace between cases,
        // so this relies on it being empty when a new fixture has been built.
        EXPECT_EQ(KernelTrace(), expected);
    }
}

// For a logic entity the every-frame answer ends its updates instead of moving it to the
// every-frame walk. Eleven passes follow, so one that was still queued or walked would show
// further times.
TEST_F(TaskManagerTest, LogicEntityAskingForEveryFrameNeverRunsAgainAndIsNamedOnce)
{
    ErrorReportCapture errors;
    auto logic = MakeTask<LogicAlpha>("l");
    auto twin = MakeTask<LogicAlpha>("m");
    logic->m_Delays = {kTaskEveryFrame};
    twin->m_Delays = {kTaskEveryFrame};
    m_Manager->AddTask(logic.Get());
    m_Manager->AddTask(twin.Get());
    for (uint32_t t = 0; t <= 200; t += 20)
        Pass(t);
    EXPECT_EQ(logic->m_Times, std::vector<uint32_t>{0});
    EXPECT_EQ(twin->m_Times, std::vector<uint32_t>{0});
    EXPECT_NE(m_Manager->GetTask(logic->GetTaskId()), nullptr); // still a task, just never updated
    // Two tasks of one class: the class is named once, so a level full of them does not flood the log.
    EXPECT_EQ(errors.Occurrences("asked to run every frame"), 1) << errors.Text();
    EXPECT_EQ(errors.Occurrences(logic->GetTaskClassName()), 1) << errors.Text();
}

// A negative period other than "no more updates" would be due at once for ever (or wrap to weeks
// away): in either band the task is not updated again, and its class is named once.
TEST_F(TaskManagerTest, ANegativePeriodIsRefusedWithALineAndNeverRunsAgain)
{
    // Each row uses a class of its own. As a class is reported once, a class shared by two rows
    // would make the count in the second depend on whether that memory outlives a manager.
    const struct
    {
        const char* Name;
        Kind Kind;
        int32_t Period;
    } cases[] = {
        {"logic, -2", Kind::LogicA, -2},
        {"logic, a tick back", Kind::LogicB, -20},
        {"service, the lowest", Kind::SvcA, INT32_MIN},
        {"service, every frame's neighbour", Kind::SvcB, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        KernelFixtureBase fresh;
        // Captures reports for this row alone, so the two counts below start from zero each time.
        ErrorReportCapture errors;
        ZefPtr<BaseTask> task = MakeKind(c.Kind, "n", c.Period);
        ZefPtr<BaseTask> twin = MakeKind(c.Kind, "o", c.Period);
        ASSERT_NE(fresh.m_Manager->AddTask(task.Get()), kNoTask);
        ASSERT_NE(fresh.m_Manager->AddTask(twin.Get()), kNoTask);
        for (uint32_t t = 0; t <= 200; t += 20)
            fresh.Pass(t);
        EXPECT_EQ(KernelTrace(), "n@0 o@0 ") << "each ran once";
        EXPECT_NE(fresh.m_Manager->GetTask(task->GetTaskId()), nullptr); // still a task, just never updated
        EXPECT_EQ(errors.Occurrences("which never comes"), 1) << errors.Text();
        // The line has to quote the period as the task gave it, for example "in -20 ms", with the
        // sign kept even for the lowest 32-bit value.
        EXPECT_EQ(errors.Occurrences(("in " + std::to_string(c.Period) + " ms").c_str()), 1) << errors.Text();
    }
}

// A pass catches up on each tick that has come due, and every update is told its own due time, not
// the pass time.
TEST_F(TaskManagerTest, OneLongPassRunsSeveralTicks)
{
    auto logic = MakeTask<LogicAlpha>("l");
    logic->m_DefaultDelay = 20;
    m_Manager->AddTask(logic.Get());
    Pass(0);
    Pass(100); // a long frame: five more ticks
    EXPECT_EQ(logic->m_Times, (std::vector<uint32_t>{0, 20, 40, 60, 80, 100}));
    EXPECT_EQ(m_Manager->GetCurrentTime(), 100u);
    // Two clocks differ here. The timed queue compares due times with the raw pass time, so 120 is
    // not yet reached at 119, while the frame time is rounded up to the next multiple of 20 and
    // already reads 120.
    Pass(119); // not yet due at 120
    EXPECT_EQ(logic->m_Times.size(), 6u);
    EXPECT_EQ(m_Manager->GetFrameTime(), 120u);
}

// Holds for a service and a graphic entity alike: a pass at 33 hands both of them 40, the next
// multiple of 20.
TEST_F(TaskManagerTest, EveryFrameTasksGetThePassTimeRoundedUpToTicks)
{
    auto svc = MakeTask<SvcAlpha>("s");
    svc->m_DefaultDelay = kTaskEveryFrame;
    auto gfx = MakeTask<GfxAlpha>("g");
    gfx->m_DefaultDelay = kTaskEveryFrame;
    m_Manager->AddTask(svc.Get());
    m_Manager->AddTask(gfx.Get());
    Pass(0);
    // Leaves the first pass out of the comparison, since in it the service has yet to ask for
    // every frame.
    KernelTrace().clear();
    Pass(33);
    EXPECT_EQ(KernelTrace(), "s@40 g@40 ");
}

TEST_F(TaskManagerTest, GraphicEntityLeavesTheFrameListAndComesBack)
{
    auto gfx = MakeTask<GfxAlpha>("g");
    // Falls between the passes at 40 and 60, so the timed run can be told from a frame run: it
    // reports 50, while the frame run later in the same pass reports 60. At 20 and 40 the entity
    // is on no list that would run it.
    gfx->m_Delays = {50};
    gfx->m_DefaultDelay = kTaskEveryFrame;
    m_Manager->AddTask(gfx.Get());
    for (uint32_t t = 0; t <= 100; t += 20)
        Pass(t);
    // 0 every-frame -> due 50 -> timed at 50 during the pass at 60 -> every frame again (60, 80, 100).
    EXPECT_EQ(gfx->m_Times, (std::vector<uint32_t>{0, 50, 60, 80, 100}));
}

// A pause leaves the timed queue untouched instead of dropping what comes due. The logic entity is
// due at 20 when the pause begins, misses both passes at 20, and makes up for it after the resume.
TEST_F(TaskManagerTest, PauseStopsTimedTasksButNotEveryFrameTasks)
{
    auto logic = MakeTask<LogicAlpha>("l");
    logic->m_DefaultDelay = 20;
    auto gfx = MakeTask<GfxAlpha>("g");
    gfx->m_DefaultDelay = kTaskEveryFrame;
    m_Manager->AddTask(logic.Get());
    m_Manager->AddTask(gfx.Get());
    Pass(0);
    EXPECT_EQ(m_Manager->Pause(), S_OK);
    EXPECT_TRUE(m_Manager->IsPaused());
    // The same time twice: every-frame tasks run once for each pass, even when the clock has not
    // moved, so 20 appears twice for the graphic entity.
    Pass(20);
    Pass(20);
    EXPECT_EQ(logic->m_Times, std::vector<uint32_t>{0});
    EXPECT_EQ(gfx->m_Times, (std::vector<uint32_t>{0, 20, 20}));
    EXPECT_EQ(m_Manager->Resume(), S_OK);
    // The update missed at 20 runs first and asks for 20 ms more, which makes the task due at 40
    // within this same pass.
    Pass(40);
    EXPECT_EQ(logic->m_Times, (std::vector<uint32_t>{0, 20, 40}));
}

// A reset replaces the due times of queued tasks by the new time, so their earlier order by time
// is lost and class name decides. An entry at 0xFFFFFFFF is the exception and keeps its place at
// the end.
TEST_F(TaskManagerTest, ResetTimeMakesQueuedTasksDueAtTheNewTimeInNameOrder)
{
    auto late = MakeTask<LogicBeta>("late");
    late->m_Delays = {500};
    auto early = MakeTask<LogicAlpha>("early");
    early->m_Delays = {900};
    auto never = MakeTask<LogicAlpha>("never");
    never->m_Delays = {INT32_MAX}; // from 0x80000000: due at 0xFFFFFFFF, which never comes
    // The clock is moved before the task is added, so its first update is at 0x80000000. Adding
    // INT32_MAX, 0x7FFFFFFF, then gives exactly 0xFFFFFFFF without wrapping.
    EXPECT_EQ(m_Manager->ResetTime(0x80000000u), S_OK);
    m_Manager->AddTask(never.Get());
    Pass(0x80000000u);
    EXPECT_EQ(m_Manager->ResetTime(1), S_OK); // the never-due task stays never due
    m_Manager->AddTask(late.Get());
    m_Manager->AddTask(early.Get());
    // Both run at 1 and are then queued for 501 (late) and 901 (early). By time late would come
    // first; after the reset to 1000 they are level and LogicAlpha goes before LogicBeta.
    Pass(1);
    EXPECT_EQ(m_Manager->ResetTime(1000), S_OK);
    EXPECT_EQ(m_Manager->GetCurrentTime(), 1000u);
    EXPECT_EQ(m_Manager->GetFrameTime(), 1000u);
    XString text;
    ASSERT_EQ(m_Manager->GetScheduleText(text), S_OK);
    // Due times are written as signed numbers, which is why the entry at 0xFFFFFFFF reads -1. A
    // category without queued tasks still gets its heading.
    EXPECT_STREQ(text.GetText(),
                 "Category = 1\nCategory = 2\n\t1000\tLogicAlpha\n\t1000\tLogicBeta\n\t-1\tLogicAlpha\n");
    KernelTrace().clear();
    Pass(1000);
    EXPECT_EQ(KernelTrace(), "early@1000 late@1000 ");
    // Just short of 0xFFFFFFFF, so the entry is still not due, and the times of the task must hold
    // the one run it had before the resets.
    Pass(0xFFFFFFF0u);
    EXPECT_EQ(never->m_Times, std::vector<uint32_t>{0x80000000u});
}

TEST_F(TaskManagerTest, TaskAddedDuringAnUpdateRunsInTheSamePass)
{
    auto child = MakeTask<LogicBeta>("child");
    auto parent = MakeTask<LogicAlpha>("parent");
    // The captures are references to the local pointers, so the handler stored in the parent takes
    // no reference to the parent itself.
    parent->m_OnUpdate = [&](uint32_t) {
        m_Manager->AddTask(child.Get(), parent->GetTaskId());
        return kTaskNoMoreUpdates;
    };
    m_Manager->AddTask(parent.Get());
    Pass(40);
    // The child is due at the current time, which during the parent's update is the parent's due
    // time 0. It therefore runs in this pass and reports 0, although the pass goes up to 40.
    EXPECT_EQ(KernelTrace(), "parent@0 child@0 ");
    EXPECT_EQ(m_Manager->GetFirstChildTask(parent->GetTaskId()), child->GetTaskId());
}

// Builds A with the children B and then C, and D below B. Removal visits the newest child first
// and finishes each subtree before its own task: C, then D and B, then A. The sibling named other
// has to survive.
TEST_F(TaskManagerTest, RemovingASubtreeCleansUpChildrenFirstNewestFirst)
{
    auto a = MakeTask<SvcAlpha>("A");
    auto b = MakeTask<LogicAlpha>("B");
    auto c = MakeTask<GfxAlpha>("C");
    auto d = MakeTask<GfxBeta>("D");
    auto other = MakeTask<SvcBeta>("other");
    TaskId idA = m_Manager->AddTask(a.Get());
    TaskId idB = m_Manager->AddTask(b.Get(), idA);
    TaskId idD = m_Manager->AddTask(d.Get(), idB);
    TaskId idC = m_Manager->AddTask(c.Get(), idA);
    m_Manager->AddTask(other.Get());
    // In the handler the task is already gone from the table but its members are intact.
    std::string seen;
    b->m_OnCleanUp = [&](auto* self) {
        seen = self->m_Label + (m_Manager->GetTask(idB) == nullptr ? " gone" : " still there");
    };
    KernelTrace().clear();
    m_Manager->RemoveTask(idA);
    EXPECT_EQ(KernelTrace(), "cleanup:C cleanup:D cleanup:B cleanup:A ");
    EXPECT_EQ(seen, "B gone");
    for (TaskId id : {idA, idB, idC, idD}) {
        EXPECT_EQ(m_Manager->GetTask(id), nullptr);
    }
    // Removal takes the id from the task object at once, while the manager's reference stays until
    // the next pass or an explicit release.
    EXPECT_EQ(a->GetTaskId(), kNoTask);
    EXPECT_EQ(other->GetTaskId() != kNoTask, true);
    // The removed tasks are held until the end of the pass.
    EXPECT_EQ(a->GetRefCount(), 2);
    Pass(0);
    EXPECT_EQ(a->GetRefCount(), 1);
}

// The manager has to keep a task alive while it is inside that task's update, even if the update
// gives up the last other reference.
TEST_F(TaskManagerTest, ATaskThatRemovesAndReleasesItselfInItsUpdateLivesUntilTheUpdateReturns)
{
    SvcAlpha* raw = nullptr;
    {
        auto svc = MakeTask<SvcAlpha>("self");
        raw = svc.Get();
        // Captures the raw pointer on purpose of ownership: a counted pointer stored in the task's
        // own handler would be a cycle and keep the task alive for ever.
        svc->m_OnUpdate = [this, raw](uint32_t) {
            m_Manager->RemoveTask(raw->GetTaskId());
            m_Manager->ReleaseRemovedTasks(); // the flow may do this between games
            KernelTrace() += "still " + raw->m_Label + " ";
            // The task asks for every frame although it is no longer in the table. The answer must
            // not bring it back, which the single "self@0" in the trace confirms.
            return kTaskEveryFrame;
        };
        m_Manager->AddTask(svc.Get());
    } // only the task table holds it now
    Pass(0);
    EXPECT_EQ(KernelTrace(), "self@0 cleanup:self still self ");
    // Counts the living objects of the class, so 0 shows that the task was destroyed once its
    // update had returned and was not merely dropped from the table.
    EXPECT_EQ(SvcAlpha::sClass.GetLiveCount(), 0);
}

// Several tasks of one walk let themselves go in turn, in the timed pass and in the every-frame
// walk; each lives until its own update returns, and a task between them keeps its references.
TEST_F(TaskManagerTest, TasksLettingThemselvesGoInTurnEachLiveUntilTheirUpdateReturns)
{
    // Gives a task an update that removes it, releases the removed tasks and then still reads a
    // member, which needs the object to be alive.
    auto letGo = [this](auto* raw) {
        raw->m_OnUpdate = [this, raw](uint32_t) {
            m_Manager->RemoveTask(raw->GetTaskId());
            m_Manager->ReleaseRemovedTasks();
            KernelTrace() += "still " + raw->m_Label + " ";
            return kTaskEveryFrame;
        };
    };
    auto keep = MakeTask<GfxAlpha>("keep");
    keep->m_DefaultDelay = kTaskEveryFrame;
    {
        auto s1 = MakeTask<SvcAlpha>("s1");
        auto s2 = MakeTask<SvcAlpha>("s2");
        auto g1 = MakeTask<GfxAlpha>("g1");
        auto g2 = MakeTask<GfxAlpha>("g2");
        // Two loops, because a braced list needs one element type and the service and graphic
        // pointers differ.
        for (auto* raw : {s1.Get(), s2.Get()})
            letGo(raw);
        for (auto* raw : {g1.Get(), g2.Get()})
            letGo(raw);
        // The services go in the timed part of the pass and the graphic entities in the
        // every-frame walk. The entity that stays stands between two that leave, so the walk must
        // find its next task after the current one has been removed.
        const std::vector<BaseTask*> order{s1.Get(), s2.Get(), g1.Get(), keep.Get(), g2.Get()};
        for (BaseTask* task : order)
            ASSERT_NE(m_Manager->AddTask(task), kNoTask);
    } // only the task table holds the four now
    Pass(0);
    EXPECT_EQ(KernelTrace(), "s1@0 cleanup:s1 still s1 s2@0 cleanup:s2 still s2 "
                             "g1@0 cleanup:g1 still g1 keep@0 g2@0 cleanup:g2 still g2 ");
    EXPECT_EQ(SvcAlpha::sClass.GetLiveCount(), 0);
    EXPECT_EQ(GfxAlpha::sClass.GetLiveCount(), 1);
    // An extra count would mean that the temporary hold on a running task was not given back; a
    // missing one, that it was given back twice.
    EXPECT_EQ(keep->GetRefCount(), 2); // ours and the table's
    KernelTrace().clear();
    Pass(20);
    EXPECT_EQ(KernelTrace(), "keep@20 ");
}

// An id combines a table entry in its low 12 bits with a generation above them. Reusing an entry
// raises the generation, so the old id differs from the new one and finds nothing even though both
// point to the same entry.
TEST_F(TaskManagerTest, StaleIdsFindNothing)
{
    auto first = MakeTask<SvcAlpha>("first");
    auto second = MakeTask<SvcAlpha>("second");
    TaskId old = m_Manager->AddTask(first.Get());
    EXPECT_EQ(uint32_t(old) & kTaskIdEntryMask, 1u); // the first service entry
    m_Manager->RemoveTask(old);
    TaskId fresh = m_Manager->AddTask(second.Get());
    EXPECT_EQ(uint32_t(fresh) & kTaskIdEntryMask, 1u); // the same entry again
    EXPECT_EQ(uint32_t(fresh), uint32_t(old) + kTaskIdGenerationStep);
    EXPECT_EQ(m_Manager->GetTask(old), nullptr);
    EXPECT_EQ(m_Manager->GetTask(fresh), second.Get());
    TaskMessage message(kMsgWindowShow);
    EXPECT_EQ(ZefSendTaskMessage(&message, old, false), E_FAIL);
    // The entry is in use again by the second task. Removal must compare the whole id, since a
    // match on the entry alone would remove the wrong task.
    m_Manager->RemoveTask(old); // nothing happens
    EXPECT_EQ(m_Manager->GetTask(fresh), second.Get());
    // Ids that never named a task: -1, a free entry, an entry beyond the table.
    for (TaskId id : {kNoTask, TaskId(5), TaskId(0xfff), TaskId(0x7fffffff)}) {
        EXPECT_EQ(m_Manager->GetTask(id), nullptr);
        EXPECT_EQ(m_Manager->GetFirstChildTask(id), 0);
        EXPECT_EQ(m_Manager->GetNextSiblingTask(id), 0);
        m_Manager->RemoveTask(id);
    }
    EXPECT_EQ(m_Manager->GetTask(kRootTaskId), nullptr); // the root holds no task
}

// Fills the service entries 1 to 80 and then asks for one more. The refusal must leave the extra
// task as it was, with no id and no added reference, and must not borrow from the logic entries
// that start at 81.
TEST_F(TaskManagerTest, AFullBandRefusesTheNextTask)
{
    int services = m_Manager->GetBandEnd(ZefTaskBand::Service) - m_Manager->GetBandBegin(ZefTaskBand::Service);
    ASSERT_EQ(services, 80);
    std::vector<ZefPtr<SvcAlpha>> held;
    for (int i = 0; i < services; ++i) {
        held.push_back(MakeTask<SvcAlpha>("s"));
        held.back()->m_Log = false;
        ASSERT_NE(m_Manager->AddTask(held.back().Get()), kNoTask);
    }
    KernelLogCapture log;
    auto extra = MakeTask<SvcAlpha>("extra");
    EXPECT_EQ(m_Manager->AddTask(extra.Get()), kNoTask);
    EXPECT_NE(log.m_Text.find("no free task entry for 'SvcAlpha'"), std::string::npos);
    EXPECT_EQ(extra->GetTaskId(), kNoTask);
    EXPECT_EQ(extra->GetRefCount(), 1);
    // The next band is untouched: a logic entity still gets the first logic entry.
    auto logic = MakeTask<LogicAlpha>("l");
    EXPECT_EQ(uint32_t(m_Manager->AddTask(logic.Get())) & kTaskIdEntryMask, 81u);
}

TEST_F(TaskManagerTest, CapacitiesThatDoNotFitAreRefused)
{
    struct Case
    {
        const char* Name;
        TaskCapacities Capacities;
        ZefResult Expected;
    };
    // The first number counts all entries, including one for the root, and the next two are
    // services and logic. So 1 + 4 + 5 just fits in 10, while 1 + 4 + 6 does not.
    const Case cases[] = {
        {"the compiled table", {800, 80, 192, 32768}, S_OK},
        {"exactly full", {10, 4, 5, 1024}, S_OK},
        {"no room for the root", {10, 4, 6, 1024}, E_INVALIDARG},
        {"entry index beyond 12 bits", {4097, 80, 192, 32768}, E_INVALIDARG},
        {"sum wraps around", {800, 0xFFFFFFFFu, 2, 32768}, E_INVALIDARG},
    };
    // All rows use the same manager, one Init after another. The last row has to be a refused one,
    // because the checks after the loop need a manager without a table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        KernelLogCapture log;
        EXPECT_EQ(m_Manager->Init(c.Capacities), c.Expected);
        // A refusal has to leave a log line and an accepted set of capacities has to stay silent.
        EXPECT_EQ(log.m_Text.empty(), c.Expected == S_OK);
    }
    // A refused Init leaves no table: tasks are refused, passes fail cleanly.
    KernelLogCapture log;
    auto svc = MakeTask<SvcAlpha>("s");
    EXPECT_EQ(m_Manager->AddTask(svc.Get()), kNoTask);
    uint32_t t = 0;
    EXPECT_EQ(m_Manager->Update(&t), E_FAIL);
}

// Overfills each band by one task. The text of entries shows at which request a band ran out and
// that the next band still starts at its own first entry.
TEST_F(TaskManagerTest, EveryBandIsRefusedWhenFullWithoutSpillingIntoTheNext)
{
    ASSERT_EQ(m_Manager->Init(TaskCapacities{8, 2, 2, 1024}), S_OK); // 1-2 services, 3-4 logic, 5-7 others
    std::vector<ZefPtr<BaseTask>> held;
    // Keeps a reference to every task offered, also to those refused, and returns the id the
    // manager gave.
    auto add = [&](ZefPtr<BaseTask> task) {
        held.push_back(task);
        return m_Manager->AddTask(task.Get());
    };
    KernelLogCapture log;
    std::string entries;
    for (int i = 0; i < 3; ++i)
        entries += std::to_string(add(MakeTask<SvcAlpha>("s").Get())) + " ";
    for (int i = 0; i < 3; ++i)
        entries += std::to_string(add(MakeTask<LogicAlpha>("l").Get())) + " ";
    for (int i = 0; i < 4; ++i)
        entries += std::to_string(add(MakeTask<GfxAlpha>("g").Get()) & 0xfff) + " ";
    EXPECT_EQ(entries, "1 2 -1 3 4 -1 5 6 7 4095 ");
}

TEST_F(TaskManagerTest, AddTaskRefusesBadArguments)
{
    KernelLogCapture log;
    auto task = MakeTask<SvcAlpha>("s");
    EXPECT_EQ(m_Manager->AddTask(nullptr), kNoTask);
    // This refusal must leave the task unattached, or the plain AddTask after it would fail as
    // well.
    EXPECT_EQ(m_Manager->AddTask(task.Get(), TaskId(12)), kNoTask); // parent entry is free
    TaskId id = m_Manager->AddTask(task.Get());
    ASSERT_NE(id, kNoTask);
    EXPECT_EQ(m_Manager->AddTask(task.Get()), kNoTask); // already a task
    // Position 0 means that the log begins with this message, so the refusal of the null task was
    // reported first. The parent id 12 appears further on as eight hex digits, 0000000c.
    EXPECT_EQ(log.m_Text.find("AddTask: no task given"), 0u);
    EXPECT_NE(log.m_Text.find("parent task 0000000c not found"), std::string::npos);
    EXPECT_NE(log.m_Text.find("already a task"), std::string::npos);
}

// Delivery reaches the task first and then, if asked to, its children from newest to oldest. The
// first failing result ends it and is handed back to the sender.
TEST_F(TaskManagerTest, DeliveryToChildrenStopsAtTheFirstFailureAndHasNoChildLimit)
{
    auto parent = MakeTask<SvcAlpha>("parent");
    TaskId parentId = m_Manager->AddTask(parent.Get());
    std::vector<ZefPtr<GfxAlpha>> children;
    for (int i = 0; i < 300; ++i) {
        children.push_back(MakeTask<GfxAlpha>(std::to_string(i)));
        children.back()->m_Log = false;
        m_Manager->AddTask(children.back().Get(), parentId);
    }
    TaskMessage message(kMsgWindowShow);
    // With true the message goes on to the children; with false it would stop at the task named.
    EXPECT_EQ(ZefSendTaskMessage(&message, parentId, true), S_OK);
    for (auto& child : children) {
        EXPECT_EQ(child->m_Received.size(), 1u);
    }
    // Newest first; the failing child stops the rest.
    children[150]->m_OnMessage = [](auto*, TaskMessage*) { return E_NOTIMPL; };
    EXPECT_EQ(parent->SendMessageToChildren(&message), E_NOTIMPL);
    EXPECT_EQ(children[299]->m_Received.size(), 2u);
    EXPECT_EQ(children[150]->m_Received.size(), 2u);
    EXPECT_EQ(children[149]->m_Received.size(), 1u);
    // A failing parent keeps the message from its children.
    parent->m_OnMessage = [](auto*, TaskMessage*) { return E_FAIL; };
    EXPECT_EQ(ZefSendTaskMessage(&message, parentId, true), E_FAIL);
    EXPECT_EQ(children[299]->m_Received.size(), 2u);
}

// The inner Update is refused with E_FAIL while the outer pass carries on. A missing time pointer
// is a different error, E_POINTER, and is checked after the pass has ended.
TEST_F(TaskManagerTest, ARunningPassRefusesANestedPass)
{
    KernelLogCapture log;
    auto svc = MakeTask<SvcAlpha>("s");
    ZefResult nested = S_OK;
    svc->m_OnUpdate = [&](uint32_t) {
        uint32_t t = 5;
        nested = m_Manager->Update(&t);
        return kTaskNoMoreUpdates;
    };
    m_Manager->AddTask(svc.Get());
    Pass(0);
    EXPECT_EQ(nested, E_FAIL);
    EXPECT_EQ(m_Manager->Update(nullptr), E_POINTER);
}

// Both tasks hang directly below the root, so they go newest first. Unlike RemoveTask, this gives
// up the manager's references at once: the count is 1 without another pass.
TEST_F(TaskManagerTest, ShutdownRemovesEveryTask)
{
    auto a = MakeTask<SvcAlpha>("A");
    auto b = MakeTask<GfxAlpha>("B");
    m_Manager->AddTask(a.Get());
    m_Manager->AddTask(b.Get());
    KernelTrace().clear();
    m_Manager->RemoveAllTasks();
    EXPECT_EQ(KernelTrace(), "cleanup:B cleanup:A ");
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(m_Manager->GetFirstChildTask(kRootTaskId), 0);
}

TEST_F(TaskManagerTest, ChildrenAreWalkedNewestFirstAndRemovedWithoutTheirParent)
{
    auto parent = MakeTask<SvcAlpha>("P");
    TaskId parentId = m_Manager->AddTask(parent.Get());
    std::vector<ZefPtr<GfxAlpha>> children;
    std::vector<TaskId> ids;
    for (const char* label : {"c1", "c2", "c3"}) {
        children.push_back(MakeTask<GfxAlpha>(label));
        ids.push_back(m_Manager->AddTask(children.back().Get(), parentId));
    }
    auto grandchild = MakeTask<GfxBeta>("g");
    // Hangs below c1, the oldest child, so the removal has to go down a level at the very end: c3,
    // c2, then g before c1.
    m_Manager->AddTask(grandchild.Get(), ids[0]);
    std::vector<TaskId> walked;
    // The walk ends on 0 and not on kNoTask; a loop testing for -1 would not stop here.
    for (TaskId id = m_Manager->GetFirstChildTask(parentId); id != 0; id = m_Manager->GetNextSiblingTask(id))
        walked.push_back(id);
    EXPECT_EQ(walked, (std::vector<TaskId>{ids[2], ids[1], ids[0]}));
    EXPECT_EQ(m_Manager->GetFirstChildTask(kRootTaskId), parentId);
    EXPECT_EQ(m_Manager->GetNextSiblingTask(parentId), 0);

    KernelTrace().clear();
    // Takes the whole subtree below the parent but not the parent, which stays in the table and
    // can be sent messages as a task without children.
    m_Manager->RemoveChildTasks(parentId);
    EXPECT_EQ(KernelTrace(), "cleanup:c3 cleanup:c2 cleanup:g cleanup:c1 ");
    EXPECT_EQ(m_Manager->GetTask(parentId), parent.Get());
    EXPECT_EQ(m_Manager->GetFirstChildTask(parentId), 0);
    EXPECT_EQ(parent->SendMessageToChildren(ZefNewMessage<TaskMessage>(kMsgWindowShow)), S_OK); // no child
}

// Every sibling walk ends on 0 (never kNoTask): after the oldest child, after an only child, at a
// task removed since, and at the root, which has no siblings.
TEST_F(TaskManagerTest, SiblingWalksEndOnZero)
{
    auto parent = MakeTask<SvcAlpha>("P");
    const TaskId parentId = m_Manager->AddTask(parent.Get());
    auto older = MakeTask<GfxAlpha>("older");
    auto newer = MakeTask<GfxBeta>("newer");
    const TaskId olderId = m_Manager->AddTask(older.Get(), parentId);
    const TaskId newerId = m_Manager->AddTask(newer.Get(), parentId);
    // Placed below the older child, so it is both an only child and one level deeper. That gives a
    // second way for a sibling walk to end.
    auto only = MakeTask<GfxAlpha>("only");
    const TaskId onlyId = m_Manager->AddTask(only.Get(), olderId);
    ASSERT_EQ(m_Manager->GetNextSiblingTask(newerId), olderId);
    for (TaskId end : {olderId, onlyId, parentId, kRootTaskId}) {
        EXPECT_EQ(m_Manager->GetNextSiblingTask(end), 0) << end;
        EXPECT_NE(m_Manager->GetNextSiblingTask(end), kNoTask) << end;
    }
    // Removes the parent's first child. The parent must then point at the older one, and the stale
    // id must give 0 instead of its former sibling.
    m_Manager->RemoveTask(newerId);
    EXPECT_EQ(m_Manager->GetNextSiblingTask(newerId), 0);
    EXPECT_EQ(m_Manager->GetFirstChildTask(parentId), olderId);
    EXPECT_EQ(m_Manager->GetFirstChildTask(onlyId), 0);
}

TEST_F(TaskManagerTest, APauseAskedForByATimedUpdateEndsTheTimedPass)
{
    auto pauser = MakeTask<SvcAlpha>("pauser");
    // The rest of this update still counts: the returned 20 queues the task for 20, so it is not
    // due again in the second pass at 0.
    pauser->m_OnUpdate = [this](uint32_t) {
        EXPECT_EQ(m_Manager->Pause(), S_OK);
        return 20;
    };
    auto other = MakeTask<SvcBeta>("other");
    other->m_DefaultDelay = 20;
    auto gfx = MakeTask<GfxAlpha>("g");
    gfx->m_DefaultDelay = kTaskEveryFrame;
    m_Manager->AddTask(pauser.Get());
    m_Manager->AddTask(other.Get());
    m_Manager->AddTask(gfx.Get());
    Pass(0);
    // SvcAlpha sorts first and pauses: SvcBeta, due at the same time, waits for the resume.
    EXPECT_EQ(KernelTrace(), "pauser@0 g@0 ");
    EXPECT_EQ(m_Manager->Resume(), S_OK);
    KernelTrace().clear();
    // The same time as before. The service left over is still due at 0 and runs now, which shows
    // that the pause delayed it without changing its due time.
    Pass(0);
    EXPECT_EQ(KernelTrace(), "other@0 g@0 ");
}

// Two rules for the current time: with no service or logic entity queued it is the raw pass time,
// 55, and not the rounded 60; otherwise it stops at the last timed update.
TEST_F(TaskManagerTest, WithoutQueuedServicesOrLogicTheCurrentTimeFollowsThePass)
{
    auto gfx = MakeTask<GfxAlpha>("g");
    gfx->m_DefaultDelay = kTaskEveryFrame;
    m_Manager->AddTask(gfx.Get());
    Pass(55);
    EXPECT_EQ(m_Manager->GetCurrentTime(), 55u);
    EXPECT_EQ(m_Manager->GetFrameTime(), 60u);
    // A queued logic entity keeps the current time at the due time of the last timed update.
    auto logic = MakeTask<LogicAlpha>("l");
    logic->m_DefaultDelay = 20;
    // Due at once, at the current time 55. The pass at 70 runs it at 55 and queues it for 75, so
    // nothing further is due and the current time stays at 55.
    m_Manager->AddTask(logic.Get());
    Pass(70);
    EXPECT_EQ(logic->m_Times, (std::vector<uint32_t>{55}));
    EXPECT_EQ(m_Manager->GetCurrentTime(), 55u);
}

TEST_F(TaskManagerTest, TasksAddedDuringTheEveryFrameWalkRunInTheSameWalk)
{
    auto late = MakeTask<GfxBeta>("late");
    late->m_DefaultDelay = kTaskEveryFrame;
    auto adder = MakeTask<GfxAlpha>("adder");
    adder->m_OnUpdate = [&](uint32_t) {
        // Adds the other entity once, as this update runs in every pass and AddTask refuses what
        // is already a task.
        if (late->GetTaskId() == kNoTask)
            m_Manager->AddTask(late.Get());
        return kTaskEveryFrame;
    };
    m_Manager->AddTask(adder.Get());
    Pass(10);
    // The new entity joins behind the one being updated, so the walk has to notice tasks that
    // arrive while it is under way. Both get 20, the pass time 10 rounded up.
    EXPECT_EQ(KernelTrace(), "adder@20 late@20 ");
}

TEST_F(TaskManagerTest, DeliveryToChildrenSkipsAChildRemovedMeanwhile)
{
    auto parent = MakeTask<SvcAlpha>("P");
    TaskId parentId = m_Manager->AddTask(parent.Get());
    auto older = MakeTask<GfxAlpha>("older");
    TaskId olderId = m_Manager->AddTask(older.Get(), parentId);
    auto newer = MakeTask<GfxBeta>("newer");
    m_Manager->AddTask(newer.Get(), parentId);
    // Runs before the older child has had its turn, because newer children come first. The
    // delivery must cope with a child that has gone by the time it is reached, and this is no
    // failure: the sender still gets S_OK.
    newer->m_OnMessage = [&](auto*, TaskMessage*) {
        m_Manager->RemoveTask(olderId);
        return S_OK;
    };
    KernelTrace().clear();
    EXPECT_EQ(ZefSendTaskMessage(ZefNewMessage<TaskMessage>(kMsgWindowShow), parentId, true), S_OK);
    EXPECT_EQ(KernelTrace(), "msg:P msg:newer cleanup:older ");
}

TEST_F(TaskManagerTest, ScheduleTextListsServicesAndLogicOnlyAndSkipsRemovedTasks)
{
    auto svc = MakeTask<SvcAlpha>("s");
    svc->m_Delays = {40};
    auto logic = MakeTask<LogicAlpha>("l");
    logic->m_Delays = {60};
    auto gone = MakeTask<LogicBeta>("gone");
    gone->m_Delays = {60};
    auto gfx = MakeTask<GfxAlpha>("g");
    gfx->m_Delays = {20};
    m_Manager->AddTask(svc.Get());
    m_Manager->AddTask(logic.Get());
    TaskId goneId = m_Manager->AddTask(gone.Get());
    m_Manager->AddTask(gfx.Get());
    Pass(0);
    // Removed while it is still queued for 60. The text must leave it out, and the graphic entity
    // queued for 20 does not appear either.
    m_Manager->RemoveTask(goneId);
    XString text;
    ASSERT_EQ(m_Manager->GetScheduleText(text), S_OK);
    EXPECT_STREQ(text.GetText(), "Category = 1\n\t40\tSvcAlpha\nCategory = 2\n\t60\tLogicAlpha\n");
}

// A task that removes itself and has the removed tasks released from a message it sends itself
// during its update lives until that update (the outermost call on it) has returned.
TEST_F(TaskManagerTest, ATaskReleasedInsideANestedDeliveryLivesUntilItsOutermostCallReturns)
{
    SvcAlpha* raw = nullptr;
    {
        auto svc = MakeTask<SvcAlpha>("self");
        raw = svc.Get();
        // With this off the trace has no "msg:" line for the task, while its update and clean-up
        // are still written, as the expected text shows.
        svc->m_Log = false;
        // Does its work on the one message the update sends and lets others pass. The release
        // happens two calls deep: the update sends the message and this handler removes the task.
        svc->m_OnMessage = [this](auto* task, TaskMessage* message) {
            if (message->GetId() == kMsgWindowShow) {
                m_Manager->RemoveTask(task->GetTaskId());
                m_Manager->ReleaseRemovedTasks();
                KernelTrace() += "handled ";
            }
            return S_OK;
        };
        svc->m_OnUpdate = [raw](uint32_t) {
            TaskMessage show(kMsgWindowShow);
            EXPECT_EQ(ZefSendTaskMessage(&show, raw->GetTaskId(), false), S_OK);
            // Reads a member after the inner delivery has returned. If that delivery gave up the
            // last hold on the task, this would touch a destroyed object.
            KernelTrace() += "still " + raw->m_Label + " ";
            return kTaskEveryFrame;
        };
        m_Manager->AddTask(svc.Get());
    }
    Pass(0);
    EXPECT_EQ(KernelTrace(), "self@0 cleanup:self handled still self ");
    EXPECT_EQ(SvcAlpha::sClass.GetLiveCount(), 0);
}

// The timed queue against a model that inserts every pair by bisection as the comparison rules
// say: logic entities of two classes (a third joins later) fall due together, tasks come and go
// between passes and the pairs of removed tasks stay queued until they come due. Every pass runs
// the tasks in the model's order and leaves the model's schedule.
TEST_F(TaskManagerTest, TheTimedQueueKeepsTheBisectionOrderWhileRemovedTasksArePending)
{
    // An entry of the model queue. It holds the id and not a pointer, so a removed task is
    // recognised by its id finding nothing, even after its table entry has been used again.
    struct Pair
    {
        TaskId Id;
        uint32_t Due;
    };
    // One update as it happened, recorded during the pass so that the model can repeat the run and
    // the requeueing afterwards.
    struct Ran
    {
        TaskId Id;
        uint32_t Time;
        int32_t Delay;
    };
    std::vector<Pair> model;
    std::vector<Ran> ran;
    // The fixed seed makes a failure repeatable. The updates draw from the same generator as the
    // test, so the sequence also depends on the order in which tasks run.
    std::mt19937 random(20261213);
    // Not a true ordering once a task has been removed: a removed newcomer goes behind its equals
    // in time, and any living newcomer goes before a removed one. Where a pair lands can therefore
    // depend on which entries it is compared with.
    auto before = [this](const Pair& fresh, const Pair& queued) {
        if (fresh.Due != queued.Due)
            return fresh.Due < queued.Due;
        BaseTask* f = m_Manager->GetTask(fresh.Id);
        if (!f)
            return false;
        BaseTask* q = m_Manager->GetTask(queued.Id);
        if (!q)
            return true;
        if (int order = std::strcmp(f->GetTaskClassName(), q->GetTaskClassName()))
            return order < 0;
        return f->GetCreationSerial() < q->GetCreationSerial();
    };
    auto insert = [&](TaskId id, uint32_t due) {
        const Pair fresh{id, due};
        // The probed positions are part of the rule. With A, a removed pair and B all due
        // together, a newcomer C whose name sorts last is compared with the removed one first,
        // then with A, and lands between them, ahead of B. A search from the back would have left
        // C last.
        size_t lo = 0, hi = model.size();
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (before(fresh, model[mid]))
                hi = mid;
            else
                lo = mid + 1;
        }
        model.insert(model.begin() + ptrdiff_t(lo), fresh);
    };
    std::vector<ZefPtr<BaseTask>> tasks;
    // Adds a random logic entity to the manager and to the model. It returns nothing, as the
    // assertion inside requires of the function it stands in.
    auto add = [&]() {
        // A third class, whose name sorts between the two, joins once both are queued.
        const uint32_t kind = random() % (m_Manager->GetCurrentTime() < 1000 ? 2 : 3);
        ZefPtr<BaseTask> task;
        if (kind == 0)
            task = MakeTask<LogicAlpha>("a").Get();
        else if (kind == 1)
            task = MakeTask<LogicBeta>("b").Get();
        else
            task = MakeTask<LogicAlphaTwo>("a2").Get();
        BaseTask* raw = task.Get();
        // Picks a delay of 20, 40 or 60 ms, so that many tasks fall due together. The model is not
        // touched here but brought up to date after the pass.
        auto onUpdate = [&, raw](uint32_t time) {
            const int32_t delay = int32_t(20 * (1 + random() % 3));
            ran.push_back({raw->GetTaskId(), time, delay});
            return delay;
        };
        if (auto* a = dynamic_cast<LogicAlpha*>(raw))
            a->m_OnUpdate = onUpdate;
        else if (auto* two = dynamic_cast<LogicAlphaTwo*>(raw))
            two->m_OnUpdate = onUpdate;
        else
            static_cast<LogicBeta*>(raw)->m_OnUpdate = onUpdate;
        // A new task is due at the current time, which is the time of the last timed update and
        // may lie behind the last pass.
        const uint32_t due = m_Manager->GetCurrentTime();
        const TaskId id = m_Manager->AddTask(raw);
        ASSERT_NE(id, kNoTask);
        insert(id, due);
        tasks.push_back(task);
    };
    for (int i = 0; i < 24; ++i)
        add();
    for (uint32_t now = 0; now <= 4000; now += 20) {
        ran.clear();
        Pass(now);
        // Repeats the pass in the model after the fact. This gives the same result because tasks
        // are removed between passes only, so each id finds the same tasks now as it did during
        // the pass.
        for (const Ran& r : ran) {
            // Pairs of removed tasks are dropped when they reach the front and not earlier, since
            // until then they still affect where newcomers are placed.
            while (!model.empty() && !m_Manager->GetTask(model.front().Id))
                model.erase(model.begin());
            ASSERT_FALSE(model.empty());
            ASSERT_EQ(model.front().Id, r.Id) << "at " << now;
            ASSERT_EQ(model.front().Due, r.Time) << "at " << now;
            model.erase(model.begin());
            // Requeued right after its own run and before the next recorded one, because the
            // position depends on what the queue holds at that moment.
            insert(r.Id, r.Time + uint32_t(r.Delay));
        }
        // Clears removed pairs that came due after the last update of this pass. Those due later
        // stay in the model.
        while (!model.empty() && model.front().Due <= now && !m_Manager->GetTask(model.front().Id))
            model.erase(model.begin());
        std::string expected = "Category = 1\nCategory = 2\n";
        for (const Pair& pair : model) {
            if (BaseTask* task = m_Manager->GetTask(pair.Id)) {
                char line[64];
                // Signed, to match the format of the schedule text.
                std::snprintf(line, sizeof line, "\t%d\t%s\n", int32_t(pair.Due), task->GetTaskClassName());
                expected += line;
            }
        }
        XString text;
        ASSERT_EQ(m_Manager->GetScheduleText(text), S_OK);
        ASSERT_EQ(std::string(text.GetText()), expected) << "at " << now;
        // Between passes a few tasks go (their pairs stay queued) and a few come.
        for (uint32_t n = random() % 4; n > 0 && !tasks.empty(); --n) {
            const size_t i = random() % tasks.size();
            // The id is read and the task removed before our reference goes. The pair is left in
            // the model on purpose of matching the manager, which keeps it queued too.
            m_Manager->RemoveTask(tasks[i]->GetTaskId());
            tasks.erase(tasks.begin() + ptrdiff_t(i));
        }
        for (uint32_t n = random() % 4; n > 0 && tasks.size() < 40; --n)
            add();
    }
}

} // namespace

TEST_F(TaskManagerTest, TheLogicContextIsSetWhileALogicEntityHandlesAMessageAndPutBackAfter)
{
    // The scope objects below are given no manager, so the checks make sense only if the global
    // one is the fixture's own.
    ASSERT_EQ(ZefGetTaskManager(), m_Manager.Get());
    auto service = MakeTask<SvcAlpha>("service");
    auto logic = MakeTask<LogicAlpha>("logic");
    auto graphic = MakeTask<GfxAlpha>("graphic");
    // The casts give the braced list a single element type.
    for (auto* task : {static_cast<BaseTask*>(service.Get()), static_cast<BaseTask*>(logic.Get()),
                       static_cast<BaseTask*>(graphic.Get())})
        ASSERT_NE(m_Manager->AddTask(task), kNoTask);
    std::vector<std::string> seen;
    const auto note = [&](auto* task, TaskMessage*) {
        seen.push_back(task->m_Label + (m_Manager->IsLogicContext() ? ":logic" : ":other"));
        return S_OK;
    };
    service->m_OnMessage = note;
    graphic->m_OnMessage = note;
    // A logic entity that hands the message on to a service and a graphic entity: they run inside
    // its logic context unless they say otherwise.
    logic->m_OnMessage = [&](auto* task, TaskMessage* message) {
        seen.push_back(task->m_Label + (m_Manager->IsLogicContext() ? ":logic" : ":other"));
        (void)ZefSendTaskMessage(message, service->GetTaskId(), false);
        {
            const TaskLogicContextScope presentation(false);
            (void)ZefSendTaskMessage(message, graphic->GetTaskId(), false);
        }
        // The scope has ended by now, so the context must be the logic one again and not simply
        // cleared.
        seen.push_back(std::string("back") + (m_Manager->IsLogicContext() ? ":logic" : ":other"));
        return S_OK;
    };
    TaskMessage message(kMsgWindowShow);
    EXPECT_EQ(ZefSendTaskMessage(&message, service->GetTaskId(), false), S_OK);
    EXPECT_EQ(ZefSendTaskMessage(&message, logic->GetTaskId(), false), S_OK);
    EXPECT_EQ(ZefSendTaskMessage(&message, graphic->GetTaskId(), false), S_OK);
    // The first and last entries come from messages sent straight to the service and the graphic
    // entity, outside any logic entity. The four between belong to the single message sent to the
    // logic entity.
    EXPECT_EQ(seen, (std::vector<std::string>{"service:other", "logic:logic", "service:logic", "graphic:other",
                                              "back:logic", "graphic:other"}));
    EXPECT_FALSE(m_Manager->IsLogicContext());
    // A scope asked for by a service (the level editor's requests) is put back when it ends,
    // nested scopes each to what they found.
    {
        // Sets the context with no message being handled. Each scope restores the value it found,
        // so leaving the inner one gives true and leaving this one gives false.
        const TaskLogicContextScope outer(true);
        EXPECT_TRUE(m_Manager->IsLogicContext());
        {
            const TaskLogicContextScope inner(false);
            EXPECT_FALSE(m_Manager->IsLogicContext());
        }
        EXPECT_TRUE(m_Manager->IsLogicContext());
    }
    EXPECT_FALSE(m_Manager->IsLogicContext());
}
