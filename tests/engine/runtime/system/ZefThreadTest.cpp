// Worker threads: cooperative stop, join and the record table.
#include "engine/runtime/system/ZefThread.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

void CountUntilStopped(ZefThreadRecord* record)
{
    auto* counter = static_cast<std::atomic<int>*>(record->Param);
    while (!ZefThreadStopRequested(record)) {
        ++*counter;
        ZefThreadSleep(record, 1000);
    }
}

void ReturnAtOnce(ZefThreadRecord*) {}

void CountEveryTenMinutes(ZefThreadRecord* record)
{
    auto* counter = static_cast<std::atomic<int>*>(record->Param);
    do
        ++*counter;
    while (ZefThreadSleep(record, 600000));
}

// Whether the counter reaches the count within half a minute (the worker's own sleep is ten).
bool CountReaches(const std::atomic<int>& counter, int count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (counter.load() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    return counter.load() >= count;
}

TEST(ZefThreadTest, StopIsCooperativeAndJoins)
{
    ZefThreadRecord* record = ZefThreadAcquireRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(ZefThreadIsRunning(record));
    std::atomic<int> counter{0};
    record->Param = &counter;
    ASSERT_EQ(ZefThreadStart(record, CountUntilStopped), S_OK);
    EXPECT_EQ(ZefThreadStart(record, CountUntilStopped), E_FAIL);
    EXPECT_TRUE(ZefThreadIsRunning(record));
    // The worker sleeps a second between counts; the stop wakes it at once.
    EXPECT_EQ(ZefThreadStop(record), S_OK);
    EXPECT_FALSE(ZefThreadIsRunning(record));
    EXPECT_EQ(record->Thread, nullptr);
    EXPECT_GE(counter.load(), 0);
}

TEST(ZefThreadTest, AWakeEndsTheWorkersSleepAndAnEarlyOneItsNext)
{
    ZefThreadRecord* record = ZefThreadAcquireRecord();
    ASSERT_NE(record, nullptr);
    std::atomic<int> counter{0};
    record->Param = &counter;
    ASSERT_EQ(ZefThreadStart(record, CountEveryTenMinutes), S_OK);
    ASSERT_TRUE(CountReaches(counter, 1));
    // Asleep or about to sleep: either way the wake brings one more count, and only one.
    ZefThreadWake(record);
    EXPECT_TRUE(CountReaches(counter, 2));
    ZefThreadWake(record);
    EXPECT_TRUE(CountReaches(counter, 3));
    EXPECT_EQ(ZefThreadStop(record), S_OK);
    EXPECT_EQ(counter.load(), 3);
    ZefThreadWake(record); // no thread on the record: nothing to wake
    ZefThreadWake(nullptr);
}

TEST(ZefThreadTest, FinishedThreadIsNotRunning)
{
    ZefThreadRecord* record = ZefThreadAcquireRecord();
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(ZefThreadStart(record, ReturnAtOnce), S_OK);
    while (ZefThreadIsRunning(record))
        std::this_thread::yield();
    EXPECT_EQ(ZefThreadStop(record), S_OK);
}

TEST(ZefThreadTest, TableHoldsThirtyTwoRecords)
{
    std::vector<ZefThreadRecord*> taken;
    while (ZefThreadRecord* r = ZefThreadAcquireRecord())
        taken.push_back(r);
    EXPECT_EQ(taken.size(), kZefThreadRecordCount);
    ZefThreadRecord* first = taken.front();
    ZefThreadReleaseRecord(first);
    EXPECT_EQ(ZefThreadAcquireRecord(), first);
    for (ZefThreadRecord* r : taken)
        EXPECT_EQ(ZefThreadStop(r), S_OK);
    EXPECT_EQ(ZefThreadStart(nullptr, ReturnAtOnce), E_INVALIDARG);
}

} // namespace
