/*
 * Checks the null and SDL back ends, and the channel-mask and speaker-mode helpers, against fixed
 * numbers. A back end is started with a channel count and a buffering in frames, then asked for
 * room and for a block. After a refused Start or a Stop it must report no room and return a null
 * block.
 */
#include "engine/sound/output/OutputBackEnd.h"
#include "engine/sound/output/NullBackEnd.h"
#include "engine/sound/output/SdlBackEnd.h"
#include "engine/sound/output/SpeakerConfigQuery.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(NullBackEndTest, AnswersOneBufferingOfBlocksThenFullOnce)
{
    for (int32_t frames : {128, 384, 4480}) {
        NullBackEnd output;
        ASSERT_TRUE(output.Open(nullptr, nullptr, false));
        ASSERT_TRUE(output.Start(2, frames));
        // The refusal that ends the first round uses up the one full answer, so the second round
        // must count the same number again.
        for (int round = 0; round < 2; ++round) {
            int32_t free = 0;
            // The cap of 100 turns a back end that never reports full into a failed count instead
            // of a hang.
            while (output.HasFreeBlock() && free < 100)
                ++free;
            EXPECT_EQ(free, frames / kOutputBlockFrames) << frames;
        }
        EXPECT_NE(output.GetBlock(), nullptr);
        EXPECT_EQ(output.GetMinimumFrames(), 128);
    }
}

TEST(NullBackEndTest, RefusesLayoutsItCannotStream)
{
    NullBackEnd output;
    EXPECT_FALSE(output.Start(0, 4480));
    EXPECT_FALSE(output.Start(7, 4480));
    EXPECT_FALSE(output.Start(2, 64));
    EXPECT_FALSE(output.HasFreeBlock());
    EXPECT_EQ(output.GetBlock(), nullptr);
}

TEST(OutputLayoutTest, ChannelMasksAndSpeakerModes)
{
    EXPECT_EQ(OutputChannelMask(2), 0x3u);
    // Four channels set bits 0, 1, 4 and 5, not the lowest four.
    EXPECT_EQ(OutputChannelMask(4), 0x33u);
    EXPECT_EQ(OutputChannelMask(6), 0x3Fu);
    EXPECT_EQ(OutputChannelMask(3), 0u);
    const int32_t modes[][2] = {
        {1, 2}, {2, 4}, {4, 8}, {6, 64}, {8, 128}, {0, kSpeakerModeUnknown}, {3, kSpeakerModeUnknown}};
    for (const auto& row : modes)
        EXPECT_EQ(SpeakerConfigQuery::ModeForChannels(row[0]), row[1]) << row[0];
}

TEST(SdlBackEndTest, StreamsOnTheDummyDriverAndRefusesHostileLayouts)
{
    // Set before Open, because SDL reads the variable when it initialises audio.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlBackEnd output;
    ASSERT_TRUE(output.Open(nullptr, nullptr, false));
    EXPECT_FALSE(output.Start(0, 4480));
    EXPECT_FALSE(output.Start(2, 0));
    // Two channels of 1 << 30 frames make 2^31 samples, one more than int32_t holds.
    EXPECT_FALSE(output.Start(2, 1 << 30));
    ASSERT_TRUE(output.Start(2, SdlBackEnd::kMinimumFrames)) << output.LastError();
    // Primed full of silence: no room until the platform plays some of it.
    EXPECT_FALSE(output.HasFreeBlock());
    // GetBlock still hands out a block while HasFreeBlock says no, so the commit needs no wait for
    // playback.
    ASSERT_NE(output.GetBlock(), nullptr);
    output.CommitBlock();
    EXPECT_EQ(output.BlocksCommitted(), 1);
    output.Stop();
    EXPECT_FALSE(output.HasFreeBlock());
    EXPECT_EQ(output.GetBlock(), nullptr);
}
