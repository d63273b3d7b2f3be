// A sound's effect record: writes mark what changed, reads mirror writes, sends of unknown slots
// are passed over, and Apply hands every changed (or every) property to the source, deferred.
#include "engine/sound/banks/SoundEffectRecord.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Exercises the record without any sound source: properties go in by id and byte size, and the
// change mask, the read-back values and the writes made by Apply are checked. Apply gets a
// callback that logs each write into a vector passed as its user pointer, so order, property set
// and size can be compared. Small and large records take the same calls but differ in the property
// set they address and in how many properties they write.
struct EffectWrite
{
    ZefGuid Set;
    uint32_t Property;
    uint32_t Size;
};

bool EffectRecordWriter(const ZefGuid& set, uint32_t property, void*, const void*, uint32_t size, void* user)
{
    static_cast<std::vector<EffectWrite>*>(user)->push_back({set, property, size});
    return true;
}

TEST(SoundEffectRecordTest, WritesMarkTheirBitsAndReadsMirrorThem)
{
    struct Case
    {
        const char* Name;
        uint32_t Property;
        uint32_t Size;
        uint32_t Mask;
    };
    // In these rows a property's bit is its id minus 5: 9 gives bit 4 (0x10) and 22 gives bit 17.
    // A pair or group marks one bit for each 4-byte value, so the 16-byte occlusion group marks
    // bits 6 to 9, which is 0x3C0. The last two rows expect no bit at all.
    const Case cases[] = {
        {"obstruction alone", 9, 4, 0x10},
        {"obstruction pair", kSoundEffectObstructionPair, 8, 0x30},
        {"occlusion group", kSoundEffectOcclusionGroup, 16, 0x3C0},
        {"exclusion pair", kSoundEffectExclusionPair, 8, 0xC00},
        {"flags, deferred", 22 | kSoundEffectDeferred, 4, 1u << 17},
        {"too short", kSoundEffectObstructionPair, 4, 0},
        {"not a property", 40, 4, 0},
    };
    for (const Case& c : cases) {
        SoundEffectRecord record(false);
        // Levels are integers and ratios are floats, so the ratios are given as raw bits:
        // 0x3F000000 is 0.5 and 0x3E800000 is 0.25.
        const int32_t values[4] = {-100, 0x3F000000, -200, 0x3E800000};
        // True is expected for the short and the unknown property too; the mask, not the result,
        // tells whether a write was taken.
        EXPECT_TRUE(record.SetProperty(c.Property, values, c.Size)) << c.Name;
        EXPECT_EQ(record.ChangeMask(), c.Mask) << c.Name;
        if (c.Mask != 0) {
            int32_t back[4] = {};
            record.GetProperty(c.Property, back, c.Size);
            EXPECT_EQ(back[0], -100) << c.Name;
            EXPECT_EQ(record.ChangeMask(), c.Mask) << c.Name << ": reading marks nothing";
        }
    }
    SoundEffectRecord fresh(true);
    EXPECT_EQ(fresh.Values().Flags, 7u);
    EXPECT_FLOAT_EQ(fresh.Values().OcclusionRoomRatio, 1.5f);
    EXPECT_EQ(fresh.ActiveSlot(1), kSoundEaxPrimarySlot);
}

TEST(SoundEffectRecordTest, SendsOfKnownSlotsOnlyAndActiveSlotsWhole)
{
    SoundEffectRecord record(true);
    struct SendEntry
    {
        ZefGuid Slot;
        int32_t Send;
        int32_t SendHF;
    };
    const SendEntry entries[2] = {{kSoundEaxSlotIds[2], -300, -400},
                                  {ZefMakeGuid("{01234567-89AB-CDEF-0123-456789ABCDEF}"), 1, 2}};
    record.SetProperty(kSoundEffectSends, entries, sizeof(entries));
    EXPECT_EQ(record.SlotSend(2).Send, -300);
    EXPECT_EQ(record.SlotSend(2).SendHF, -400);
    // Sends are marked from bit 18 up, one bit for each slot: slot 2 gives bit 20. The unknown
    // slot in the second entry leaves no bit.
    EXPECT_EQ(record.ChangeMask(), 0x40000u << 2);
    // For a read the caller fills in the slot id and the record fills in the sends of that slot.
    SendEntry asked[1] = {{kSoundEaxSlotIds[2], 0, 0}};
    record.GetProperty(kSoundEffectSends, asked, sizeof(asked));
    EXPECT_EQ(asked[0].Send, -300);

    // Active slots: the second id only when the value holds all of it; the mask stays.
    const ZefGuid ids[2] = {kSoundEaxSlotIds[0], kSoundEaxSlotIds[1]};
    // An id takes 16 bytes, so 17 bytes hold the first id and one byte of the second; slot 1
    // therefore keeps its primary default.
    record.SetProperty(kSoundEffectActiveSlots, ids, 17);
    EXPECT_EQ(record.ActiveSlot(0), kSoundEaxSlotIds[0]);
    EXPECT_EQ(record.ActiveSlot(1), kSoundEaxPrimarySlot);
    record.SetProperty(kSoundEffectActiveSlots, ids, sizeof(ids));
    EXPECT_EQ(record.ActiveSlot(1), kSoundEaxSlotIds[1]);
    EXPECT_EQ(record.ChangeMask(), 0x40000u << 2);

    // The small record has no sends.
    SoundEffectRecord small(false);
    small.SetProperty(kSoundEffectSends, entries, sizeof(entries));
    EXPECT_EQ(small.ChangeMask(), 0u);
}

TEST(SoundEffectRecordTest, ApplyWritesWhatChangedOrEverythingDeferred)
{
    struct Case
    {
        const char* Name;
        bool Large;
        bool WriteAll;
        bool ApplyAll;
        size_t Writes;
    };
    // A small record has 18 writes in full. A large one has 13 more, 31 in all, with the sends
    // beginning at index 18 and the active slots last at index 30.
    const Case cases[] = {
        {"one change", false, false, false, 1},        {"all written, small", false, true, false, 18},
        {"all written, large", true, true, false, 31}, {"apply all, small", false, false, true, 18},
        {"apply all, large", true, false, true, 31},
    };
    for (const Case& c : cases) {
        SoundEffectRecord record(c.Large);
        if (c.WriteAll) {
            // Writing the whole block marks everything, even in a large record: that row reaches
            // 31 writes without apply-all.
            SoundEaxBufferValues values;
            record.SetProperty(kSoundEffectAll, &values, sizeof(values));
        } else {
            const int32_t room = -1000;
            // One property is marked here, so Apply makes a single write unless apply-all
            // overrides the mask.
            record.SetProperty(7, &room, sizeof(room));
        }
        std::vector<EffectWrite> writes;
        EXPECT_TRUE(record.Apply(nullptr, c.ApplyAll, &EffectRecordWriter, &writes)) << c.Name;
        ASSERT_EQ(writes.size(), c.Writes) << c.Name;
        const ZefGuid& set = c.Large ? kSoundEaxSourceSet : kSoundEaxBufferSet;
        for (const EffectWrite& w : writes) {
            EXPECT_EQ(w.Set, set) << c.Name;
            EXPECT_NE(w.Property & kSoundEffectDeferred, 0u) << c.Name;
        }
        if (c.Writes == 1) {
            EXPECT_EQ(writes[0].Property, 7u | kSoundEffectDeferred);
        }
        if (c.Writes == 31) {
            EXPECT_EQ(writes[18].Property, kSoundEffectSends | kSoundEffectDeferred);
            EXPECT_EQ(writes[22].Size, 32u);
            EXPECT_EQ(writes[30].Property, kSoundEffectActiveSlots | kSoundEffectDeferred);
            EXPECT_EQ(writes[30].Size, 32u);
        }
        // Apply does not clear the mask, so properties already handed over still count as changed.
        EXPECT_NE(record.ChangeMask(), 0u) << c.Name << ": the mask stays";
    }
}
} // namespace
