/*
 * Checks the reverb's second-order filter sections and the functions that design their
 * coefficients. Designs are judged by computing the frequency response directly from the
 * coefficients, without running audio. The running filter is judged on blocks: exact pass-through,
 * exact silence from rest, a crossfade between two sets and four sections run in one call. Filter
 * state carries over from block to block, so a fresh filter is used wherever a test needs to start
 * from rest.
 */
#include "engine/sound/dsp/ReverbFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

// Magnitude of a set's response at f hertz.
double SetResponse(const ReverbCoefficientSet& s, double f, double rate)
{
    // z1 is a delay of one sample at this frequency and z2 a delay of two.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * 3.14159265358979 * f / rate);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> num = double(s.b0) + double(s.b1) * z1 + double(s.b2) * z2;
    // The a terms are subtracted here because the filter adds its feedback: y = b0 x + b1 x1 + b2
    // x2 + a1 y1 + a2 y2. Coefficients stored with the opposite sign would need plus signs.
    const std::complex<double> den = 1.0 - double(s.a1) * z1 - double(s.a2) * z2;
    return std::abs(num / den) * s.gain;
}

TEST(ReverbFilterTest, PassThroughIsBitExact)
{
    ReverbFilter f;
    // A default-constructed set passes its input unchanged, which other tests here rely on when
    // they set just the gain.
    const ReverbCoefficientSet pass;
    std::vector<float> in(128), out(128);
    for (int i = 0; i < 128; ++i)
        in[i] = std::sin(float(i)) * 1000.0f + 0.1f;
    f.Run(pass, in.data(), out.data(), true, 128);
    EXPECT_EQ(in, out);
}

TEST(ReverbFilterTest, RingingOutFromRestIsExactZero)
{
    ReverbCoefficientSet s;
    DesignHighCut(s, -1200, 5000.0f, 44100.0f);
    ReverbFilter f;
    // Filled with 5 so that a run which leaves the output untouched fails the check.
    std::vector<float> out(128, 5.0f);
    // With the input flag false the source may be null; the filter then runs on its state alone.
    f.Run(s, nullptr, out.data(), false, 128);
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
}

TEST(ReverbFilterTest, HighCutIsThreeDecibelsDownAtItsReference)
{
    ReverbCoefficientSet s;
    // Levels are in hundredths of a decibel, so -300 asks for 3 dB less at the reference
    // frequency.
    DesignHighCut(s, -300, 2000.0f, 44100.0f);
    EXPECT_NEAR(20.0 * std::log10(SetResponse(s, 2000.0, 44100.0)), -3.01, 0.05);
    EXPECT_NEAR(SetResponse(s, 1.0, 44100.0), 1.0, 1e-3);
    ReverbCoefficientSet clamp;
    DesignHighCut(clamp, 5000, 20000.0f, 44100.0f); // far above Nyquist: held at 0.495 x rate
    EXPECT_TRUE(std::isfinite(clamp.a1) && std::isfinite(clamp.b0));
    // A level of 0 means no cut and must give plain pass-through coefficients.
    ReverbCoefficientSet flat;
    DesignHighCut(flat, 0, 2000.0f, 44100.0f);
    EXPECT_EQ(flat.b0, 1.0f);
    EXPECT_EQ(flat.a1, 0.0f);
}

TEST(ReverbFilterTest, LowCutNeverExceedsGainTenAndCutsLows)
{
    // Positive and far out-of-range levels are included: b0 must still stay within 10 and the
    // feedback finite and no larger than about one, beyond which a one-pole section would grow
    // without end.
    for (int level : {-10000, -3000, -300, -100, 300, 5000, 100000, -100000}) {
        ReverbCoefficientSet s;
        DesignLowCut(s, level, 200.0f, 44100.0f);
        EXPECT_LE(s.b0, 10.0f) << level;
        EXPECT_TRUE(std::isfinite(s.a1)) << level;
        EXPECT_LT(std::fabs(s.a1), 1.0f + 1e-6f) << level;
    }
    ReverbCoefficientSet s;
    DesignLowCut(s, -1200, 200.0f, 44100.0f);
    EXPECT_LT(SetResponse(s, 20.0, 44100.0), SetResponse(s, 5000.0, 44100.0));
}

TEST(ReverbFilterTest, DecayShelvesAreFlatAtUnityAndHitTheirGains)
{
    ReverbCoefficientSet flat;
    DesignDecayShelves(flat, 1.0f, 200.0f, 1.0f, 5000.0f, 44100.0f);
    for (double f : {10.0, 1000.0, 15000.0})
        EXPECT_NEAR(SetResponse(flat, f, 44100.0), 1.0, 1e-5);
    // Probed far below the low reference and just under Nyquist (22050 Hz), where each shelf has
    // reached its full gain: 2 and 0.25.
    ReverbCoefficientSet s;
    DesignDecayShelves(s, 2.0f, 200.0f, 0.25f, 5000.0f, 44100.0f);
    EXPECT_NEAR(SetResponse(s, 0.5, 44100.0), 2.0, 0.05);
    EXPECT_NEAR(SetResponse(s, 22000.0, 44100.0), 0.25, 0.05);
}

TEST(ReverbFilterTest, CrossfadeOverUnevenBlocksEndsAfterFiveHundredTwelve)
{
    // Keeps a kernel user registered for the whole test, as DspGetKernel() returns null when there
    // is none.
    DspKernelUser keep;
    ReverbCoefficientSet oldSet, newSet;
    // The sets differ in gain alone and the input is a constant 1, so each output sample is the
    // momentary mix of the two gains.
    oldSet.gain = 1.0f;
    newSet.gain = 0.25f;
    ReverbFilter f;
    std::vector<float> in(128, 1.0f), out(128);
    uint32_t remaining = kReverbStageLength;
    float last = 1.0f;
    // The blocks add up to 4 * 100 + 112 = 512, so remaining ends at exactly zero and the fade
    // must continue correctly from any point.
    for (uint32_t n : {100u, 100u, 100u, 100u, 112u}) {
        f.RunCrossfade(oldSet, newSet, in.data(), out.data(), true, n, remaining);
        for (uint32_t i = 0; i < n; ++i) {
            EXPECT_LE(std::fabs(out[i] - last), 0.75f / 512.0f + 1e-5f); // continuous
            last = out[i];
        }
        remaining -= n;
    }
    // Sample i of the fade has gain 1 - 0.75 i / 512, so the last one, i = 511, is still one step
    // above 0.25.
    EXPECT_NEAR(last, 0.25f + 0.75f / 512.0f, 1e-4f);
    EXPECT_EQ(oldSet.gain, 0.25f); // the new set took over
    f.Run(oldSet, in.data(), out.data(), true, 4);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
}

TEST(ReverbFilterTest, FourSectionsMatchFourSingleRuns)
{
    DspKernelUser keep;
    ReverbCoefficientSet sets[4];
    for (int l = 0; l < 4; ++l) {
        DesignDecayShelves(sets[l], 0.5f + 0.1f * l, 200.0f, 0.3f, 5000.0f, 44100.0f);
        sets[l].gain = 0.9f - 0.1f * l;
    }
    std::vector<float> blocks(4 * 128);
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = float((i * 37) % 101) - 50.0f;
    // Copied before any processing, so both paths start from the same samples. Each section owns
    // 128 consecutive floats.
    std::vector<float> expected = blocks;
    ReverbFilter single[4];
    for (int l = 0; l < 4; ++l)
        single[l].Run(sets[l], expected.data() + l * 128, expected.data() + l * 128, true, 128);
    // Ones are the rest state of a section, matching the freshly constructed single filters; zeros
    // would start with a false history.
    float st[4][2] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
    float* states[4] = {st[0], st[1], st[2], st[3]};
    const ReverbCoefficientSet* ptrs[4] = {&sets[0], &sets[1], &sets[2], &sets[3]};
    RunFourSections(blocks.data(), states, ptrs, 128);
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_FLOAT_EQ(blocks[i], expected[i]) << i;
}

} // namespace
