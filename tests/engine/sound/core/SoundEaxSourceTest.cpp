// A source's room-effect properties: values checked before they are stored, and what is heard
// combined with the send of the context's primary slot, coming out as buffer property changes.
#include "engine/sound/core/SoundEaxSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// The request's byte count comes from the argument's type, so callers cast: int32_t(-2000) sends
// exactly the four bytes a level takes.
template <class T> int32_t EaxSourceSet(SoundEaxSource& source, uint32_t property, const T& value)
{
    return source.SetProperty(property, &value, sizeof value);
}

// Keeps the order of the change list, so comparing the result with a whole vector fails on a
// missing, extra or reordered change.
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
    // Only the level was set; the three ratios below are a new source's defaults.
    EXPECT_EQ(source.Heard().Occlusion, -2000);
    EXPECT_FLOAT_EQ(source.Heard().OcclusionLFRatio, 0.25f);
    EXPECT_FLOAT_EQ(source.Heard().OcclusionRoomRatio, 1.5f);
    EXPECT_FLOAT_EQ(source.Heard().OcclusionDirectRatio, 1.0f);
    EXPECT_EQ(EaxSourceChanged(source), std::vector<uint32_t>{kSoundSourceOcclusion});

    // The send repeats the source's own level and ratios, which separates what is added from what
    // is not: the levels sum to -4000, while the room ratio stays 1.5 instead of doubling.
    const SoundSlotOcclusionSend send{kSoundEffectSlotIds[0], -2000, 0.25f, 1.5f, 1.0f};
    ASSERT_EQ(EaxSourceSet(source, kSoundSourceOcclusionSends, send), 0);
    EXPECT_EQ(source.Heard().Occlusion, -4000);
    EXPECT_FLOAT_EQ(source.Heard().OcclusionDirectRatio, 1.0f);
    EXPECT_FLOAT_EQ(source.Heard().OcclusionRoomRatio, 1.5f);

    // The room heard is the slot's send plus the source's room.
    const SoundSlotSend roomSend{kSoundEffectSlotIds[0], -500, 0};
    ASSERT_EQ(EaxSourceSet(source, kSoundSourceSends, roomSend), 0);
    ASSERT_EQ(EaxSourceSet(source, kSoundSourceRoom, int32_t(-300)), 0);
    // -500 from the send plus -300 from the source.
    EXPECT_EQ(source.Heard().Room, -800);
    // Occlusion and the send changed earlier in this test but are missing here: the list covers
    // the last committed request and does not accumulate.
    EXPECT_EQ(EaxSourceChanged(source), std::vector<uint32_t>{kSoundSourceRoom});
}

TEST(SoundEaxSource, ASourceNotHeardThroughThePrimarySlotHasNoRoom)
{
    SoundEaxContext context;
    SoundEaxSource source(context);
    // Neither entry names the primary slot: one is empty, the other is the slot at index 2.
    const SoundGuid ids[2] = {kSoundNullEffectId, kSoundEffectSlotIds[2]};
    ASSERT_EQ(source.SetProperty(kSoundSourceActiveSlots, ids, sizeof ids), 0);
    EXPECT_FALSE(source.UsesPrimarySlot());
    EXPECT_EQ(source.Heard().Room, -10000);
    // Back through the placeholder.
    const SoundGuid primary[2] = {kSoundNullEffectId, kSoundPrimarySlotId};
    ASSERT_EQ(source.SetProperty(kSoundSourceActiveSlots, primary, sizeof primary), 0);
    EXPECT_TRUE(source.UsesPrimarySlot());
    // No room level or send was set in between, so the 0 shows that leaving the slot hid the
    // source's room without overwriting it.
    EXPECT_EQ(source.Heard().Room, 0);
}

TEST(SoundEaxSource, RefusedRequestsStoreNothing)
{
    SoundEaxContext context;
    SoundEaxSource source(context);
    const SoundGuid unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // A valid entry comes before the unknown slot, and the answer is still -3 for the request as a
    // whole.
    const SoundSlotSend sends[2] = {{kSoundEffectSlotIds[1], -100, 0}, {unknown, -100, 0}};
    EXPECT_EQ(source.SetProperty(kSoundSourceSends, sends, sizeof sends), -3);
    EXPECT_EQ(context.GetLastError(), SoundEaxContext::kBadValue);
    struct Case
    {
        const char* Name;
        uint32_t Property;
        int32_t Value;
    };
    // Each value is one step past its limit: direct ends at 1000, occlusion at 0, and 8 is the
    // first bit above the mask 7.
    const Case cases[] = {
        {"direct above its maximum", kSoundSourceDirect, 1001},
        {"occlusion above 0", kSoundSourceOcclusion, 1},
        {"flags past the three bits", kSoundSourceFlags, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EaxSourceSet(source, c.Property, c.Value), -3) << c.Name;
    // The bits of a quiet NaN go in as an integer, since the request is read as raw bytes. A NaN
    // makes every ordered comparison false, so a test for "below minimum or above maximum" alone
    // would let it pass.
    const int32_t obstruction[2] = {-500, 0x7fc00000}; // the ratio is not a number
    EXPECT_EQ(source.SetProperty(kSoundSourceObstructionParameters, obstruction, sizeof obstruction), -3);
    // -500 is a valid level by itself; it is dropped because its ratio was refused with it.
    EXPECT_EQ(source.Own().Obstruction, 0);
    // Two bytes are too few for a four-byte level.
    EXPECT_EQ(source.SetProperty(kSoundSourceDirect, obstruction, 2), -3);
    EXPECT_EQ(source.SetProperty(99, obstruction, sizeof obstruction), -3);
    // A deferred value is stored and comes out with the next committed request.
    ASSERT_EQ(EaxSourceSet(source, uint32_t(kSoundSourceDirect) | kSoundPropertyDeferred, int32_t(-100)), 0);
    EXPECT_EQ(source.ChangeCount(), 0u);
    ASSERT_EQ(EaxSourceSet(source, kSoundSourceFlags, uint32_t(3)), 0);
    // The parentheses keep the preprocessor from splitting the braced list at its comma into extra
    // macro arguments.
    EXPECT_EQ(EaxSourceChanged(source), (std::vector<uint32_t>{kSoundSourceDirect, kSoundSourceFlags}));
    EXPECT_EQ(source.Heard().Direct, -100);
}
} // namespace

TEST(SoundEaxSource, StoredValuesReadBackAsSet)
{
    SoundEaxContext context;
    SoundEaxSource source(context);
    const int32_t occlusion[4] = {-1500, 0, 0, 0};
    // All three differ from the defaults 0.25, 1.5 and 1.0, so untouched defaults could not pass
    // the comparison below.
    float ratios[3] = {0.5f, 2.0f, 0.75f};
    uint8_t group[16];
    // The group is a level at byte 0 and ratios at bytes 4, 8 and 12; only the first element of
    // the occlusion array is used.
    std::memcpy(group, occlusion, 4);
    std::memcpy(group + 4, ratios, 12);
    ASSERT_EQ(source.SetProperty(kSoundSourceOcclusionParameters, group, sizeof group), 0);
    ASSERT_EQ(EaxSourceSet(source, kSoundSourceDirect, int32_t(-700)), 0);
    ASSERT_EQ(EaxSourceSet(source, kSoundSourceFlags, uint32_t(3)), 0);

    struct Case
    {
        uint32_t Property;
        uint32_t Size;
        uint32_t Length;
    };
    // Lists are cut to the entries that fit or that exist: room for three 24-byte sends yields 72
    // bytes, room for nine 48-byte entries yields the four slots' 192. Property 0 succeeds and
    // writes nothing.
    const Case cases[] = {{kSoundSourceAll, 72, 72},           {kSoundSourceOcclusionParameters, 16, 16},
                          {kSoundSourceDirect, 4, 4},          {kSoundSourceFlags, 4, 4},
                          {kSoundSourceSends, 24 * 3, 24 * 3}, {kSoundSourceAllSends, 48 * 9, 48 * 4},
                          {kSoundSourceActiveSlots, 64, 32},   {0, 4, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> out(c.Size, 0xAB);
        // Starts at a value no case expects, so property 0 must really write its 0.
        uint32_t length = 99;
        EXPECT_EQ(source.GetProperty(c.Property, out.data(), c.Size, &length), 0) << c.Property;
        EXPECT_EQ(length, c.Length) << c.Property;
    }
    uint8_t back[16];
    uint32_t length = 0;
    ASSERT_EQ(source.GetProperty(kSoundSourceOcclusionParameters, back, sizeof back, &length), 0);
    EXPECT_EQ(std::memcmp(back, group, sizeof group), 0);
    SoundBufferProperties all{};
    ASSERT_EQ(source.GetProperty(kSoundSourceAll, &all, sizeof all, &length), 0);
    EXPECT_EQ(all.Direct, -700);
    EXPECT_EQ(all.Occlusion, -1500);
    EXPECT_EQ(all.Flags, 3u);
    SoundGuid active[2];
    ASSERT_EQ(source.GetProperty(kSoundSourceActiveSlots, active, sizeof active, &length), 0);
    // The slots were never set here: by default the second entry is the primary placeholder, and
    // it reads back as that id, not as the slot it stands for.
    EXPECT_TRUE(active[1] == kSoundPrimarySlotId);

    // Too small, no buffer, unknown number.
    int32_t small = 0;
    // Unlike the send lists, the 72-byte block is not cut to fit a smaller buffer.
    EXPECT_EQ(source.GetProperty(kSoundSourceAll, &small, sizeof small, &length), -3);
    EXPECT_EQ(context.GetLastError(), SoundEaxContext::kBadValue);
    EXPECT_EQ(source.GetProperty(kSoundSourceDirect, nullptr, 4, &length), -3);
    EXPECT_EQ(source.GetProperty(28, &small, sizeof small, &length), -3);
}

TEST(SoundEaxSource, AllSendsAtOnceSetEachSlotsThreeSends)
{
    SoundEaxContext context;
    SoundEaxSource source(context);
    // Gives the source its own share, so the -2000 in the first entry below is heard as -4000.
    ASSERT_EQ(EaxSourceSet(source, kSoundSourceOcclusion, int32_t(-2000)), 0);
    const SoundSlotAllSends entries[2] = {
        {kSoundEffectSlotIds[0], -500, -100, -2000, 0.25f, 1.5f, 1.0f, -300, 0.5f},
        {kSoundEffectSlotIds[2], -10000, 0, 0, 0.0f, 0.0f, 0.0f, 0, 1.0f},
    };
    ASSERT_EQ(source.SetProperty(kSoundSourceAllSends, entries, sizeof entries), 0);
    // The primary slot's sends are heard at once.
    EXPECT_EQ(source.Heard().Room, -500);
    EXPECT_EQ(source.Heard().RoomHF, -100);
    EXPECT_EQ(source.Heard().Occlusion, -4000);
    EXPECT_EQ(source.Heard().Exclusion, -300);
    EXPECT_FLOAT_EQ(source.Heard().ExclusionLFRatio, 0.5f);

    SoundSlotAllSends back[4];
    uint32_t length = 0;
    ASSERT_EQ(source.GetProperty(kSoundSourceAllSends, back, sizeof back, &length), 0);
    EXPECT_EQ(std::memcmp(&back[0], &entries[0], sizeof back[0]), 0);
    // Entries read back at their slot's index, not in the order they were sent: the second one
    // sent returns at index 2.
    EXPECT_EQ(std::memcmp(&back[2], &entries[1], sizeof back[2]), 0);
    SoundSlotSend sends[4];
    ASSERT_EQ(source.GetProperty(kSoundSourceSends, sends, sizeof sends, &length), 0);
    // The narrower property reads the same stored send that the combined request wrote.
    EXPECT_EQ(sends[2].Send, -10000);

    // One bad entry (a ratio above one, or an unknown slot) refuses the whole request.
    SoundSlotAllSends bad[2] = {entries[0], entries[1]};
    // A valid change ahead of the bad entry: had entries been stored one by one, the room heard at
    // the end would be -100 instead of -500.
    bad[0].Send = -100;
    bad[1].OcclusionLFRatio = 1.5f;
    EXPECT_EQ(source.SetProperty(kSoundSourceAllSends, bad, sizeof bad), -3);
    bad[1] = entries[1];
    // The placeholder is accepted in the active slots but does not name a slot for sends.
    bad[1].Slot = kSoundPrimarySlotId;
    EXPECT_EQ(source.SetProperty(kSoundSourceAllSends, bad, sizeof bad), -3);
    EXPECT_EQ(source.Heard().Room, -500);
    // Shorter than one entry.
    EXPECT_EQ(source.SetProperty(kSoundSourceAllSends, entries, 47), -3);
}
