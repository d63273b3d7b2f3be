// Queued sources: buffers play back to back and go back to their owner one by one as each is
// played, through the mixer's voices and without them; what a queue cannot take is refused with
// its code, and a queue emptied as a whole tells its owner once.
#include "engine/sound/core/SoundCore.h"
#include "engine/sound/output/SoundMixDevice.h"
#include "engine/sound/output/SoundNullDevice.h"
#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundResult.h"

#include "tests/engine/sound/core/BlockCaptureBackEnd.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
constexpr uint32_t kQueueTestFrames = 600;

SoundDevice* QueueTestMixDevice()
{
    return SoundDeviceNew<SoundMixDevice>(new BlockCaptureBackEnd);
}

SoundDevice* QueueTestNullDevice()
{
    return SoundDeviceNew<SoundNullDevice>();
}

// What the queue callback saw: the owner of each buffer released one by one, and how often the
// whole queue was emptied.
struct QueueTestLog
{
    std::vector<const void*> Released;
    int32_t Emptied = 0;
    // Buffers to queue as each one comes back (the stream's part in the channel).
    std::vector<SoundSourceBuffer> Refill;
};

void QueueTestCallback(SoundSource* source, const SoundSourceQueueSnapshot& queue, void* user)
{
    auto* log = static_cast<QueueTestLog*>(user);
    if (!queue.LastReleased) {
        ++log->Emptied;
        return;
    }
    log->Released.push_back(queue.LastReleased->Owner);
    if (!log->Refill.empty()) {
        EXPECT_TRUE(source->QueueBuffer(log->Refill.front(), 0, 0));
        log->Refill.erase(log->Refill.begin());
    }
}

class SoundSourceQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int b = 0; b < 3; ++b)
            for (uint32_t i = 0; i < kQueueTestFrames; ++i)
                m_tones[b][i] = int16_t(i % 2 ? 6000 + 1000 * b : -6000 - 1000 * b);
        for (int b = 0; b < 3; ++b)
            m_buffers[b] = SoundSourceBuffer{
                reinterpret_cast<const uint8_t*>(m_tones[b]), 1, 1, 44100, kQueueTestFrames * 2, &m_tones[b]};
        BlockCaptureBackEnd::s_written.clear();
        (void)SoundTakePendingResult();
    }
    void TearDown() override
    {
        m_core.Shutdown();
        (void)SoundTakePendingResult();
    }
    bool OpenMixer()
    {
        SoundDeviceInitParams params;
        params.Software2DVoices = 2;
        params.Software3DVoices = 2;
        return m_core.Initialise(SoundPoolSizes{}, params, &QueueTestMixDevice);
    }
    // Mixes that many blocks; answers the summed energy of what was written.
    double Run(int32_t blocks)
    {
        BlockCaptureBackEnd::s_written.clear();
        BlockCaptureBackEnd::s_budget = blocks;
        m_core.RunBlocks();
        double energy = 0.0;
        for (int16_t v : BlockCaptureBackEnd::s_written)
            energy += double(v) * v;
        return energy;
    }

    SoundCore m_core;
    alignas(16) int16_t m_tones[3][kQueueTestFrames];
    SoundSourceBuffer m_buffers[3];
};

TEST_F(SoundSourceQueueTest, TheQueueRefusesWhatItCannotTake)
{
    ASSERT_TRUE(OpenMixer());
    SoundSource* source2D = m_core.NewSource2D(0x10403);
    SoundSource* source3D = m_core.NewSource3D(0);
    ASSERT_NE(source2D, nullptr);
    ASSERT_NE(source3D, nullptr);
    SoundSourceBuffer stereo = m_buffers[0];
    stereo.Channels = 2;
    SoundSourceBuffer eightBit = m_buffers[0];
    eightBit.Format = 2;
    SoundSourceBuffer empty = m_buffers[0];
    empty.Length = 0;
    SoundSourceBuffer noRate = m_buffers[0];
    noRate.Rate = 0;
    struct Case
    {
        const char* Name;
        SoundSource* Source;
        const SoundSourceBuffer* Second; // queued after m_buffers[0]
        int32_t Code;
    };
    const Case cases[] = {
        {"another format", source2D, &eightBit, kSoundBufferMismatch},
        {"more channels than the first", source2D, &stereo, kSoundBufferMismatch},
        {"no frames", source2D, &empty, kSoundBufferMismatch},
        {"no rate", source2D, &noRate, kSoundBufferMismatch},
        {"a full ring", source2D, &m_buffers[1], kSoundQueueFull},
        {"two channels on a 3-D source", source3D, &stereo, kSoundBufferMismatch},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.Source->InitQueue(1, nullptr, nullptr)) << c.Name;
        if (c.Source == source3D) {
            EXPECT_FALSE(c.Source->QueueBuffer(stereo, 0, 0)) << c.Name;
        } else {
            ASSERT_TRUE(c.Source->QueueBuffer(m_buffers[0], 0, 0)) << c.Name;
            EXPECT_FALSE(c.Source->QueueBuffer(*c.Second, 0, 0)) << c.Name;
        }
        EXPECT_EQ(SoundTakePendingResult(), c.Code) << c.Name;
    }
    // A queue without room, and playing with nothing queued.
    EXPECT_FALSE(source2D->InitQueue(0, nullptr, nullptr));
    EXPECT_EQ(SoundTakePendingResult(), kSoundSampleMemory);
    EXPECT_FALSE(source2D->InitQueue(1u << 30, nullptr, nullptr));
    EXPECT_EQ(SoundTakePendingResult(), kSoundSampleMemory);
    ASSERT_TRUE(source2D->InitQueue(2, nullptr, nullptr));
    EXPECT_FALSE(source2D->Play(false));
    EXPECT_EQ(SoundTakePendingResult(), kSoundPlayWithoutData);
    // Queueing on a source without a queue is refused too.
    source2D->Detach();
    EXPECT_FALSE(source2D->HasQueue());
    EXPECT_FALSE(source2D->QueueBuffer(m_buffers[0], 0, 0));
    EXPECT_EQ(SoundTakePendingResult(), kSoundBufferMismatch);
}

TEST_F(SoundSourceQueueTest, AVoicePlaysTheQueueBackToBackAndTheOwnerRefillsIt)
{
    ASSERT_TRUE(OpenMixer());
    SoundSource* source = m_core.NewSource2D(0x10403);
    ASSERT_NE(source, nullptr);
    QueueTestLog log;
    log.Refill = {m_buffers[2]};
    ASSERT_TRUE(source->InitQueue(2, &QueueTestCallback, &log));
    ASSERT_TRUE(source->QueueBuffer(m_buffers[0], 0, 0));
    ASSERT_TRUE(source->QueueBuffer(m_buffers[1], 0, 0));
    EXPECT_EQ(source->QueuedCount(), 2u);
    ASSERT_TRUE(source->Play(true));
    ASSERT_NE(source->Voice, nullptr);

    // Three buffers of 600 frames are 1800 frames: a few blocks of the mixer.
    double energy = 0.0;
    for (int i = 0; i < 40 && source->IsActive(); ++i)
        energy += Run(1);
    EXPECT_GT(energy, 0.0);
    EXPECT_FALSE(source->IsActive());
    EXPECT_EQ(source->Voice, nullptr); // back in its pool
    const std::vector<const void*> order{&m_tones[0], &m_tones[1], &m_tones[2]};
    EXPECT_EQ(log.Released, order);
    EXPECT_EQ(source->QueuedCount(), 0u);
    EXPECT_TRUE(source->HasQueue()); // the ring stays for the next buffers
    // It plays again once something is queued.
    ASSERT_TRUE(source->QueueBuffer(m_buffers[0], 0, 0));
    ASSERT_TRUE(source->Play(false));
    EXPECT_GT(Run(1), 0.0);
}

TEST_F(SoundSourceQueueTest, WithoutVoicesTheQueueKeepsItsOwnTime)
{
    SoundDeviceInitParams params;
    ASSERT_TRUE(m_core.Initialise(SoundPoolSizes{}, params, &QueueTestNullDevice));
    SoundSource* source = m_core.NewSource3D(0);
    ASSERT_NE(source, nullptr);
    QueueTestLog log;
    ASSERT_TRUE(source->InitQueue(3, &QueueTestCallback, &log));
    for (const SoundSourceBuffer& buffer : m_buffers)
        ASSERT_TRUE(source->QueueBuffer(buffer, 0, 0));
    ASSERT_TRUE(source->Play(true));
    const SoundDeviceCaps& caps = m_core.Device()->Caps();
    // Starting takes one block; then 1800 frames at the output's rate.
    source->AdvanceBlock(caps.OutputBlockLength, caps.MixRate);
    EXPECT_EQ(source->PlayState(), kSoundSourcePlaying);
    const int32_t frames = int32_t(kQueueTestFrames) * caps.MixRate / 44100;
    source->AdvanceBlock(frames + 1, caps.MixRate);
    ASSERT_EQ(log.Released.size(), 1u);
    EXPECT_EQ(log.Released[0], &m_tones[0]);
    source->AdvanceBlock(2 * frames + 4, caps.MixRate);
    EXPECT_EQ(log.Released.size(), 3u);
    EXPECT_EQ(source->PlayState(), kSoundSourceStopped);
    EXPECT_EQ(log.Emptied, 1);
}

TEST_F(SoundSourceQueueTest, StoppingAndDetachingEmptyTheQueueAsAWhole)
{
    ASSERT_TRUE(OpenMixer());
    SoundSource* source = m_core.NewSource2D(0x10403);
    QueueTestLog log;
    ASSERT_TRUE(source->InitQueue(2, &QueueTestCallback, &log));
    ASSERT_TRUE(source->QueueBuffer(m_buffers[0], 0, 0));
    ASSERT_TRUE(source->Play(false));
    Run(1);
    source->Stop();
    EXPECT_EQ(source->PlayState(), kSoundSourceEnded);
    EXPECT_EQ(source->QueuedCount(), 1u); // an ended source keeps what it had
    source->Detach();
    EXPECT_FALSE(source->HasQueue());
    EXPECT_EQ(source->PlayState(), kSoundSourceStopped);
    EXPECT_EQ(log.Emptied, 1);
    EXPECT_TRUE(log.Released.empty());
    // A static buffer replaces a queue the same way.
    ASSERT_TRUE(source->InitQueue(2, &QueueTestCallback, &log));
    ASSERT_TRUE(source->QueueBuffer(m_buffers[0], 0, 0));
    ASSERT_TRUE(source->SetBuffer(&m_buffers[1]));
    EXPECT_FALSE(source->HasQueue());
    EXPECT_EQ(log.Emptied, 2);
    // The source goes back to its pool with its queue freed (the sanitiser sees a leak otherwise).
    ASSERT_TRUE(source->InitQueue(2, &QueueTestCallback, &log));
    m_core.ReleaseSource2D(source);
}
} // namespace
