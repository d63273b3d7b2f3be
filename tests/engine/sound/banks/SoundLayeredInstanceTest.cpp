// Layered sounds: the crossfade weight of a slot, and an instance whose control values choose
// which layers sound, starting and stopping their channels as they change.
#include "engine/sound/banks/SoundLayeredInstance.h"
#include "engine/sound/SoundSystem.h"
#include "engine/sound/banks/SoundSampleChannel.h"
#include "engine/sound/banks/SoundSelector.h"
#include "engine/sound/support/SoundResult.h"
#include "tests/engine/sound/SoundTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {
TEST(SoundLayerWeight, SlotsFadeAcrossTheirEdges)
{
    struct Case
    {
        const char* Name;
        float G;
        int32_t Slot;
        bool Edge;
        float Weight;
    };
    // Two slots (highest 1), slot width 0.5; crossfade width 0.2 (half 0.1, reciprocal 5).
    const Case cases[] = {
        {"slot 0 at its middle", 0.25f, 0, false, 1.0f}, {"slot 0 fading out", 0.5f, 0, false, 0.75f},
        {"slot 1 fading in", 0.5f, 1, false, 0.75f},     {"slot 1 far below", 0.2f, 1, false, 0.0f},
        {"slot 0 at the bottom", 0.0f, 0, false, 0.75f}, {"slot 0 at the bottom, edge", 0.0f, 0, true, 1.0f},
        {"slot 1 at the top", 1.0f, 1, false, 0.75f},    {"slot 1 at the top, edge", 1.0f, 1, true, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SoundLayerWeight(c.G, c.Slot, 1, 0.5f, 0.1f, 5.0f, c.Edge), c.Weight, 1e-5f) << c.Name;
    // Without overlap, exactly between two slots: the lower one has it all, the upper none.
    EXPECT_EQ(SoundLayerWeight(0.5f, 0, 1, 0.5f, 0.0f, 0.0f, false), 1.0f);
    EXPECT_EQ(SoundLayerWeight(0.5f, 1, 1, 0.5f, 0.0f, 0.0f, false), 0.0f);
}

class SoundLayeredInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_files.Put("Audio/p.cpd", SoundWriteProject(SoundTestProject{}));
        SoundTestSampleBank samples;
        samples.Id = 4;
        for (int i = 0; i < 4; ++i)
            samples.Samples.push_back({1, 1, 22050, 0, 0, SoundBytes(4000, uint8_t(i)), ""});
        m_files.Put("Audio/bed.sab", SoundWriteSampleBank(samples));
        SoundTestObjectBank objects;
        objects.Id = 4;
        SoundTestObject bed;
        bed.Flags = 0x40; // layered: limit 2, one slot above 0 on each axis, overlap 0.5 %
        bed.LoopCount = -1;
        bed.Entries = {{4, 0, 0, 0, 0, 0}, {4, 1, 0, 0, 0, 1}, {4, 2, 0, 0, 1, 0}, {4, 3, 0, 0, 1, 1}};
        bed.Name = "bed";
        // The same bed whose first layer names a sample the bank lacks, and a bed of no layers.
        SoundTestObject headless = bed;
        headless.Entries[0].Index = 9;
        headless.Name = "headless";
        SoundTestObject empty = bed;
        empty.Entries.clear();
        empty.Name = "empty";
        // The same bed heard in 3-D.
        SoundTestObject placed = bed;
        placed.Flags = 0x41;
        placed.Name = "placed";
        objects.Objects = {bed, headless, empty, placed};
        m_files.Put("Audio/bed.sob", SoundWriteObjectBank(objects));
        SoundSettings settings;
        settings.Folder = "Audio";
        ASSERT_TRUE(m_system.LoadProject("p", settings));
        ASSERT_EQ(m_system.LoadSampleBank("bed", 63), 4);
        ASSERT_EQ(m_system.LoadObjectBank("bed", -1), 4);
    }
    SoundMemoryFiles m_files;
    SoundSystem m_system;
};

TEST_F(SoundLayeredInstanceTest, ControlValuesChooseTheSoundingLayers)
{
    SoundObject* bed = m_system.FindSound("bed");
    ASSERT_NE(bed, nullptr);
    SoundInstance* instance = bed->CreateInstance();
    ASSERT_NE(instance, nullptr);
    SoundLayeredInstance* layered = instance->AsLayered();
    ASSERT_NE(layered, nullptr);
    layered->SetControlA(0.0f);
    layered->SetControlB(0.0f);
    ASSERT_TRUE(instance->Play());
    EXPECT_EQ(layered->RowCount(), 1);
    // The layer at slot 0 of both axes sounds, on its own sample; the list's other place goes to
    // the last layer of weight 0, which plays silent.
    EXPECT_NEAR(layered->LayerWeight(0), 0.5625f, 1e-4f);
    ASSERT_NE(layered->LayerChannel(0), nullptr);
    EXPECT_EQ(layered->LayerChannel(0)->SampleIndex(), 0);
    EXPECT_EQ(layered->LayerChannel(0)->Source()->Volume, -499); // 0.5625 as millibels
    EXPECT_EQ(layered->LayerChannel(1), nullptr);
    EXPECT_EQ(layered->LayerChannel(2), nullptr);
    ASSERT_NE(layered->LayerChannel(3), nullptr);
    EXPECT_EQ(layered->LayerChannel(3)->Source()->Volume, -10000);

    layered->SetControlA(1.0f); // axis A moves to its top slot
    EXPECT_EQ(layered->LayerChannel(0), nullptr);
    ASSERT_NE(layered->LayerChannel(1), nullptr);
    EXPECT_EQ(layered->LayerChannel(1)->SampleIndex(), 1);
    EXPECT_TRUE(layered->LayerChannel(1)->Source()->IsActive());
    EXPECT_TRUE(m_system.Update());
    EXPECT_EQ(layered->RowCount(), 1); // a looping bed does not stack play-throughs

    instance->StopNow();
    EXPECT_TRUE(m_system.Update());
    EXPECT_EQ(instance->State(), uint32_t(kSoundInstanceStopped));
    EXPECT_EQ(layered->LayerChannel(1), nullptr); // the row stays, empty, until the next play-through
    bed->ReleaseInstance(instance);
    m_system.Shutdown();
}
// Every layer's channel draws the object's volume and pitch spreads for itself, and what the
// instance pushes to a layer never leaves -10000..0 millibels.
TEST_F(SoundLayeredInstanceTest, EachLayerDrawsTheSpreadsAndStaysWithinFullLevel)
{
    SoundObject* bed = m_system.FindSound("bed");
    ASSERT_NE(bed, nullptr);
    bed->VolumeSpread = 400;
    bed->PitchSpread = 100;
    std::set<int32_t> volumes;
    bool layersDiffer = false;
    for (int play = 0; play < 24; ++play) {
        SoundInstance* instance = bed->CreateInstance();
        ASSERT_NE(instance, nullptr);
        SoundLayeredInstance* layered = instance->AsLayered();
        layered->SetControlA(0.0f);
        layered->SetControlB(0.0f);
        ASSERT_TRUE(instance->Play());
        const SoundSampleChannel* first = layered->LayerChannel(0);
        const SoundSampleChannel* last = layered->LayerChannel(3);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(last, nullptr);
        // The layer's weight is -499 mB; the spread moves it by up to 400 either way.
        EXPECT_GE(first->Source()->Volume, -899);
        EXPECT_LE(first->Source()->Volume, -99);
        for (const SoundSampleChannel* c : {first, last}) {
            EXPECT_GE(c->Source()->Pitch, 0.94387f);
            EXPECT_LE(c->Source()->Pitch, 1.05947f);
        }
        volumes.insert(first->Source()->Volume);
        layersDiffer = layersDiffer || first->Source()->Pitch != last->Source()->Pitch;
        // A raised or lowered instance is held at full level and at silence.
        for (int32_t volume : {3000, -30000}) {
            instance->SetVolume(volume);
            EXPECT_TRUE(instance->Update());
            for (int32_t layer = 0; layer < 4; ++layer)
                if (const SoundSampleChannel* c = layered->LayerChannel(layer)) {
                    EXPECT_LE(c->Source()->Volume, 0) << volume;
                    EXPECT_GE(c->Source()->Volume, -10000) << volume;
                }
        }
        bed->ReleaseInstance(instance);
    }
    EXPECT_TRUE(*volumes.begin() < -499 && *volumes.rbegin() > -499) << "drawn anew, on both sides";
    EXPECT_TRUE(layersDiffer) << "each layer draws its own";
    m_system.Shutdown();
}
// Each layer sits at the instance's pan plus its own (2-D) or the instance's position plus its own
// offset (3-D), set in the layer's place of the per-entry table; a change of either reaches the
// sounding layers at the next update, and a pan never leaves -1..1.
TEST_F(SoundLayeredInstanceTest, EachLayerSitsAtItsOwnPanOrPosition)
{
    SoundObject* bed = m_system.FindSound("bed");
    ASSERT_NE(bed, nullptr);
    SoundInstance* instance = bed->CreateInstance();
    ASSERT_NE(instance, nullptr);
    SoundLayeredInstance* layered = instance->AsLayered();
    ASSERT_EQ(instance->TableValueCount(), 4u) << "a pan per layer";
    layered->SetControlA(0.0f);
    layered->SetControlB(0.0f);
    ASSERT_TRUE(instance->SetTableValue(0, -0.5f));
    ASSERT_TRUE(instance->SetTableValue(3, 0.75f));
    ASSERT_TRUE(instance->SetPan(0.5f));
    ASSERT_TRUE(instance->Play());
    ASSERT_NE(layered->LayerChannel(0), nullptr);
    ASSERT_NE(layered->LayerChannel(3), nullptr);
    EXPECT_FLOAT_EQ(layered->LayerChannel(0)->Source()->Pan, 0.0f);
    EXPECT_FLOAT_EQ(layered->LayerChannel(3)->Source()->Pan, 1.0f) << "1.25 held at the right";
    ASSERT_TRUE(instance->SetTableValue(0, 0.25f));
    EXPECT_TRUE(instance->Update());
    EXPECT_FLOAT_EQ(layered->LayerChannel(0)->Source()->Pan, 0.75f);
    ASSERT_TRUE(instance->SetPan(-1.0f));
    EXPECT_TRUE(instance->Update());
    EXPECT_FLOAT_EQ(layered->LayerChannel(0)->Source()->Pan, -0.75f);
    EXPECT_FLOAT_EQ(layered->LayerChannel(3)->Source()->Pan, -0.25f);
    bed->ReleaseInstance(instance);

    SoundObject* placed = m_system.FindSound("placed");
    ASSERT_NE(placed, nullptr);
    instance = placed->CreateInstance();
    ASSERT_NE(instance, nullptr);
    layered = instance->AsLayered();
    ASSERT_EQ(instance->TableValueCount(), 12u) << "an offset per layer";
    layered->SetControlA(0.0f);
    layered->SetControlB(0.0f);
    ASSERT_TRUE(instance->SetTableValue(0, 1.0f));          // layer 0: one to the side
    ASSERT_TRUE(instance->SetTableValue(3 * 3 + 2, -2.0f)); // layer 3: two back
    ASSERT_TRUE(instance->SetPosition(SoundVector{0.0f, 1.0f, 5.0f}));
    ASSERT_TRUE(instance->Play());
    ASSERT_NE(layered->LayerChannel(0), nullptr);
    ASSERT_NE(layered->LayerChannel(3), nullptr);
    const auto at = [&](int32_t layer) { return layered->LayerChannel(layer)->Source()->Position; };
    EXPECT_FLOAT_EQ(at(0).X, 1.0f);
    EXPECT_FLOAT_EQ(at(0).Y, 1.0f);
    EXPECT_FLOAT_EQ(at(0).Z, 5.0f);
    EXPECT_FLOAT_EQ(at(3).X, 0.0f);
    EXPECT_FLOAT_EQ(at(3).Z, 3.0f);
    ASSERT_TRUE(instance->SetPosition(SoundVector{-4.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(instance->Update());
    EXPECT_FLOAT_EQ(at(0).X, -3.0f);
    EXPECT_FLOAT_EQ(at(3).X, -4.0f);
    EXPECT_FLOAT_EQ(at(3).Z, -2.0f);
    placed->ReleaseInstance(instance);
    m_system.Shutdown();
}
// The spreads from a seeded generator: a layer's volume moves by a whole number of millibels
// within the object's volume spread and its pitch by 2^(k/1200) for a whole k within the pitch
// spread in cents, each layer drawing its own; the same seed plays the same bed again.
TEST_F(SoundLayeredInstanceTest, TheSpreadsAreWholeMillibelsAndCentsAndFollowTheSeed)
{
    SoundObject* bed = m_system.FindSound("bed");
    ASSERT_NE(bed, nullptr);
    bed->VolumeSpread = 300;
    bed->PitchSpread = 50;
    struct Heard
    {
        int32_t Volume[2];
        float Pitch[2];
    };
    const auto play = [&]() {
        Heard heard{};
        SoundInstance* instance = bed->CreateInstance();
        EXPECT_NE(instance, nullptr);
        if (!instance)
            return heard;
        SoundLayeredInstance* layered = instance->AsLayered();
        layered->SetControlA(0.0f);
        layered->SetControlB(0.0f);
        instance->SetVolume(-1000);
        EXPECT_TRUE(instance->Play());
        for (int32_t i = 0; i < 2; ++i) {
            const SoundSampleChannel* channel = layered->LayerChannel(i == 0 ? 0 : 3);
            EXPECT_NE(channel, nullptr);
            if (!channel)
                continue;
            heard.Volume[i] = channel->Source()->Volume;
            heard.Pitch[i] = channel->Source()->Pitch;
        }
        bed->ReleaseInstance(instance);
        return heard;
    };
    std::set<int32_t> offsets;
    std::set<long> cents;
    for (uint32_t seed : {1u, 2u, 99u, 4711u, 65536u, 123456789u}) {
        SoundRandomSeed(seed);
        const Heard first = play();
        SoundRandomSeed(seed);
        const Heard again = play();
        EXPECT_EQ(first.Volume[0], again.Volume[0]) << seed;
        EXPECT_EQ(first.Volume[1], again.Volume[1]) << seed;
        EXPECT_EQ(first.Pitch[0], again.Pitch[0]) << seed;
        EXPECT_EQ(first.Pitch[1], again.Pitch[1]) << seed;
        // The first layer: its weight's -499 mB and the instance's -1000 mB, then the spread.
        const int32_t offset = first.Volume[0] - (-1499);
        EXPECT_GE(offset, -300) << seed;
        EXPECT_LE(offset, 300) << seed;
        offsets.insert(offset);
        for (float pitch : first.Pitch) {
            const double k = 1200.0 * std::log2(double(pitch));
            EXPECT_NEAR(k, std::round(k), 1e-3) << seed << ": a whole number of cents";
            EXPECT_LE(std::fabs(k), 50.0 + 1e-3) << seed;
            cents.insert(std::lround(k));
        }
    }
    EXPECT_GE(offsets.size(), 4u) << "each seed draws anew";
    EXPECT_GE(cents.size(), 4u);
    m_system.Shutdown();
}
// A layered sound whose layers all end (here: their bank goes away) finishes with the finished
// event instead of playing on in silence; the layers it still has keep it alive until then.
TEST_F(SoundLayeredInstanceTest, ASoundWhoseLayersAllEndedFinishes)
{
    SoundObject* bed = m_system.FindSound("bed");
    ASSERT_NE(bed, nullptr);
    bed->LoopCount = 0; // one play-through
    SoundInstance* instance = bed->CreateInstance();
    ASSERT_NE(instance, nullptr);
    static int s_finished = 0;
    s_finished = 0;
    instance->SetCallback(
        [](void*, int32_t, int32_t, uint32_t event, intptr_t, intptr_t, void*) {
            if (event == kSoundEventFinished)
                ++s_finished;
        },
        nullptr, ~0u);
    SoundLayeredInstance* layered = instance->AsLayered();
    ASSERT_TRUE(instance->Play());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(m_system.Update());
        EXPECT_TRUE(instance->Update());
    }
    EXPECT_EQ(instance->State(), uint32_t(kSoundInstanceRunning));
    EXPECT_EQ(layered->RowCount(), 1);
    EXPECT_EQ(s_finished, 0);

    ASSERT_TRUE(m_system.UnloadSampleBank(4));
    for (int i = 0; i < 3; ++i) {
        (void)m_system.Update();
        (void)instance->Update();
    }
    EXPECT_EQ(layered->RowCount(), 0);
    EXPECT_EQ(instance->State(), uint32_t(kSoundInstanceStopped));
    EXPECT_EQ(s_finished, 1);
    // A control change finds no row to start layers in.
    layered->SetControlA(1.0f);
    EXPECT_EQ(layered->LayerChannel(1), nullptr);
    bed->ReleaseInstance(instance);
    m_system.Shutdown();
}
// The first layer carries a layered sound: when its sample is missing no other layer starts, even
// one the control values choose, and the play-through fails as a missing sample. A layered object
// of no layers plays nothing and that is no failure.
TEST_F(SoundLayeredInstanceTest, OtherLayersStartOnlyWithTheFirstLayersSample)
{
    struct Case
    {
        const char* Name;
        bool Plays;
        int32_t MissingSamples; // recorded
    };
    const Case cases[] = {{"bed", true, 0}, {"headless", false, 1}, {"empty", true, 0}};
    for (const Case& c : cases) {
        SoundObject* object = m_system.FindSound(c.Name);
        ASSERT_NE(object, nullptr) << c.Name;
        SoundInstance* instance = object->CreateInstance();
        ASSERT_NE(instance, nullptr) << c.Name;
        SoundLayeredInstance* layered = instance->AsLayered();
        ASSERT_NE(layered, nullptr) << c.Name;
        layered->SetControlA(1.0f); // chooses the layers at slot 1 of axis A, none of them the first
        SoundClearErrorRing();
        EXPECT_EQ(instance->Play(), c.Plays) << c.Name;
        int32_t missing = 0;
        for (int32_t i = 0; i < SoundErrorRingCount(); ++i)
            missing += SoundErrorRingEntry(i).Code == kSoundNoSample ? 1 : 0;
        EXPECT_EQ(missing, c.MissingSamples) << c.Name;
        int32_t sounding = 0;
        for (int32_t layer = 0; layer < 4; ++layer)
            sounding += layered->LayerChannel(layer) ? 1 : 0;
        EXPECT_EQ(sounding, std::string(c.Name) == "bed" ? 2 : 0) << c.Name;
        // A failed play-through leaves no row behind.
        EXPECT_EQ(layered->RowCount(), std::string(c.Name) == "bed" ? 1 : 0) << c.Name;
        object->ReleaseInstance(instance);
    }
    m_system.Shutdown();
}
} // namespace
