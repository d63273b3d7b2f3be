// Text boxes: wrapping never splits a UTF-8 sequence and always moves on, line breaks collapse,
// an overflowing text shrinks to 5 or scrolls with a separator after a pause, lines past the
// limits fade out, and a bound value shows its text (or its name when it is missing).
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/frontend/ZNFE_TextItemDescs.h"
#include "code/brantle/frontend/ZNFE_TextBoxEntity.h"
#include "code/brantle/frontend/ZNFE_TextWrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A font whose measure claims a fixed number of bytes fit, whatever they are.
class TextBoxFixedFit : public ZNFE_TextMeasure
{
public:
    explicit TextBoxFixedFit(size_t fit) : m_Fit(fit) {}
    size_t FitText(const char*, size_t, float, float) const override { return m_Fit; }
    float TextWidth(const char*, float) const override { return 0.0f; }

private:
    size_t m_Fit;
};

std::vector<std::string> TextBoxWrap(const char* text, float width, const ZNFE_TextMeasure& measure)
{
    std::vector<ZNFE_WrappedLine> lines;
    ZNFE_WrapText(text, measure, 1.0f, width, &lines);
    std::vector<std::string> texts;
    for (const ZNFE_WrappedLine& line : lines)
        texts.push_back(line.Text);
    return texts;
}

TEST(TextWrapTest, LinesBreakAtBlanksAndSplitLongWordsWhole)
{
    const ZNFE_MonospaceMeasure mono;
    struct WrapCase
    {
        const char* Text;
        float Width;
        std::vector<std::string> Lines;
    };
    const WrapCase cases[] = {
        {"one two three", 8.0f, {"one two", "three"}},
        {"well-known fact", 7.0f, {"well-", "known", "fact"}},
        {"abcdefgh", 4.0f, {"abc-", "def-", "gh"}},
        {"a\n\n\nb", 4.0f, {"a", "b"}},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 4.0f, {"\xC3\xA9-", "\xC3\xA9\xC3\xA9"}}, // never inside a character
        {"xy", 1.0f, {"x", "y"}},
        {"", 4.0f, {}},
        {"abc", 0.0f, {}}, // nothing fits: no line, no loop
    };
    for (const WrapCase& c : cases)
        EXPECT_EQ(TextBoxWrap(c.Text, c.Width, mono), c.Lines) << c.Text;
    // A font that claims two bytes fit a three-byte character still moves on by whole characters.
    const TextBoxFixedFit two(2);
    EXPECT_EQ(TextBoxWrap("\xE2\x82\xAC\xE2\x82\xAC", 9.0f, two),
              (std::vector<std::string>{"\xE2\x82\xAC-", "\xE2\x82\xAC-"}));
    const TextBoxFixedFit huge(1000);
    EXPECT_EQ(TextBoxWrap("abc", 1.0f, huge), std::vector<std::string>{"abc"});
}

class TextBoxTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        m_Descriptor =
            ZefPtr<ZNFE_TextBoxDesc>(static_cast<ZNFE_TextBoxDesc*>(ZNFE_TextBoxDesc::sClass.CreateInstance()));
        m_Descriptor->m_Scale.x = 20.0f; // 40 wide: 4 characters at size 10
        m_Descriptor->m_Scale.y = 15.0f; // 30 high: 3 lines at size 10
        m_Descriptor->m_AutoScrollDelay = 100;
    }
    void Make(uint32_t now = 0)
    {
        m_Box.SetDescription(m_Descriptor.Get());
        m_Box.SetFontSize(10.0f);
        m_Box.BindData();
        m_Box.Initialise(now);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const ZNFE_TextLine& line : m_Box.GetLines())
            texts.push_back(line.Text);
        return texts;
    }
    ZefPtr<ZNFE_TextBoxDesc> m_Descriptor;
    ZNFE_TextBoxEntity m_Box;
};

// A box's text is drawn at its descriptor's size, or at the front end's default size when the
// descriptor gives none (0, or no positive number); without the default value, at 20.
TEST_F(TextBoxTest, TheTextSizeIsTheDescriptorsOverrideOrTheDefaultSize)
{
    struct Case
    {
        float Override;
        float Size;
    };
    const auto check = [this](const Case& c, const char* when) {
        m_Descriptor->m_FontSizeOverride = c.Override;
        ZNFE_TextBoxEntity box;
        box.SetDescription(m_Descriptor.Get());
        box.Initialise(0);
        box.SetText("a");
        EXPECT_FLOAT_EQ(box.GetFontSize(), c.Size) << c.Override << " " << when;
        ASSERT_FALSE(box.GetLines().empty());
        EXPECT_FLOAT_EQ(box.GetLines().front().Height, c.Size) << c.Override << " " << when;
    };
    for (const Case& c : {Case{0.0f, 20.0f}, Case{18.0f, 18.0f}})
        check(c, "without the default value");
    AddValue("FE.TextBoxTextSize", 16.0f);
    for (const Case& c : {Case{14.0f, 14.0f}, Case{0.0f, 16.0f}, Case{-3.0f, 16.0f}, Case{NAN, 16.0f}})
        check(c, "with the default value 16");
}

TEST_F(TextBoxTest, AnOverflowingTextShrinksToTheSmallestSizeThenOverflows)
{
    m_Descriptor->m_AutoScale = true;
    m_Descriptor->m_Justification = kEdgeJustifyTopLeft;
    Make();
    m_Box.SetText("aa bb cc dd");
    EXPECT_FALSE(m_Box.IsScrolling());
    EXPECT_FLOAT_EQ(m_Box.GetFittedFontSize(), 8.0f); // 5 letters a line at 8: two lines fit in 30
    m_Box.SetText(std::string(400, 'x').c_str());
    EXPECT_FLOAT_EQ(m_Box.GetFittedFontSize(), ZNFE_TextBoxEntity::kSmallestFontSize);
    EXPECT_GT(m_Box.GetLines().size(), 6u);
    // Top justified: the first lines are whole, those past the bottom are not drawn.
    EXPECT_TRUE(m_Box.GetPlaces().front().Visible);
    EXPECT_FALSE(m_Box.GetPlaces().back().Visible);
}

TEST_F(TextBoxTest, AScrollingTextPausesThenLoopsWithASeparator)
{
    m_Descriptor->m_AutoScrollSpeed = 0.5f;
    Make(1000);
    m_Box.SetText("aaa bbb ccc ddd");
    ASSERT_TRUE(m_Box.IsScrolling());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"aaa", "bbb", "ccc", "ddd", " ", "..", " "}));
    EXPECT_EQ(m_Box.GetLines()[5].Ordinal, 0u);
    EXPECT_EQ(m_Box.GetPlaces()[5].Alignment & 12u, 0u); // the separator is centred
    // 100 ms of pause, then half a line a step; a frame of 10 ms does nothing.
    m_Box.Advance(1100);
    EXPECT_FLOAT_EQ(m_Box.GetScrollPosition(), 0.0f);
    m_Box.Advance(1110);
    EXPECT_FLOAT_EQ(m_Box.GetScrollPosition(), 0.0f);
    m_Box.Advance(1140);
    EXPECT_FLOAT_EQ(m_Box.GetScrollPosition(), 1.0f);
    // Past one line the first line goes to the end.
    m_Box.Advance(1180);
    EXPECT_FLOAT_EQ(m_Box.GetScrollPosition(), 0.5f);
    EXPECT_EQ(m_Box.GetLines().front().Text, "bbb");
    EXPECT_EQ(m_Box.GetLines().back().Text, "aaa");
    // The line half past the upper limit is squeezed and faded.
    bool faded = false;
    for (const ZNFE_TextLinePlace& place : m_Box.GetPlaces())
        faded = faded || (place.Visible && place.Visibility < 1.0f);
    EXPECT_TRUE(faded);

    // One line never scrolls, however little room it has.
    m_Descriptor->m_Scale.y = 1.0f;
    m_Box.SetText("aaa");
    EXPECT_FALSE(m_Box.IsScrolling());
}

TEST_F(TextBoxTest, ABoundValueShowsItsTextOrItsName)
{
    AddValue("T.Count", int32_t(42));
    m_Descriptor->m_TextGameDataId = XString("T.Count");
    Make();
    EXPECT_EQ(Texts(), std::vector<std::string>{"42"});
    ASSERT_EQ(ZNSetDataInt("T.Count", 7), S_OK);
    EXPECT_EQ(Texts(), std::vector<std::string>{"7"});

    ZNFE_TextBoxEntity missing;
    m_Descriptor->m_TextGameDataId = XString("No.Such");
    m_Descriptor->m_Scale.x = 100.0f;
    missing.SetDescription(m_Descriptor.Get());
    missing.SetFontSize(10.0f);
    missing.Initialise(0);
    ASSERT_EQ(missing.GetLines().size(), 1u);
    EXPECT_EQ(missing.GetLines()[0].Text, ">No.Such<");

    // The state picks colours and frame.
    EXPECT_EQ(m_Box.GetLook(), ZNFE_TextBoxEntity::Look::Normal);
    (void)m_Box.SetActivated(true);
    EXPECT_EQ(m_Box.GetFrameType(), uint32_t(kMT_TextActiveBorder));
    m_Box.SetEnabled(false);
    EXPECT_EQ(m_Box.GetFrontColour(), uint32_t(kGC_Disabled_Grey));
    EXPECT_EQ(ZNFE_JustificationCode(kEdgeJustifyBottomRight), 10u);
    EXPECT_EQ(ZNFE_JustificationCode(77), 0u);
}

} // namespace
