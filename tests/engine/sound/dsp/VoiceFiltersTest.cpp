/*
 * Checks the filters and gain tables applied to single voices, and the conversion of the reverb
 * send to float. The filters work in place on 16-bit blocks and keep state between calls:
 * parameters are set first, and a change made while a state variable filter is ringing takes
 * effect gradually over the next 128 samples. Near-field ear gains are looked up from tables by
 * direction and distance. Broken parameters are fed in throughout, to show that results stay
 * finite and within range.
 */
#include "engine/sound/dsp/EarGains.h"
#include "engine/sound/dsp/OnePoleFilter.h"
#include "engine/sound/dsp/SendToFloat.h"
#include "engine/sound/dsp/StateVariableFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(StateVariableFilterTest, CutOffIsClampedTo200To8000Hertz)
{
    const struct
    {
        uint32_t hz;
        float expectHz;
    } cases[] = {{100, 200}, {12000, 8000}, {1000, 1000}, {0, 200}};
    for (const auto& c : cases) {
        StateVariableFilter f;
        f.SetLowpass({c.hz, 0.7071f}, 1.0f);
        // The factor is pi / 44100. At 8000 Hz, 2 * sin(0.57) is about 1.08, so the coefficient is
        // capped at 1; 200 Hz gives about 0.0285.
        EXPECT_FLOAT_EQ(f.GetFrequencyCoefficient(), std::min(1.0f, 2.0f * std::sin(c.expectHz * 7.123793e-05f)))
            << c.hz;
    }
}

TEST(StateVariableFilterTest, UnityShelfPassesAndLowShelfGainSaturates)
{
    StateVariableFilter f;
    f.SetShelf({1000, 1.0f, 0.7071f}, 1.0f);
    EXPECT_EQ(f.GetShelfGain(), 0.0f);
    std::vector<int16_t> block(128);
    for (int n = 0; n < 128; ++n)
        block[n] = int16_t(n % 2 ? 12000 : -9000);
    // ProcessShelf overwrites its block, so the input is kept for the comparison.
    std::vector<int16_t> in = block;
    f.ProcessShelf(block.data(), 128);
    for (int n = 0; n < 128; ++n)
        EXPECT_LE(std::abs(block[n] - in[n]), 1) << n;
    StateVariableFilter g;
    g.SetShelf({1000, 0.05f, 0.7071f}, 1.0f);
    // A very low gain ends at a fixed limit of -1.001, while unity gain gives exactly 0 and so
    // adds nothing to the signal.
    EXPECT_FLOAT_EQ(g.GetShelfGain(), -1.001f);
}

TEST(StateVariableFilterTest, LowpassImpulseResponseDecaysAndGlidesOnChange)
{
    StateVariableFilter f;
    f.SetLowpass({500, 0.7071f}, 1.0f);
    std::vector<int16_t> block(128, 0);
    block[0] = 32767;
    f.ProcessLowpass(block.data(), 128);
    int64_t sum = 0;
    for (int16_t v : block)
        sum += v;
    EXPECT_GT(sum, 0);
    EXPECT_LT(std::abs(block[127]), 2000);
    // A new target on a ringing filter glides: the coefficient is reached only after the block.
    const float before = f.GetFrequencyCoefficient();
    f.SetLowpass({4000, 0.7071f}, 1.0f);
    EXPECT_EQ(f.GetFrequencyCoefficient(), before);
    std::vector<int16_t> more(64, 0);
    // The glide spans 128 samples. Half of them leave the reported coefficient at its old value;
    // the second half completes it and takes over the target exactly, so the comparison can be
    // exact.
    f.ProcessLowpass(more.data(), 64);
    EXPECT_EQ(f.GetFrequencyCoefficient(), before);
    f.ProcessLowpass(more.data(), 64);
    EXPECT_EQ(f.GetFrequencyCoefficient(), f.GetTargetFrequencyCoefficient());
}

TEST(StateVariableFilterTest, HostileParametersKeepTheOutputFinite)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -5.0f, 0.0f,
                         1e30f};
    for (float v : bad) {
        StateVariableFilter f;
        f.SetShelf({6000, v, v}, v);
        std::vector<int16_t> block(128, 32767);
        f.ProcessShelf(block.data(), 128);
        // The second block starts from the state that the bad values left behind in the first.
        f.ProcessShelf(block.data(), 128);
        EXPECT_TRUE(std::isfinite(f.GetFrequencyCoefficient()));
        EXPECT_TRUE(std::isfinite(f.GetShelfGain()));
    }
}

TEST(OnePoleFilterTest, ZeroAttenuationBypassesAndFullAttenuationSilences)
{
    OnePoleFilter f;
    // Set returns the pole, and a pole of 0 passes the input through bit for bit.
    EXPECT_EQ(f.Set(0, 5000), 0);
    std::vector<int16_t> block(128, 1234), out(128);
    f.ProcessCopy(out.data(), block.data());
    EXPECT_EQ(out, block);
    f.Set(-10000, 5);
    // At a pole of 32767 no input gets through at all, so the block is exactly zero from its first
    // sample.
    EXPECT_EQ(f.GetPole(), 32767);
    f.Process(block.data());
    for (int16_t v : block)
        EXPECT_EQ(v, 0);
}

TEST(OnePoleFilterTest, StepStaysWithinRangeAndKeepsUnclampedState)
{
    OnePoleFilter f;
    const int32_t pole = f.Set(-600, 5000);
    EXPECT_GT(pole, 0);
    EXPECT_LT(pole, 32767);
    std::vector<int16_t> block(128, 32767);
    // 20 * 128 = 2560 samples of full-scale input give the filter time to settle close to 32767,
    // where an overshoot would show.
    for (int i = 0; i < 20; ++i)
        f.Process(block.data());
    EXPECT_GT(block[127], 32000);
    EXPECT_LE(f.GetState(), 32767);
    // Attenuations above 0 and frequencies of 0 are clamped into the design's range.
    OnePoleFilter g;
    EXPECT_EQ(g.Set(500, 0), 0);
    EXPECT_GE(g.Set(-2000, 0), 0);
}

TEST(EarGainsTest, DistanceEdgesAndSides)
{
    float near[2], nearClamped[2], far[2];
    // Distances under 0.20 are held to 0.20, so 0.05 gives identical gains.
    EarGains(45.0f, 0.0f, 0.05f, 1.0f, near);
    EarGains(45.0f, 0.0f, 0.20f, 1.0f, nearClamped);
    EXPECT_EQ(near[0], nearClamped[0]);
    EXPECT_EQ(near[1], nearClamped[1]);
    EXPECT_GT(near[1], near[0]); // the right ear is nearer to a source on the right
    EarGains(45.0f, 0.0f, 1.0f, 1.0f, far);
    // At a distance of 1.0 the near-field effect has ended and both ears are at unity.
    EXPECT_EQ(far[0], 1.0f);
    EXPECT_EQ(far[1], 1.0f);
    float left[2];
    EarGains(-45.0f, 0.0f, 0.2f, 1.0f, left);
    // Mirroring the azimuth swaps the ears.
    EXPECT_EQ(left[0], near[1]);
    float none[2];
    EarGains(45.0f, 0.0f, 0.2f, 0.0f, none);
    // With the last argument at 0 the tables have no influence, even at the closest distance.
    EXPECT_EQ(none[0], 1.0f);
    float hostile[2];
    EarGains(std::numeric_limits<float>::quiet_NaN(), 1e9f, -3.0f, 2.0f, hostile);
    EXPECT_EQ(hostile[0], 1.0f);
    EarGains(1e9f, -1e9f, 0.3f, 2.0f, hostile);
    EXPECT_TRUE(std::isfinite(hostile[0]) && std::isfinite(hostile[1]));
}

TEST(EarGainsTest, TablesKeepTheirShape)
{
    EXPECT_EQ(EarDirectionIndex(0, 15), 0);   // ahead
    EXPECT_EQ(EarDirectionIndex(60, 15), 0);  // behind
    EXPECT_EQ(EarDirectionIndex(15, 0), 0);   // below
    // One azimuth step is 3 degrees, so 15 steps are 45 degrees and 60 are 180; elevation step 15
    // is the horizon.
    EXPECT_EQ(EarDirectionIndex(15, 15), 31); // 45 degrees on the horizon
    for (int e = 20; e < 100; ++e) {
        // Each table has 32 directions of 80 entries, so the second begins at 32 * 80 = 2560. The
        // entry number runs from 20 to 99, and the first and last directions are checked.
        for (int table : {0, 2560}) {
            for (int dir : {0, 31}) {
                const float g = EarGainEntry(table + dir * 80 + e);
                EXPECT_GE(g, 1.0f);
                EXPECT_LE(g, 8.0f);
            }
        }
    }
    EXPECT_NEAR(EarGainEntry(31 * 80 + 20), 8.0f, 1e-4f);
    EXPECT_NEAR(EarGainEntry(2560 + 31 * 80 + 20), 3.01f, 1e-4f);
}

TEST(SendToFloatTest, ConvertsExactly)
{
    std::vector<int32_t> in(128);
    // Many of these values exceed 2^24, beyond which a float cannot hold every integer, so the
    // rounding has to match a plain cast as well.
    for (int n = 0; n < 128; ++n)
        in[n] = n * 1000003 - 64000000;
    in[5] = INT32_MAX;
    in[6] = INT32_MIN;
    std::vector<float> out(128);
    SendToFloat(in.data(), out.data());
    for (int n = 0; n < 128; ++n)
        EXPECT_EQ(out[n], static_cast<float>(in[n])) << n;
}

} // namespace
