/*
 * Checks that a thread exit hook passes on the value its ending thread armed, and stays silent for
 * threads that never armed it or armed null last.
 */
#include "engine/platform/thread/PlatThreadExitHook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

std::atomic<int> g_calls{0};
std::atomic<void*> g_lastValue{nullptr};

void Record(void* value)
{
    g_lastValue = value;
    ++g_calls;
}

TEST(PlatThreadExitHook, RunsWithTheValueTheEndingThreadArmedAndNotForOthers)
{
    static PlatThreadExitHook* hook = new PlatThreadExitHook(&Record);
    int armed = 0;
    // join returns after the thread has ended, so the count can be read.
    std::thread([&] { EXPECT_TRUE(hook->Arm(&armed)); }).join();
    EXPECT_EQ(g_calls.load(), 1);
    EXPECT_EQ(g_lastValue.load(), &armed);

    std::thread([] {}).join();
    std::thread([&] {
        hook->Arm(&armed);
        hook->Arm(nullptr);
    }).join();
    EXPECT_EQ(g_calls.load(), 1) << "threads that never armed it or disarmed it are not reported";
}

} // namespace
