/*
 * Checks the shared DSP kernel against hand-computed samples: float to integer conversion, scaled
 * block operations, ring access and the biquad. A test reaches the kernel through a user object
 * that it keeps for as long as it calls the kernel, since the kernel goes away with its last user.
 * The block operations run twice, once with the plain form forced and once without. The lifetime
 * test counts users globally, so it needs every earlier test to have released its own.
 */
#include "engine/sound/dsp/DspKernel.h"
#include "engine/sound/dsp/DspConvert.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The using-declaration makes Kernel() callable from a test body; the object also counts as one
// kernel user while it lives.
struct KernelUserForTest : DspKernelUser
{
    using DspKernelUser::Kernel;
};

TEST(DspConvertTest, FastConversionTruncatesExceptAtExactIntegers)
{
    // The expected values fit rounding x - 0.5 to nearest even, then adding one for negative x:
    // 3.0 gives 2.5 and so 2, while -2.0 gives -2.5, then -2, then -1.
    const struct
    {
        float in;
        int32_t out;
    } cases[] = {{2.3f, 2},   {2.7f, 2},   {2.0f, 2}, {3.0f, 2},          {-2.3f, -2},
                 {-2.7f, -2}, {-2.0f, -1}, {0.0f, 0}, {1e30f, INT32_MAX}, {-1e30f, INT32_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(DspFastToInt(c.in), c.out) << c.in;
    EXPECT_EQ(DspFastToInt(std::numeric_limits<float>::quiet_NaN()), 0);
}

class DspKernelFormsTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { DspForcePlainKernel(GetParam()); }
    // The forced form is global state that outlasts the fixture, so it is put back for the tests
    // that follow.
    void TearDown() override { DspForcePlainKernel(false); }
};

TEST_P(DspKernelFormsTest, BlockOperationsFollowTheFormulas)
{
    KernelUserForTest user;
    const DspKernel& k = user.Kernel();
    EXPECT_EQ(k.IsSse(), GetParam() ? 0 : 1);
    // Thirteen is no multiple of four, so a loop four samples wide is left with a tail of one.
    std::vector<float> src(13), dst(13, 1.0f);
    for (int i = 0; i < 13; ++i)
        src[i] = float(i + 1);
    // The gain at sample i is 0.5 + 0.25 i and the result is added to dst: at i = 12 that is 1 +
    // 3.5 * 13 = 46.5.
    k.RampScaleAdd(dst.data(), src.data(), 0.5f, 0.25f, 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_FLOAT_EQ(dst[i], 1.0f + (0.5f + 0.25f * float(i)) * src[i]) << i;
    // Overwrites rather than adds: 13 * 2 = 26, with nothing left of the 46.5 from before.
    k.ScaleCopy(dst.data(), src.data(), 2.0f, 13);
    EXPECT_FLOAT_EQ(dst[12], 26.0f);
    // n = 0 touches nothing.
    dst[0] = 7.0f;
    k.ScaleInPlace(dst.data(), 0.0f, 0);
    EXPECT_EQ(dst[0], 7.0f);
}

INSTANTIATE_TEST_SUITE_P(PlainAndSse, DspKernelFormsTest, ::testing::Values(true, false));

TEST(DspKernelTest, RingSpansSplitAtTheEnd)
{
    KernelUserForTest user;
    const DspKernel& k = user.Kernel();
    float store[8] = {};
    DspRing ring{store, 8, 0};
    const float src[5] = {1, 2, 3, 4, 5};
    k.WriteRing(ring, 4, src, 4); // ends exactly at the end: one piece
    EXPECT_EQ(store[7], 4.0f);
    EXPECT_EQ(store[0], 0.0f);
    k.WriteRing(ring, 4, src, 5); // one more: the fifth lands at 0
    EXPECT_EQ(store[0], 5.0f);
    float out[5] = {};
    // Reads positions 6, 7, 0 and 1 with gains 1, 2, 3 and 4. The ring holds 3, 4, 5 and 0 there,
    // so a ramp restarted at the split would give 5 instead of 15 for out[2].
    k.ReadRingRamped(out, ring, 6, 1.0f, 1.0f, 4); // ramp continues across the split
    EXPECT_FLOAT_EQ(out[0], 1.0f * store[6]);
    EXPECT_FLOAT_EQ(out[2], 3.0f * store[0]);
    EXPECT_FLOAT_EQ(out[3], 4.0f * store[1]);
}

TEST(DspKernelTest, BiquadIdentityAndClearedSilence)
{
    KernelUserForTest user;
    const DspKernel& k = user.Kernel();
    const float a[3] = {1, 0, 0}, b[3] = {1, 0, 0};
    float state[2] = {1.0f, 1.0f};
    const float in[4] = {0.25f, -3.0f, 7.5f, 2.0f};
    float out[4];
    k.Biquad(out, in, a, b, state, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], in[i]);
    // The state keeps the last two values, newest first, each with one added: 2.0 is kept as 3.0
    // and 7.5 as 8.5.
    EXPECT_EQ(state[0], 3.0f);
    EXPECT_EQ(state[1], 8.5f);
    const float a2[3] = {1, 1.6f, -0.7f}, b2[3] = {0.3f, 0.2f, 0.1f};
    // Because of that offset a cleared state is 1.0, not 0. Silence through it must stay exactly
    // zero even with strong feedback.
    float cleared[2] = {1.0f, 1.0f};
    const float zeros[8] = {};
    float y[8];
    k.Biquad(y, zeros, a2, b2, cleared, 8);
    for (float v : y)
        EXPECT_EQ(v, 0.0f);
}

TEST(DspKernelTest, UsersKeepOneKernelAlive)
{
    ASSERT_EQ(DspKernelUserCount(), 0);
    auto* first = new KernelUserForTest;
    auto* second = new KernelUserForTest;
    EXPECT_EQ(DspKernelUserCount(), 2);
    // One user is left, so the kernel must survive this delete and go only with the second.
    delete first;
    EXPECT_NE(DspGetKernel(), nullptr);
    delete second;
    EXPECT_EQ(DspGetKernel(), nullptr);
    // A user made after the kernel was released must bring it back.
    KernelUserForTest third;
    EXPECT_NE(DspGetKernel(), nullptr);
    EXPECT_EQ(DspKernelUserCount(), 1);
}

} // namespace
