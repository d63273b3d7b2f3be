// The Grib's permission lookup by inventory id, and the list records' starting arrays.
#include "tests/code/brantle/data/DataTestSupport.h"

#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/IntegerArray.h"
#include "code/brantle/data/match/SingleLevelDetailsContainer.h"
#include "code/brantle/data/match/UnlockFlags.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The permission field each id reads ("" where the answer is fixed).
struct PermissionCase
{
    uint32_t Id;
    // Chooses the branch of the test: a name means the answer follows that flag, an empty text
    // means it is the same whatever the flags hold.
    const char* Field;
    // Read only where Field is empty; in the other rows the 0 has no meaning.
    uint8_t Fixed;
};

// Ids and field indexes do not run in step. Ids 1, 6, 14 and 19 read the flags at 59, 64, 72 and
// 77, each 58 higher, but id 20 reads AllowStarburst at 91. Fixed answers are 0 up to id 64 and 1
// from 65 on.
const PermissionCase kPermissionCases[] = {
    {0, "", 0},
    {1, "AllowBazooka", 0},
    {6, "AllowRidoViriVavoziv", 0},
    {14, "AllowFlood", 0},
    {19, "AllowSuperSheep", 0},
    {20, "AllowStarburst", 0},
    {21, "AllowWeaponFactoryWeapon", 0},
    {26, "AllowPoisonArrow", 0},
    {29, "AllowSuperAirstrike", 0},
    {30, "", 0},
    {31, "", 0},
    {32, "", 0},
    {33, "", 0},
    {34, "AllowGirder", 0},
    {37, "AllowJetpack", 0},
    {41, "AllowRedbull", 0},
    {42, "AllowBubbleTrouble", 0},
    {43, "", 0},
    {44, "", 0},
    {45, "", 0},
    {46, "AllowArmour", 0},
    {47, "", 0},
    {55, "", 0},
    {64, "", 0},
    {65, "", 1},
    {66, "", 1},
    {1000, "", 1},
};

void PrintTo(const PermissionCase& c, std::ostream* os)
{
    *os << c.Id;
}

class GribPermissionTest : public ::testing::TestWithParam<PermissionCase>
{
};

TEST_P(GribPermissionTest, IdReadsItsFlagOrAFixedAnswer)
{
    const PermissionCase& c = GetParam();
    ZefPtr<GribDataContainer> grib = NewRecord<GribDataContainer>();
    if (c.Field[0] == 0) {
        // Asked first with the flags at their starting value of 1 and again after all are cleared;
        // equal answers show that no flag is involved.
        EXPECT_EQ(grib->IsWeaponAllowed(c.Id), c.Fixed);
        // Whatever the flags hold: every permission flag (indexes 59 to 101) off.
        for (uint32_t i = 59; i <= 101; ++i)
            *static_cast<int8_t*>(GribDataContainer::StaticClass()->GetField(i)->GetPointer(grib.Get())) = 0;
        // BubbleTrouble is the last flag, at index 101, so a 0 here shows that the loop reached
        // the end of the range.
        EXPECT_EQ(grib->GetAllowBubbleTrouble(), 0);
        EXPECT_EQ(grib->IsWeaponAllowed(c.Id), c.Fixed);
        return;
    }
    EXPECT_EQ(grib->IsWeaponAllowed(c.Id), 1);
    // The field is found by its name in the class description, so the test does not lean on the
    // mapping from id to flag that it is checking.
    const XField* f = grib->GetContainerClass()->FindField(c.Field);
    ASSERT_NE(f, nullptr);
    *static_cast<int8_t*>(f->GetPointer(grib.Get())) = 0;
    EXPECT_EQ(grib->IsWeaponAllowed(c.Id), 0);
    // Only this id changed its answer.
    for (uint32_t id = 0; id < kInventorySize; ++id) {
        if (id == c.Id)
            continue;
        // A new record has all its flags on, so it gives the answer each other id should still
        // have. A difference means two ids share the cleared flag.
        ZefPtr<GribDataContainer> fresh = NewRecord<GribDataContainer>();
        EXPECT_EQ(grib->IsWeaponAllowed(id), fresh->IsWeaponAllowed(id)) << id;
    }
}

// Tests are named by id, such as Id14, so a failure points at its row.
INSTANTIATE_TEST_SUITE_P(Ids, GribPermissionTest, ::testing::ValuesIn(kPermissionCases),
                         [](const ::testing::TestParamInfo<PermissionCase>& info) {
                             return "Id" + std::to_string(info.param.Id);
                         });

TEST(GribDataContainer, FlagsNoIdReachesChangeNoAnswer)
{
    ZefPtr<GribDataContainer> grib = NewRecord<GribDataContainer>();
    ZefPtr<GribDataContainer> fresh = NewRecord<GribDataContainer>();
    // These four flags exist in the record but no id reads them. Clearing them must leave every
    // answer as in a new record, up to and including kWeaponTerminal.
    grib->SetAllowBridgeKit(0);
    grib->SetAllowLowGravity(0);
    grib->SetAllowTeleport(0);
    grib->SetAllowPipe(0);
    for (uint32_t id = 0; id <= kWeaponTerminal; ++id)
        EXPECT_EQ(grib->IsWeaponAllowed(id), fresh->IsWeaponAllowed(id)) << id;
}

TEST(UnlockFlags, EachRecordStartsWithTenZeroWordsOfItsOwn)
{
    ZefPtr<UnlockFlags> a = NewRecord<UnlockFlags>();
    ZefPtr<UnlockFlags> b = NewRecord<UnlockFlags>();
    ASSERT_EQ(a->m_OldState.GetCount(), 10u);
    ASSERT_EQ(a->m_NewState.GetCount(), 10u);
    // Neither two records nor the two lists of one record may start on the same block, or a write
    // to one could show in the other.
    EXPECT_NE(a->m_OldState.GetBlock(), b->m_OldState.GetBlock());
    EXPECT_NE(a->m_OldState.GetBlock(), a->m_NewState.GetBlock());
    // The two words are joined with OR, so the result is 0 only if both are 0.
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(a->m_OldState[i] | a->m_NewState[i], 0u);
    // Writes one word in a and then reads the same word in b, to show by use that the blocks are
    // separate.
    a->m_NewState.Edit(10)[4] = 0x10;
    EXPECT_EQ(b->m_NewState[4], 0u);
}

TEST(ListRecords, NewListsAreTheSharedEmptyArrays)
{
    ZefPtr<IntegerArray> integers = NewRecord<IntegerArray>();
    ZefPtr<SingleLevelDetailsContainer> level = NewRecord<SingleLevelDetailsContainer>();
    EXPECT_TRUE(integers->m_Integers.GetBlock()->IsSharedEmpty());
    EXPECT_TRUE(level->m_ScriptNames.GetBlock()->IsSharedEmpty());
    // An empty list still knows its element kind, although it has no element to tell it from.
    EXPECT_EQ(level->m_ScriptNames.GetBlock()->GetKind(), MFieldElementKind::String);
}

} // namespace
