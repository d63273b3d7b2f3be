// Sources of the core play through the software mixer's voices: a source borrows a voice when it
// starts, its gain, pan and listener-relative position shape what the voice mixes, the sounding
// counters follow its play states, and the voice goes back to its pool when the source stops.
#include "engine/sound/core/SoundCore.h"
#include "engine/sound/output/SoundMixDevice.h"
#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundResult.h"

#include "tests/engine/sound/core/BlockCaptureBackEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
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

namespace {
// A source with a volume envelope rises through its attack, holds, and fades out to silence once
// its release time has come; without one it plays at a steady level.
TEST_F(SoundSourceVoiceTest, AVolumeEnvelopeShapesTheLevelAndItsReleaseEndsTheSound)
{
    const VolumeEnvelope envelope{0.0f, 0.03f, 10.0f, 0.0f, 1.0f, 0.01f}; // ten blocks of attack
    SoundSource* source = m_core.NewSource2D(0x10403);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->SetBuffer(&m_buffer));
    ASSERT_TRUE(source->SetVolumeEnvelope(&envelope));
    ASSERT_TRUE(source->Play(true));
    const double first = Run(1)[0];
    double last = first;
    for (int i = 0; i < 6; ++i) {
        const double next = Run(1)[0];
        EXPECT_GT(next, last) << "block " << i;
        last = next;
    }
    (void)Run(8);
    const double held = Run(2)[0];
    EXPECT_GT(held, 20.0 * first);
    EXPECT_NEAR(Run(2)[0], held, held * 1e-6);

    // Released now: the level falls by 90 dB within three blocks and the sound ends.
    source->SetReleaseTime(0);
    (void)Run(6);
    EXPECT_EQ(Run(2)[0], 0.0);
    EXPECT_NE(source->PlayState(), kSoundSourcePlaying);

    // The same sound without an envelope starts at its full level.
    ASSERT_TRUE(source->SetVolumeEnvelope(nullptr));
    source->Stop();
    source->Reset();
    ASSERT_TRUE(source->Play(true));
    (void)Run(1);
    EXPECT_NEAR(Run(2)[0], held, held * 0.01);
}

TEST_F(SoundSourceVoiceTest, ATremoloSwingsTheLevelAndRecordsNoSoundCanTakeAreRefused)
{
    const TremoloLfo tremolo{0.0f, 20.0f, 0.0f, 0.0f, 600}; // 6 dB either way, 20 times a second
    SoundSource* source = m_core.NewSource2D(0x10403);
    ASSERT_TRUE(source->SetBuffer(&m_buffer));
    ASSERT_TRUE(source->SetTremolo(&tremolo));
    ASSERT_TRUE(source->Play(true));
    double low = 1e300;
    double high = 0.0;
    for (int i = 0; i < 24; ++i) {
        const double e = Run(1)[0];
        low = std::min(low, e);
        high = std::max(high, e);
    }
    // The swing runs from a gain of about 0.5 to 2.0, the top held at full level: energies some
    // four times apart.
    EXPECT_GT(high / low, 3.5);

    const float nan = std::nanf("");
    const float inf = INFINITY;
    const VolumeEnvelope badVolume[] = {
        {nan, 0, 0, 0, 1, 0}, {0, -1.0f, 0, 0, 1, 0}, {0, 0, inf, 0, 1, 0}, {0, 0, 0, 0, 1.5f, 0}, {0, 0, 0, 0, nan, 0},
    };
    for (const VolumeEnvelope& r : badVolume) {
        SoundClearErrorRing();
        EXPECT_FALSE(source->SetVolumeEnvelope(&r));
        ASSERT_EQ(SoundErrorRingCount(), 1);
        EXPECT_EQ(SoundErrorRingEntry(0).Code, kSoundBadParameter);
    }
    const PitchEnvelope badPitch[] = {{0, 0, 0, 0, 0.5f, 0, 1e9f, 0}, {0, 0, 0, 0, 0.5f, 0, 0, -nan}};
    for (const PitchEnvelope& r : badPitch)
        EXPECT_FALSE(source->SetPitchEnvelope(&r));
    const VibratoLfo badVibrato[] = {{0, inf, 1}, {0, -5, 1}, {0, 5, 11}};
    for (const VibratoLfo& r : badVibrato)
        EXPECT_FALSE(source->SetVibrato(&r));
    const TremoloLfo badTremolo[] = {{0, 5, 0, 0, std::numeric_limits<int32_t>::min()}, {0, 5, 0, inf, 0}};
    for (const TremoloLfo& r : badTremolo)
        EXPECT_FALSE(source->SetTremolo(&r));
    EXPECT_EQ(source->Voicing.Tremolo, &tremolo);
    EXPECT_EQ(source->Voicing.VolumeEnv, nullptr);
    SoundClearErrorRing();
}
} // namespace

namespace {
// A 2-D source made with level tables gets one full-level entry per output speaker, in the
// order of the device's speaker bits, and sounds on every speaker.
TEST_F(SoundSourceVoiceTest, LevelTablesHoldOneFullEntryPerSpeaker)
{
    SoundSource* source = m_core.NewSource2D(0x10403 | kSoundSourceMillibelTable | kSoundSourceGainTable);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->Voicing.CountA, uint32_t(m_channels));
    ASSERT_EQ(source->Voicing.CountB, uint32_t(m_channels));
    uint32_t previous = 0;
    for (size_t i = 0; i < m_channels; ++i) {
        EXPECT_GT(source->Voicing.TableA[i].speakerBit, previous);
        EXPECT_NE(m_device->Caps().SpeakerMask & source->Voicing.TableA[i].speakerBit, 0u);
        EXPECT_EQ(source->Voicing.TableA[i].level, 0.0f);
        EXPECT_EQ(source->Voicing.TableB[i].speakerBit, source->Voicing.TableA[i].speakerBit);
        EXPECT_EQ(source->Voicing.TableB[i].level, 1.0f);
        previous = source->Voicing.TableA[i].speakerBit;
    }
    ASSERT_TRUE(source->SetBuffer(&m_buffer));
    ASSERT_TRUE(source->Play(true));
    (void)Run(1);
    const std::vector<double> energy = Run(2);
    EXPECT_GT(energy[0], 0.0);
    EXPECT_DOUBLE_EQ(energy[0], energy[1]);

    // Without the flags there are none.
    SoundSource* plain = m_core.NewSource2D(0x10403);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Voicing.TableA, nullptr);
    EXPECT_EQ(plain->Voicing.CountB, 0u);
}
} // namespace
