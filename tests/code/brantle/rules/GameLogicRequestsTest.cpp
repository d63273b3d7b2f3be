// The rule service's requests through data values: inventories and weapon delays (with every
// number from the script range-checked), weapon names, random numbers, string substitution, and
// the small Grib requests (the Grib select's choice, the end of a mystery teleport, no fall
// damage).
#include "tests/code/brantle/rules/RulesFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/WeaponDelays.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/rules/GameLogicService.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/runtime/math/ZefRandom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Stands in for a Grib's logic task: it keeps the number carried by each Grib.OverridePhysics
// message and then lets LogicEntity handle the message as usual.
class RequestsTestGrib : public LogicEntity
{
    ZEF_DECLARE_CLASS(RequestsTestGrib, LogicEntity, "{5e21c0d9-7b84-4f3a-9c61-0a8d2e4f7b15}")
public:
    ZefResult HandleMessage(TaskMessage* message) override
    {
        // The id is looked up by name because the registry assigns it, and the cast gives it the
        // unsigned type of GetId. The downcast relies on this message being sent as an IntMessage.
        if (message->GetId() == uint16_t(ZNFindMessageId("Grib.OverridePhysics")))
            m_Overrides.push_back(static_cast<IntMessage*>(message)->GetValue());
        return LogicEntity::HandleMessage(message);
    }
    // Values in order of arrival; the teleport test compares the whole sequence, so order and
    // count both matter.
    std::vector<int32_t> m_Overrides;
};

ZEF_IMPLEMENT_CLASS(RequestsTestGrib, LogicEntity)

namespace {

// A Grib manager that knows one Grib's task.
class TeleportGribManager : public FakeGribManager
{
public:
    // A task other than m_Task answers -1, the same answer as a Grib without a slot. Both fields
    // start at their "none" values, so a fresh manager answers -1 for kNoTask too.
    int32_t GetGribSlotOfTask(TaskId task) override { return task == m_Task ? m_Slot : -1; }
    void PlayGribAnimation(TaskId task, const char* clip) override
    {
        // Task and clip are joined into one text, such as "12 TelepadAppear" for task 12, so one
        // comparison checks both.
        m_Played.push_back(std::to_string(task) + " " + clip);
    }
    TaskId m_Task = kNoTask;
    int32_t m_Slot = -1;
    std::vector<std::string> m_Played;
};

// Each test starts with a running GameLogicService. Requests go out as messages, their arguments
// and answers pass through named data values, and the tests then read those values, the
// inventories or the counted messages.
class GameLogicRequestsTest : public RulesFixture
{
protected:
    // Order matters: the data values, the stored defaults and some leftover amounts must exist
    // before the service is added, because its start already reads and resets them. A fatal
    // failure here makes gtest skip the test body.
    void SetUp() override
    {
        RulesFixture::SetUp();
        AddInt("CurrentTeamIndex", 0);
        AddString("GameLogic.AddInventory.Arg0", "");
        AddString("GameLogic.AddInventory.Arg1", "");
        AddInt("GameLogic.WeaponIndex", 0);
        AddString("GameLogic.WeaponName", "");
        AddInt("RandomNumber.Uint", 0);
        AddFloat("RandomNumber.Float", 0.0f);
        for (const char* name : {"String.SourceDataName", "String.DestDataName", "String.SearchString",
                                 "String.ReplaceString", "Text.Source", "Text.Dest"})
            AddString(name, "");
        m_GribDefault = AddStoredRecord<WeaponInventory>("Inventory.Grib.Default");
        // A non-zero default, so that the clearing at the start can be seen: 9 must become 0.
        m_GribDefault->SetAmount(kWeaponBazooka, 9);
        m_DelaysDefault = AddStoredRecord<WeaponDelays>("Inventory.WeaponDelays.Default");
        // Flood and sheep get the same delay, so the start test can tell the weapon whose delay
        // survives from one whose delay is cleared.
        m_DelaysDefault->SetDelay(kWeaponFlood, 4);
        m_DelaysDefault->SetDelay(kWeaponSheep, 4);
        // A leftover amount in one Grib's inventory, which the copied defaults must overwrite.
        ZNGetGribInventory(3)->SetAmount(kWeaponGrenade, 5);
        m_Rules = static_cast<GameLogicService*>(GameLogicService::sClass.CreateInstance());
        ASSERT_NE(m_Kernel.m_Manager->AddTask(m_Rules.Get()), kNoTask);
    }
    void TearDown() override
    {
        // Drops this fixture's reference before the base tears down; otherwise the member would
        // hold the service until the fixture object itself is destroyed.
        m_Rules = nullptr;
        RulesFixture::TearDown();
    }
    // Sends a message with one number. The ASSERT leaves this helper but not the calling test.
    // Sending must succeed even for numbers the service refuses, so a refusal shows up as
    // unchanged data, not as a failed send.
    void SendInt(const char* name, int32_t value)
    {
        int16_t id = -1;
        ASSERT_EQ(m_Registry->FindMessage(name, &id), S_OK) << name;
        IntMessage message(uint16_t(id), value);
        EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&message)));
    }
    void SendTwoInts(const char* name, int32_t first, int32_t second)
    {
        int16_t id = -1;
        ASSERT_EQ(m_Registry->FindMessage(name, &id), S_OK) << name;
        TwoIntMessage message(uint16_t(id), first, second);
        EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&message)));
    }
    // Builds names such as "Inventory2.WeaponDelays" for team 2. The number is not padded, unlike
    // the "Inventory.Team01" form used for team inventories. The cast is unchecked and relies on
    // that name holding a WeaponDelays record.
    WeaponDelays* Delays(int team)
    {
        XContainer* record = nullptr;
        const std::string name = "Inventory" + std::to_string(team) + ".WeaponDelays";
        EXPECT_EQ(ZNGetDataContainer(name.c_str(), &record), S_OK);
        return static_cast<WeaponDelays*>(record);
    }
    // Grib 0 of team 1 in allied group 2.
    void PlaceGrib()
    {
        // The three indexes differ on purpose: active Grib 0 leads to team 1, which leads to
        // allied group 2. A request that mixed them up would touch another inventory.
        ZNGetGribData(0)->m_TeamIndex = 1;
        ZNGetTeamData(1)->m_AlliedGroup = 2;
        SetInt("ActiveGribIndex", 0);
    }

    WeaponInventory* m_GribDefault = nullptr;
    WeaponDelays* m_DelaysDefault = nullptr;
    ZefPtr<GameLogicService> m_Rules;
};

// Sends no message: everything checked here was done while SetUp added the service.
TEST_F(GameLogicRequestsTest, StartingResetsEveryInventoryAndDelay)
{
    // The defaults are cleared first (the flood keeps its delay), then copied everywhere.
    EXPECT_EQ(m_GribDefault->GetAmount(kWeaponBazooka), 0);
    for (int grib = 0; grib < kGribSlotCount; ++grib)
        EXPECT_EQ(ZNGetGribInventory(grib)->GetAmount(kWeaponGrenade), 0) << grib;
    for (int team = 0; team < kTeamSlotCount; ++team) {
        EXPECT_EQ(Delays(team)->GetDelay(kWeaponFlood), 4);
        // SetUp gave the sheep a default delay of 4, so 0 shows that the default was cleared
        // before it was copied.
        EXPECT_EQ(Delays(team)->GetDelay(kWeaponSheep), 0);
    }
}

TEST_F(GameLogicRequestsTest, UsingAnItemTakesFromTheAlliedGroupFirst)
{
    PlaceGrib();
    struct Case
    {
        uint8_t Alliance, Team, Grib;
        uint8_t AllianceAfter, TeamAfter, GribAfter;
    };
    // Amounts are alliance, team, Grib, before and after. With 2, 5, 1 the alliance pays; with 0,
    // 5, 1 the team does; with 0, 0, 1 the Grib's own goes. A team amount of 255 is not used up
    // and also spares the alliance's 2. When all are 0 they stay 0 instead of wrapping round to
    // 255.
    const Case cases[] = {
        {2, 5, 1, 1, 5, 1}, {0, 5, 1, 0, 4, 1}, {0, 0, 1, 0, 0, 0}, {2, 255, 1, 2, 255, 1}, {0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ZNGetAllianceInventory(2)->SetAmount(kWeaponSheep, c.Alliance);
        ZNGetTeamInventory(1)->SetAmount(kWeaponSheep, c.Team);
        ZNGetGribInventory(0)->SetAmount(kWeaponSheep, c.Grib);
        SendInt("GameLogic.DecrementInventory.Id", kWeaponSheep);
        EXPECT_EQ(ZNGetAllianceInventory(2)->GetAmount(kWeaponSheep), c.AllianceAfter);
        EXPECT_EQ(ZNGetTeamInventory(1)->GetAmount(kWeaponSheep), c.TeamAfter);
        EXPECT_EQ(ZNGetGribInventory(0)->GetAmount(kWeaponSheep), c.GribAfter);
    }
    // The Grib's selected weapon, and a named Grib.
    ZNGetGribData(0)->m_WeaponIndex = kWeaponSheep;
    ZNGetAllianceInventory(2)->SetAmount(kWeaponSheep, 3);
    // Without arguments the request takes both the Grib and the item from data: the active Grib
    // and its m_WeaponIndex. The alliance goes from 3 to 2.
    Send("GameLogic.DecrementInventory");
    EXPECT_EQ(ZNGetAllianceInventory(2)->GetAmount(kWeaponSheep), 2);
    // The first number is the Grib slot and the second the item, so here the Grib comes from the
    // message and not from ActiveGribIndex.
    SendTwoInts("GameLogic.DecInventory.IdIndex", 0, kWeaponSheep);
    EXPECT_EQ(ZNGetAllianceInventory(2)->GetAmount(kWeaponSheep), 1);
}

TEST_F(GameLogicRequestsTest, ItemAndGribNumbersOutsideTheirRangesChangeNothing)
{
    PlaceGrib();
    ZNGetAllianceInventory(2)->SetAmount(kWeaponSheep, 3);
    InfoLogCapture log;
    // 65 and 66 lie inside the weapon name table, which runs to 67, yet are refused as inventory
    // items. 255 is what -1 becomes in a byte. The smallest int is written as a subtraction
    // because 2147483648 does not fit an int literal.
    const int32_t badIds[] = {-1, 65, 66, 255, 2147483647, -2147483647 - 1};
    for (int32_t id : badIds) {
        SendInt("GameLogic.DecrementInventory.Id", id);
        SendTwoInts("GameLogic.DecInventory.IdIndex", 0, id);
    }
    const int32_t badGribs[] = {-1, 16, 255, 2147483647, -2147483647 - 1};
    for (int32_t grib : badGribs) {
        SendTwoInts("GameLogic.DecInventory.IdIndex", grib, kWeaponSheep);
        // The same bad slot is tried by the other route, through the active Grib's index, for both
        // requests that depend on it.
        SetInt("ActiveGribIndex", grib);
        Send("GameLogic.DecrementInventory");
        SendInt("GameLogic.DecrementInventory.Id", kWeaponSheep);
    }
    // The allied group pays first while it has stock, so a sheep request accepted for Grib 0 would
    // have lowered this 3.
    EXPECT_EQ(ZNGetAllianceInventory(2)->GetAmount(kWeaponSheep), 3);
}

TEST_F(GameLogicRequestsTest, IncrementingAnItemChecksTheScriptsNumber)
{
    struct Case
    {
        const char* Argument;
        uint8_t Before;
        uint8_t After;
    };
    // The item number arrives as text and must be a number as a whole: "15x" is refused, while a
    // leading blank is accepted. Item 15 is the sheep. Counting up stops at 254, so a finite stock
    // cannot turn into 255, the amount that is not used up; 255 itself stays. Negative, too large
    // and overflowing numbers change nothing.
    const Case cases[] = {
        {"15", 0, 1}, {"15", 253, 254}, {"15", 254, 254},      {"15", 255, 255},
        {"", 3, 3},   {"abc", 3, 3},    {"15x", 3, 3},         {" 15", 3, 4},
        {"-1", 3, 3}, {"65", 3, 3},     {"99999999999", 3, 3},
    };
    SetText("GameLogic.AddInventory.Arg0", "Inventory.Team01");
    InfoLogCapture log;
    for (const Case& c : cases) {
        ZNGetTeamInventory(1)->SetAmount(kWeaponSheep, c.Before);
        SetText("GameLogic.AddInventory.Arg1", c.Argument);
        Send("GameLogic.IncrementInventory");
        EXPECT_EQ(ZNGetTeamInventory(1)->GetAmount(kWeaponSheep), c.After) << '"' << c.Argument << '"';
    }
    // A target that is no inventory.
    SetText("GameLogic.AddInventory.Arg0", "CurrentTeamIndex");
    SetText("GameLogic.AddInventory.Arg1", "15");
    Send("GameLogic.IncrementInventory");
    // The target is a plain integer value, so the request must leave it alone instead of treating
    // it as an inventory.
    EXPECT_EQ(Int("CurrentTeamIndex"), 0);
}

// Arg0 names the target and Arg1 the inventory added to it. Grenades become 2 + 3 = 5, and an
// amount of 255 carries over to a target that had none.
TEST_F(GameLogicRequestsTest, AddingInventoriesSumsThemButNeverIntoItself)
{
    ZNGetTeamInventory(0)->SetAmount(kWeaponGrenade, 2);
    ZNGetTeamInventory(1)->SetAmount(kWeaponGrenade, 3);
    ZNGetTeamInventory(1)->SetAmount(kWeaponBazooka, 255);
    SetText("GameLogic.AddInventory.Arg0", "Inventory.Team00");
    SetText("GameLogic.AddInventory.Arg1", "Inventory.Team01");
    Send("GameLogic.AddInventory");
    EXPECT_EQ(ZNGetTeamInventory(0)->GetAmount(kWeaponGrenade), 5);
    EXPECT_EQ(ZNGetTeamInventory(0)->GetAmount(kWeaponBazooka), 255);
    InfoLogCapture log;
    // Adding an inventory to itself would double the 5 to 10. The missing value and the integer
    // value after it must be refused as well, so one check at the end covers all three.
    SetText("GameLogic.AddInventory.Arg1", "Inventory.Team00");
    Send("GameLogic.AddInventory");
    SetText("GameLogic.AddInventory.Arg1", "No.Such.Value");
    Send("GameLogic.AddInventory");
    SetText("GameLogic.AddInventory.Arg1", "CurrentTeamIndex");
    Send("GameLogic.AddInventory");
    EXPECT_EQ(ZNGetTeamInventory(0)->GetAmount(kWeaponGrenade), 5);
}

TEST_F(GameLogicRequestsTest, ClearingInventoriesLeavesOnlySkipGoAndSurrender)
{
    for (int group = 0; group < kAlliedGroupCount; ++group)
        ZNGetAllianceInventory(group)->SetAmount(kWeaponBazooka, 4);
    Send("GameLogic.ClearInventories");
    for (int group = 0; group < kAlliedGroupCount; ++group) {
        EXPECT_EQ(ZNGetAllianceInventory(group)->GetAmount(kWeaponBazooka), 0);
        // Clearing does not leave these two at zero: it sets them to 255, the amount that using an
        // item does not lower.
        EXPECT_EQ(ZNGetAllianceInventory(group)->GetAmount(kUtilitySkipGo), 255);
        EXPECT_EQ(ZNGetAllianceInventory(group)->GetAmount(kUtilitySurrender), 255);
    }
}

// Team 2 starts with sheep 2, bazooka 1, grenade 1 and the flood's default 4. The first countdown
// frees bazooka and grenade together but sends one comment. The second frees the sheep and sends
// another. The third only brings the flood down to 1.
TEST_F(GameLogicRequestsTest, WeaponDelaysCountDownForTheCurrentTeam)
{
    SetInt("CurrentTeamIndex", 2);
    Delays(2)->SetDelay(kWeaponSheep, 2);
    Delays(2)->SetDelay(kWeaponBazooka, 1);
    Delays(2)->SetDelay(kWeaponGrenade, 1);
    Send("GameLogic.DecrementWeaponDelays");
    EXPECT_EQ(Delays(2)->GetDelay(kWeaponSheep), 1);
    EXPECT_EQ(Delays(2)->GetDelay(kWeaponBazooka), 0);
    EXPECT_EQ(Delays(2)->GetDelay(kWeaponFlood), 3);
    // Another team's delays stay as they were, since the countdown belongs to the current team's
    // turn.
    EXPECT_EQ(Delays(0)->GetDelay(kWeaponFlood), 4);
    EXPECT_EQ(Count("Comment.NewWeaponAvail"), 1);
    Send("GameLogic.DecrementWeaponDelays");
    EXPECT_EQ(Count("Comment.NewWeaponAvail"), 2);
    Send("GameLogic.DecrementWeaponDelays");
    EXPECT_EQ(Count("Comment.NewWeaponAvail"), 2); // the flood's 3 -> 1 frees nothing yet

    InfoLogCapture log;
    for (int32_t team : {-1, 4, 255, 2147483647, -2147483647 - 1}) {
        SetInt("CurrentTeamIndex", team);
        Send("GameLogic.DecrementWeaponDelays");
    }
    // Still the 1 left by the three valid countdowns, so none of the bad team numbers was mapped
    // onto team 2.
    EXPECT_EQ(Delays(2)->GetDelay(kWeaponFlood), 1);
}

TEST_F(GameLogicRequestsTest, WeaponNamesAndIndexesAnswerThroughDataValues)
{
    struct NameCase
    {
        int32_t Index;
        const char* Name;
    };
    // The table runs from 0 to 67. An index outside it must write an empty name: case 68 follows
    // "kWeaponTerminal", so a name left over from the case before would be noticed.
    const NameCase names[] = {{0, "kWeaponOneBeforeFirst"},
                              {1, "kWeaponBazooka"},
                              {15, "kWeaponSheep"},
                              {67, "kWeaponTerminal"},
                              {68, ""},
                              {-1, ""},
                              {-2147483647 - 1, ""},
                              {2147483647, ""}};
    for (const NameCase& c : names) {
        SetInt("GameLogic.WeaponIndex", c.Index);
        Send("GameLogic.RequestWeaponName");
        EXPECT_EQ(Text("GameLogic.WeaponName"), c.Name) << c.Index;
    }
    // Here Name is the input and Index the expected answer. A name that is not found gives 68, one
    // past the last entry. The match is exact, so different case, an empty text or a trailing
    // blank all count as not found.
    const NameCase indexes[] = {
        {15, "kWeaponSheep"},  {0, "kWeaponOneBeforeFirst"}, {67, "kWeaponTerminal"}, {68, "kweaponsheep"}, {68, ""},
        {68, "kWeaponSheep "},
    };
    for (const NameCase& c : indexes) {
        SetText("GameLogic.WeaponName", c.Name);
        Send("GameLogic.RequestWeaponIndex");
        EXPECT_EQ(Int("GameLogic.WeaponIndex"), c.Index) << c.Name;
    }
}

// Draws the expected pair directly, then seeds again so that the service starts from the same
// state. It passes only if the service draws the integer first and the float second from the logic
// generator, with no other draw before them.
TEST_F(GameLogicRequestsTest, RandomNumbersComeFromTheLogicGenerator)
{
    ZefLogicRandomSeed(77);
    const uint32_t first = ZefLogicRandom();
    const float fraction = ZefLogicRandomFloat();
    ZefLogicRandomSeed(77);
    Send("RandomNumber.Get");
    // Only the low 16 bits are published, which gives the range 0 to 65535 checked in the loop
    // below.
    EXPECT_EQ(Int("RandomNumber.Uint"), int32_t(first & 0xFFFFu));
    EXPECT_EQ(Float("RandomNumber.Float"), fraction);
    for (int i = 0; i < 200; ++i) {
        Send("RandomNumber.Get");
        EXPECT_GE(Int("RandomNumber.Uint"), 0);
        EXPECT_LE(Int("RandomNumber.Uint"), 65535);
        EXPECT_GE(Float("RandomNumber.Float"), 0.0f);
        EXPECT_LT(Float("RandomNumber.Float"), 1.0f);
    }
}

TEST_F(GameLogicRequestsTest, SubstitutionReplacesEachOccurrenceOnceLeftToRight)
{
    struct Case
    {
        const char* Source;
        const char* Search;
        const char* Replace;
        const char* Result;
    };
    // The search goes on behind each replaced piece, so "aaaa" with "aa" to "b" gives "bb",
    // without overlapping matches. "%s" is ordinary text here, not a format.
    const Case cases[] = {
        {"a-b-c", "-", "+", "a+b+c"}, {"Grib %s wins %s", "%s", "Zed", "Grib Zed wins Zed"},
        {"aaa", "a", "aa", "aaaaaa"}, // the replacement holds the search text: no loop
        {"abc", "", "x", "abc"},      // an empty search text finds nothing
        {"xyz", "q", "r", "xyz"},     {"abab", "ab", "", ""},
        {"aaaa", "aa", "b", "bb"},    {"", "a", "b", ""},
    };
    // These two values hold the names of other data values, whereas the search and replace values
    // hold the texts themselves.
    SetText("String.SourceDataName", "Text.Source");
    SetText("String.DestDataName", "Text.Dest");
    for (const Case& c : cases) {
        SetText("Text.Source", c.Source);
        SetText("String.SearchString", c.Search);
        SetText("String.ReplaceString", c.Replace);
        Send("String.Substitute");
        EXPECT_EQ(Text("Text.Dest"), c.Result) << c.Source << " / " << c.Search;
    }
}

TEST_F(GameLogicRequestsTest, SubstitutionRefusesMissingValuesAndTooLongResults)
{
    InfoLogCapture log;
    // A marker text: as long as it is still there, a refused request has not written to the
    // destination.
    SetText("Text.Dest", "kept");
    SetText("String.SourceDataName", "No.Such.Text");
    SetText("String.DestDataName", "Text.Dest");
    Send("String.Substitute");
    EXPECT_EQ(Text("Text.Dest"), "kept");
    EXPECT_NE(log.Text().find("Error in substitute string - source resource does not exist : No.Such.Text"),
              std::string::npos);
    SetText("String.SourceDataName", "CurrentTeamIndex"); // not a text
    Send("String.Substitute");
    EXPECT_EQ(Text("Text.Dest"), "kept");

    // The source is made valid again, so the error that follows can come only from the missing
    // destination.
    SetText("String.SourceDataName", "Text.Source");
    SetText("String.DestDataName", "No.Such.Dest");
    SetText("Text.Source", "abc");
    Send("String.Substitute");
    EXPECT_NE(log.Text().find("Error in substitute string - destination resource does not exist : No.Such.Dest"),
              std::string::npos);

    // Every character made 2000 long would pass the longest data text.
    SetText("String.DestDataName", "Text.Dest");
    // 100 matches of 2000 characters each would make 200000 characters; the request must refuse
    // the result as a whole and not store a shortened text.
    SetText("Text.Source", std::string(100, 'a').c_str());
    SetText("String.SearchString", "a");
    SetText("String.ReplaceString", std::string(2000, 'b').c_str());
    Send("String.Substitute");
    EXPECT_EQ(Text("Text.Dest"), "kept");
}

// In the indirect form String.ReplaceString holds the name of a data value, and that value's
// content is inserted as text.
TEST_F(GameLogicRequestsTest, IndirectSubstitutionFormatsTheNamedValueByItsKind)
{
    AddInt("Value.Int", -5);
    // 4000000000 is above the largest signed int, so formatting it as signed would give
    // -294967296. The cast makes it an unsigned resource.
    ASSERT_EQ(m_Manager->AddResource(XString("Value.Uint"), uint32_t(4000000000u), kMatchSection, 0), S_OK);
    AddFloat("Value.Float", 1.5f);
    AddString("Value.Text", "Zed");
    const float vector[3] = {1.0f, 2.0f, 3.0f};
    ASSERT_EQ(m_Manager->AddResource(XString("Value.Vector"), vector, kMatchSection, 0), S_OK);
    struct Case
    {
        const char* Value;
        const char* Result;
    };
    // Floats are written with six decimals. A vector has no text form here, and the error text
    // then replaces the whole destination, without the surrounding angle brackets.
    const Case cases[] = {
        {"Value.Int", "<-5>"},
        {"Value.Uint", "<4000000000>"},
        {"Value.Float", "<1.500000>"},
        {"Value.Text", "<Zed>"},
        {"Value.Vector", "ERROR - see log for details"},
    };
    SetText("String.SourceDataName", "Text.Source");
    SetText("String.DestDataName", "Text.Dest");
    InfoLogCapture log;
    for (const Case& c : cases) {
        SetText("Text.Source", "<X>");
        SetText("String.SearchString", "X");
        SetText("String.ReplaceString", c.Value);
        Send("String.SubstituteIndirect");
        EXPECT_EQ(Text("Text.Dest"), c.Result) << c.Value;
    }
    SetText("Text.Dest", "kept");
    SetText("String.ReplaceString", "No.Such.Value");
    Send("String.SubstituteIndirect");
    // Unlike a value of an unsupported kind, a missing one leaves the destination untouched and is
    // reported in the log.
    EXPECT_EQ(Text("Text.Dest"), "kept");
    EXPECT_NE(log.Text().find("replacement resource not found : No.Such.Value"), std::string::npos);
}

TEST_F(GameLogicRequestsTest, TheGribSelectsChoiceSelectsTheChangeGribUtility)
{
    SetInt("ActiveGribIndex", 4);
    // While m_TeleportIn is set, the choice must not select the change-Grib utility; after it is
    // cleared, the choice does. The two requests together send Weapon.PreSelected once.
    ZNGetGribData(4)->m_TeleportIn = true;
    Send("GribSelect.WeaponSelected");
    EXPECT_EQ(ZNGetGribData(4)->m_WeaponIndex, kWeaponBazooka);
    ZNGetGribData(4)->m_TeleportIn = false;
    Send("GribSelect.OptionSelected");
    EXPECT_EQ(ZNGetGribData(4)->m_WeaponIndex, kUtilityChangeGrib);
    EXPECT_EQ(Count("Weapon.PreSelected"), 1);
    for (int32_t slot : {-1, 16}) {
        SetInt("ActiveGribIndex", slot);
        Send("GribSelect.WeaponSelected");
    }
    // Slots -1 and 16 belong to no Grib, so the count must not rise.
    EXPECT_EQ(Count("Weapon.PreSelected"), 1);
}

TEST_F(GameLogicRequestsTest, AMysteryTeleportMovesItsGribWhileHoldingIt)
{
    ZefPtr<RequestsTestGrib> grib(static_cast<RequestsTestGrib*>(RequestsTestGrib::sClass.CreateInstance()));
    ASSERT_NE(m_Kernel.m_Manager->AddTask(grib.Get()), kNoTask);
    TeleportGribManager manager;
    // The id is read after AddTask, so that the manager knows the Grib by the task id it runs
    // under.
    manager.m_Task = grib->GetTaskId();
    manager.m_Slot = 6;
    ZNSetGribManagerView(&manager);
    int16_t id = -1;
    ASSERT_EQ(m_Registry->FindMessage("MysteryTeleport.End", &id), S_OK);
    VectorIntMessage end(uint16_t(id), XVector3{10.0f, 20.0f, 30.0f}, grib->GetTaskId());
    EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&end)));
    // -65 is the bitwise complement of 64, every bit except that one. The two messages must arrive
    // in this order, once each.
    EXPECT_EQ(grib->m_Overrides, (std::vector<int32_t>{64, -65}));
    // The position is written to the data of slot 6, the slot the manager reports for this task.
    EXPECT_EQ(ZNGetGribData(6)->m_Position.y, 20.0f);
    EXPECT_EQ(manager.m_Played, std::vector<std::string>{std::to_string(grib->GetTaskId()) + " TelepadAppear"});

    // A task that is no Grib, or no task at all.
    InfoLogCapture log;
    // The manager has no slot for these tasks, the second being just one above the real id. The
    // different position would show up in slot 6 if one of them were accepted.
    for (int32_t task : {int32_t(kNoTask), grib->GetTaskId() + 1, 0x7fffffff}) {
        VectorIntMessage other(uint16_t(id), XVector3{1.0f, 1.0f, 1.0f}, task);
        EXPECT_TRUE(ZefSucceeded(MessageRegistrationService::SendMessage(&other)));
    }
    EXPECT_EQ(grib->m_Overrides.size(), 2u);
    EXPECT_EQ(ZNGetGribData(6)->m_Position.y, 20.0f);
    // The manager is a local object, so the global view must let go of it before the test returns.
    ZNSetGribManagerView(nullptr);
}

TEST_F(GameLogicRequestsTest, NoFallDamageMarksEveryGrib)
{
    Send("GameLogic.SetNoFallDamage");
    for (int grib = 0; grib < kGribSlotCount; ++grib)
        EXPECT_NE(ZNGetGribData(grib)->m_Flags & kGribNoFallDamage, 0u) << grib;
}

} // namespace
