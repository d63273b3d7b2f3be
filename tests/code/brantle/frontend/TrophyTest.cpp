// The trophy room: each award shows its cup (by the award's model) when won and a question mark
// when not, on the cabinet's place of the award; the focus on an award names it and adds its
// summary (won) or its three requirements, written into the room's list from its template row
// (not won), and the focus leaving takes the item away again. The cabinet is the room's current
// one from its start to its end, and counts as finished only once a clip it played has ended.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/stats/TeamAwardsContainer.h"
#include "code/brantle/frontend/ZNFE_TrophyCabinetEntity.h"
#include "code/brantle/frontend/ZNFE_TrophyEntity.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

template <class Record> ZefPtr<Record> TrophyTestRecord()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

std::string TrophyTestText(const char* name)
{
    const char* text = nullptr;
    return ZNGetDataString(name, &text) == S_OK && text != nullptr ? text : "<missing>";
}

// A cabinet whose clip runs until the test ends it.
class TestCabinet : public ZNFE_TrophyCabinetEntity
{
public:
    bool ClipRuns = true;

protected:
    bool IsClipActive() const override { return ClipRuns; }
};

TEST(TrophyModels, EachAwardHasItsCupAndAnAwardNotWonTheQuestionMark)
{
    const uint32_t cups[15] = {1, 2, 3, 1, 3, 2, 1, 2, 3, 1, 3, 2, 1, 3, 2};
    for (uint32_t award = 0; award < 15; ++award) {
        EXPECT_EQ(ZNFE_TrophyEntity::CupModelOf(award), cups[award]) << award;
        EXPECT_EQ(ZNFE_TrophyEntity::ModelFor(award, true), "ZN.Mesh.Trophy" + std::to_string(cups[award]));
        EXPECT_EQ(ZNFE_TrophyEntity::ModelFor(award, false), "ZN.Mesh.NoTrophy");
    }
    // Past the last award there is no cup.
    EXPECT_EQ(ZNFE_TrophyEntity::CupModelOf(15), 0u);
    EXPECT_EQ(ZNFE_TrophyEntity::ModelFor(15, true), "ZN.Mesh.NoTrophy");
}

class TrophyTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        m_Noter = Noter({"ZNMsg.AddItem", "ZNMsg.RemoveItem"});
        m_Awards = TrophyTestRecord<TeamAwardsContainer>();
        uint32_t* flags = m_Awards->m_AwardsReceived.Edit(15);
        for (uint32_t i = 0; i < 15; ++i)
            flags[i] = 0;
        flags[4] = 1;
        AddValue<XContainer*>("Awards", m_Awards.Get());
        AddValue("ZNFE.TrophyName", "");
        AddValue("ZNFE.TrophyStats", "");
        AddValue("Award.Name.4", "Stampede");
        AddValue("Award.Summary.4", "Three fell to one charge.");
        AddValue("Award.Name.7", "Minesweeper");
        for (int i = 0; i < 3; ++i)
            AddValue(("Award.Requirement" + std::to_string(i) + ".Award7").c_str(),
                     ("Need " + std::to_string(i)).c_str());
        // Two fixed rows, then the template: a gap and the text.
        m_List = TrophyTestRecord<ZNFE_ListBoxContents>();
        for (int i = 0; i < 3; ++i) {
            ZefPtr<ZNFE_ListBoxRows> row = TrophyTestRecord<ZNFE_ListBoxRows>();
            row->m_RowHeight = 18.0f + float(i);
            (void)row->m_Columns.Append(TrophyTestRecord<ZNFE_GapColumns>().Get());
            if (i == 2) {
                ZefPtr<ZNFE_StringColumns> text = TrophyTestRecord<ZNFE_StringColumns>();
                text->m_FontSize = 15.0f;
                (void)row->m_Columns.Append(text.Get());
            }
            (void)m_List->m_Rows.Append(row.Get());
        }
        AddValue<XContainer*>("ZNFE.TrophyCabinetList", m_List.Get());
    }
    void TearDown() override
    {
        m_Trophies.clear();
        m_Cabinet.reset();
        FlowTest::TearDown();
    }
    ZNFE_TrophyEntity& Trophy(uint32_t award)
    {
        ZefPtr<ZNFE_TrophyDesc> desc = TrophyTestRecord<ZNFE_TrophyDesc>();
        desc->m_AwardIndex = award;
        m_Descs.push_back(ZefPtr<ZNFE_BaseItemDesc>(desc.Get()));
        m_Trophies.push_back(std::make_unique<ZNFE_TrophyEntity>());
        m_Trophies.back()->SetDescription(desc.Get());
        m_Trophies.back()->Initialise();
        return *m_Trophies.back();
    }
    TestCabinet& Cabinet()
    {
        ZefPtr<ZNFE_TrophyCabinetDesc> desc = TrophyTestRecord<ZNFE_TrophyCabinetDesc>();
        m_Descs.push_back(ZefPtr<ZNFE_BaseItemDesc>(desc.Get()));
        m_Cabinet = std::make_unique<TestCabinet>();
        m_Cabinet->SetDescription(desc.Get());
        m_Cabinet->Initialise();
        return *m_Cabinet;
    }
    // The values as the data holds them (it keeps copies of what it was given).
    TeamAwardsContainer* Awards()
    {
        XContainer* found = nullptr;
        EXPECT_EQ(ZNGetDataContainer("Awards", &found), S_OK);
        return static_cast<TeamAwardsContainer*>(found);
    }
    ZNFE_ListBoxContents* EditableList()
    {
        XContainer* found = nullptr;
        EXPECT_EQ(ZNGetDataContainer("ZNFE.TrophyCabinetList", &found), S_OK);
        return static_cast<ZNFE_ListBoxContents*>(found);
    }
    const ZNFE_ListBoxContents* List() const
    {
        XContainer* found = nullptr;
        EXPECT_EQ(ZNGetDataContainer("ZNFE.TrophyCabinetList", &found), S_OK);
        return static_cast<const ZNFE_ListBoxContents*>(found);
    }

    MessageNoter* m_Noter = nullptr;
    ZefPtr<TeamAwardsContainer> m_Awards;
    ZefPtr<ZNFE_ListBoxContents> m_List;
    std::vector<ZefPtr<ZNFE_BaseItemDesc>> m_Descs;
    std::unique_ptr<TestCabinet> m_Cabinet;
    std::vector<std::unique_ptr<ZNFE_TrophyEntity>> m_Trophies;
};

TEST_F(TrophyTest, AnAwardHangsItsModelOnTheCabinetsPlaceOfTheAward)
{
    // Without a cabinet a trophy hangs on no place.
    ZNFE_TrophyEntity& alone = Trophy(4);
    EXPECT_TRUE(alone.IsA("ZNFE_TrophyEntity"));
    EXPECT_TRUE(alone.IsWon());
    EXPECT_EQ(alone.GetModel(), "ZN.Mesh.Trophy3");
    EXPECT_EQ(alone.GetLocator(), "");
    TestCabinet& cabinet = Cabinet();
    EXPECT_EQ(ZNFE_TrophyCabinetEntity::GetCurrent(), &cabinet);
    ZNFE_TrophyEntity& won = Trophy(4);
    EXPECT_EQ(won.GetModel(), "ZN.Mesh.Trophy3");
    EXPECT_EQ(won.GetLocator(), "locator5");
    Awards()->m_AwardsReceived.Edit(15)[4] = 0;
    ZNFE_TrophyEntity& notWon = Trophy(4);
    EXPECT_FALSE(notWon.IsWon());
    EXPECT_EQ(notWon.GetModel(), "ZN.Mesh.NoTrophy");
    EXPECT_EQ(notWon.GetLocator(), "locator5");
    // An award past the last is none: the question mark, on no place.
    ZNFE_TrophyEntity& past = Trophy(40);
    EXPECT_FALSE(past.IsWon());
    EXPECT_EQ(past.GetModel(), "ZN.Mesh.NoTrophy");
    EXPECT_EQ(past.GetLocator(), "");
    // Fewer flags than awards: the rest are not won.
    Awards()->m_AwardsReceived.Edit(15)[4] = 1;
    EXPECT_TRUE(Trophy(4).IsWon());
    (void)Awards()->m_AwardsReceived.Edit(3);
    EXPECT_FALSE(Trophy(4).IsWon());
}

TEST_F(TrophyTest, TheFocusOnAWonAwardShowsItsSummaryAndLeavesTheListAlone)
{
    (void)Cabinet();
    ZNFE_TrophyEntity& won = Trophy(4);
    EXPECT_TRUE(won.SetHighlighted(true));
    EXPECT_EQ(TrophyTestText("ZNFE.TrophyName"), "Stampede");
    EXPECT_EQ(TrophyTestText("ZNFE.TrophyStats"), "Three fell to one charge.");
    EXPECT_EQ(won.GetClip(), "Cup_ON");
    EXPECT_TRUE(won.IsClipLooped());
    EXPECT_EQ(List()->m_Rows.GetCount(), 3u);
    EXPECT_FALSE(won.SetHighlighted(true)); // no change, nothing posted again
    EXPECT_EQ(m_Noter->Count("ZNMsg.AddItem"), 1u);
    EXPECT_EQ(m_Noter->Count("ZNMsg.RemoveItem"), 0u);
    EXPECT_TRUE(won.SetHighlighted(false));
    EXPECT_EQ(won.GetClip(), "Cup_OFF");
    EXPECT_FALSE(won.IsClipLooped());
    EXPECT_EQ(m_Noter->Count("ZNMsg.AddItem"), 1u);
    ASSERT_EQ(m_Noter->Count("ZNMsg.RemoveItem"), 1u);
    EXPECT_EQ(m_Noter->m_Texts.back(), "ZNFE.TrophySummary");
    EXPECT_EQ(TrophyTestText("ZNFE.TrophyName"), "");
    EXPECT_EQ(TrophyTestText("ZNFE.TrophyStats"), "");
}

TEST_F(TrophyTest, TheFocusOnAnAwardNotWonWritesItsThreeRequirementsFromTheTemplateRow)
{
    (void)Cabinet();
    ZNFE_TrophyEntity& open = Trophy(7);
    for (int round = 0; round < 2; ++round) { // a second focus rebuilds the same rows
        EXPECT_TRUE(open.SetHighlighted(true));
        EXPECT_EQ(open.GetClip(), "Question_On");
        EXPECT_EQ(TrophyTestText("ZNFE.TrophyName"), "Minesweeper");
        EXPECT_EQ(TrophyTestText("ZNFE.TrophyStats"), "");
        const ZNFE_ListBoxContents* list = List();
        ASSERT_EQ(list->m_Rows.GetCount(), 5u);
        EXPECT_EQ(list->m_Rows[0]->m_RowHeight, 18.0f); // the fixed rows stay
        EXPECT_EQ(list->m_Rows[1]->m_RowHeight, 19.0f);
        for (uint32_t i = 0; i < 3; ++i) {
            const ZNFE_ListBoxRows* row = list->m_Rows[2 + i];
            EXPECT_EQ(row->m_RowHeight, 20.0f);
            ASSERT_EQ(row->m_Columns.GetCount(), 2u);
            const auto* text = static_cast<const ZNFE_StringColumns*>(row->m_Columns[1]);
            EXPECT_STREQ(text->m_Text.c_str(), ("Need " + std::to_string(i)).c_str());
            EXPECT_EQ(text->m_FontSize, 15.0f);
        }
        EXPECT_TRUE(open.SetHighlighted(false));
        EXPECT_EQ(open.GetClip(), "Question_Off");
    }
    EXPECT_EQ(m_Noter->Count("ZNMsg.AddItem"), 2u);
    EXPECT_EQ(m_Noter->Count("ZNMsg.RemoveItem"), 2u);
    EXPECT_EQ(m_Noter->m_Texts.back(), "ZNFE.TrophyRequirements");
}

TEST_F(TrophyTest, AListWithoutItsTemplateRowIsLeftAsItIs)
{
    (void)EditableList()->m_Rows.Remove(2);
    ZNFE_TrophyEntity& open = Trophy(7);
    EXPECT_TRUE(open.SetHighlighted(true));
    EXPECT_EQ(List()->m_Rows.GetCount(), 2u);
    // A missing name shows the data reader's error text, never an empty name.
    ZNFE_TrophyEntity& unnamed = Trophy(9);
    EXPECT_TRUE(unnamed.SetHighlighted(true));
    EXPECT_NE(TrophyTestText("ZNFE.TrophyName"), "");
}

TEST_F(TrophyTest, TheCabinetIsFinishedOnlyOnceAClipItPlayedHasEnded)
{
    // A cabinet that never started counts as busy, however closed.
    TestCabinet idle;
    idle.ClipRuns = false;
    idle.SetClosing();
    EXPECT_FALSE(idle.IsFinished());

    TestCabinet& cabinet = Cabinet();
    EXPECT_TRUE(cabinet.IsA("ZNFE_TrophyCabinetEntity"));
    EXPECT_EQ(cabinet.GetClip(), "Intro");
    EXPECT_TRUE(cabinet.IsClipPlaying());
    EXPECT_FALSE(cabinet.IsFinished()); // not going yet
    cabinet.SetClosing();
    EXPECT_FALSE(cabinet.IsFinished()); // the clip runs
    cabinet.ClipRuns = false;
    cabinet.Update(0);
    EXPECT_FALSE(cabinet.IsClipPlaying());
    EXPECT_TRUE(cabinet.IsFinished()); // the update that saw the end changes nothing
    EXPECT_TRUE(cabinet.IsFinished());
}

TEST_F(TrophyTest, TheCabinetPlaysItsWayOutAndEndsAsTheCurrentOne)
{
    TestCabinet& cabinet = Cabinet();
    ASSERT_EQ(ZNSetDataString("ZNFE.TrophyName", "Stampede"), S_OK);
    cabinet.SetActive(true, false);
    EXPECT_EQ(cabinet.GetClip(), "Outro");
    EXPECT_TRUE(cabinet.IsClosing());
    // Removed at once: its end clears the name and the current cabinet.
    EXPECT_EQ(ZNFE_TrophyCabinetEntity::GetCurrent(), nullptr);
    EXPECT_EQ(TrophyTestText("ZNFE.TrophyName"), "");
    EXPECT_EQ(Trophy(4).GetLocator(), "");
}

} // namespace
