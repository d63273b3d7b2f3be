// A source's room-effect values reach the voice the mixer plays it through: obstruction and
// occlusion lower its direct path, occlusion and exclusion its reverb send, and changes of the
// context's primary slot reach every source heard through it.
#include "engine/sound/core/SoundSourceEnvironment.h"
#include "engine/sound/core/SoundCore.h"
#include "engine/sound/core/SoundEaxContext.h"
#include "engine/sound/core/SoundEnvironmentStore.h"
#include "engine/sound/output/SoundMixDevice.h"
#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundResult.h"

#include "tests/engine/sound/SoundTestSpectrum.h"
#include "tests/engine/sound/core/BlockCaptureBackEnd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {
SoundDevice* SourceEnvironmentMakeDevice()
{
    return SoundDeviceNew<SoundMixDevice>(new BlockCaptureBackEnd);
}

constexpr uint32_t kSourceEnvironmentToneFrames = 1000;
constexpr double kSourceEnvironmentPi = 3.14159265358979323846;

class SoundSourceEnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two periods of a low sine: the levels measured are those below the high-frequency filters.
        for (uint32_t i = 0; i < kSourceEnvironmentToneFrames; ++i)
            m_tone[i] = int16_t(std::lround(8000.0 * std::sin(2.0 * kSourceEnvironmentPi * i / 500.0)));
        BlockCaptureBackEnd::s_written.clear();
        SoundDeviceInitParams params;
        params.Software2DVoices = 1;
        params.Software3DVoices = 2;
        ASSERT_TRUE(m_core.Initialise(SoundPoolSizes{}, params, &SourceEnvironmentMakeDevice));
        m_store.Initialise();
        ASSERT_NE(m_store.EaxContext(), nullptr);
        m_buffer = SoundSourceBuffer{reinterpret_cast<const uint8_t*>(m_tone), 1,      1, 44100,
                                     kSourceEnvironmentToneFrames * 2,         nullptr};
    }
    void TearDown() override
    {
        m_store.Release(m_core);
        m_core.Shutdown();
        (void)SoundTakePendingResult();
    }
    SoundSource* NewPlayingSource()
    {
        SoundSource* source = m_core.NewSource3D(kSoundSourceHasEnvironment);
        if (!source || !source->AttachEnvironment(*m_store.EaxContext()) || !source->SetBuffer(&m_buffer) ||
            !source->Play(true))
            return nullptr;
        source->SetPosition(SoundVector{0.0f, 0.0f, 1.0f});
        return source;
    }
    // The energy of every output channel over that many mixed blocks.
    double Run(int32_t blocks)
    {
        BlockCaptureBackEnd::s_written.clear();
        BlockCaptureBackEnd::s_budget = blocks;
        m_core.RequestFullUpdate();
        m_core.RunBlocks();
        double energy = 0.0;
        for (int16_t sample : BlockCaptureBackEnd::s_written)
            energy += double(sample) * sample;
        return energy;
    }
    template <class T> int32_t Set(SoundSource& source, uint32_t property, const T& value)
    {
        return m_store.SourceSet(source, property, &value, sizeof value);
    }

    SoundCore m_core;
    SoundEnvironmentStore m_store;
    alignas(16) int16_t m_tone[kSourceEnvironmentToneFrames];
    SoundSourceBuffer m_buffer;
};

TEST_F(SoundSourceEnvironmentTest, ObstructionAndOcclusionLowerWhatTheVoiceMixes)
{
    SoundSource* source = NewPlayingSource();
    ASSERT_NE(source, nullptr);
    Run(2); // past the start
    const double open = Run(4);
    ASSERT_GT(open, 0.0);

    // -2000 mB of occlusion at the default low-frequency share of a quarter: -500 mB direct.
    ASSERT_EQ(Set(*source, kSoundSourceOcclusion, int32_t(-2000)), 0);
    EXPECT_EQ(source->Voicing.DirectLevel, -500);
    EXPECT_EQ(source->Voicing.RoomLevel, -500);
    Run(8); // the voice ramps to the new level
    const double occluded = Run(4);
    // Energy goes with the square of the gain: 10^(-500/1000).
    EXPECT_NEAR(occluded / open, std::pow(10.0, -0.5), 0.02);

    // Obstruction adds its own share to the direct path only.
    const int32_t obstruction[2] = {-1000, 0};
    uint8_t pair[8];
    std::memcpy(pair, &obstruction[0], 4);
    const float lf = 0.5f;
    std::memcpy(pair + 4, &lf, 4);
    ASSERT_EQ(m_store.SourceSet(*source, kSoundSourceObstructionParameters, pair, sizeof pair), 0);
    EXPECT_EQ(source->Voicing.DirectLevel, -1000);
    EXPECT_EQ(source->Voicing.RoomLevel, -500);
    Run(8);
    EXPECT_NEAR(Run(4) / open, 0.1, 0.01);

    // A refused value changes nothing the voice gets.
    EXPECT_EQ(Set(*source, kSoundSourceOcclusion, int32_t(500)), -3);
    EXPECT_EQ(source->Voicing.DirectLevel, -1000);
}

// The amplitude of one frequency in one channel of interleaved output (a single DFT bin).
double SourceEnvironmentAmplitude(const std::vector<int16_t>& interleaved, size_t channels, size_t channel,
                                  size_t frames, double hertz)
{
    double re = 0.0;
    double im = 0.0;
    for (size_t n = 0; n < frames; ++n) {
        const double x = interleaved[n * channels + channel];
        re += x * std::cos(2.0 * kSourceEnvironmentPi * hertz * double(n) / 44100.0);
        im -= x * std::sin(2.0 * kSourceEnvironmentPi * hertz * double(n) / 44100.0);
    }
    return 2.0 * std::sqrt(re * re + im * im) / double(frames);
}

// Occlusion muffles: the rendered spectrum loses its high band well beyond the level the low band
// loses, on the direct path the listener hears.
TEST_F(SoundSourceEnvironmentTest, AnOccludedSourceLosesItsHighFrequenciesNotOnlyLevel)
{
    // 88.2 Hz and 8820 Hz at equal level, looping seamlessly over 1000 frames.
    alignas(16) static int16_t chord[kSourceEnvironmentToneFrames];
    for (uint32_t i = 0; i < kSourceEnvironmentToneFrames; ++i)
        chord[i] = int16_t(std::lround(5000.0 * std::sin(2.0 * kSourceEnvironmentPi * i / 500.0) +
                                       5000.0 * std::sin(2.0 * kSourceEnvironmentPi * i / 5.0)));
    const SoundSourceBuffer buffer{reinterpret_cast<const uint8_t*>(chord), 1, 1, 44100, sizeof chord, nullptr};
    SoundSource* source = m_core.NewSource3D(kSoundSourceHasEnvironment | 0x100000);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->AttachEnvironment(*m_store.EaxContext()));
    ASSERT_TRUE(source->SetBuffer(&buffer));
    ASSERT_TRUE(source->Play(true));
    source->SetPosition(SoundVector{0.0f, 0.0f, 1.0f});

    constexpr size_t kFrames = 5000; // whole periods of both tones
    struct Spectrum
    {
        double Low, High;
    };
    const size_t channels = size_t(static_cast<SoundMixDevice*>(m_core.Device())->OutputChannels());
    ASSERT_GE(channels, 2u);
    const auto measure = [&]() {
        Run(8); // past any change's ramp
        std::vector<int16_t> out;
        while (out.size() < kFrames * channels) {
            Run(4);
            out.insert(out.end(), BlockCaptureBackEnd::s_written.begin(), BlockCaptureBackEnd::s_written.end());
        }
        Spectrum s{0.0, 0.0};
        for (size_t c = 0; c < 2; ++c) {
            s.Low += SourceEnvironmentAmplitude(out, channels, c, kFrames, 88.2);
            s.High += SourceEnvironmentAmplitude(out, channels, c, kFrames, 8820.0);
        }
        return s;
    };
    const Spectrum open = measure();
    ASSERT_GT(open.Low, 0.0);
    ASSERT_GT(open.High, 0.3 * open.Low) << "both tones are heard";

    // -2000 mB of occlusion, a quarter of it across the band: the rest goes above the reference.
    ASSERT_EQ(Set(*source, kSoundSourceOcclusion, int32_t(-2000)), 0);
    EXPECT_EQ(source->Voicing.DirectLevel, -500);
    EXPECT_EQ(source->Voicing.DirectHF, -1500);
    EXPECT_EQ(source->Voicing.RoomHF, -1500);
    const Spectrum occluded = measure();
    // The low tone drops by the broadband -500 mB (amplitude 10^(-500/2000))...
    EXPECT_NEAR(occluded.Low / open.Low, std::pow(10.0, -0.25), 0.03);
    // ...the high one by far more: at least 15 dB more than the low one, already at 5000 Hz.
    EXPECT_LT(occluded.High / open.High, std::pow(10.0, -0.25) * std::pow(10.0, -0.75));

    // Obstruction muffles the direct path too, and lifting both brings the high band back.
    const int32_t obstruction[2] = {-1000, 0};
    uint8_t pair[8];
    std::memcpy(pair, &obstruction[0], 4);
    const float lf = 0.5f;
    std::memcpy(pair + 4, &lf, 4);
    ASSERT_EQ(m_store.SourceSet(*source, kSoundSourceObstructionParameters, pair, sizeof pair), 0);
    EXPECT_EQ(source->Voicing.DirectHF, -2000);
    EXPECT_EQ(source->Voicing.RoomHF, -1500) << "obstruction leaves the room send alone";
    ASSERT_EQ(Set(*source, kSoundSourceOcclusion, int32_t(0)), 0);
    const int32_t clear[2] = {0, 0};
    std::memcpy(pair, &clear[0], 4);
    ASSERT_EQ(m_store.SourceSet(*source, kSoundSourceObstructionParameters, pair, sizeof pair), 0);
    EXPECT_EQ(source->Voicing.DirectHF, 0);
    const Spectrum reopened = measure();
    EXPECT_NEAR(reopened.High / open.High, 1.0, 0.05);
    EXPECT_NEAR(reopened.Low / open.Low, 1.0, 0.05);
}

// The same across the whole spectrum of noise, through the ear filters and the gain panner alike:
// occlusion takes the low octaves down by its broadband share only, and the higher an octave, the
// more it loses.
TEST_F(SoundSourceEnvironmentTest, OcclusionTakesMoreFromEveryHigherOctaveOfTheRenderedSpectrum)
{
    constexpr size_t kNoiseFrames = 4096;
    alignas(16) static int16_t noise[kNoiseFrames];
    uint32_t seed = 3;
    for (int16_t& sample : noise) {
        seed = seed * 1664525u + 1013904223u;
        sample = int16_t((int32_t(seed >> 16) - 32768) / 4);
    }
    const SoundSourceBuffer buffer{reinterpret_cast<const uint8_t*>(noise), 1, 1, 44100, sizeof noise, nullptr};
    struct Band
    {
        double Low, High;
    };
    const Band bands[] = {{100, 400}, {400, 1000}, {1000, 2500}, {2500, 6000}, {6000, 12000}, {12000, 20000}};
    constexpr size_t kBands = sizeof bands / sizeof bands[0];
    constexpr size_t kFrames = 8192;
    const size_t channels = size_t(static_cast<SoundMixDevice*>(m_core.Device())->OutputChannels());
    ASSERT_GE(channels, 2u);
    for (uint32_t positioner : {0x100000u, 0x400000u}) {
        SoundSource* source = m_core.NewSource3D(kSoundSourceHasEnvironment | positioner);
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(source->AttachEnvironment(*m_store.EaxContext()));
        ASSERT_TRUE(source->SetBuffer(&buffer));
        ASSERT_TRUE(source->Play(true));
        source->SetPosition(SoundVector{0.0f, 0.0f, 1.0f});
        const auto measure = [&]() {
            Run(8); // past any change's ramp
            std::vector<int16_t> out;
            while (out.size() < kFrames * channels) {
                Run(4);
                out.insert(out.end(), BlockCaptureBackEnd::s_written.begin(), BlockCaptureBackEnd::s_written.end());
            }
            std::vector<double> energy(kBands, 0.0);
            for (size_t b = 0; b < kBands; ++b)
                for (size_t c = 0; c < 2; ++c)
                    energy[b] +=
                        SoundTestBandEnergy(out, channels, c, 0, kFrames, 44100.0, bands[b].Low, bands[b].High);
            return energy;
        };
        const std::vector<double> open = measure();
        ASSERT_EQ(Set(*source, kSoundSourceOcclusion, int32_t(-2000)), 0);
        const std::vector<double> occluded = measure();
        std::vector<double> ratio(kBands);
        for (size_t b = 0; b < kBands; ++b) {
            ASSERT_GT(open[b], 0.0) << std::hex << positioner << std::dec << " band " << b;
            ratio[b] = occluded[b] / open[b];
        }
        // The lowest band: the broadband -500 mB, in energy 10^(-500/1000), with a little of the
        // shelf's slope.
        EXPECT_NEAR(ratio[0], std::pow(10.0, -0.5), 0.06) << std::hex << positioner;
        for (size_t b = 1; b < kBands; ++b)
            EXPECT_LT(ratio[b], ratio[b - 1] * 1.02) << std::hex << positioner << std::dec << " band " << b;
        // Above the reference, at least 16 dB beyond the broadband loss.
        EXPECT_LT(ratio[4], 0.025 * ratio[0]) << std::hex << positioner;
        EXPECT_LT(ratio[5], 0.025 * ratio[0]) << std::hex << positioner;
        ASSERT_EQ(Set(*source, kSoundSourceOcclusion, int32_t(0)), 0);
        source->Stop();
    }
}

TEST_F(SoundSourceEnvironmentTest, LevelsFollowTheRecord)
{
    SoundSource* source = NewPlayingSource();
    ASSERT_NE(source, nullptr);
    struct Case
    {
        uint32_t Property;
        int32_t Value;
        int32_t Direct;
        int32_t Room;
    };
    // Each row adds to what the rows before set.
    const Case cases[] = {
        {kSoundSourceDirect, -300, -300, 0},           {kSoundSourceRoom, -700, -300, -700},
        {kSoundSourceExclusion, -1000, -300, -1700}, // exclusion's low share is whole by default
        {kSoundSourceOcclusion, -10000, -2800, -4200}, {kSoundSourceRoom, -9000, -2800, -10000}, // held at silence
        {kSoundSourceDirect, 1000, -1500, -10000},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Set(*source, c.Property, c.Value), 0) << c.Property;
        EXPECT_EQ(source->Voicing.DirectLevel, c.Direct) << c.Property << " " << c.Value;
        EXPECT_EQ(source->Voicing.RoomLevel, c.Room) << c.Property << " " << c.Value;
        EXPECT_NE(source->Dirty & kSoundSourceDirtyRoomSend, 0u);
    }
    // And what was set reads back.
    int32_t room = 0;
    uint32_t length = 0;
    ASSERT_EQ(m_store.SourceGet(*source, kSoundSourceRoom, &room, sizeof room, &length), 0);
    EXPECT_EQ(room, -9000);
    EXPECT_EQ(length, 4u);
}

TEST_F(SoundSourceEnvironmentTest, ThePrimarySlotLeavingTheEnvironmentSilencesEverySourcesRoom)
{
    SoundSource* first = NewPlayingSource();
    SoundSource* second = NewPlayingSource();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(Set(*first, kSoundSourceRoom, int32_t(-200)), 0);
    EXPECT_EQ(first->Voicing.RoomLevel, -200);

    const uint32_t off = 0;
    ASSERT_EQ(m_store.SetSlotProperty(m_core, 0, kSoundSlotFlags, &off, sizeof off), 0);
    EXPECT_EQ(first->Voicing.RoomLevel, -10000);
    EXPECT_EQ(second->Voicing.RoomLevel, -10000);
    EXPECT_EQ(first->Environment->Values().Room, -10000);

    const uint32_t on = 1;
    ASSERT_EQ(m_store.SetSlotProperty(m_core, 0, kSoundSlotFlags, &on, sizeof on), 0);
    EXPECT_EQ(first->Voicing.RoomLevel, -200);
    EXPECT_EQ(second->Voicing.RoomLevel, 0);
}

TEST_F(SoundSourceEnvironmentTest, SourcesJoinAndLeaveTheirContext)
{
    SoundSource* plain = m_core.NewSource3D(0);
    ASSERT_NE(plain, nullptr);
    // Without the flag there is no record to attach, and requests are refused.
    EXPECT_FALSE(plain->AttachEnvironment(*m_store.EaxContext()));
    int32_t room = 0;
    EXPECT_EQ(m_store.SourceSet(*plain, kSoundSourceRoom, &room, sizeof room), -4);
    uint32_t length = 0;
    EXPECT_EQ(m_store.SourceGet(*plain, kSoundSourceRoom, &room, sizeof room, &length), -4);

    SoundSource* source = NewPlayingSource();
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(source->AttachEnvironment(*m_store.EaxContext())); // has one already
    EXPECT_EQ(m_store.EaxContext()->FirstSource(), &source->Environment->Eax());
    m_core.ReleaseSource3D(source);
    EXPECT_EQ(m_store.EaxContext()->FirstSource(), nullptr);
}
} // namespace
