// Object groups: an instance starts every object its group names as a part of its own, each
// after its delay; the parts follow the group's volume and the group ends when its parts have.
#include "engine/sound/banks/SoundCompositeInstance.h"
#include "engine/sound/SoundSystem.h"
#include "engine/sound/banks/SoundChildInstance.h"
#include "engine/sound/banks/SoundSampleChannel.h"
#include "engine/sound/support/SoundResult.h"
#include "engine/sound/support/SoundTicks.h"
#include "tests/engine/sound/SoundTestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {
// Builds a small project in memory with two plain objects and a group that names them, then plays
// the group through a real system. The fixture writes the files first, loads project, sample bank
// and object bank in that order, and shuts the system down after each test. The tests create an
// instance from the group, play it, and let repeated updates carry volume, delayed starts and the
// end of the parts. Refused entries are seen through the error ring, which is cleared just before
// playing.
class SoundCompositeInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_files.Put("Audio/p.cpd", SoundWriteProject(SoundTestProject{}));
        SoundTestSampleBank samples;
        samples.Id = 4;
        // Each sample is 2000 bytes of 16-bit mono, so 1000 frames at 22050 Hz, or about 45 ms.
        for (int i = 0; i < 2; ++i)
            samples.Samples.push_back({1, 1, 22050, 0, 0, SoundBytes(2000, uint8_t(20 + i)), ""});
        m_files.Put("Audio/parts.sab", SoundWriteSampleBank(samples));
        SoundTestObjectBank objects;
        objects.Id = 4;
        SoundTestObject first;
        first.Entries = {{4, 0}};
        first.Name = "first";
        SoundTestObject second;
        second.Entries = {{4, 1}};
        second.Name = "second";
        SoundTestObject group;
        group.Flags = 0x08; // object group
        // In a group an entry's index picks an object of the bank, not a sample: 1 is the second
        // object here, while the same pair in that object's own entry means sample 1.
        SoundTestEntry late{4, 1};
        late.Delay = 0.05f;
        // The bank holds objects 0 to 2, so index 9 finds nothing and index 2 is the group itself.
        // Both go through the load unharmed and are refused when the group plays.
        SoundTestEntry missing{4, 9};
        SoundTestEntry itself{4, 2};
        group.Entries = {{4, 0}, late, missing, itself};
        group.Name = "group";
        objects.Objects = {first, second, group};
        m_files.Put("Audio/parts.sob", SoundWriteObjectBank(objects));
        SoundSettings settings;
        settings.Folder = "Audio";
        ASSERT_TRUE(m_system.LoadProject("p", settings));
        ASSERT_EQ(m_system.LoadSampleBank("parts", 63), 4);
        ASSERT_EQ(m_system.LoadObjectBank("parts", -1), 4);
    }
    void TearDown() override { m_system.Shutdown(); }

    int32_t CountRecorded(int32_t code)
    {
        int32_t count = 0;
        for (int32_t i = 0; i < SoundErrorRingCount(); ++i)
            count += SoundErrorRingEntry(i).Code == code ? 1 : 0;
        return count;
    }

    // Declared before the system so that it is built first and destroyed last: the file hooks
    // outlive everything that may still read through them.
    SoundMemoryFiles m_files;
    SoundSystem m_system;
};

TEST_F(SoundCompositeInstanceTest, PartsStartAfterTheirDelaysFollowTheGroupAndEndWithIt)
{
    SoundObject* group = m_system.FindSound("group");
    ASSERT_NE(group, nullptr);
    SoundInstance* instance = group->CreateInstance();
    ASSERT_NE(instance, nullptr);
    SoundCompositeInstance* composite = instance->AsComposite();
    ASSERT_NE(composite, nullptr);
    // The ring may hold errors from loading; clearing it here makes the count below that of Play
    // alone.
    SoundClearErrorRing();
    ASSERT_TRUE(instance->Play());
    // The missing object and the group naming itself are refused; the other two are parts.
    EXPECT_EQ(CountRecorded(kSoundNoObject), 2);
    ASSERT_EQ(composite->ChildCount(), 2);
    SoundChildInstance* now = composite->ChildAt(0);
    SoundChildInstance* later = composite->ChildAt(1);
    // The order of the parts is not relied on: they are told apart by their object, and swapped if
    // the delayed one comes first.
    if (now->Object() != m_system.FindSound("first"))
        std::swap(now, later);
    EXPECT_EQ(now->Parent(), instance);
    EXPECT_EQ(now->ChannelCount(), 1);
    EXPECT_EQ(later->ChannelCount(), 0); // waits for its delay
    EXPECT_EQ(later->State(), uint32_t(kSoundInstanceStarted));
    // The delay is 50 ms from Play; asking for 40 ms leaves 10 ms for the time that passed before
    // this reading.
    EXPECT_GE(later->NextStart(),
              m_system.Core().Now() + SoundSecondsToTicks(0.04f, m_system.Core().Device()->Caps().CounterFrequency));

    // The group's volume reaches the part's channel.
    instance->SetVolume(-600);
    EXPECT_TRUE(m_system.Update());
    ASSERT_EQ(now->ChannelCount(), 1);
    EXPECT_EQ(now->ChannelAt(0)->Source()->Volume, -600);

    // Both parts play out (45 ms each, one 50 ms late); then the group ends.
    bool laterPlayed = false;
    // The sleeps alone allow about a second, far more than the 95 ms or so that the later part
    // needs.
    for (int i = 0; i < 500 && instance->State() != kSoundInstanceStopped; ++i) {
        m_system.Update();
        // The count is tested first because the parts are gone once the group has ended, and the
        // pointer must not be followed then. The flag keeps its value, since the part's channel is
        // in use for just some of the rounds.
        laterPlayed = laterPlayed || (composite->ChildCount() > 0 && later->ChannelCount() > 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(laterPlayed);
    EXPECT_EQ(instance->State(), uint32_t(kSoundInstanceStopped));
    EXPECT_EQ(composite->ChildCount(), 0);
    group->ReleaseInstance(instance);
}

TEST_F(SoundCompositeInstanceTest, StoppingTheGroupStopsItsParts)
{
    SoundObject* group = m_system.FindSound("group");
    SoundInstance* instance = group->CreateInstance();
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->Play());
    instance->StopNow();
    // The stopped state and the empty list of parts are checked after two updates, not straight
    // after StopNow.
    EXPECT_TRUE(m_system.Update());
    EXPECT_TRUE(m_system.Update());
    EXPECT_EQ(instance->State(), uint32_t(kSoundInstanceStopped));
    EXPECT_EQ(instance->AsComposite()->ChildCount(), 0);
    // It plays again from stopped.
    EXPECT_TRUE(instance->Play());
    EXPECT_EQ(instance->AsComposite()->ChildCount(), 2);
    group->ReleaseInstance(instance);
}
} // namespace
