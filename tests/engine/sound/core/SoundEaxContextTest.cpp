// The effect-slot context: values are checked before they are stored, the primary slot's reverb is
// what is heard, a room's size rescales its times and levels, deferred requests wait for the next
// committed one, and what changed reaches the environment store as listener properties.
#include "engine/sound/core/SoundEaxContext.h"
#include "engine/sound/core/SoundCore.h"
#include "engine/sound/output/SoundMixDevice.h"
#include "engine/sound/support/SoundMemory.h"
#include "engine/sound/support/SoundResult.h"

#include "tests/engine/sound/core/BlockCaptureBackEnd.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {
template <class T> int32_t EaxSet(SoundEaxContext& context, uint32_t slot, uint32_t property, T value)
{
    return context.SetSlotProperty(slot, property, &value, sizeof value);
}

std::vector<uint32_t> EaxChangedProperties(const SoundEaxContext& context)
{
    std::vector<uint32_t> properties;
    for (uint32_t i = 0; i < context.ChangeCount(); ++i)
        properties.push_back(context.Change(i).Property);
    return properties;
}

TEST(SoundEaxContext, ValuesAreCheckedBeforeTheyAreStored)
{
    struct Case
    {
        const char* Name;
        uint32_t Slot;
        uint32_t Property;
        float Value; // floats; levels are sent as whole numbers below
        bool Level;
        int32_t Result;
        int32_t LastError;
    };
    const Case cases[] = {
        {"decay a hair below its minimum", 0, kSoundListenerDecayTime, 0.09999999f, false, 0, 0},
        {"decay below its minimum", 0, kSoundListenerDecayTime, 0.0999f, false, -3, -2},
        {"room above 0", 0, kSoundListenerRoom, 10.0f, true, -3, -2},
        {"reverb above its maximum", 0, kSoundListenerReverb, 2001.0f, true, -3, -2},
        {"HF reference in range", 0, kSoundListenerHFReference, 8000.0f, false, 0, 0},
        {"diffusion as NaN", 0, kSoundListenerDiffusion, std::numeric_limits<float>::quiet_NaN(), false, -3, -2},
        {"a slot without the reverb", 2, kSoundListenerRoom, -100.0f, true, SoundEaxContext::kSlotWithoutReverb, -3},
        {"a slot past the last", 4, kSoundListenerRoom, -100.0f, true, -3, 0},
        {"an unknown property", 0, 26, 1.0f, false, -3, 0},
    };
    for (const Case& c : cases) {
        SoundEaxContext context;
        const int32_t result = c.Level ? EaxSet(context, c.Slot, c.Property, int32_t(c.Value))
                                       : EaxSet(context, c.Slot, c.Property, c.Value);
        EXPECT_EQ(result, c.Result) << c.Name;
        EXPECT_EQ(context.GetLastError(), c.LastError) << c.Name;
    }
    SoundEaxContext context;
    ASSERT_EQ(EaxSet(context, 0, kSoundListenerDecayTime, 0.09999999f), 0);
    EXPECT_EQ(context.SlotReverb(0).DecayTime, 0.1f);
    EXPECT_EQ(context.Active().DecayTime, 0.1f);
    EXPECT_EQ(EaxChangedProperties(context), std::vector<uint32_t>{kSoundListenerDecayTime});
    // A refused value leaves the stored one.
    EXPECT_EQ(EaxSet(context, 0, kSoundListenerDecayTime, 25.0f), -3);
    EXPECT_EQ(context.SlotReverb(0).DecayTime, 0.1f);
    EXPECT_EQ(context.ChangeCount(), 0u);
    // A value shorter than its property.
    const int16_t shortValue = 0;
    EXPECT_EQ(context.SetSlotProperty(0, kSoundListenerRoom, &shortValue, sizeof shortValue), -3);
    EXPECT_EQ(context.SetSlotProperty(0, kSoundListenerRoom, nullptr, 4), -3);
}

TEST(SoundEaxContext, TheRoomsSizeRescalesItsTimesAndLevels)
{
    struct Case
    {
        uint32_t Flags;
        int32_t Reverb;
    };
    // 7.5 to 15 is 602 mB (2000 log10 2); without flag 0x1 the reverb falls by one and a half times that.
    for (const Case c : {Case{0x3f, 200 - 602}, Case{0x3e, 200 - 903}}) {
        SoundEaxContext context;
        ASSERT_EQ(EaxSet(context, 0, kSoundListenerFlags, c.Flags), 0);
        ASSERT_EQ(EaxSet(context, 0, kSoundListenerEnvironmentSize, 15.0f), 0);
        const SoundListenerBlock& r = context.SlotReverb(0);
        EXPECT_FLOAT_EQ(r.DecayTime, (c.Flags & 1) ? 2.98f : 1.49f) << c.Flags;
        EXPECT_FLOAT_EQ(r.ReflectionsDelay, 0.014f) << c.Flags;
        EXPECT_FLOAT_EQ(r.ReverbDelay, 0.022f) << c.Flags;
        EXPECT_EQ(r.Reflections, -2602 - 602) << c.Flags;
        EXPECT_EQ(r.Reverb, c.Reverb) << c.Flags;
        EXPECT_EQ(context.Active().Reverb, c.Reverb) << c.Flags;
    }
}

TEST(SoundEaxContext, SlotsDecideWhatIsHeard)
{
    SoundEaxContext context;
    // The two fixed slots keep their effect and lock.
    EXPECT_EQ(context.SetSlotProperty(0, kSoundSlotLoadEffect, &kSoundNullEffectId, sizeof kSoundNullEffectId), -3);
    EXPECT_EQ(context.GetLastError(), SoundEaxContext::kBadSlot);
    const SoundGuid unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(context.SetSlotProperty(2, kSoundSlotLoadEffect, &unknown, sizeof unknown), -3);
    EXPECT_EQ(context.GetLastError(), SoundEaxContext::kUnknownEffect);
    // Slot 2 takes the reverb, and then reverb requests.
    ASSERT_EQ(context.SetSlotProperty(2, kSoundSlotLoadEffect, &kSoundReverbEffectId, sizeof kSoundReverbEffectId), 0);
    EXPECT_EQ(EaxSet(context, 2, kSoundListenerRoom, int32_t(-300)), 0);
    EXPECT_EQ(context.Active().Room, -1000); // slot 2 is not the primary slot
    // The primary slot's volume raises its room as heard.
    ASSERT_EQ(EaxSet(context, 0, kSoundSlotVolume, int32_t(-500)), 0);
    EXPECT_EQ(context.Active().Room, -1500);
    EXPECT_EQ(EaxChangedProperties(context), std::vector<uint32_t>{kSoundListenerRoom});
    // No longer the environment: the room is off.
    ASSERT_EQ(EaxSet(context, 0, kSoundSlotFlags, uint32_t(0)), 0);
    EXPECT_EQ(context.Active().Room, -10000);
    EXPECT_EQ(EaxChangedProperties(context),
              (std::vector<uint32_t>{kSoundListenerRoom, kSoundListenerAirAbsorptionHF, kSoundListenerHFReference}));
    EXPECT_EQ(EaxSet(context, 0, kSoundSlotFlags, uint32_t(2)), -3);
    // The environment again: the whole record is heard.
    ASSERT_EQ(EaxSet(context, 0, kSoundSlotFlags, uint32_t(1)), 0);
    EXPECT_EQ(EaxChangedProperties(context), std::vector<uint32_t>{kSoundListenerAll});
    EXPECT_EQ(context.Active().Room, -1500);
}

TEST(SoundEaxContext, DeferredRequestsWaitForTheNextCommittedOne)
{
    SoundEaxContext context;
    ASSERT_EQ(EaxSet(context, 0, kSoundListenerRoom | kSoundPropertyDeferred, int32_t(-2000)), 0);
    EXPECT_EQ(context.ChangeCount(), 0u);
    EXPECT_EQ(context.SlotReverb(0).Room, -2000);
    ASSERT_EQ(EaxSet(context, 0, kSoundListenerRoomHF, int32_t(-700)), 0);
    EXPECT_EQ(EaxChangedProperties(context), (std::vector<uint32_t>{kSoundListenerRoom, kSoundListenerRoomHF}));
    // A preset comes out as the values it changed, the environment first.
    ASSERT_EQ(EaxSet(context, 0, kSoundListenerEnvironment, uint32_t(5)), 0);
    EXPECT_EQ(context.Change(0).Property, uint32_t(kSoundListenerEnvironment));
    EXPECT_EQ(context.Active().Environment, 5u);
    EXPECT_FLOAT_EQ(context.Active().DecayTime, 2.31f);
    EXPECT_EQ(context.Active().Flags, 0x3fu);
    EXPECT_EQ(EaxSet(context, 0, kSoundListenerEnvironment, uint32_t(27)), -3);
}

SoundDevice* EaxContextMakeDevice()
{
    return SoundDeviceNew<SoundMixDevice>(new BlockCaptureBackEnd);
}

TEST(SoundEaxContext, WhatChangedReachesTheEnvironmentStore)
{
    SoundCore core;
    SoundDeviceInitParams params;
    ASSERT_TRUE(core.Initialise(SoundPoolSizes{}, params, &EaxContextMakeDevice));
    SoundEnvironmentStore store;
    store.Initialise();
    SoundEaxContext context;
    ASSERT_EQ(EaxSet(context, 0, kSoundListenerEnvironment, uint32_t(9)), 0);
    EXPECT_EQ(context.Replay(store, core), 0);
    EXPECT_EQ(store.Block().Environment, 9u);
    EXPECT_FLOAT_EQ(store.Block().DecayTime, 7.24f);
    ASSERT_EQ(EaxSet(context, 0, kSoundSlotVolume, int32_t(-800)), 0);
    EXPECT_EQ(context.Replay(store, core), 0);
    EXPECT_EQ(store.Block().Room, -1800);
    store.Release(core);
    core.Shutdown();
    (void)SoundTakePendingResult();
}
} // namespace
