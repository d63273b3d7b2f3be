/*
 * Follows a voice's gains from their rules to the mixer, and its room level into the reverb.
 * Update works out speaker gains from level tables or pan, Commit turns them into Q15 targets, and
 * Mix ramps the current gains to those targets over one block. The reverb send ramps in the same
 * way. An immediate commit skips the ramp.
 */
#include "engine/sound/dsp/SoftwareReverbEffect.h"
#include "engine/sound/dsp/VoiceGains2D.h"
#include "engine/sound/dsp/VoiceSend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(VoiceGains2DTest, RulesAndTheirRepeat)
{
    VoiceGains2D g;
    // Each level pairs a speaker bit with hundredths of a decibel: -600 is -6 dB, a factor of
    // 10^-0.3 or about 0.5.
    const SpeakerLevel tableA[] = {{1, -600.0f}, {16, 0.0f}, {64, 0.0f}};
    g.Update(0x400, tableA, 3, nullptr, 0, 0.0f, 1.0f, false);
    EXPECT_EQ(g.GetLastRule(), VoiceGains2D::Rule::TableA);
    EXPECT_NEAR(g.GetGain(0), std::pow(10.0f, -0.3f), 1e-4f);
    EXPECT_EQ(g.GetGain(2), 1.0f);
    g.Update(0x202, nullptr, 0, nullptr, 0, -1.0f, 0.5f, false);
    EXPECT_EQ(g.GetLastRule(), VoiceGains2D::Rule::Pan);
    EXPECT_EQ(g.GetGain(0), 0.5f);
    EXPECT_EQ(g.GetGain(1), 0.0f); // pan -1: right silent
    EXPECT_EQ(g.GetGain(3), 0.0f);
    // An envelope or volume change (0x48) repeats the last rule only.
    g.Update(0x8, tableA, 3, nullptr, 0, 1.0f, 1.0f, false);
    EXPECT_EQ(g.GetGain(1), 1.0f);
    EXPECT_EQ(g.GetGain(0), 0.0f);
    g.Update(0x202, nullptr, 0, nullptr, 0, -1.0f, 1.0f, true); // mono speakers: pan has no effect
    EXPECT_EQ(g.GetGain(1), 1.0f);
}

TEST(VoiceGains2DTest, NewGainsRampOverOneBlock)
{
    SoftwareMixer mixer;
    ASSERT_TRUE(mixer.SetChannelCount(2));
    VoiceGains2D g;
    g.Update(0x202, nullptr, 0, nullptr, 0, 0.0f, 1.0f, false);
    g.Commit(0x2, 1.0f, true);
    EXPECT_EQ(g.GetCurrent(0), 32767u);
    EXPECT_FALSE(g.IsRamping());
    g.Commit(0x2, 0.5f, false);
    EXPECT_TRUE(g.IsRamping());
    std::vector<int16_t> block(128, 30000);
    mixer.Clear();
    g.Mix(mixer, block.data(), 1);
    EXPECT_FALSE(g.IsRamping());
    // 0.5 * 32767 is cut to 16383, and the ramp must end on this target exactly.
    EXPECT_EQ(g.GetCurrent(0), 16383u);
    const int32_t* acc = mixer.Accumulator(0);
    EXPECT_NEAR(acc[0], 29999, 2);
    for (int n = 1; n < 128; ++n)
        EXPECT_LE(std::abs(acc[n] - acc[n - 1]), 120) << n;
    EXPECT_NEAR(acc[127], 15000, 200);
}

TEST(VoiceSendTest, RoomLevelRampsIntoTheReverbInput)
{
    SoftwareReverbEffect reverb;
    VoiceSend send;
    send.SetRoomLevel(0, true);
    EXPECT_EQ(send.GetCurrent(), 32767u);
    send.SetRoomLevel(-2000, false);
    // -2000 is -20 dB: 32767 / 10 = 3276.7, rounded to 3277.
    EXPECT_EQ(send.GetTarget(), 3277u);
    std::vector<int16_t> block(128, 16384);
    send.Send(reverb, block.data(), 1);
    EXPECT_TRUE(reverb.HasInput());
    // The input is constant, so the fall from first to last sample comes from the ramp alone.
    EXPECT_GT(reverb.GetSend()[0], reverb.GetSend()[127]);
    EXPECT_EQ(send.GetCurrent(), 3277u);
    send.SetRoom3D(0, std::nanf(""), 1.0f, false);
    // NaN must end as silence and not reach the gain.
    EXPECT_EQ(send.GetTarget(), 0u);
}

} // namespace
