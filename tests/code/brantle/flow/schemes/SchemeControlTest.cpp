// The scheme control service on the flow test's scratch world: the stock and user lists, the
// working copy, the editor values and the settings list, with the service started on top.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/flow/schemes/SchemeControlService.h"
#include "code/brantle/flow/schemes/SchemeStoreCheck.h"
#include "code/brantle/flow/schemes/SchemeValues.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Counts the save-game writes a test has caused. The writer is installed as a plain function
// pointer with no context argument, so the count has to live outside the fixture. SetUp zeroes it
// for each test, and the table of list commands zeroes it again for each case.
int gSchemeSaves = 0;
// Takes the place of the save-game writer: it writes nothing and reports success, so the tests can
// check how often a save was asked for without a file.
ZefResult CountSchemeSave()
{
    ++gSchemeSaves;
    return S_OK;
}

// The mission service's list of unlockables: every data value of that name.
class SchemeTestUnlockables : public ZNUnlockableDirectory
{
public:
    // Passes the lookup on to the data values, so a test locks or unlocks an item just by adding a
    // record under the item's name.
    ZefResult FindUnlockable(const char* name, ZefPtr<XDataResource>* resource) override
    {
        return ZNGetDataResource(name, resource);
    }
};

// Builds the data the service works on, then starts the service on it. Tests drive it by
// broadcasting messages through Command and SendText, and read the outcome from the data values,
// the two lists and gSchemeSaves. The messages are handled during the broadcast, so results are
// read on the next line without running an update.
class SchemeControlTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        // The three pointers are borrowed from the data bank's records. They hold only while those
        // records stay in the bank.
        m_Stock = AddRecord<SchemeColective>("DATA.LockedSchemes");
        m_User = AddRecord<SchemeColective>("DATA.Schemes");
        m_Working = AddRecord<SchemeData>("GM.SchemeData");
        AddRecord<SchemeData>("ZND.DefaultSchemeData");
        AddRecord<ZNFE_ListBoxContents>("ZNFE.SchemeList");
        // Every editor value has a number, but not every one has a display text, so the Display
        // name is checked for null before a text value is added for it.
        for (uint32_t i = 0; i < SchemeValues::kEditorValueCount; ++i) {
            AddValue(SchemeValues::kEditorValues[i].Number, int32_t(0));
            if (SchemeValues::kEditorValues[i].Display != nullptr)
                AddValue(SchemeValues::kEditorValues[i].Display, "");
        }
        for (uint32_t i = 0; i < SchemeValues::kWeaponValueCount; ++i)
            AddRecord<WeaponSettingsData>(SchemeValues::kWeaponValues[i].Name);
        // Q.Verdict is the tests' own scratch value: its name is sent as a message's argument,
        // either to receive an answer or to supply a page number.
        for (const char* name :
             {"Q.Perm", "Q.Changed", "Q.EnableWater", "Q.CurrentPage", "Q.Page", "ZND.Previous", "ZND.Next",
              "FE.SchemeTampered", "FE.TrianglePressed", "GS.SchemeChanging", "ZNFE.IsSchemeListRO", "Q.Verdict"})
            AddValue(name, int32_t(0));
        for (const char* name : {"Q.Name", "Q.NameTemp", "Q.PageName", "Q.PageNumber", "FE.RealSchemeName",
                                 "FE.LastSchemeUserSelected", "ZNNET.Value.Scheme", "ZNNET.Display.Scheme"})
            AddValue(name, "");
        // These are the texts behind the names the service shows. A scheme stored as
        // "FETXT.Scheme.Quick", for example, appears as "Quick" in the display values.
        AddValue("FETXT.Yes", "Yes");
        AddValue("FETXT.No", "No");
        AddValue("FETXT.Settings", "Settings");
        AddValue("FE.Tip.UserDefined", "User defined");
        AddValue("FE.Scheme.Standard", "Standard");
        AddValue("FETXT.Scheme.Quick", "Quick");
        AddValue("FETXT.WindMedium", "Medium");
        AddValue("FETXT.Page3", "Page 3");
        // The order matters: tests address the stock schemes by index, 0 for Standard with 30
        // seconds a turn and 1 for Quick with 45. The differing turn times show which scheme was
        // loaded.
        StockScheme("FE.Scheme.Standard", 30000);
        StockScheme("FETXT.Scheme.Quick", 45000);
        // The counter and the writer are in place before the service is added, so a save made
        // during its start would show up in the counts.
        gSchemeSaves = 0;
        ZNSetSaveGameWriter(&CountSchemeSave);
        m_Holder = ZefPtr<SchemeControlService>(
            static_cast<SchemeControlService*>(SchemeControlService::sClass.CreateInstance()));
        // Comes last, because the service's start already goes through the stored schemes and
        // needs the lists and values above.
        ASSERT_NE(m_Tasks->AddTask(m_Holder.Get()), kNoTask);
        m_Service = m_Holder.Get();
    }

    // Removes and releases the task first, then drops the fixture's own reference, so the service
    // is gone before the save writer is taken away and the base fixture shuts down.
    void TearDown() override
    {
        m_Tasks->RemoveAllTasks();
        m_Tasks->ReleaseRemovedTasks();
        m_Holder.Reset();
        ZNSetSaveGameWriter(nullptr);
        FlowTest::TearDown();
    }

    // Adds a new record and hands back the one found under that name in the bank, not the one just
    // created, so tests change the same object the service looks up. The cast on the way out is
    // unchecked, so a name must not already belong to a record of another type.
    template <class Record> Record* AddRecord(const char* name)
    {
        ZefPtr<Record> record(static_cast<Record*>(Record::sClass.CreateInstance()));
        EXPECT_EQ(m_Data->AddResource(XString(name), static_cast<XContainer*>(record.Get()), 0, 0), S_OK) << name;
        XContainer* stored = nullptr;
        EXPECT_EQ(m_Data->GetContainer(XString(name), &stored), S_OK);
        return static_cast<Record*>(stored);
    }

    // Makes a scheme that is in no list yet; the turn time is in milliseconds. Settings not passed
    // in keep the class's defaults.
    static ZefPtr<SchemeData> NewScheme(const std::string& name, int32_t turnTime)
    {
        ZefPtr<SchemeData> scheme(static_cast<SchemeData*>(SchemeData::sClass.CreateInstance()));
        scheme->m_Name = name.c_str();
        scheme->m_TurnTime = turnTime;
        // Tests write straight through weapon records such as m_Bazooka.Get() without a null
        // check, so the settings of every inventory id are asked for once here and the result is
        // dropped.
        for (uint32_t id = 0; id < kInventorySize; ++id)
            scheme->GetWeaponSettings(id);
        return scheme;
    }
    // The raw pointer returned outlives the local reference only because the list holds the
    // scheme. It must not be used after the entry is removed.
    SchemeData* StockScheme(const std::string& name, int32_t turnTime)
    {
        ZefPtr<SchemeData> scheme = NewScheme(name, turnTime);
        scheme->m_Permanent = true;
        EXPECT_EQ(m_Stock->m_Schemes.Append(scheme.Get()), S_OK);
        return scheme.Get();
    }
    // Appends directly, past the service: no name check, no limit and no save. Tests can therefore
    // build lists the commands would refuse, such as two schemes of one name or more than sixteen
    // entries.
    SchemeData* UserScheme(const std::string& name, int32_t turnTime = 20000)
    {
        ZefPtr<SchemeData> scheme = NewScheme(name, turnTime);
        EXPECT_EQ(m_User->m_Schemes.Append(scheme.Get()), S_OK);
        return scheme.Get();
    }

    static std::string Text(const char* name) { return SchemeValues::Text(name); }
    static int32_t Number(const char* name) { return SchemeValues::Number(name); }
    // Sends the message the menus' action strings describe: "ZNMsg.Scheme^Wins^+" in a list row
    // corresponds to Command("Wins", "+").
    void Command(const char* command, const char* argument)
    {
        MessageNameHandle handle("ZNMsg.Scheme");
        EXPECT_TRUE(ZNBroadcastMessage<TwoTextMessage>(handle, command, argument));
    }
    // The message carries only the text's address as a number, so the text has to stay alive until
    // the broadcast has returned.
    void SendText(const char* name, const char* text)
    {
        MessageNameHandle handle(name);
        EXPECT_TRUE(ZNBroadcastMessage<PointerMessage>(handle, reinterpret_cast<uintptr_t>(text))) << name;
    }
    // Only for names from kWeaponValues: the cast is unchecked and the callers dereference the
    // result at once.
    WeaponSettingsData* WeaponValue(const char* name)
    {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer(name, &record), S_OK);
        return static_cast<WeaponSettingsData*>(record);
    }

    SchemeColective* m_Stock = nullptr;
    SchemeColective* m_User = nullptr;
    SchemeData* m_Working = nullptr;
    // Borrowed from m_Holder, whose reference keeps the service alive even after a test or
    // TearDown removes the task.
    SchemeControlService* m_Service = nullptr;
    ZefPtr<SchemeControlService> m_Holder;
};

// Loading first puts the stock scheme itself within its rules and then copies it: the rope's ammo
// of 10 becomes -1, unlimited, both in the stock list and in the working copy.
TEST_F(SchemeControlTest, LoadingAStockSchemeFillsTheWorkingCopyAndTheEditorValues)
{
    m_Stock->m_Schemes[1]->m_NinjaRope.Get()->m_Ammo = 10;
    m_Stock->m_Schemes[1]->m_WindMaxStrength = 5;
    SendText("FE.LoadScheme", "FETXT.Scheme.Quick");
    EXPECT_EQ(m_Working->m_TurnTime, 45000);
    EXPECT_EQ(m_Working->m_NinjaRope.Get()->m_Ammo, -1);
    EXPECT_EQ(m_Stock->m_Schemes[1]->m_NinjaRope.Get()->m_Ammo, -1);
    // The working copy's weapon records are its own.
    EXPECT_NE(m_Working->m_Bazooka.Get(), m_Stock->m_Schemes[1]->m_Bazooka.Get());
    // The number value keeps milliseconds while its display text shows seconds, so 45000 reads
    // "45".
    EXPECT_EQ(Number("Q.TTime"), 45000);
    EXPECT_EQ(Text("QQ.TTime"), "45");
    EXPECT_EQ(Text("QQ.RTime"), "30:00");
    EXPECT_EQ(Text("QQ.Wind"), "Medium");
    EXPECT_EQ(Text("QQ.MFactory"), "Yes");
    EXPECT_EQ(Number("Q.Perm"), 1);
    // The last choice is remembered by the text value's name, which can be looked up again, while
    // the display value gets the resolved text.
    EXPECT_EQ(Text("FE.LastSchemeUserSelected"), "FETXT.Scheme.Quick");
    EXPECT_EQ(Text("ZNNET.Display.Scheme"), "Quick");
    EXPECT_EQ(WeaponValue("Q.Rope")->m_Ammo, -1);
}

TEST_F(SchemeControlTest, TheLastChoiceFallsBackToTheStandardSchemeWhenItIsGone)
{
    SchemeValues::SetText("FE.LastSchemeUserSelected", "Deleted one");
    // The argument is the name of a value, not of a scheme. The service reads "Deleted one" from
    // it, finds no such scheme, loads the standard one and overwrites the remembered choice.
    SendText("FE.LoadScheme", "FE.LastSchemeUserSelected");
    EXPECT_EQ(m_Working->m_TurnTime, 30000);
    EXPECT_EQ(Text("FE.LastSchemeUserSelected"), "FE.Scheme.Standard");
}

TEST_F(SchemeControlTest, EditingAStockSchemeRenamesTheWorkingCopyOnce)
{
    SendText("FE.LoadScheme", "FE.Scheme.Standard");
    SchemeValues::SetNumber("Q.Wins", 5);
    SendText("FE.UpdateScheme", "");
    EXPECT_EQ(Text("Q.Name"), "* Standard *");
    EXPECT_EQ(Number("FE.SchemeTampered"), 1);
    // A second update must leave the name alone; wrapping it again would give a name with two
    // pairs of stars.
    SendText("FE.UpdateScheme", "");
    EXPECT_EQ(std::string(m_Working->m_Name.c_str()), "* Standard *");
    EXPECT_EQ(m_Working->m_Wins, 5);
    // The argument "Full" makes the scheme a user-defined one: the starred name is replaced and
    // the tampered flag goes back to 0.
    SendText("FE.UpdateScheme", "Full");
    EXPECT_EQ(Text("Q.Name"), "User defined");
    EXPECT_EQ(Number("FE.SchemeTampered"), 0);
    // Artillery mode takes the flight drink away whatever its editor value holds.
    SchemeValues::SetNumber("Q.ArtMode", 1);
    WeaponValue("Q.RBull")->m_Ammo = 3;
    SendText("FE.UpdateScheme", "");
    EXPECT_EQ(m_Working->m_Redbull.Get()->m_Ammo, 0);
    // Editor values out of every range reach the match only within them.
    SchemeValues::SetNumber("Q.Wins", 1000000);
    SchemeValues::SetNumber("Q.TTime", -5);
    // Values are held to the nearest end of their range on the way into the working copy: 1000000
    // wins become 9, and a turn of -5 becomes 15000.
    SendText("FE.UpdateScheme", "");
    EXPECT_EQ(m_Working->m_Wins, 9);
    EXPECT_EQ(m_Working->m_TurnTime, 15000);
}

// Follows the save count through a scheme's life: storing it, saving a change and deleting it each
// add one, while the refused requests in between add none.
TEST_F(SchemeControlTest, CreatingSavingAndDeletingUserSchemesWritesTheSaveGame)
{
    SendText("FE.LoadScheme", "FE.Scheme.Standard");
    SendText("FE.SaveScheme", "");
    EXPECT_EQ(m_User->m_Schemes.GetCount(), 0u); // a stock scheme is never saved
    Command("CreateNew", "FE.Scheme.Standard");
    SchemeValues::SetText("Q.Name", "Mine");
    Command("CheckForNew", "");
    ASSERT_EQ(m_User->m_Schemes.GetCount(), 1u);
    EXPECT_EQ(std::string(m_User->m_Schemes[0]->m_Name.c_str()), "Mine");
    EXPECT_FALSE(m_User->m_Schemes[0]->m_Permanent);
    EXPECT_EQ(m_User->m_Schemes[0]->m_SkipGo.Get()->m_Ammo, -1);
    EXPECT_EQ(gSchemeSaves, 1);
    // A second create of the same name is refused.
    SendText("FE.CreateScheme", "");
    EXPECT_EQ(m_User->m_Schemes.GetCount(), 1u);
    SchemeValues::SetNumber("Q.Wins", 7);
    SendText("FE.UpdateScheme", "");
    SendText("FE.SaveScheme", "");
    EXPECT_EQ(m_User->m_Schemes[0]->m_Wins, 7);
    EXPECT_EQ(gSchemeSaves, 2);
    Command("Delete", "Mine");
    // The list and the count are checked only after both commands, the pair a player's deletion
    // sends.
    Command("Remove", "");
    EXPECT_EQ(m_User->m_Schemes.GetCount(), 0u);
    EXPECT_EQ(gSchemeSaves, 3);
}

// The menus' own action strings, in the order a player sends them: a new scheme from a stock
// base, named at its first save, changed again later and deleted; the stock base stays as it was.
TEST_F(SchemeControlTest, TheMenusPathCreatesNamesChangesAndDeletesAScheme)
{
    // Notes the three messages in the order they arrive; m_Texts runs parallel to m_Heard, so
    // index 1 in both is the pop-up.
    MessageNoter* heard = Noter({"ZNMsg.CreatePopUp", "FE.ChangeMenu", "FE.PreviousMenu"});
    const int32_t stockWins = m_Stock->m_Schemes[0]->m_Wins;
    Command("CreateNew", "FE.Scheme.Standard");
    Command("SetUpPage", "");
    EXPECT_EQ(Text("Q.Name"), "");
    EXPECT_EQ(Number("Q.Perm"), 0);
    Command("Wins", "+");
    // Read back instead of written as a constant, because the stock scheme's number of wins comes
    // from the class's default.
    const int32_t wins = Number("Q.Wins");
    // Leaving asks the name first: nothing is stored yet.
    Command("CheckForNew", "");
    EXPECT_EQ(m_User->m_Schemes.GetCount(), 0u);
    EXPECT_EQ(gSchemeSaves, 0);
    EXPECT_EQ(Text("Q.NameTemp"), "Settings 1");
    SendText("FE.CheckSchemeName", "Q.Verdict");
    EXPECT_EQ(Number("Q.Verdict"), 0);
    // Does what the player does in the name pop-up: accepts the proposed "Settings 1". With Q.Name
    // filled, the second CheckForNew stores the scheme.
    SchemeValues::SetText("Q.Name", Text("Q.NameTemp"));
    Command("CheckForNew", "");
    ASSERT_EQ(m_User->m_Schemes.GetCount(), 1u);
    EXPECT_EQ(std::string(m_User->m_Schemes[0]->m_Name.c_str()), "Settings 1");
    EXPECT_FALSE(m_User->m_Schemes[0]->m_Permanent);
    EXPECT_EQ(m_User->m_Schemes[0]->m_Wins, wins);
    EXPECT_EQ(gSchemeSaves, 1);
    EXPECT_EQ(m_Stock->m_Schemes[0]->m_Wins, stockWins);
    EXPECT_TRUE(m_Stock->m_Schemes[0]->m_Permanent);
    // The pop-up lies between the two menu messages: the step back to the previous menu comes only
    // once the scheme has its name.
    const std::vector<std::string> expected = {"FE.ChangeMenu", "ZNMsg.CreatePopUp", "FE.PreviousMenu"};
    EXPECT_EQ(heard->m_Heard, expected);
    EXPECT_EQ(heard->m_Texts[1], "ZNFEP.NewSchemeName");

    // Chosen again later from the player's list, changed and saved in place.
    SendText("FE.LoadScheme", "FETXT.Scheme.Quick");
    SendText("FE.LoadScheme", "Settings 1");
    EXPECT_EQ(Number("Q.Wins"), wins);
    EXPECT_EQ(Number("Q.Perm"), 0);
    EXPECT_EQ(Text("ZNNET.Value.Scheme"), "Settings 1");
    Command("Wins", "+");
    Command("CheckForNew", "");
    ASSERT_EQ(m_User->m_Schemes.GetCount(), 1u);
    // The scheme already has a name, so CheckForNew overwrites its entry: still one scheme, but
    // with the new number of wins and one more save.
    EXPECT_EQ(m_User->m_Schemes[0]->m_Wins, Number("Q.Wins"));
    EXPECT_NE(m_User->m_Schemes[0]->m_Wins, wins);
    EXPECT_EQ(gSchemeSaves, 2);

    Command("Delete", "Settings 1");
    Command("Remove", "");
    EXPECT_EQ(m_User->m_Schemes.GetCount(), 0u);
    EXPECT_EQ(gSchemeSaves, 3);
}

// What the list commands refuse: each case starts from an empty user list and a working copy of
// its own; the counts and names of both lists and the save-game writes tell the outcome.
TEST_F(SchemeControlTest, TheListCommandsRefuseDuplicatesFullListsAndLockedSchemes)
{
    // The cases come in telling pairs. With "Mine" in the list, creating "Mine" is refused while
    // saving "Mine" overwrites it. Deleting a stock or unknown name removes nothing yet still
    // writes the save, whereas a locked record or an empty name writes none.
    struct Case
    {
        const char* What;
        std::vector<std::string> Users; // "!" in front: kept from deletion; "" an empty entry
        // Goes into both the working copy and Q.Name, so the commands find the same name in either
        // place.
        const char* WorkingName;
        bool WorkingLocked;
        const char* Message;
        // Counts the list's entries with the empty ones: {"", "Mine", ""} has two left after
        // "Mine" is deleted.
        uint32_t UsersAfter;
        int Saves;
    } const cases[] = {
        {"duplicate name", {"Mine"}, "Mine", false, "FE.CreateScheme", 1, 0},
        {"no room", std::vector<std::string>(16, "S"), "New", false, "FE.CreateScheme", 16, 0},
        {"no room on save", std::vector<std::string>(16, "S"), "New", false, "FE.SaveScheme", 16, 0},
        {"stock working copy", {}, "FE.Scheme.Standard", true, "FE.SaveScheme", 0, 0},
        {"new name", {"Mine"}, "Yours", false, "FE.SaveScheme", 2, 1},
        {"overwrite", {"Mine"}, "Mine", false, "FE.SaveScheme", 1, 1},
        {"locked record", {"!Locked"}, "Locked", false, "FE.DeleteScheme", 1, 0},
        {"stock name", {"Mine"}, "FE.Scheme.Standard", true, "FE.DeleteScheme", 1, 1},
        {"unknown name", {"Mine"}, "Nobody", false, "FE.DeleteScheme", 1, 1},
        {"no name", {"Mine"}, "", false, "FE.DeleteScheme", 1, 0},
        {"empty entries", {"", "Mine", ""}, "Mine", false, "FE.DeleteScheme", 2, 1},
        {"empty entries on save", {"", "Mine"}, "Mine", false, "FE.SaveScheme", 2, 1},
    };
    for (const Case& c : cases) {
        // The fixture lives for the whole table, so what the previous case left has to be removed
        // first.
        ASSERT_EQ(m_User->m_Schemes.Remove(0, m_User->m_Schemes.GetCount()), S_OK);
        for (size_t i = 0; i < c.Users.size(); ++i) {
            const std::string& user = c.Users[i];
            if (user.empty()) {
                ASSERT_EQ(m_User->m_Schemes.Append(nullptr), S_OK);
                continue;
            }
            // The empty string was dealt with above, so there is a first character to look at. The
            // mark is cut from the name: "!Locked" becomes a permanent scheme called "Locked".
            const bool locked = user[0] == '!';
            // Names of a full list made distinct.
            const std::string name = (locked ? user.substr(1) : user) + (c.Users.size() > 3 ? std::to_string(i) : "");
            UserScheme(name)->m_Permanent = locked;
        }
        m_Working->m_Name = c.WorkingName;
        m_Working->m_Permanent = c.WorkingLocked;
        SchemeValues::SetText("Q.Name", c.WorkingName);
        // Zeroed only after the lists are built, so the count covers the one message under test.
        gSchemeSaves = 0;
        SendText(c.Message, "");
        EXPECT_EQ(m_User->m_Schemes.GetCount(), c.UsersAfter) << c.What;
        EXPECT_EQ(gSchemeSaves, c.Saves) << c.What;
        EXPECT_EQ(m_Stock->m_Schemes.GetCount(), 2u) << c.What;
        EXPECT_TRUE(m_Stock->m_Schemes[0]->m_Permanent) << c.What;
    }
}

TEST_F(SchemeControlTest, RoomAndNamesFollowTheUserList)
{
    // Fifteen schemes, S0 to S14, leave one place free; S15 takes it, and the answer turns from 1
    // to 0.
    for (int i = 0; i < 15; ++i)
        UserScheme("S" + std::to_string(i));
    SendText("FE.RoomForScheme", "Q.Verdict");
    EXPECT_EQ(Number("Q.Verdict"), 1);
    UserScheme("S15");
    SendText("FE.RoomForScheme", "Q.Verdict");
    EXPECT_EQ(Number("Q.Verdict"), 0);
    // A full list takes no more, even when nothing asked first.
    SchemeValues::SetText("Q.Name", "One too many");
    SendText("FE.CreateScheme", "");
    EXPECT_EQ(m_User->m_Schemes.GetCount(), 16u);

    ASSERT_EQ(m_User->m_Schemes.Remove(0, m_User->m_Schemes.GetCount()), S_OK);
    UserScheme("Settings 1");
    UserScheme("Settings 3");
    // "Find New" is a request, not the name of a value to answer in. With 1 and 3 taken, the first
    // free number is 2, and the proposal lands in Q.NameTemp.
    SendText("FE.CheckSchemeName", "Find New");
    EXPECT_EQ(Text("Q.NameTemp"), "Settings 2");
    // Declared before the table because the table keeps a pointer to its characters.
    const std::string tooLong(65, 'x');
    struct Case
    {
        const char* Name;
        // 1 when the name is refused, 0 when it can be used. Both a stock scheme's shown text and
        // its value name are refused. The comparison minds upper and lower case, so "settings 1"
        // passes beside "Settings 1".
        int32_t Refused;
    } const cases[] = {
        {"Standard", 1}, {"FE.Scheme.Standard", 1}, {"Settings 1", 1},    {"settings 1", 0}, {"*mine", 1}, {" mine", 1},
        {"", 1},         {"User defined", 1},       {tooLong.c_str(), 1}, {"Fine", 0},       {"a^b", 1},   {"a$b", 1},
        {"tab\there", 1}};
    for (const Case& c : cases) {
        SchemeValues::SetText("Q.NameTemp", c.Name);
        SendText("FE.CheckSchemeName", "Q.Verdict");
        EXPECT_EQ(Number("Q.Verdict"), c.Refused) << c.Name;
    }
}

TEST_F(SchemeControlTest, EditorCommandsStepThroughTheirValues)
{
    // Each case is one step from Before to After. Most wrap at an end, as wins go from 9 to 1; a
    // value lying between the steps is brought back onto one, as 47 goes to 50 and 12345 to 30000.
    struct Case
    {
        const char* Command;
        const char* Argument;
        const char* Value;
        int32_t Before;
        int32_t After;
    } const cases[] = {
        {"Wins", "+", "Q.Wins", 9, 1},          {"Wins", "-", "Q.Wins", 1, 9},
        {"Turn", "+", "Q.TTime", 90000, 15000}, {"Turn", "-", "Q.TTime", 12345, 30000},
        {"RopeR", "-", "Q.RRet", 0, 1000},      {"RopeR", "-", "Q.RRet", 1000, 5000},
        {"LandR", "-", "Q.LRet", 0, 10000},     {"MFuse", "+", "Q.MFuse", 5, -1},
        {"Wind", "+", "Q.Wind", 10, 0},         {"RCChance", "+", "Q.RCChance", 47, 50},
        {"HHealth", "-", "Q.HCrate", 25, 100},  {"GribHealth", "+", "Q.WHealth", 200, 50},
        {"Fall", "", "Q.Fall", 7, 0},           {"Objects", "-", "Q.Obj", 0, 3},
    };
    for (const Case& c : cases) {
        SchemeValues::SetNumber(c.Value, c.Before);
        Command(c.Command, c.Argument);
        EXPECT_EQ(Number(c.Value), c.After) << c.Command << c.Argument << " from " << c.Before;
    }
    // Left by the RopeR case that stepped to 5000: the display text was refreshed along with the
    // number.
    EXPECT_EQ(Text("QQ.RRet"), "5");
    // Round time and sudden death depend on each other.
    SchemeValues::SetNumber("Q.SDeath", 0);
    SchemeValues::SetNumber("Q.RTime", 1800000);
    // One step past the longest round of 1800000 gives 0, which means no round time.
    Command("Round", "+");
    EXPECT_EQ(Number("Q.RTime"), 0);
    SchemeValues::SetNumber("Q.SDeath", 1);
    Command("Death", "+");
    EXPECT_EQ(Number("Q.SDeath"), 0); // no round time: no game over
    SchemeValues::SetNumber("Q.RTime", 600000);
    SchemeValues::SetNumber("Q.SDeath", 1);
    // The same step from 1 as before, but with a round time set it reaches 2, and the water
    // setting becomes available.
    Command("Death", "+");
    EXPECT_EQ(Number("Q.SDeath"), 2);
    EXPECT_EQ(Number("Q.EnableWater"), 1);
    Command("Round", "+");
    SchemeValues::SetNumber("Q.Water", 0);
    SchemeValues::SetNumber("Q.SDeath", 0);
    Command("Death", "+");
    EXPECT_EQ(Number("Q.Water"), 1);
    // Every command but an empty one refreshes the changed flag.
    SchemeValues::SetNumber("Q.Changed", 5);
    // The flag holds 5, a value the service does not set here, so it shows whether the command
    // touched it: the empty command leaves 5, while an unknown one still sets 1.
    Command("", "+");
    EXPECT_EQ(Number("Q.Changed"), 5);
    Command("NoSuchCommand", "+");
    EXPECT_EQ(Number("Q.Changed"), 1);
}

TEST_F(SchemeControlTest, CrateChancesAndWeaponSettingsStayInTheirRanges)
{
    SchemeValues::SetNumber("Q.WChance", 40);
    SchemeValues::SetNumber("Q.UChance", 20);
    SchemeValues::SetNumber("Q.MChance", 30);
    SchemeValues::SetNumber("Q.HChance", 10);
    // The four chances add up to 100. Raising the weapon crates from 40 to 50 would make 110, so
    // the ten is taken from Q.MChance, which drops from 30 to 20.
    Command("WChance", "+");
    EXPECT_EQ(Number("Q.WChance"), 50);
    EXPECT_EQ(Number("Q.MChance"), 20);
    EXPECT_EQ(Number("Q.UChance"), 20);
    EXPECT_EQ(Number("Q.HChance"), 10);
    // The lowest 32-bit number, written as a subtraction because 2147483648 does not fit an int
    // literal. A step down from it has to end at 0 and not overflow.
    SchemeValues::SetNumber("Q.HChance", -2147483647 - 1);
    Command("HChance", "-");
    EXPECT_EQ(Number("Q.HChance"), 0);

    WeaponValue("Q.Baz")->m_Ammo = 8;
    Command("+Weapon", "Q.Baz");
    // Unlimited, -1, follows the highest count of 8, and the step back returns to 8.
    EXPECT_EQ(WeaponValue("Q.Baz")->m_Ammo, -1);
    Command("-Weapon", "Q.Baz");
    EXPECT_EQ(WeaponValue("Q.Baz")->m_Ammo, 8);
    // Q.Page selects what the weapon commands change: 0 the ammo, 1 the crate chance.
    SchemeValues::SetNumber("Q.Page", 1);
    Command("-Weapon", "Q.Baz");
    EXPECT_EQ(WeaponValue("Q.Baz")->m_Crate, 100);
    // A name that is no weapon value changes nothing.
    Command("+Weapon", "Q.Wins");
    Command("+Weapon", "");
}

TEST_F(SchemeControlTest, ASavedListIsPutInOrderWhenTheServiceStarts)
{
    // The first "Wild" keeps its place and its object, so this pointer can still be read after the
    // check. Each field is set outside its range to see it pulled back.
    SchemeData* wild = UserScheme("Wild");
    wild->m_Wins = -4;
    wild->m_RoundTime = 2147483647;
    wild->m_Permanent = true;
    wild->m_Bazooka.Get()->m_Ammo = 5000;
    UserScheme("Wild");
    UserScheme("");
    UserScheme("Load$me");
    for (int i = 0; i < 20; ++i)
        UserScheme("More " + std::to_string(i));
    // Called directly because the service started in SetUp, when the list was still empty. It
    // returns true when it changed something; the second call returns false, so a list once in
    // order is left alone.
    EXPECT_TRUE(CheckStoredSchemes());
    ASSERT_EQ(m_User->m_Schemes.GetCount(), SchemeControlService::kMaxUserSchemes);
    EXPECT_EQ(wild->m_Wins, 1);
    EXPECT_EQ(wild->m_RoundTime, 1800000);
    EXPECT_FALSE(wild->m_Permanent);
    EXPECT_EQ(wild->m_Bazooka.Get()->m_Ammo, 8);
    // The second "Wild", the empty name and the one with '$' get the free numbers in list order.
    EXPECT_EQ(std::string(m_User->m_Schemes[1]->m_Name.c_str()), "Settings 1");
    EXPECT_EQ(std::string(m_User->m_Schemes[2]->m_Name.c_str()), "Settings 2");
    EXPECT_EQ(std::string(m_User->m_Schemes[3]->m_Name.c_str()), "Settings 3");
    EXPECT_FALSE(CheckStoredSchemes());
}

// A save game from before the player kept schemes has no list of them: the service's start makes
// an empty one in the save's section, and the player's first scheme is kept.
TEST_F(SchemeControlTest, ASaveWithoutTheOwnListGetsOneAndTheFirstNewSchemeIsKept)
{
    // The record is about to be deleted and the pointer would dangle, so UserScheme cannot be used
    // in this test.
    m_User = nullptr;
    ASSERT_EQ(m_Data->DeleteResource(XString("DATA.Schemes")), S_OK);
    // Without the list nothing can be made.
    Command("CreateNew", "FE.Scheme.Standard");
    SchemeValues::SetText("Q.Name", "Lost");
    Command("CheckForNew", "");
    EXPECT_EQ(gSchemeSaves, 0);
    EXPECT_TRUE(CheckStoredSchemes()); // as the service's start runs it
    {
        ZefPtr<XDataResource> list;
        ASSERT_EQ(ZNGetDataResource("DATA.Schemes", &list), S_OK);
        // The section decides where the record belongs: only in the save game's section is the new
        // list kept with the player's save.
        EXPECT_EQ(list->GetSection(), kDB_SaveGame);
    }
    EXPECT_FALSE(CheckStoredSchemes());

    Command("CreateNew", "FE.Scheme.Standard");
    SchemeValues::SetText("Q.Name", "Mine");
    Command("CheckForNew", "");
    SchemeColective* made = SchemeValues::FindList("DATA.Schemes");
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->m_Schemes.GetCount(), 1u);
    EXPECT_EQ(std::string(made->m_Schemes[0]->m_Name.c_str()), "Mine");
    EXPECT_EQ(gSchemeSaves, 1);
}

TEST_F(SchemeControlTest, SettingsPagesListTheirRows)
{
    SchemeValues::SetNumber("Q.CurrentPage", 0);
    // Pages are numbered 0 to 5, and stepping back from the first wraps to the last.
    Command("Page", "-");
    EXPECT_EQ(Number("Q.CurrentPage"), 5);
    XContainer* record = nullptr;
    ASSERT_EQ(ZNGetDataContainer("ZNFE.SchemeList", &record), S_OK);
    auto* list = static_cast<ZNFE_ListBoxContents*>(record);
    // Title, header, spacer and seven utilities (the flight drink while artillery mode is off).
    EXPECT_EQ(list->m_Rows.GetCount(), 10u);
    EXPECT_EQ(Number("ZND.Next"), 0);
    SchemeValues::SetNumber("Q.ArtMode", 1);
    Command("ShowPage", "Q.CurrentPage");
    EXPECT_EQ(list->m_Rows.GetCount(), 9u);
    SchemeValues::SetNumber("Q.CurrentPage", 1);
    Command("Page", "+");
    // The value counts from 0 and the text from 1: page 1 stepped on is page 2, shown as "Page
    // 3/6".
    EXPECT_EQ(Text("Q.PageNumber"), "Page 3/6");
    SchemeValues::SetNumber("Q.CurrentPage", 0);
    Command("ShowPage", "Q.CurrentPage");
    ASSERT_EQ(list->m_Rows.GetCount(), 12u);
    // Row 0 is the title, so the number of wins is the first row that can be clicked.
    const ZNFE_ListBoxRows* wins = list->m_Rows[1];
    ASSERT_EQ(wins->m_Messages_Right.GetCount(), 1u);
    EXPECT_EQ(std::string(wins->m_Messages_Right[0].c_str()), "ZNMsg.Scheme^Wins^+");
    // A page number from a value out of range shows a page that exists.
    SchemeValues::SetNumber("Q.Verdict", 99);
    Command("ShowPage", "Q.Verdict");
    // 99 is brought down to a page with no next one.
    EXPECT_EQ(Number("ZND.Next"), 0);
}

TEST_F(SchemeControlTest, EveryPagesRowsKeepTheirFramesInsideTheList)
{
    // The cells of a row fill the list's width; a frame widened past them would stick out.
    for (int32_t page = 0; page <= 5; ++page) {
        SchemeValues::SetNumber("Q.Verdict", page);
        Command("ShowPage", "Q.Verdict");
        XContainer* record = nullptr;
        ASSERT_EQ(ZNGetDataContainer("ZNFE.SchemeList", &record), S_OK);
        const auto* list = static_cast<const ZNFE_ListBoxContents*>(record);
        // With an empty list the loop below would check nothing and the test would still pass.
        ASSERT_GT(list->m_Rows.GetCount(), 0u);
        for (uint32_t i = 0; i < list->m_Rows.GetCount(); ++i)
            EXPECT_EQ(list->m_Rows[i]->m_BorderWidthAdjust, 0.0f) << "page " << page << " row " << i;
    }
}

TEST_F(SchemeControlTest, AWeaponTheStoryStillLocksCannotBeChanged)
{
    AddRecord<ZNFE_UnlockableItem>("Lock.Weapon.SniperRifle"); // hidden: locked
    AddRecord<ZNFE_UnlockableItem>("Lock.Weapon.RidoViriVavoziv")->m_State = kUS_Unlocked;
    SchemeTestUnlockables unlockables;
    ZNSetUnlockableDirectory(&unlockables);
    SchemeValues::SetNumber("Q.Verdict", 4);
    Command("ShowPage", "Q.Verdict");
    // The directory was set to a local object, so it is taken away before that object ends, and
    // ahead of the ASSERT lines, which can leave the test early.
    ZNSetUnlockableDirectory(nullptr);
    XContainer* record = nullptr;
    ASSERT_EQ(ZNGetDataContainer("ZNFE.SchemeList", &record), S_OK);
    auto* list = static_cast<ZNFE_ListBoxContents*>(record);
    ASSERT_EQ(list->m_Rows.GetCount(), 11u);
    // Title, header and spacer, then the weapons: the sniper rifle sixth, the next one seventh.
    const ZNFE_ListBoxRows* rifle = list->m_Rows[8];
    EXPECT_EQ(std::string(rifle->m_Enable.c_str()), "false");
    EXPECT_EQ(rifle->m_Messages_Right.GetCount(), 0u);
    ASSERT_EQ(rifle->m_Columns.GetCount(), 3u);
    EXPECT_EQ(std::string(static_cast<const ZNFE_StringColumns*>(rifle->m_Columns[2])->m_Text.c_str()), "???  ");
    EXPECT_EQ(list->m_Rows[9]->m_Messages_Right.GetCount(), 1u);
}

// The text export: every scheme loaded in turn and written as one line of letters, stock
// schemes first; the file is compared byte for byte with the one kept beside this test.
TEST_F(SchemeControlTest, ExportWritesEverySchemeAsItsLineOfLetters)
{
    SchemeData* mine = UserScheme("Mine", 20000);
    mine->m_GribHealth = 150;
    mine->m_RoundTime = 600000;
    mine->m_TurnTime = 45000;
    mine->m_Bazooka.Get()->m_Ammo = -1;
    mine->m_Bazooka.Get()->m_Crate = 10;
    mine->m_Grenade.Get()->m_Ammo = 2;
    mine->m_Grenade.Get()->m_Delay = 1;
    mine->m_Sheep.Get()->m_Ammo = 8;      // the editor allows it: one step on from seven
    mine->m_Shotgun.Get()->m_Ammo = 1000; // from a broken save: held to eight
    // The next load request sees this flag, clears it and runs the export. The export itself
    // passes every scheme through the working copy, so the requested scheme has to be loaded after
    // it.
    GetAppData()->ExportSchemes = true;
    SendText("FE.LoadScheme", "FETXT.Scheme.Quick");
    EXPECT_FALSE(GetAppData()->ExportSchemes); // once
    // The load that asked goes on with its own scheme.
    EXPECT_EQ(m_Working->m_TurnTime, 45000);
    EXPECT_EQ(Text("FE.RealSchemeName"), "FETXT.Scheme.Quick");
    const std::string written = ReadFile("user/Schemes Ascii Data.txt");
    std::string fixture;
    {
        // Read in binary so that the line ends stay as they are for the byte comparison.
        std::ifstream in(ZEF_SOURCE_DIR "/tests/code/brantle/flow/schemes/SchemesAsciiData.txt", std::ios::binary);
        fixture.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A file that cannot be opened leaves the text empty; this reports that plainly instead of as
    // a mismatch.
    ASSERT_FALSE(fixture.empty());
    EXPECT_EQ(written, fixture);
    // The user scheme's line: kind 'D', its name, then health 150, an hour's tenth, 45 seconds.
    const size_t at = written.find("\r\nDEMine");
    ASSERT_NE(at, std::string::npos);
    // The search found the line break before the scheme, so two characters are skipped at the
    // front and the search for the closing break starts behind them.
    const std::string line = written.substr(at + 2, written.find("\r\n", at + 2) - at - 2);
    // A line is 112 letters plus the name, and "Mine" adds four. The second letter gives the
    // name's length counted from 'A' as 0: 'E' for four, 'S' for the eighteen of
    // "FE.Scheme.Standard".
    EXPECT_EQ(line.size(), 112u + 4u);
    EXPECT_EQ(line.substr(6, 3), "DKn");
    // Six letters of kind, length and name, then 28 of settings; after that each weapon takes two
    // letters, so weapon n starts at 34 + 2 * n.
    const size_t weapons = 6 + 28;
    EXPECT_EQ(line.substr(weapons + 2 * 3, 2), "!K"); // the bazooka: unlimited, crate chance 10
    EXPECT_EQ(line.substr(weapons + 2 * 13, 1), "="); // the grenade: two rounds, a turn's delay
    EXPECT_EQ(line.substr(weapons + 2 * 23, 1), "x"); // the sheep: eight rounds
    EXPECT_EQ(line.substr(weapons + 2 * 24, 1), "x"); // the shotgun, held to eight
    // A stock scheme carries its text-value name and kind 'A'.
    EXPECT_NE(written.find("\r\nASFE.Scheme.Standard"), std::string::npos);
}

TEST_F(SchemeControlTest, ExportWithoutUserSchemesEndsWithTheirHeader)
{
    ASSERT_TRUE(m_Service->ExportSchemes());
    const std::string written = ReadFile("user/Schemes Ascii Data.txt");
    const std::string ending = " \r\n \r\nUser schemes\r\n------------\r\n \r\n";
    // The sizes are unsigned, so a shorter text would make the subtraction below wrap round.
    ASSERT_GE(written.size(), ending.size());
    EXPECT_EQ(written.substr(written.size() - ending.size()), ending);
    EXPECT_EQ(written.substr(0, 23), "Brantle Ascii Schemes\r\n");
    // A stock scheme whose name the player changed (tampered) is kind 'B'; the working copy
    // of the user-defined text is kind 'C' without a name; a user scheme is 'D'.
    SendText("FE.LoadScheme", "FE.Scheme.Standard");
    SchemeValues::SetNumber("FE.SchemeTampered", 1);
    // EncodeScheme works from the current data values, so setting the name and the tampered flag
    // is enough to change the kind without another load.
    EXPECT_EQ(SchemeControlService::EncodeScheme().substr(0, 2), "BS");
    SchemeValues::SetNumber("FE.SchemeTampered", 0);
    SchemeValues::SetText("FE.RealSchemeName", "FE.Tip.UserDefined");
    // One less than the 112 of a line with an empty name, because the length letter goes as well
    // as the name.
    EXPECT_EQ(SchemeControlService::EncodeScheme().size(), 111u);
    EXPECT_EQ(SchemeControlService::EncodeScheme()[0], 'C');
    // A name with a line break stays on its line.
    SchemeValues::SetText("FE.RealSchemeName", "a\r\nb");
    // Carriage return and line feed each become '?', so the name still has four characters and the
    // length letter stays 'E'.
    EXPECT_EQ(SchemeControlService::EncodeScheme().substr(0, 6), "AEa??b");
}

TEST_F(SchemeControlTest, ExportOfTheStockSchemesMatchesTheirFixture)
{
    // The game's own stock list, from the default save the game ships.
    std::string bank;
    {
        std::ifstream in(ZEF_SOURCE_DIR "/Data/Tweak/DefSave.xml", std::ios::binary);
        bank.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(bank.empty());
    // The shipped file is copied into the test's own data folder, where the loader resolves the
    // relative path.
    WriteFile("Tweak/DefSave.xml", bank);
    ASSERT_EQ(ZNLoadDataBank("Tweak/DefSave.xml", 0, kADR_XmlFormat), S_OK);
    // Looked up again by name, since m_Stock was taken before the bank was loaded. More than two
    // schemes show that the shipped list, not the two from SetUp, is being exported.
    SchemeColective* stock = SchemeValues::FindList("DATA.LockedSchemes");
    ASSERT_NE(stock, nullptr);
    ASSERT_GT(stock->m_Schemes.GetCount(), 2u);
    ASSERT_TRUE(m_Service->ExportSchemes());
    const std::string written = ReadFile("user/Schemes Ascii Data.txt");
    std::string fixture;
    {
        std::ifstream in(ZEF_SOURCE_DIR "/tests/code/brantle/flow/schemes/StockSchemesAsciiData.txt", std::ios::binary);
        fixture.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(written, fixture);
}

} // namespace
