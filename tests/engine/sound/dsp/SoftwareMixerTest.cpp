/*
 * Checks the software mixer and its output limiter with blocks whose results can be worked out by
 * hand. Source planes are scaled by Q15 gains and added into 32-bit accumulators, one for each
 * output channel; WriteChannel then turns an accumulator into 16-bit output through that channel's
 * limiter. The adding routines sum onto what is already there, so a test sets the channel count
 * and clears before it mixes. The vector forms of the mixer are compared with the plain one, and
 * the limiter is run both through the mixer and alone.
 */
#include "engine/sound/dsp/SoftwareMixer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Samples are planar: plane k starts at k * kMixBlock, so a 5.1 source is six runs of kMixBlock
// samples and not interleaved frames.
std::vector<int16_t> Planes(int count, int16_t value)
{
    return std::vector<int16_t>(size_t(count) * kMixBlock, value);
}

TEST(SoftwareMixerTest, AddingRoutinesFollowTheFormulas)
{
    SoftwareMixer m;
    ASSERT_TRUE(m.SetChannelCount(2));
    m.Clear();
    std::vector<int16_t> src(kMixBlock);
    for (int n = 0; n < kMixBlock; ++n)
        src[n] = int16_t(n * 250 - 16000);
    // The gain is Q15, so 16384 is one half: sample 0 is -16000 and gives -8000.
    m.AddPcm16(src.data(), m.Accumulator(0), 16384);
    for (int n = 0; n < kMixBlock; ++n)
        EXPECT_EQ(m.Accumulator(0)[n], (16384 * src[n]) >> 15);
    m.Clear();
    // The gain of sample n is 1000 + 100 * n, so sample 5 uses 1500. Its source is -14750, and the
    // shift rounds -675.2 down to -676.
    m.AddPcm16Ramp(src.data(), m.Accumulator(1), 1000, 100);
    EXPECT_EQ(m.Accumulator(1)[5], (1500 * src[5]) >> 15);
    std::vector<float> f(kMixBlock, 2.5f);
    m.Clear();
    m.AddFloat(f.data(), m.Accumulator(0));
    EXPECT_EQ(m.Accumulator(0)[0], 2); // nearest, ties to even
    // NaN must add nothing and 1e38, far beyond the int32 range, must saturate; a plain C++ cast
    // of either to an integer is undefined.
    f[1] = std::numeric_limits<float>::quiet_NaN();
    f[2] = 1e38f;
    m.Clear();
    m.AddFloat(f.data(), m.Accumulator(0));
    EXPECT_EQ(m.Accumulator(0)[1], 0);
    EXPECT_EQ(m.Accumulator(0)[2], INT32_MAX);
}

TEST(SoftwareMixerTest, VectorFormsStayWithinOneBitOfThePlainForm)
{
    SoftwareMixer plain;
    SoftwareMixerSse sse;
    SoftwareMixerMmx mmx;
    for (SoftwareMixerBase* m : {static_cast<SoftwareMixerBase*>(&plain), static_cast<SoftwareMixerBase*>(&sse),
                                 static_cast<SoftwareMixerBase*>(&mmx)}) {
        ASSERT_TRUE(m->SetChannelCount(2));
        m->Clear();
    }
    std::vector<int16_t> src(kMixBlock);
    // Multiples of 7919 modulo 65536 jump about the int16 range, starting at -32768 and then
    // -24849, so both signs and large values meet the gain.
    for (int n = 0; n < kMixBlock; ++n)
        src[n] = int16_t((n * 7919) % 65536 - 32768);
    plain.AddPcm16(src.data(), plain.Accumulator(0), 23456);
    sse.AddPcm16(src.data(), sse.Accumulator(0), 23456);
    mmx.AddPcm16(src.data(), mmx.Accumulator(0), 23456);
    plain.AddPcm16Ramp(src.data(), plain.Accumulator(1), 100, 200);
    sse.AddPcm16Ramp(src.data(), sse.Accumulator(1), 100, 200);
    for (int n = 0; n < kMixBlock; ++n) {
        // The vector forms may differ from the plain shift in the last bit, but must agree with
        // each other exactly, so that a mix does not depend on which of the two runs.
        EXPECT_LE(std::abs(plain.Accumulator(0)[n] - sse.Accumulator(0)[n]), 1) << n;
        EXPECT_EQ(sse.Accumulator(0)[n], mmx.Accumulator(0)[n]) << n;
        EXPECT_LE(std::abs(plain.Accumulator(1)[n] - sse.Accumulator(1)[n]), 1) << n;
    }
}

TEST(SoftwareMixerTest, RoutingPerSourceAndOutputLayout)
{
    const uint32_t gains[6] = {32767, 32767, 32767, 32767, 32767, 32767};
    // Each product is cut before it is summed, which is why the folded sums fall short of 1000.
    // Half of the gain is 16383 and gives 499, a quarter is 8191 and gives 249. Stereo to mono is
    // therefore 499 + 499 = 998, and quad to mono 4 * 249 = 996.
    struct Case
    {
        int sourceChannels, outputChannels;
        int32_t expected[6]; // accumulator 0..5 for a block of 1000 in every plane
    };
    // 1000 * 32767 >> 15 = 999; halves and quarters from the shifted gains.
    const Case cases[] = {
        {1, 2, {999, 999, 0, 0, 0, 0}},
        {2, 1, {998, 0, 0, 0, 0, 0}},
        {2, 4, {999, 999, 999, 999, 0, 0}},
        {4, 1, {996, 0, 0, 0, 0, 0}},
        {4, 2, {998, 998, 0, 0, 0, 0}},
        {6, 1, {996 + 499, 0, 0, 0, 0, 0}}, // LFE dropped
        {6, 2, {998 + 249, 998 + 249, 0, 0, 0, 0}},
        {6, 4, {999 + 499, 999 + 499, 999, 999, 0, 0}},
        {6, 6, {999, 999, 999, 999, 999, 999}},
    };
    for (const Case& c : cases) {
        SoftwareMixer m;
        // The clear runs while six channels are set, because all six accumulators are compared
        // below, including those the tested layout does not use.
        ASSERT_TRUE(m.SetChannelCount(6));
        m.Clear();
        ASSERT_TRUE(m.SetChannelCount(c.outputChannels));
        const std::vector<int16_t> planes = Planes(c.sourceChannels, 1000);
        switch (c.sourceChannels) {
        case 1:
            m.MixMono(planes.data(), gains);
            break;
        case 2:
            m.MixStereo(planes.data(), gains);
            break;
        case 4:
            m.MixQuad(planes.data(), gains);
            break;
        default:
            m.Mix51(planes.data(), gains);
            break;
        }
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(m.Accumulator(k)[0], c.expected[k])
                << c.sourceChannels << "->" << c.outputChannels << " acc " << k;
    }
}

TEST(SoftwareMixerTest, RefusesUnknownChannelCounts)
{
    SoftwareMixer m;
    for (int bad : {0, 3, 5, 7, 8, -1, 1 << 30})
        EXPECT_FALSE(m.SetChannelCount(bad));
    // A refused count leaves the mixer as it was, here still without channels.
    EXPECT_EQ(m.GetChannelCount(), 0);
    int16_t out[kMixBlock * 6] = {};
    m.WriteChannel(out, 0); // no channels yet: nothing written
    m.WriteChannel(out, 9);
    EXPECT_EQ(out[0], 0);
}

TEST(OutputLimiterTest, TwoFullScaleVoicesPassWithoutLimiting)
{
    SoftwareMixer m;
    ASSERT_TRUE(m.SetChannelCount(1));
    m.ResetLimiters();
    std::vector<int16_t> out(kMixBlock);
    for (int block = 0; block < 4; ++block) {
        // 65534 is 2 * 32767, two voices at full scale. The limiter has to let this sum by, and
        // the output clips to 32767 without the gain being pulled down.
        for (int n = 0; n < kMixBlock; ++n)
            m.Accumulator(0)[n] = 65534;
        m.WriteChannel(out.data(), 0);
    }
    EXPECT_EQ(m.GetLimiter(0).GetState(), OutputLimiter::kPass);
    EXPECT_EQ(out[kMixBlock - 1], 32767);
}

TEST(OutputLimiterTest, NeverExceedsFullScaleAndRecovers)
{
    SoftwareMixer m;
    ASSERT_TRUE(m.SetChannelCount(2));
    m.ResetLimiters();
    std::vector<int16_t> out(kMixBlock * 2);
    uint32_t seed = 12345;
    bool limited = false;
    int32_t peakOut = 0;
    for (int block = 0; block < 400; ++block) {
        for (int n = 0; n < kMixBlock; ++n) {
            // Unsigned arithmetic wraps, so this generator gives the same noise on each run.
            seed = seed * 1664525u + 1013904223u;
            // Forty loud blocks range from -200000 to 199999, about six times full scale; the 360
            // after them stay within 0 to 1999, which gives the envelope time to fall.
            const int32_t loud = block < 40 ? int32_t(seed >> 8) % 400000 - 200000 : int32_t(seed >> 20) % 2000;
            m.Accumulator(0)[n] = loud;
            // INT32_MIN has no positive counterpart in int32_t, so it is the hardest value for
            // code that takes a magnitude.
            m.Accumulator(1)[n] = block < 40 ? INT32_MIN : 0;
        }
        m.WriteChannel(out.data(), 0);
        // Output is interleaved: channel 1 starts one sample in and steps by the channel count.
        m.WriteChannel(out.data() + 1, 1);
        limited = limited || m.GetLimiter(0).GetState() == OutputLimiter::kLimiting;
        for (int16_t v : out)
            peakOut = std::max(peakOut, std::abs(int32_t(v)));
    }
    EXPECT_TRUE(limited);
    EXPECT_LE(peakOut, 32768);
    // Quiet input long enough lets the envelope fall back and the limiter pass again.
    EXPECT_EQ(m.GetLimiter(0).GetState(), OutputLimiter::kPass);
}

TEST(OutputLimiterTest, OnePeakLimitsItsDelayedOutput)
{
    OutputLimiter l;
    l.Reset();
    std::vector<int32_t> in(kMixBlock, 0);
    std::vector<int16_t> out(kMixBlock);
    in[0] = 60000;
    in[1] = 30000;
    l.LimitBlock(in.data(), out.data(), 1, kMixBlock);
    EXPECT_EQ(l.GetState(), OutputLimiter::kLimiting);
    EXPECT_EQ(out[86], 0);
    EXPECT_EQ(out[87], 32767); // the peak leaves 87 samples later, saturated
    // Bringing 60000 down to 32767 takes a gain of about 0.55, which turns 30000 into roughly
    // 16400, between the two bounds.
    EXPECT_LT(out[88], 20000); // its neighbour leaves scaled by the envelope
    EXPECT_GT(out[88], 10000);
}

TEST(SoftwareMixerTest, ReverbOutputPerLayout)
{
    float p[4][kMixBlock];
    for (int k = 0; k < 4; ++k)
        for (int n = 0; n < kMixBlock; ++n)
            p[k][n] = float(100 * (k + 1));
    const float* planes[4] = {p[0], p[1], p[2], p[3]};
    // Mono takes the mean of the four planes, (100 + 200 + 300 + 400) / 4 = 250. Stereo takes the
    // mean of planes 0 and 2 on the left, 200, and of planes 1 and 3 on the right, 300. With four
    // or six channels the planes go through unchanged.
    const struct
    {
        int channels;
        int32_t acc0, acc1, acc3;
    } cases[] = {{1, 250, 0, 0}, {2, 200, 300, 0}, {4, 100, 200, 400}, {6, 100, 200, 400}};
    for (const auto& c : cases) {
        SoftwareMixer m;
        ASSERT_TRUE(m.SetChannelCount(6));
        m.Clear();
        ASSERT_TRUE(m.SetChannelCount(c.channels));
        m.AddReverbOutput(planes);
        EXPECT_EQ(m.Accumulator(0)[3], c.acc0);
        EXPECT_EQ(m.Accumulator(1)[3], c.acc1);
        EXPECT_EQ(m.Accumulator(3)[3], c.acc3);
    }
}

} // namespace
