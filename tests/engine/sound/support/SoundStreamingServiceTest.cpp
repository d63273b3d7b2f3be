// The streaming service: choosing the stream to fill, suspending and the callback.
#include "engine/sound/support/SoundStreamingService.h"

#include <gtest/gtest.h>

namespace {
class CountingReader : public SoundStreamReader
{
public:
    explicit CountingReader(int32_t blocks) : m_left(blocks) {}
    bool HasRoom() override { return m_left > 0; }
    bool ReadBlock() override
    {
        --m_left;
        ++Reads;
        // False on the last block, so the service learns at once that this stream is full.
        return m_left > 0;
    }
    int32_t Reads = 0;

private:
    int32_t m_left;
};

TEST(SoundStreamingService, FillsTheCurrentStreamThenTheNextWithRoom)
{
    SoundStreamingService service;
    CountingReader first(2), second(3);
    ASSERT_TRUE(service.Register(&first));
    ASSERT_TRUE(service.Register(&second));
    // Start is not called, so the test drives each step itself. Five blocks fit in all, 2 + 3, and
    // six steps leave one that finds no room.
    for (int i = 0; i < 6; ++i)
        service.Step();
    EXPECT_EQ(first.Reads, 2);
    EXPECT_EQ(second.Reads, 3);
    // The readers are destroyed before the service, which was declared first, so they must be
    // unregistered while they still exist.
    service.Unregister(&first);
    service.Unregister(&second);
}

TEST(SoundStreamingService, UnregisteringTheLastStreamSuspendsAtHousekeeping)
{
    SoundStreamingService service;
    ASSERT_TRUE(service.Start(0, 0));
    EXPECT_FALSE(service.Start(0, 0));
    EXPECT_TRUE(service.IsSuspended());
    // Far more blocks than the test can use up, so the reader does not run out of room while the
    // service is awake.
    CountingReader reader(1000000);
    {
        // The mutex is recursive, so this thread can hold it and still call into the service.
        std::lock_guard<std::recursive_mutex> hold(service.Lock());
        ASSERT_TRUE(service.Register(&reader));
    }
    EXPECT_FALSE(service.IsSuspended());
    // Taking the last stream away does not suspend by itself; the Housekeeping call below does.
    service.Unregister(&reader);
    EXPECT_FALSE(service.IsSuspended());
    EXPECT_TRUE(service.Housekeeping());
    EXPECT_TRUE(service.IsSuspended());
    service.Stop();
    EXPECT_FALSE(service.IsActive());
}

TEST(SoundStreamingService, SmallStacksAreRefused)
{
    SoundStreamingService service;
    EXPECT_FALSE(service.Start(4096, 0));
    EXPECT_FALSE(service.IsActive());
}

// Calls counted by phase, 0 or 1. Nothing resets them, so another test using this callback would
// upset the counts expected below.
int g_soundCalls[2] = {0, 0};
bool SoundHoldReads(int32_t phase, uintptr_t word)
{
    ++g_soundCalls[phase];
    return word != 0;
}

TEST(SoundStreamingService, TheCallbackCanHoldAReadBack)
{
    SoundStreamingService service;
    SoundStreamSettings settings;
    settings.Callback = &SoundHoldReads;
    settings.CallbackWord = 0;
    service.TakeSettings(settings);
    CountingReader reader(5);
    ASSERT_TRUE(service.Register(&reader));
    service.Step();
    EXPECT_EQ(reader.Reads, 0);
    settings.CallbackWord = 1;
    service.TakeSettings(settings);
    service.Step();
    EXPECT_EQ(reader.Reads, 1);
    // Phase 1 was asked in both steps, and phase 0 came once, for the step that read. A held read
    // has no phase 0 call.
    EXPECT_EQ(g_soundCalls[1], 2);
    EXPECT_EQ(g_soundCalls[0], 1);
    service.Unregister(&reader);
}
} // namespace
