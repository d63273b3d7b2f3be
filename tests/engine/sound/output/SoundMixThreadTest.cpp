/*
 * Runs the sound thread and the mix thread built for repeated steps on real threads. Both tests
 * start a worker, poll a counter until it reaches three or five seconds pass, then stop the worker
 * and check the totals. The counters are atomic because worker and test touch them concurrently.
 */
#include "engine/sound/output/SoundMixThread.h"
#include "engine/platform/time/PlatClock.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {
std::atomic<int> g_mixThreadTestSteps{0};
void MixThreadTestStep(uintptr_t word)
{
    g_mixThreadTestSteps.fetch_add(int(word));
}

void ThreadTestRoutine(SoundThread& thread, void* param)
{
    auto* count = static_cast<std::atomic<int>*>(param);
    // Stop ends this loop by making Sleep return false, so the routine must keep calling it.
    while (thread.Sleep(1))
        count->fetch_add(1);
}
} // namespace

TEST(SoundThreadTest, StartRulesAndCooperativeStop)
{
    std::atomic<int> count{0};
    SoundThread thread;
    SoundThreadStartInfo info;
    info.Param = &count;
    EXPECT_FALSE(thread.Start(info)); // no routine
    info.Routine = &ThreadTestRoutine;
    // A stack of 4096 is refused, whereas 0 is accepted.
    info.StackSize = 4096;
    EXPECT_FALSE(thread.Start(info));
    info.StackSize = 0;
    ASSERT_TRUE(thread.Start(info));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.Start(info));
    const uint64_t deadline = PlatMonotonicMilliseconds() + 5000;
    while (count.load() < 3 && PlatMonotonicMilliseconds() < deadline)
        PlatSleepMilliseconds(1);
    thread.Stop();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_GE(count.load(), 3);
    thread.Stop();
}

TEST(SoundMixThreadTest, RunsItsStepUntilStopped)
{
    SoundMixThread mixer;
    EXPECT_FALSE(mixer.Start(nullptr, 0));
    ASSERT_TRUE(mixer.Start(&MixThreadTestStep, 2, 1));
    EXPECT_FALSE(mixer.Start(&MixThreadTestStep, 2, 1));
    const uint64_t deadline = PlatMonotonicMilliseconds() + 5000;
    while (mixer.Steps() < 3 && PlatMonotonicMilliseconds() < deadline)
        PlatSleepMilliseconds(1);
    mixer.Stop();
    EXPECT_FALSE(mixer.IsRunning());
    const int64_t steps = mixer.Steps();
    EXPECT_GE(steps, 3);
    // Every step adds the word 2, so the totals match exactly only once Stop has ended the worker.
    EXPECT_EQ(g_mixThreadTestSteps.load(), int(steps) * 2);
}
