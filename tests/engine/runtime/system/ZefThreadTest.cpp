// Worker threads: cooperative stop, join and the record table.
#include "engine/runtime/system/ZefThread.h"

#include <atomic>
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
