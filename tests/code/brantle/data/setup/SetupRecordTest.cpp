// What the set-up records do beyond their fields: the team slots of a match set-up, the
// default Grib names of a stored team, the scheme's item settings made on first request, and a
// stored scheme list that names a record of another class.
#include "tests/code/brantle/data/DataTestSupport.h"
#include "tests/code/brantle/data/RecordTableChecks.h"

#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/LevelDetails.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/setup/StringQueue.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/math/ZefRandom.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Names the team of each slot after a letter and gives it values of its own.
void FillSlots(GameInitData* setup, uint32_t teams)
{
    // Only the count says which slots are in use. The loop below fills all four whatever the
    // count, so a test can see what happens to a slot beyond it.
    setup->SetNumberOfTeams(teams);
    // Needs one name for each of the kTeamSlots slots, as the loop indexes it by slot.
    const char* names[] = {"Alpha", "Bravo", "Charlie", "Delta"};
    for (uint32_t slot = 0; slot < GameInitData::kTeamSlots; ++slot) {
        // Hands out a pointer to the stored name itself, so assigning through it changes the
        // record.
        XString* name = setup->GetTeamGribName(slot, 0);
        // A failed ASSERT returns from this helper only, and the calling test goes on. The macro
        // also requires the helper to return void.
        ASSERT_NE(name, nullptr);
        *name = XString((std::string(names[slot]) + " first Grib").c_str());
        // Each slot gets values that show where they came from: handicaps 0, 10, 20, 30, Grib
        // counts 2 to 5, allied groups 3 down to 0, and an inverted Y axis in slot 0 alone.
        setup->SetTeamHandicap(slot, int32_t(slot) * 10);
        setup->SetTeamNumOfGribs(slot, slot + 2);
        setup->SetTeamAlliedGroup(slot, 3 - slot);
        setup->SetTeamInvertY(slot, slot == 0);
    }
    setup->SetT1_Name(XString(names[0]));
    setup->SetT2_Name(XString(names[1]));
    setup->SetT3_Name(XString(names[2]));
    setup->SetT4_Name(XString(names[3]));
    // Both ally selections are moved away from their starting -1, so that a reset by RemoveTeam
    // can be seen.
    setup->SetAllyToStart(1);
    setup->SetAllyTeam2(0);
}

TEST(GameInitData, ByIndexAccessorsReachTheFieldsOfEachSlot)
{
    ZefPtr<GameInitData> setup = NewRecord<GameInitData>();
    // Slots count from 0 and field names from 1, so slot 2 is T3.
    setup->SetTeamHandicap(2, 30);
    EXPECT_EQ(setup->GetT3_Handicap(), 30);
    setup->SetTeamAlliedGroup(3, 2);
    EXPECT_EQ(setup->GetT4_AlliedGroup(), 2u);
    setup->SetTeamInvertYFP(1, true);
    EXPECT_TRUE(setup->GetT2_InvertYFP());
    EXPECT_STREQ(setup->GetTeamName(2).GetText(), "TeamName3");
    EXPECT_STREQ(setup->GetT2_W4_Name().GetText(), "T2 Grib 4");
    EXPECT_TRUE(setup->GetTeamIsLocal(3));
    // A slot beyond the four reads as empty and writes nothing.
    setup->SetTeamHandicap(4, 99);
    // The read returns 0, not the 99 just offered.
    EXPECT_EQ(setup->GetTeamHandicap(4), 0);
    EXPECT_STREQ(setup->GetTeamName(7).GetText(), "");
    // This accessor returns a pointer to write through, so an invalid slot gives null where the
    // name accessor gives an empty text.
    EXPECT_EQ(setup->GetTeamGribName(4, 0), nullptr);
    // A team has six Grib names, 0 to 5, which makes 6 the first index out of range.
    EXPECT_EQ(setup->GetTeamGribName(0, 6), nullptr);
}

TEST(GameInitData, FindTeamByNameLooksOnlyAtTheSlotsInUse)
{
    ZefPtr<GameInitData> setup = NewRecord<GameInitData>();
    setup->SetNumberOfTeams(2);
    // Starts at a value that is no slot, so finding 1 afterwards proves that the call wrote it.
    uint32_t slot = 9;
    EXPECT_EQ(setup->FindTeamByName("TeamName2", &slot), S_OK);
    EXPECT_EQ(slot, 1u);
    // Slot 2 does hold "TeamName3", but with two teams only slots 0 and 1 are searched. S_FALSE is
    // a success code, so a caller must compare with S_OK; SUCCEEDED would take a miss for a hit.
    EXPECT_EQ(setup->FindTeamByName("TeamName3", &slot), S_FALSE);
    EXPECT_EQ(setup->FindTeamByName("teamname2", &slot), S_FALSE); // case counts
    // A count beyond the slots (from a bad bank) still reads only the four.
    setup->SetNumberOfTeams(200);
    EXPECT_EQ(setup->FindTeamByName("TeamName4", &slot), S_OK);
    EXPECT_EQ(slot, 3u);
    EXPECT_EQ(setup->FindTeamByName("nobody", &slot), S_FALSE);
}

TEST(GameInitData, RemovingATeamMovesTheLaterTeamsDown)
{
    ZefPtr<GameInitData> setup = NewRecord<GameInitData>();
    // Teams Alpha, Bravo and Charlie are in use. Delta fills the fourth slot without being
    // counted.
    FillSlots(setup.Get(), 3);
    ZefPtr<WeaponFactoryContainer> bravoWeapon = NewRecord<WeaponFactoryContainer>();
    ZefPtr<StoreWeaponFactory> slot2Store = NewRecord<StoreWeaponFactory>();
    slot2Store->SetWeapon(bravoWeapon.Get());
    setup->SetT2_CustomWeapon(slot2Store.Get());
    // This store has no weapon yet, so a weapon found in it later must have come from slot 2's
    // store.
    ZefPtr<StoreWeaponFactory> slot1Store = NewRecord<StoreWeaponFactory>();
    setup->SetT1_CustomWeapon(slot1Store.Get());

    // With true as the second argument the allied groups move with their teams: slot 1 held 3 - 1
    // = 2, and T1 reads 2 afterwards. Bravo's handicap of 10 and its three Gribs arrive the same
    // way.
    ASSERT_EQ(setup->RemoveTeam(0, true), S_OK);
    EXPECT_STREQ(setup->GetT1_Name().GetText(), "Bravo");
    EXPECT_STREQ(setup->GetT1_W1_Name().GetText(), "Bravo first Grib");
    EXPECT_EQ(setup->GetT1_Handicap(), 10);
    EXPECT_EQ(setup->GetT1_NumOfGribs(), 3u);
    EXPECT_EQ(setup->GetT1_AlliedGroup(), 2u);
    // Alpha's slot was the only one inverted. T1 remains inverted although Bravo now has it, and
    // T2 remains as it was.
    EXPECT_TRUE(setup->GetT1_InvertY()); // the inversions stay with the slot
    EXPECT_FALSE(setup->GetT2_InvertY());
    // The weapon parts move; each slot keeps its own stored-weapon record.
    EXPECT_EQ(setup->GetT1_CustomWeapon(), slot1Store.Get());
    EXPECT_EQ(slot1Store->GetWeapon(), bravoWeapon.Get());
    EXPECT_STREQ(setup->GetT2_Name().GetText(), "Charlie");
    EXPECT_EQ(setup->GetNumberOfTeams(), 2u);
    // The last slot held 5 Gribs before the call, so its count is cleared even though it was not
    // in use.
    EXPECT_EQ(setup->GetT4_NumOfGribs(), 0u);
    EXPECT_EQ(setup->GetT4_FirstGrib(), -1);
    EXPECT_STREQ(setup->GetT4_Name().GetText(), "Delta"); // slot 4 keeps its other values
    // The selections were 1 and 0. Slot numbers have shifted, so an old selection could point at
    // another team; both go back to -1.
    EXPECT_EQ(setup->GetAllyToStart(), -1);
    EXPECT_EQ(setup->GetAllyTeam2(), -1);
}

TEST(GameInitData, WithoutAlliesEachReceivingSlotIsItsOwnGroup)
{
    ZefPtr<GameInitData> setup = NewRecord<GameInitData>();
    FillSlots(setup.Get(), 4);
    // Removes Bravo, so slots 1 and 2 receive Charlie and Delta. With false, a receiving slot gets
    // its own index as group instead of the moved team's.
    ASSERT_EQ(setup->RemoveTeam(1, false), S_OK);
    EXPECT_EQ(setup->GetT1_AlliedGroup(), 3u); // not moved
    EXPECT_EQ(setup->GetT2_AlliedGroup(), 1u);
    // This is the telling case: Delta's group was 0 and would have arrived as 0, but the slot's
    // own index is 2. For T2 both ways give 1.
    EXPECT_EQ(setup->GetT3_AlliedGroup(), 2u);
    EXPECT_STREQ(setup->GetT3_Name().GetText(), "Delta");
    EXPECT_EQ(setup->GetNumberOfTeams(), 3u);
}

TEST(GameInitData, RemovingASlotNotInUseIsRefused)
{
    ZefPtr<GameInitData> setup = NewRecord<GameInitData>();
    FillSlots(setup.Get(), 2);
    // Slot 2 exists but lies just past the two in use. The refusal comes before any change, so the
    // count and the ally selection remain as they were.
    EXPECT_EQ(setup->RemoveTeam(2, true), E_INVALIDARG);
    EXPECT_EQ(setup->GetNumberOfTeams(), 2u);
    EXPECT_EQ(setup->GetAllyToStart(), 1);
}

TEST(GameInitData, AStoredTeamFillsTheSlotOfItsName)
{
    ZefPtr<GameInitData> setup = NewRecord<GameInitData>();
    setup->SetNumberOfTeams(3);
    // Two slots in use share the name, which shows which of them is chosen.
    setup->SetT1_Name(XString("Reds"));
    setup->SetT3_Name(XString("Reds"));
    ZefPtr<StoredTeamData> team = NewRecord<StoredTeamData>();
    team->SetTeamName(XString("Reds"));
    team->SetSkill(4);
    team->SetGrave(2);
    team->SetSWeapon(5);
    team->SetFlag(XString("Flag.Wales"));
    team->SetSpeech(XString("vopirate"));
    team->SetPlayer(XString("Sam"));
    team->SetHat(XString("Hat.Top"));
    team->SetTash(XString("Tash.Walrus"));
    // The arguments after the team are the allied group, the number of Gribs and the handicap.
    // They come from the caller, as the stored team supplies only names, skill, looks and the
    // like.
    ASSERT_EQ(setup->PutStoredTeam(*team, 2, 5, -10), S_OK);
    // The last slot in use with the name takes it.
    EXPECT_EQ(setup->GetT3_Skill(), 4);
    EXPECT_EQ(setup->GetT3_Grave(), 2);
    EXPECT_EQ(setup->GetT3_SWeapon(), 5);
    EXPECT_STREQ(setup->GetT3_Flag().GetText(), "Flag.Wales");
    EXPECT_STREQ(setup->GetT3_Speech().GetText(), "vopirate");
    EXPECT_STREQ(setup->GetT3_Player().GetText(), "Sam");
    EXPECT_STREQ(setup->GetT3_HatAttachment().GetText(), "Hat.Top");
    EXPECT_STREQ(setup->GetT3_TashAttachment().GetText(), "Tash.Walrus");
    EXPECT_EQ(setup->GetT3_AlliedGroup(), 2u);
    EXPECT_EQ(setup->GetT3_NumOfGribs(), 5u);
    EXPECT_EQ(setup->GetT3_Handicap(), -10);
    // The earlier slot of the same name is left untouched.
    EXPECT_EQ(setup->GetT1_Skill(), 0);
    team->SetTeamName(XString("Blues"));
    // No slot carries this name, so nothing takes the team and the result is S_FALSE, which is not
    // an error code.
    EXPECT_EQ(setup->PutStoredTeam(*team, 0, 1, 0), S_FALSE);
}

// These tests work on the shared data manager, which the StoredTeamData constructor consults for
// the word it names Gribs with.
class StoredTeamNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = ZefGetDataResourceManager();
        ASSERT_NE(m_Manager, nullptr);
        // Starts from an empty manager, so a "Lang.Grib" left by other code can't change the
        // names.
        EXPECT_EQ(m_Manager->Reset(), S_OK);
    }
    // Drops the word added by a test before the next one runs.
    void TearDown() override { EXPECT_EQ(m_Manager->Reset(), S_OK); }
    // Borrowed from the engine; the fixture never releases it.
    XDataResourceManager* m_Manager = nullptr;
};

std::string GribNames(const StoredTeamData& team)
{
    std::string names;
    // The separator goes before every name but the first, so an empty list gives an empty text.
    for (uint32_t i = 0; i < team.m_Gribs.GetCount(); ++i)
        names += std::string(i != 0 ? "|" : "") + team.m_Gribs[i].GetText();
    return names;
}

TEST_F(StoredTeamNames, WithoutTheLanguageWordGribsAreNamedGrib)
{
    ZefPtr<StoredTeamData> team = NewRecord<StoredTeamData>();
    EXPECT_EQ(GribNames(*team), "Grib 1|Grib 2|Grib 3|Grib 4|Grib 5|Grib 6");
    EXPECT_EQ(team->GetSecretWeapon(), nullptr);
    EXPECT_EQ(team->GetSecretWeaponCluster(), nullptr);
}

TEST_F(StoredTeamNames, TheLanguageWordNamesTheGribs)
{
    // The word has to be there before the record is made, because the names are built during
    // construction.
    ASSERT_EQ(m_Manager->AddResource(XString("Lang.Grib"), "Wurm", 3, 0), S_OK);
    ZefPtr<StoredTeamData> team = NewRecord<StoredTeamData>();
    EXPECT_EQ(GribNames(*team), "Wurm 1|Wurm 2|Wurm 3|Wurm 4|Wurm 5|Wurm 6");
    ZefPtr<NetworkTeamData> network = NewRecord<NetworkTeamData>();
    // The derived class gets its names through the same construction as its base.
    EXPECT_EQ(GribNames(*network), "Wurm 1|Wurm 2|Wurm 3|Wurm 4|Wurm 5|Wurm 6");
    EXPECT_EQ(network->m_StoryMissionsCompleted.GetCount(), 5u);
}

TEST_F(StoredTeamNames, EditGribNamesSetsTheCount)
{
    ZefPtr<StoredTeamData> team = NewRecord<StoredTeamData>();
    // The clone shares its name array with the original until one of them is edited.
    ZefPtr<StoredTeamData> copy(static_cast<StoredTeamData*>(XContainer::Clone(team.Get())));
    uint32_t previous = 0;
    // With flags 0 the count is set exactly: six names become two, the first two are kept, and the
    // old count goes to the third argument.
    XString* names = team->EditGribNames(2, 0, &previous);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(previous, 6u);
    names[1] = XString("Boggy");
    EXPECT_EQ(GribNames(*team), "Grib 1|Boggy");
    EXPECT_EQ(copy->m_Gribs.GetCount(), 6u); // the shared names were copied first
    EXPECT_STREQ(copy->m_Gribs[1].GetText(), "Grib 2");
    // kEditAddCount takes the number as an increase, so 2 + 3 gives 5. The old count is optional
    // and may be null.
    ASSERT_NE(team->EditGribNames(3, StoredTeamData::kEditAddCount, nullptr), nullptr);
    EXPECT_EQ(team->m_Gribs.GetCount(), 5u);
    // kEditAtLeastPresent only ever grows the array: five names already satisfy a request for one,
    // so the count stays at 5.
    ASSERT_NE(team->EditGribNames(1, StoredTeamData::kEditAtLeastPresent, &previous), nullptr);
    EXPECT_EQ(previous, 5u);
    EXPECT_EQ(team->m_Gribs.GetCount(), 5u);
}

TEST(SchemeData, ItemSettingsAreMadeOnFirstRequestAndKept)
{
    ZefPtr<SchemeData> scheme = NewRecord<SchemeData>();
    // The live count covers the whole class, so the test compares with this starting value and not
    // with zero.
    int live = WeaponSettingsData::sClass.GetLiveCount();
    WeaponSettingsData* bazooka = scheme->GetWeaponSettings(kWeaponBazooka);
    ASSERT_NE(bazooka, nullptr);
    EXPECT_EQ(WeaponSettingsData::sClass.GetLiveCount(), live + 1);
    EXPECT_EQ(scheme->GetBazooka(), bazooka);
    // The caller gets a borrowed pointer and must take its own reference to keep the record beyond
    // the scheme's.
    EXPECT_EQ(bazooka->GetRefCount(), 1); // the scheme's reference only
    EXPECT_EQ(bazooka->GetAmmo(), 0);
    EXPECT_EQ(bazooka->GetCrate(), 2);
    EXPECT_EQ(bazooka->GetDelay(), 0);
    // The second request returns the same record, so changes made to the settings are kept.
    EXPECT_EQ(scheme->GetWeaponSettings(kWeaponBazooka), bazooka);
    EXPECT_EQ(WeaponSettingsData::sClass.GetLiveCount(), live + 1);
}

TEST(SchemeData, SkipGoStartsUnlimitedAndOutOfCrates)
{
    ZefPtr<SchemeData> scheme = NewRecord<SchemeData>();
    WeaponSettingsData* skip = scheme->GetWeaponSettings(kUtilitySkipGo);
    ASSERT_NE(skip, nullptr);
    // The scheme overrides the record's usual starting values of 0 ammo and crate value 2 for this
    // one item.
    EXPECT_EQ(skip->GetAmmo(), -1);
    EXPECT_EQ(skip->GetCrate(), 0);
    EXPECT_EQ(skip->GetDelay(), 0);
    EXPECT_EQ(scheme->GetSkipGo(), skip);
}

// Each id and the field it reaches ("" for an id without settings).
struct SettingsCase
{
    uint32_t Id;
    // Compared by its first character, so an id without settings needs an empty text here, not
    // null.
    const char* Field;
};

// The ids probe the edges of the weapon, utility and mystery ranges, where the markers before the
// first and after the last have no settings. Cluster bomb and bananette are weapons without
// settings of their own, and kUtilityChangeGrib reaches a field of another name, SelectGrib. The
// last rows lie past every range and must give null too.
const SettingsCase kSettingsCases[] = {
    {0, ""},
    {kWeaponBazooka, "Bazooka"},
    {kWeaponFactoryWeapon, "WeaponFactoryWeapon"},
    {kWeaponSuperAirstrike, "SuperAirstrike"},
    {kWeaponClusterBomb, ""},
    {kWeaponBananette, ""},
    {kWeaponOneAfterLast, ""},
    {kUtilityOneBeforeFirst, ""},
    {kUtilityGirder, "Girder"},
    {kUtilityChangeGrib, "SelectGrib"},
    {kUtilityArmour, "Armour"},
    {kUtilityOneAfterLast, ""},
    {kMysteryOneBeforeFirst, ""},
    {kMysteryMineLayer, "MineLayerMystery"},
    {kMysteryFlood, "FloodMystery"},
    {kMysteryGoodPoison, "GoodPoisonMystery"},
    {kInventorySize, ""},
    {kWeaponUndefined, ""},
    {100000, ""},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SettingsCase.
void PrintTo(const SettingsCase& c, std::ostream* os)
{
    *os << c.Id;
}

class SchemeSettingsField : public ::testing::TestWithParam<SettingsCase>
{
};

TEST_P(SchemeSettingsField, IdReachesItsFieldOrNone)
{
    const SettingsCase& c = GetParam();
    ZefPtr<SchemeData> scheme = NewRecord<SchemeData>();
    WeaponSettingsData* settings = scheme->GetWeaponSettings(c.Id);
    XContainerClass* cls = scheme->GetContainerClass();
    uint32_t held = 0;
    // Counts the item settings held, reading each of the fields 3 to 59 as a record pointer. The
    // bounds must match the scheme's field table, since other fields hold no pointers and the cast
    // would misread them.
    for (uint32_t i = 3; i <= 59; ++i)
        held += *static_cast<XContainer* const*>(cls->GetField(i)->GetConstPointer(scheme.Get())) != nullptr;
    // For an id without settings, the request must not leave a record behind in any field.
    if (c.Field[0] == 0) {
        EXPECT_EQ(settings, nullptr);
        EXPECT_EQ(held, 0u);
        return;
    }
    const XField* f = cls->FindField(c.Field);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(*static_cast<XContainer* const*>(f->GetConstPointer(scheme.Get())), settings);
    // Exactly one means the request filled its own field and no other.
    EXPECT_EQ(held, 1u);
}

INSTANTIATE_TEST_SUITE_P(Ids, SchemeSettingsField, ::testing::ValuesIn(kSettingsCases),
                         [](const ::testing::TestParamInfo<SettingsCase>& info) {
                             // Test names must be unique within the suite, so two cases may not
                             // share an id value.
                             return "Id" + std::to_string(info.param.Id);
                         });

} // namespace

namespace {

TEST(SmallRecords, QueueStartsWithTwentyEntriesOfItsOwnAndStackWithNone)
{
    ZefPtr<StringQueue> a = NewRecord<StringQueue>();
    ZefPtr<StringQueue> b = NewRecord<StringQueue>();
    ASSERT_EQ(a->m_Queue.GetCount(), 20u);
    // Two queues must not share one block of entries, or text queued in one would show up in the
    // other.
    EXPECT_NE(a->m_Queue.GetBlock(), b->m_Queue.GetBlock());
    a->m_Queue.Edit(20)[3] = XString("queued");
    EXPECT_STREQ(b->m_Queue[3].GetText(), "");
    ZefPtr<StringStack> stack = NewRecord<StringStack>();
    // An array without entries points to a common empty block instead of allocating one.
    EXPECT_TRUE(stack->m_Stack.GetBlock()->IsSharedEmpty());
    EXPECT_EQ(stack->GetMaxSize(), 20u);
}

TEST(SmallRecords, LevelKindReadsFromEveryTextForm)
{
    ZefPtr<LevelDetails> level = NewRecord<LevelDetails>();
    XField* f = level->GetContainerClass()->FindField("LevelType");
    ASSERT_NE(f, nullptr);
    // Three forms are accepted: the full enumerator name, the name without its leading k, and the
    // number in digits, where 2 is kCustom.
    EXPECT_EQ(f->SetFromText(level.Get(), "kTutorial"), S_OK);
    EXPECT_EQ(level->GetLevelType(), kTutorial);
    EXPECT_EQ(f->SetFromText(level.Get(), "Attract"), S_OK);
    EXPECT_EQ(level->GetLevelType(), kAttract);
    EXPECT_EQ(f->SetFromText(level.Get(), "2"), S_OK);
    EXPECT_EQ(level->GetLevelType(), kCustom);
}

} // namespace

namespace {

// A file name from a bank or a peer and whether it stays inside the data folders.
struct FileNameCase
{
    const char* Name;
    const char* Path;
    // The answer expected from HasContainedFileNames for this path.
    bool Contained;
};

// An empty name passes. Absolute paths, drive prefixes and parent parts do not, with either kind
// of slash. The last case is refused although it would resolve to plain "x".
const FileNameCase kFileNameCases[] = {
    {"Empty", "", true},
    {"Plain", "Levels/Castle.lua", true},
    {"Absolute", "/etc/passwd", false},
    {"ParentPart", "Levels/../../secret", false},
    {"DrivePrefix", "C:Levels", false},
    {"BackslashParent", "Levels\\..\\x", false},
};

void PrintTo(const FileNameCase& c, std::ostream* os)
{
    *os << c.Name;
}

class LevelFileNames : public ::testing::TestWithParam<FileNameCase>
{
};

TEST_P(LevelFileNames, StayInsideTheDataFolders)
{
    const FileNameCase& c = GetParam();
    // A new record for each field leaves the other two names empty, so every field must be able to
    // fail the check by itself.
    for (const char* field : {"ScriptName", "DataBank", "LandFile"}) {
        ZefPtr<LevelDetails> level = NewRecord<LevelDetails>();
        // Setting the text succeeds even for a path that leaves the folders. The check is a
        // separate call, which a user of the names has to make.
        ASSERT_EQ(level->GetContainerClass()->FindField(field)->SetFromText(level.Get(), c.Path), S_OK);
        EXPECT_EQ(level->HasContainedFileNames(), c.Contained) << field;
    }
    EXPECT_TRUE(NewRecord<LevelDetails>()->HasContainedFileNames());
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Paths, LevelFileNames, ::testing::ValuesIn(kFileNameCases),
                         [](const ::testing::TestParamInfo<FileNameCase>& info) { return info.param.Name; });

} // namespace

namespace {

TEST(GameInitData, FirstGribRotatesThroughEachTeam)
{
    ZefPtr<GameInitData> setup = NewRecord<GameInitData>();
    setup->SetNumberOfTeams(3);
    setup->SetTeamNumOfGribs(0, 4);
    setup->SetTeamNumOfGribs(1, 0); // no Gribs: left alone
    setup->SetTeamNumOfGribs(2, 3);
    setup->SetT3_FirstGrib(2);
    setup->SetTeamNumOfGribs(3, 5); // not in use
    // Fixes the sequence of the logic random numbers, so a run can be repeated. The test still
    // accepts any draw in range.
    ZefLogicRandomSeed(77);
    // A team whose first Grib is still -1 gets a random one; a team that has one moves on to the
    // next, wrapping at its Grib count.
    setup->ChooseFirstGribs();
    int32_t drawn = setup->GetT1_FirstGrib();
    EXPECT_GE(drawn, 0);
    EXPECT_LT(drawn, 4);
    // A team without Gribs has nothing to draw from, so its -1 stays.
    EXPECT_EQ(setup->GetT2_FirstGrib(), -1);
    EXPECT_EQ(setup->GetT3_FirstGrib(), 0); // 2 + 1 wraps at 3
    EXPECT_EQ(setup->GetT4_FirstGrib(), -1);
    setup->ChooseFirstGribs();
    // On the second call T1 has a first Grib, so it steps on instead of drawing again: 3 would go
    // to 0.
    EXPECT_EQ(setup->GetT1_FirstGrib(), (drawn + 1) % 4);
    EXPECT_EQ(setup->GetT3_FirstGrib(), 1);
    // A match of one team keeps its first Grib.
    setup->SetNumberOfTeams(1);
    setup->ChooseFirstGribs();
    EXPECT_EQ(setup->GetT1_FirstGrib(), (drawn + 1) % 4);
}

} // namespace

namespace {

// A stored list of schemes that names a record of another class: the stranger is never taken
// for a scheme (it reads as nothing, with a log line), and the load says it was not whole.
TEST(SchemeColective, ARecordOfAnotherClassInTheListReadsAsNothing)
{
    BankFolder folder;
    ASSERT_TRUE(folder.WasMade());
    const std::string path = folder.Path("Schemes.xml");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // LoadBank opens it. The list refers to S, a scheme, and to T, a record of another class.
    std::ofstream(path) << "<?xml version='1.0' ?>\n<zefArchive>\n  <zefObjects>\n"
                           "    <XDataBank id='bank'><ContainerResources href='List'/></XDataBank>\n"
                           "    <XContainerResourceDetails id='List'><Name>DATA.Schemes</Name><Flags>0</Flags>"
                           "<Value href='L'/></XContainerResourceDetails>\n"
                           "    <SchemeColective id='L'><Schemes href='S'/><Schemes href='T'/></SchemeColective>\n"
                           "    <SchemeData id='S'><Name>Kept</Name></SchemeData>\n"
                           "    <TeamDataContainer id='T'/>\n"
                           "  </zefObjects>\n</zefArchive>\n";
    ZefPtr<XDataResourceManager> m = MakeDataManager();
    // S_FALSE reports a load that succeeded only in part; a caller that tests just for failure
    // would not notice it.
    EXPECT_EQ(m->LoadBank(path.c_str(), 5, kADR_XmlFormat), S_FALSE);
    // The whole status is compared, so no other problem may have been noted.
    EXPECT_EQ(m->GetLoadStatus(), uint32_t(kDBL_ValueNotRead)) << m->GetLoadReport();
    XContainer* list = nullptr;
    ASSERT_EQ(m->GetContainer(XString("DATA.Schemes"), &list), S_OK);
    ASSERT_NE(list, nullptr);
    auto* schemes = static_cast<SchemeColective*>(list);
    // The refused entry keeps its place as null, so the count stays 2 and later indices do not
    // shift.
    ASSERT_EQ(schemes->m_Schemes.GetCount(), 2u);
    ASSERT_NE(schemes->m_Schemes[0], nullptr);
    EXPECT_STREQ(schemes->m_Schemes[0]->m_Name.c_str(), "Kept");
    EXPECT_EQ(schemes->m_Schemes[1], nullptr);
    EXPECT_EQ(m->Reset(), S_OK);
}

} // namespace
