// A 3-D sound of a system asked for room-effect sources is heard through its source's room-effect
// record: with nothing written it sounds exactly as a source without one, and the sound's own
// room-effect properties change what the mixer renders.
#include "engine/sound/SoundSystem.h"
#include "engine/sound/banks/SoundEffectRecord.h"
#include "engine/sound/banks/SoundInstance.h"
#include "engine/sound/banks/SoundObject.h"
#include "engine/sound/core/SoundEnvironmentStore.h"
#include "engine/sound/output/SoundMixDevice.h"
#include "engine/sound/support/SoundResult.h"
#include "tests/engine/sound/SoundTestFiles.h"
#include "tests/engine/sound/core/BlockCaptureBackEnd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {
SoundDevice* InstanceEffectTestDevice()
{
    return SoundDeviceNew<SoundMixDevice>(new BlockCaptureBackEnd);
}

constexpr uint32_t kInstanceEffectFrames = 40000; // at 44100 Hz: longer than what is rendered
constexpr int32_t kInstanceEffectBlocks = 12;

struct InstanceEffectRun
{
    std::vector<int16_t> Output;
    uint32_t Flags3D = 0;
    bool Written = true;
    bool Pushed = true;
};

double InstanceEffectEnergy(const std::vector<int16_t>& samples)
{
    double energy = 0.0;
    for (int16_t s : samples)
        energy += double(s) * s;
    return energy;
}

class SoundInstanceEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_files.Put("Audio/p.cpd", SoundWriteProject(SoundTestProject{}));
        SoundTestSampleBank samples;
        samples.Id = 3;
        SoundBytes tone(kInstanceEffectFrames * 2);
        for (size_t i = 0; i < tone.size(); i += 2) {
            const int16_t v = (i / 2) / 40 % 2 ? 6000 : -6000;
            tone[i] = uint8_t(v & 0xFF);
            tone[i + 1] = uint8_t((v >> 8) & 0xFF);
        }
        samples.Samples = {{1, 1, 44100, 0, 0, tone, ""}};
        m_files.Put("Audio/fx.sab", SoundWriteSampleBank(samples));
        SoundTestObjectBank objects;
        objects.Id = 3;
        SoundTestObject hum;
        hum.Flags = 1; // 3-D
        hum.Entries = {{3, 0}};
        hum.Name = "hum";
        SoundTestObject band; // an object group playing the hum as its one part
        band.Flags = 1 | 0x08;
        band.Entries = {{3, 0}};
        band.Name = "band";
        objects.Objects = {hum, band};
        m_files.Put("Audio/fx.sob", SoundWriteObjectBank(objects));
    }

    // Plays the sound in a fresh system; room: the listener's room level (-10000 turns the reverb
    // off); write: the sound's effect writes before it plays and while it plays.
    InstanceEffectRun Render(uint8_t byteB, int32_t room, const std::function<bool(SoundInstance&)>& write,
                             const char* name = "hum", const std::function<bool(SoundObject&)>& objectWrite = nullptr)
    {
        InstanceEffectRun run;
        SoundSystem system;
        SoundSettings settings;
        settings.Folder = "Audio";
        settings.Device = &InstanceEffectTestDevice;
        settings.SettingsByteB = byteB;
        BlockCaptureBackEnd::s_written.clear();
        BlockCaptureBackEnd::s_budget = 0;
        if (!system.LoadProject("p", settings) || system.LoadSampleBank("fx", 63) != 3 ||
            system.LoadObjectBank("fx", -1) != 3)
            return run;
        run.Flags3D = system.Default3DFlags();
        (void)system.SetListenerProperty(kSoundListenerRoom, &room, sizeof room);
        SoundObject* object = system.FindSound(name);
        if (object && objectWrite)
            run.Written = objectWrite(*object);
        SoundInstance* instance = object ? object->CreateInstance() : nullptr;
        if (!instance)
            return run;
        if (write)
            run.Written = write(*instance);
        (void)SoundTakePendingResult();
        instance->Play();
        BlockCaptureBackEnd::s_written.clear();
        for (int32_t i = 0; i < kInstanceEffectBlocks; ++i) {
            BlockCaptureBackEnd::s_budget = 1;
            run.Pushed = system.Update() && run.Pushed;
            run.Pushed = instance->Update() && run.Pushed;
        }
        run.Pushed = SoundCheckResult() && run.Pushed;
        run.Output = BlockCaptureBackEnd::s_written;
        object->ReleaseInstance(instance);
        system.Shutdown();
        return run;
    }

    SoundMemoryFiles m_files;
};

template <class T> bool InstanceEffectSet(SoundInstance& instance, const ZefGuid& set, uint32_t property, T value)
{
    return instance.SetEffectProperty(set, property, &value, sizeof value);
}

constexpr uint32_t kInstanceEffectRoom = 7;
constexpr uint32_t kInstanceEffectOcclusion = 11;
constexpr uint32_t kInstanceEffectOcclusionLF = 12;

TEST_F(SoundInstanceEffectTest, ASoundIsHeardThroughItsRoomEffectRecord)
{
    const InstanceEffectRun plain = Render(0, 0, nullptr);
    const InstanceEffectRun recorded = Render(1, 0, nullptr);
    ASSERT_EQ(plain.Flags3D & kSoundSourceHasEnvironment, 0u);
    ASSERT_NE(recorded.Flags3D & kSoundSourceHasEnvironment, 0u);
    // On the mixing device the game's 3-D sounds are placed through the ear filters.
    EXPECT_EQ(plain.Flags3D & 0x700000u, 0x100000u);
    EXPECT_EQ(recorded.Flags3D & 0x700000u, 0x100000u);
    ASSERT_GT(InstanceEffectEnergy(plain.Output), 0.0);
    // Untouched, the record changes nothing that is heard.
    EXPECT_EQ(recorded.Output, plain.Output);

    // The sound's own room level cuts its reverb: the rendered buffer changes and loses energy.
    const InstanceEffectRun dry = Render(1, 0, [](SoundInstance& i) {
        return InstanceEffectSet(i, kSoundEaxSourceSet, kInstanceEffectRoom, int32_t(-10000));
    });
    ASSERT_TRUE(dry.Written);
    EXPECT_TRUE(dry.Pushed);
    ASSERT_EQ(dry.Output.size(), plain.Output.size());
    EXPECT_NE(dry.Output, plain.Output);
    // What the write took away is the room building up over these few blocks: far above rounding
    // (a unit per sample would be some 1e-6 of the sound). The room adds to the direct sound with
    // its own phase, so the total need not fall.
    double cut = 0.0;
    for (size_t i = 0; i < plain.Output.size(); ++i)
        cut += std::pow(double(plain.Output[i]) - dry.Output[i], 2.0);
    EXPECT_GT(cut, 1e-5 * InstanceEffectEnergy(plain.Output));
    // Without the listener's room the same write changes nothing.
    EXPECT_EQ(Render(1, -10000,
                     [](SoundInstance& i) {
                         return InstanceEffectSet(i, kSoundEaxSourceSet, kInstanceEffectRoom, int32_t(-10000));
                     })
                  .Output,
              Render(0, -10000, nullptr).Output);
}

TEST_F(SoundInstanceEffectTest, OcclusionLowersTheDirectPathAndBadValuesAreRefused)
{
    const InstanceEffectRun open = Render(1, -10000, nullptr);
    ASSERT_GT(InstanceEffectEnergy(open.Output), 0.0);
    // -2000 mB with the default low-frequency share of a quarter: -500 mB across the band (energy
    // x 10^-0.5) and the rest above the reference frequency, which this square tone's harmonics
    // lose as well. Every way of writing it is heard alike (the buffer property set carries the
    // same numbers).
    const auto ratio = [&open](const InstanceEffectRun& run) {
        return InstanceEffectEnergy(run.Output) / InstanceEffectEnergy(open.Output);
    };
    const InstanceEffectRun occluded = Render(1, -10000, [](SoundInstance& i) {
        return InstanceEffectSet(i, kSoundEaxSourceSet, kInstanceEffectOcclusion, int32_t(-2000));
    });
    EXPECT_TRUE(occluded.Pushed);
    const double heard = ratio(occluded);
    EXPECT_LT(heard, std::pow(10.0, -0.5) - 0.05);
    EXPECT_GT(heard, 0.01);
    const InstanceEffectRun buffered = Render(1, -10000, [](SoundInstance& i) {
        return InstanceEffectSet(i, kSoundEaxBufferSet, kInstanceEffectOcclusion, int32_t(-2000));
    });
    EXPECT_TRUE(buffered.Pushed);
    EXPECT_EQ(buffered.Output, occluded.Output);
    // A group's record is its parts': they are heard through it.
    const InstanceEffectRun group = Render(1, -10000, nullptr, "band");
    ASSERT_GT(InstanceEffectEnergy(group.Output), 0.0);
    const InstanceEffectRun groupOccluded = Render(
        1, -10000,
        [](SoundInstance& i) {
            return InstanceEffectSet(i, kSoundEaxSourceSet, kInstanceEffectOcclusion, int32_t(-2000));
        },
        "band");
    EXPECT_NEAR(InstanceEffectEnergy(groupOccluded.Output) / InstanceEffectEnergy(group.Output), heard, 0.01);
    // What is written to the object is what its instances start with.
    const InstanceEffectRun objectOccluded = Render(1, -10000, nullptr, "hum", [](SoundObject& o) {
        const int32_t occlusion = -2000;
        return o.SetEffectProperty(kSoundEaxSourceSet, kInstanceEffectOcclusion, &occlusion, 4);
    });
    ASSERT_TRUE(objectOccluded.Written);
    EXPECT_NEAR(ratio(objectOccluded), heard, 0.01);
    // Values out of range are refused by the source (a failed update, an error recorded) and the
    // sound plays as it did.
    const std::function<bool(SoundInstance&)> hostile[] = {
        [](SoundInstance& i) { return InstanceEffectSet(i, kSoundEaxSourceSet, kInstanceEffectOcclusion, 500); },
        [](SoundInstance& i) {
            return InstanceEffectSet(i, kSoundEaxSourceSet, kInstanceEffectOcclusion,
                                     std::numeric_limits<int32_t>::min());
        },
        [](SoundInstance& i) {
            return InstanceEffectSet(i, kSoundEaxSourceSet, kInstanceEffectOcclusionLF,
                                     std::numeric_limits<float>::quiet_NaN());
        },
        [](SoundInstance& i) { return InstanceEffectSet(i, kSoundEaxBufferSet, kInstanceEffectOcclusionLF, 1e30f); },
    };
    for (const auto& write : hostile) {
        const InstanceEffectRun refused = Render(1, -10000, write);
        EXPECT_FALSE(refused.Pushed);
        EXPECT_EQ(refused.Output, open.Output);
    }
}

TEST_F(SoundInstanceEffectTest, OnlyThreeDimensionalSoundsTakeEffectWritesAndReadsGiveDefaults)
{
    SoundObject flat; // no 3-D values
    int32_t value = -1;
    EXPECT_FALSE(flat.SetEffectProperty(kSoundEaxSourceSet, kInstanceEffectOcclusion, &value, 4));
    EXPECT_FALSE(flat.GetEffectProperty(kSoundEaxSourceSet, kInstanceEffectOcclusion, &value, 4));
    EXPECT_EQ(flat.Attachment, nullptr);

    (void)Render(1, 0, [](SoundInstance& i) {
        int32_t occlusion = 1;
        EXPECT_TRUE(i.GetEffectProperty(kSoundEaxSourceSet, kInstanceEffectOcclusion, &occlusion, 4));
        EXPECT_EQ(occlusion, 0);
        EXPECT_EQ(i.EffectRecord(), nullptr);
        EXPECT_TRUE(InstanceEffectSet(i, kSoundEaxSourceSet, kInstanceEffectOcclusion, int32_t(-300)));
        EXPECT_TRUE(i.GetEffectProperty(kSoundEaxSourceSet, kInstanceEffectOcclusion, &occlusion, 4));
        EXPECT_EQ(occlusion, -300);
        EXPECT_TRUE(i.EffectRecord()->IsLarge());
        return true;
    });
}
} // namespace
