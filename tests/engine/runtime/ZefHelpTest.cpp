// The utility unit's small services: CRC-32, frame timer and worker threads.
#include "engine/runtime/ZefFrameTimer.h"
#include "engine/runtime/ZefHelpCrc.h"
#include "engine/runtime/ZefStringHashTable.h"
#include "engine/runtime/ZefThread.h"
#include "tests/engine/runtime/ErrorReportCapture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ZefHelpCrcTest, KnownValues)
{
    const struct
    {
        const char* Name;
        std::string Data;
        uint32_t Crc;
    } cases[] = {
        {"check string", "123456789", 0xCBF43926u},
        {"one byte", "a", 0xE8B7BE43u},
        {"pangram", "The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& c : cases) {
        ZefHelp::Crc crc;
        crc.SetData(c.Data.data(), c.Data.size());
        uint32_t value = 0;
        ASSERT_EQ(crc.Compute(&value), S_OK) << c.Name;
        EXPECT_EQ(value, c.Crc) << c.Name;
    }
}

TEST(ZefHelpCrcTest, MatchesZlibAcrossPieceBoundaries)
{
    // 24593 bytes make three full pieces of 8192 and a short tail of 17.
    std::vector<uint8_t> data(3 * 8192 + 17);
    // With i * 7 alone, the bytes would repeat every 256 and the 8192-byte pieces would be alike.
    // The i >> 8 term tells them apart: bytes 0, 8192 and 16384 are 0, 32 and 64, so a piece read
    // twice changes the result.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7 + (i >> 8));
    ZefHelp::Crc crc;
    crc.SetData(data.data(), data.size());
    uint32_t value = 0;
    ASSERT_EQ(crc.Compute(&value), S_OK);
    EXPECT_EQ(value, uint32_t(crc32(0, data.data(), uInt(data.size()))));
    // Continuing a CRC over two halves gives the CRC of the whole.
    uint32_t half = ZefHelp::Crc::Update(0, data.data(), 10000);
    // The first argument is the finished CRC of the bytes so far, 0 at the start, as with zlib's
    // crc32. The split leaves 14593 bytes for the second call.
    EXPECT_EQ(ZefHelp::Crc::Update(half, data.data() + 10000, data.size() - 10000), value);
}

TEST(ZefHelpCrcTest, NoDataFails)
{
    ZefHelp::Crc crc;
    // A marker value: the failing calls must leave the caller's variable alone, which the last
    // check confirms.
    uint32_t value = 123;
    EXPECT_EQ(crc.Compute(&value), E_FAIL);
    crc.SetData("x", 0);
    EXPECT_EQ(crc.Compute(&value), E_FAIL);
    crc.SetData(nullptr, 5);
    EXPECT_EQ(crc.Compute(&value), E_FAIL);
    EXPECT_EQ(value, 123u);
}

// There are twice as many ticks as the window holds, so the rate comes from the last 100 frames:
// 100 * 1000 / (100 * 20) = 50. The frame counter is not bound by the window and counts all 200
// ticks.
TEST(ZefFrameTimerTest, TwentyMillisecondFramesGiveFifty)
{
    ZefFrameTimer timer(100);
    for (uint32_t i = 1; i <= 200; ++i)
        timer.Tick(i * 20);
    EXPECT_FLOAT_EQ(timer.GetFrameRate(), 50.0f);
    EXPECT_EQ(timer.GetFrameCounter(), 200u);
}

TEST(ZefFrameTimerTest, WindowForgetsOldFrames)
{
    ZefFrameTimer timer(10);
    uint32_t now = 0;
    timer.Tick(now); // the first tick measures no frames
    for (int i = 0; i < 10; ++i)
        timer.Tick(now += 100); // 10 fps
    EXPECT_NEAR(timer.GetFrameRate(), 10.0f, 0.01f);
    // A single old frame left in the window would show: nine frames of 10 ms and one of 100 ms
    // take 190 ms, about 53 fps.
    for (int i = 0; i < 10; ++i)
        timer.Tick(now += 10); // 100 fps fills the whole window
    EXPECT_NEAR(timer.GetFrameRate(), 100.0f, 0.01f);
}

// In each case the measured time is zero, so the rate must be exactly 0 and not the result of
// dividing by zero. A window of size 0 must also accept ticks.
TEST(ZefFrameTimerTest, NoTimeNoRate)
{
    const struct
    {
        const char* Name;
        uint32_t Window;
        int Ticks;
    } cases[] = {{"fresh", 100, 0}, {"one tick at zero", 100, 1}, {"no window", 0, 5}};
    for (const auto& c : cases) {
        ZefFrameTimer timer(c.Window);
        for (int i = 0; i < c.Ticks; ++i)
            timer.Tick(0);
        EXPECT_EQ(timer.GetFrameRate(), 0.0f) << c.Name;
    }
}

TEST(ZefFrameTimerTest, ResetStartsOver)
{
    ZefFrameTimer timer(4);
    for (uint32_t i = 1; i <= 8; ++i)
        timer.Tick(i * 50);
    // Reset empties the window but keeps the last tick time, here 400.
    timer.Reset();
    EXPECT_EQ(timer.GetFrameRate(), 0.0f);
    // The first tick after a reset counts no frames, only time.
    timer.Tick(500);
    EXPECT_EQ(timer.GetFrameRate(), 0.0f);
    timer.Tick(525);
    // One frame over 125 ms gives 8 fps: 100 ms from the tick at 400 before the reset up to 500,
    // plus 25 ms.
    EXPECT_NEAR(timer.GetFrameRate(), 1000.0f / 125.0f, 0.01f);
}

TEST(ZefFrameTimerTest, ClockWrapIsAShortFrame)
{
    ZefFrameTimer timer(2);
    // This makes the first tick measure 0 ms. Unsigned subtraction carries the next one across the
    // wrap: 0x0000000C - 0xFFFFFFF0 is 16 + 12 = 28, so the two frames take 56 ms.
    timer.SetLastTickTime(0xFFFFFFF0u);
    timer.Tick(0xFFFFFFF0u);
    timer.Tick(0x0000000Cu); // 28 ms later across the wrap
    timer.Tick(0x00000028u); // 28 ms
    EXPECT_NEAR(timer.GetFrameRate(), 2000.0f / 56.0f, 0.01f);
}

TEST(ZefStringHashTableTest, BucketCountIsNextPowerOfTwo)
{
    const struct
    {
        uint32_t Size;
        uint32_t Buckets;
    } cases[] = {{0, 1}, {1, 1}, {5, 8}, {8, 8}, {9, 16}, {1000, 1024}};
    for (const auto& c : cases) {
        ZefStringHashTable table;
        ASSERT_EQ(table.Init(c.Size), S_OK) << c.Size;
        EXPECT_EQ(table.GetBucketCount(), c.Buckets) << c.Size;
    }
    ZefStringHashTable table;
    // The next power of two would be 2^32, which a uint32_t cannot hold, so the size is refused.
    EXPECT_EQ(table.Init(0x80000001u), E_INVALIDARG);
}

TEST(ZefStringHashTableTest, InsertFindAndReplace)
{
    ZefStringHashTable table;
    ASSERT_EQ(table.Init(5), S_OK);
    EXPECT_EQ(table.Insert("Position", 3), S_OK);
    EXPECT_EQ(table.Insert("Color", 7), S_OK);
    EXPECT_EQ(table.Insert("Position", 9), S_OK);
    EXPECT_EQ(table.GetEntryCount(), 2u);
    uint16_t value = 0;
    EXPECT_EQ(table.Find("Position", &value), S_OK);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(table.Find("Color", &value), S_OK);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(table.Find("color", &value), E_FAIL); // names are exact
    EXPECT_EQ(table.Find("", &value), E_FAIL);
    EXPECT_EQ(table.Find(nullptr, &value), E_FAIL);
    EXPECT_EQ(table.Insert(nullptr, 1), E_FAIL);
}

TEST(ZefStringHashTableTest, LongChainsInOneBucket)
{
    ZefStringHashTable table;
    // With one bucket for 500 names, a lookup has to compare names along the chain; the hash alone
    // cannot tell them apart.
    ASSERT_EQ(table.Init(1), S_OK);
    for (uint16_t i = 0; i < 500; ++i)
        ASSERT_EQ(table.Insert(("field" + std::to_string(i)).c_str(), i), S_OK);
    for (uint16_t i = 0; i < 500; ++i) {
        uint16_t value = 0;
        ASSERT_EQ(table.Find(("field" + std::to_string(i)).c_str(), &value), S_OK);
        EXPECT_EQ(value, i);
    }
}

TEST(ZefStringHashTableTest, FullTableRefusesNewNamesOnly)
{
    ZefStringHashTable table;
    ASSERT_EQ(table.Init(4096), S_OK);
    for (uint32_t i = 0; i < ZefStringHashTable::kMaxEntries; ++i)
        ASSERT_EQ(table.Insert(std::to_string(i).c_str(), uint16_t(i)), S_OK);
    ErrorReportCapture errors;
    EXPECT_EQ(table.Insert("one too many", 1), E_FAIL);
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_EQ(table.Insert("17", 4), S_OK);
    uint16_t value = 0;
    EXPECT_EQ(table.Find("65534", &value), S_OK);
    EXPECT_EQ(value, 65534);
    EXPECT_EQ(table.Find("17", &value), S_OK);
    EXPECT_EQ(value, 4);
}

void CountUntilStopped(ZefThreadRecord* record)
{
    auto* counter = static_cast<std::atomic<int>*>(record->Param);
    // The worker ends only by polling the stop flag and returning. Passing the record to the sleep
    // lets a stop cut it short.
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
    // Set before the start because the worker reads it. The counter is a local, so the thread must
    // be joined before this test returns.
    record->Param = &counter;
    ASSERT_EQ(ZefThreadStart(record, CountUntilStopped), S_OK);
    EXPECT_EQ(ZefThreadStart(record, CountUntilStopped), E_FAIL);
    EXPECT_TRUE(ZefThreadIsRunning(record));
    // The worker sleeps a second between counts; the stop wakes it at once.
    EXPECT_EQ(ZefThreadStop(record), S_OK);
    EXPECT_FALSE(ZefThreadIsRunning(record));
    EXPECT_EQ(record->Thread, nullptr);
    // Zero is allowed, since the stop may arrive before the worker's first count.
    EXPECT_GE(counter.load(), 0);
}

TEST(ZefThreadTest, FinishedThreadIsNotRunning)
{
    ZefThreadRecord* record = ZefThreadAcquireRecord();
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(ZefThreadStart(record, ReturnAtOnce), S_OK);
    while (ZefThreadIsRunning(record))
        std::this_thread::yield();
    // Stopping a thread that has already returned by itself is still a success.
    EXPECT_EQ(ZefThreadStop(record), S_OK);
}

TEST(ZefThreadTest, TableHoldsThirtyTwoRecords)
{
    std::vector<ZefThreadRecord*> taken;
    // A null record means the table is full and ends the loop. The tests above never call
    // ZefThreadReleaseRecord, so reaching the full count after them relies on ZefThreadStop giving
    // their records back.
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
