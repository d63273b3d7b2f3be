// Sources of the core play through the software mixer's voices: a source borrows a voice when it
// starts, its gain, pan and listener-relative position shape what the voice mixes, the sounding
// counters follow its play states, and the voice goes back to its pool when the source stops.
#include "engine/sound/core/SoundCore.h"
#include "engine/sound/output/SoundMixDevice.h"
#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundResult.h"

#include "tests/engine/sound/core/BlockCaptureBackEnd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
SoundDevice* SourceVoiceMakeDevice()
{
    return SoundDeviceNew<SoundMixDevice>(new BlockCaptureBackEnd);
}

constexpr uint32_t kSourceVoiceToneFrames = 1000;

class SoundSourceVoiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (uint32_t i = 0; i < kSourceVoiceToneFrames; ++i)
            m_tone[i] = int16_t(i % 2 ? 8000 : -8000);
        BlockCaptureBackEnd::s_written.clear();
        SoundDeviceInitParams params;
        params.Software2DVoices = 1;
        params.Software3DVoices = 2;
        ASSERT_TRUE(m_core.Initialise(SoundPoolSizes{}, params, &SourceVoiceMakeDevice));
        m_device = static_cast<SoundMixDevice*>(m_core.Device());
        m_channels = size_t(m_device->OutputChannels());
        m_buffer = SoundSourceBuffer{
            reinterpret_cast<const uint8_t*>(m_tone), 1, 1, 44100, kSourceVoiceToneFrames * 2, nullptr};
    }
    void TearDown() override
    {
        m_core.Shutdown();
        (void)SoundTakePendingResult();
    }
    // Mixes that many blocks and answers the energy of each output channel over them.
    std::vector<double> Run(int32_t blocks)
    {
        BlockCaptureBackEnd::s_written.clear();
        BlockCaptureBackEnd::s_budget = blocks;
        m_core.RequestFullUpdate();
        m_core.RunBlocks();
        std::vector<double> energy(m_channels, 0.0);
        for (size_t i = 0; i < BlockCaptureBackEnd::s_written.size(); ++i)
            energy[i % m_channels] += double(BlockCaptureBackEnd::s_written[i]) * BlockCaptureBackEnd::s_written[i];
        return energy;
    }

    SoundCore m_core;
    SoundMixDevice* m_device = nullptr;
    size_t m_channels = 0;
    alignas(16) int16_t m_tone[kSourceVoiceToneFrames];
    SoundSourceBuffer m_buffer;
};

TEST_F(SoundSourceVoiceTest, ASourceBorrowsAVoicePlaysItsBufferAndGivesItBack)
{
    SoundSource* source = m_core.NewSource2D(0x10403);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->SetBuffer(&m_buffer));
    ASSERT_TRUE(source->Play(false));
    ASSERT_NE(source->Voice, nullptr);
    EXPECT_EQ(m_device->ActiveVoices(SoundMixDevice::kSoftware2D), 1);
    EXPECT_EQ(source->PlayState(), kSoundSourceStarting);

    std::vector<double> energy = Run(2);
    EXPECT_EQ(source->PlayState(), kSoundSourcePlaying);
    EXPECT_EQ(m_device->SoundingVoices(SoundMixDevice::kSoftware2D), 1);
    EXPECT_GT(energy[0], 0.0);
    EXPECT_DOUBLE_EQ(energy[0], energy[1]); // at the centre

    // 1000 frames are eight blocks: the source stops by itself and its voice goes back.
    (void)Run(8);
    EXPECT_EQ(source->PlayState(), kSoundSourceStopped);
    EXPECT_EQ(source->Voice, nullptr);
    EXPECT_EQ(m_device->ActiveVoices(SoundMixDevice::kSoftware2D), 0);
    EXPECT_EQ(m_device->SoundingVoices(SoundMixDevice::kSoftware2D), 0);
    energy = Run(2);
    EXPECT_EQ(energy[0], 0.0);

    // Two sources sound at once: the pool of one makes a voice for the second. Panned hard left,
    // a source's right side is silent.
    SoundSource* other = m_core.NewSource2D(0x10403);
    ASSERT_TRUE(other->SetBuffer(&m_buffer));
    other->SetPan(-1.0f);
    ASSERT_TRUE(other->Play(false));
    energy = Run(3);
    EXPECT_GT(energy[0], 0.0);
    EXPECT_EQ(energy[1], 0.0);
    ASSERT_TRUE(source->Play(false));
    (void)Run(1);
    EXPECT_EQ(m_device->ActiveVoices(SoundMixDevice::kSoftware2D), 2);
    EXPECT_EQ(m_device->SoundingVoices(SoundMixDevice::kSoftware2D), 2);
    // Sources let go while they play give their voices back.
    m_core.ReleaseSource2D(other);
    m_core.ReleaseSource2D(source);
    EXPECT_EQ(m_device->ActiveVoices(SoundMixDevice::kSoftware2D), 0);
    EXPECT_EQ(m_device->SoundingVoices(SoundMixDevice::kSoftware2D), 0);
}

TEST_F(SoundSourceVoiceTest, AStoppedSourceHoldsItsVoiceAndPlaysOnFromWhereItStopped)
{
    SoundSource* source = m_core.NewSource2D(0x10403);
    ASSERT_TRUE(source->SetBuffer(&m_buffer));
    ASSERT_TRUE(source->Play(false));
    (void)Run(3);
    source->Stop();
    EXPECT_EQ(source->PlayState(), kSoundSourceEnded);
    EXPECT_NE(source->Voice, nullptr);
    EXPECT_EQ(m_device->SoundingVoices(SoundMixDevice::kSoftware2D), 0);
    (void)Run(1); // the limiter's look-ahead still holds the last frames
    EXPECT_EQ(Run(2)[0], 0.0) << "an ended source is silent";

    ASSERT_TRUE(source->Play(false));
    EXPECT_EQ(source->PlayState(), kSoundSourceRestarting);
    EXPECT_GT(Run(1)[0], 0.0);
    EXPECT_EQ(source->PlayState(), kSoundSourcePlaying);
    // Three blocks were played before the stop and one after: four more finish the tone.
    (void)Run(4);
    EXPECT_EQ(source->PlayState(), kSoundSourceStopped);

    // Stopping a starting source gives its voice straight back.
    ASSERT_TRUE(source->Play(false));
    source->Stop();
    EXPECT_EQ(source->PlayState(), kSoundSourceStopped);
    EXPECT_EQ(source->Voice, nullptr);
    EXPECT_EQ(m_device->ActiveVoices(SoundMixDevice::kSoftware2D), 0);
    m_core.ReleaseSource2D(source);
}

TEST_F(SoundSourceVoiceTest, AThreeDSourceIsHeardFromItsSideAndFainterFarAway)
{
    SoundListenerRecord* listener = m_core.NewListenerRecord();
    ASSERT_NE(listener, nullptr);
    m_core.SetListenerPosition(listener, SoundVector{10.0f, 0.0f, 0.0f});
    struct Case
    {
        const char* Name;
        SoundVector Position; // the listener is at x = 10, facing +z
        bool LouderRight;
    };
    const Case cases[] = {
        {"right", {12.0f, 0.0f, 0.0f}, true},
        {"left", {8.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SoundSource* source = m_core.NewSource3D(0x400000 | 0x802483);
        ASSERT_NE(source, nullptr) << c.Name;
        ASSERT_TRUE(source->SetBuffer(&m_buffer));
        source->SetPosition(c.Position);
        ASSERT_TRUE(source->Play(false));
        EXPECT_EQ(m_device->ActiveVoices(SoundMixDevice::kSoftware3D), 1) << c.Name;
        (void)Run(2); // past the start and the limiter's look-ahead
        const std::vector<double> energy = Run(1);
        EXPECT_NEAR(source->Voicing.Distance, 2.0f, 1e-5f) << c.Name;
        EXPECT_NEAR(source->Voicing.DistanceGain, 0.5f, 1e-5f) << c.Name;
        EXPECT_EQ(energy[1] > energy[0], c.LouderRight) << c.Name << " " << energy[0] << " " << energy[1];
        const double nearEnergy = energy[0] + energy[1];
        // Ten times as far: a tenth of the distance gain, a hundredth of the energy.
        source->SetPosition(SoundVector{c.Position.X * 10.0f - 90.0f, 0.0f, 0.0f});
        (void)Run(2); // the gain ramps over a block
        const std::vector<double> far = Run(1);
        EXPECT_NEAR(source->Voicing.DistanceGain, 0.05f, 1e-5f) << c.Name;
        EXPECT_NEAR((far[0] + far[1]) / nearEnergy, 0.01, 0.002) << c.Name;
        m_core.ReleaseSource3D(source);
        EXPECT_EQ(m_device->ActiveVoices(SoundMixDevice::kSoftware3D), 0) << c.Name;
    }
    m_core.ReleaseListenerRecord(listener);
}
} // namespace
