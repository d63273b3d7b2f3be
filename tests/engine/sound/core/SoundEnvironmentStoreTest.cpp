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
} // namespace
