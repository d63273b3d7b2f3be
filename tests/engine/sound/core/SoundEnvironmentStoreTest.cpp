// The environment property store: listener requests and presets change the stored block, what is
// applied reaches the listener environment clamped, and the environment drives the mixer's reverb,
// which a sending source is then heard through after it ends.
#include "engine/sound/core/SoundEnvironmentStore.h"
#include "engine/sound/core/SoundCore.h"
#include "engine/sound/dsp/SoftwareReverbEffect.h"
#include "engine/sound/output/SoundMixDevice.h"
#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundResult.h"

#include "tests/engine/sound/core/BlockCaptureBackEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {
SoundDevice* EnvironmentMakeDevice()
{
    return SoundDeviceNew<SoundMixDevice>(new BlockCaptureBackEnd);
}

class SoundEnvironmentStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SoundDeviceInitParams params;
        params.Software2DVoices = 2;
        params.Software3DVoices = 2;
        ASSERT_TRUE(m_core.Initialise(SoundPoolSizes{}, params, &EnvironmentMakeDevice));
        m_device = static_cast<SoundMixDevice*>(m_core.Device());
        m_store.Initialise();
    }
    void TearDown() override
    {
        m_store.Release(m_core);
        m_core.Shutdown();
        (void)SoundTakePendingResult();
    }
    template <class T> int32_t Set(uint32_t property, T value)
    {
        return m_store.SetListenerProperty(m_core, property, &value, sizeof(value));
    }
    // The largest output sample over that many blocks.
    int32_t Loudest(int32_t blocks)
    {
        BlockCaptureBackEnd::s_written.clear();
        BlockCaptureBackEnd::s_budget = blocks;
        m_core.RequestFullUpdate();
        m_core.RunBlocks();
        int32_t loudest = 0;
        for (int16_t s : BlockCaptureBackEnd::s_written)
            loudest = std::max(loudest, s < 0 ? -int32_t(s) : int32_t(s));
        return loudest;
    }

    SoundCore m_core;
    SoundMixDevice* m_device = nullptr;
    SoundEnvironmentStore m_store;
};

TEST_F(SoundEnvironmentStoreTest, RequestsAndPresetsChangeTheBlockAndTheEnvironmentHearsThemClamped)
{
    EXPECT_EQ(m_store.Environment(), nullptr);
    EXPECT_EQ(m_store.Block().Room, -10000);
    EXPECT_FLOAT_EQ(m_store.Block().DecayTime, 1.49f); // generic

    // A preset sets the room's shape and leaves echo and modulation as they were.
    ASSERT_EQ(Set<float>(kSoundListenerEchoTime, 0.2f), 0);
    ASSERT_EQ(Set<uint32_t>(kSoundListenerEnvironment, 14), 0); // alley
    ASSERT_NE(m_store.Environment(), nullptr);
    EXPECT_FLOAT_EQ(m_store.Block().EnvironmentDiffusion, 0.3f);
    EXPECT_EQ(m_store.Block().Reverb, -4);
    EXPECT_EQ(m_store.Block().Room, -1000);
    EXPECT_FLOAT_EQ(m_store.Block().EchoTime, 0.2f);
    EXPECT_FLOAT_EQ(m_store.Block().EchoDepth, 0.0f);
    EXPECT_EQ(m_store.Environment()->Record.Reverb, -4);
    EXPECT_FLOAT_EQ(m_store.Environment()->Record.EnvironmentDiffusion, 0.3f);

    struct Case
    {
        const char* Name;
        uint32_t Property;
        float Value;
        float Stored;  // in the block
        float Applied; // in the environment's record
    };
    const Case cases[] = {
        {"decay beyond its range", kSoundListenerDecayTime, 30.0f, 30.0f, 20.0f},
        {"decay not a number", kSoundListenerDecayTime, std::numeric_limits<float>::quiet_NaN(), -1.0f, 0.1f},
        {"reverb delay", kSoundListenerReverbDelay, 0.05f, 0.05f, 0.05f},
        {"room rolloff", kSoundListenerRoomRolloffFactor, 2.5f, 2.5f, 2.5f},
        {"size below its range", kSoundListenerEnvironmentSize, 0.0f, 0.0f, 0.1f},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Set<float>(c.Property, c.Value), 0) << c.Name;
        float stored = 0.0f;
        ASSERT_EQ(m_store.GetListenerProperty(c.Property, &stored, sizeof(stored)), 0) << c.Name;
        if (c.Stored >= 0.0f) {
            EXPECT_FLOAT_EQ(stored, c.Stored) << c.Name;
        }
        const SoundEnvironmentRecord& r = m_store.Environment()->Record;
        const float applied = c.Property == kSoundListenerDecayTime         ? r.DecayTime
                              : c.Property == kSoundListenerReverbDelay     ? r.ReverbDelay
                              : c.Property == kSoundListenerEnvironmentSize ? r.EnvironmentSize
                                                                            : r.RoomRolloffFactor;
        EXPECT_FLOAT_EQ(applied, c.Applied) << c.Name;
    }

    // A deferred request is stored and heard only with the next request that applies.
    ASSERT_EQ(Set<int32_t>(kSoundListenerRoom | kSoundPropertyDeferred, -500), 0);
    EXPECT_EQ(m_store.Block().Room, -500);
    EXPECT_EQ(m_store.Environment()->Record.Room, -1000);
    ASSERT_EQ(m_store.SetListenerProperty(m_core, kSoundListenerNone, nullptr, 0), 0);
    EXPECT_EQ(m_store.Environment()->Record.Room, -500);

    // What cannot be a request is refused and changes nothing.
    EXPECT_EQ(Set<uint32_t>(kSoundListenerEnvironment, 26), kSoundUnsupportedFlags);
    EXPECT_EQ(Set<uint16_t>(kSoundListenerRoom, 0), kSoundUnsupportedFlags);
    EXPECT_EQ(m_store.SetListenerProperty(m_core, kSoundListenerAll, nullptr, 112), kSoundUnsupportedFlags);
    EXPECT_EQ(Set<int32_t>(99, 0), 0); // not a property of the set: nothing happens
    EXPECT_EQ(m_store.Block().Room, -500);
    EXPECT_EQ(m_store.Block().Environment, 14u);
}

TEST_F(SoundEnvironmentStoreTest, ARoomMakesTheReverbHeardAfterASendingSourceEnds)
{
    alignas(16) static int16_t click[256];
    for (int i = 0; i < 256; ++i)
        click[i] = int16_t((i / 32) % 2 ? 12000 : -12000); // a low tone: rooms dampen the highest ones
    const SoundSourceBuffer buffer{reinterpret_cast<const uint8_t*>(click), 1, 1, 44100, sizeof(click), nullptr};
    struct Case
    {
        const char* Name;
        int32_t Room;
        bool Tail;
    };
    const Case cases[] = {{"no room", -10000, false}, {"a hangar", 0, true}};
    for (const Case& c : cases) {
        ASSERT_EQ(Set<uint32_t>(kSoundListenerEnvironment, 10), 0) << c.Name;
        ASSERT_EQ(Set<int32_t>(kSoundListenerRoom, c.Room), 0) << c.Name;
        ASSERT_NE(m_device->Reverb(), nullptr) << c.Name;
        EXPECT_EQ(m_device->Reverb()->IsEnabled(), c.Tail) << c.Name;
        // The reverb cross-fades to new settings over some sixty blocks.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(Loudest(8), 0) << c.Name;
        SoundSource* source = m_core.NewSource3D(0x400000 | 0x800483); // computes its own sends
        ASSERT_NE(source, nullptr);
        source->SetPosition(SoundVector{0.0f, 0.0f, 1.0f});
        ASSERT_TRUE(source->SetBuffer(&buffer));
        ASSERT_TRUE(source->Play(false));
        EXPECT_GT(Loudest(4), 0) << c.Name;
        EXPECT_EQ(source->PlayState(), kSoundSourceStopped) << c.Name;
        // Well after the click (and the limiter's look-ahead), only the room is left.
        (void)Loudest(2);
        EXPECT_EQ(Loudest(8) > 0, c.Tail) << c.Name;
        m_core.ReleaseSource3D(source);
    }
    m_store.Release(m_core);
    EXPECT_EQ(m_device->Reverb(), nullptr) << "the last environment closes the reverb";
}

// Every room preset, as the store hands it to the mixer's reverb, rings for its whole decay time
// after its input stops and is only let go once it has died away.
TEST_F(SoundEnvironmentStoreTest, EveryPresetRingsForItsDecayTimeAndStopsOnlyOnceDied)
{
    const char* const names[kSoundEnvironmentPresetCount] = {
        "generic", "padded cell", "room",    "bathroom",  "living room",   "stone room", "auditorium",
        "concert", "cave",        "arena",   "hangar",    "carpeted hall", "hallway",    "stone corridor",
        "alley",   "forest",      "city",    "mountains", "quarry",        "plain",      "parking lot",
        "sewer",   "underwater",  "drugged", "dizzy",     "psychotic"};
    constexpr uint32_t kRate = 44100;
    for (uint32_t preset = 0; preset < kSoundEnvironmentPresetCount; ++preset) {
        const char* name = names[preset];
        ASSERT_EQ(Set<uint32_t>(kSoundListenerEnvironment, preset), 0) << name;
        ASSERT_NE(m_device->Reverb(), nullptr) << name;
        ReverbProperties properties = m_device->Reverb()->GetProperties();
        properties.dirty = kReverbDirtyAll;
        const float decay = properties.decayTime;
        SoftwareReverb reverb;
        ReverbFormat format;
        format.channels = 4;
        format.rate = kRate;
        ASSERT_TRUE(reverb.Configure(format)) << name;
        reverb.SetProperties(properties, true);

        std::vector<float> planes(4 * 128, 0.0f);
        float* out[4] = {planes.data(), planes.data() + 128, planes.data() + 256, planes.data() + 384};
        const auto energy = [&planes] {
            double e = 0.0;
            for (float v : planes)
                e += double(v) * v;
            return e;
        };
        // A 50 ms burst of full-scale noise, then silence.
        uint32_t seed = 12345;
        std::vector<float> burst(128);
        double loudest = 0.0;
        for (int block = 0; block < 17; ++block) {
            for (float& v : burst) {
                seed = seed * 1664525u + 1013904223u;
                v = float(int32_t(seed >> 16) - 32768);
            }
            std::fill(planes.begin(), planes.end(), 0.0f);
            ASSERT_TRUE(reverb.Process(burst.data(), true, out, 128)) << name;
            loudest = std::max(loudest, energy());
        }
        // Energy over each 10 ms window after the input stopped, until the processor lets go.
        std::vector<double> windows;
        uint32_t silent = 0;
        double window = 0.0;
        double lastBlock = 0.0;
        for (;;) {
            std::fill(planes.begin(), planes.end(), 0.0f);
            if (!reverb.Process(nullptr, false, out, 128))
                break;
            silent += 128;
            lastBlock = energy();
            loudest = std::max(loudest, lastBlock);
            window += lastBlock;
            if (silent % 441 < 128) {
                windows.push_back(window);
                window = 0.0;
            }
            ASSERT_LT(silent, 45u * kRate) << name;
        }
        ASSERT_GT(loudest, 0.0) << name;
        // Never cut before the decay time: it keeps running well past it...
        EXPECT_GE(double(silent), 1.5 * decay * kRate) << name;
        // ...and the last 10 ms before the decay time still carry sound (the room rings there)...
        const size_t atDecay = size_t(decay * 100.0f);
        ASSERT_GT(windows.size(), atDecay) << name;
        EXPECT_GT(windows[atDecay - 1], loudest * 4.41 * 1e-9) << name;
        // ...some 60 dB below the loudest block, give or take the room's colour.
        EXPECT_LT(windows[atDecay - 1], loudest * 4.41 * 1e-3) << name;
        // When it lets go the tail has died away: no audible step at the cut.
        EXPECT_LT(lastBlock, loudest * 1e-9) << name;
    }
}
} // namespace
