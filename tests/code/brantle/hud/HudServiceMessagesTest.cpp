// The HUD service's answers to the HUD-wide messages and to the end of the game.
#include "tests/code/brantle/hud/HudMatchFixture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/hud/HudService.h"

namespace {

// Runs the HUD service as a task in a match and checks how it answers messages and data changes.
// StartHud makes the service, Send broadcasts a message and lets one frame pass, and the tests
// then read the shown flag, the label switches in the match data or the ids of the tasks the
// service made. The app data switches have to be set before StartHud in these tests, and a running
// service is removed, with a frame passed, before the next one starts.
class HudServiceFixture : public HudMatchFixture
{
protected:
    void SetUp() override
    {
        HudMatchFixture::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so this one has to stop by
        // itself before it uses the manager.
        if (HasFatalFailure())
            return;
        for (const char* name : {"Grib.ShowName", "Grib.ShowHealth", "FCS.GameOver"})
            EXPECT_EQ(m_Manager->AddResource(XString(name), int32_t(0), kMatchSection, 0), S_OK);
    }
    void TearDown() override
    {
        // The service is let go before the base fixture takes down what it ran in. The app data
        // goes too, as tests here change its switches.
        m_Hud.Reset();
        ZNReleaseAppData();
        HudMatchFixture::TearDown();
    }
    HudService* StartHud()
    {
        m_Hud = ZefPtr<HudService>(static_cast<HudService*>(HudService::sClass.CreateInstance()));
        EXPECT_NE(m_Tasks->m_Manager->AddTask(m_Hud.Get()), kNoTask);
        return m_Hud.Get();
    }
    void Send(const char* name)
    {
        MessageNameHandle handle(name);
        EXPECT_TRUE(ZNBroadcastMessage<TaskMessage>(handle)) << name;
        m_Tasks->Pass(m_Time += 20);
    }

    ZefPtr<HudService> m_Hud;
    uint32_t m_Time = 1000;
};

TEST_F(HudServiceFixture, HideShowAndHideTopSetTheShownFlag)
{
    HudService* hud = StartHud();
    EXPECT_TRUE(hud->IsShown());
    // The flag is set, not counted: two hides in a row are undone by one show.
    const struct
    {
        const char* message;
        bool shown;
    } steps[] = {{"HUD.Hide", false}, {"HUD.Hide", false},    {"HUD.Show", true}, {"HUD.HideTop", false},
                 {"HUD.Show", true},  {"HUD.HideTop", false}, {"HUD.Hide", false}};
    for (const auto& step : steps) {
        Send(step.message);
        EXPECT_EQ(hud->IsShown(), step.shown) << step.message;
    }
}

TEST_F(HudServiceFixture, GameOverHidesTheHudUntilItIsShownAgain)
{
    HudService* hud = StartHud();
    EXPECT_EQ(ZNSetDataInt("FCS.GameOver", 1), S_OK);
    // No frame passes between setting the value and this check, so the HUD must hide without
    // waiting for one. Setting the value back to 0 does not undo it.
    EXPECT_FALSE(hud->IsShown());
    EXPECT_EQ(ZNSetDataInt("FCS.GameOver", 0), S_OK);
    EXPECT_FALSE(hud->IsShown());
    Send("HUD.Show");
    EXPECT_TRUE(hud->IsShown());
}

TEST_F(HudServiceFixture, FourTogglesStepTheLabelsRoundToWhereTheyStarted)
{
    StartHud();
    // Pairs of name and health, counted in binary with the name as the low bit: 1, 2, 3, then 0
    // again.
    const int32_t expected[][2] = {{1, 0}, {0, 1}, {1, 1}, {0, 0}};
    for (const auto& e : expected) {
        Send("HUD.TogglePlayerNames");
        // The fallback of -1 makes a missing value fail here instead of passing for 0.
        EXPECT_EQ(ZNDataIntOr("Grib.ShowName", -1), e[0]);
        EXPECT_EQ(ZNDataIntOr("Grib.ShowHealth", -1), e[1]);
    }
    // Hostile values count as on.
    EXPECT_EQ(ZNSetDataInt("Grib.ShowName", -7), S_OK);
    EXPECT_EQ(ZNSetDataInt("Grib.ShowHealth", 0), S_OK);
    Send("HUD.TogglePlayerNames");
    // From -7 and 0, read as on and off, the next step is off and on.
    EXPECT_EQ(ZNDataIntOr("Grib.ShowName", -1), 0);
    EXPECT_EQ(ZNDataIntOr("Grib.ShowHealth", -1), 1);
}

TEST_F(HudServiceFixture, ThePanelsAreMadeUnderTheServiceUnlessTheHudIsOffAndReloadRemakesThem)
{
    HudService* hud = StartHud();
    const TaskId clock = hud->GetEntityTask(4);
    ASSERT_NE(clock, kNoTask);
    EXPECT_NE(m_Tasks->m_Manager->GetTask(clock), nullptr);
    EXPECT_NE(hud->GetEntityTask(2), kNoTask);
    Send("Particle.ReloadData");
    EXPECT_NE(hud->GetEntityTask(4), kNoTask);
    // A new id together with the old task gone shows that the panel was remade, not kept.
    EXPECT_NE(hud->GetEntityTask(4), clock);
    EXPECT_EQ(m_Tasks->m_Manager->GetTask(clock), nullptr);

    EXPECT_EQ(m_Hud->RemoveTask(), S_OK);
    m_Tasks->Pass(m_Time += 20);
    GetAppData()->ShowHud = false;
    HudService* bare = StartHud();
    for (int32_t order = 0; order < HudService::kEntityCount; ++order)
        EXPECT_EQ(bare->GetEntityTask(order), kNoTask) << order;
    // Reloading must not bring in panels that the switch kept out at the start.
    Send("Particle.ReloadData");
    EXPECT_EQ(bare->GetEntityTask(4), kNoTask);
}

// "/AIMINGRINGS": the rings are made with the panels, and only with the switch.
TEST_F(HudServiceFixture, TheAimingRingsAreMadeOnlyWithTheirSwitch)
{
    for (const bool on : {false, true}) {
        GetAppData()->AimingRings = on;
        HudService* hud = StartHud();
        const TaskId rings = hud->GetAimingRingsTask();
        EXPECT_EQ(rings != kNoTask, on);
        if (on) {
            // Fatal, because the next line reads through this pointer.
            ASSERT_NE(m_Tasks->m_Manager->GetTask(rings), nullptr);
            EXPECT_STREQ(m_Tasks->m_Manager->GetTask(rings)->GetClass()->GetName(), "AimingRingsEntity");
        }
        EXPECT_EQ(m_Hud->RemoveTask(), S_OK);
        m_Tasks->Pass(m_Time += 20);
        if (on) {
            EXPECT_EQ(m_Tasks->m_Manager->GetTask(rings), nullptr) << "they go with the HUD";
        }
    }
}

} // namespace
