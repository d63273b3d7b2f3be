// The team editor's look tables: flags with a picture are listed (red when their caption text is
// missing), the sixteen grave styles always, speech banks with the language banks last; the outfit
// page lets a hat rule out glasses and a moustache and stops at an outfit naming nothing; the
// pre-round list shows each team's rounds won under a numbered title.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/SoundBankData.h"
#include "code/brantle/data/world/FlagDataContainer.h"
#include "code/brantle/frontend/TablePopulationService.h"
#include "code/brantle/frontend/ZNFE_ListControlEntity.h"
#include "code/brantle/frontend/ZNFE_ListRow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The cast relies on Record::sClass creating exactly the type named in the template argument.
template <class Record> ZefPtr<Record> LookRecord()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

// The texts are copied into strings so that whole message lists can be compared by content and
// order in one check.
std::vector<std::string> LookTexts(const MFieldArray<XString>& list)
{
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        texts.emplace_back(list[i].GetText());
    return texts;
}

class TeamLookTablesTest : public FlowTest
{
protected:
    // The base set-up must run before values are added. The five lists start empty, which is what
    // lets a test take zero rows as proof that Populate left a list alone.
    void SetUp() override
    {
        FlowTest::SetUp();
        for (const char* name : {"ZNFEP.SelectFlagList", "ZNFEP.SelectGraveList", "ZNFEP.SelectSoundbankList",
                                 "ZNFE.TeamPage2aList", "ZNFE.PreRoundList"})
            AddValue<XContainer*>(name, LookRecord<ZNFE_ListBoxContents>().Get());
    }
    // The cast is unchecked, so only names registered with a ZNFE_ListBoxContents may be asked
    // for.
    const ZNFE_ListBoxContents* List(const char* name)
    {
        XContainer* record = nullptr;
        EXPECT_EQ(ZNGetDataContainer(name, &record), S_OK);
        return static_cast<const ZNFE_ListBoxContents*>(record);
    }
    // Columns of different classes share a row, so the range and the class are checked before the
    // cast. A column that is past the end or is not a text cell gives null.
    const ZNFE_StringColumns* Text(const ZNFE_ListBoxRows* row, uint32_t column)
    {
        return column < row->m_Columns.GetCount() &&
                       row->m_Columns[column]->GetClass()->IsDerivedFrom(&ZNFE_StringColumns::sClass)
                   ? static_cast<const ZNFE_StringColumns*>(row->m_Columns[column])
                   : nullptr;
    }
    std::string String(const char* name)
    {
        const char* text = nullptr;
        return ZNGetDataString(name, &text) == S_OK && text != nullptr ? text : "<none>";
    }
    // Only the number of offset records matters here, as the number of choices for the attachment.
    // The two flags say whether a hat leaves room for glasses and a moustache; they default to
    // true, so only hats that rule something out pass them.
    void AddAttachment(const char* name, const char* text, uint32_t choices, bool glasses = true, bool tash = true)
    {
        ZefPtr<ZNFE_GribAttachments> attachment = LookRecord<ZNFE_GribAttachments>();
        attachment->m_MeshTextNameID = XString(text);
        attachment->m_Glasses = glasses;
        attachment->m_Tash = tash;
        for (uint32_t i = 0; i < choices; ++i)
            ASSERT_TRUE(ZefSucceeded(attachment->m_Offsets.Append(LookRecord<ZNFE_AttachmentOffsets>().Get())));
        AddValue<XContainer*>(name, attachment.Get());
    }
    TablePopulationService m_Service;
};

TEST_F(TeamLookTablesTest, FlagsWithAPictureAreListedAndMissingCaptionsShowRed)
{
    struct FlagCase
    {
        const char* Name;
        const char* Targa;
        const char* Text;
    };
    // The three cases separate the two conditions: a flag without a picture is dropped even though
    // its caption exists, while a flag without a caption text stays in the list.
    const FlagCase kFlags[] = {
        {"Flag.UK", "uk.tga", "FETXT.Flag.UK"},
        {"Flag.NoPicture", "", "FETXT.Flag.UK"},
        {"Flag.NoCaption", "x.tga", "FETXT.Flag.Missing"},
    };
    for (const FlagCase& flag : kFlags) {
        ZefPtr<FlagDataContainer> record = LookRecord<FlagDataContainer>();
        record->m_TargaName = XString(flag.Targa);
        record->m_TextResource = XString(flag.Text);
        AddValue<XContainer*>(flag.Name, record.Get());
    }
    AddValue("FETXT.Flag.UK", "Britain");
    ASSERT_TRUE(m_Service.Populate("ZNFlags"));
    // The second call checks that the rows are rebuilt; appended rows would make 4 instead of 2.
    ASSERT_TRUE(m_Service.Populate("ZNFlags"));
    const ZNFE_ListBoxContents* list = List("ZNFEP.SelectFlagList");
    ASSERT_EQ(list->m_Rows.GetCount(), 2u);
    struct Expected
    {
        const char* Index;
        const char* Shown;
        ZNFE_GradientColours Colour;
    };
    const Expected kRows[] = {{"Flag.UK", "Britain", kGC_PopUp_Brown},
                              {"Flag.NoCaption", ">FETXT.Flag.Missing<", kGC_ERROR_RED}};
    // Rows come in the order of the data values; each is found by its flag.
    for (uint32_t r = 0; r < 2; ++r) {
        // If the first row is not the wanted flag, the second is taken, and the index check below
        // confirms the choice.
        const ZNFE_ListBoxRows* row = list->m_Rows[0];
        if (std::string(row->m_Index.GetText()) != kRows[r].Index)
            row = list->m_Rows[1];
        ASSERT_EQ(row->m_Columns.GetCount(), 3u); // framed
        EXPECT_STREQ(Text(row, 1)->m_Text.GetText(), kRows[r].Shown);
        EXPECT_EQ(Text(row, 1)->m_ColourFRONT_Normal, kRows[r].Colour);
        EXPECT_STREQ(row->m_Sort.GetText(), kRows[r].Shown);
        EXPECT_STREQ(row->m_Index.GetText(), kRows[r].Index);
        // The flag's data name and its shown text are stored separately. For the missing caption
        // the stored name is therefore the bracketed ">FETXT.Flag.Missing<" too.
        EXPECT_EQ(LookTexts(row->m_Messages_Selected),
                  (std::vector<std::string>{
                      "ZNMsg.KillPopUp", std::string("ZNMsg.SetDataResource^User.Flag^") + kRows[r].Index,
                      "FE.DoneSomething", std::string("ZNMsg.SetDataResource^User.FlagName^") + kRows[r].Shown}));
    }
}

TEST_F(TeamLookTablesTest, TheGraveListHasEveryStyleInOrderAndClearsThePreview)
{
    // An old mesh name is set beforehand so that the clearing checked at the end can be seen.
    AddValue("ZND.CurrentMesh", "Grave.Old");
    ASSERT_TRUE(m_Service.Populate("ZNGraves"));
    const ZNFE_ListBoxContents* list = List("ZNFEP.SelectGraveList");
    // No grave record is registered by this test, so the sixteen rows do not depend on such data.
    ASSERT_EQ(list->m_Rows.GetCount(), 16u);
    const ZNFE_ListBoxRows* row = list->m_Rows[9];
    const std::string style = row->m_Index.GetText();
    EXPECT_FALSE(style.empty());
    // Selecting stores the number of the style, counted from 0, so the tenth row gives 9.
    // Highlighting passes the style's name instead, which is the row's index text.
    EXPECT_EQ(LookTexts(row->m_Messages_Selected)[0], "ZNMsg.SetDataResource^User.Grave^9");
    EXPECT_EQ(LookTexts(row->m_Messages_Highlighted),
              (std::vector<std::string>{"ZNMsg.SetDataResource^ZND.CurrentMesh^" + style}));
    EXPECT_STREQ(row->m_Sort.GetText(), ""); // no texts loaded
    EXPECT_EQ(String("ZND.CurrentMesh"), "");
}

TEST_F(TeamLookTablesTest, SpeechBanksListLanguageBanksLast)
{
    ZefPtr<SoundBankColective> store = LookRecord<SoundBankColective>();
    struct BankCase
    {
        const char* NameId;
        const char* RealName;
        bool Language;
    };
    // The language bank is placed first on purpose: the rows keep the store's order, and only
    // their sort keys move it to the end.
    for (const BankCase& bank :
         {BankCase{"FETXT.Bank.French", "French", true}, BankCase{"FETXT.Bank.Army", "Army", false},
          BankCase{"FETXT.Bank.Gone", "Gone", false}}) {
        ZefPtr<SoundBankData> data = LookRecord<SoundBankData>();
        data->m_NameID = XString(bank.NameId);
        data->m_RealName = XString(bank.RealName);
        data->m_LanguageBank = bank.Language;
        ASSERT_TRUE(ZefSucceeded(store->m_SoundBanks.Append(data.Get())));
    }
    AddValue<XContainer*>("FE.SoundBankStore", store.Get());
    AddValue("FETXT.Bank.French", "French");
    AddValue("FETXT.Bank.Army", "Army");
    ASSERT_TRUE(m_Service.Populate("SoundBanks"));
    const ZNFE_ListBoxContents* list = List("ZNFEP.SelectSoundbankList");
    ASSERT_EQ(list->m_Rows.GetCount(), 3u);
    // The leading digit is 1 for a language bank and 0 for the others, so "0Army" sorts before
    // "1French" whatever the names are. A name without a text sorts by its bracketed form.
    const char* kSorts[] = {"1French", "0Army", "0>FETXT.Bank.Gone<"};
    for (uint32_t r = 0; r < 3; ++r)
        EXPECT_STREQ(list->m_Rows[r]->m_Sort.GetText(), kSorts[r]);
    EXPECT_EQ(Text(list->m_Rows[0], 1)->m_ColourFRONT_Normal, kGC_PopUp_LightBrown);
    // The bank's real name is what gets stored as the speech choice, while its text resource is
    // copied into the shown name.
    EXPECT_EQ(LookTexts(list->m_Rows[1]->m_Messages_Selected),
              (std::vector<std::string>{"ZNMsg.SetDataResource^User.Speech^Army",
                                        "ZNMsg.CopyString^FETXT.Bank.Army^ZND.CurrentSpeechName", "FE.DoneSomething",
                                        "ZNMsg.KillPopUp"}));
}

TEST_F(TeamLookTablesTest, AHatCanRuleOutGlassesAndMoustache)
{
    // The helmet has three choices, rules out glasses and allows a moustache.
    AddAttachment("Hat.Helmet", "FETXT.Helmet", 3, false, true);
    AddAttachment("Glasses.Round", "FETXT.Round", 2);
    AddAttachment("Gloves.Boxing", "FETXT.Boxing", 4);
    AddValue("User.Hat", "Hat.Helmet");
    // The part after the colon is not part of the record's name: the row must still find
    // "Glasses.Round" and show its text name.
    AddValue("User.Glasses", "Glasses.Round:2");
    AddValue("User.Tash", "");
    AddValue("User.Gloves", "Gloves.Boxing");
    // Both allowances start as the opposite of what the helmet gives, so the two checks near the
    // end only pass if both are written.
    AddValue("ZND.EyesOk", 1);
    AddValue("ZND.TashOk", 0);
    ASSERT_TRUE(m_Service.Populate("ZNTeamAttachments"));
    const ZNFE_ListBoxContents* list = List("ZNFE.TeamPage2aList");
    ASSERT_EQ(list->m_Rows.GetCount(), 4u);
    struct Expected
    {
        uint32_t Columns;
        const char* Value;
        const char* Enable;
    };
    // head with arrows; eyes without (the helmet rules glasses out); face empty; hands never.
    const Expected kRows[] = {{5, "FETXT.Helmet", ""},
                              {3, "FETXT.Round", "ZND.EyesOk"},
                              {3, "FETXT.None", "ZND.TashOk"},
                              {3, "FETXT.Boxing", ""}};
    for (uint32_t r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        const ZNFE_ListBoxRows* row = list->m_Rows[r];
        ASSERT_EQ(row->m_Columns.GetCount(), kRows[r].Columns);
        // The arrows shift the value cell from column 2 to column 3.
        EXPECT_STREQ(Text(row, kRows[r].Columns == 5 ? 3 : 2)->m_Text.GetText(), kRows[r].Value);
        EXPECT_STREQ(row->m_Enable.GetText(), kRows[r].Enable);
        // Only a row with arrows has messages for the left direction.
        EXPECT_EQ(row->m_Messages_Left.GetCount(), kRows[r].Columns == 5 ? 3u : 0u);
    }
    EXPECT_EQ(LookTexts(list->m_Rows[0]->m_Messages_Right)[0], "ZNMsg.PrepareTeam$Hat+");
    // The moustache is empty, so the message ends right after its last separator, with no value.
    EXPECT_EQ(LookTexts(list->m_Rows[2]->m_Messages_Selected)[0], "ZNMsg.SetDataResource^ZND.CurrentAttachmentIndex^");
    // The fallback of -1 keeps a missing value from passing as 0 or 1.
    EXPECT_EQ(ZNDataIntOr("ZND.EyesOk", -1), 0);
    EXPECT_EQ(ZNDataIntOr("ZND.TashOk", -1), 1);
    // The rows span the editor's list: the highlighted one's frame stays inside the list's frame.
    ZefPtr<ZNFE_ListControlDesc> descriptor(
        static_cast<ZNFE_ListControlDesc*>(ZNFE_ListControlDesc::sClass.CreateInstance()));
    descriptor->m_ItemName = XString("Outfit");
    descriptor->m_GameDataId = XString("ZNFE.TeamPage2aList");
    // The 190 is used as a half width: the frame check at the end measures from the centre of the
    // list.
    descriptor->m_Scale = XVector3{190.0f, 60.0f, 1.0f};
    ZNFE_ListControlEntity shown;
    // The description comes first because it names the data to bind; the rows can be read after
    // binding and initialising.
    shown.SetDescription(descriptor.Get());
    shown.BindData();
    shown.Initialise(0);
    (void)shown.SetHighlighted(true);
    const ZNFE_ListRow& head = *shown.GetElements()->GetRows().at(0);
    ASSERT_TRUE(head.IsHighlighted());
    // The distance of the frame's centre from the middle plus its half width is its furthest reach
    // to either side. A frame centred at 10 with half width 180 would just fit, since 10 + 180 =
    // 190.
    EXPECT_LE(std::fabs(head.GetBorderCentre()) + head.GetBorderHalfWidth(), 190.0f);
}

TEST_F(TeamLookTablesTest, AnOutfitNamingNothingStopsAtItsRow)
{
    AddAttachment("Hat.Cap", "FETXT.Cap", 1, false, false);
    AddValue("User.Hat", "Hat.Cap");
    // No record of this name is registered, so the glasses row cannot be built and the later rows
    // are not reached.
    AddValue("User.Glasses", "Glasses.Gone");
    AddValue("User.Tash", "");
    AddValue("User.Gloves", "");
    // The cap rules glasses out, so publishing would turn this into 0. Finding 1 afterwards proves
    // that it was not published.
    AddValue("ZND.EyesOk", 1);
    ASSERT_TRUE(m_Service.Populate("ZNTeamAttachments"));
    // The head row stays; the allowances are not published.
    EXPECT_EQ(List("ZNFE.TeamPage2aList")->m_Rows.GetCount(), 1u);
    EXPECT_EQ(ZNDataIntOr("ZND.EyesOk", -1), 1);
}

TEST_F(TeamLookTablesTest, MissingSourcesAreReportedAndLeaveTheListsAlone)
{
    ErrorReportCapture capture;
    // Only the gloves are registered, so the hat is the first thing found missing.
    AddValue("User.Gloves", "");
    ASSERT_TRUE(m_Service.Populate("ZNTeamAttachments"));
    EXPECT_EQ(capture.Occurrences("ERROR: Could not find 'User.Hat'"), 1) << capture.Text();
    ASSERT_TRUE(m_Service.Populate("SoundBanks"));
    EXPECT_EQ(capture.Occurrences("Failed to create data resource : FE.SoundBankStore"), 1) << capture.Text();
    ASSERT_TRUE(m_Service.Populate("ZNPreRound"));
    EXPECT_EQ(capture.Occurrences("Failed to create data resource : GM.GameInitData"), 1) << capture.Text();
    for (const char* name : {"ZNFE.TeamPage2aList", "ZNFEP.SelectSoundbankList", "ZNFE.PreRoundList"})
        EXPECT_EQ(List(name)->m_Rows.GetCount(), 0u) << name;
}

TEST_F(TeamLookTablesTest, ThePreRoundListShowsRoundsWonUnderTheNextRound)
{
    struct TitleCase
    {
        const char* Format;
        const char* Title;
    };
    // The title is data: only its one integer is filled, nothing else is read as a format.
    const TitleCase kTitles[] = {{"Round %d", "Round 3"}, {"%s %n 100%% %d %d", "%s %n 100% 3 %d"}};
    AddValue("FETXT.Round", "");
    AddValue("ZNFE.PreRoundTitle", "");
    AddValue("GameOver.RoundNumber", 2);
    ZefPtr<GameInitData> init = LookRecord<GameInitData>();
    init->m_NumberOfTeams = 2;
    init->m_T1_Name = XString("Reds");
    init->m_T2_Name = XString("Blues");
    init->SetTeamAlliedGroup(0, 0);
    // The allied group, not the slot, is set here for the colour: group 1 gives the blue checked
    // at the end.
    init->SetTeamAlliedGroup(1, 1);
    AddValue<XContainer*>("GM.GameInitData", init.Get());
    // Four records are registered although two teams play, so the row count has to come from the
    // number of teams. The rounds won are the slot plus one, which gives Blues in slot 1 the 2
    // checked below.
    for (uint32_t team = 0; team < 4; ++team) {
        ZefPtr<TeamPersistDataContainer> persist = LookRecord<TeamPersistDataContainer>();
        persist->m_RoundsWon = team + 1;
        AddValue<XContainer*>(("TeamPersist.Data0" + std::to_string(team)).c_str(), persist.Get());
    }
    // This runs after the records above are registered and before the first Populate; keep that
    // order when adding a record.
    ZNCacheGameDataHandles();
    for (const TitleCase& title : kTitles) {
        ASSERT_EQ(ZNSetDataString("FETXT.Round", title.Format), S_OK);
        ASSERT_TRUE(m_Service.Populate("ZNPreRound"));
        EXPECT_EQ(String("ZNFE.PreRoundTitle"), title.Title);
    }
    const ZNFE_ListBoxContents* list = List("ZNFE.PreRoundList");
    // The table was filled twice, once per title, so two rows also show that nothing is appended.
    ASSERT_EQ(list->m_Rows.GetCount(), 2u);
    EXPECT_STREQ(Text(list->m_Rows[1], 0)->m_Text.GetText(), "Blues");
    EXPECT_EQ(Text(list->m_Rows[1], 0)->m_ColourFRONT_Normal, kGC_Team_Blue);
    EXPECT_STREQ(Text(list->m_Rows[1], 2)->m_Text.GetText(), "2");
}

} // namespace
