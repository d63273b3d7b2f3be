// Banks made by tools/zefsound.py at build time load through the runtime's own file primitives.
#include "engine/sound/SoundSystem.h"
#include "engine/sound/banks/SoundSampleBuffer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {
// Loads a project and two pairs of banks into one system, then follows names to objects, objects
// to their entries and entries to samples. The project has to load first, and the bank ids
// returned by the loads are what ties an entry to its sample. The weapons sample can be asked for
// its buffer at once, while the music sample is streamed and gets its first buffer only as the
// system is updated.
TEST(SoundToolBanks, TheToolsProjectAndBanksLoadAndPlayTheirSamples)
{
    SoundSystem system;
    SoundSettings settings;
    settings.Folder = ZEF_SOUND_TOOL_BANKS;
    ASSERT_TRUE(system.LoadProject("demo", settings));
    ASSERT_EQ(system.VolumeGroupCount(), 2);
    EXPECT_STREQ(system.VolumeGroups()[1].Name, "music");
    // Both loads of a pair return the same id, 3 for weapons and 4 for music; the lookup of the
    // streamed sample below uses that 4.
    EXPECT_EQ(system.LoadSampleBank("weapons", 63), 3);
    EXPECT_EQ(system.LoadObjectBank("weapons", -1), 3);
    EXPECT_EQ(system.LoadSampleBank("music", 63), 4);
    EXPECT_EQ(system.LoadObjectBank("music", -1), 4);

    SoundObject* beep = system.FindSound("beep");
    ASSERT_NE(beep, nullptr);
    EXPECT_EQ(beep->Volume, -300);
    EXPECT_EQ(beep->VolumeGroup, 0);
    EXPECT_EQ(beep->Mode, SoundSelectionMode::Sequential);
    ASSERT_EQ(beep->EntryCount, 2);
    ASSERT_NE(system.FindSound("boom")->Params3D, nullptr);
    EXPECT_EQ(system.FindSound("boom")->Params3D->Spread, 1.0f); // the runtime's own default: heard whole
    EXPECT_NE(system.GetListener(), nullptr);

    // An entry names its sample by bank id and index, not by pointer, so this lookup fails unless
    // the sample bank is loaded.
    SoundSample* click = system.GetSampleHandle(beep->Entries[1].BankId, beep->Entries[1].Index);
    ASSERT_NE(click, nullptr);
    SoundSampleBuffer* buffer = click->GetFirstBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->Description().Format, uint32_t(kSoundFormatPcm8));
    EXPECT_EQ(buffer->DurationMs(), 20);

    SoundObject* theme = system.FindSound("theme");
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->LoopCount, -1);
    SoundSample* stream = system.GetSampleHandle(4, theme->Entries[0].Index);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->IsStreamed());
    // The streaming thread reads ahead on its own; the system's update serves the bank.
    SoundSampleBuffer* first = nullptr;
    // At most 500 rounds with 2 ms sleeps, so a stream that never delivers fails the test after
    // about a second instead of hanging it.
    for (int i = 0; i < 500 && !first; ++i) {
        EXPECT_TRUE(system.Update());
        first = stream->GetFirstBuffer();
        if (!first)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Description().Length, 8192u);
    stream->Finish();
    system.Shutdown();
}
} // namespace
