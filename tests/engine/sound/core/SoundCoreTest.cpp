// The runtime core: pools, global values, speaker modes, listeners and the block loop.
#include "engine/sound/core/SoundCore.h"
#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundResult.h"

#include <gtest/gtest.h>

namespace {
// An output that wants a given number of blocks per update and counts what it is asked to do.
class ScriptedDevice : public SoundDevice
{
public:
    // The counters and settings are static because the core makes the device itself through the
    // factory, and a test must be able to set them before that device exists.
    static int32_t s_blocksPerUpdate;
    static int32_t s_openCode;
    static int32_t s_mixed;
    static int32_t s_prepared;

    int32_t Open(const SoundDeviceInitParams&) override
    {
        // A 3D request must stay within these bits: 0x400000 | 0x800483 does, while 0x100000 falls
        // outside and is refused.
        m_caps.Software3DFlags = 0x400000 | 0x802483;
        m_caps.Software2DFlags = 0x10403;
        return s_openCode;
    }
    SoundDeviceCaps& Caps() override { return m_caps; }
    // The fixed start of 100 and counter of 142 make the core's clock read 42 in each test that
    // opens the device.
    uint64_t StartCount() const override { return 100; }
    uint64_t Counter() const override { return 142; }
    // The post-decrement answers true m_due times and then false, which ends the core's block
    // loop. The refusing call also takes the count below zero, so Rearm assigns a new count and
    // does not add to it.
    bool IsBlockDue() override { return m_due-- > 0; }
    void PrepareBlock() override { ++s_prepared; }
    void MixBlock() override { ++s_mixed; }
    int32_t SetSpeakerMode(int32_t mode, int32_t) override { return mode == -1 ? -9 : 0; }
    void GetSpeakerMode(int32_t* mode, int32_t* second) const override
    {
        *mode = 4;
        *second = 0;
    }
    void Rearm() { m_due = s_blocksPerUpdate; }

private:
    SoundDeviceCaps m_caps;
    int32_t m_due = 0;
};
int32_t ScriptedDevice::s_blocksPerUpdate = 1;
int32_t ScriptedDevice::s_openCode = 0;
int32_t ScriptedDevice::s_mixed = 0;
int32_t ScriptedDevice::s_prepared = 0;

SoundDevice* SoundMakeScriptedDevice()
{
    return SoundDeviceNew<ScriptedDevice>();
}

// Each test gets its own core but shares the process-wide device factory, pending result and
// static counters, so the fixture puts those back around it. The tests call Initialise themselves,
// since pool sizes and the open code differ.
class SoundCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SoundSetDeviceFactory(&SoundMakeScriptedDevice);
        // Statics outlive the fixture, so an open code of -9 left by one test would make the next
        // Initialise fail. The block count needs no reset because Run sets it.
        ScriptedDevice::s_openCode = 0;
        ScriptedDevice::s_mixed = 0;
        ScriptedDevice::s_prepared = 0;
        (void)SoundTakePendingResult();
    }
    void TearDown() override
    {
        m_core.Shutdown();
        SoundSetDeviceFactory(nullptr);
        (void)SoundTakePendingResult();
    }
    // Needs a successful Initialise, as the device pointer is null otherwise. The device must be
    // rearmed before RunBlocks, or it would report no block due and nothing would be mixed.
    void Run(int32_t blocks)
    {
        ScriptedDevice::s_blocksPerUpdate = blocks;
        static_cast<ScriptedDevice*>(m_core.Device())->Rearm();
        m_core.RequestFullUpdate();
        m_core.RunBlocks();
    }
    SoundCore m_core;
};

TEST_F(SoundCoreTest, AnExhaustedPoolAnswersNoneUntilAnElementComesBack)
{
    SoundPoolSizes sizes;
    ASSERT_TRUE(m_core.Initialise(sizes, SoundDeviceInitParams{}));
    SoundSource* sources[64];
    for (SoundSource*& source : sources)
        ASSERT_NE(source = m_core.NewSource2D(0x10403), nullptr);
    EXPECT_EQ(m_core.NewSource2D(0x10403), nullptr);
    EXPECT_EQ(SoundTakePendingResult(), kSoundPoolEmpty);
    m_core.ReleaseSource2D(sources[10]);
    // All 64 elements were in use, so the one just released is the only free one and the same
    // pointer comes back.
    EXPECT_EQ(m_core.NewSource2D(0x10403), sources[10]);
    EXPECT_EQ(m_core.Pool(SoundCore::kPool2D).UsedCount(), 64);
}

TEST_F(SoundCoreTest, PoolSizesChooseOnDemandDisabledOrPreallocated)
{
    SoundPoolSizes sizes;
    // A size of -1 creates elements on demand with no pool behind them, 0 turns the kind off, and
    // a positive size is allocated up front: one listener record is granted and the second
    // refused.
    sizes.Sources2D = -1;
    sizes.Sources3D = 0;
    sizes.ListenerRecords = 1;
    sizes.Environments = 2;
    ASSERT_TRUE(m_core.Initialise(sizes, SoundDeviceInitParams{}));
    SoundSource* a = m_core.NewSource2D(0);
    SoundSource* b = m_core.NewSource2D(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(m_core.Pool(SoundCore::kPool2D).HasPool());
    m_core.ReleaseSource2D(a); // destroyed, not pooled
    EXPECT_EQ(m_core.Pool(SoundCore::kPool2D).UsedCount(), 1);
    EXPECT_EQ(m_core.NewSource3D(0x400000), nullptr);
    EXPECT_EQ(SoundTakePendingResult(), kSoundPoolEmpty);
    EXPECT_NE(m_core.NewListenerRecord(), nullptr);
    EXPECT_EQ(m_core.NewListenerRecord(), nullptr);
    EXPECT_EQ(SoundTakePendingResult(), kSoundPoolEmpty);
    EXPECT_EQ(m_core.Pool(SoundCore::kPoolEnvironments).FreeCount(), 2);
}

TEST_F(SoundCoreTest, ThreeDFlagsTheDeviceLacksAreRefused)
{
    ASSERT_TRUE(m_core.Initialise(SoundPoolSizes{}, SoundDeviceInitParams{}));
    EXPECT_EQ(m_core.NewSource3D(0x100000), nullptr);
    EXPECT_EQ(SoundTakePendingResult(), kSoundUnsupportedFlags);
    EXPECT_NE(m_core.NewSource3D(0x400000 | 0x800483), nullptr);
}

TEST_F(SoundCoreTest, AFailingDeviceLeavesItsCodePending)
{
    ScriptedDevice::s_openCode = -9;
    EXPECT_FALSE(m_core.Initialise(SoundPoolSizes{}, SoundDeviceInitParams{}));
    EXPECT_EQ(m_core.Device(), nullptr);
    EXPECT_EQ(SoundTakePendingResult(), -9);
    // With no device there is no counter to read, and the clock answers 0 rather than 42.
    EXPECT_EQ(m_core.Now(), 0u);
}

TEST_F(SoundCoreTest, GlobalValuesSetDirtyBitsOnlyWhenTheyChange)
{
    ASSERT_TRUE(m_core.Initialise(SoundPoolSizes{}, SoundDeviceInitParams{}));
    // 1.0 is already the value after Initialise, so setting it marks nothing.
    m_core.SetDopplerFactor(1.0f);
    EXPECT_EQ(m_core.DirtyBits(), 0u);
    m_core.SetDopplerFactor(2.0f);
    EXPECT_EQ(m_core.DirtyBits(), 0x10000u);
    EXPECT_FLOAT_EQ(m_core.DopplerRatio(), 2.0f / 330.0f);
    m_core.ClearDirtyBits();
    m_core.SetHandedness(1);
    EXPECT_EQ(m_core.HandednessFactor(), -1.0f);
    EXPECT_EQ(m_core.DirtyBits(), 0xBF8000u);
    m_core.ClearDirtyBits();
    m_core.SetHandedness(1);
    EXPECT_EQ(m_core.DirtyBits(), 0u);
    m_core.SetHandedness(2);
    EXPECT_EQ(m_core.HandednessFactor(), 1.0f);
    m_core.ClearDirtyBits();
    m_core.SetDistanceScale(2.0f);
    m_core.SetRolloffFactor(0.5f);
    m_core.SetHFReference(4000);
    m_core.SetSpreadScale(3.0f);
    // The bits of the four setters pile up until they are cleared; together they make 0xC50000.
    EXPECT_EQ(m_core.DirtyBits(), 0x810000u | 0x40000u | 0x400000u | 0x800000u);
}

struct SpeakerCase
{
    int32_t Mode;
    int32_t Channels;
    uint32_t Mask;
};

TEST_F(SoundCoreTest, SpeakerModesSetChannelsAndMask)
{
    ASSERT_TRUE(m_core.Initialise(SoundPoolSizes{}, SoundDeviceInitParams{}));
    // The mask has one bit for each channel, for example 0x33 has four bits set for mode 8. Mode 7
    // gets the same stereo layout as mode 2, and mode 0 gets no channels at all.
    const SpeakerCase cases[] = {{0, 0, 0},      {2, 2, 3},          {4, 2, 3},          {8, 4, 0x33}, {64, 6, 0x3F},
                                 {128, 8, 0xFF}, {0x10000, 6, 0x3F}, {0x20000, 6, 0x3F}, {7, 2, 3}};
    for (const SpeakerCase& c : cases) {
        // Clearing on each pass makes the bits checked below come from this mode alone, not from
        // the one before.
        m_core.ClearDirtyBits();
        ASSERT_TRUE(m_core.SetSpeakerMode(c.Mode, 0));
        EXPECT_EQ(m_core.Device()->Caps().OutputChannels, c.Channels) << c.Mode;
        EXPECT_EQ(m_core.Device()->Caps().SpeakerMask, c.Mask) << c.Mode;
        EXPECT_EQ(m_core.DirtyBits(), 0x8E02u);
    }
    EXPECT_FALSE(m_core.SetSpeakerMode(-1, 0));
    EXPECT_EQ(SoundTakePendingResult(), -9);
}

TEST_F(SoundCoreTest, AListenerGivenParallelVectorsKeepsItsRight)
{
    ASSERT_TRUE(m_core.Initialise(SoundPoolSizes{}, SoundDeviceInitParams{}));
    SoundListenerRecord* listener = m_core.NewListenerRecord();
    ASSERT_NE(listener, nullptr);
    // Forward and up both point along z, so their cross product is zero and gives no right vector.
    // The old right (1,0,0) stays, forward is scaled from length 2 to 1, and up is rebuilt as
    // forward cross right, (0,1,0).
    m_core.SetListenerOrientation(listener, SoundVector{0, 0, 2}, SoundVector{0, 0, 1});
    // The setter only marks the record; the axes are worked out when the blocks run, which also
    // clears the mark.
    EXPECT_EQ(listener->Dirty, uint32_t(kSoundListenerOrientationDirty));
    Run(1);
    EXPECT_EQ(listener->Right, (SoundVector{1, 0, 0}));
    EXPECT_EQ(listener->Forward, (SoundVector{0, 0, 1}));
    EXPECT_EQ(listener->Up, (SoundVector{0, 1, 0}));
    EXPECT_EQ(listener->Dirty, 0u);
    m_core.SetListenerOrientation(listener, SoundVector{1, 0, 0}, SoundVector{0, 1, 0});
    Run(1);
    // Here the vectors are perpendicular, so right is up cross forward: (0,1,0) x (1,0,0) =
    // (0,0,-1).
    EXPECT_EQ(listener->Right, (SoundVector{0, 0, -1}));
}

TEST_F(SoundCoreTest, TheBlockLoopMixesWhatTheDeviceWantsAndPushesActiveSources)
{
    ASSERT_TRUE(m_core.Initialise(SoundPoolSizes{}, SoundDeviceInitParams{}));
    SoundSource* idle = m_core.NewSource2D(0);
    SoundSource* playing = m_core.NewSource3D(0x400000);
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(playing, nullptr);
    // State 0x2 makes the source count as active, so it is pushed for each block; the idle source
    // keeps its initial state and is passed over.
    playing->State = 0x2;
    EXPECT_EQ(m_core.Now(), 42u);
    Run(3);
    EXPECT_EQ(ScriptedDevice::s_mixed, 3);
    EXPECT_EQ(ScriptedDevice::s_prepared, 3); // something was pushed before each block
    EXPECT_EQ(playing->Pushes, 3);
    EXPECT_EQ(playing->LastPush, 42u);
    EXPECT_EQ(idle->Pushes, 0);
    playing->State = 0;
    Run(3);
    EXPECT_EQ(ScriptedDevice::s_mixed, 6);
    // The three earlier preparations plus one for this run make 4, although three more blocks were
    // mixed.
    EXPECT_EQ(ScriptedDevice::s_prepared, 4); // nothing active: only before the first block
    Run(0);
    EXPECT_EQ(ScriptedDevice::s_mixed, 6);
}
} // namespace
