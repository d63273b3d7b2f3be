// The loading screen: its animation runs one frame per 50 ms at most and never skips a frame, a
// frame is drawn at most every 50 ms, every step pumps the network game and the self-test, the
// word for loading is never wider than 128, and a tip is one line up to 500 wide or splits after
// the first words wider than 490.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/shared/ZNServicePumps.h"
#include "code/brantle/flow/GameResourceTables.h"
#include "code/brantle/flow/LoadingScreen.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/runtime/math/ZefRandom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

uint32_t s_Now = 0;
std::vector<uint32_t> s_NetworkPumps;
std::vector<uint32_t> s_SelfTestPumps;

class LoadingScreenTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        s_Now = 1000;
        s_NetworkPumps.clear();
        s_SelfTestPumps.clear();
        ZNSetLoadingScreenClock([] { return s_Now; });
        ZNSetLoadingScreenTips(false);
        LoadLoadingSection();
    }
    void TearDown() override
    {
        if (ZNIsLoadingScreenShown()) {
            EXPECT_TRUE(ZefSucceeded(ZNHideLoadingScreen()));
        }
        ZNSetLoadingScreenClock(nullptr);
        ZNSetNetworkPump(nullptr);
        ZNSetSelfTestPump(nullptr);
        ZNSetLoadingScreenTips(false);
        FlowTest::TearDown();
    }
    static const float* ScaleOf(ZNLoadingScreenPart part) { return ZNGetLoadingScreenPart(part)->GetScale(); }
};

TEST_F(LoadingScreenTest, FramesAdvanceEvery50msAndAFrameIsDrawnAtMostEvery50ms)
{
    AddValue("Text.Loading", "Loading");
    const uint32_t drawnBefore = ZNGetLoadingScreenFrameCount();
    ASSERT_EQ(ZNShowLoadingScreen(), S_OK);
    EXPECT_TRUE(ZNIsLoadingScreenUp());
    EXPECT_EQ(ZNGetLoadingFrame(), 0u);
    std::vector<uint32_t> frames;
    for (uint32_t t = 10; t <= 500; t += 10) {
        s_Now = 1000 + t;
        EXPECT_TRUE(ZefSucceeded(ZNLoadingScreenStep()));
        frames.push_back(ZNGetLoadingFrame());
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        const uint32_t t = uint32_t(i + 1) * 10;
        EXPECT_EQ(frames[i], (t / 50) % 4) << "at " << t << " ms";
    }
    // The first frame at the showing, then one per 50 ms: 11 in 500 ms, not 51.
    EXPECT_EQ(ZNGetLoadingScreenFrameCount() - drawnBefore, 11u);
    auto* animation = static_cast<XBitmapInstance*>(ZNGetLoadingScreenPart(kLoadingAnimation));
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(ScaleOf(kLoadingPicture)[0], 64.0f);
    EXPECT_EQ(ScaleOf(kLoadingAnimation)[0], 32.0f);
    EXPECT_EQ(ZNGetLoadingScreenPart(kLoadingPicture)->GetPosition()[0], -32.0f);
    EXPECT_EQ(ZNGetLoadingScreenPart(kLoadingAnimation)->GetPosition()[1], 62.0f);
}

TEST_F(LoadingScreenTest, RareStepsAdvanceOneFrameEach)
{
    ASSERT_EQ(ZNShowLoadingScreen(), S_OK);
    std::vector<uint32_t> frames;
    for (int i = 1; i <= 6; ++i) {
        s_Now = 1000 + 300 * uint32_t(i);
        EXPECT_TRUE(ZefSucceeded(ZNLoadingScreenStep()));
        frames.push_back(ZNGetLoadingFrame());
    }
    EXPECT_EQ(frames, (std::vector<uint32_t>{1, 2, 3, 0, 1, 2}));
}

TEST_F(LoadingScreenTest, ShowAndHideGuardEachOtherAndGiveTheBinsBack)
{
    EXPECT_TRUE(ZefSucceeded(Resources()->SetActiveSceneBins(3, 40)));
    ErrorReportCapture errors;
    EXPECT_EQ(ZNHideLoadingScreen(), E_FAIL);
    EXPECT_EQ(errors.Text(), "Rendering not initialised\r\n");
    errors.Clear();
    ASSERT_EQ(ZNShowLoadingScreen(), S_OK);
    EXPECT_EQ(ZNShowLoadingScreen(), E_FAIL);
    EXPECT_EQ(Resources()->GetFirstActiveSceneBin(), 61);
    EXPECT_EQ(Resources()->GetLastActiveSceneBin(), 62);
    // The manager's loading progress and the long loads step the screen meanwhile.
    EXPECT_NE(Resources()->SetLoadProgressCallback(nullptr), nullptr);
    EXPECT_NE(ZNGetLoadingProgressStep(), nullptr);
    ASSERT_EQ(ZNHideLoadingScreen(), S_OK);
    EXPECT_FALSE(ZNIsLoadingScreenUp());
    EXPECT_EQ(ZNGetLoadingProgressStep(), nullptr);
    EXPECT_EQ(Resources()->GetFirstActiveSceneBin(), 3);
    EXPECT_EQ(Resources()->GetLastActiveSceneBin(), 40);
    EXPECT_EQ(ZNGetLoadingScreenPart(kLoadingPicture), nullptr);
    EXPECT_EQ(errors.Text(), "");
}

TEST_F(LoadingScreenTest, EveryStepPumpsTheNetworkAndTheSelfTestShownOrNot)
{
    ZNSetNetworkPump([](uint32_t now) { s_NetworkPumps.push_back(now); });
    ZNSetSelfTestPump([](uint32_t now) { s_SelfTestPumps.push_back(now); });
    s_Now = 1234;
    (void)ZNLoadingScreenStep(); // not shown: what counts is that nothing is drawn
    EXPECT_TRUE(ZefSucceeded(ZNShowLoadingScreen()));
    s_Now = 1240;
    ZNLoadingProgressStep(); // as a long load calls it
    EXPECT_EQ(s_NetworkPumps, (std::vector<uint32_t>{1234, 1240}));
    EXPECT_EQ(s_SelfTestPumps, (std::vector<uint32_t>{1234, 1240}));
}

TEST_F(LoadingScreenTest, TheWordForLoadingIsNeverWiderThan128)
{
    struct Case
    {
        const char* Text;
        float Scale;
    };
    // "BB" is 2 font heights wide: 20 x 2 = 40 fits; eight B are 8 wide: 20 x 8 = 160 > 128,
    // so 128 / 8 = 16.
    for (const Case c : {Case{"BB", 20.0f}, Case{"BBBBBBBB", 16.0f}}) {
        EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));
        AddValue("Text.Loading", c.Text);
        ASSERT_EQ(ZNShowLoadingScreen(), S_OK);
        EXPECT_STREQ(ZNGetLoadingText(), c.Text);
        EXPECT_EQ(ScaleOf(kLoadingText)[0], c.Scale) << c.Text;
        EXPECT_EQ(ZNGetLoadingScreenPart(kLoadingText)->GetPosition()[1], -150.0f);
        EXPECT_TRUE(ZefSucceeded(ZNHideLoadingScreen()));
    }
}

TEST_F(LoadingScreenTest, WithoutTheWordTheLineIsTriedAgainAtEveryRedraw)
{
    ErrorReportCapture errors;
    ASSERT_EQ(ZNShowLoadingScreen(), S_OK);
    EXPECT_EQ(ZNGetLoadingScreenPart(kLoadingText), nullptr);
    s_Now += 60;
    EXPECT_TRUE(ZefSucceeded(ZNLoadingScreenStep()));
    EXPECT_EQ(ZNGetLoadingScreenPart(kLoadingText), nullptr);
    // No language chosen yet: no bank is tried, nothing is logged.
    EXPECT_EQ(errors.Text(), "");
    AddValue("Text.Loading", "Loading");
    s_Now += 60;
    EXPECT_TRUE(ZefSucceeded(ZNLoadingScreenStep()));
    EXPECT_NE(ZNGetLoadingScreenPart(kLoadingText), nullptr);
}

TEST_F(LoadingScreenTest, ATipIsOneLineUpTo500WideElseSplitAfterTheFirstWordsWiderThan490)
{
    // 31 B and a C: 31.25 wide, 16 x 31.25 = 500 exactly.
    const std::string exact = std::string(31, 'B') + "C";
    // Words of ten B with blanks (0.75): the prefixes up to the blanks are 10.75, 21.5 and
    // 32.25 wide; 16 x 32.25 = 516 is the first past 490.
    const std::string ten(10, 'B');
    const std::string split = ten + " " + ten + " " + ten + " BBB";
    struct Case
    {
        const char* Name;
        std::string Tip;
        std::string Line1;
        std::string Line2;
    };
    const Case cases[] = {
        {"exactly 500", exact, exact, ""},
        {"split", split, ten + " " + ten + " " + ten + " ", " BBB"},
        {"no point within 128 characters", std::string(200, 'B'), "", ""},
        // Up to the last blank 21.5 wide (344), the whole tip 31.5 (504): all of it on line 1.
        {"wider only at the end", ten + " " + ten + " " + ten, ten + " " + ten + " " + ten, ""},
    };
    ZNSetLoadingScreenTips(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));
        for (uint32_t i = 1; i <= kLoadingTipCount; ++i) {
            const std::string name = "FETXT.Tip" + std::to_string(i);
            AddValue(name.c_str(), c.Tip.c_str());
        }
        ASSERT_EQ(ZNShowLoadingScreen(), S_OK);
        EXPECT_EQ(ZNGetLoadingTipLine(0), c.Line1);
        EXPECT_EQ(ZNGetLoadingTipLine(1), c.Line2);
        if (!c.Line1.empty()) {
            EXPECT_EQ(ScaleOf(kLoadingTipLine1)[0], 16.0f);
            EXPECT_EQ(ZNGetLoadingScreenPart(kLoadingTipLine1)->GetPosition()[1], 5.0f);
        }
        if (!c.Line2.empty()) {
            EXPECT_EQ(ZNGetLoadingScreenPart(kLoadingTipLine2)->GetPosition()[1], -15.0f);
        }
        EXPECT_TRUE(ZefSucceeded(ZNHideLoadingScreen()));
    }
}

TEST_F(LoadingScreenTest, TwoShowingsNeverShowTheSameTipAndAMissingTipIsDrawnAgain)
{
    ZNSetLoadingScreenTips(true);
    for (uint32_t i = 1; i <= kLoadingTipCount; ++i) {
        const std::string name = "FETXT.Tip" + std::to_string(i);
        AddValue(name.c_str(), ("Tip " + std::to_string(i)).c_str());
    }
    int32_t last = -1;
    for (int showing = 0; showing < 30; ++showing) {
        ZefGraphicsRandomSeed(7); // the same draws every time: the tip must still change
        ASSERT_EQ(ZNShowLoadingScreen(), S_OK);
        const int32_t tip = ZNGetLastTipIndex();
        EXPECT_NE(tip, last);
        EXPECT_EQ(ZNGetLoadingTipLine(0), "Tip " + std::to_string(tip + 1));
        last = tip;
        EXPECT_TRUE(ZefSucceeded(ZNHideLoadingScreen()));
    }
    // Only tip 1 exists: showings whose draw misses show no tip until a redraw draws it.
    EXPECT_TRUE(ZefSucceeded(m_Data->Reset()));
    AddValue("FETXT.Tip1", "Only");
    ASSERT_EQ(ZNShowLoadingScreen(), S_OK);
    for (int redraw = 0; redraw < 2000 && ZNGetLoadingScreenPart(kLoadingTipLine1) == nullptr; ++redraw) {
        EXPECT_STREQ(ZNGetLoadingTipLine(0), "");
        ZNRedrawLoadingScreen();
    }
    EXPECT_STREQ(ZNGetLoadingTipLine(0), "Only");
    EXPECT_EQ(ZNGetLastTipIndex(), 0);
}

} // namespace
