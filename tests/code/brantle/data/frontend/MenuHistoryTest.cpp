// The menu history: a name stands in it at most once, a marked depth returns to a known point,
// and an empty history answers failures without touching the caller's text. The award lists are
// emptied as a whole.
#include "tests/code/brantle/data/DataTestSupport.h"

#include "code/brantle/data/frontend/ZNFE_AwardLists.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_MenuStack.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The history is taken by value because reading it means popping it; the caller's variable is not
// the one being popped.
std::vector<std::string> Entries(ZNFE_MenuStack history)
{
    std::vector<std::string> names;
    std::string name;
    // Pop gives the newest name first, so each one goes in at the front: popping B, then A gives
    // {"A", "B"}. The failure Pop returns on an empty history ends the loop.
    while (ZefSucceeded(history.Pop(&name)))
        names.insert(names.begin(), name);
    return names;
}

// Each push must answer S_OK, also one that goes back to a name already there. EXPECT is used
// since ASSERT cannot stand in a function that returns a value.
ZNFE_MenuStack Pushed(std::initializer_list<const char*> names)
{
    ZNFE_MenuStack history;
    for (const char* name : names)
        EXPECT_EQ(history.Push(name), S_OK);
    return history;
}

using Names = std::vector<std::string>;

TEST(MenuHistory, PushingANameAlreadyThereGoesBackToIt)
{
    // The second B finds the first at position 1 and drops what lies above it, here C, instead of
    // adding a fourth entry.
    EXPECT_EQ(Entries(Pushed({"A", "B", "C", "B"})), (Names{"A", "B"}));
    EXPECT_EQ(Entries(Pushed({"A", "B", "B"})), (Names{"A", "B"}));
    EXPECT_EQ(Entries(Pushed({"A", "B", "A"})), (Names{"A"}));
    // The empty name counts as a name: the second one returns to the first and drops B.
    EXPECT_EQ(Entries(Pushed({"A", "", "B", ""})), (Names{"A", ""}));
}

TEST(MenuHistory, AMarkedDepthIsRestored)
{
    ZNFE_MenuStack history = Pushed({"A"});
    // The mark is the count at that moment, 1, so restoring drops B and C and keeps A.
    EXPECT_EQ(history.MarkDepth(), 1u);
    EXPECT_EQ(history.Push("B"), S_OK);
    EXPECT_EQ(history.Push("C"), S_OK);
    history.RestoreDepth();
    EXPECT_EQ(Entries(history), (Names{"A"}));

    // A mark above the count changes nothing.
    ZNFE_MenuStack longer = Pushed({"A", "B", "C"});
    EXPECT_EQ(longer.MarkDepth(), 3u);
    std::string top;
    // Leaves two entries under a mark of 3. Restoring can only shorten the history, so C does not
    // come back.
    EXPECT_EQ(longer.Pop(&top), S_OK);
    longer.RestoreDepth();
    EXPECT_EQ(Entries(longer), (Names{"A", "B"}));
    longer.Clear();
    EXPECT_EQ(longer.Count(), 0u);
    // Clear resets the mark along with the entries, so a later restore does not use the old depth.
    EXPECT_EQ(longer.GetMark(), 0u);
}

TEST(MenuHistory, EmptyHistoriesAndMissingNames)
{
    ZNFE_MenuStack history;
    // A text no history holds, so the check below shows that neither failing call wrote to it.
    std::string name = "kept";
    EXPECT_EQ(history.Top(&name), E_FAIL);
    EXPECT_EQ(history.Pop(&name), E_FAIL);
    EXPECT_EQ(name, "kept");
    // S_FALSE is a success code by the HRESULT convention, so the exact value is compared to tell
    // "nothing removed" from S_OK.
    EXPECT_EQ(history.Remove("A"), S_FALSE);
    history = Pushed({"A", "B", "C"});
    EXPECT_EQ(history.Remove("D"), S_FALSE);
    EXPECT_EQ(history.Remove("B"), S_OK);
    // Remove takes out B alone and closes the gap, where pushing a name already there would drop
    // all above it.
    EXPECT_EQ(Entries(history), (Names{"A", "C"}));
}

TEST(MenuHistory, LongNamesAreCutToTheEntry)
{
    // Must be longer than kMaxNameLength for the cut to happen at all.
    const std::string longName(200, 'x');
    ZNFE_MenuStack history = Pushed({longName.c_str()});
    std::string top;
    EXPECT_EQ(history.Top(&top), S_OK);
    EXPECT_EQ(top, std::string(ZNFE_MenuStack::kMaxNameLength, 'x'));
    // The cut name is the same entry.
    EXPECT_EQ(history.Push((longName + "y").c_str()), S_OK);
    EXPECT_EQ(history.Count(), 1u);
    EXPECT_EQ(history.Push(nullptr), S_OK); // no name stands as the empty name
    EXPECT_EQ(history.Count(), 2u);
}

class AwardLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = ZefGetDataResourceManager();
        ASSERT_NE(m_Manager, nullptr);
        EXPECT_EQ(m_Manager->Reset(), S_OK);
    }
    void TearDown() override { EXPECT_EQ(m_Manager->Reset(), S_OK); }
    // Returns the record found in the manager after adding, not the local one, since the clearing
    // function works on what the manager holds.
    ZNFE_ListBoxContents* AddList(const char* name, uint32_t rows)
    {
        ZefPtr<ZNFE_ListBoxContents> list = NewRecord<ZNFE_ListBoxContents>();
        for (uint32_t i = 0; i < rows; ++i)
            EXPECT_EQ(list->m_Rows.Append(NewRecord<ZNFE_ListBoxRows>().Get()), S_OK);
        EXPECT_EQ(m_Manager->AddResource(XString(name), static_cast<XContainer*>(list.Get()), 7, 0), S_OK);
        XContainer* stored = nullptr;
        EXPECT_EQ(m_Manager->GetContainer(XString(name), &stored), S_OK);
        return static_cast<ZNFE_ListBoxContents*>(stored);
    }
    XDataResourceManager* m_Manager = nullptr;
};

TEST_F(AwardLists, ClearingEmptiesBothListsAndReportsAMissingOne)
{
    ZNFE_ListBoxContents* names = AddList("ZNFE.List.AwardNames", 3);
    // The names list is emptied although the call fails, so one missing list does not keep the
    // other from being cleared.
    EXPECT_EQ(ZNFE_ClearAwardLists(), E_FAIL); // no summaries list
    EXPECT_EQ(names->m_Rows.GetCount(), 0u);
    ZNFE_ListBoxContents* summaries = AddList("ZNFE.List.AwardSummaries", 2);
    // Gives the names list a row again, so that the next call has work in both lists: one row here
    // and two in the summaries.
    EXPECT_EQ(names->m_Rows.Append(NewRecord<ZNFE_ListBoxRows>().Get()), S_OK);
    EXPECT_EQ(ZNFE_ClearAwardLists(), S_OK);
    EXPECT_EQ(names->m_Rows.GetCount(), 0u);
    EXPECT_EQ(summaries->m_Rows.GetCount(), 0u);
    EXPECT_EQ(ZNFE_ClearAwardLists(), S_OK); // already empty
}

} // namespace
