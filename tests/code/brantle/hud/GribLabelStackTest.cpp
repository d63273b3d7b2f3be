// The labels of Gribs standing close, kept apart on the screen: where each is raised to, and the
// stack the match's labels share.
#include "code/brantle/hud/GribLabelStack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct GribLabelStackCase
{
    const char* what;
    std::vector<GribLabelBox> boxes;
    std::vector<float> raises;
};

TEST(GribLabelStackTest, LabelsThatWouldOverlapAreRaisedJustClearOfTheOnesBelow)
{
    const float gap = 2.0f;
    const GribLabelStackCase cases[] = {
        {"apart side by side", {{0, 0, 10, 5}, {25, 0, 10, 5}}, {0, 0}},
        {"apart one above the other", {{0, 0, 10, 5}, {0, 20, 10, 5}}, {0, 0}},
        // The higher one goes up until its bottom is gap above the lower one's top: 5 + 2 - (4 - 5).
        {"overlapping: the higher one rises", {{0, 4, 10, 5}, {3, 0, 10, 5}}, {8, 0}},
        {"at one place: the first given stays", {{0, 0, 10, 5}, {0, 0, 10, 5}}, {0, 12}},
        // Three in a column: each above the one below, and the third clears both.
        {"three at one place", {{0, 0, 10, 5}, {0, 0, 10, 5}, {0, 0, 10, 5}}, {0, 12, 24}},
        // The second rises clear of the first, and the third, clear of the first, meets it there.
        {"raised into the one raised below it", {{0, 0, 10, 5}, {12, 2, 10, 5}, {0, 14, 10, 5}}, {0, 10, 10}},
        {"just touching with less than the gap", {{0, 0, 10, 5}, {0, 11, 10, 5}}, {0, 1}},
        {"broken sizes stay and cover nothing",
         {{0, 0, std::numeric_limits<float>::quiet_NaN(), 5}, {0, 0, -1, 5}, {0, 0, 10, 5}},
         {0, 0, 0}},
        {"none", {}, {}},
    };
    for (const GribLabelStackCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> raises = GribLabelRaises(c.boxes, gap);
        ASSERT_EQ(raises.size(), c.raises.size());
        for (size_t i = 0; i < raises.size(); ++i)
            EXPECT_FLOAT_EQ(raises[i], c.raises[i]) << i;
        // Whatever the case, no two usable boxes overlap once raised.
        for (size_t a = 0; a < c.boxes.size(); ++a)
            for (size_t b = a + 1; b < c.boxes.size(); ++b) {
                const GribLabelBox& p = c.boxes[a];
                const GribLabelBox& q = c.boxes[b];
                if (!(p.HalfWidth >= 0 && q.HalfWidth >= 0))
                    continue;
                const bool side = std::fabs(p.X - q.X) < p.HalfWidth + q.HalfWidth;
                const float dy = std::fabs((p.Y + raises[a]) - (q.Y + raises[b]));
                EXPECT_FALSE(side && dy < p.HalfHeight + q.HalfHeight) << a << " and " << b;
            }
    }
}

TEST(GribLabelStackTest, TheMatchsLabelsShareOneStackBySlot)
{
    GribLabelStack& stack = GribLabelStack::Get();
    stack.Clear();
    stack.Report(3, {0, 0, 10, 5});
    EXPECT_EQ(stack.RaiseOf(3), 0.0f);
    stack.Report(7, {0, 0, 10, 5});
    // Equal heights go in slot order: the later slot rises.
    EXPECT_EQ(stack.RaiseOf(3), 0.0f);
    EXPECT_EQ(stack.RaiseOf(7), 12.0f);
    stack.Report(1, {0, -1, 10, 5});
    EXPECT_EQ(stack.RaiseOf(3), 11.0f);
    EXPECT_EQ(stack.RaiseOf(7), 23.0f);
    // A label that shows nothing covers nothing and is not raised.
    stack.Forget(1);
    EXPECT_EQ(stack.RaiseOf(1), 0.0f);
    EXPECT_EQ(stack.RaiseOf(7), 12.0f);
    // Slots outside the sixteen are ignored.
    stack.Report(16, {0, 0, 10, 5});
    stack.Report(-1, {0, 0, 10, 5});
    EXPECT_EQ(stack.RaiseOf(16), 0.0f);
    EXPECT_EQ(stack.RaiseOf(7), 12.0f);
    stack.Clear();
    EXPECT_EQ(stack.RaiseOf(7), 0.0f);
}

} // namespace
