// The screen: its mode list is read once, and the full-screen mode is chosen by score.
#include "tests/engine/render/RenderTestSupport.h"

#include "engine/render/device/XOglScreen.h"

namespace {

// Getting the same pointer twice shows that the list is kept, so pointers into it stay good
// between calls.
TEST(XOglScreenTest, TheModeListIsReadOnceAndKept)
{
    ZefPtr<XOglScreen> screen(static_cast<XOglScreen*>(ZefCreateInstance(XOglScreen::kClassGuid)));
    ASSERT_TRUE(screen);
    uint32_t count = 0;
    const XOglDisplayMode* first = screen->ListDisplayModes(&count);
    uint32_t again = 0;
    EXPECT_EQ(screen->ListDisplayModes(&again), first);
    EXPECT_EQ(again, count);
    EXPECT_LE(count, XOglScreen::kMaxModes);
    EXPECT_EQ(screen->SetDisplayMode(nullptr, 0), E_FAIL);
    // A machine without a display may list no modes, so the checks that need one are skipped
    // there.
    if (count > 0) {
        EXPECT_EQ(screen->SetDisplayMode(&first[0], 2), S_OK);
        EXPECT_EQ(screen->GetChosenMode(), &first[0]);
        // SetDisplayMode writes its second argument into the screen's own list entry, which is why
        // the change shows through this pointer to const.
        EXPECT_EQ(first[0].Kind, 2);
    }
}

// Chosen is -1 when there is nothing to choose. In the table below the first number of each mode
// equals its place in its list.
struct ChoiceCase
{
    const char* Name;
    std::vector<XOglDisplayMode> Modes;
    // Signed and 64 bits wide, it holds any 32-bit place as well as -1.
    int64_t Chosen;
};

// GoogleTest finds this function by argument type and prints the case's name instead of its raw
// bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << c.Name;
}

class DisplayModeChoiceTest : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(DisplayModeChoiceTest, TheFirstBestScoringModeWins)
{
    XDisplaySettings wanted; // 800 x 600, depth 24 to 32, 60 Hz
    const ChoiceCase& c = GetParam();
    EXPECT_EQ(ZefChooseDisplayMode(c.Modes.data(), uint32_t(c.Modes.size()), wanted), c.Chosen);
}

// Depths of 32 and 24 both lie in the wanted range, so those two modes tie and the earlier one
// stays. In the refresh case the later mode wins because it has the 60 Hz asked for.
INSTANTIATE_TEST_SUITE_P(
    Modes, DisplayModeChoiceTest,
    ::testing::Values(
        ChoiceCase{"NoModes", {}, -1},
        ChoiceCase{"TheRequestedSizeWinsOverABetterDepth", {{0, 1024, 768, 60, 32, 2}, {1, 800, 600, 75, 16, 2}}, 1},
        ChoiceCase{"TheEarliestOfEqualScoresWins", {{0, 800, 600, 60, 32, 2}, {1, 800, 600, 60, 24, 2}}, 0},
        ChoiceCase{"ABetterRefreshRateWinsLater", {{0, 800, 600, 85, 32, 2}, {1, 800, 600, 60, 32, 2}}, 1},
        ChoiceCase{"WithoutTheSizeTheScoresDecide",
                   {{0, 640, 480, 60, 32, 2}, {1, 1024, 600, 60, 32, 2}, {2, 1024, 768, 60, 32, 2}},
                   1}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.Name); });

} // namespace
