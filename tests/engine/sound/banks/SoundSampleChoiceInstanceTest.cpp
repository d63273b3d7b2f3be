// A sample-choice object without entries plays nothing and still answers that it played: its
// instance runs, finishes and reports the end like any other.
#include "engine/sound/SoundSystem.h"
#include "engine/sound/banks/SoundInstance.h"
#include "engine/sound/banks/SoundObject.h"
#include "tests/engine/sound/SoundTestFiles.h"

#include <gtest/gtest.h>

namespace {
// The test writes a project and an object bank with one entryless object into in-memory files,
// loads both by name through a SoundSystem, and finds the object by its name. It then plays one
// instance and updates it by hand until it stops, while a callback gathers the events raised on
// the way. The instance goes back to its object before the system shuts down.
TEST(SoundSampleChoiceInstance, AnObjectWithoutEntriesPlaysNothingAndFinishes)
{
    SoundMemoryFiles files;
    files.Put("Audio/p.cpd", SoundWriteProject(SoundTestProject{}));
    SoundTestObjectBank objects;
    objects.Id = 6;
    SoundTestObject empty;
    empty.Name = "empty";
    objects.Objects = {empty};
    files.Put("Audio/e.sob", SoundWriteObjectBank(objects));
    SoundSystem system;
    SoundSettings settings;
    settings.Folder = "Audio";
    ASSERT_TRUE(system.LoadProject("p", settings));
    ASSERT_EQ(system.LoadObjectBank("e", -1), 6);
    SoundObject* object = system.FindSound("empty");
    ASSERT_NE(object, nullptr);
    SoundInstance* instance = object->CreateInstance();
    ASSERT_NE(instance, nullptr);
    uint32_t events = 0;
    instance->SetCallback([](void*, int32_t, int32_t, uint32_t event, intptr_t, intptr_t,
                             void* user) { *static_cast<uint32_t*>(user) |= event; },
                          &events, ~0u);
    EXPECT_TRUE(instance->Play());
    // Three updates bound the wait, so an instance that never stops fails the state check below
    // instead of hanging the test.
    for (int i = 0; i < 3 && instance->State() != kSoundInstanceStopped; ++i)
        (void)instance->Update();
    EXPECT_EQ(instance->State(), uint32_t(kSoundInstanceStopped));
    EXPECT_NE(events & kSoundEventFinished, 0u);
    object->ReleaseInstance(instance);
    system.Shutdown();
}
} // namespace
