/*
 * Checks the modulation that moves a voice's volume, pitch and filter once per block of 128
 * samples. Helper functions turn seconds, octaves and levels into per-block steps and fixed-point
 * gains; the modulator uses records for envelopes and oscillators, any of which may be null. It is
 * started, stepped once for each block and released, after which its envelopes run down to a
 * finished state. Direction helpers turn vectors into angles and angles into table positions.
 */
#include "engine/sound/dsp/VoiceModulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

TEST(VoiceModulationTest, TimeConversions)
{
    // 44100 / 128 = 344.5 blocks a second, cut to 344; 0.0028 s is about 0.96 of a block and so
    // becomes 0.
    EXPECT_EQ(ModBlocks(1.0f), 344);
    EXPECT_EQ(ModBlocks(0.0028f), 0); // under one block
    EXPECT_EQ(ModBlocks(-1.0f), 0);
    EXPECT_EQ(ModBlocks(std::numeric_limits<float>::quiet_NaN()), 0);
    // A huge time must not overflow into a negative count.
    EXPECT_GT(ModBlocks(1e30f), 0);
    // A time shorter than one block makes the whole change in a single step.
    EXPECT_FLOAT_EQ(ModLinearStep(0, 1, 0.001f), 1.0f);
    EXPECT_EQ(ModDecayFactor(0.001f), 0.0f);
    // A decay falls to 2^-15 of its start over the given time, the smallest step of a 16-bit
    // level.
    EXPECT_NEAR(std::pow(ModDecayFactor(1.0f), 344.0f) * 32768.0f, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(ModOctaveStep(0, 1, 0.001f), 2.0f);
}

TEST(VoiceModulationTest, ResamplingStepLimits)
{
    // 4096 is a step of one source sample, so a 22050 Hz source advances by half of that.
    EXPECT_EQ(ModResamplingStep(1.0f, 44100), 4096);
    EXPECT_EQ(ModResamplingStep(1.0f, 22050), 2048);
    // The step is held between 41, about a hundredth of 4096, and 61440, which is 15 * 4096. NaN
    // and infinity both go to the lower limit.
    EXPECT_EQ(ModResamplingStep(0.0f, 44100), 41);
    EXPECT_EQ(ModResamplingStep(20.0f, 44100), 61440);
    EXPECT_EQ(ModResamplingStep(std::numeric_limits<float>::quiet_NaN(), 44100), 41);
    EXPECT_EQ(ModResamplingStep(std::numeric_limits<float>::infinity(), 44100), 41);
}

TEST(VoiceModulationTest, PanGainsAndSlots)
{
    float l, r;
    ModPanGains(-1.0f, false, &l, &r);
    EXPECT_EQ(l, 1.0f);
    EXPECT_EQ(r, 0.0f);
    ModPanGains(0.25f, false, &l, &r);
    // Pan lowers only the side turned away from: at 0.25 the left falls to 1 - 0.25 while the
    // right stays full.
    EXPECT_EQ(l, 0.75f);
    EXPECT_EQ(r, 1.0f);
    ModPanGains(-1.0f, true, &l, &r);
    EXPECT_EQ(r, 1.0f);
    // Only a single known speaker bit has a slot; 64 and the two-bit mask 3 give -1.
    const int slots[] = {ModSpeakerSlot(1),  ModSpeakerSlot(2),  ModSpeakerSlot(4),  ModSpeakerSlot(8),
                         ModSpeakerSlot(16), ModSpeakerSlot(32), ModSpeakerSlot(64), ModSpeakerSlot(3)};
    const int expected[] = {0, 1, 4, 5, 2, 3, -1, -1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(slots[i], expected[i]);
    EXPECT_EQ(ModQ15Gain(1.0f, 1.0f), 32767u);
    EXPECT_EQ(ModQ15Gain(2.0f, 3.0f), 32767u);
    EXPECT_EQ(ModQ15Gain(0.5f, 1.0f), 16383u);
    EXPECT_EQ(ModQ15Gain(std::numeric_limits<float>::quiet_NaN(), 1.0f), 0u);
    const uint32_t target[6] = {0, 32767, 100, 100, 0, 0}, current[6] = {32767, 0, 100, 227, 0, 0};
    int32_t steps[6];
    ModRampSteps(target, current, steps);
    // Steps are cut towards zero: -32767 / 128 becomes -255, and 128 such steps stop 127 short. A
    // ramp therefore has to set its target at the end, and a difference of 127 gives no step at
    // all.
    EXPECT_EQ(steps[0], -255);
    EXPECT_EQ(steps[1], 255);
    EXPECT_EQ(steps[3], 0);
}

TEST(VoiceModulationTest, VolumeEnvelopeRunsItsPhasesAndReleases)
{
    const VolumeEnvelope env{0.0f, 0.01f, 0.0f, 0.05f, 0.5f, 0.1f};
    VoiceModulator m;
    m.SetRecords(&env, nullptr, nullptr, nullptr);
    m.Start();
    // Starts below any real level, so the first attack block counts as a rise even from 0.
    float previous = -1.0f;
    int blocks = 0;
    // The block limit keeps a stuck envelope from hanging the test.
    while (!(m.GetState() & kModVolSustain) && blocks < 1000) {
        m.Step(0);
        ++blocks;
        if (m.GetState() & kModVolAttack) {
            EXPECT_GT(m.GetLevel(), previous);
        }
        previous = m.GetLevel();
    }
    EXPECT_LT(blocks, 30);
    EXPECT_EQ(m.GetLevel(), 0.5f);
    m.Release();
    blocks = 0;
    while (!m.IsFinished() && blocks < 1000) {
        m.Step(0);
        ++blocks;
    }
    EXPECT_TRUE(m.IsFinished());
    EXPECT_EQ(m.GetLevel(), 0.0f);
    EXPECT_NEAR(blocks, 36, 3); // 0.1 s at 344 blocks a second, a 2^-15 fall from 0.5
}

TEST(VoiceModulationTest, ShortAttackJumpsAtOnce)
{
    const VolumeEnvelope env{0.0f, 0.001f, 0.0f, 0.001f, 1.0f, 0.0f};
    VoiceModulator m;
    m.SetRecords(&env, nullptr, nullptr, nullptr);
    m.Start();
    m.Step(0);
    // An attack of 0.001 s is under one block, so the first step already lands on full level.
    EXPECT_EQ(m.GetLevel(), 1.0f);
}

TEST(VoiceModulationTest, PitchEnvelopeReachesDepthAndSustain)
{
    const PitchEnvelope env{0.0f, 0.1f, 0.05f, 0.1f, 0.5f, 0.1f, 1.0f, 0.0f};
    VoiceModulator m;
    m.SetRecords(nullptr, &env, nullptr, nullptr);
    m.Start();
    float peak = 0.0f;
    for (int i = 0; i < 200; ++i) {
        m.Step(0);
        peak = std::max(peak, m.GetPitchMultiplier());
    }
    // The depth of 1 is in octaves: the peak is 2^1 = 2, and the sustain of 0.5 is 2^0.5.
    EXPECT_NEAR(peak, 2.0f, 1e-3f);
    EXPECT_TRUE(m.GetState() & kModPitchSustain);
    EXPECT_NEAR(m.GetPitchMultiplier(), std::sqrt(2.0f), 1e-5f);
    m.Release();
    for (int i = 0; i < 200; ++i)
        m.Step(0);
    // The multiplier must come back to exactly 1, or a finished envelope would leave the voice
    // slightly out of tune.
    EXPECT_EQ(m.GetPitchMultiplier(), 1.0f);
    EXPECT_TRUE(m.GetState() & kModPitchFinished);
}

TEST(VoiceModulationTest, LfosSwingBetweenTheirDepths)
{
    const VibratoLfo vib{0.0f, 5.0f, 0.5f};
    const TremoloLfo trem{0.0f, 4.0f, 0.0f, 0.0f, 600};
    VoiceModulator m;
    m.SetRecords(nullptr, nullptr, &vib, &trem);
    m.Start();
    float vmin = 10, vmax = 0, tmin = 10, tmax = 0;
    // 2000 blocks are about 5.8 s, some 29 vibrato and 23 tremolo cycles. The oscillators move
    // once per block and can miss their exact peaks, hence the tolerances.
    for (int i = 0; i < 2000; ++i) {
        m.Step(0);
        vmin = std::min(vmin, m.GetVibrato());
        vmax = std::max(vmax, m.GetVibrato());
        tmin = std::min(tmin, m.GetTremoloVolume());
        tmax = std::max(tmax, m.GetTremoloVolume());
    }
    EXPECT_NEAR(vmax, std::sqrt(2.0f), 0.03f);
    EXPECT_NEAR(vmin, 1.0f / std::sqrt(2.0f), 0.03f);
    // 600 is 6 dB, so the volume swings between 10^0.3 and 10^-0.3, about 2 and 0.5.
    EXPECT_NEAR(tmax, std::pow(10.0f, 0.3f), 0.05f);
    EXPECT_NEAR(tmin, std::pow(10.0f, -0.3f), 0.05f);
    EXPECT_TRUE(std::isfinite(m.PitchFactor()));
}

TEST(VoiceModulationTest, HostileRecordsStayFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const VolumeEnvelope env{nan, inf, -1.0f, nan, inf, nan};
    const PitchEnvelope pitch{nan, nan, inf, -inf, nan, inf, 1e30f, -1e30f};
    const VibratoLfo vib{nan, inf, 1e30f};
    const TremoloLfo trem{-inf, 1e-30f, nan, inf, INT32_MIN};
    VoiceModulator m;
    m.SetRecords(&env, &pitch, &vib, &trem);
    m.Start();
    for (int i = 0; i < 100; ++i)
        m.Step(i % 3 ? 0 : 0x78);
    m.Release();
    for (int i = 0; i < 100; ++i)
        m.Step(0x78);
    EXPECT_TRUE(std::isfinite(m.VolumeFactor()));
    EXPECT_TRUE(std::isfinite(m.PitchFactor()));
    EXPECT_TRUE(std::isfinite(m.FilterFactor()));
}

TEST(VoiceModulationTest, DirectionAngles)
{
    const struct
    {
        // Azimuth is measured from +z towards +x and elevation towards +y. Directly behind is 180
        // and not -180, and straight up or down, where azimuth has no meaning, gives 0.
        float x, y, z, az, el;
    } cases[] = {{0, 0, 1, 0, 0},  {1, 0, 0, 90, 0},   {-1, 0, 0, -90, 0},           {0, 0, -1, 180, 0},
                 {0, 1, 0, 0, 90}, {0, -1, 0, 0, -90}, {0.7071f, 0, 0.7071f, 45, 0}, {-0.7071f, 0, -0.7071f, -135, 0}};
    for (const auto& c : cases) {
        float az, el;
        ModDirectionAngles(c.x, c.y, c.z, false, &az, &el);
        EXPECT_NEAR(az, c.az, 1e-3f) << c.x << "," << c.y << "," << c.z;
        EXPECT_NEAR(el, c.el, 1e-3f);
    }
    float az, el;
    ModDirectionAngles(1, 0, 0, true, &az, &el);
    // With the flag set, even a source fully to the side reports azimuth 0.
    EXPECT_EQ(az, 0.0f);
}

TEST(VoiceModulationTest, HrtfPositions)
{
    EXPECT_EQ(ModHrtfPosition(-180.0f, -90.0f, 1), 0);
    // The position is the azimuth step times 31 plus the elevation step, with steps of 3 and 6
    // degrees: (0 + 180) / 3 = 60 and (0 + 90) / 6 = 15.
    EXPECT_EQ(ModHrtfPosition(0.0f, 0.0f, 1), 60 * 31 + 15);
    EXPECT_EQ(ModHrtfPosition(180.0f, 90.0f, 4), 120 * 31 + 30);
    EXPECT_EQ(ModHrtfPosition(150.0f, 0.0f, 8), ModHrtfPosition(30.0f, 0.0f, 8)); // folded to the front
    // This mode has no table position, so callers must check for -1 before using the result as an
    // index.
    EXPECT_EQ(ModHrtfPosition(0.0f, 0.0f, 2), -1);
}

} // namespace
