// The briefing box: its text laid out into pages of whole lines (paragraphs at newlines and "\n",
// pages at "\l", words broken at blanks and hyphens, a word wider than the box cut at a character's
// start), the box laid out round the text, the icon and the prompt, and its pages turned by the
// select key: the press that opened it is not its own, each release after a press turns a page
// and after the last one the box posts its actions once. The prompt pulses between 60 and 100.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/frontend/ZNFE_BriefingEntity.h"
#include "code/brantle/frontend/ZNFE_BriefingText.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Every byte one line height wide: a width of 100 at line height 10 holds ten bytes.
const ZNFE_MonospaceMeasure kMeasure;

std::vector<std::vector<std::string>> Pages(const std::string& text, float width, float lineHeight, float maximumHeight,
                                            float* pageHeight = nullptr)
{
    ZNFE_BriefingText block;
    block.Layout(text, kMeasure, width, lineHeight, maximumHeight);
    if (pageHeight != nullptr)
        *pageHeight = block.GetPageHeight();
    return block.GetPages();
}

using Lines = std::vector<std::vector<std::string>>;

TEST(BriefingText, ParagraphsFillPagesOfTheLinesTheHeightHolds)
{
    float height = 0.0f;
    EXPECT_EQ(Pages("one\ntwo\nthree", 100.0f, 10.0f, 25.0f, &height), (Lines{{"one", "two"}, {"three"}}));
    EXPECT_EQ(height, 20.0f);
    // The two characters backslash and n end a paragraph too; backslash and l end the page.
    EXPECT_EQ(Pages("one\\ntwo\\lthree", 100.0f, 10.0f, 50.0f), (Lines{{"one", "two"}, {"three"}}));
    // A page break before a later paragraph end still breaks the page.
    EXPECT_EQ(Pages("one\\ltwo\\nthree\nfour", 100.0f, 10.0f, 50.0f), (Lines{{"one"}, {"two", "three", "four"}}));
    // A text ending on a page break has no empty page after it; empty paragraphs give no line.
    EXPECT_EQ(Pages("one\\l", 100.0f, 10.0f, 50.0f), (Lines{{"one"}}));
    EXPECT_EQ(Pages("\n\none\n\n", 100.0f, 10.0f, 50.0f), (Lines{{"one"}}));
    EXPECT_EQ(Pages("", 100.0f, 10.0f, 50.0f, &height), Lines{});
    EXPECT_EQ(height, 0.0f);
}

TEST(BriefingText, LinesBreakAtBlanksAndHyphensAndCutLongWordsAtACharactersStart)
{
    EXPECT_EQ(Pages("aaa bbb ccc ddd", 80.0f, 10.0f, 100.0f), (Lines{{"aaa bbb", "ccc ddd"}}));
    EXPECT_EQ(Pages("well-known words", 80.0f, 10.0f, 100.0f), (Lines{{"well-", "known", "words"}}));
    EXPECT_EQ(Pages("abcdefghij", 40.0f, 10.0f, 100.0f), (Lines{{"abc-", "def-", "ghij"}}));
    // "é" is two bytes: a cut inside one moves back to its start.
    const std::string e = "\xC3\xA9";
    EXPECT_EQ(Pages(e + e + e + e, 40.0f, 10.0f, 100.0f), (Lines{{e + "-", e + "-", e + e}}));
    // A box one byte wide shows a byte a line.
    EXPECT_EQ(Pages("ab", 10.0f, 10.0f, 100.0f), (Lines{{"a", "b"}}));
}

TEST(BriefingText, HeightsFromDataCannotStopTheLayout)
{
    // A box lower than a line shows one line a page; a line height of no size lays out nothing.
    EXPECT_EQ(Pages("one two", 30.0f, 10.0f, 5.0f), (Lines{{"one"}, {"two"}}));
    EXPECT_EQ(Pages("one", 30.0f, 0.0f, 50.0f), Lines{});
    EXPECT_EQ(Pages("one", 30.0f, -3.0f, 50.0f), Lines{});
    // A box narrower than any byte ends the paragraph without a line.
    EXPECT_EQ(Pages("one", 5.0f, 10.0f, 50.0f), Lines{});
}

// A box whose icon and prompt font exist (the test has no graphical resources).
class TestBriefing : public ZNFE_BriefingEntity
{
protected:
    bool ResourceExists(const std::string& reference) const override
    {
        return reference == "FE.Icon" || reference == "FE.Font";
    }
};

class BriefingTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        m_Noter = Noter({"ZNMsg.KillPopUp"});
        AddValue("T.Briefing", "one\\ltwo");
        AddValue("FETXT.KeyName57", "Return");
        AddValue("Lang.Continue", "Continue");
        m_Desc = ZefPtr<ZNFE_BriefingDesc>(static_cast<ZNFE_BriefingDesc*>(ZNFE_BriefingDesc::sClass.CreateInstance()));
        m_Desc->m_Briefing_DataId = XString("T.Briefing");
        m_Desc->m_Briefing_FontSize = 10.0f;
        m_Desc->m_MaximumHeight = 30.0f;
        m_Desc->m_Continue_FontSize = 12.0f;
        m_Desc->m_Scale = XVector3{100.0f, 50.0f, 1.0f};
        m_Desc->m_Position = XVector3{0.0f, 0.0f, 0.0f};
        m_Desc->m_Icon_Scale_X = 20.0f;
        m_Desc->m_Icon_Scale_Y = 30.0f;
        XString* actions = m_Desc->m_Messages_Selected.Edit(1);
        actions[0] = XString("ZNMsg.KillPopUp");
    }
    int32_t Offer(ZNFE_BaseItem& item, const char* name)
    {
        TaskMessage message{uint16_t(ZNFindMessageId(name))};
        return item.HandleInput(&message);
    }
    void Start(TestBriefing& box)
    {
        box.SetDescription(m_Desc.Get());
        box.Initialise(1000);
    }

    MessageNoter* m_Noter = nullptr;
    ZefPtr<ZNFE_BriefingDesc> m_Desc;
};

TEST_F(BriefingTest, EachReleaseAfterAPressTurnsAPageAndTheLastPostsTheActionsOnce)
{
    TestBriefing box;
    Start(box);
    EXPECT_TRUE(box.IsA("ZNFE_BriefingEntity"));
    ASSERT_EQ(box.GetText().GetPageCount(), 2u);
    EXPECT_EQ(box.GetPage(), 0u);
    // The release of the press that opened the box is not its own.
    EXPECT_EQ(Offer(box, "Input.Menu.SelectReleased"), 0);
    EXPECT_EQ(box.GetPage(), 0u);
    EXPECT_FALSE(box.IsArmed());
    EXPECT_EQ(Offer(box, "Input.Menu.Select"), 0);
    EXPECT_TRUE(box.IsArmed());
    EXPECT_EQ(Offer(box, "Input.Menu.SelectReleased"), 0);
    EXPECT_EQ(box.GetPage(), 1u);
    EXPECT_EQ(Offer(box, "Input.Menu.Select"), 0);
    EXPECT_EQ(Offer(box, "Input.Menu.SelectReleased"), 0);
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUp"), 0u); // posted by the next update
    box.Advance(1010);
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUp"), 1u);
    EXPECT_TRUE(box.IsDone());
    for (const char* key : {"Input.Menu.Select", "Input.Menu.SelectReleased", "Input.LeftMousePressed"})
        EXPECT_EQ(Offer(box, key), 0) << key;
    box.Advance(1100);
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUp"), 1u);
    // Other keys go on to the menu.
    EXPECT_EQ(Offer(box, "Input.Menu.Down"), 1);
}

TEST_F(BriefingTest, TheMouseArmsTheBoxAndTurnsItsPages)
{
    TestBriefing box;
    Start(box);
    EXPECT_EQ(Offer(box, "Input.LeftMousePressed"), 0);
    EXPECT_EQ(Offer(box, "Input.LeftMouseReleased"), 0);
    EXPECT_EQ(box.GetPage(), 1u);
}

TEST_F(BriefingTest, TheBoxIsLaidOutRoundItsTextIconAndPrompt)
{
    // Without an icon: the text from the left edge, the prompt's line under it.
    TestBriefing plain;
    Start(plain);
    EXPECT_FALSE(plain.HasIcon());
    EXPECT_TRUE(plain.HasPrompt());
    EXPECT_EQ(plain.GetText().GetPageHeight(), 10.0f);
    // Height = one line + 1.5 prompt sizes.
    EXPECT_EQ(plain.GetBoxExtents().x, 100.0f);
    EXPECT_EQ(plain.GetBoxExtents().y, 14.0f);
    EXPECT_EQ(plain.GetTextPosition().x, -100.0f);
    EXPECT_EQ(plain.GetPromptPosition().x, 100.0f);
    EXPECT_EQ(plain.GetPromptPosition().y, -14.0f + 6.0f);
    EXPECT_EQ(plain.GetPromptText(), "Return - Continue");

    // An icon on the left indents the text by its width and 5, and the box is at least its height.
    m_Desc->m_Icon_Id = XString("FE.Icon");
    TestBriefing iconed;
    Start(iconed);
    EXPECT_TRUE(iconed.HasIcon());
    EXPECT_EQ(iconed.GetTextPosition().x, 2.0f * 20.0f + 5.0f - 100.0f);
    EXPECT_EQ(iconed.GetBoxExtents().y, 30.0f);
    EXPECT_EQ(iconed.GetIconPosition().x, 20.0f - 100.0f);
    EXPECT_EQ(iconed.GetIconPosition().y, 0.0f);

    // Hung from the top of its area, or stood on its bottom.
    m_Desc->m_ControlPositionAdjustment = kPO_Top;
    TestBriefing top;
    Start(top);
    EXPECT_EQ(top.GetBoxPosition().y, 50.0f - 30.0f);
    m_Desc->m_ControlPositionAdjustment = kPO_Bottom;
    TestBriefing bottom;
    Start(bottom);
    EXPECT_EQ(bottom.GetBoxPosition().y, 30.0f - 50.0f);

    // An icon named by a text value.
    AddValue("T.Icon", "FE.Icon");
    m_Desc->m_Icon_Id = XString("T.Icon");
    TestBriefing named;
    Start(named);
    EXPECT_EQ(named.GetIcon(), "FE.Icon");
}

TEST_F(BriefingTest, AMissingTextShowsItsNameAndTheBoxStillCloses)
{
    m_Desc->m_Briefing_DataId = XString("T.Missing");
    TestBriefing box;
    Start(box);
    ASSERT_EQ(box.GetText().GetPageCount(), 1u);
    std::string shown;
    for (const std::string& line : box.GetText().GetPages()[0])
        shown += line;
    EXPECT_EQ(shown, "<T.Missing>");
    EXPECT_EQ(Offer(box, "Input.Menu.Select"), 0);
    EXPECT_EQ(Offer(box, "Input.Menu.SelectReleased"), 0);
    box.Advance(1000);
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUp"), 1u);
}

TEST_F(BriefingTest, ThePromptPulsesBetweenSixtyAndAHundred)
{
    TestBriefing box;
    Start(box);
    EXPECT_EQ(box.GetPulse(), 100.0f);
    box.Advance(1019); // not a whole step
    EXPECT_EQ(box.GetPulse(), 100.0f);
    box.Advance(1020); // up against the top: it turns
    EXPECT_EQ(box.GetPulse(), 100.0f);
    box.Advance(1040);
    EXPECT_EQ(box.GetPulse(), 98.0f);
    // A stalled frame steps five times at most.
    box.Advance(5000);
    EXPECT_EQ(box.GetPulse(), 88.0f);
    uint32_t now = 5000;
    float lowest = 100.0f;
    for (int i = 0; i < 40; ++i) {
        now += 20;
        box.Advance(now);
        lowest = std::min(lowest, box.GetPulse());
        EXPECT_GE(box.GetPulse(), 60.0f);
        EXPECT_LE(box.GetPulse(), 100.0f);
    }
    EXPECT_EQ(lowest, 60.0f);
}

} // namespace
