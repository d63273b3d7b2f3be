// A streamed sample plays through its channel's queue on a mixer voice: block after block from
// the stream's read-ahead, each played block back to the stream for the next, until the sample
// ends and the instance with it; a looping stream runs on into its start with no silence between.
#include "engine/sound/SoundSystem.h"
#include "engine/sound/banks/SoundSampleChannel.h"
#include "engine/sound/output/SoundMixDevice.h"
#include "tests/engine/sound/SoundTestFiles.h"
#include "tests/engine/sound/core/BlockCaptureBackEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {
SoundDevice* StreamChannelTestDevice()
{
    return SoundDeviceNew<SoundMixDevice>(new BlockCaptureBackEnd);
}

constexpr uint32_t kStreamChannelFrames = 6000; // at 22050 Hz

// The bank "music" (id 5) of one streamed square-wave sample and its object "tune".
void StreamChannelFiles(SoundMemoryFiles& files, bool loops)
{
    files.Put("Audio/p.cpd", SoundWriteProject(SoundTestProject{}));
    SoundTestSampleBank samples;
    samples.Id = 5;
    samples.Flags = 2; // streamed
    samples.Alignment = 512;
    SoundBytes tone(kStreamChannelFrames * 2);
    for (size_t i = 0; i < tone.size(); i += 2) {
        const int16_t v = (i / 2) / 50 % 2 ? 7000 : -7000; // a square wave the resampler keeps
        tone[i] = uint8_t(v & 0xFF);
        tone[i + 1] = uint8_t((v >> 8) & 0xFF);
    }
    samples.Samples = {{1, 1, 22050, 0, 0, tone, ""}};
    files.Put("Audio/music.sab", SoundWriteSampleBank(samples));
    SoundTestObjectBank objects;
    objects.Id = 5;
    SoundTestObject tune;
    tune.Entries = {{5, 0, 0, 0, 0, 0}};
    tune.Name = "tune";
    if (loops) {
        tune.LoopCount = -1;
        tune.Entries[0].EntryFlags = 1; // the sample loops on its channel
    }
    objects.Objects = {tune};
    files.Put("Audio/music.sob", SoundWriteObjectBank(objects));
}

// A looping stream is read on into its start by the streaming thread as the end is read, not when
// the system's next update comes round: the block after the last is there as soon as any other,
// and the tune runs through its seam three times over without a frame of silence.
TEST(SoundStreamChannel, ALoopingStreamRunsOnIntoItsStartWithoutSilence)
{
    SoundMemoryFiles files;
    StreamChannelFiles(files, true);
    SoundSystem system;
    SoundSettings settings;
    settings.Folder = "Audio";
    settings.StreamBlockSize = 2048; // five whole blocks and a short one a loop
    settings.BlocksPerStream = 3;
    settings.Device = &StreamChannelTestDevice;
    ASSERT_TRUE(system.LoadProject("p", settings));
    ASSERT_EQ(system.LoadSampleBank("music", 63), 5);
    ASSERT_EQ(system.LoadObjectBank("music", -1), 5);
    auto* device = dynamic_cast<SoundMixDevice*>(system.Core().Device());
    ASSERT_NE(device, nullptr);
    const size_t channels = size_t(device->OutputChannels());
    SoundInstance* instance = system.FindSound("tune")->CreateInstance();
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->Play());
    BlockCaptureBackEnd::s_written.clear();
    const size_t loopFrames = size_t(kStreamChannelFrames) * size_t(device->Caps().MixRate) / 22050;
    size_t heard = 0, silent = 0, longestSilence = 0;
    for (int i = 0; i < 4000 && heard < 3 * loopFrames + loopFrames / 2; ++i) {
        const size_t before = BlockCaptureBackEnd::s_written.size();
        BlockCaptureBackEnd::s_budget = 1;
        system.Update();
        for (size_t f = before; f + channels <= BlockCaptureBackEnd::s_written.size(); f += channels) {
            if (BlockCaptureBackEnd::s_written[f] != 0) {
                ++heard;
                silent = 0;
            } else if (heard > 0) {
                longestSilence = std::max(longestSilence, ++silent);
            }
        }
        // The streaming thread has read ahead as far as it may before the next mix (the mixer runs
        // far faster than the sound would play).
        SoundSampleBank* bank = system.SampleBank(5);
        for (int wait = 0; wait < 2000 && bank->PendingReads() > 0; ++wait)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    EXPECT_GE(heard, 3 * loopFrames) << "the tune did not loop";
    // A square wave crosses zero between two frames at most.
    EXPECT_LE(longestSilence, 2u) << "the seam played silence";
    instance->StopNow();
    system.FindSound("tune")->ReleaseInstance(instance);
    system.Shutdown();
}

TEST(SoundStreamChannel, AStreamPlaysBlockAfterBlockToItsEnd)
{
    SoundMemoryFiles files;
    files.Put("Audio/p.cpd", SoundWriteProject(SoundTestProject{}));
    SoundTestSampleBank samples;
    samples.Id = 5;
    samples.Flags = 2; // streamed
    samples.Alignment = 512;
    SoundBytes tone(kStreamChannelFrames * 2);
    for (size_t i = 0; i < tone.size(); i += 2) {
        const int16_t v = (i / 2) / 50 % 2 ? 7000 : -7000; // a square wave the resampler keeps
        tone[i] = uint8_t(v & 0xFF);
        tone[i + 1] = uint8_t((v >> 8) & 0xFF);
    }
    samples.Samples = {{1, 1, 22050, 0, 0, tone, ""}};
    files.Put("Audio/music.sab", SoundWriteSampleBank(samples));
    SoundTestObjectBank objects;
    objects.Id = 5;
    SoundTestObject tune;
    tune.Entries = {{5, 0, 0, 0, 0, 0}};
    tune.Name = "tune";
    objects.Objects = {tune};
    files.Put("Audio/music.sob", SoundWriteObjectBank(objects));

    SoundSystem system;
    SoundSettings settings;
    settings.Folder = "Audio";
    settings.StreamBlockSize = 2048; // 1024 frames a block: the sample takes six
    settings.BlocksPerStream = 3;
    settings.Device = &StreamChannelTestDevice;
    ASSERT_TRUE(system.LoadProject("p", settings));
    ASSERT_EQ(system.LoadSampleBank("music", 63), 5);
    ASSERT_EQ(system.LoadObjectBank("music", -1), 5);
    auto* device = dynamic_cast<SoundMixDevice*>(system.Core().Device());
    ASSERT_NE(device, nullptr);
    const size_t channels = size_t(device->OutputChannels());

    SoundObject* object = system.FindSound("tune");
    ASSERT_NE(object, nullptr);
    SoundInstance* instance = object->CreateInstance();
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->Play());
    // One mixed block per update; the streaming thread reads ahead on its own.
    BlockCaptureBackEnd::s_written.clear();
    size_t sounding = 0;
    for (int i = 0; i < 3000 && (instance->State() & kSoundInstanceStateMask) != kSoundInstanceStopped; ++i) {
        const size_t before = BlockCaptureBackEnd::s_written.size();
        BlockCaptureBackEnd::s_budget = 1;
        system.Update();
        for (size_t f = before; f + channels <= BlockCaptureBackEnd::s_written.size(); f += channels)
            sounding += BlockCaptureBackEnd::s_written[f] != 0 ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(instance->State() & kSoundInstanceStateMask, uint32_t(kSoundInstanceStopped));
    // The whole sample was heard once (at the output's rate), give or take a block at either end.
    const size_t expected = size_t(kStreamChannelFrames) * size_t(device->Caps().MixRate) / 22050;
    EXPECT_GT(sounding, expected * 9 / 10);
    EXPECT_LT(sounding, expected + 3 * 1024);
    object->ReleaseInstance(instance);
    system.Shutdown();
}
} // namespace
