// The window size and full screen kept in the save game: the menu's sizes, reading a saved choice
// (a hand-edited one is checked) and applying it at start where the user's switches left it open.
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/support/ErrorReportCapture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/flow/DisplayChoice.h"
#include "engine/kernel/app/ZefTaskAppBase.h"

#include <gtest/gtest.h>

namespace {

// A program without a display whose user switches a case sets.
class DisplayChoiceApp : public ZefTaskAppBase
{
public:
    // Sets the inherited flags directly, as a combination of the kUserGave bits.
    void SetUserSwitches(uint8_t given) { m_UserDisplaySwitches = given; }
};

class DisplayChoiceTest : public FlowTest
{
protected:
    // Setting fails while a value does not exist, so the first call in a test adds the three
    // values and later calls overwrite them.
    void Save(uint32_t width, uint32_t height, uint32_t fullScreen)
    {
        for (const auto& [name, value] : {std::pair{"SAVE.ScreenW", width}, std::pair{"SAVE.ScreenH", height},
                                          std::pair{"SAVE.FullScreen", fullScreen}}) {
            // The cast keeps the 32 bits: 4294967295 is stored as -1 and is the same number again
            // when read as unsigned.
            if (ZefFailed(ZNSetDataInt(name, int32_t(value))))
                AddValue(name, value);
        }
    }
};

// The next size is the first with a larger area: 1024x768 has 786432 pixels, so 1280x720 with
// 921600 follows although it is lower. A size not on the list, such as 1000x700 (700000), goes to
// the next larger one, and from the largest upwards the steps begin again at 640x480.
TEST_F(DisplayChoiceTest, TheMenuStepsThroughTheSizesByArea)
{
    const struct
    {
        uint32_t Width, Height, NextWidth, NextHeight;
    } cases[] = {
        {800, 600, 1024, 768},  {1024, 768, 1280, 720}, {1280, 720, 1280, 1024}, {1920, 1080, 640, 480},
        {5000, 5000, 640, 480}, {1, 1, 640, 480},       {1000, 700, 1024, 768},  {1280, 960, 1280, 1024},
    };
    for (const auto& c : cases) {
        const ZNDisplaySize next = ZNNextDisplaySize(c.Width, c.Height);
        EXPECT_EQ(next.Width, c.NextWidth) << c.Width << "x" << c.Height;
        EXPECT_EQ(next.Height, c.NextHeight) << c.Width << "x" << c.Height;
    }
}

TEST_F(DisplayChoiceTest, ASavedChoiceIsReadOnlyWhenItIsADisplaySize)
{
    ZNDisplayChoice choice;
    EXPECT_FALSE(ZNReadDisplayChoice(&choice)) << "no values at all";
    // Two zeros mean that nothing was chosen and are passed over silently, while a single zero or
    // a side above kMaxDisplaySize is reported. A FullScreen value other than 0 counts as on, as
    // the 7 shows.
    const struct
    {
        uint32_t Width, Height, FullScreen;
        bool Read;
        bool Reported;
    } cases[] = {
        {0, 0, 1, false, false},
        {1280, 1024, 0, true, false},
        {1600, 900, 7, true, false},
        {0, 768, 0, false, true},
        {1024, 0, 0, false, true},
        {kMaxDisplaySize + 1, 600, 0, false, true},
        {4294967295u, 4294967295u, 0, false, true},
    };
    for (const auto& c : cases) {
        Save(c.Width, c.Height, c.FullScreen);
        // Starts after Save(), so it holds just what the reading reports.
        ErrorReportCapture errors;
        // No row has these values, so a refused reading that wrote to its output would be noticed.
        ZNDisplayChoice read{1, 2, false};
        EXPECT_EQ(ZNReadDisplayChoice(&read), c.Read) << c.Width << "x" << c.Height;
        EXPECT_EQ(errors.Text().find("no display size") != std::string::npos, c.Reported) << c.Width;
        if (c.Read)
            EXPECT_EQ(read, (ZNDisplayChoice{c.Width, c.Height, c.FullScreen != 0}));
        else
            EXPECT_EQ(read, (ZNDisplayChoice{1, 2, false})) << "untouched";
    }
}

TEST_F(DisplayChoiceTest, TheSavedChoiceGivesWayToTheUsersSwitches)
{
    constexpr uint8_t kSize = Zef3dAppBase::kUserGaveWidth | Zef3dAppBase::kUserGaveHeight;
    constexpr uint8_t kMode = Zef3dAppBase::kUserGaveScreenMode;
    // The last row shows what a new program starts with: 800x600 in a window. Width and height
    // count as one choice, so a user who gave just the height keeps both from the program.
    const struct
    {
        const char* Name;
        uint8_t Given;
        bool Asked;
        ZNDisplayChoice After;
    } cases[] = {
        {"nothing given: the saved choice", 0, true, {1280, 1024, true}},
        {"the size given: only full screen", kSize, true, {800, 600, true}},
        {"only the height given: the size stays whole", Zef3dAppBase::kUserGaveHeight, true, {800, 600, true}},
        {"the mode given: only the size", kMode, true, {1280, 1024, false}},
        {"everything given: no change", kSize | kMode, false, {800, 600, false}},
    };
    Save(1280, 1024, 1);
    for (const auto& c : cases) {
        // A new program for each row, so that a request left pending by one does not count for the
        // next.
        DisplayChoiceApp app;
        app.SetUserSwitches(c.Given);
        EXPECT_EQ(ZNApplySavedDisplayChoice(&app), c.Asked) << c.Name;
        EXPECT_EQ(app.IsDisplayModePending(), c.Asked) << c.Name;
        EXPECT_EQ(ZNCurrentDisplay(&app), c.After) << c.Name;
    }
    // A choice the display already has asks for nothing; no program, no choice: nothing either.
    DisplayChoiceApp same;
    // The request is still pending here, yet the saved choice is compared with it and found equal.
    ASSERT_TRUE(same.RequestDisplayMode(1280, 1024, true));
    EXPECT_FALSE(ZNApplySavedDisplayChoice(&same));
    DisplayChoiceApp fresh;
    EXPECT_FALSE(ZNApplySavedDisplayChoice(nullptr));
    // Zeros stand for no saved choice, so the fresh program is asked for nothing.
    Save(0, 0, 0);
    EXPECT_FALSE(ZNApplySavedDisplayChoice(&fresh));
    EXPECT_FALSE(fresh.IsDisplayModePending());
}

} // namespace
