// Inventories and weapon delays by inventory id: which field each id reaches, the ids that reach
// none, adding inventories (255 stays unlimited, counts stop at 254), taking one, clearing, and
// the text the turn-end check compares.
#include "tests/code/brantle/data/DataTestSupport.h"

#include "code/brantle/data/weapons/WeaponDelays.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each id with the field it reaches ("" for none).
struct IdCase
{
    // Any 32-bit value is allowed, not just the enum's ids, because the accessors must cope with
    // ids past their table.
    uint32_t Id;
    const char* Field;
};

// The cases sit at the edges of the ranges: 29 is followed by the gap 30 to 33, fields resume at
// 34, and 42 is the last id with one.
const IdCase kIdCases[] = {
    {0, ""},
    {1, "Bazooka"},
    {19, "SuperSheep"},
    {20, "Starburst"},
    {21, "WeaponFactoryWeapon"},
    {29, "SuperAirstrike"},
    {30, ""},
    {31, ""},
    {32, ""},
    {33, ""},
    {34, "Girder"},
    {37, "Jetpack"},
    {42, "BubbleTrouble"},
    {43, ""},
    {46, ""},
    {52, ""},
    {64, ""},
    {65, ""},
    {66, ""},
    {0xFFFFFFFFu, ""},
};

std::string CaseName(const ::testing::TestParamInfo<IdCase>& info)
{
    // GoogleTest accepts only letters, digits and underscores here, so an empty field name becomes
    // None: Id19_SuperSheep, Id0_None.
    return "Id" + std::to_string(info.param.Id == 0xFFFFFFFFu ? 4294967295ull : info.param.Id) +
           (info.param.Field[0] != 0 ? std::string("_") + info.param.Field : std::string("_None"));
}

void PrintTo(const IdCase& c, std::ostream* os)
{
    *os << c.Id;
}

// Both tests below use this fixture, so each id is tried on the inventory and on the delays.
class InventoryIdTest : public ::testing::TestWithParam<IdCase>
{
};

// The value of a named field of a record, read as an unsigned byte.
uint8_t FieldByte(XContainer* record, const char* name)
{
    // Goes through the class's field table by name and not through the id accessors. A setter and
    // getter that agreed on the wrong field would otherwise pass.
    const XField* f = record->GetContainerClass()->FindField(name);
    // A missing field reads as 0, which fails the callers' checks for 7 and 3.
    return f != nullptr ? *static_cast<const uint8_t*>(f->GetConstPointer(record)) : 0;
}

TEST_P(InventoryIdTest, AmountOfAnIdIsItsFieldOrNone)
{
    const IdCase& c = GetParam();
    ZefPtr<WeaponInventory> inventory = NewRecord<WeaponInventory>();
    inventory->SetAmount(c.Id, 7);
    if (c.Field[0] == 0) {
        EXPECT_EQ(inventory->GetAmount(c.Id), 0);
        ZefPtr<WeaponInventory> fresh = NewRecord<WeaponInventory>();
        // Reading 0 back doesn't show that nothing was written. Comparing every field with a fresh
        // record catches an id that lands in some other field.
        for (uint32_t i = 0; i < WeaponInventory::kRecordFieldCount; ++i)
            EXPECT_TRUE(WeaponInventory::StaticClass()->GetField(i)->Equals(inventory.Get(), fresh.Get()));
    } else {
        EXPECT_EQ(inventory->GetAmount(c.Id), 7);
        EXPECT_EQ(FieldByte(inventory.Get(), c.Field), 7);
    }
}

TEST_P(InventoryIdTest, DelayOfAnIdIsItsFieldOrNone)
{
    const IdCase& c = GetParam();
    ZefPtr<WeaponDelays> delays = NewRecord<WeaponDelays>();
    // 0x103 is 259, or 256 + 3, so 3 is what comes back.
    delays->SetDelay(c.Id, 0x103); // the low byte is stored
    if (c.Field[0] == 0) {
        EXPECT_EQ(delays->GetDelay(c.Id), 0);
    } else {
        EXPECT_EQ(delays->GetDelay(c.Id), 3);
        EXPECT_EQ(FieldByte(delays.Get(), c.Field), 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Ids, InventoryIdTest, ::testing::ValuesIn(kIdCases), CaseName);

TEST(WeaponInventory, CrateUtilitiesMysteriesAndMarkersHaveNoAmount)
{
    ZefPtr<WeaponInventory> inventory = NewRecord<WeaponInventory>();
    ZefPtr<WeaponDelays> delays = NewRecord<WeaponDelays>();
    // Runs from the first id after BubbleTrouble to the last one before kWeaponTerminal.
    for (uint32_t id = 43; id <= 66; ++id) {
        inventory->SetAmount(id, 9);
        delays->SetDelay(id, 9);
        EXPECT_EQ(inventory->GetAmount(id), 0) << id;
        EXPECT_EQ(delays->GetDelay(id), 0) << id;
    }
    ZefPtr<WeaponInventory> fresh = NewRecord<WeaponInventory>();
    for (uint32_t i = 0; i < WeaponInventory::kRecordFieldCount; ++i)
        EXPECT_TRUE(WeaponInventory::StaticClass()->GetField(i)->Equals(inventory.Get(), fresh.Get()));
}

TEST(WeaponInventory, FieldsNoIdReachesChangeNoAmount)
{
    ZefPtr<WeaponInventory> inventory = NewRecord<WeaponInventory>();
    // These fields belong to the record but have no id, so only their own setters reach them. If
    // one of the ids were mapped to such a field, the loop would read 5.
    inventory->SetBridgeKit(5);
    inventory->SetTeleport(5);
    inventory->SetPipe(5);
    for (uint32_t id = 0; id <= kWeaponTerminal; ++id)
        EXPECT_EQ(inventory->GetAmount(id), 0) << id;
    ZefPtr<WeaponDelays> delays = NewRecord<WeaponDelays>();
    delays->SetLowGravity(5);
    delays->SetBridgeKit(5);
    for (uint32_t id = 0; id <= kWeaponTerminal; ++id)
        EXPECT_EQ(delays->GetDelay(id), 0) << id;
}

// One sum: Mine is the inventory added to, Theirs the one added, and Sum what Mine must hold
// afterwards.
struct AddCase
{
    const char* Name;
    uint8_t Mine;
    uint8_t Theirs;
    uint8_t Sum;
};

void PrintTo(const AddCase& c, std::ostream* os)
{
    *os << c.Name;
}

class InventoryAddTest : public ::testing::TestWithParam<AddCase>
{
};

TEST_P(InventoryAddTest, AddsAmountsById)
{
    const AddCase& c = GetParam();
    ZefPtr<WeaponInventory> mine = NewRecord<WeaponInventory>();
    ZefPtr<WeaponInventory> theirs = NewRecord<WeaponInventory>();
    mine->SetAmount(kUtilityNinjaRope, c.Mine);
    theirs->SetAmount(kUtilityNinjaRope, c.Theirs);
    mine->Add(theirs.Get());
    EXPECT_EQ(mine->GetAmount(kUtilityNinjaRope), c.Sum);
    // Add changes only the inventory it is called on.
    EXPECT_EQ(theirs->GetAmount(kUtilityNinjaRope), c.Theirs);
}

// Counts stop at 254 because 255 means unlimited: 200 + 100 would be 300 and 254 + 1 would be 255,
// and both must give 254. The case 130 + 10 shows that amounts count as unsigned bytes, since 130
// would be negative in a signed one.
const AddCase kAddCases[] = {
    {"ThreePlusTwo", 3, 2, 5},           {"UnlimitedStays", 255, 4, 255},  {"UnlimitedComesIn", 0, 255, 255},
    {"BothUnlimited", 255, 255, 255},    {"CountsAbove127", 130, 10, 140}, {"SumStopsAt254", 200, 100, 254},
    {"MostCountedPlusOne", 254, 1, 254}, {"NothingPlusNothing", 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, InventoryAddTest, ::testing::ValuesIn(kAddCases),
                         [](const ::testing::TestParamInfo<AddCase>& info) { return info.param.Name; });

TEST(WeaponInventory, AddingNothingChangesNothing)
{
    ZefPtr<WeaponInventory> inventory = NewRecord<WeaponInventory>();
    inventory->SetAmount(kWeaponGrenade, 2);
    // A null inventory is allowed and adds nothing.
    inventory->Add(nullptr);
    EXPECT_EQ(inventory->GetAmount(kWeaponGrenade), 2);
}

TEST(WeaponInventory, AddLeavesFieldsNoIdReaches)
{
    ZefPtr<WeaponInventory> mine = NewRecord<WeaponInventory>();
    ZefPtr<WeaponInventory> theirs = NewRecord<WeaponInventory>();
    mine->SetPipe(1);
    theirs->SetPipe(2);
    mine->Add(theirs.Get());
    // Add works id by id, so Pipe stays 1 and does not become 3.
    EXPECT_EQ(mine->GetPipe(), 1);
}

TEST(WeaponInventory, ClearZeroesEveryField)
{
    ZefPtr<WeaponInventory> inventory = NewRecord<WeaponInventory>();
    inventory->SetAmount(kWeaponBazooka, 255);
    // BridgeKit has no id, so a Clear that only walked the ids would leave its 3 behind.
    inventory->SetBridgeKit(3);
    inventory->SetBubbleTrouble(9);
    inventory->Clear();
    ZefPtr<WeaponInventory> fresh = NewRecord<WeaponInventory>();
    for (uint32_t i = 0; i < WeaponInventory::kRecordFieldCount; ++i)
        EXPECT_TRUE(WeaponInventory::StaticClass()->GetField(i)->Equals(inventory.Get(), fresh.Get()));

    // Delays clear by a different rule: LowGravity, which no id reaches, goes to zero along with
    // the sheep, but one weapon is left out.
    ZefPtr<WeaponDelays> delays = NewRecord<WeaponDelays>();
    delays->SetLowGravity(4);
    delays->SetDelay(kWeaponSheep, 2);
    delays->SetDelay(kWeaponFlood, 2);
    delays->Clear();
    EXPECT_EQ(delays->GetLowGravity(), 0);
    EXPECT_EQ(delays->GetDelay(kWeaponSheep), 0);
    EXPECT_EQ(delays->GetDelay(kWeaponFlood), 2); // the flood keeps its delay
}

// Before is the amount the test tries to set and After the one it reads at the end. For an id
// without a field nothing is stored, so After is 0 whatever Before says.
struct TakeCase
{
    const char* Name;
    uint32_t Id;
    uint8_t Before;
    bool Taken;
    uint8_t After;
};

void PrintTo(const TakeCase& c, std::ostream* os)
{
    *os << c.Name;
}

class InventoryTakeTest : public ::testing::TestWithParam<TakeCase>
{
};

TEST_P(InventoryTakeTest, TakesOneOfACountOnly)
{
    const TakeCase& c = GetParam();
    ZefPtr<WeaponInventory> inventory = NewRecord<WeaponInventory>();
    inventory->SetAmount(c.Id, c.Before);
    // False means that nothing was deducted, not that the weapon is missing: an unlimited amount
    // gives false as well.
    EXPECT_EQ(inventory->TakeOne(c.Id), c.Taken);
    EXPECT_EQ(inventory->GetAmount(c.Id), c.After);
}

// Zero must not wrap round to 255, which would turn an empty slot into an unlimited one. Taking
// one from 128 crosses the sign bit of the byte and must give 127. The last case uses an id far
// beyond the table, which must be turned away before any lookup.
const TakeCase kTakeCases[] = {
    {"One", kWeaponBazooka, 1, true, 0},
    {"Empty", kWeaponBazooka, 0, false, 0},
    {"Unlimited", kUtilityGirder, 255, false, 255},
    {"MostCounted", kUtilityGirder, 254, true, 253},
    {"CountOf128", kWeaponSheep, 128, true, 127},
    {"IdWithoutField", kWeaponClusterBomb, 5, false, 0},
    {"IdPastTheTable", 1u << 31, 5, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, InventoryTakeTest, ::testing::ValuesIn(kTakeCases),
                         [](const ::testing::TestParamInfo<TakeCase>& info) { return info.param.Name; });

TEST(WeaponInventory, TextListsEveryAmountInTheCheckedOrder)
{
    ZefPtr<WeaponInventory> inventory = NewRecord<WeaponInventory>();
    // Unlimited is written as -1, while other amounts above 127 are written unsigned: the byte 200
    // is -56 as an int8_t but appears as 200.
    inventory->SetAmount(kWeaponBazooka, 255);
    inventory->SetAmount(kWeaponGrenade, 12);
    inventory->SetPipe(3);
    inventory->SetBubbleTrouble(int8_t(200)); // the byte 200
    // ToString appends, so what the text already holds stays in front.
    XString text("Team:");
    inventory->ToString(&text);
    // Bazooka, Grenade, 37 zeros (SuperAirstrike last of them), Pipe, BubbleTrouble.
    std::string zeros;
    // With the four amounts set above this makes 41 numbers, each followed by a comma, the last
    // one too.
    for (int i = 0; i < 37; ++i)
        zeros += "0,";
    EXPECT_EQ(std::string(text.GetText()), "Team:-1,12," + zeros + "3,200,");
}

// Without separators 1 and 11 would read as 11 and 1; appended texts stay apart as well.
TEST(WeaponInventory, DifferentInventoriesGiveDifferentTexts)
{
    ZefPtr<WeaponInventory> a = NewRecord<WeaponInventory>();
    ZefPtr<WeaponInventory> b = NewRecord<WeaponInventory>();
    // Run together, both would begin with 111; the commas make them 1,11, and 11,1, instead.
    a->SetAmount(kWeaponBazooka, 1);
    a->SetAmount(kWeaponGrenade, 11);
    b->SetAmount(kWeaponBazooka, 11);
    b->SetAmount(kWeaponGrenade, 1);
    XString textA, textB;
    a->ToString(&textA);
    b->ToString(&textB);
    EXPECT_NE(std::string(textA.GetText()), std::string(textB.GetText()));
    // The last amount of one inventory and the first of the next.
    a->Clear();
    b->Clear();
    // Here the clash would lie across two inventories: 1 followed by 10 and 11 followed by 0 both
    // run together as 110. The comma after the last amount keeps them apart as 1,10, and 11,0, so
    // it must not be trimmed.
    a->SetBubbleTrouble(1);
    b->SetBubbleTrouble(11);
    ZefPtr<WeaponInventory> next = NewRecord<WeaponInventory>();
    XString pairA, pairB;
    a->ToString(&pairA);
    next->SetAmount(kWeaponBazooka, 10);
    next->ToString(&pairA);
    b->ToString(&pairB);
    // Besides setting up the second pair, this returns next to all zeros, and the loop below
    // relies on that when it uses next as the unchanged inventory.
    next->SetAmount(kWeaponBazooka, 0);
    next->ToString(&pairB);
    EXPECT_NE(std::string(pairA.GetText()), std::string(pairB.GetText()));
    // Every field takes part, Flood and the ones no id reaches included.
    for (uint32_t i = 0; i < WeaponInventory::kRecordFieldCount; ++i) {
        // A new record each time, so exactly one field differs from zero. The value is written
        // through the field table because some fields have no id to set them by.
        ZefPtr<WeaponInventory> one = NewRecord<WeaponInventory>();
        const XField* field = WeaponInventory::StaticClass()->GetField(i);
        *static_cast<int8_t*>(field->GetPointer(one.Get())) = 1;
        XString changed, fresh;
        one->ToString(&changed);
        next->ToString(&fresh);
        EXPECT_NE(std::string(changed.GetText()), std::string(fresh.GetText())) << field->GetName();
    }
}

TEST(WeaponNameEnum, NamesFollowTheIds)
{
    EXPECT_STREQ(ZnWeaponName(kWeaponBazooka), "kWeaponBazooka");
    EXPECT_STREQ(ZnWeaponName(21), "kWeaponFactoryWeapon");
    EXPECT_STREQ(ZnWeaponName(46), "kUtilityArmour");
    EXPECT_STREQ(ZnWeaponName(63), "kMysteryGoodPoison");
    EXPECT_STREQ(ZnWeaponName(67), "kWeaponTerminal");
    // kWeaponTerminal still has a name, but the id after it gives null, so callers must check
    // before using the text.
    EXPECT_EQ(ZnWeaponName(68), nullptr);
    EXPECT_STREQ(ZnEnumInfo<WeaponNameEnum>().Name, "WeaponNameEnum");
}

} // namespace
