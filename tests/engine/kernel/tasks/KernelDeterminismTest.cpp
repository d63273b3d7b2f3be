// The same task set and the same messages give the same schedule: run twice in this process and
// once in a child process, the schedule texts and traces agree to the byte.
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "engine/runtime/math/ZefRandom.h"
#include "tests/support/KernelTestTasks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A short scripted match: services, logic entities that draw from the logic generator and send
// themselves delayed messages, a graphic entity, broadcasts, a removal and a late arrival.
std::string RunScriptedMatch()
{
    KernelFixtureBase fixture;
    TaskManager* manager = fixture.m_Manager.Get();
    // The seed is set before any entity exists, so each run draws the same number sequence. The
    // generator state is written out at the end, where one extra or missing draw shows up.
    ZefLogicRandomSeed(1234);
    ZefPtr<MessageRegistrationService> registry(
        static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance()));
    ZefPtr<XMessageRelayService> relay(
        static_cast<XMessageRelayService*>(XMessageRelayService::sClass.CreateInstance()));
    manager->AddTask(registry.Get());
    manager->AddTask(relay.Get());
    const char* names[] = {"Match.Tick", "Match.Boom", nullptr};
    EXPECT_EQ(registry->RegisterMessages(names), S_OK);
    int16_t tick = -1, boom = -1;
    EXPECT_EQ(registry->FindMessage("Match.Tick", &tick), S_OK);
    EXPECT_EQ(registry->FindMessage("Match.Boom", &boom), S_OK);

    // The order of this list matters: index 0 is svc, 1 is la0 and 2 is lb1, and the removal at
    // time 120 picks its task by index.
    std::vector<ZefPtr<BaseTask>> tasks;
    std::vector<MessageInterestHolder> interests;
    auto listen = [&](BaseTask* task, int16_t id) {
        interests.emplace_back();
        uint16_t message = uint16_t(id);
        EXPECT_EQ(registry->RegisterInterest(task, &message, &interests.back()), S_OK);
    };
    auto svc = MakeTask<SvcAlpha>("svc");
    svc->m_DefaultDelay = 30;
    tasks.push_back(svc.Get());
    manager->AddTask(svc.Get());
    listen(svc.Get(), boom);

    auto addLogic = [&](auto logic, int i) {
        // i, boom and manager are captured by value because the callback runs in later passes,
        // when addLogic has returned. relay belongs to the enclosing function and outlives those
        // passes.
        logic->m_OnUpdate = [i, &relay, boom, manager](uint32_t t) {
            // One draw decides the trace entry, whether a message is sent, and its delay. A draw
            // of 1236 writes "r236 ", is divisible by 4, and relays boom 46 ms ahead (1236 % 70).
            uint32_t draw = LogicEntity::Random();
            KernelTrace() += "r" + std::to_string(draw % 1000) + " ";
            if (draw % 4 == 0)
                relay->RelayMessage(ZefNewMessage<IntMessage>(uint16_t(boom), i),
                                    manager->GetCurrentTime() + draw % 70);
            // The next update follows in 20, 40 or 60 ms, depending on time and entity. For i = 1
            // at t = 40 the sum is 3, so the delay is 20; for i = 2 at t = 0 it is 60.
            return int32_t(20 * (1 + (t / 20 + i) % 3));
        };
        tasks.push_back(logic.Get());
        manager->AddTask(logic.Get());
        listen(logic.Get(), i % 2 ? tick : boom);
    };
    for (int i = 0; i < 4; ++i) {
        if (i % 2)
            addLogic(MakeTask<LogicBeta>("lb" + std::to_string(i)), i);
        else
            addLogic(MakeTask<LogicAlpha>("la" + std::to_string(i)), i);
    }
    auto gfx = MakeTask<GfxAlpha>("gfx");
    gfx->m_Delays = {0, 70};
    gfx->m_DefaultDelay = kTaskEveryFrame;
    tasks.push_back(gfx.Get());
    manager->AddTask(gfx.Get());
    listen(gfx.Get(), tick);

    std::string schedule;
    const uint32_t frames[] = {0, 16, 33, 50, 120, 121, 180, 260, 300, 420};
    for (uint32_t t : frames) {
        // This removes lb1 but leaves its holder in interests, so the later ticks are sent while
        // an interest of a removed task still exists.
        if (t == 120)
            manager->RemoveTask(tasks[2]->GetTaskId());
        // The odd number 7 makes the late entity listen to tick, although it is a LogicAlpha like
        // the boom listeners la0 and la2.
        if (t == 180)
            addLogic(MakeTask<LogicAlpha>("late"), 7);
        // The tick goes out before the pass, so its handlers run ahead of the updates of the same
        // frame.
        EXPECT_EQ(MessageRegistrationService::SendMessage(ZefNewMessage<TaskMessage>(uint16_t(tick))), S_OK);
        fixture.Pass(t);
        XString text;
        EXPECT_EQ(manager->GetScheduleText(text), S_OK);
        schedule += "pass " + std::to_string(t) + "\n" + text.GetText();
    }
    schedule += "logic random " + std::to_string(ZefGetLogicRandom().GetState()) + "\n";
    interests.clear();
    manager->RemoveAllTasks();
    // The trace is shared by the whole process, so two runs agree only if each starts from the
    // same trace text.
    return schedule + "--\n" + KernelTrace();
}

std::string RunInChildProcess()
{
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        std::string result = RunScriptedMatch();
        size_t done = 0;
        // write may take fewer bytes than offered, so the loop goes on from where it stopped.
        // After an error the text stays short and the comparison in the test fails.
        while (done < result.size()) {
            ssize_t n = write(fds[1], result.data() + done, result.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        close(fds[1]);
        // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
        // and keeps the child from going on with the remaining tests.
        _exit(0);
    }
    // The parent must close its own write end, or read would never report the end of the data.
    close(fds[1]);
    std::string result;
    char buffer[4096];
    ssize_t n;
    // Reading comes before waitpid: a child with more text than the pipe holds blocks in write
    // until someone reads, and waiting first would hang both.
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return result;
}

TEST(KernelDeterminismTest, TheSameMatchGivesTheSameScheduleInOneProcessAndInTwo)
{
    std::string first = RunScriptedMatch();
    std::string second = RunScriptedMatch();
    std::string other = RunInChildProcess();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, other);
    // The run did exercise the timed logic queue and the delayed messages.
    EXPECT_NE(first.find("Category = 2\n\t"), std::string::npos);
    // la0 listens to boom alone, and boom is sent through the relay alone, so this entry proves
    // that a delayed message arrived.
    EXPECT_NE(first.find("msg:la0"), std::string::npos);
    EXPECT_NE(first.find("late@"), std::string::npos);
    // The schedule trace stays next to the test program for inspection.
    if (FILE* file = std::fopen("kernel_schedule_trace.txt", "w")) {
        std::fputs(first.c_str(), file);
        std::fclose(file);
    }
}

} // namespace
