// A sample group's instance keeps its own copy of the object's per-entry values: for a 2-D sound
// each entry's pan offset, added to the pan its channel gets, at the start and while it plays.
#include "engine/sound/SoundSystem.h"
#include "engine/sound/banks/SoundInstance.h"
#include "engine/sound/banks/SoundObject.h"
#include "engine/sound/output/SoundMixDevice.h"
#include "engine/sound/support/SoundResult.h"
#include "tests/engine/sound/SoundTestFiles.h"
#include "tests/engine/sound/core/BlockCaptureBackEnd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
SoundDevice* InstanceTableTestDevice()
{
    return SoundDeviceNew<SoundMixDevice>(new BlockCaptureBackEnd);
}

TEST(SoundInstanceTable, EntryPansMoveTheirChannelsAndBadValuesAreRefused)
{
    SoundMemoryFiles files;
    files.Put("Audio/p.cpd", SoundWriteProject(SoundTestProject{}));
    SoundTestSampleBank samples;
    samples.Id = 2;
    SoundBytes tone(20000 * 2);
    for (size_t i = 0; i < tone.size(); i += 2) {
        const int16_t v = (i / 2) / 40 % 2 ? 6000 : -6000;
        tone[i] = uint8_t(v & 0xFF);
        tone[i + 1] = uint8_t((v >> 8) & 0xFF);
    }
    samples.Samples = {{1, 1, 44100, 0, 0, tone, ""}};
    files.Put("Audio/fx.sab", SoundWriteSampleBank(samples));
    SoundTestObjectBank objects;
    objects.Id = 2;
    SoundTestObject chord;
    chord.Flags = 0x20; // a 2-D sample group: both entries at once
    chord.Entries = {{2, 0}, {2, 0}};
    chord.Name = "chord";
    objects.Objects = {chord};
    files.Put("Audio/fx.sob", SoundWriteObjectBank(objects));

    SoundSystem system;
    SoundSettings settings;
    settings.Folder = "Audio";
    settings.Device = &InstanceTableTestDevice;
    BlockCaptureBackEnd::s_budget = 0;
    ASSERT_TRUE(system.LoadProject("p", settings));
    ASSERT_EQ(system.LoadSampleBank("fx", 63), 2);
    ASSERT_EQ(system.LoadObjectBank("fx", -1), 2);
    auto* device = dynamic_cast<SoundMixDevice*>(system.Core().Device());
    ASSERT_NE(device, nullptr);
    const size_t channels = size_t(device->OutputChannels());
    ASSERT_GE(channels, 2u);
    SoundObject* object = system.FindSound("chord");
    ASSERT_NE(object, nullptr);
    SoundInstance* instance = object->CreateInstance();
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->TableValueCount(), 2u);

    // The left and right energy of that many updates of one block each.
    auto run = [&](int blocks) {
        BlockCaptureBackEnd::s_written.clear();
        for (int i = 0; i < blocks; ++i) {
            BlockCaptureBackEnd::s_budget = 1;
            EXPECT_TRUE(instance->Update());
            system.Update();
        }
        double energy[2] = {0.0, 0.0};
        const std::vector<int16_t>& out = BlockCaptureBackEnd::s_written;
        for (size_t f = 0; f + channels <= out.size(); f += channels)
            for (size_t c = 0; c < 2; ++c)
                energy[c] += double(out[f + c]) * out[f + c];
        return std::vector<double>{energy[0], energy[1]};
    };

    // Entry 0 starts hard left: the right side hears only entry 1.
    ASSERT_TRUE(instance->SetTableValue(0, -1.0f));
    ASSERT_TRUE(instance->Play());
    (void)run(2);
    std::vector<double> e = run(4);
    ASSERT_GT(e[0], 0.0);
    EXPECT_GT(e[0], 1.5 * e[1]);
    // Entry 1 follows while it plays: the right side falls silent.
    ASSERT_TRUE(instance->SetTableValue(1, -1.0f));
    (void)run(4);
    e = run(4);
    EXPECT_GT(e[0], 0.0);
    EXPECT_EQ(e[1], 0.0);

    // Values that are not numbers and indices past the table are refused; the table keeps its values.
    EXPECT_FALSE(instance->SetTableValue(0, std::nanf("")));
    EXPECT_FALSE(instance->SetTableValue(0, INFINITY));
    EXPECT_FALSE(instance->SetTableValue(2, 0.0f));
    EXPECT_EQ(instance->TableValue(0), -1.0f);
    // A pan far outside -1..1 is held at the side.
    ASSERT_TRUE(instance->SetTableValue(1, 1e30f));
    (void)run(4);
    e = run(4);
    EXPECT_GT(e[1], 0.0);

    object->ReleaseInstance(instance);
    system.Shutdown();
}
} // namespace
