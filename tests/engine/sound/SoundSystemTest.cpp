// The sound system's entry points: a project starts the (null) output, banks load, replace and
// unload by id, the listener moves through reverb zones, and errors land in the ring.
#include "engine/sound/SoundSystem.h"
#include "engine/platform/time/PlatClock.h"
#include "engine/sound/output/SoundMixDevice.h"
#include "engine/sound/output/SoundMixThread.h"
#include "engine/sound/support/SoundResult.h"
#include "tests/engine/sound/SoundTestFiles.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

namespace {
class SoundSystemTest : public ::testing::Test
{
protected:
    // The files go in under "Audio/" while Folder is set without a separator, so a load in these
    // tests finds them only if the system joins the two itself. Both sample banks carry id 4,
    // which lets a test load one over the other, and they differ only in count: fx has one sample,
    // fx2 two. The object bank is a separate kind and may share id 4. Its single object has flag
    // 1, the 3-D flag, so loading it also brings the listener into being.
    void SetUp() override
    {
        SoundTestProject project;
        project.Handedness = 1;
        project.DopplerFactor = 2.0f;
        project.GroupCount = 2;
        project.Groups = {{0, "sfx"}, {1, "music"}};
        m_files.Put("Audio/brantle.cpd", SoundWriteProject(project));
        SoundTestSampleBank samples;
        samples.Id = 4;
        samples.Samples = {{1, 1, 22050, 0, 0, SoundBytes(64, 1), ""}};
        m_files.Put("Audio/fx.sab", SoundWriteSampleBank(samples));
        samples.Samples.push_back(samples.Samples[0]);
        m_files.Put("Audio/fx2.sab", SoundWriteSampleBank(samples));
        SoundTestObjectBank objects;
        objects.Id = 4;
        SoundTestObject shot;
        shot.Flags = 1;
        shot.Entries = {{4, 0}};
        shot.Name = "shot";
        objects.Objects = {shot};
        m_files.Put("Audio/fx.sob", SoundWriteObjectBank(objects));
        m_settings.Folder = "Audio";
        m_settings.Separator = "/";
    }
    // Outlives the SoundSystem that each test declares locally, so the file hooks and the bytes
    // behind them are still there while the system shuts down.
    SoundMemoryFiles m_files;
    SoundSettings m_settings;
};

TEST_F(SoundSystemTest, AProjectStartsTheOutputWithItsValues)
{
    SoundSystem system;
    EXPECT_FALSE(system.IsRunning());
    ASSERT_TRUE(system.LoadProject("brantle", m_settings));
    EXPECT_TRUE(system.IsRunning());
    EXPECT_STREQ(system.Folder(), "Audio/");
    // Handedness 1 in the project file is expected to come out as a factor of -1.
    EXPECT_EQ(system.Core().HandednessFactor(), -1.0f);
    EXPECT_EQ(system.Core().DopplerFactor(), 2.0f);
    ASSERT_EQ(system.VolumeGroupCount(), 2);
    EXPECT_STREQ(system.VolumeGroups()[1].Name, "music");
    EXPECT_EQ(system.Default2DFlags(), 0x10403u);
    EXPECT_EQ(system.Default3DFlags(), 0x400000u | 0x800483u);
    // A system that is already running refuses a second project, even the same one.
    EXPECT_FALSE(system.LoadProject("brantle", m_settings));
    EXPECT_TRUE(system.Update());
    system.Shutdown();
    EXPECT_FALSE(system.IsRunning());
    EXPECT_FALSE(system.Update());
}

struct FolderCase
{
    const char* Folder;
    const char* Separator;
    const char* Used;
};

// Each case stores or reuses a project under the exact joined name, and the in-memory lookup
// compares whole strings, so a doubled or missing separator makes the load fail. A slash, a
// backslash or a colon at the end counts as a separator already, and an empty folder stays empty
// instead of turning into the root "/".
TEST_F(SoundSystemTest, TheFolderGetsItsSeparatorUnlessItEndsInOne)
{
    const FolderCase cases[] = {{"Audio", "/", "Audio/"},
                                {"Audio/", "/", "Audio/"},
                                {"Audio\\", "/", "Audio\\"},
                                {"C:", "/", "C:"},
                                {"", "/", ""}};
    m_files.Put("Audio\\brantle.cpd", SoundWriteProject(SoundTestProject{}));
    m_files.Put("C:brantle.cpd", SoundWriteProject(SoundTestProject{}));
    m_files.Put("brantle.cpd", SoundWriteProject(SoundTestProject{}));
    for (const FolderCase& c : cases) {
        // A fresh system for each case, because a running one would refuse the next project.
        SoundSystem system;
        m_settings.Folder = c.Folder;
        m_settings.Separator = c.Separator;
        ASSERT_TRUE(system.LoadProject("brantle.cpd", m_settings)) << c.Folder;
        EXPECT_STREQ(system.Folder(), c.Used);
    }
    // A folder of 300 characters must make the load fail and leave no project running.
    std::string tooLong(300, 'a');
    m_settings.Folder = tooLong.c_str();
    SoundSystem system;
    ErrorReportCapture errors;
    EXPECT_FALSE(system.LoadProject("brantle", m_settings));
}

TEST_F(SoundSystemTest, ABrokenProjectKeepsTheOutputOff)
{
    // Only the four-byte tag is present, so the header ends before its first field.
    m_files.Put("Audio/bad.cpd", SoundBytes{'P', 'R', 'J', '2'});
    SoundSystem system;
    ErrorReportCapture errors;
    EXPECT_FALSE(system.LoadProject("bad", m_settings));
    EXPECT_FALSE(system.LoadProject("missing", m_settings));
    EXPECT_FALSE(system.IsRunning());
    // The bank file does exist; the load gives -1 because no project is running.
    EXPECT_EQ(system.LoadSampleBank("fx", 63), -1);
}

TEST_F(SoundSystemTest, BanksLoadReplaceAndUnloadById)
{
    SoundSystem system;
    ASSERT_TRUE(system.LoadProject("brantle", m_settings));
    // The result is the id stored in the bank file, not a slot number, and later calls address the
    // bank by it.
    EXPECT_EQ(system.LoadSampleBank("fx", 63), 4);
    EXPECT_TRUE(system.HasSample(4, 0));
    EXPECT_FALSE(system.HasSample(4, 1));
    EXPECT_EQ(system.LoadSampleBank("fx2", 63), 4); // same id: replaces the first
    EXPECT_EQ(system.SampleBankCount(), 1);
    // Index 1 exists only in fx2, so this shows that the new contents took over and not just that
    // the count stayed at one.
    EXPECT_TRUE(system.HasSample(4, 1));
    EXPECT_NE(system.GetSampleHandle(4, 1), nullptr);
    EXPECT_EQ(system.GetSampleHandle(5, 0), nullptr);

    EXPECT_EQ(system.GetListener(), nullptr);
    EXPECT_EQ(system.LoadObjectBank("fx", -1), 4);
    ASSERT_NE(system.GetListener(), nullptr); // the bank holds a 3-D object
    EXPECT_EQ(system.CheckObjectBank(4), 4);
    EXPECT_NE(system.FindSound("shot"), nullptr);
    // Sound names are matched with their case.
    EXPECT_EQ(system.FindSound("Shot"), nullptr);
    EXPECT_EQ(system.GetObject(4, 0), system.FindSound("shot"));
    // Object banks follow the same rule as sample banks: loading id 4 again leaves one bank, not
    // two.
    EXPECT_EQ(system.LoadObjectBank("fx", -1), 4);
    EXPECT_EQ(system.ObjectBankCount(), 1);

    // Update empties the error ring, so the three failing calls below start from zero and account
    // for exactly three entries.
    ASSERT_TRUE(system.Update());
    EXPECT_FALSE(system.UnloadSampleBank(9));
    EXPECT_FALSE(system.UnloadObjectBank(9));
    EXPECT_EQ(system.CheckObjectBank(9), -1);
    ASSERT_EQ(SoundErrorRingCount(), 3);
    // Entry 0 is the oldest error, here from UnloadSampleBank(9); the newest is at count - 1,
    // which is how the failed open is read further down.
    EXPECT_EQ(SoundErrorRingEntry(0).Code, kSoundNoBank);
    EXPECT_TRUE(system.UnloadSampleBank(4));
    EXPECT_TRUE(system.UnloadObjectBank(4));
    EXPECT_EQ(system.FindSound("shot"), nullptr);
    ErrorReportCapture errors;
    EXPECT_EQ(system.LoadSampleBank("missing", 63), -1);
    EXPECT_EQ(SoundErrorRingEntry(SoundErrorRingCount() - 1).Code, kSoundOpenFailed);
    ASSERT_TRUE(system.Update());
    EXPECT_EQ(SoundErrorRingCount(), 0);
}

TEST_F(SoundSystemTest, TheListenerMovesThroughReverbZones)
{
    SoundSystem system;
    ASSERT_TRUE(system.LoadProject("brantle", m_settings));
    ASSERT_EQ(system.LoadObjectBank("fx", -1), 4);
    // Both zones begin as the cube from 0 to 10. The second is then stretched to 20 along x and
    // given a soft edge 2 wide, so the positions below can be in both, in the second only, in its
    // edge, or outside.
    SoundReverbZone zones[2] = {};
    for (SoundReverbZone& zone : zones) {
        zone.Environment = SoundEnvironmentRecord{};
        for (int k = 0; k < 3; ++k) {
            zone.Min[k] = 0.0f;
            zone.Max[k] = 10.0f;
        }
    }
    zones[0].Environment.Room = -1000;
    zones[1].Environment.Room = -200;
    zones[1].Max[0] = 20.0f;
    zones[1].FadeWidth = 2.0f;
    system.SetReverbZones(zones, 2);
    SoundListenerHolder* listener = system.GetListener();
    ASSERT_NE(listener, nullptr);

    listener->SetPosition(SoundVector{5, 5, 5}); // inside both: the first wins
    EXPECT_EQ(system.ReverbZones().CurrentZone(), 0);
    SoundEnvironment* environment = system.ReverbZones().Environment();
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(environment->Record.Room, -1000);
    EXPECT_EQ(listener->Record()->Position, (SoundVector{5, 5, 5}));

    listener->SetPosition(SoundVector{15, 5, 5}); // only in the second
    EXPECT_EQ(system.ReverbZones().CurrentZone(), 1);
    EXPECT_EQ(environment->Record.Room, -200);

    listener->SetPosition(SoundVector{15, 11, 5}); // in the second's soft edge, 1 of 2 out
    EXPECT_EQ(system.ReverbZones().CurrentZone(), 1);
    int32_t offset = system.ReverbZones().CurrentOffset();
    // The expected -5100 lies midway between the zone's Room of -200 and the no-zone -10000: the
    // span is 9800, and half of it, 4900, is counted up from -10000.
    EXPECT_EQ(offset, 4900 - 10000);

    // Taken before the listener leaves, so that the move out must add exactly one and the next
    // move, still outside, must add none.
    int32_t applied = environment->AppliedCount;
    listener->SetPosition(SoundVector{50, 50, 50}); // outside everything: the no-zone record once
    EXPECT_EQ(system.ReverbZones().CurrentZone(), -1);
    EXPECT_EQ(environment->AppliedCount, applied + 1);
    EXPECT_EQ(environment->Record.Room, -10000);
    listener->SetPosition(SoundVector{60, 50, 50});
    EXPECT_EQ(environment->AppliedCount, applied + 1);
}

TEST_F(SoundSystemTest, SpeakerModesAndListenerValuesReachTheCore)
{
    SoundSystem system;
    ASSERT_TRUE(system.LoadProject("brantle", m_settings));
    ASSERT_TRUE(system.SetSpeakerMode(8, 0));
    int32_t mode = 0, second = -1;
    system.GetSpeakerMode(&mode, &second);
    EXPECT_EQ(mode, 8);
    EXPECT_EQ(system.Core().Device()->Caps().OutputChannels, 4);
    system.SetDopplerFactor(1.0f);
    // The ratio is the factor divided by 330, so setting the factor must also recompute it.
    EXPECT_FLOAT_EQ(system.Core().DopplerRatio(), 1.0f / 330.0f);
    system.SetRolloffFactor(3.0f);
    EXPECT_EQ(system.Core().RolloffFactor(), 3.0f);
    system.SetListenerPosition(SoundVector{1, 2, 3}); // no listener yet: nothing happens
    // The 3-D object in this bank creates the listener, so from here on the listener setters have
    // a record to write to.
    ASSERT_EQ(system.LoadObjectBank("fx", -1), 4);
    system.SetListenerVelocity(SoundVector{0, 0, 1});
    EXPECT_EQ(system.GetListener()->Record()->Velocity, (SoundVector{0, 0, 1}));
    SoundVersion version;
    SoundGetVersion(&version);
    EXPECT_EQ(version.Major, 2);
    EXPECT_EQ(version.Minor, 23);
}

// The thread's step callback carries one integer word, which here is the address of the
// SoundSystem; the system has to stay alive until the thread is stopped.
void SoundSystemTestMixStep(uintptr_t word)
{
    reinterpret_cast<SoundSystem*>(word)->Update();
}

TEST_F(SoundSystemTest, TheMixingDeviceIsFedByTheMixingThread)
{
    // Must be set before LoadProject, since that call creates the device. The setting is global,
    // so the test puts the default back at its end.
    SoundSetDeviceFactory(&SoundCreateMixDevice);
    m_settings.OutputKind = -1;
    SoundSystem system;
    ASSERT_TRUE(system.LoadProject("brantle", m_settings));
    auto* device = dynamic_cast<SoundMixDevice*>(system.Core().Device());
    ASSERT_NE(device, nullptr);
    // The update asks for 20 ms: seven blocks of 128 frames.
    EXPECT_EQ(device->Caps().MixBufferLength, 896);
    ASSERT_TRUE(system.Update());
    // A single Update fills the whole 896-frame buffer, which is 7 blocks of 128.
    EXPECT_EQ(device->BlocksMixed(), 7);
    SoundMixThread thread;
    ASSERT_TRUE(thread.Start(&SoundSystemTestMixStep, reinterpret_cast<uintptr_t>(&system), 1));
    // Waits for three steps but gives up after five seconds, so a thread that never steps cannot
    // hang the test.
    const uint64_t deadline = PlatMonotonicMilliseconds() + 5000;
    while (thread.Steps() < 3 && PlatMonotonicMilliseconds() < deadline)
        PlatSleepMilliseconds(1);
    // Stopped before the counters are compared, so neither moves between the two reads, and before
    // Shutdown, so no step runs on a system that is closing.
    thread.Stop();
    // The 1 is the Update made directly by the test; each thread step adds another 7 blocks. After
    // three steps that makes at least 7 * 4 = 28.
    EXPECT_GE(device->BlocksMixed(), 7 * (1 + thread.Steps()));
    system.Shutdown();
    SoundSetDeviceFactory(nullptr);
}
} // namespace
