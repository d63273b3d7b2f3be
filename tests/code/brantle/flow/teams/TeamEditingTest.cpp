// Team editing: loading a stored team into the edit values, the change test and the enable flags
// of the team menus, saving (Grib names of digits kept in brackets, a new team named at its first
// save), the page commands, and stepping an accessory's variant.
#include "tests/code/brantle/flow/teams/TeamControlTestSupport.h"

#include "code/brantle/data/frontend/ZNFE_GribDescs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TeamEditingTest : public TeamControlTest
{
protected:
    void LoadEdited(const char* name) { SendText("FE.LoadTeam", name); }
};

TEST_F(TeamEditingTest, LoadingShowsTheTeamAndTakeFirstFreePrefersAnEarlierFreeTeam)
{
    StoreTeam("Busy")->m_InGame = true;
    StoredTeamData* free = StoreTeam("Free");
    free->m_Speech = "vofrench";
    free->m_Grave = 2;
    StoreTeam("Wanted");
    m_Service->LoadTeam("Wanted", true);
    EXPECT_EQ(Text("User.HumanTeamName"), "Free");
    EXPECT_EQ(Text("User.HumanGrib3"), "Free 3");
    EXPECT_EQ(Number("User.Grave"), 2);
    EXPECT_EQ(Text("ZND.CurrentSpeechName"), ""); // the bank's text id has no text here
    EXPECT_EQ(Text("User.FlagName"), ">Flag.Afro<");
    EXPECT_EQ(Number("ZNFE.CurrentTeamPage"), 0);
    EXPECT_EQ(Number("ZNFE.EnableTeamPageNext"), 1);
    EXPECT_EQ(std::string(m_TempStore->m_TeamName.c_str()), "Free");
    // The temporary store is a copy: editing it leaves the stored team alone.
    EXPECT_NE(m_TempStore->m_SecretWeapon.Get(), free->m_SecretWeapon.Get());
    LoadEdited("Wanted");
    EXPECT_EQ(Text("User.HumanTeamName"), "Wanted");
    LoadEdited("Nobody");
    EXPECT_EQ(Text("User.HumanTeamName"), "Wanted");
}

TEST_F(TeamEditingTest, LoadingNamesTheSpecialWeaponChosen)
{
    AddValue("Text.kWeaponSuperSheep", "Super Sheep");
    AddValue("Text.kWeaponBananaBomb", "Banana Bomb");
    struct ChoiceCase
    {
        int32_t Choice;
        const char* Shown;
    };
    const ChoiceCase cases[] = {
        {3, "Super Sheep"},
        {1, "Text.kWeaponRidoViriVavoziv"}, // no text: its name
        {0, "Banana Bomb"},
        {7, "Banana Bomb"}, // out of range plays as the first
    };
    StoredTeamData* team = StoreTeam("Reds");
    for (const ChoiceCase& c : cases) {
        team->m_SWeapon = c.Choice;
        LoadEdited("Reds");
        EXPECT_EQ(Text("ZND.CurrentSWeaponName"), c.Shown) << c.Choice;
    }
}

TEST_F(TeamEditingTest, DigitGribNamesAreSavedInBracketsAndTheChangeTestSeesTheDifference)
{
    StoredTeamData* team = StoreTeam("Reds");
    LoadEdited("Reds");
    EXPECT_FALSE(m_Service->HasTeamEditChanged());
    Broadcast("FE.DoneSomething");
    // An unchanged team cannot be accepted even with every name complete.
    EXPECT_EQ(Number("TM.Accept"), 0);
    EXPECT_EQ(Number("TM.Delete"), 1);
    EXPECT_EQ(Number("TM.Add"), 1);
    SetText("User.HumanGrib1", "123");
    SetText("User.HumanGrib2", "");
    EXPECT_TRUE(m_Service->HasTeamEditChanged());
    Broadcast("FE.DoneSomething");
    EXPECT_EQ(Number("TM.Accept"), 0); // a name is empty
    EXPECT_EQ(Number("TM.Delete"), 0);
    SetText("User.HumanGrib2", "Zed");
    Broadcast("FE.DoneSomething");
    EXPECT_EQ(Number("TM.Accept"), 1);
    SetText("User.HumanGrib2", "");
    SetNumber("User.Grave", 7);
    Broadcast("FE.SaveTeam");
    EXPECT_EQ(std::string(team->m_Gribs[0].c_str()), "(123)");
    EXPECT_EQ(std::string(team->m_Gribs[1].c_str()), "()");
    EXPECT_EQ(team->m_Grave, 7);
    // Until reverted the edit values differ from what was stored.
    EXPECT_TRUE(m_Service->HasTeamEditChanged());
    Broadcast("FE.RevertTeam");
    EXPECT_FALSE(m_Service->HasTeamEditChanged());
    // The weapon factory's changes count as well.
    m_Service->SetChangedTeam(true);
    SetNumber("Q.Perm", 0);
    SendText("FE.CompareTeam", "Q.Verdict");
    EXPECT_EQ(Number("Q.Verdict"), 1);
    SetNumber("User.Skill", 4);
    SendText("FE.CompareTeam", "");
    EXPECT_EQ(Number("User.Skill"), 0);
}

TEST_F(TeamEditingTest, ANewTeamIsNamedAtItsFirstSaveAndCancelledWhileNew)
{
    SendText("ZNMsg.PrepareTeam", "CreateNewNoCPU");
    ASSERT_EQ(m_Barracks->m_Teams.GetCount(), 1u);
    StoredTeamData* team = m_Barracks->m_Teams[0];
    EXPECT_EQ(team->m_NewTeam, 1u);
    EXPECT_TRUE(m_Service->IsEditedTeamNew());
    EXPECT_EQ(Text("Q.PageNumber"), "Page 1/3");
    // Accepting without a name proposes one instead of saving.
    SendText("ZNMsg.PrepareTeam", "AcceptChanges");
    EXPECT_EQ(Text("User.TeamName"), "Team 1");
    EXPECT_EQ(team->m_NewTeam, 1u);
    SetText("User.HumanTeamName", "Team 1");
    SendText("ZNMsg.PrepareTeam", "AcceptChanges");
    EXPECT_EQ(std::string(team->m_TeamName.c_str()), "Team 1");
    EXPECT_EQ(team->m_NewTeam, 0u);
    // An accepted team survives a cancel; a new one does not.
    SendText("ZNMsg.PrepareTeam", "CancelEdit");
    EXPECT_EQ(m_Barracks->m_Teams.GetCount(), 1u);
    SendText("ZNMsg.PrepareTeam", "CreateNewNoCPU");
    EXPECT_EQ(m_Barracks->m_Teams.GetCount(), 2u);
    SendText("ZNMsg.PrepareTeam", "CancelEdit");
    EXPECT_EQ(m_Barracks->m_Teams.GetCount(), 1u);
}

// A team made from the set-up's "Add a team" joins that game at its first save, in the next free
// slot (the row picked, the slots being kept together); one made in the barracks, or cancelled,
// joins nothing.
TEST_F(TeamEditingTest, ATeamMadeForTheGameJoinsItWhenFirstSaved)
{
    StoreTeam("Reds");
    SendText("FE.AddLTeamToGame", "Reds");
    ASSERT_EQ(m_Init->m_NumberOfTeams, 1u);
    const auto makeAndName = [this](const char* command, const char* name) {
        SendText("ZNMsg.PrepareTeam", command);
        SetText("User.HumanTeamName", name);
        SendText("ZNMsg.PrepareTeam", "AcceptChanges");
    };
    InfoLogCapture log;
    makeAndName("CreateNewNoCPUForGame", "Blues");
    EXPECT_EQ(m_Init->m_NumberOfTeams, 2u);
    EXPECT_EQ(std::string(m_Init->GetTeamName(1).c_str()), "Blues");
    EXPECT_NE(log.Text().find("Team 'Blues' joins the game in slot 2\n"), std::string::npos) << log.Text();
    EXPECT_FALSE(m_Service->DoesNewTeamJoinGame());
    // Saved again after a change, it stays in its slot, once.
    SendText("ZNMsg.PrepareTeam", "AcceptChanges");
    EXPECT_EQ(m_Init->m_NumberOfTeams, 2u);
    // From the barracks, or cancelled while new: the game keeps its two teams.
    makeAndName("CreateNewNoCPU", "Greens");
    SendText("ZNMsg.PrepareTeam", "CreateNewNoCPUForGame");
    EXPECT_TRUE(m_Service->DoesNewTeamJoinGame());
    SendText("ZNMsg.PrepareTeam", "CancelEdit");
    EXPECT_FALSE(m_Service->DoesNewTeamJoinGame());
    // A barracks team edited after an abandoned choice of controller joins nothing either.
    SendText("ZNMsg.PrepareTeam", "CreateNewForGame");
    makeAndName("CreateNewNoCPU", "Yellows");
    EXPECT_EQ(m_Init->m_NumberOfTeams, 2u);
    ASSERT_NE(TeamControlTestFind("Greens"), nullptr);
    EXPECT_FALSE(TeamControlTestFind("Greens")->m_InGame);
    // The next one made for the game takes the third slot.
    makeAndName("CreateNewNoCPUForGame", "Pinks");
    EXPECT_EQ(m_Init->m_NumberOfTeams, 3u);
    EXPECT_EQ(std::string(m_Init->GetTeamName(2).c_str()), "Pinks");
    EXPECT_TRUE(TeamControlTestFind("Pinks")->m_InGame);
}

TEST_F(TeamEditingTest, PageCommandsStayWithinTheThreePages)
{
    StoreTeam("Reds");
    LoadEdited("Reds");
    MessageNoter* focus = Noter({"ZNMsg.SelectItem"});
    SendText("ZNMsg.PrepareTeam", "PagePrev");
    EXPECT_EQ(Number("ZNFE.CurrentTeamPage"), 0);
    SendText("ZNMsg.PrepareTeam", "PageNext");
    EXPECT_TRUE(focus->m_Texts.empty());
    SendText("ZNMsg.PrepareTeam", "PageNext");
    EXPECT_EQ(Number("ZNFE.CurrentTeamPage"), 2);
    // The focus leaves the turn that went off for the one that still turns.
    EXPECT_EQ(focus->m_Texts, std::vector<std::string>{"PagePrev"});
    // The last page has no next page to turn to, so that turn looks off; a step past the end does nothing.
    EXPECT_EQ(Number("ZNFE.EnableTeamPageNext"), 0);
    EXPECT_EQ(Number("ZNFE.EnableTeamPagePrev"), 1);
    EXPECT_EQ(Text("Q.PageNumber"), "Page 3/3");
    SendText("ZNMsg.PrepareTeam", "PageNext");
    EXPECT_EQ(Number("ZNFE.CurrentTeamPage"), 2);
    EXPECT_EQ(Number("ZNFE.EnableTeamPageNext"), 0);
    EXPECT_EQ(Text("Q.PageNumber"), "Page 3/3");
    SendText("ZNMsg.PrepareTeam", "PagePrev");
    EXPECT_EQ(Number("ZNFE.EnableTeamPageNext"), 1);
    EXPECT_EQ(Number("ZNFE.EnableTeamPagePrev"), 1);
    SendText("ZNMsg.PrepareTeam", "PagePrev");
    EXPECT_EQ(Number("ZNFE.CurrentTeamPage"), 0);
    EXPECT_EQ(Number("ZNFE.EnableTeamPagePrev"), 0);
    EXPECT_EQ(Number("ZNFE.EnableTeamPageNext"), 1);
    EXPECT_EQ(focus->m_Texts, (std::vector<std::string>{"PagePrev", "PageNext"}));
    // Loading a team starts at the first page with "previous" off.
    LoadEdited("Reds");
    EXPECT_EQ(Number("ZNFE.EnableTeamPagePrev"), 0);
    EXPECT_EQ(Number("ZNFE.EnableTeamPageNext"), 1);
    SendText("ZNMsg.PrepareTeam", "PageNext");
    SendText("ZNMsg.PrepareTeam", "PageNext");
    // A page number from outside the three pages changes nothing.
    SetNumber("ZNFE.CurrentTeamPage", 40);
    SendText("ZNMsg.PrepareTeam", "PageNext");
    SendText("ZNMsg.PrepareTeam", "DisplayCurrentPage");
    EXPECT_EQ(Number("ZNFE.CurrentTeamPage"), 40);
}

TEST_F(TeamEditingTest, AccessoryVariantsStepAndWrapWithinTheRecordsOffsets)
{
    auto* hat = AddRecord<ZNFE_GribAttachments>("Hat.Top");
    for (int i = 0; i < 3; ++i) {
        ZefPtr<ZNFE_AttachmentOffsets> offsets(
            static_cast<ZNFE_AttachmentOffsets*>(ZNFE_AttachmentOffsets::sClass.CreateInstance()));
        ASSERT_EQ(hat->m_Offsets.Append(offsets.Get()), S_OK);
    }
    auto* tash = AddRecord<ZNFE_GribAttachments>("Tash.Thin");
    ZefPtr<ZNFE_AttachmentOffsets> one(
        static_cast<ZNFE_AttachmentOffsets*>(ZNFE_AttachmentOffsets::sClass.CreateInstance()));
    ASSERT_EQ(tash->m_Offsets.Append(one.Get()), S_OK);
    struct VariantCase
    {
        const char* Value;
        const char* Command;
        const char* ValueName;
        const char* Expected;
    };
    const VariantCase cases[] = {
        {"Hat.Top", "Hat+", "User.Hat", "Hat.Top:1"},
        {"Hat.Top:1", "Hat+", "User.Hat", "Hat.Top:2"},
        {"Hat.Top:2", "Hat+", "User.Hat", "Hat.Top:0"},
        {"Hat.Top:0", "Hat-", "User.Hat", "Hat.Top:2"},
        {"Hat.Top:77", "Hat+", "User.Hat", "Hat.Top:0"},
        {"Hat.Top:x", "Hat-", "User.Hat", "Hat.Top:2"},
        {"", "Hat+", "User.Hat", ""},
        {"Tash.Thin", "Tash+", "User.Tash", "Tash.Thin"},
        {"Nothing.Here", "Hat+", "User.Hat", "Nothing.Here"},
    };
    for (const VariantCase& c : cases) {
        SetText(c.ValueName, c.Value);
        SendText("ZNMsg.PrepareTeam", c.Command);
        EXPECT_EQ(Text(c.ValueName), c.Expected) << c.Value << " " << c.Command;
    }
    InfoLogCapture log;
    m_Service->CycleAttachmentVariant("Boots+");
    EXPECT_NE(log.Text().find("ERROR: Unknown tupe of attachment - 'Boots'\n"), std::string::npos);
    // Choosing from the list stores the bare name.
    SendText("ZNMsg.AttachHat", "Hat.Top");
    EXPECT_EQ(Text("User.Hat"), "Hat.Top");
}

} // namespace
