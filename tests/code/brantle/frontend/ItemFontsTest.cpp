// The fonts the menu data names: a text box draws its lines in its FontName and wraps them with
// that font's measure, a briefing its lines in its Briefing_Font and with its Briefing_TextAnim;
// a name that is no text resource draws in the front end's font.
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/engine/resources/TextTestSupport.h"

#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/frontend/ZNFE_BriefingEntity.h"
#include "code/brantle/frontend/ZNFE_MenuGraphic.h"
#include "code/brantle/frontend/ZNFE_TextBoxEntity.h"
#include "engine/resources/instances/XResourceDescriptor.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A second font name beside the front end's own, registered by the fixture so that a box can name
// a font that exists and isn't the default.
constexpr const char* kOtherFont = "T.OtherFont";

class ItemFontsTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        m_Resources = ZefGetGraphicalResourceManager();
        ASSERT_EQ(m_Resources->Initialise(nullptr), S_OK);
        // The null resource is registered and its section loaded before the fonts. It also gives
        // the tests a name that exists but is no text resource.
        const ZefNullResourceRow null{"NULL", 46, 8};
        ASSERT_EQ(m_Resources->RegisterNullResources(&null, 1), S_OK);
        ASSERT_TRUE(ZefSucceeded(m_Resources->LoadSection(46)));
        // The font file must be on disk before section 47 loads, because both text rows name it.
        // As the two fonts share one file, they differ only in name, which is why the tests
        // compare names and not widths.
        ASSERT_EQ(texttest::SaveFont(Path("ZN Font.zef"), texttest::TestFont().Get()), S_OK);
        const ZefTextResourceRow fonts[] = {{ZNFE_MenuGraphic::kFontName, 47, 62, "ZN Font.zef", 0x204, 0.1f, -0.1f},
                                            {kOtherFont, 47, 62, "ZN Font.zef", 0x204, 0.1f, -0.1f}};
        ASSERT_EQ(m_Resources->RegisterTextResources(fonts, 2), S_OK);
        ASSERT_TRUE(ZefSucceeded(m_Resources->LoadSection(47)));
    }
    static std::string FontOf(XGraphicalInstanceCore* text)
    {
        // A text that was never made gives "(none)", so the comparison fails with a readable name
        // instead of following a null pointer.
        if (text == nullptr || text->GetDescriptor() == nullptr)
            return "(none)";
        return text->GetDescriptor()->GetName();
    }
};

TEST_F(ItemFontsTest, ANameThatIsNoTextResourceIsTheFrontEndsFont)
{
    ZNFE_MenuGraphic graphic;
    ASSERT_NE(graphic.GetMeasure(), nullptr);
    const struct
    {
        const char* Name;
        // "NULL" is registered but not as text, and "T.NoSuchFont" isn't registered at all; both
        // end at the front end's font, as does an empty name.
        const char* Drawn;
    } cases[] = {{kOtherFont, kOtherFont},
                 {"", "FE.Font"},
                 {"FE.Font", "FE.Font"},
                 {"NULL", "FE.Font"},
                 {"T.NoSuchFont", "FE.Font"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(ZNFE_MenuGraphic::FontOrDefault(c.Name), c.Drawn) << c.Name;
        const ZNFE_TextMeasure* measure = graphic.GetMeasure(c.Name);
        ASSERT_NE(measure, nullptr) << c.Name;
        // Measures are compared by address: a name that falls back must return the very object
        // that GetMeasure() gives without a name, and the other font must return a different one.
        EXPECT_EQ(measure == graphic.GetMeasure(), std::string(c.Drawn) == "FE.Font") << c.Name;
        EXPECT_EQ(measure, graphic.GetMeasure(c.Name)) << "one measure a font";
        EXPECT_GT(measure->TextWidth("BC", 10.0f), 0.0f) << c.Name;
    }
}

TEST_F(ItemFontsTest, ATextBoxDrawsItsLinesInItsFont)
{
    ZNFE_MenuGraphic graphic;
    for (const char* font : {kOtherFont, "T.NoSuchFont"}) {
        ZefPtr<ZNFE_TextBoxDesc> d(static_cast<ZNFE_TextBoxDesc*>(ZNFE_TextBoxDesc::sClass.CreateInstance()));
        d->m_FontName = XString(font);
        d->m_Scale = XVector3{150.0f, 40.0f, 1.0f};
        ZNFE_TextBoxEntity box;
        box.SetDescription(d.Get());
        // The box reports the name from its descriptor unchanged, even when no such font exists.
        // The fallback happens later, in GetMeasure and when the line is drawn.
        EXPECT_STREQ(box.GetFontName(), font);
        // The measure goes in before the text, since the box wraps its lines with it.
        box.SetMeasure(graphic.GetMeasure(box.GetFontName()));
        box.Initialise(0);
        box.SetText("one two");
        graphic.Add(&box);
        graphic.Refresh();
        EXPECT_EQ(FontOf(graphic.GetShownText(&box, 0)), ZNFE_MenuGraphic::FontOrDefault(font)) << font;
        // The graphic outlives the box of each pass and was given its address, so it is cleared
        // before the box is destroyed.
        graphic.Clear();
    }
}

TEST_F(ItemFontsTest, ABriefingDrawsItsLinesInItsFontWithItsLetterAnimation)
{
    // The text holds a backslash and the letter n, not a newline character. The briefing breaks
    // there, which gives the two lines looked up below as 0 and 1.
    AddValue("T.Briefing", "one\\ntwo");
    ZefPtr<ZNFE_BriefingDesc> d(static_cast<ZNFE_BriefingDesc*>(ZNFE_BriefingDesc::sClass.CreateInstance()));
    d->m_Briefing_DataId = XString("T.Briefing");
    d->m_Briefing_Font = XString(kOtherFont);
    d->m_Briefing_FontSize = 10.0f;
    // The small wobble gives the pair "High2,Low2" and the large one "High1,Low1".
    d->m_Briefing_TextAnim = kTA_SmallWobble;
    d->m_MaximumHeight = 60.0f;
    d->m_Scale = XVector3{100.0f, 50.0f, 1.0f};
    ZNFE_MenuGraphic graphic;
    ZNFE_BriefingEntity box;
    box.SetDescription(d.Get());
    box.SetMeasure(graphic.GetMeasure(box.GetFontName()));
    box.Initialise(1000);
    EXPECT_STREQ(box.GetLineAnimation(), "High2,Low2");
    graphic.Add(&box);
    graphic.Refresh();
    EXPECT_EQ(FontOf(graphic.GetShownText(&box, 0)), kOtherFont);
    EXPECT_EQ(FontOf(graphic.GetShownText(&box, 1)), kOtherFont);
    // Without a letter animation the lines stand still.
    d->m_Briefing_TextAnim = kTA_None;
    // The descriptor is changed after Initialise, with no second SetDescription, and the answer
    // follows: the box reads the animation from the descriptor at each call.
    EXPECT_STREQ(box.GetLineAnimation(), "");
    d->m_Briefing_TextAnim = kTA_LargeWobble;
    EXPECT_STREQ(box.GetLineAnimation(), "High1,Low1");
}

} // namespace
