// A streamed sample plays through its channel's queue on a mixer voice: block after block from
// the stream's read-ahead, each played block back to the stream for the next, until the sample
// ends and the instance with it.
#include "engine/sound/SoundSystem.h"
#include "engine/sound/banks/SoundSampleChannel.h"
#include "engine/sound/output/SoundMixDevice.h"
#include "tests/engine/sound/SoundTestFiles.h"
#include "tests/engine/sound/core/BlockCaptureBackEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {
SoundDevice* StreamChannelTestDevice()
{
    return SoundDeviceNew<SoundMixDevice>(new BlockCaptureBackEnd);
}

constexpr uint32_t kStreamChannelFrames = 6000; // at 22050 Hz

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
