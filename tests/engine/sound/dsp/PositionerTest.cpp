#include "engine/sound/dsp/CentrePositioner.h"
#include "engine/sound/dsp/DelayPanPositioner.h"
#include "engine/sound/dsp/DirectionFilters.h"
#include "engine/sound/dsp/EarFilter.h"
#include "engine/sound/dsp/FilterPositioner.h"
#include "engine/sound/dsp/GainPanPositioner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A direction set for the tests: a unit impulse tap per ear, the delays set by the test.
EarFilter gTestEars[2];

bool TestDirectionFilters(int, float azimuth, float, const EarFilter** first, const EarFilter** second)
{
    *first = azimuth < 0 ? &gTestEars[1] : &gTestEars[0];
    *second = azimuth < 0 ? &gTestEars[0] : &gTestEars[1];
    return true;
}

struct MixBuffers
{
    std::vector<int32_t> data = std::vector<int32_t>(4 * 128, 0);
    int32_t* ptr[4] = {data.data(), data.data() + 128, data.data() + 256, data.data() + 384};
    int32_t At(int c, int n) const { return data[size_t(c) * 128 + size_t(n)]; }
    void Clear() { std::fill(data.begin(), data.end(), 0); }
};

class PositionerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::memset(gTestEars, 0, sizeof(gTestEars));
        gTestEars[0].taps[0] = 32767;
        gTestEars[1].taps[0] = 32767;
        DspSetDirectionFilters(&TestDirectionFilters);
    }
    void TearDown() override { DspSetDirectionFilters(nullptr); }
};

TEST_F(PositionerTest, CentreAtUnityAddsAtHalfGain)
{
    CentrePositioner p(2);
    p.Reset();
    const float ones[2] = {1, 1};
    p.SetPosition(0, 0, 0, 1.0f, ones, false, false);
    EXPECT_EQ(p.GetGain(), 16383);
    std::vector<int16_t> block(128, 20000);
    MixBuffers mix;
    p.MixBlock(block.data(), mix.ptr);
    EXPECT_EQ(mix.At(0, 0), ((20000 * 16383) >> 16) * 2);
    EXPECT_EQ(mix.At(1, 127), mix.At(0, 0));
    EXPECT_EQ(mix.At(2, 0), 0); // a stereo output has no rear channels
}

TEST_F(PositionerTest, PannersAtNinetyDegreesOnStereo)
{
    GainPanPositioner gain(2);
    DelayPanPositioner delay(2);
    gain.Reset();
    delay.Reset();
    gain.SetPosition(90, 0, 1, 1.0f, nullptr, false, false);
    delay.SetPosition(90, 0, 1, 1.0f, nullptr, false, false);
    EXPECT_EQ(gain.GetGain(0), 0);
    EXPECT_EQ(gain.GetGain(1), 32767);
    EXPECT_EQ(delay.GetGain(0), VoicePositioner::MakeGain(0.2f, 1.0f));
    EXPECT_EQ(delay.GetGain(1), 32767);
    std::vector<int16_t> block(128, 1000);
    MixBuffers mix;
    gain.MixBlock(block.data(), mix.ptr);
    EXPECT_EQ(mix.At(0, 64), 0);
    EXPECT_EQ(mix.At(1, 64), ((1000 * 32767) >> 16) * 2);
}

// On four speakers (0 left front, 1 right front, 2 left rear, 3 right rear) the panners put a
// source ahead into the front pair and one behind into the rear pair, on its own side.
TEST_F(PositionerTest, PannersOnQuadPutFrontAheadAndRearBehind)
{
    struct QuadCase
    {
        float Azimuth;
        int Loudest, Quietest;
        float LoudWeight; // of the gain panner: (0.5 + 0.5 cos a)(0.5 - 0.5 sin a) and its mirrors
    };
    const QuadCase cases[] = {
        {-45.0f, 0, 3, 0.72855f},  // left ahead
        {-135.0f, 2, 1, 0.72855f}, // left behind
        {45.0f, 1, 2, 0.72855f},   // right ahead
        {135.0f, 3, 0, 0.72855f},  // right behind
        {0.0f, 0, 2, 0.5f},        // straight ahead: the front pair alone
        {180.0f, 2, 0, 0.5f},      // straight behind: the rear pair alone
    };
    for (const QuadCase& c : cases) {
        GainPanPositioner gain(4);
        DelayPanPositioner delay(4);
        gain.Reset();
        delay.Reset();
        gain.SetPosition(c.Azimuth, 0, 1, 1.0f, nullptr, false, false);
        delay.SetPosition(c.Azimuth, 0, 1, 1.0f, nullptr, false, false);
        for (PanPositioner* p : {static_cast<PanPositioner*>(&gain), static_cast<PanPositioner*>(&delay)}) {
            for (int ch = 0; ch < 4; ++ch) {
                EXPECT_GE(p->GetGain(c.Loudest), p->GetGain(ch)) << c.Azimuth << " channel " << ch;
                EXPECT_LE(p->GetGain(c.Quietest), p->GetGain(ch)) << c.Azimuth << " channel " << ch;
            }
            EXPECT_GT(p->GetGain(c.Loudest), p->GetGain(c.Quietest)) << c.Azimuth;
        }
        EXPECT_NEAR(gain.GetGain(c.Loudest), c.LoudWeight * 32767.0f, 1.0f) << c.Azimuth;
        std::vector<int16_t> block(128, 1000);
        MixBuffers mix;
        gain.MixBlock(block.data(), mix.ptr);
        EXPECT_EQ(mix.At(c.Loudest, 64), ((1000 * int32_t(gain.GetGain(c.Loudest))) >> 16) * 2) << c.Azimuth;
    }
}

TEST_F(PositionerTest, SoftChangeCrossFadesWithinOneBlockHardSwitches)
{
    CentrePositioner p(2);
    p.Reset();
    p.SetVolume(1.0f, nullptr, false);
    p.SetVolume(0.5f, nullptr, true);
    std::vector<int16_t> block(128, 16384);
    MixBuffers mix;
    p.MixBlock(block.data(), mix.ptr);
    // Fades from the old gain (16383) to the new (8191): first sample near the old, last near the new.
    const int32_t oldSample = ((16384 * 16383) >> 16) * 2;
    const int32_t newSample = ((16384 * int32_t(p.GetGain())) >> 16) * 2;
    EXPECT_NEAR(mix.At(0, 0), oldSample, 200);
    EXPECT_NEAR(mix.At(0, 127), newSample, 200);
    for (int n = 1; n < 128; ++n)
        EXPECT_LE(std::abs(mix.At(0, n) - mix.At(0, n - 1)), 200) << n; // no click
    mix.Clear();
    p.MixBlock(block.data(), mix.ptr);
    EXPECT_EQ(mix.At(0, 0), newSample);
    p.SetVolume(1.0f, nullptr, false);
    mix.Clear();
    p.MixBlock(block.data(), mix.ptr);
    EXPECT_EQ(mix.At(0, 0), oldSample);
}

TEST_F(PositionerTest, DelayPannerReadsTheLastBlocksTail)
{
    gTestEars[0].delay = 20;
    gTestEars[1].delay = 20;
    DelayPanPositioner p(2);
    p.Reset();
    p.SetPosition(0, 0, 1, 1.0f, nullptr, false, false);
    EXPECT_EQ(p.GetDelay(0), 20);
    std::vector<int16_t> first(128), second(128, 0);
    for (int n = 0; n < 128; ++n)
        first[n] = int16_t(n + 1);
    MixBuffers mix;
    p.MixBlock(first.data(), mix.ptr);
    mix.Clear();
    p.MixBlock(second.data(), mix.ptr);
    const uint16_t g = p.GetGain(0);
    EXPECT_EQ(mix.At(0, 0), ((109 * int32_t(g)) >> 16) * 2); // sample 108 of the last block
    EXPECT_EQ(mix.At(0, 20), 0);
    // Delays beyond the history are held at its length.
    gTestEars[0].delay = 500;
    p.SetPosition(1, 0, 1, 1.0f, nullptr, false, false);
    EXPECT_EQ(p.GetDelay(0), PanPositioner::kHistory);
}

TEST_F(PositionerTest, FilterPositionerBehindOnQuadWritesRearFull)
{
    FilterPositioner p(4, 8);
    p.Reset();
    const float ones[2] = {1, 1};
    p.SetPosition(180, 0, 1, 1.0f, ones, false, false);
    EXPECT_TRUE(p.IsRearLouder(0));
    std::vector<int16_t> block(128, 8000);
    MixBuffers mix;
    p.MixBlock(block.data(), mix.ptr);
    EXPECT_GT(std::abs(mix.At(2, 100)), std::abs(mix.At(0, 100)));
    // At distance 0 the split is even.
    p.SetPosition(180, 0, 0, 1.0f, ones, false, false);
    EXPECT_FLOAT_EQ(p.GetFrontWeight(), 0.5f);
}

TEST_F(PositionerTest, FilterPositionerWithoutDirectionSetIsSilent)
{
    DspSetDirectionFilters(nullptr);
    FilterPositioner p(2, 4);
    p.Reset();
    p.SetPosition(30, 0, 1, 1.0f, nullptr, false, true);
    std::vector<int16_t> block(128, 8000);
    MixBuffers mix;
    p.MixBlock(block.data(), mix.ptr);
    for (int32_t v : mix.data)
        EXPECT_EQ(v, 0);
}

TEST_F(PositionerTest, FactoryPicksTheKindAndHostileVolumesAreSilent)
{
    std::unique_ptr<VoicePositioner> p(CreateVoicePositioner(0x400000, 2, 4));
    EXPECT_NE(dynamic_cast<GainPanPositioner*>(p.get()), nullptr);
    p.reset(CreateVoicePositioner(0x100000, 2, 4));
    EXPECT_NE(dynamic_cast<FilterPositioner*>(p.get()), nullptr);
    p.reset(CreateVoicePositioner(0x200000, 2, 4));
    EXPECT_NE(dynamic_cast<DelayPanPositioner*>(p.get()), nullptr);
    p.reset(CreateVoicePositioner(7, 2, 4));
    EXPECT_NE(dynamic_cast<CentrePositioner*>(p.get()), nullptr);
    p->Reset();
    p->SetPosition(std::numeric_limits<float>::quiet_NaN(), 0, 0, std::numeric_limits<float>::quiet_NaN(), nullptr,
                   false, true);
    EXPECT_EQ(p->GetVolume(), 0.0f);
    EXPECT_EQ(VoicePositioner::MakeGain(1.0f, 1.0001f), 32767);
    EXPECT_EQ(VoicePositioner::MakeGain(std::numeric_limits<float>::infinity(), 1.0f), 32767);
}

} // namespace

TEST(PositionerSpread, ASpreadSourceNearTheListenerEvensOutTheEars)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct SpreadCase
    {
        float Azimuth, Elevation, Distance, Spread;
        float Left, Right;
    };
    const SpreadCase cases[] = {
        {90.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f},     // a point: the panner alone places it
        {90.0f, 0.0f, 1.0f, 0.0f, 1.5f, 0.5f},     // all around, to the right: the far ear rises
        {-90.0f, 0.0f, 0.5f, 0.0f, 0.5f, 1.5f},    // to the left, closer than one unit
        {90.0f, 0.0f, 1.0f, 0.5f, 1.25f, 0.75f},   // half of it around
        {90.0f, 0.0f, 4.0f, 0.0f, 1.125f, 0.875f}, // farther off it narrows as 1 / distance
        {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f},      // straight ahead both ears hear it alike
        {90.0f, 90.0f, 1.0f, 0.0f, 1.0f, 1.0f},    // overhead too
        {90.0f, 0.0f, 1.0f, nan, 1.0f, 1.0f},      // a broken spread is a point
        {90.0f, 0.0f, nan, 0.0f, 1.5f, 0.5f},      // a broken distance is one unit
        {90.0f, 0.0f, 1.0f, 3.0f, 1.0f, 1.0f},     // spreads are held to 0..1
        {90.0f, 0.0f, 1.0f, -2.0f, 1.5f, 0.5f},
        {450.0f, nan, 1.0f, 0.0f, 1.0f, 1.0f}, // angles out of range are held, then broken ones are 0
    };
    for (const SpreadCase& c : cases) {
        float ears[2] = {-1.0f, -1.0f};
        VoicePositioner::ComputeSpread(c.Azimuth, c.Elevation, c.Distance, c.Spread, ears);
        EXPECT_NEAR(ears[0], c.Left, 1e-5f) << c.Azimuth << " " << c.Elevation << " " << c.Distance << " " << c.Spread;
        EXPECT_NEAR(ears[1], c.Right, 1e-5f) << c.Azimuth << " " << c.Elevation << " " << c.Distance << " " << c.Spread;
    }
}
