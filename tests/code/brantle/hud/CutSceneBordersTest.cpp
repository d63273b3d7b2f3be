// The cut-scene borders: their growth, "EFMV.Ready", closing and giving the HUD back.
#include "tests/code/brantle/hud/HudMatchFixture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/hud/EfmvBorderEntity.h"
#include "code/brantle/hud/HudService.h"
#include "engine/kernel/tasks/Service.h"

// Counts the broadcasts it hears.
class CutSceneBordersListener : public Service
{
    ZEF_DECLARE_CLASS(CutSceneBordersListener, Service, "{0d4b7e21-93c5-4f8a-b6d2-5e17a9c03f48}")
public:
    int32_t Update(uint32_t) override { return -1; }
    ZefResult HandleMessage(TaskMessage* message) override
    {
        // The three arrays share one index: m_Interest[i] was registered for kNames[i], so
        // m_Heard[i] counts that name. The message still goes on to Service afterwards, so
        // counting it takes nothing away from the base's own handling.
        for (int i = 0; i < 5; ++i)
            if (ZNIsInterestMessage(message, m_Interest[i]))
                ++m_Heard[i];
        return Service::HandleMessage(message);
    }
    void Listen()
    {
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(ZNRegisterInterest(this, kNames[i], &m_Interest[i]), S_OK);
    }
    // The tests ask for counts by position, so the order is fixed: Heard(0) is "EFMV.Ready",
    // Heard(2) "HUD.Show", Heard(3) and Heard(4) the subtitle messages. A new name goes at the
    // end, and the 5 in both loops and all three arrays grows with it.
    static constexpr const char* kNames[5] = {"EFMV.Ready", "HUD.Hide", "HUD.Show", "EFMV.Subtitles.On",
                                              "EFMV.Subtitles.Off"};
    MessageInterestHolder m_Interest[5];
    int32_t m_Heard[5] = {};
};
ZEF_IMPLEMENT_CLASS(CutSceneBordersListener, Service)

namespace {

class CutSceneBordersFixture : public HudMatchFixture
{
protected:
    void SetUp() override
    {
        HudMatchFixture::SetUp();
        // A failed ASSERT in the base's SetUp returns only from that function, so without this
        // check the lines below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        for (const char* name : {"EFMV.BordersActive", "FCS.GameOver"})
            EXPECT_EQ(m_Manager->AddResource(XString(name), int32_t(0), kMatchSection, 0), S_OK);
        // The expected heights follow from these three values: 1000 ms to grow, 500 ms to close
        // and 60 units of height, so 30 is the halfway mark both ways.
        EXPECT_EQ(m_Manager->AddResource(XString("EFMV.BorderOnTime"), int32_t(1000), kMatchSection, 0), S_OK);
        EXPECT_EQ(m_Manager->AddResource(XString("EFMV.BorderOffTime"), int32_t(500), kMatchSection, 0), S_OK);
        EXPECT_EQ(m_Manager->AddResource(XString("EFMV.BorderHeight"), 60.0f, kMatchSection, 0), S_OK);
        m_Listener = ZefPtr<CutSceneBordersListener>(
            static_cast<CutSceneBordersListener*>(CutSceneBordersListener::sClass.CreateInstance()));
        ASSERT_NE(m_Tasks->m_Manager->AddTask(m_Listener.Get()), kNoTask);
        m_Listener->Listen();
    }
    void TearDown() override
    {
        // The test's own references go before the base takes down what the tasks live in. The
        // application data goes too, since the second test writes its ShrinkHud there.
        m_Hud.Reset();
        m_Listener.Reset();
        ZNReleaseAppData();
        HudMatchFixture::TearDown();
    }
    // Stores the time as it passes it, so a later m_Time + n counts from the last pass.
    void Pass(uint32_t time) { m_Tasks->Pass(m_Time = time); }
    // Every Send also moves the clock on by 20 ms and runs one pass; the times in the tests
    // include those steps.
    void Send(const char* name)
    {
        MessageNameHandle handle(name);
        EXPECT_TRUE(ZNBroadcastMessage<TaskMessage>(handle)) << name;
        Pass(m_Time + 20);
    }
    int32_t Heard(int i) const { return m_Listener->m_Heard[i]; }

    ZefPtr<CutSceneBordersListener> m_Listener;
    ZefPtr<HudService> m_Hud;
    uint32_t m_Time = 1000;
};

TEST_F(CutSceneBordersFixture, TheBordersGrowSayReadyOnceAndCloseOnTheEnd)
{
    m_Hud = ZefPtr<HudService>(static_cast<HudService*>(HudService::sClass.CreateInstance()));
    ASSERT_NE(m_Tasks->m_Manager->AddTask(m_Hud.Get()), kNoTask);
    Pass(980);
    Send("EFMV.Start"); // the HUD service makes the borders, at the logic time 980
    EfmvBorderEntity* borders = EfmvBorderEntity::GetInstance();
    ASSERT_NE(borders, nullptr);
    Send("EFMV.Start"); // one pair at a time
    EXPECT_EQ(EfmvBorderEntity::GetInstance(), borders);
    EXPECT_EQ(ZNDataIntOr("EFMV.BordersActive", 0), 1);
    EXPECT_FALSE(m_Hud->IsShown());
    EXPECT_EQ(Heard(3), 1);
    EXPECT_FLOAT_EQ(borders->GetBarWidth(), 330.0f);
    EXPECT_FLOAT_EQ(borders->GetBarY(), 240.0f);

    // The phase began when the borders were made, at about 1000: halfway is about 1500.
    Pass(1500);
    EXPECT_NEAR(borders->GetBarHeight(), 30.0f, 2.0f);
    // About 980 of the 1000 ms have gone, so nothing may have been said yet; 2060 is the first
    // pass clearly beyond the end.
    Pass(1980);
    EXPECT_EQ(Heard(0), 0);
    Pass(2060);
    Pass(2080);
    EXPECT_EQ(Heard(0), 1);
    EXPECT_FLOAT_EQ(borders->GetBarHeight(), 60.0f);
    Pass(2100);
    EXPECT_EQ(Heard(0), 1); // once

    Send("EFMV.End");
    EXPECT_EQ(Heard(4), 1);
    EXPECT_TRUE(borders->IsClosing());
    // The end was sent at 2100 and passed at 2120, so this is 2360: 240 to 260 of the 500 ms are
    // gone, which leaves a height between 28.8 and 31.2.
    Pass(m_Time + 240);
    EXPECT_NEAR(borders->GetBarHeight(), 30.0f, 3.0f);
    Pass(m_Time + 400);
    Pass(m_Time + 20);
    EXPECT_EQ(EfmvBorderEntity::GetInstance(), nullptr);
    // The fallback is the opposite of the expected value, so a missing entry fails here instead of
    // passing as 0.
    EXPECT_EQ(ZNDataIntOr("EFMV.BordersActive", 1), 0);
    EXPECT_EQ(Heard(2), 1); // "HUD.Show"
    EXPECT_EQ(Heard(0), 2); // and "EFMV.Ready" again at the clean-up
    EXPECT_TRUE(m_Hud->IsShown());
}

TEST_F(CutSceneBordersFixture, AnEarlyEndClosesFromTheFullHeightAndShrinkingMovesTheBars)
{
    // Set before the borders are created. With it the width is 360 instead of 330, the position
    // 265 instead of 240, and 25 is added to the height.
    GetAppData()->ShrinkHud = 1.0f;
    Pass(1000);
    ZefPtr<EfmvBorderEntity> borders(static_cast<EfmvBorderEntity*>(EfmvBorderEntity::sClass.CreateInstance()));
    ASSERT_NE(m_Tasks->m_Manager->AddTask(borders.Get()), kNoTask);
    EXPECT_FLOAT_EQ(borders->GetBarWidth(), 360.0f);
    EXPECT_FLOAT_EQ(borders->GetBarY(), 265.0f);
    Pass(1020);
    EXPECT_NEAR(borders->GetBarHeight(), 25.0f + 60.0f * 0.02f, 0.5f); // grows from 25
    Send("EFMV.End");
    Pass(m_Time + 20);
    // Growth had only reached about 26 when the end came. Closing starts from the full 85 all the
    // same, and 40 ms of 500 takes off at most 4.8, so the height is still above 79.
    EXPECT_GT(borders->GetBarHeight(), 25.0f + 60.0f * 0.9f);
    EXPECT_LT(borders->GetBarHeight(), 85.01f);
}

} // namespace
