// A source's room-effect properties: values checked before they are stored, and what is heard
// combined with the send of the context's primary slot, coming out as buffer property changes.
#include "engine/sound/core/SoundEaxSource.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
template <class T> int32_t EaxSourceSet(SoundEaxSource& source, uint32_t property, const T& value)
{
    return source.SetProperty(property, &value, sizeof value);
}

std::vector<uint32_t> EaxSourceChanged(const SoundEaxSource& source)
{
    std::vector<uint32_t> properties;
    for (uint32_t i = 0; i < source.ChangeCount(); ++i)
        properties.push_back(source.Change(i).Property);
    return properties;
}

TEST(SoundEaxSource, OcclusionCombinesWithThePrimarySlotsSend)
{
    SoundEaxContext context;
    SoundEaxSource source(context);
    ASSERT_EQ(EaxSourceSet(source, kSoundSourceOcclusion, int32_t(-2000)), 0);
    EXPECT_EQ(source.Heard().Occlusion, -2000);
    EXPECT_FLOAT_EQ(source.Heard().OcclusionLFRatio, 0.25f);
    EXPECT_FLOAT_EQ(source.Heard().OcclusionRoomRatio, 1.5f);
    EXPECT_FLOAT_EQ(source.Heard().OcclusionDirectRatio, 1.0f);
    EXPECT_EQ(EaxSourceChanged(source), std::vector<uint32_t>{kSoundSourceOcclusion});

    const SoundSlotOcclusionSend send{kSoundEffectSlotIds[0], -2000, 0.25f, 1.5f, 1.0f};
    ASSERT_EQ(EaxSourceSet(source, kSoundSourceOcclusionSends, send), 0);
    EXPECT_EQ(source.Heard().Occlusion, -4000);
    EXPECT_FLOAT_EQ(source.Heard().OcclusionDirectRatio, 1.0f);
    EXPECT_FLOAT_EQ(source.Heard().OcclusionRoomRatio, 1.5f);

    // The room heard is the slot's send plus the source's room.
    const SoundSlotSend roomSend{kSoundEffectSlotIds[0], -500, 0};
    ASSERT_EQ(EaxSourceSet(source, kSoundSourceSends, roomSend), 0);
    ASSERT_EQ(EaxSourceSet(source, kSoundSourceRoom, int32_t(-300)), 0);
    EXPECT_EQ(source.Heard().Room, -800);
    EXPECT_EQ(EaxSourceChanged(source), std::vector<uint32_t>{kSoundSourceRoom});
}

TEST(SoundEaxSource, ASourceNotHeardThroughThePrimarySlotHasNoRoom)
{
    SoundEaxContext context;
    SoundEaxSource source(context);
    const SoundGuid ids[2] = {kSoundNullEffectId, kSoundEffectSlotIds[2]};
    ASSERT_EQ(source.SetProperty(kSoundSourceActiveSlots, ids, sizeof ids), 0);
    EXPECT_FALSE(source.UsesPrimarySlot());
    EXPECT_EQ(source.Heard().Room, -10000);
    // Back through the placeholder.
    const SoundGuid primary[2] = {kSoundNullEffectId, kSoundPrimarySlotId};
    ASSERT_EQ(source.SetProperty(kSoundSourceActiveSlots, primary, sizeof primary), 0);
    EXPECT_TRUE(source.UsesPrimarySlot());
    EXPECT_EQ(source.Heard().Room, 0);
}

TEST(SoundEaxSource, RefusedRequestsStoreNothing)
{
    SoundEaxContext context;
    SoundEaxSource source(context);
    const SoundGuid unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    const SoundSlotSend sends[2] = {{kSoundEffectSlotIds[1], -100, 0}, {unknown, -100, 0}};
    EXPECT_EQ(source.SetProperty(kSoundSourceSends, sends, sizeof sends), -3);
    EXPECT_EQ(context.GetLastError(), SoundEaxContext::kBadValue);
    struct Case
    {
        const char* Name;
        uint32_t Property;
        int32_t Value;
    };
    const Case cases[] = {
        {"direct above its maximum", kSoundSourceDirect, 1001},
        {"occlusion above 0", kSoundSourceOcclusion, 1},
        {"flags past the three bits", kSoundSourceFlags, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EaxSourceSet(source, c.Property, c.Value), -3) << c.Name;
    const int32_t obstruction[2] = {-500, 0x7fc00000}; // the ratio is not a number
    EXPECT_EQ(source.SetProperty(kSoundSourceObstructionParameters, obstruction, sizeof obstruction), -3);
    EXPECT_EQ(source.Own().Obstruction, 0);
    EXPECT_EQ(source.SetProperty(kSoundSourceDirect, obstruction, 2), -3);
    EXPECT_EQ(source.SetProperty(99, obstruction, sizeof obstruction), -3);
    // A deferred value is stored and comes out with the next committed request.
    ASSERT_EQ(EaxSourceSet(source, uint32_t(kSoundSourceDirect) | kSoundPropertyDeferred, int32_t(-100)), 0);
    EXPECT_EQ(source.ChangeCount(), 0u);
    ASSERT_EQ(EaxSourceSet(source, kSoundSourceFlags, uint32_t(3)), 0);
    EXPECT_EQ(EaxSourceChanged(source), (std::vector<uint32_t>{kSoundSourceDirect, kSoundSourceFlags}));
    EXPECT_EQ(source.Heard().Direct, -100);
}
} // namespace
