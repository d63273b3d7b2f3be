// Screen text lines as the debug text fills them: each line added at the end of all four
// arrays, and cleared in one call.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/scene/data/geometry/XScreenText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Line
{
    const char* Text;
    ZefVec2f Position;
    uint16_t Size;
    ZefColor4f Colour;
};

// The counts are asserted first because the indexing in the loop relies on them. A failed ASSERT
// leaves only this helper, so the calling test goes on with its next step. With an empty list the
// loop does nothing and the check is that all four arrays are empty.
void ExpectLines(const XScreenText& screen, const std::vector<Line>& lines)
{
    ASSERT_EQ(screen.m_Text.GetCount(), lines.size());
    ASSERT_EQ(screen.m_Position.GetCount(), lines.size());
    ASSERT_EQ(screen.m_FontSize.GetCount(), lines.size());
    ASSERT_EQ(screen.m_Color.GetCount(), lines.size());
    ASSERT_EQ(screen.CheckCounts(), S_OK);
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(screen.m_Text[uint32_t(i)].c_str(), lines[i].Text);
        EXPECT_EQ(screen.m_Position[uint32_t(i)].x, lines[i].Position.x);
        EXPECT_EQ(screen.m_Position[uint32_t(i)].y, lines[i].Position.y);
        EXPECT_EQ(screen.m_FontSize[uint32_t(i)], lines[i].Size);
        EXPECT_EQ(screen.m_Color[uint32_t(i)].g, lines[i].Colour.g);
        EXPECT_EQ(screen.m_Color[uint32_t(i)].a, lines[i].Colour.a);
    }
}

TEST(ScreenTextLines, AddedAtTheEndAndClearedTogether)
{
    ZefPtr<XScreenText> screen = MakeScene<XScreenText>();
    const std::vector<Line> lines = {
        {"FPS: 59.9", {4.0f, 4.0f}, 12, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"cull:     3 draw:    10", {4.0f, 18.0f}, 12, {0.5f, 1.0f, 0.5f, 1.0f}},
        {"", {4.0f, 32.0f}, 16, {1.0f, 0.0f, 0.0f, 0.5f}},
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        // AddLine returns the index of the line it added, so the three calls must give 0, 1 and 2.
        EXPECT_EQ(XScreenText::AddLine(screen.Get(), l.Text, l.Position, l.Size, l.Colour), int32_t(i));
    }
    ExpectLines(*screen, lines);

    XScreenText::Clear(screen.Get());
    ExpectLines(*screen, {});
    // A null text is stored as an empty string and still takes a line. The index 0 shows that
    // numbering starts again after Clear.
    EXPECT_EQ(XScreenText::AddLine(screen.Get(), nullptr, {1.0f, 2.0f}, 8, {0, 0, 0, 1}), 0);
    ExpectLines(*screen, {{"", {1.0f, 2.0f}, 8, {0, 0, 0, 1}}});
}

TEST(ScreenTextLines, ArraysOfUnequalLengthComeOutEqual)
{
    ZefPtr<XScreenText> screen = MakeScene<XScreenText>();
    XScreenText::AddLine(screen.Get(), "one", {0, 0}, 10, {1, 1, 1, 1});
    // Colours for more lines than there is text: the new line follows the text.
    screen->m_Color.Edit(4);
    // With one text and four colours in place, the new line must get index 1, not 4. ExpectLines
    // then wants two entries in each array, so the surplus colours have to be gone.
    EXPECT_EQ(XScreenText::AddLine(screen.Get(), "two", {0, 14}, 10, {1, 1, 1, 1}), 1);
    ExpectLines(*screen, {{"one", {0, 0}, 10, {1, 1, 1, 1}}, {"two", {0, 14}, 10, {1, 1, 1, 1}}});
}

TEST(ScreenTextLines, NoScreenTextNoLine)
{
    // Null is accepted by both calls. AddLine answers -1, which cannot be mistaken for the index
    // of a line.
    EXPECT_EQ(XScreenText::AddLine(nullptr, "x", {0, 0}, 10, {1, 1, 1, 1}), -1);
    XScreenText::Clear(nullptr);
}

} // namespace
