// The simple items: a button fires on press or on release and never during its transition, its
// look follows its state; an input item turns the keys into its own lists; a title fits its text
// and runs its underline to just past the text; the look tables give magenta outside their range.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameSounds.h"
#include "code/brantle/data/access/ZNShortSounds.h"
#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/frontend/ZNFE_ButtonEntity.h"
#include "code/brantle/frontend/ZNFE_GfxTables.h"
#include "code/brantle/frontend/ZNFE_InputEntity.h"
#include "code/brantle/frontend/ZNFE_TitleControlEntity.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

void SimpleItemsList(MFieldArray<XString>& list, std::initializer_list<const char*> actions)
{
    XString* texts = list.Edit(uint32_t(actions.size()));
    for (const char* action : actions)
        *texts++ = XString(action);
}

template <class Record> ZefPtr<Record> SimpleItemsRecord()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

class SimpleButton : public ZNFE_ButtonEntity
{
public:
    bool IsInTransition() const override { return Transition; }
    bool Transition = false;
};

class SimpleItemsTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        m_Noter = Noter({"ZNMsg.CreatePopUp", "ZNMsg.KillPopUp", "ZNMsg.KillAllPopUp"});
    }
    int32_t Offer(ZNFE_BaseItem& item, const char* name)
    {
        TaskMessage message{uint16_t(ZNFindMessageId(name))};
        return item.HandleInput(&message);
    }
    MessageNoter* m_Noter = nullptr;
};

TEST_F(SimpleItemsTest, AButtonFiresOnPressOrRelease)
{
    struct PressCase
    {
        bool OnRelease;
        bool Highlighted;
        bool Transition;
        const char* Message;
        int32_t Result;
        size_t Selected;
    };
    const PressCase cases[] = {
        {false, true, false, "Input.Menu.Select", 0, 1},        {false, true, false, "Input.LeftMousePressed", 0, 1},
        {true, true, false, "Input.Menu.Select", 1, 0},         // waits for the release
        {true, true, false, "Input.Menu.SelectReleased", 0, 1}, // the press above was seen
        {true, true, false, "Input.LeftMouseReleased", 1, 0},   // no press left
        {false, false, false, "Input.Menu.Select", 1, 0},       // not highlighted
        {false, true, true, "Input.Menu.Select", 1, 0},         // during its transition
        {false, false, false, "Input.Menu.ForceSelect", 0, 1},  // no highlight needed
        {false, true, true, "Input.Menu.ForceSelect", 1, 0},    {false, true, false, "Input.PageUp", 1, 0},
    };
    ZefPtr<ZNFE_MenuButtonDesc> descriptor = SimpleItemsRecord<ZNFE_MenuButtonDesc>();
    SimpleItemsList(descriptor->m_Messages_Selected, {"ZNMsg.KillPopUp"});
    SimpleItemsList(descriptor->m_Messages_Highlighted, {"ZNMsg.CreatePopUp$Hi"});
    SimpleButton button;
    button.SetDescription(descriptor.Get());
    button.Initialise();
    for (const PressCase& c : cases) {
        descriptor->m_OnRelease = c.OnRelease;
        button.Transition = c.Transition;
        (void)button.SetHighlighted(c.Highlighted);
        m_Noter->m_Heard.clear();
        EXPECT_EQ(Offer(button, c.Message), c.Result) << c.Message << c.OnRelease;
        EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUp"), c.Selected) << c.Message << c.OnRelease;
    }
    // A forced press on a button that is off does nothing: its actions are what it guards (the
    // naming pop-ups' Return presses OK so, and OK is off while the name is refused).
    (void)button.SetHighlighted(false);
    button.SetEnabled(false);
    m_Noter->m_Heard.clear();
    EXPECT_EQ(Offer(button, "Input.Menu.ForceSelect"), 1);
    EXPECT_EQ(m_Noter->Count("ZNMsg.KillPopUp"), 0u);
    button.SetEnabled(true);
    // Highlighting posts its list once per change.
    (void)button.SetHighlighted(false);
    m_Noter->m_Heard.clear();
    EXPECT_TRUE(button.SetHighlighted(true));
    EXPECT_FALSE(button.SetHighlighted(true));
    EXPECT_EQ(m_Noter->Count("ZNMsg.CreatePopUp"), 1u);
}

// Notes the names of the sounds the items play.
class SimpleItemsSounds : public ZNGameSounds
{
public:
    void StopMusic() override {}
    uint32_t PlaySound(const char* name) override
    {
        Played.push_back(name);
        return uint32_t(Played.size());
    }
    void SetEnvelope(uint32_t, uint32_t, float) override {}
    float GetVolume(uint32_t) override { return 1.0f; }
    void SetVolume(uint32_t, float) override {}
    void ReleaseSound(uint32_t) override {}
    std::vector<std::string> Played;
};

TEST_F(SimpleItemsTest, AButtonPlaysTheSoundsItsDescriptorNames)
{
    ZefPtr<ZNFE_MenuButtonDesc> descriptor = SimpleItemsRecord<ZNFE_MenuButtonDesc>();
    descriptor->m_Audio_Activated = kAUDIO_Click;
    descriptor->m_Audio_Highlighted = kAUDIO_Highlight;
    SimpleButton button;
    button.SetDescription(descriptor.Get());
    button.Initialise();
    SimpleItemsSounds sounds;
    ZNSetGameSounds(&sounds);
    (void)button.SetHighlighted(true);
    EXPECT_EQ(Offer(button, "Input.Menu.Select"), 0);
    descriptor->m_Audio_Highlighted = kAUDIO_None; // names no sound: none plays
    (void)button.SetHighlighted(false);
    (void)button.SetHighlighted(true);
    ZNReleaseShortSounds();
    ZNSetGameSounds(nullptr);
    EXPECT_EQ(sounds.Played, (std::vector<std::string>{"Highlight", "Click"}));
    // Without sound the button fires all the same.
    EXPECT_EQ(Offer(button, "Input.Menu.Select"), 0);
}

TEST_F(SimpleItemsTest, AButtonLooksItsStateAndIsHitInItsShape)
{
    AddValue("B.Label", "Play");
    AddValue("B.Off", int32_t(0));
    ZefPtr<ZNFE_MenuButtonDesc> descriptor = SimpleItemsRecord<ZNFE_MenuButtonDesc>();
    descriptor->m_ResourceName = XString("B.Label");
    descriptor->m_EnableId = XString("!B.Off");
    descriptor->m_Scale.x = 100.0f;
    descriptor->m_Scale.y = 20.0f;
    ZNFE_ButtonEntity button;
    button.SetDescription(descriptor.Get());
    button.SetDepth(4);
    button.BindData();
    button.Initialise();
    EXPECT_EQ(button.GetLabelText(), "Play");
    EXPECT_EQ(button.GetLook(), ZNFE_ButtonEntity::Look::Normal);
    (void)button.SetHighlighted(true);
    EXPECT_EQ(button.GetLook(), ZNFE_ButtonEntity::Look::Highlighted);
    EXPECT_EQ(button.GetFrameType(), uint32_t(kMT_ButtonBigHighlight));
    ASSERT_EQ(ZNSetDataInt("B.Off", 1), S_OK);
    EXPECT_EQ(button.GetLook(), ZNFE_ButtonEntity::Look::Disabled);
    EXPECT_EQ(button.GetFrontColour(), uint32_t(kGC_Disabled_Grey));
    EXPECT_EQ(button.GetFrameType(), uint32_t(kMT_ButtonBigDisabled));
    // The frame behind the label takes the lower depth.
    EXPECT_EQ(button.GetFrameDepth(), 34);
    EXPECT_EQ(button.GetLabelDepth(), 35);

    // Round: hit within 84 of the centre at half-width 100; square: inside the rectangle.
    EXPECT_TRUE(button.HitTest(84.0f, 0.0f));
    EXPECT_FALSE(button.HitTest(85.0f, 0.0f));
    button.SetScreenPlace(10.0f, 10.0f, 2.0f);
    EXPECT_TRUE(button.HitTest(10.0f + 168.0f, 10.0f));
    descriptor->m_SquareButton = true;
    EXPECT_TRUE(button.HitTest(10.0f + 200.0f, 10.0f - 40.0f));
    EXPECT_FALSE(button.HitTest(10.0f + 200.0f, 10.0f - 41.0f));

    descriptor->m_ResourceName = XString("No.Such");
    button.Initialise();
    EXPECT_EQ(button.GetLabelText(), ">No.Such<");
}

TEST_F(SimpleItemsTest, AnInputItemPostsItsOwnListsOrLeavesTheKey)
{
    ZefPtr<ZNFE_InputDesc> descriptor = SimpleItemsRecord<ZNFE_InputDesc>();
    SimpleItemsList(descriptor->m_Messages_Left, {"ZNMsg.KillPopUp", "ZNMsg.KillAllPopUp"});
    SimpleItemsList(descriptor->m_Messages_Cancel, {"ZNMsg.KillAllPopUp"});
    ZNFE_InputEntity input;
    input.SetDescription(descriptor.Get());
    EXPECT_EQ(Offer(input, "Input.Menu.Left"), 1); // no focus
    (void)input.SetHighlighted(true);
    EXPECT_EQ(Offer(input, "Input.Menu.Left"), 0);
    EXPECT_EQ(Offer(input, "Input.Menu.Right"), 1); // empty list: the menu navigates
    EXPECT_EQ(Offer(input, "Input.Menu.Cancel"), 0);
    EXPECT_EQ(Offer(input, "Input.PageUp"), 1);
    EXPECT_EQ(m_Noter->m_Heard,
              (std::vector<std::string>{"ZNMsg.KillPopUp", "ZNMsg.KillAllPopUp", "ZNMsg.KillAllPopUp"}));
    EXPECT_TRUE(input.IsA("ZNFE_InputEntity"));
    EXPECT_TRUE(input.IsA("ZNFE_BaseNavItem"));
    EXPECT_FALSE(input.IsA("ZNFE_ButtonEntity"));
}

TEST_F(SimpleItemsTest, ATitleFitsItsTextAndUnderlinesIt)
{
    AddValue("T.Name", "Options");
    AddValue("T.Nested", "Big /*T.Name*/");
    ZefPtr<ZNFE_TitleControlDesc> descriptor = SimpleItemsRecord<ZNFE_TitleControlDesc>();
    descriptor->m_Position.x = 20.0f;
    descriptor->m_Scale.x = 100.0f;
    descriptor->m_Scale.y = 30.0f;
    ZNFE_TitleControlEntity title;
    title.SetDescription(descriptor.Get());
    struct TitleCase
    {
        const char* Resource;
        const char* Text;
    };
    for (const TitleCase& c : {TitleCase{"T.Name", "Options"}, TitleCase{"T.Nested", "Big Options"},
                               TitleCase{"Gone", ">Gone<"}, TitleCase{"", ""}}) {
        descriptor->m_TextResourceID = XString(c.Resource);
        title.Initialise();
        EXPECT_EQ(title.GetText(), c.Text) << c.Resource;
    }
    // The wobble: every character plays one of its kind's clips, picked by the title's seed; none
    // without a text or with the animation switched off.
    descriptor->m_TextResourceID = XString("T.Name");
    descriptor->m_TextAnimSeed = 7;
    title.Initialise();
    EXPECT_STREQ(title.GetWobbleClips(), "High1;Low1;High3;Low3;High4;Low4");
    EXPECT_EQ(title.GetWobbleSeed(), 7u);
    descriptor->m_TextAnim = kTA_None;
    EXPECT_STREQ(title.GetWobbleClips(), "");
    descriptor->m_TextAnim = kTA_TitleRandom;
    descriptor->m_TextResourceID = XString("");
    title.Initialise();
    EXPECT_STREQ(title.GetWobbleClips(), "");
    // A text 400 wide at size 1 in a 200 wide title is fitted to 0.5, held at 2.
    const ZNFE_TitleLayout wide = title.Layout(400.0f, 12.0f);
    EXPECT_FLOAT_EQ(wide.Size, 2.0f);
    // A short text keeps the largest size; the underline runs from -350 to 15 past its end.
    const ZNFE_TitleLayout shortText = title.Layout(10.0f, 12.0f);
    EXPECT_FLOAT_EQ(shortText.Size, 12.0f);
    const float end = 20.0f - 100.0f + 120.0f + 15.0f;
    EXPECT_FLOAT_EQ(shortText.UnderlineScale[0], (end + 350.0f) / 2.0f);
    EXPECT_FLOAT_EQ(20.0f + shortText.UnderlinePosition[0] - shortText.UnderlineScale[0], -350.0f);
    EXPECT_FLOAT_EQ(shortText.UnderlinePosition[1], -22.0f);
    EXPECT_FLOAT_EQ(shortText.TextPosition[0], -100.0f);
    EXPECT_FALSE(title.IsShown());
}

TEST(GfxTablesTest, StylesOutsideTheTablesAreMagenta)
{
    Color4ub top{};
    Color4ub bottom{};
    ZNFE_GetGradientColours(kGC_Header_Orange, &top, &bottom);
    EXPECT_EQ(top.g, 241);
    EXPECT_EQ(bottom.g, 163);
    ZNFE_GetGradientColours(40, &top, &bottom);
    EXPECT_TRUE(top.r == 255 && top.g == 0 && top.b == 255 && bottom.r == 255 && bottom.g == 0);
    ZNFE_GetGradientColours(kGC_LAST_Dont_Use, &top, nullptr);
    EXPECT_EQ(top.g, 0);
    const Color4ub dark = ZNFE_GetBackgroundColour(kBC_Dark);
    EXPECT_EQ(dark.b, 83);
    const Color4ub odd = ZNFE_GetBackgroundColour(9);
    EXPECT_TRUE(odd.r == 255 && odd.g == 0 && odd.b == 255);
    EXPECT_STREQ(ZNFE_GetTextAnimName(kTA_None), "");
    EXPECT_STREQ(ZNFE_GetTextAnimName(kTA_SmallWobble), "High2,Low2");
    EXPECT_STREQ(ZNFE_GetTextAnimName(99), "MessageAction");
    struct FitCase
    {
        float TextWidth, Width, Largest, Size;
    };
    for (const FitCase& c : {FitCase{200.0f, 100.0f, 12.0f, 2.0f}, FitCase{10.0f, 100.0f, 12.0f, 10.0f},
                             FitCase{1.0f, 100.0f, 12.0f, 12.0f}, FitCase{0.0f, 100.0f, 12.0f, 12.0f}})
        EXPECT_FLOAT_EQ(ZNFE_FitFontSize(c.TextWidth, c.Width, c.Largest), c.Size) << c.TextWidth;
}

} // namespace
