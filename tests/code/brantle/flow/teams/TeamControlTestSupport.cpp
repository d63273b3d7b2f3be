/*
 * Builds the world the team tests run in and gives them short ways to store teams, read and write
 * data values and send text messages. SetUp fills the scratch data with records and values and
 * starts the service last; TearDown stops the service before the scratch world goes. Tests then
 * act through messages or m_Service and look at the results in the data values or in m_Barracks.
 * The helpers report a failed access as a test failure under the value's name, and the test
 * carries on.
 */
#include "tests/code/brantle/flow/teams/TeamControlTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/SoundBankData.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"

// The base comes first because the records and the task list used here belong to its world. An
// ASSERT that fails only leaves this function, so m_Service is still null when the banks or the
// task could not be added.
void TeamControlTest::SetUp()
{
    FlowTest::SetUp();
    RegisterVocabulary();
    m_Barracks = AddRecord<TeamDataColective>("DATA.TeamBarracks");
    m_Init = AddRecord<GameInitData>("GM.GameInitData");
    m_TempStore = AddRecord<StoredTeamData>("FE.TempTeamStore");
    AddRecord<StoreWeaponFactory>("ZND.EditWeapon");
    AddRecord<StoreWeaponFactory>("ZND.BackupWeapon");
    auto* banks = AddRecord<SoundBankColective>("FE.SoundBankStore");
    for (const char* bank : {"voclassi", "vofrench"}) {
        ZefPtr<SoundBankData> entry(static_cast<SoundBankData*>(SoundBankData::sClass.CreateInstance()));
        entry->m_RealName = bank;
        // No text is added for these ids, so a speech name looked up through them comes out empty.
        entry->m_NameID = (std::string("FETXT.Speech.") + bank).c_str();
        ASSERT_EQ(banks->m_SoundBanks.Append(entry.Get()), S_OK);
    }
    for (const char* name : {"User.HumanTeamName",
                             "User.TeamName",
                             "User.Flag",
                             "User.FlagName",
                             "User.Speech",
                             "User.CustomWeapon",
                             "User.CustomWeaponName",
                             "User.Hat",
                             "User.Gloves",
                             "User.Glasses",
                             "User.Tash",
                             "User.HumanGrib1",
                             "User.HumanGrib2",
                             "User.HumanGrib3",
                             "User.HumanGrib4",
                             "User.HumanGrib5",
                             "User.HumanGrib6",
                             "MCa.Team",
                             "ZND.CurrentGrave",
                             "ZND.CurrentGraveName",
                             "ZND.CurrentSpeechName",
                             "ZND.CurrentSWeaponName",
                             "Q.PageNumber",
                             "FE.SelectedTeam",
                             "ZNFE.TeamSelectedName",
                             "Game.Start.Text",
                             "GameOver.GameType",
                             "GS.Login.Nick"})
        AddValue(name, "");
    // The word that proposed team names start with, as in "Team 1".
    AddValue("Lang.HumanTeam", "Team");
    // Eight names for six slots, so a whole team can be named from the list without repeats.
    AddValue("FE.RandomGribNames", "Ace,Bob,Cid,Dot,Eve,Fay,Gus,Hal");
    AddValue("FETXT.Page1", "Page 1");
    AddValue("FETXT.Page2", "Page 2");
    AddValue("FETXT.Page3", "Page 3");
    AddValue("FE.Tip.StartGame", "Start!");
    AddValue("FE.Tip.Please", "Add a team");
    for (const char* name : {"User.Skill",
                             "User.Grave",
                             "User.SWeapon",
                             "TM.Skill",
                             "TM.Add",
                             "TM.Delete",
                             "TM.Accept",
                             "TM.Team",
                             "TM.Flag",
                             "ZNFE.CurrentTeamPage",
                             "ZNFE.EnableTeamPageNext",
                             "ZNFE.EnableTeamPagePrev",
                             "USER.NameCheck",
                             "Q.Perm",
                             "Q.Verdict",
                             "FE.CanGameStart",
                             "FE.CanWeAddTeam",
                             "ZNFE.TeamSelectedGribs",
                             "ZNFE.TeamSelectedHandicap",
                             "ZNFE.TeamSelectedAlliedGroup",
                             "ZNNET.Value.MaxPlayers"})
        AddValue(name, int32_t(0));
    // Added as unsigned, unlike the numbers above; Number has a second way of reading for values
    // that are not int.
    AddValue("SAVE.Language", uint32_t(0));
    AddValue("Game.Scope", int32_t(0));
    // The holder keeps the service alive independently of the task list; m_Service is just a plain
    // pointer to the same object.
    m_ServiceHolder =
        ZefPtr<TeamControlService>(static_cast<TeamControlService*>(TeamControlService::sClass.CreateInstance()));
    ASSERT_NE(m_Tasks->AddTask(m_ServiceHolder.Get()), kNoTask);
    m_Service = m_ServiceHolder.Get();
}

// The tasks are removed and released first, then the holder's reference is dropped, all while the
// base's world still stands. The save game writer is not part of that world, so it is cleared here
// to keep one test's writer from being called in the next.
void TeamControlTest::TearDown()
{
    m_Tasks->RemoveAllTasks();
    m_Tasks->ReleaseRemovedTasks();
    m_ServiceHolder.Reset();
    m_Service = nullptr;
    ZNSetSaveGameWriter(nullptr);
    FlowTest::TearDown();
}

// Goes round the service: no name check, no team limit and no save, so a test can set up any
// state. The local reference ends on return and the barracks then keeps the team alive, so the
// pointer is good only while the team stays stored.
StoredTeamData* TeamControlTest::StoreTeam(const std::string& name, int32_t skill)
{
    ZefPtr<StoredTeamData> team(static_cast<StoredTeamData*>(StoredTeamData::sClass.CreateInstance()));
    team->m_TeamName = name.c_str();
    team->m_Skill = skill;
    XString* gribs = team->EditGribNames(6, 0, nullptr);
    for (uint32_t i = 0; gribs != nullptr && i < 6; ++i)
        gribs[i] = (name + " " + std::to_string(i + 1)).c_str();
    TeamControlService::SetDefaultSecretWeapon(team.Get());
    EXPECT_EQ(m_Barracks->m_Teams.Append(team.Get()), S_OK);
    return team.Get();
}

// Empty entries are skipped, and of several teams with the same name the first is returned.
StoredTeamData* TeamControlTest::TeamControlTestFind(const std::string& name) const
{
    for (uint32_t i = 0; i < m_Barracks->m_Teams.GetCount(); ++i)
        if (m_Barracks->m_Teams[i] != nullptr && m_Barracks->m_Teams[i]->m_TeamName == name.c_str())
            return m_Barracks->m_Teams[i];
    return nullptr;
}

// Returns a copy, so a text read earlier is not affected by later changes to the value. A failed
// read gives an empty text besides the failure.
std::string TeamControlTest::Text(const char* name) const
{
    const char* text = nullptr;
    EXPECT_EQ(ZNGetDataString(name, &text), S_OK) << name;
    return text != nullptr ? text : "";
}

// Tries the value as int and then as unsigned; only when both reads fail does the test fail, and
// the result is then 0.
int32_t TeamControlTest::Number(const char* name) const
{
    int32_t value = 0;
    if (ZefFailed(ZNGetDataInt(name, &value))) {
        uint32_t unsignedValue = 0;
        EXPECT_EQ(ZNGetDataBool(name, &unsignedValue), S_OK) << name;
        value = int32_t(unsignedValue);
    }
    return value;
}

void TeamControlTest::SetText(const char* name, const std::string& text)
{
    EXPECT_EQ(ZNSetDataString(name, text.c_str()), S_OK) << name;
}

void TeamControlTest::SetNumber(const char* name, int32_t value)
{
    EXPECT_EQ(ZNSetDataInt(name, value), S_OK) << name;
}

// The message carries the address of the text, not its characters, so the text must live at least
// until the broadcast returns.
void TeamControlTest::SendText(const char* name, const char* text)
{
    MessageNameHandle handle(name);
    EXPECT_TRUE(ZNBroadcastMessage<PointerMessage>(handle, reinterpret_cast<uintptr_t>(text))) << name;
}
