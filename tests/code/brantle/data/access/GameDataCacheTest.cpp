// The record caches of a match: reads through the cached values, slots out of range, the write
// handle's hook order, how many of an item a Grib may use, and the allied-group colours.
#include "tests/code/brantle/data/access/GameDataFixture.h"

#include "code/brantle/data/access/ZNAllianceColours.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNWeaponAvailability.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/IntegerArray.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/weapons/WeaponDelays.h"
#include "code/brantle/data/weapons/WeaponInventory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a full match in the value table and checks the functions that reach its records by slot
// number. Plain readers return the record itself, while the ForWrite functions tie it to a
// GameDataWriteHandle, whose end of edit runs the update hooks. The availability and colour tests
// set fields on these records and then follow the links from a Grib to its team and from the team
// to its allied group. The slot lookups depend on the caches having been filled, so tests that
// delete a cached value release them first and fill them again.
class GameDataCacheTest : public GameDataFixture
{
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        AddMatch();
    }
};

// Hooks that write down which Grib's record ran them.
std::vector<int>* gHookRuns = nullptr;
// Here the context is the Grib's number itself, not an address. gHookRuns must point at a list
// whenever a hook can run.
int32_t NoteRun(XDataResource*, uintptr_t grib)
{
    gHookRuns->push_back(int(grib));
    return 0;
}

TEST_F(GameDataCacheTest, ReadersReachTheRecordsOfEverySlot)
{
    for (int32_t i = 0; i < kGribSlotCount; ++i) {
        EXPECT_NE(ZNGetGribData(i), nullptr) << i;
        EXPECT_NE(ZNGetGribInventory(i), nullptr) << i;
        EXPECT_NE(ZNGetGribAIParams(i), nullptr) << i;
    }
    for (int32_t i = 0; i < kTeamSlotCount; ++i) {
        EXPECT_NE(ZNGetTeamData(i), nullptr) << i;
        EXPECT_NE(ZNGetTeamInventory(i), nullptr) << i;
        EXPECT_NE(ZNGetTeamPersistData(i), nullptr) << i;
        EXPECT_NE(ZNGetAllianceInventory(i), nullptr) << i;
    }
    XContainer* named = nullptr;
    ASSERT_EQ(ZNGetDataContainer("Grib.Data07", &named), S_OK);
    // The cached reader and the lookup by name must give the same object. With a copy, changes
    // made through one would not show in the other.
    EXPECT_EQ(static_cast<XContainer*>(ZNGetGribData(7)), named);
    ASSERT_EQ(ZNGetDataContainer("Inventory.Alliance03", &named), S_OK);
    EXPECT_EQ(static_cast<XContainer*>(ZNGetAllianceInventory(3)), named);
}

TEST_F(GameDataCacheTest, ReadersSeeARecordPutIntoTheValueLater)
{
    GribDataContainer* before = ZNGetGribData(4);
    ZefPtr<GribDataContainer> replacement = NewRecord<GribDataContainer>();
    replacement->SetEnergy(55);
    ZefPtr<XDataResource> resource;
    ASSERT_EQ(ZNGetDataResource("Grib.Data04", &resource), S_OK);
    // The value is changed behind the cache, without a release or a new caching step.
    EXPECT_EQ(resource->SetContainer(replacement.Get()), S_OK); // the value stores a copy
    ASSERT_NE(ZNGetGribData(4), nullptr);
    // The reader asks the value for its record on each call; a remembered record address would
    // still give the old one. The pointer in before is only compared and must not be read through,
    // as its record has been replaced.
    EXPECT_NE(ZNGetGribData(4), before);
    EXPECT_EQ(ZNGetGribData(4)->GetEnergy(), 55);
}

struct SlotCase
{
    const char* Name;
    int32_t Slot;
};

void PrintTo(const SlotCase& c, std::ostream* os)
{
    *os << c.Name;
}

class OutOfRangeSlot : public GameDataCacheTest, public ::testing::WithParamInterface<SlotCase>
{
};

TEST_P(OutOfRangeSlot, AnswersNoneWithALogLine)
{
    int32_t slot = GetParam().Slot;
    KernelLogCapture log;
    GameDataWriteHandle handle;
    EXPECT_EQ(ZNGetGribData(slot), nullptr);
    EXPECT_EQ(ZNGetGribDataForWrite(slot, &handle), nullptr);
    // A refused open leaves the handle empty, so its end has no hooks to run.
    EXPECT_EQ(handle.Resource, nullptr);
    EXPECT_TRUE(log.m_Text.find("out of range") != std::string::npos) << log.m_Text;
    // There are fewer team slots than Grib slots, so a case is tried on the team readers only if
    // it is out of range for them too.
    if (slot < 0 || slot >= kTeamSlotCount) {
        EXPECT_EQ(ZNGetTeamData(slot), nullptr);
        EXPECT_EQ(ZNGetTeamInventoryForWrite(slot, &handle), nullptr);
        EXPECT_EQ(ZNGetAllianceInventory(slot), nullptr);
        EXPECT_EQ(ZNGetTeamPersistData(slot), nullptr);
    }
}

// 1 << 30 is 1073741824, still positive in an int32_t, so only a check against the upper end stops
// it.
const SlotCase kSlotCases[] = {{"MinusOne", -1}, {"Sixteen", 16}, {"Large", 1 << 30}};

INSTANTIATE_TEST_SUITE_P(Slots, OutOfRangeSlot, ::testing::ValuesIn(kSlotCases),
                         [](const ::testing::TestParamInfo<SlotCase>& info) { return info.param.Name; });

TEST_F(GameDataCacheTest, TeamSlotFourIsOutOfRange)
{
    KernelLogCapture log;
    // Slot 4 is good for a Grib but one past the last team, so the two ranges must not share a
    // limit.
    EXPECT_EQ(ZNGetTeamData(4), nullptr);
    EXPECT_EQ(ZNGetAllianceInventory(4), nullptr);
}

TEST_F(GameDataCacheTest, ValueHoldingAnotherClassOrNothingAnswersNone)
{
    ZefPtr<XDataResource> resource;
    ASSERT_EQ(ZNGetDataResource("Grib.Data02", &resource), S_OK);
    ZefPtr<TeamDataContainer> team = NewRecord<TeamDataContainer>();
    // The value accepts a record of any container class, so the readers have to check the class
    // before they cast.
    EXPECT_EQ(resource->SetContainer(team.Get()), S_OK);
    GameDataWriteHandle handle;
    EXPECT_EQ(ZNGetGribData(2), nullptr);
    EXPECT_EQ(ZNGetGribDataForWrite(2, &handle), nullptr);
    EXPECT_EQ(resource->SetContainer(nullptr), S_OK);
    EXPECT_EQ(ZNGetGribData(2), nullptr);
    EXPECT_EQ(handle.Resource, nullptr);
}

TEST_F(GameDataCacheTest, SlotWhoseValueWasMissingStaysEmpty)
{
    // The order matters: the caches let go of their values, one value is deleted, and caching then
    // meets a missing name. Slot 9 stays empty while slot 8 is still filled.
    ZNReleaseGameDataHandles();
    ASSERT_EQ(m_Manager->DeleteResource(XString("AIParams.Grib09")), S_OK);
    ZNCacheGameDataHandles();
    EXPECT_EQ(ZNGetGribAIParams(9), nullptr);
    EXPECT_NE(ZNGetGribAIParams(8), nullptr);
}

TEST_F(GameDataCacheTest, ReleasedCachesAnswerNone)
{
    ZNReleaseGameDataHandles();
    EXPECT_EQ(ZNGetGribData(0), nullptr);
    EXPECT_EQ(ZNGetTeamData(0), nullptr);
}

class WriteHandleTest : public GameDataCacheTest
{
protected:
    void SetUp() override
    {
        GameDataCacheTest::SetUp();
        // The list must be in place before the hooks are registered, because NoteRun writes
        // through this pointer without checking it.
        gHookRuns = &m_Runs;
        for (int grib : {3, 5}) {
            char name[32];
            ZNFormatString(name, sizeof(name), "Grib.Data%.2d", grib);
            // Grib 3 goes to m_Hooks[0] and Grib 5 to m_Hooks[1]. Both the function's context and
            // the recorded number are the Grib's slot.
            ASSERT_EQ(ZNRegisterDataUpdateHook(name, &NoteRun, uintptr_t(grib), &m_Hooks[grib == 3 ? 0 : 1]), S_OK);
        }
    }
    void TearDown() override
    {
        // No record may be edited between this line and the release of the hooks, since NoteRun
        // would then write through a null pointer. The base teardown comes last, while no hook is
        // held any more.
        gHookRuns = nullptr;
        for (ZefPtr<DataUpdateHook>& hook : m_Hooks)
            hook.Reset();
        GameDataCacheTest::TearDown();
    }
    std::vector<int> m_Runs;
    ZefPtr<DataUpdateHook> m_Hooks[2];
};

TEST_F(WriteHandleTest, HooksRunWhenTheHandleMovesOnAndWhenItEnds)
{
    GameDataWriteHandle handle;
    GribDataContainer* grib3 = ZNGetGribDataForWrite(3, &handle);
    ASSERT_NE(grib3, nullptr);
    grib3->SetEnergy(100);
    EXPECT_EQ(ZNGetGribData(3)->GetEnergy(), 100); // changed in place, seen at once
    // The new energy is already visible, but the hooks wait for the end of the edit, so several
    // changes cause one run.
    EXPECT_TRUE(m_Runs.empty());
    // Opening another record through the same handle ends the edit of record 3 first, which is why
    // its hooks run here.
    GribDataContainer* grib5 = ZNGetGribDataForWrite(5, &handle);
    ASSERT_NE(grib5, nullptr);
    EXPECT_EQ(m_Runs, std::vector<int>({3}));
    grib5->SetEnergy(80);
    handle.EndEdit();
    EXPECT_EQ(m_Runs, std::vector<int>({3, 5}));
    // The handle was emptied by the first EndEdit, so a second one runs nothing.
    handle.EndEdit();
    EXPECT_EQ(m_Runs.size(), 2u);
}

TEST_F(WriteHandleTest, ReopeningTheSameRecordRunsItsHooksOnce)
{
    GameDataWriteHandle handle;
    ASSERT_NE(ZNGetGribDataForWrite(3, &handle), nullptr);
    // Opening the record the handle already holds continues the same edit and does not end it.
    ASSERT_NE(ZNGetGribDataForWrite(3, &handle), nullptr);
    EXPECT_TRUE(m_Runs.empty());
    handle.EndEdit();
    EXPECT_EQ(m_Runs, std::vector<int>({3}));
}

TEST_F(WriteHandleTest, TwoHandlesOnOneRecordEachRunItsHooks)
{
    GameDataWriteHandle first;
    GameDataWriteHandle second;
    ASSERT_NE(ZNGetGribDataForWrite(5, &first), nullptr);
    ASSERT_NE(ZNGetGribDataForWrite(5, &second), nullptr);
    first.EndEdit();
    second.EndEdit();
    // Edits are counted by handle and not by record, so two handles on Grib 5 give two runs.
    EXPECT_EQ(m_Runs, std::vector<int>({5, 5}));
}

TEST_F(WriteHandleTest, EveryKindOfRecordOpensForWriting)
{
    GameDataWriteHandle handle;
    EXPECT_EQ(ZNGetGribInventoryForWrite(1, &handle), ZNGetGribInventory(1));
    EXPECT_EQ(ZNGetGribAIParamsForWrite(1, &handle), ZNGetGribAIParams(1));
    EXPECT_EQ(ZNGetTeamDataForWrite(1, &handle), ZNGetTeamData(1));
    EXPECT_EQ(ZNGetTeamInventoryForWrite(1, &handle), ZNGetTeamInventory(1));
    EXPECT_EQ(ZNGetTeamPersistDataForWrite(1, &handle), ZNGetTeamPersistData(1));
    EXPECT_EQ(ZNGetAllianceInventoryForWrite(1, &handle), ZNGetAllianceInventory(1));
    handle.EndEdit();
    // One handle passed through all six records, ending each edit in turn. The hooks sit only on
    // the Grib data of slots 3 and 5, so nothing is noted.
    EXPECT_TRUE(m_Runs.empty());
}

// The availability count: a Grib of team 1 in allied group 2.
struct CountCase
{
    const char* Name;
    // Amounts in the three inventories; 255 in one of them means unlimited and not a count.
    uint8_t Grib, Team, Alliance;
    // A value other than 0 makes the item unavailable, whatever the inventories hold.
    uint8_t Delay;
    bool Allowed;
    int32_t Count;
};

void PrintTo(const CountCase& c, std::ostream* os)
{
    *os << c.Name;
}

class AvailableCount : public GameDataCacheTest, public ::testing::WithParamInterface<CountCase>
{
};

TEST_P(AvailableCount, CombinesDelayPermissionAndTheThreeInventories)
{
    const CountCase& c = GetParam();
    const uint32_t id = kWeaponHomingMissile;
    // The links the count has to follow: Grib 6 belongs to team 1, and team 1 to allied group 2.
    // The delays are found by the team's number as well, hence "Inventory1.WeaponDelays".
    ZNGetGribData(6)->SetTeamIndex(1);
    ZNGetTeamData(1)->SetAlliedGroup(2);
    ZNGetGribData(6)->SetAllowHomingMissile(c.Allowed ? 1 : 0);
    ZNGetGribInventory(6)->SetAmount(id, c.Grib);
    ZNGetTeamInventory(1)->SetAmount(id, c.Team);
    ZNGetAllianceInventory(2)->SetAmount(id, c.Alliance);
    XContainer* delays = nullptr;
    ASSERT_EQ(ZNGetDataContainer("Inventory1.WeaponDelays", &delays), S_OK);
    static_cast<WeaponDelays*>(delays)->SetDelay(id, c.Delay);
    // Amounts of other inventories and ids do not count.
    ZNGetTeamInventory(0)->SetAmount(id, 9);
    ZNGetAllianceInventory(1)->SetAmount(id, 9);
    ZNGetGribInventory(6)->SetAmount(kWeaponSheep, 9);

    EXPECT_EQ(ZNGetAvailableWeaponCount(6, id), c.Count);
    ZNGetGribData(6)->SetWeaponIndex(kWeaponHomingMissile);
    // kWeaponUndefined asks about the weapon the Grib has selected, so the answer must match the
    // direct question.
    EXPECT_EQ(ZNGetAvailableWeaponCount(6, kWeaponUndefined), c.Count);
    // kActiveGrib is resolved through this named value, so it has to be set before the last two
    // calls.
    ASSERT_EQ(ZNSetDataInt("ActiveGribIndex", 6), S_OK);
    EXPECT_EQ(ZNGetAvailableWeaponCount(kActiveGrib, id), c.Count);
    EXPECT_EQ(ZNGetActiveWeaponCount(), c.Count);
}

// A running delay or a missing permission comes first and gives 0 even beside a 255. Then a single
// 255 gives kUnlimitedCount, and otherwise the amounts are added. In the last case 200 + 254 + 130
// is 584, which does not fit in the 8 bits of an amount, and 254 is still an ordinary count.
const CountCase kCountCases[] = {
    {"TwoPlusOnePlusNothing", 2, 1, 0, 0, true, 3},
    {"TeamUnlimited", 2, 255, 0, 0, true, kUnlimitedCount},
    {"GribUnlimited", 255, 1, 1, 0, true, kUnlimitedCount},
    {"AllianceUnlimited", 0, 0, 255, 0, true, kUnlimitedCount},
    {"DelayRunning", 2, 1, 255, 1, true, 0},
    {"NotAllowed", 2, 255, 1, 0, false, 0},
    {"NothingAnywhere", 0, 0, 0, 0, true, 0},
    {"LargeCountsAdd", 200, 254, 130, 0, true, 584},
};

INSTANTIATE_TEST_SUITE_P(Cases, AvailableCount, ::testing::ValuesIn(kCountCases),
                         [](const ::testing::TestParamInfo<CountCase>& info) { return info.param.Name; });

TEST_F(GameDataCacheTest, GribWithoutAWeaponHasNothingAvailable)
{
    ZNGetGribData(0)->SetWeaponIndex(kWeaponUndefined);
    ZNGetGribInventory(0)->SetAmount(kWeaponBazooka, 255);
    // Asking for the selected weapon when none is selected gives 0, although the same Grib has
    // unlimited bazookas when asked by id.
    EXPECT_EQ(ZNGetAvailableWeaponCount(0, kWeaponUndefined), 0);
    EXPECT_EQ(ZNGetAvailableWeaponCount(0, kWeaponBazooka), kUnlimitedCount);
}

TEST_F(GameDataCacheTest, IdsWithoutAFieldAreNeverAvailable)
{
    // These ids have no amount of their own, so even the 255 written just before must not come
    // back as unlimited.
    for (uint32_t id : {0u, 30u, 43u, 46u, 52u, 65u, 1000u}) {
        ZNGetTeamInventory(0)->SetAmount(id, 255);
        EXPECT_EQ(ZNGetAvailableWeaponCount(0, id), 0) << id;
    }
}

TEST_F(GameDataCacheTest, CountWithoutItsValuesAnswersNothingWithALogLine)
{
    KernelLogCapture log;
    ZNGetGribInventory(0)->SetAmount(kWeaponGrenade, 4);
    // The Grib's own four grenades do not count once its team cannot be found: a broken link gives
    // 0, not a partial sum.
    ZNGetGribData(0)->SetTeamIndex(7); // no such team
    EXPECT_EQ(ZNGetAvailableWeaponCount(0, kWeaponGrenade), 0);
    ZNGetGribData(0)->SetTeamIndex(2);
    ASSERT_EQ(m_Manager->DeleteResource(XString("Inventory2.WeaponDelays")), S_OK);
    // Missing delays are treated as nothing available and not as no delay.
    EXPECT_EQ(ZNGetAvailableWeaponCount(0, kWeaponGrenade), 0);
    ASSERT_EQ(m_Manager->DeleteResource(XString("ActiveGribIndex")), S_OK);
    EXPECT_EQ(ZNGetAvailableWeaponCount(kActiveGrib, kWeaponGrenade), 0);
    EXPECT_EQ(ZNGetAvailableWeaponCount(16, kWeaponGrenade), 0);
    EXPECT_TRUE(log.m_Text.find("Inventory2.WeaponDelays") != std::string::npos);
    EXPECT_TRUE(log.m_Text.find("ActiveGribIndex") != std::string::npos);
}

TEST_F(GameDataCacheTest, AllianceColoursFollowTheAlliedGroup)
{
    const Color4ub expected[4] = {{255, 78, 60, 255}, {108, 127, 255, 255}, {59, 244, 123, 255}, {255, 218, 77, 255}};
    for (uint8_t group = 0; group < 4; ++group) {
        ZNGetTeamData(3)->SetAlliedGroup(group);
        ZNGetGribData(9)->SetTeamIndex(3);
        Color4ub team = {}, grib = {};
        ASSERT_EQ(ZNGetTeamAllianceColour(&team, 3), S_OK);
        ASSERT_EQ(ZNGetGribAllianceColour(&grib, 9), S_OK);
        // Compares the four colour bytes at once, alpha included.
        EXPECT_EQ(std::memcmp(&team, &expected[group], 4), 0) << int(group);
        EXPECT_EQ(std::memcmp(&grib, &expected[group], 4), 0) << int(group);
    }
    KernelLogCapture log;
    // Preset so that a write by either refused call would show; the first is refused for its
    // group, the second for its team slot.
    Color4ub untouched = {1, 2, 3, 4};
    ZNGetTeamData(3)->SetAlliedGroup(4);
    EXPECT_EQ(ZNGetTeamAllianceColour(&untouched, 3), E_INVALIDARG);
    EXPECT_EQ(ZNGetTeamAllianceColour(&untouched, 4), E_INVALIDARG);
    EXPECT_EQ(untouched.r, 1);
}

// The colour-giving team of each slot: the map's entry, the slot itself where there is none.
TEST_F(GameDataCacheTest, TheAllianceColourMapNamesTheTeamWhoseColourASlotShows)
{
    EXPECT_EQ(ZNGetColourGivingTeam(2), 2) << "no map: its own";
    ZefPtr<IntegerArray> map(static_cast<IntegerArray*>(IntegerArray::sClass.CreateInstance()));
    // Gives three writable entries, so slot 3 lies past the end of the map.
    uint32_t* mapped = map->m_Integers.Edit(3);
    mapped[0] = 2;
    mapped[1] = 1;
    mapped[2] = 9; // no such team slot
    ASSERT_EQ(
        m_Manager->AddResource(XString("AllianceColourMap"), static_cast<XContainer*>(map.Get()), kMatchSection, 0),
        S_OK);
    const struct
    {
        // Slot 0 takes entry 2. Slot 2 has the entry 9, which is no team, and falls back to
        // itself, as slot 3 does without an entry. Slots outside the teams, -1 and 1000, come back
        // unchanged.
        int32_t Team, Giver;
    } cases[] = {{0, 2}, {1, 1}, {2, 2}, {3, 3}, {-1, -1}, {1000, 1000}};
    for (const auto& c : cases)
        EXPECT_EQ(ZNGetColourGivingTeam(c.Team), c.Giver) << c.Team;
}

ZefResult StyleColours(uint32_t style, Color4ub* top, Color4ub* bottom)
{
    *top = Color4ub{uint8_t(style), 0, 0, 255};
    *bottom = Color4ub{0, uint8_t(style), 0, 255};
    return S_OK;
}

TEST_F(GameDataCacheTest, TeamTextTakesItsGroupsStyleOrGreyOnceSurrendered)
{
    uint32_t style = 0;
    ZNGetTeamData(2)->SetAlliedGroup(1);
    ASSERT_EQ(ZNGetTeamTextStyle(2, &style), S_OK);
    EXPECT_EQ(style, uint32_t(kGC_Team_Blue));
    ZNGetTeamData(2)->SetSurrendered(true);
    // Surrender takes precedence over the group, which is still 1 here.
    ASSERT_EQ(ZNGetTeamTextStyle(2, &style), S_OK);
    EXPECT_EQ(style, uint32_t(kGC_Disabled_Grey));

    Color4ub top = {}, bottom = {};
    EXPECT_EQ(ZNGetTeamTextColours(2, &top, &bottom), E_FAIL); // no provider yet
    ZNSetGradientColourProvider(&StyleColours);
    ASSERT_EQ(ZNGetTeamTextColours(2, &top, &bottom), S_OK);
    EXPECT_EQ(top.r, kGC_Disabled_Grey);
    EXPECT_EQ(bottom.g, kGC_Disabled_Grey);
    // The provider is set for the whole program, so it is removed again; the E_FAIL check above
    // relies on starting without one.
    ZNSetGradientColourProvider(nullptr);
}

} // namespace
