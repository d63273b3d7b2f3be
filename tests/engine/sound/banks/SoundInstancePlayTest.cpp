// How instances play what their objects describe: the entry a sample-choice instance plays brings
// its own volume offset, random volume and pitch ranges and loop flag to its channel; a 3-D
// instance's velocity reaches its sources; a group's parts are heard by the group's distances; a
// paused sound goes on when resumed; a looping group starts anew only once its parts have ended.
#include "engine/sound/SoundSystem.h"
#include "engine/sound/banks/SoundChildInstance.h"
#include "engine/sound/banks/SoundCompositeInstance.h"
#include "engine/sound/banks/SoundInstance.h"
#include "engine/sound/banks/SoundObject.h"
#include "engine/sound/banks/SoundSampleChannel.h"
#include "engine/sound/banks/SoundSampleChoiceInstance.h"
#include "engine/sound/output/SoundMixDevice.h"
#include "tests/engine/sound/SoundTestFiles.h"
#include "tests/engine/sound/core/BlockCaptureBackEnd.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {
// Plays sounds through the mixing device into a back end that records its output, so a test can
// check both the numbers a channel's source was given and whether anything was audible. A test
// describes its objects, and the fixture writes them and one shared tone into in-memory bank files
// and loads both. The test then finds an object by name, creates an instance, plays it and
// releases it. Source values can be read straight after playing, while sound appears only as the
// fixture steps the instance and the system block by block. The recorder's budget and buffer are
// static, so the tests share them and loading resets them.
SoundDevice* ChoiceEntryTestDevice()
{
    return SoundDeviceNew<SoundMixDevice>(new BlockCaptureBackEnd);
}

// The block counts in the tests lean on this length: the tone has to outlast the 3 blocks played
// before a pause and be over within the 16 blocks run to get past its end.
constexpr uint32_t kChoiceEntryFrames = 1000; // about eight blocks at 44100 Hz

// One entry, the volume of the object holding it, and the bounds its channel's source must keep.
// Equal bounds demand an exact value.
struct ChoiceEntryCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* Name;
    int32_t ObjectVolume;
    SoundTestEntry Entry;
    int32_t MinVolume; // of the channel's source, millibels
    int32_t MaxVolume;
    float MinPitch;
    float MaxPitch;
    bool Loops;
};

// GoogleTest finds this overload through the type's namespace and prints the name in messages;
// without it a failing case would be shown as raw bytes.
void PrintTo(const ChoiceEntryCase& c, std::ostream* os)
{
    *os << c.Name;
}

// Builds an entry for sample 0 of bank 7, the only sample Load writes. The ranges are half widths:
// 300 around -2000 means -2300 to -1700.
SoundTestEntry ChoiceEntry(int32_t volume, int32_t cents, uint32_t flags, int32_t volumeRange, int32_t pitchRange)
{
    SoundTestEntry entry{7, 0, volume, cents};
    entry.EntryFlags = flags;
    entry.VolumeRange = volumeRange;
    entry.PitchRange = pitchRange;
    return entry;
}

// Volumes add up and are then held to -10000..0: -1000 with -600 gives -1600, while -300 with 900
// would be 600 and stays at 0. Pitch is 2^(cents/1200), so 1200 cents with a range of 100 runs
// from 2^(1100/1200), about 1.8877, to 2^(1300/1200), about 2.1190. The last row pairs INT_MIN
// with INT_MAX, where a plain 32-bit sum could overflow.
const ChoiceEntryCase kChoiceEntryCases[] = {
    {"PlainEntry", 0, ChoiceEntry(0, 0, 0, 0, 0), 0, 0, 1.0f, 1.0f, false},
    {"VolumeOffsetJoinsTheObjectVolume", -1000, ChoiceEntry(-600, 0, 0, 0, 0), -1600, -1600, 1.0f, 1.0f, false},
    {"RaisedEntryIsHeldAtFullLevel", -300, ChoiceEntry(900, 0, 0, 0, 0), 0, 0, 1.0f, 1.0f, false},
    {"VolumeRangeDrawsAroundTheOffset", 0, ChoiceEntry(-2000, 0, 0, 300, 0), -2300, -1700, 1.0f, 1.0f, false},
    {"PitchRangeDrawsAroundThePitchOffset", 0, ChoiceEntry(0, 1200, 0, 0, 100), 0, 0, 1.8877f, 2.1190f, false},
    {"LoopFlagLoopsTheSample", 0, ChoiceEntry(0, 0, 1, 0, 0), 0, 0, 1.0f, 1.0f, true},
    {"HugeRangesStayInsideTheLimits", 0, ChoiceEntry(INT_MIN, 0, 0, INT_MAX, INT_MAX), -10000, 0, 0.01f, 10.0f, false},
};

class ChoiceEntryFixture : public ::testing::Test
{
protected:
    // A failed ASSERT in here leaves only this function, not the calling test. The test then stops
    // at its own check that the object was found.
    void Load(const std::vector<SoundTestObject>& objects)
    {
        m_files.Put("Audio/p.cpd", SoundWriteProject(SoundTestProject{}));
        SoundTestSampleBank samples;
        // The same id is used for the sample bank and the object bank. Entries name it as their
        // bank, and both load calls must return it.
        samples.Id = 7;
        // Two bytes for each frame of 16-bit mono.
        SoundBytes tone(kChoiceEntryFrames * 2);
        for (size_t i = 0; i < tone.size(); i += 2) {
            // A square wave that changes sign every 20 frames: frames 0 to 19 are -8000, 20 to 39
            // are 8000. It has no zero samples, so any part of it adds energy.
            const int16_t v = (i / 2) / 20 % 2 ? 8000 : -8000;
            // Low byte first: -8000 is 0xE0C0 and is stored as C0, E0.
            tone[i] = uint8_t(v & 0xFF);
            tone[i + 1] = uint8_t((v >> 8) & 0xFF);
        }
        samples.Samples = {{1, 1, 44100, 0, 0, tone, ""}};
        m_files.Put("Audio/e.sab", SoundWriteSampleBank(samples));
        SoundTestObjectBank bank;
        bank.Id = 7;
        bank.Objects = objects;
        m_files.Put("Audio/e.sob", SoundWriteObjectBank(bank));
        SoundSettings settings;
        settings.Folder = "Audio";
        settings.Device = &ChoiceEntryTestDevice;
        // Both statics may still hold what an earlier test left, so they are reset before the
        // project is loaded.
        BlockCaptureBackEnd::s_budget = 0;
        BlockCaptureBackEnd::s_written.clear();
        ASSERT_TRUE(m_system.LoadProject("p", settings));
        ASSERT_EQ(m_system.LoadSampleBank("e", 63), 7);
        ASSERT_EQ(m_system.LoadObjectBank("e", -1), 7);
    }
    // Runs even when a failed ASSERT ended the test before it released its instance.
    void TearDown() override { m_system.Shutdown(); }

    // The energy the mixer wrote in that many updates of one block each.
    double Run(SoundInstance& instance, int blocks)
    {
        // Earlier output is dropped, so the result covers this call alone.
        BlockCaptureBackEnd::s_written.clear();
        for (int i = 0; i < blocks; ++i) {
            // Set again on each pass, so one block is let through per update. The instance is
            // updated before the system, which gives its changes a chance to be in the block that
            // follows.
            BlockCaptureBackEnd::s_budget = 1;
            EXPECT_TRUE(instance.Update());
            m_system.Update();
        }
        double energy = 0.0;
        // The sum of squares is exactly 0.0 only if every recorded sample is zero or none was
        // recorded, so callers may compare with 0.0 directly.
        for (int16_t s : BlockCaptureBackEnd::s_written)
            energy += double(s) * s;
        return energy;
    }

    // Declared before the system, so it is destroyed after it.
    SoundMemoryFiles m_files;
    SoundSystem m_system;
};

class SoundSampleChoiceEntryTest : public ChoiceEntryFixture, public ::testing::WithParamInterface<ChoiceEntryCase>
{
};

class SoundInstancePlayTest : public ChoiceEntryFixture
{
};

// Plays the same object twelve times with a new instance each time. Every source must lie within
// the case's bounds, and the collected values show whether a range was drawn.
TEST_P(SoundSampleChoiceEntryTest, TheChannelStartsWithTheEntrysValues)
{
    const ChoiceEntryCase& c = GetParam();
    SoundTestObject object;
    object.Volume = c.ObjectVolume;
    object.Entries = {c.Entry};
    object.Name = "entry";
    Load({object});
    SoundObject* sound = m_system.FindSound("entry");
    ASSERT_NE(sound, nullptr);

    std::set<int32_t> volumes;
    std::set<float> pitches;
    for (int play = 0; play < 12; ++play) {
        SoundInstance* instance = sound->CreateInstance();
        ASSERT_NE(instance, nullptr);
        ASSERT_TRUE(instance->Play());
        SoundSampleChoiceInstance* choice = instance->AsSampleChoice();
        ASSERT_NE(choice, nullptr);
        ASSERT_EQ(choice->ChannelCount(), 1);
        const SoundSource* source = choice->ChannelAt(0)->Source();
        EXPECT_GE(source->Volume, c.MinVolume);
        EXPECT_LE(source->Volume, c.MaxVolume);
        EXPECT_GE(source->Pitch, c.MinPitch);
        EXPECT_LE(source->Pitch, c.MaxPitch);
        // The sets keep distinct values only: an entry without ranges must end with one in each.
        volumes.insert(source->Volume);
        pitches.insert(source->Pitch);
        // (A drawn pitch could stretch the sample past what is rendered here.)
        if (play == 0 && c.Entry.PitchRange == 0) {
            // Past the sample's end a looping entry still sounds and its instance plays on.
            (void)Run(*instance, 16);
            // The 16 blocks before this took the roughly eight-block tone past its end, so any
            // energy here comes from looping.
            const double late = Run(*instance, 8);
            EXPECT_EQ(late > 0.0, c.Loops);
            EXPECT_EQ(instance->State() == kSoundInstanceRunning, c.Loops);
        }
        sound->ReleaseInstance(instance);
    }
    // A range is drawn anew for each channel.
    EXPECT_EQ(volumes.size() > 1 || pitches.size() > 1, c.Entry.VolumeRange != 0 || c.Entry.PitchRange != 0);
}

INSTANTIATE_TEST_SUITE_P(Entries, SoundSampleChoiceEntryTest, ::testing::ValuesIn(kChoiceEntryCases),
                         [](const ::testing::TestParamInfo<ChoiceEntryCase>& info) {
                             return std::string(info.param.Name);
                         });

// Exact comparison is intended: the velocity is expected to arrive unchanged, not recalculated.
bool SameVector(const SoundVector& a, const SoundVector& b)
{
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
}

// Checks the velocity twice for a single sound and for a group's part: set before Play it must be
// on the source with no update in between, and changed later it must arrive with one update of the
// instance.
TEST_F(SoundInstancePlayTest, VelocityReachesTheSourcesOfAnInstanceAndOfItsParts)
{
    SoundTestObject hum;
    hum.Flags = 1; // 3-D
    // The loop flag keeps the hum from ending while its source is examined.
    hum.Entries = {ChoiceEntry(0, 0, 1, 0, 0)};
    hum.Name = "hum";
    SoundTestObject band; // an object group with the hum as its one part
    band.Flags = 1 | 0x08;
    // For an object group the second number picks an object of the bank, not a sample; 0 is the
    // hum, the first one loaded.
    band.Entries = {{7, 0}};
    band.Name = "band";
    Load({hum, band});

    const SoundVector moving{3.0f, 0.0f, -4.0f};
    const SoundVector turned{-1.0f, 2.0f, 0.5f};
    SoundObject* single = m_system.FindSound("hum");
    ASSERT_NE(single, nullptr);
    SoundInstance* instance = single->CreateInstance();
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->SetVelocity(moving));
    ASSERT_TRUE(instance->Play());
    const SoundSource* source = instance->AsSampleChoice()->ChannelAt(0)->Source();
    EXPECT_TRUE(SameVector(source->Velocity, moving));
    // A change while it plays reaches the source at the next update.
    ASSERT_TRUE(instance->SetVelocity(turned));
    EXPECT_TRUE(instance->Update());
    EXPECT_TRUE(SameVector(source->Velocity, turned));
    single->ReleaseInstance(instance);

    SoundObject* group = m_system.FindSound("band");
    ASSERT_NE(group, nullptr);
    SoundInstance* owner = group->CreateInstance();
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(owner->SetVelocity(moving));
    ASSERT_TRUE(owner->Play());
    SoundCompositeInstance* composite = owner->AsComposite();
    ASSERT_NE(composite, nullptr);
    ASSERT_EQ(composite->ChildCount(), 1);
    SoundChildInstance* part = composite->ChildAt(0);
    ASSERT_EQ(part->ChannelCount(), 1);
    EXPECT_TRUE(SameVector(part->ChannelAt(0)->Source()->Velocity, moving));
    // Set on the group only; the part's source has to receive it through the group's update.
    ASSERT_TRUE(owner->SetVelocity(turned));
    EXPECT_TRUE(owner->Update());
    EXPECT_TRUE(SameVector(part->ChannelAt(0)->Source()->Velocity, turned));
    group->ReleaseInstance(owner);
}
// A 3-D object's spread value reaches its sources, held to 0..1 (not a number: the default 1), and
// a 3-D sound is heard.
TEST_F(SoundInstancePlayTest, TheSpreadValueReachesTheSourcesAndTheDefaultIsHeard)
{
    const struct
    {
        const char* Name;
        float Spread;
        // What the source should hold: 4 is cut to 1 and -2 raised to 0. Not-a-number fails every
        // ordered comparison, so it needs a rule of its own and becomes 1.
        float Held;
    } cases[] = {{"whole", 1.0f, 1.0f}, {"half", 0.5f, 0.5f},      {"none", 0.0f, 0.0f},
                 {"wide", 4.0f, 1.0f},  {"negative", -2.0f, 0.0f}, {"nan", std::nanf(""), 1.0f}};
    std::vector<SoundTestObject> objects;
    for (const auto& c : cases) {
        SoundTestObject object;
        object.Flags = 1; // 3-D
        object.Spread = c.Spread;
        object.Entries = {ChoiceEntry(0, 0, 1, 0, 0)};
        object.Name = c.Name;
        objects.push_back(object);
    }
    Load(objects);
    std::vector<double> energies;
    for (const auto& c : cases) {
        SoundObject* object = m_system.FindSound(c.Name);
        ASSERT_NE(object, nullptr) << c.Name;
        SoundInstance* instance = object->CreateInstance();
        ASSERT_NE(instance, nullptr) << c.Name;
        ASSERT_TRUE(instance->Play()) << c.Name;
        const SoundSource* source = instance->AsSampleChoice()->ChannelAt(0)->Source();
        EXPECT_NE(source->Flags & 0x800000u, 0u) << "a 3-D source hands its spread value on";
        EXPECT_EQ(source->Voicing.Spread, c.Held) << c.Name;
        // Added once per case in order, so the index also finds the case's name in the final
        // check.
        energies.push_back(Run(*instance, 4));
        object->ReleaseInstance(instance);
    }
    // The mixing device pans by gain; the spread only weighs with the ear-filter kind.
    for (size_t i = 0; i < energies.size(); ++i)
        EXPECT_GT(energies[i], 0.0) << cases[i].Name;
}

// The distances and pan are read from the part's own source, since that is where the owner's
// values must replace or join the part's.
TEST_F(SoundInstancePlayTest, APartIsHeardByItsOwnersDistancesAndFollowsItsPan)
{
    SoundTestObject near; // 3-D, heard up to 10
    near.Flags = 1;
    near.MaxDistance = 10.0f;
    near.Entries = {ChoiceEntry(0, 0, 1, 0, 0)};
    near.Name = "near";
    SoundTestObject far; // a 3-D group heard up to 500
    far.Flags = 1 | 0x08;
    far.MaxDistance = 500.0f;
    far.Entries = {{7, 0}};
    far.Name = "far";
    SoundTestObject left; // 2-D, panned left
    left.Pan = -0.5f;
    left.Entries = {ChoiceEntry(0, 0, 1, 0, 0)};
    left.Name = "left";
    SoundTestObject follow; // a 2-D group whose parts follow it, panned right
    follow.Flags = 0x08 | 0x10;
    follow.Pan = 0.25f;
    // Index 2 is "left", the third object in the list given to Load.
    follow.Entries = {{7, 2}};
    follow.Name = "follow";
    // The order matters: the group entries refer to these objects by position, 0 for "near" and 2
    // for "left".
    Load({near, far, left, follow});

    SoundObject* group = m_system.FindSound("far");
    ASSERT_NE(group, nullptr);
    SoundInstance* owner = group->CreateInstance();
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(owner->Play());
    ASSERT_EQ(owner->AsComposite()->ChildCount(), 1);
    SoundChildInstance* part = owner->AsComposite()->ChildAt(0);
    ASSERT_EQ(part->ChannelCount(), 1);
    // The part's own limit is 10, so 500 can only have come from the group.
    EXPECT_EQ(part->ChannelAt(0)->Source()->MaxDistance, 500.0f);
    group->ReleaseInstance(owner);

    // The part alone keeps its own.
    SoundObject* alone = m_system.FindSound("near");
    SoundInstance* single = alone->CreateInstance();
    ASSERT_NE(single, nullptr);
    ASSERT_TRUE(single->Play());
    EXPECT_EQ(single->AsSampleChoice()->ChannelAt(0)->Source()->MaxDistance, 10.0f);
    alone->ReleaseInstance(single);

    // A following part sits at its owner's pan plus its own.
    group = m_system.FindSound("follow");
    ASSERT_NE(group, nullptr);
    owner = group->CreateInstance();
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(owner->Play());
    ASSERT_EQ(owner->AsComposite()->ChildCount(), 1);
    part = owner->AsComposite()->ChildAt(0);
    ASSERT_EQ(part->ChannelCount(), 1);
    // The owner's 0.25 plus the part's -0.5.
    EXPECT_FLOAT_EQ(part->ChannelAt(0)->Source()->Pan, -0.25f);
    group->ReleaseInstance(owner);
}
struct PauseCase
{
    const char* Name;
    bool Loops;
    // Zero pauses straight after Play, before any update has run.
    int BlocksBeforePause;
};

void PrintTo(const PauseCase& c, std::ostream* os)
{
    *os << c.Name;
}

const PauseCase kPauseCases[] = {
    {"LoopPausedBeforeItBegan", true, 0},
    {"LoopPausedWhilePlaying", true, 3},
    {"OneShotPausedBeforeItBegan", false, 0},
    {"OneShotPausedWhilePlaying", false, 3},
};

class SoundInstancePauseTest : public ChoiceEntryFixture, public ::testing::WithParamInterface<PauseCase>
{
};

// Runs the instance through play, pause, a long silence and resume. A one-shot must keep its
// remaining sound through the pause, and a loop must still be looping afterwards.
TEST_P(SoundInstancePauseTest, APausedInstanceKeepsItsChannelAndGoesOnWhenResumed)
{
    const PauseCase& c = GetParam();
    SoundTestObject drone;
    drone.Entries = {ChoiceEntry(0, 0, c.Loops ? 1u : 0u, 0, 0)};
    drone.Name = "drone";
    Load({drone});
    SoundObject* object = m_system.FindSound("drone");
    ASSERT_NE(object, nullptr);
    SoundInstance* instance = object->CreateInstance();
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->Play());
    SoundSampleChoiceInstance* choice = instance->AsSampleChoice();
    // Skipped for zero blocks, because an empty run has no energy and the check would fail.
    if (c.BlocksBeforePause > 0)
        EXPECT_GT(Run(*instance, c.BlocksBeforePause), 0.0);
    ASSERT_TRUE(choice->Pause());
    (void)Run(*instance, 4);
    // The four blocks before this let sound already on its way run out. These 24 are about three
    // times the tone's length, so a one-shot that secretly played on while paused would have
    // nothing left to resume.
    EXPECT_EQ(Run(*instance, 24), 0.0);
    ASSERT_EQ(choice->ChannelCount(), 1);
    EXPECT_TRUE(instance->PlayOrResume());
    EXPECT_FALSE(instance->IsPaused());
    // A one-shot paused after three blocks has at most about five left, so the sound must show up
    // soon after resuming.
    EXPECT_GT(Run(*instance, 4), 0.0);
    // A loop still sounds well past the sample's own length; a one-shot has ended.
    (void)Run(*instance, 16);
    // Twenty blocks have passed since resuming, more than twice the tone's length, so only a loop
    // can still be heard.
    EXPECT_EQ(Run(*instance, 8) > 0.0, c.Loops);
    EXPECT_EQ(instance->State() == kSoundInstanceRunning, c.Loops);
    if (c.Loops)
        EXPECT_NE(choice->ChannelAt(0)->Source()->State & kSoundSourceLooping, 0u);
    object->ReleaseInstance(instance);
}

INSTANTIATE_TEST_SUITE_P(Pauses, SoundInstancePauseTest, ::testing::ValuesIn(kPauseCases),
                         [](const ::testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.Name); });
// Counts play-through events to tell the two rounds apart: one while the first shot sounds, two by
// the time the group has stopped.
TEST_F(SoundInstancePlayTest, ALoopingGroupStartsItsNextPlayThroughOnceItsPartsHaveEnded)
{
    SoundTestObject shot;
    shot.Entries = {ChoiceEntry(0, 0, 0, 0, 0)};
    shot.Name = "shot";
    SoundTestObject volley; // the shot twice, without delays
    volley.Flags = 0x08;
    // Counts repeats after the first play-through, so 1 gives two in all.
    volley.LoopCount = 1;
    volley.Entries = {{7, 0}};
    volley.Name = "volley";
    Load({shot, volley});
    SoundObject* group = m_system.FindSound("volley");
    ASSERT_NE(group, nullptr);
    SoundInstance* instance = group->CreateInstance();
    ASSERT_NE(instance, nullptr);
    int32_t playThroughs = 0;
    // Set before Play so that the first play-through is counted too. The counter is a local
    // variable reached through the user pointer and must outlive the instance.
    instance->SetCallback(
        [](void*, int32_t, int32_t, uint32_t event, intptr_t, intptr_t, void* user) {
            if (event == kSoundEventPlayThrough)
                ++*static_cast<int32_t*>(user);
        },
        &playThroughs, ~0u);
    ASSERT_TRUE(instance->Play());
    SoundCompositeInstance* composite = instance->AsComposite();
    // While the first shot sounds the second waits.
    EXPECT_GT(Run(*instance, 3), 0.0);
    // A second part here would mean the next round had begun on top of the first.
    EXPECT_EQ(composite->ChildCount(), 1);
    EXPECT_EQ(playThroughs, 1);
    // The limit makes a group that does not stop fail the checks below instead of hanging the
    // test; two shots need only about 16 blocks of sound.
    for (int i = 0; i < 100 && instance->State() != kSoundInstanceStopped; ++i)
        (void)Run(*instance, 1);
    EXPECT_EQ(playThroughs, 2);
    EXPECT_EQ(instance->State(), uint32_t(kSoundInstanceStopped));
    group->ReleaseInstance(instance);
}
} // namespace

namespace {
// An object's volume and pitch spreads vary every channel its instances start, within -v..v
// millibels and 2^(-c/1200)..2^(c/1200), on both sides of the object's own values; a group's spread
// reaches its parts on top of theirs; no spread gives exactly the object's values.
TEST_F(SoundInstancePlayTest, TheObjectsVolumeAndPitchSpreadsVaryEveryChannel)
{
    SoundTestObject choice;
    // Leaves room on both sides: a spread of 400 reaches neither 0 nor -10000, so the limits do
    // not hide a draw.
    choice.Volume = -2000;
    choice.Entries = {ChoiceEntry(0, 0, 0, 0, 0)};
    choice.Name = "choice";
    SoundTestObject group; // plays "choice" as its one part
    group.Flags = 0x08;
    group.Entries = {{7, 0}};
    group.Name = "group";
    Load({choice, group});
    SoundObject* sound = m_system.FindSound("choice");
    SoundObject* owner = m_system.FindSound("group");
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(sound->VolumeSpread, 0) << "the bank gives none";
    EXPECT_EQ(sound->PitchSpread, 0);

    struct SpreadCase
    {
        const char* Name;
        // The object whose instances are started; the next field is the one given the spread. They
        // are the same in each row, and in the last row the channel examined belongs to the
        // group's part.
        SoundObject* Played;
        SoundObject* Spread;
        int32_t Volume, Pitch;
        int32_t MinVolume, MaxVolume;
        float MinPitch, MaxPitch;
    };
    // A spread of 100 cents runs from 2^(-100/1200), about 0.94387, to 2^(100/1200), about
    // 1.05947. With 1 << 30 the full width from -v to v is 2^31, which a signed 32-bit number
    // cannot hold, so the row also guards the arithmetic of the draw.
    const SpreadCase cases[] = {
        {"none", sound, sound, 0, 0, -2000, -2000, 1.0f, 1.0f},
        {"the object's own", sound, sound, 400, 100, -2400, -1600, 0.94387f, 1.05947f},
        {"negative counts as none", sound, sound, -400, -100, -2000, -2000, 1.0f, 1.0f},
        {"held to what can be heard", sound, sound, 1 << 30, 1 << 30, -10000, 0, 0.01f, 10.0f},
        {"a group's reaches its part", owner, owner, 400, 100, -2400, -1600, 0.94387f, 1.05947f},
    };
    for (const SpreadCase& c : cases) {
        // The rows share the two loaded objects, so what the previous row set has to be cleared
        // first.
        sound->VolumeSpread = sound->PitchSpread = owner->VolumeSpread = owner->PitchSpread = 0;
        c.Spread->VolumeSpread = c.Volume;
        c.Spread->PitchSpread = c.Pitch;
        std::set<int32_t> volumes;
        std::set<float> pitches;
        // Forty draws make it very unlikely that they all fall on one side of the object's values,
        // which the check after the loop would report as a failure.
        for (int play = 0; play < 40; ++play) {
            SoundInstance* instance = c.Played->CreateInstance();
            ASSERT_NE(instance, nullptr) << c.Name;
            ASSERT_TRUE(instance->Play()) << c.Name;
            // A group's channel belongs to its part and a plain sound's to the instance itself.
            // The cast brings both branches to the common base type.
            SoundChannelsInstance* channels = instance->AsComposite()
                                                  ? instance->AsComposite()->ChildAt(0)
                                                  : static_cast<SoundChannelsInstance*>(instance->AsSampleChoice());
            ASSERT_NE(channels, nullptr) << c.Name;
            ASSERT_EQ(channels->ChannelCount(), 1) << c.Name;
            const SoundSource* source = channels->ChannelAt(0)->Source();
            EXPECT_GE(source->Volume, c.MinVolume) << c.Name;
            EXPECT_LE(source->Volume, c.MaxVolume) << c.Name;
            EXPECT_GE(source->Pitch, c.MinPitch) << c.Name;
            EXPECT_LE(source->Pitch, c.MaxPitch) << c.Name;
            volumes.insert(source->Volume);
            pitches.insert(source->Pitch);
            c.Played->ReleaseInstance(instance);
        }
        // Equal volume bounds mark the rows without a spread, for which forty plays must give one
        // single value.
        if (c.MinVolume == c.MaxVolume) {
            EXPECT_EQ(volumes.size(), 1u) << c.Name;
            EXPECT_EQ(pitches.size(), 1u) << c.Name;
        } else {
            // Drawn anew for each channel, on both sides of the object's values.
            EXPECT_TRUE(*volumes.begin() < -2000 && *volumes.rbegin() > -2000) << c.Name;
            EXPECT_TRUE(*pitches.begin() < 1.0f && *pitches.rbegin() > 1.0f) << c.Name;
        }
    }
}
} // namespace

namespace {
// The longest start delays a bank may hold, a minimum above its maximum among them, wait without
// a sum that overflows: every instance is still waiting for its first play-through.
TEST_F(SoundInstancePlayTest, TheLongestStartDelaysWaitWithoutOverflow)
{
    SoundTestObject latest;
    latest.MinDelay = 3600.0f;
    latest.MaxDelay = 3600.0f;
    latest.Entries = {ChoiceEntry(0, 0, 0, 0, 0)};
    latest.Name = "latest";
    SoundTestObject crossed = latest; // minimum above maximum
    // The maximum now lies far below the copied minimum of 3600, and the sound must still wait
    // rather than take the short value.
    crossed.MaxDelay = 0.001f;
    crossed.Name = "crossed";
    SoundTestObject widest = latest;
    widest.MinDelay = 0.0f;
    widest.Name = "widest";
    SoundTestObject late; // an object group whose one part waits an hour
    late.Flags = 0x08;
    // The part is "latest", which has an hour's delay of its own, so two of the longest delays
    // meet here.
    late.Entries = {{7, 0}};
    late.Entries[0].Delay = 3600.0f;
    late.Name = "late";
    Load({latest, crossed, widest, late});
    for (const char* name : {"latest", "crossed", "late"}) {
        SoundObject* sound = m_system.FindSound(name);
        ASSERT_NE(sound, nullptr) << name;
        SoundInstance* instance = sound->CreateInstance();
        ASSERT_NE(instance, nullptr) << name;
        ASSERT_TRUE(instance->Play()) << name;
        EXPECT_EQ(Run(*instance, 3), 0.0) << name;
        // In a group the waiting shows in the part's state, so that is what is checked.
        if (instance->AsComposite() != nullptr)
            EXPECT_EQ(instance->AsComposite()->ChildAt(0)->State(), uint32_t(kSoundInstanceStarted)) << name;
        else
            EXPECT_EQ(instance->State(), uint32_t(kSoundInstanceStarted)) << name;
        sound->ReleaseInstance(instance);
    }
    // The widest range draws a start somewhere in the hour: it plays now or later, never wraps.
    SoundObject* widestSound = m_system.FindSound("widest");
    ASSERT_NE(widestSound, nullptr);
    SoundInstance* instance = widestSound->CreateInstance();
    ASSERT_NE(instance, nullptr);
    // Not an ASSERT, so the instance is still run and released if this fails.
    EXPECT_TRUE(instance->Play());
    (void)Run(*instance, 2);
    widestSound->ReleaseInstance(instance);
}
} // namespace
