/*
 * Checks the ear filter from record to output: taps and a delay are turned into a coefficient
 * block for one phase and gain, and the FIR routines then add the filtered input to 32-bit mix
 * buffers. The block must be built with the same phase that is passed to the FIR call. The
 * routines read samples before the block start, so each input buffer carries history in front.
 * Expected values come from impulses and steady signals, where the result can be worked out by
 * hand.
 */
#include "engine/sound/dsp/EarFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

EarFilter RampTaps(uint16_t delay)
{
    EarFilter f;
    // Tap j has size 100 (j + 1) with alternating sign, 100, -200, 300 up to 5700, so a tap that
    // is misplaced or used twice changes the result.
    for (int j = 0; j < 57; ++j)
        f.taps[j] = int16_t((j + 1) * 100 * (j % 2 ? -1 : 1));
    f.delay = delay;
    return f;
}

// Input history of 96 samples before H, then 128 block samples.
struct EarInput
{
    std::vector<int16_t> buffer = std::vector<int16_t>(96 + 128, 0);
    int16_t* H() { return buffer.data() + 96; }
};

TEST(EarFilterTest, ImpulseAddsTheScaledTapsAtTheirDelay)
{
    for (uint16_t d : {0, 1, 2, 3, 5, 12}) {
        const EarFilter f = RampTaps(d);
        // The delay is split in two: the remainder modulo 4 goes into the coefficients as the
        // phase, and the multiple of 4 moves the input pointer back. A delay of 5 gives phase 1
        // and a pointer 4 samples earlier.
        const int phase = d % 4;
        EarCoefficientBlock block;
        BuildEarCoefficients(f, phase, 32767, block);
        EarInput in;
        // At this input level the output is the gain-scaled tap itself, so it can be compared with
        // no further factor.
        in.H()[0] = 16384;
        std::vector<int32_t> out(128, 0);
        FirEar(in.H() - (d - phase), block, phase, 32, out.data());
        for (int n = 0; n < 128; ++n) {
            // The output comes 4 samples later than the filter's own delay. With d = 5 tap 0
            // appears at n = 9, as 100 * 32767 / 32768 = 99 after truncation.
            const int j = n - 4 - d;
            const int32_t c = (j >= 0 && j <= 56) ? int32_t(f.taps[j]) * 32767 / 32768 : 0;
            EXPECT_EQ(out[n], c) << "delay " << d << " sample " << n;
        }
    }
}

TEST(EarFilterTest, GainZeroAddsNothingAndTwoCallsAddTwice)
{
    const EarFilter f = RampTaps(2);
    EarCoefficientBlock zero;
    BuildEarCoefficients(f, 2, 0, zero);
    for (int16_t w : zero.words)
        EXPECT_EQ(w, 0);
    EarCoefficientBlock block;
    BuildEarCoefficients(f, 2, 20000, block);
    EarInput in;
    // The remainder keeps the sign of n, so the history is negative and the block positive: n =
    // -96 gives -3792.
    for (int n = -96; n < 128; ++n)
        in.H()[n] = int16_t((n * 977) % 30000);
    std::vector<int32_t> once(128, 0), twice(128, 0);
    FirEar(in.H(), block, 2, 32, once.data());
    FirEar(in.H(), block, 2, 32, twice.data());
    FirEar(in.H(), block, 2, 32, twice.data());
    for (int n = 0; n < 128; ++n)
        EXPECT_EQ(twice[n], 2 * once[n]);
    // Phase above 3 or no groups write nothing.
    std::vector<int32_t> none(128, 0);
    // A phase must be 0 to 3, and 32 groups of four samples make up the 128 of a block.
    FirEar(in.H(), block, 4, 32, none.data());
    FirEar(in.H(), block, 1, 0, none.data());
    EXPECT_EQ(none, std::vector<int32_t>(128, 0));
}

TEST(EarFilterTest, RampsFadeAndSaturate)
{
    EarFilter f = {};
    f.taps[0] = 32767;
    f.delay = 0;
    EarCoefficientBlock block;
    BuildEarCoefficients(f, 0, 32767, block);
    EarInput in;
    for (int n = -96; n < 128; ++n)
        in.H()[n] = 32767;
    std::vector<int32_t> in0(128, 0), out0(128, 0);
    FirEarRamp(in.H(), block, 0, 32, in0.data(), 0, 256);
    // 0xff00 is -256 as a signed 16-bit step, so this ramp falls from full scale as fast as the
    // one above rises from zero.
    FirEarRamp(in.H(), block, 0, 32, out0.data(), 32767, 0xff00);
    EXPECT_EQ(in0[0], 0);
    EXPECT_LT(in0[10], in0[100]);
    EXPECT_GT(out0[10], out0[100]);
    // Fade-in and fade-out of a steady signal sum to about the steady level.
    for (int n = 0; n < 128; ++n)
        EXPECT_NEAR(in0[n] + out0[n], 4 * ((32766 * 32767) >> 16), 64) << n;
    // A ramp that reaches full scale stays there.
    std::vector<int32_t> sat(128, 0);
    // The third step would reach 33000, past 32767. The gain has to hold there, as a wrapped
    // 16-bit value would turn negative.
    FirEarRamp(in.H(), block, 0, 32, sat.data(), 30000, 1000);
    EXPECT_EQ(sat[127], sat[120]);
}

TEST(EarFilterTest, FrontRearScalesTheSecondOutput)
{
    EarFilter f = {};
    f.taps[0] = 16384;
    f.delay = 0;
    EarCoefficientBlock block;
    BuildEarCoefficients(f, 0, 32767, block);
    EarInput in;
    for (int n = -96; n < 128; ++n)
        in.H()[n] = 10000;
    std::vector<int32_t> full(128, 0), scaled(128, 0);
    // 16384 is half of 32768, so the second output gets half of the first, within a few units of
    // rounding.
    FirEarFrontRear(in.H(), block, 0, 32, full.data(), scaled.data(), 16384);
    EXPECT_NEAR(scaled[64] * 2, full[64], 4);
}

TEST(EarFilterTest, ReadRefusesShortRecords)
{
    // A record is 57 little-endian 16-bit taps followed by the 16-bit delay at byte 114, 116 bytes
    // in all.
    uint8_t bytes[116] = {};
    bytes[0] = 0x34;
    bytes[1] = 0x12;
    bytes[114] = 7;
    EarFilter f;
    EXPECT_FALSE(f.Read(bytes, 115));
    EXPECT_FALSE(f.Read(nullptr, 116));
    ASSERT_TRUE(f.Read(bytes, 116));
    EXPECT_EQ(f.taps[0], 0x1234);
    EXPECT_EQ(f.delay, 7);
}

} // namespace
