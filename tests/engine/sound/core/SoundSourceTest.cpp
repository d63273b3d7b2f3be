// A source's play states as channels drive them, and the time it keeps by itself block by block
// until a device voice plays it.
#include "engine/sound/core/SoundSource.h"
#include "engine/sound/core/SoundCore.h"
#include "engine/sound/support/SoundResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
std::vector<uint32_t> g_seen;

void RecordState(SoundSource*, uint32_t state, void*)
{
    g_seen.push_back(state & kSoundSourcePlayMask);
}

// A mono 16-bit buffer of frames at rate.
SoundSourceBuffer Frames(uint32_t frames, uint32_t rate)
{
    static const uint8_t bytes[1] = {0};
    return SoundSourceBuffer{bytes, 1, 1, rate, frames * 2, nullptr};
}

class SoundSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_seen.clear();
        m_source.Initialise(kSoundSourceTakesPitch);
        m_source.StateCallback = &RecordState;
    }
    SoundSource m_source;
};

TEST_F(SoundSourceTest, StatesFollowPlayStopAndRestartAsChannelsExpect)
{
    EXPECT_FALSE(m_source.Play(false)); // nothing to play
    const SoundSourceBuffer empty = Frames(0, 22050);
    EXPECT_FALSE(m_source.SetBuffer(&empty));
    const SoundSourceBuffer buffer = Frames(1000, 44100);
    ASSERT_TRUE(m_source.SetBuffer(&buffer));
    struct Step
    {
        const char* Name;
        void (*Act)(SoundSource&);
        uint32_t State;
    };
    const Step steps[] = {
        {"play", [](SoundSource& s) { s.Play(false); }, kSoundSourceStarting},
        {"stop while starting", [](SoundSource& s) { s.Stop(); }, kSoundSourceStopped},
        {"stop while stopped", [](SoundSource& s) { s.Stop(); }, kSoundSourceStopped},
        {"play again", [](SoundSource& s) { s.Play(false); }, kSoundSourceStarting},
        {"first block", [](SoundSource& s) { s.AdvanceBlock(128, 44100); }, kSoundSourcePlaying},
        {"stop while playing", [](SoundSource& s) { s.Stop(); }, kSoundSourceEnded},
        {"play when ended", [](SoundSource& s) { s.Play(false); }, kSoundSourceRestarting},
        {"restarted", [](SoundSource& s) { s.AdvanceBlock(128, 44100); }, kSoundSourcePlaying},
    };
    for (const Step& step : steps) {
        step.Act(m_source);
        EXPECT_EQ(m_source.PlayState(), step.State) << step.Name;
    }
    // Each change of state was reported once.
    EXPECT_EQ(g_seen, (std::vector<uint32_t>{1, 0, 1, 2, 8, 16, 2}));
}

TEST_F(SoundSourceTest, ASourceEndsAfterItsFramesAtItsRateAndPitchOrWrapsWhenLooping)
{
    const SoundSourceBuffer buffer = Frames(1000, 22050); // half the output's rate
    ASSERT_TRUE(m_source.SetBuffer(&buffer));
    m_source.SetPitch(2.0f); // back to one frame per output frame
    ASSERT_TRUE(m_source.Play(false));
    m_source.AdvanceBlock(128, 44100);
    int32_t blocks = 0;
    while (m_source.IsActive() && blocks < 100) {
        m_source.AdvanceBlock(128, 44100);
        ++blocks;
    }
    EXPECT_EQ(blocks, 8); // 1000 frames in blocks of 128
    EXPECT_EQ(m_source.PlayState(), kSoundSourceStopped);

    ASSERT_TRUE(m_source.Play(true));
    for (int32_t i = 0; i < 50; ++i)
        m_source.AdvanceBlock(128, 44100);
    EXPECT_EQ(m_source.PlayState(), kSoundSourcePlaying);
    EXPECT_LT(m_source.Cursor, 1000.0);

    // A source made without the pitch flag keeps its pitch.
    SoundSource fixed;
    fixed.Initialise(0);
    fixed.SetPitch(3.0f);
    EXPECT_EQ(fixed.Pitch, 1.0f);
    fixed.SetVolume(-2000);
    EXPECT_NEAR(fixed.Gain, 0.1f, 1e-4f);
    fixed.SetVolume(-10000);
    EXPECT_EQ(fixed.Gain, 0.0f);
}

TEST_F(SoundSourceTest, TheConeLowersTheLevelOutsideItsInnerAngle)
{
    // Inner 90 degrees, outer 180, half the level outside; the listener seen at an angle from the
    // source's orientation sits on a cone of twice that angle.
    m_source.SetCone(SoundVector{0.0f, 0.0f, 1.0f}, 90, 180, -602);
    struct Case
    {
        float Degrees;
        float Gain;
    };
    const Case cases[] = {{0.0f, 1.0f}, {45.0f, 1.0f}, {67.5f, 0.75f}, {90.0f, 0.5f}, {150.0f, 0.5f}};
    for (const Case& c : cases) {
        const float radians = c.Degrees * 3.14159265f / 180.0f;
        const SoundVector offset{-std::sin(radians), 0.0f, -std::cos(radians)}; // source minus listener
        EXPECT_NEAR(m_source.ConeGain(offset), c.Gain, 2e-3f) << c.Degrees;
    }
    EXPECT_EQ(m_source.ConeGain(SoundVector{}), 1.0f) << "at the source";
}

// Filter records: checked, copied, marked for the voice only when they change; a 3-D source keeps
// one of the two at a time, a 2-D one both; while one is set the source takes no data of more
// than one channel, and a source with such data takes no filter.
TEST_F(SoundSourceTest, FilterRecordsAreCheckedCopiedAndKeptToOneChannel)
{
    const LowpassParams lowpass{900, 0.7f};
    const ShelfParams shelf{2000, 0.5f, 0.7f};
    struct Bad
    {
        const char* Name;
        LowpassParams Lowpass;
        ShelfParams Shelf;
    };
    const float nan = std::nanf("");
    const Bad bad[] = {{"zero Q", {900, 0.0f}, {2000, 0.5f, 0.0f}},
                       {"negative Q or gain", {900, -1.0f}, {2000, -0.5f, 0.7f}},
                       {"not a number", {900, nan}, {2000, nan, 0.7f}}};
    for (const Bad& b : bad) {
        (void)SoundTakePendingResult();
        EXPECT_FALSE(m_source.SetLowpass(&b.Lowpass)) << b.Name;
        EXPECT_EQ(SoundTakePendingResult(), kSoundBadParameter) << b.Name;
        EXPECT_FALSE(m_source.SetShelf(&b.Shelf)) << b.Name;
        EXPECT_EQ(SoundTakePendingResult(), kSoundBadParameter) << b.Name;
    }
    EXPECT_FALSE(m_source.HasFilter());

    m_source.Dirty = 0;
    LowpassParams changing = lowpass;
    ASSERT_TRUE(m_source.SetLowpass(&changing));
    changing.frequency = 100; // the source keeps its own copy
    ASSERT_NE(m_source.Voicing.Lowpass, nullptr);
    EXPECT_EQ(m_source.Voicing.Lowpass->frequency, 900u);
    EXPECT_EQ(m_source.Dirty, uint32_t(kSoundSourceDirtyLowpass));
    m_source.Dirty = 0;
    EXPECT_TRUE(m_source.SetLowpass(&lowpass));
    EXPECT_EQ(m_source.Dirty, 0u) << "an equal record changes nothing";
    ASSERT_TRUE(m_source.SetShelf(&shelf));
    EXPECT_NE(m_source.Voicing.Lowpass, nullptr) << "a 2-D source keeps both";
    EXPECT_EQ(m_source.Dirty, uint32_t(kSoundSourceDirtyShelf));

    // One channel only while filtered.
    const uint8_t bytes[8] = {};
    const SoundSourceBuffer stereo{bytes, 1, 2, 22050, 8, nullptr};
    (void)SoundTakePendingResult();
    EXPECT_FALSE(m_source.SetBuffer(&stereo));
    EXPECT_EQ(SoundTakePendingResult(), kSoundBufferMismatch);
    ASSERT_TRUE(m_source.SetLowpass(nullptr));
    ASSERT_TRUE(m_source.SetShelf(nullptr));
    EXPECT_FALSE(m_source.HasFilter());
    ASSERT_TRUE(m_source.SetBuffer(&stereo));
    EXPECT_FALSE(m_source.SetLowpass(&lowpass));
    EXPECT_EQ(SoundTakePendingResult(), kSoundBufferMismatch);

    // A 3-D source: setting one record drops the other.
    SoundSource positioned;
    positioned.Is3D = true;
    positioned.Initialise(0x3);
    ASSERT_TRUE(positioned.SetLowpass(&lowpass));
    positioned.Dirty = 0;
    ASSERT_TRUE(positioned.SetShelf(&shelf));
    EXPECT_EQ(positioned.Voicing.Lowpass, nullptr);
    EXPECT_NE(positioned.Voicing.Shelf, nullptr);
    EXPECT_EQ(positioned.Dirty, uint32_t(kSoundSourceDirtyLowpass | kSoundSourceDirtyShelf));
}

TEST(SoundSourceShapeTest, HeadRelativeSourcesIgnoreTheListenerAndMutedOnesEndAtTheirMaximum)
{
    SoundCore core;
    ASSERT_TRUE(core.Initialise(SoundPoolSizes{}, SoundDeviceInitParams{}));
    SoundListenerRecord* listener = core.NewListenerRecord();
    ASSERT_NE(listener, nullptr);
    core.SetListenerPosition(listener, SoundVector{100.0f, 0.0f, 0.0f});
    SoundSource* source = core.NewSource3D(0x400000 | 0x802483);
    ASSERT_NE(source, nullptr);
    source->SetPosition(SoundVector{0.0f, 0.0f, 4.0f});
    source->SetDistances(1.0f, 50.0f, 1.0f);
    source->Update3D(core, 0);
    EXPECT_NEAR(source->Voicing.Distance, std::sqrt(10016.0f), 1e-2f);
    EXPECT_NEAR(source->Voicing.DistanceGain, 1.0f / 50.0f, 1e-6f); // held at the maximum

    source->SetMuteBeyondMax(true);
    source->Update3D(core, 0);
    EXPECT_EQ(source->Voicing.DistanceGain, 0.0f);

    source->SetHeadRelative(true);
    source->Update3D(core, 0);
    EXPECT_NEAR(source->Voicing.Distance, 4.0f, 1e-5f);
    EXPECT_NEAR(source->Voicing.DistanceGain, 0.25f, 1e-6f);
    EXPECT_EQ(source->Voicing.Direction[2], 1.0f);
    core.ReleaseSource3D(source);
    core.ReleaseListenerRecord(listener);
    core.Shutdown();
}
} // namespace
