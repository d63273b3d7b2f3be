/*
 * Exercises the mix device from its opening settings to its mixed samples, using the null output
 * so that no sound hardware is needed. Each test opens its own device through NullOutput, then
 * either checks what it reports or drives it through a block cycle: IsBlockDue, PrepareBlock, the
 * voices' ProcessBlock, MixBlock. Voices are borrowed from the device with AcquireVoice and handed
 * back with ReleaseVoice while that device still exists.
 */
#include "engine/sound/output/SoundMixDevice.h"

#include "engine/sound/dsp/SoftwareMixer.h"
#include "engine/sound/dsp/SoftwareReverbEffect.h"
#include "engine/sound/support/SoundResult.h"

#include <gtest/gtest.h>

namespace {
SoundDeviceInitParams NullOutput(int32_t voices2D, int32_t voices3D, int32_t buffer)
{
    SoundDeviceInitParams params;
    params.Software2DVoices = voices2D;
    params.Software3DVoices = voices3D;
    params.BufferLength = buffer;
    params.OutputKind = -1;
    return params;
}
} // namespace

TEST(SoundMixDeviceTest, NullOutputRoundsTheBufferingAndMixesStereo)
{
    // Each pair is the requested length and the length expected back, a multiple of 128 and at
    // least one block: 300 becomes 3 * 128 = 384, while 0 and -5 become 128. The huge request is
    // capped at 3446 * 128 = 441088.
    const int32_t cases[][2] = {{0, 128}, {128, 128}, {300, 384}, {-5, 128}, {1 << 30, 441088}};
    for (const auto& c : cases) {
        SoundMixDevice device;
        ASSERT_EQ(device.Open(NullOutput(2, 2, c[0])), 0);
        EXPECT_EQ(device.Caps().MixBufferLength, c[1]) << c[0];
        EXPECT_EQ(device.OutputChannels(), 2);
        EXPECT_EQ(device.Caps().SpeakerMask, 3u);
        EXPECT_EQ(device.SetSpeakerMode(64, 0), kSoundUnsupportedFlags);
    }
}

TEST(SoundMixDeviceTest, BlockCycleFollowsTheOutputsRoom)
{
    SoundMixDevice device;
    ASSERT_EQ(device.Open(NullOutput(1, 1, 384)), 0);
    for (int update = 0; update < 3; ++update) {
        int32_t blocks = 0;
        // The limit of 100 turns a device that always reports room into a failed count instead of
        // an endless loop.
        while (device.IsBlockDue() && blocks < 100) {
            device.PrepareBlock();
            device.MixBlock();
            ++blocks;
        }
        // 384 frames hold three blocks of 128. Each pass finds three due again, so the null output
        // must free its room once it has reported itself full.
        EXPECT_EQ(blocks, 3);
    }
    EXPECT_EQ(device.BlocksMixed(), 9);
}

TEST(SoundMixDeviceTest, PooledAndUnpooledVoiceClasses)
{
    VoiceSource source;
    {
        SoundMixDevice device;
        ASSERT_EQ(device.Open(NullOutput(2, 1, 0)), 0);
        EXPECT_EQ(device.FreeVoices(SoundMixDevice::kSoftware2D), 2);
        DeviceVoice* voices[3] = {};
        for (DeviceVoice*& voice : voices)
            ASSERT_EQ(device.AcquireVoice(SoundMixDevice::kSoftware2D, source, &voice), 0);
        // The third was made beyond the pool; released, it joins the pool and goes with the device.
        EXPECT_EQ(device.FreeVoices(SoundMixDevice::kSoftware2D), 0);
        EXPECT_EQ(device.ActiveVoices(SoundMixDevice::kSoftware2D), 3);
        for (DeviceVoice* voice : voices)
            device.ReleaseVoice(voice);
        EXPECT_EQ(device.FreeVoices(SoundMixDevice::kSoftware2D), 3);
        // Reading a released voice works here because the pool keeps it alive until the device is
        // destroyed.
        EXPECT_EQ(voices[0]->PlayFlags(), DeviceVoice::kIdle);
        DeviceVoice* placed = nullptr;
        ASSERT_EQ(device.AcquireVoice(SoundMixDevice::kSoftware3D, source, &placed), 0);
        EXPECT_TRUE(placed->Is3D());
        DeviceVoice* none = nullptr;
        EXPECT_EQ(device.AcquireVoice(SoundMixDevice::kHardware2D, source, &none), kSoundPoolEmpty);
        EXPECT_EQ(none, nullptr);
    }
    SoundMixDevice unpooled;
    // A count of -1 asks for no pool: voices are still made and counted as active, but the free
    // count reads -1 instead of a number.
    ASSERT_EQ(unpooled.Open(NullOutput(-1, -1, 0)), 0);
    DeviceVoice* voice = nullptr;
    ASSERT_EQ(unpooled.AcquireVoice(SoundMixDevice::kSoftware3D, source, &voice), 0);
    EXPECT_EQ(unpooled.ActiveVoices(SoundMixDevice::kSoftware3D), 1);
    unpooled.ReleaseVoice(voice);
    EXPECT_EQ(unpooled.ActiveVoices(SoundMixDevice::kSoftware3D), 0);
    EXPECT_EQ(unpooled.FreeVoices(SoundMixDevice::kSoftware3D), -1);
}

TEST(SoundMixDeviceTest, CrosstalkFeedsEachSideTheOtherInvertedElevenSamplesLate)
{
    SoundMixDevice device;
    ASSERT_EQ(device.Open(NullOutput(0, 1, 0)), 0);
    VoiceSource source;
    DeviceVoice* voice = nullptr;
    ASSERT_EQ(device.AcquireVoice(SoundMixDevice::kSoftware3D, source, &voice), 0);
    ASSERT_TRUE(device.IsBlockDue());
    device.Mixer()->Accumulator(0)[0] = 4096;
    device.PrepareBlock(); // no 3-D voice sounds: nothing changes
    EXPECT_EQ(device.Mixer()->Accumulator(1)[11], 0);
    // Only a counted voice turns the crosstalk on, so the same 4096 left in the accumulator now
    // takes effect.
    device.CountVoice(voice);
    device.PrepareBlock();
    const int32_t* right = device.Mixer()->Accumulator(1);
    for (int n = 0; n < 11; ++n)
        EXPECT_EQ(right[n], 0) << n;
    // The left sample at index 0 arrives on the right at index 11, inverted and scaled to about
    // 6.3%: 258 / 4096.
    EXPECT_EQ(right[11], -258);
    device.UncountVoice(voice);
    device.ReleaseVoice(voice);
}

TEST(SoundMixDeviceTest, VoicesFeedTheReverbOnlyWhenTheirSourceSends)
{
    alignas(16) static int16_t data[4096];
    for (int i = 0; i < 4096; ++i)
        data[i] = int16_t((i % 64) * 300 - 9600);
    VoiceBufferFormat buffer{1, 1, 44100, sizeof(data), 0, 0, reinterpret_cast<const uint8_t*>(data)};
    for (uint32_t flags : {0u, 0x80u}) {
        SoundMixDevice device;
        // Room for 16 blocks lets the loop below find one due every time without waiting.
        ASSERT_EQ(device.Open(NullOutput(1, 0, 16 * 128)), 0);
        ASSERT_EQ(device.CreateReverb(), 0);
        ReverbEnvironmentRecord room = DefaultReverbEnvironment();
        room.room = 0;
        room.reverb = 0;
        device.Reverb()->SetEnvironment(room);
        VoiceSource source;
        source.Buffer = &buffer;
        source.Flags = flags;
        DeviceVoice* voice = nullptr;
        ASSERT_EQ(device.AcquireVoice(SoundMixDevice::kSoftware2D, source, &voice), 0);
        voice->Start(source);
        bool heard = false;
        for (int block = 0; block < 16; ++block) {
            ASSERT_TRUE(device.IsBlockDue());
            device.PrepareBlock();
            voice->ProcessBlock(source, 0);
            // Sampled after the voice has fed the block and before MixBlock, and accumulated so
            // that input in any one block is enough.
            heard = heard || device.Reverb()->HasInput();
            device.MixBlock();
        }
        EXPECT_EQ(heard, flags != 0) << flags;
        device.ReleaseVoice(voice);
    }
}
