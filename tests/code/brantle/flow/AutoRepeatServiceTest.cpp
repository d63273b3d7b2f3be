// Held menu directions repeat: the first repeat 19 steps of 20 ms after the press, each further
// one a step sooner, down to every 4 steps; a release, a lost controller or a short tap stop them,
// and a stalled frame counts at most five steps.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/flow/AutoRepeatService.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class AutoRepeatServiceTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterVocabulary();
        m_Service = static_cast<AutoRepeatService*>(AutoRepeatService::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->AddTask(m_Service.Get()), kNoTask);
        m_Noter = Noter({"Input.Menu.Up", "Input.Menu.Down", "Input.Menu.Left", "Input.Menu.Right"});
        Pass(m_Now);
    }
    void TearDown() override
    {
        m_Service.Reset();
        FlowTest::TearDown();
    }
    // Runs the task manager in 20 ms passes for that long; the times (since the first pass) at
    // which the named message was heard.
    std::vector<uint32_t> Run(uint32_t ms, const char* name = "Input.Menu.Down")
    {
        std::vector<uint32_t> heard;
        const uint32_t start = m_Now;
        for (uint32_t t = 0; t < ms; t += AutoRepeatService::kStepMs) {
            m_Now += AutoRepeatService::kStepMs;
            const size_t before = m_Noter->Count(name);
            Pass(m_Now);
            for (size_t i = before; i < m_Noter->Count(name); ++i)
                heard.push_back(m_Now - start);
        }
        return heard;
    }

    uint32_t m_Now = 1000;
    ZefPtr<AutoRepeatService> m_Service;
    MessageNoter* m_Noter = nullptr;
};

TEST_F(AutoRepeatServiceTest, HeldDownRepeatsAfterNineteenStepsThenFasterDownToFour)
{
    ASSERT_TRUE(Broadcast("Input.Menu.Down"));
    const std::vector<uint32_t> heard = Run(4800);
    ASSERT_GE(heard.size(), 20u);
    std::vector<uint32_t> gaps;
    uint32_t last = 0;
    for (uint32_t at : heard) {
        gaps.push_back(at - last);
        last = at;
    }
    const std::vector<uint32_t> expected = {380, 380, 360, 340, 320, 300, 280, 260, 240, 220,
                                            200, 180, 160, 140, 120, 100, 80,  80,  80,  80};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(gaps[i], expected[i]) << "repeat " << i;
    for (size_t i = expected.size(); i < gaps.size(); ++i)
        EXPECT_EQ(gaps[i], 80u) << "repeat " << i;
    EXPECT_EQ(m_Noter->Count("Input.Menu.Up"), 0u);
}

TEST_F(AutoRepeatServiceTest, TapShorterThanNineteenStepsGivesNoRepeat)
{
    ASSERT_TRUE(Broadcast("Input.Menu.Down"));
    EXPECT_TRUE(Run(360).empty());
    ASSERT_TRUE(Broadcast("Input.Menu.Down.Release"));
    EXPECT_TRUE(Run(2000).empty());
    EXPECT_EQ(m_Service->GetRepeat(AutoRepeatService::kDown).Held, 0);
}

TEST_F(AutoRepeatServiceTest, PressingAgainAfterReleaseStartsOverAtTheLongInterval)
{
    ASSERT_TRUE(Broadcast("Input.Menu.Down"));
    ASSERT_EQ(Run(1200).size(), 3u); // 380, 760, 1120
    ASSERT_TRUE(Broadcast("Input.Menu.Down.Release"));
    ASSERT_TRUE(Broadcast("Input.Menu.Down"));
    const std::vector<uint32_t> heard = Run(800);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], 380u);
    EXPECT_EQ(heard[1], 760u);
}

TEST_F(AutoRepeatServiceTest, LostControllerStopsEveryDirection)
{
    ASSERT_TRUE(Broadcast("Input.Menu.Down"));
    ASSERT_TRUE(Broadcast("Input.Menu.Left"));
    ASSERT_EQ(Run(400).size(), 1u);
    ASSERT_TRUE(Broadcast("FE.ControllerLost"));
    EXPECT_TRUE(Run(2000).empty());
    EXPECT_EQ(m_Noter->Count("Input.Menu.Left"), 2u); // the press and one repeat
}

TEST_F(AutoRepeatServiceTest, TwoHeldDirectionsKeepTheirOwnCountdowns)
{
    ASSERT_TRUE(Broadcast("Input.Menu.Down"));
    Run(100);
    ASSERT_TRUE(Broadcast("Input.Menu.Right"));
    const std::vector<uint32_t> right = Run(400, "Input.Menu.Right");
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ(right[0], 380u);
    // Down was pressed 100 ms earlier: its first repeat came at 280 ms of this run.
    EXPECT_EQ(m_Noter->Count("Input.Menu.Down"), 2u);
}

TEST_F(AutoRepeatServiceTest, StalledFrameCountsAtMostFiveSteps)
{
    ASSERT_TRUE(Broadcast("Input.Menu.Down"));
    // The task manager catches timed updates up one by one; a late update of its own counts five.
    EXPECT_EQ(m_Service->Update(m_Now + 250), int32_t(AutoRepeatService::kStepMs));
    EXPECT_EQ(m_Service->GetRepeat(AutoRepeatService::kDown).Countdown, AutoRepeatService::kFirstCountdown - 5);
    // Sooner than a step after that nothing changes.
    EXPECT_EQ(m_Service->Update(m_Now + 260), int32_t(AutoRepeatService::kStepMs));
    EXPECT_EQ(m_Service->GetRepeat(AutoRepeatService::kDown).Countdown, AutoRepeatService::kFirstCountdown - 5);
    // The remainder of a step carries: 10 ms more make one whole step.
    EXPECT_EQ(m_Service->Update(m_Now + 270), int32_t(AutoRepeatService::kStepMs));
    EXPECT_EQ(m_Service->GetRepeat(AutoRepeatService::kDown).Countdown, AutoRepeatService::kFirstCountdown - 6);
}

} // namespace
