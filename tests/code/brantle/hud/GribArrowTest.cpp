// The arrow over the active Grib: where it stands for a seen point, its size, and when it shows.
#include "tests/code/brantle/hud/HudMatchFixture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/hud/ChooseGribArrowEntity.h"
#include "code/brantle/hud/GribSelectGraphicEntity.h"
#include "code/brantle/hud/HudActiveGribArrowEntity.h"
#include "code/brantle/weapons/GribSelectLogicEntity.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"

#include <limits>

namespace {

TEST(GribArrowPlace, OnScreenPointsLiftTheArrowAndOthersPutItOnTheEdgeTurnedTowardsThem)
{
    // The point as the camera sees it, x, y and the distance d, then the place expected for the
    // arrow and whether the point counts as on screen.
    struct Case
    {
        float x, y, d;
        float X, Y;
        bool on;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The lift is 30, and closer than 190 a further 19000 / d is added: at 100 that is 30 + 190 =
    // 220. At 190 exactly the addition is already gone, so the height drops from about 130.5 to 30
    // between 189 and 190.
    for (const Case& c : {Case{10, 20, 500, 10, 50, true}, Case{0, 0, 100, 0, 220, true},
                          Case{0, 0, 189, 0, 30 + 19000.0f / 189.0f, true}, Case{0, 0, 190, 0, 30, true},
                          Case{2000, 0, 500, 480, 0, false}, Case{10, 100, -500, 10, 480, false},
                          Case{0, 0, 0, -480, 0, false}, Case{nan, 1, 1, -480, 0, false}}) {
        // Points off the screen are held to 480 either way. A distance of 0 and a coordinate that
        // is not a number have no direction to follow, and both end at -480, 0.
        const HudArrowPlace p = HudActiveGribArrowEntity::EdgeClamp(c.x, c.y, c.d);
        EXPECT_FLOAT_EQ(p.x, c.X) << c.x << " " << c.y << " " << c.d;
        EXPECT_FLOAT_EQ(p.y, c.Y) << c.x << " " << c.y << " " << c.d;
        EXPECT_EQ(p.on, c.on) << c.x << " " << c.y << " " << c.d;
    }
    // Right of the screen: turned a quarter towards it.
    EXPECT_NEAR(HudActiveGribArrowEntity::EdgeClamp(2000, 0, 500).turn, 1.5707964f, 1e-5f);
    // The size stays between limits: 0.65 near the camera and 0.5 far away. A distance that is not
    // a number takes the smaller size, so it cannot spread into the drawing.
    EXPECT_FLOAT_EQ(HudActiveGribArrowEntity::ScaleFor(100.0f), 0.65f);
    EXPECT_FLOAT_EQ(HudActiveGribArrowEntity::ScaleFor(1e12f), 0.5f);
    EXPECT_FLOAT_EQ(HudActiveGribArrowEntity::ScaleFor(nan), 0.5f);
    // The choose-Grib arrow grows to full size near the camera.
    EXPECT_FLOAT_EQ(ChooseGribArrowEntity::ScaleFor(100.0f), 1.0f);
    EXPECT_FLOAT_EQ(ChooseGribArrowEntity::ScaleFor(100000.0f), 0.625f);
    EXPECT_FLOAT_EQ(ChooseGribArrowEntity::ScaleFor(1e12f), 0.5f);
    EXPECT_FLOAT_EQ(ChooseGribArrowEntity::ScaleFor(nan), 0.5f);
    // The spinning arrow is on screen only in front of the camera, held to the screen's edges.
    for (const Case& c : {Case{10, 20, 500, 10, 20, true}, Case{2000, -10, 500, 480, -10, true},
                          Case{10, 20, 0, 0, 0, false}, Case{10, 20, -5, 0, 0, false}, Case{nan, 1, 1, 0, 0, false}}) {
        // There is no lift here, so y stays 20 for the first case, and x is held at 480 for 2000.
        const HudArrowPlace p = GribSelectGraphicEntity::ProjectAbove(c.x, c.y, c.d);
        EXPECT_EQ(p.on, c.on) << c.x << " " << c.y << " " << c.d;
        // The position means something only when the arrow is on screen; the zeros in the other
        // rows are fillers.
        if (c.on) {
            EXPECT_FLOAT_EQ(p.x, c.X);
            EXPECT_FLOAT_EQ(p.y, c.Y);
        }
    }
}

class GribArrowFixture : public HudMatchFixture
{
protected:
    void SetUp() override
    {
        HudMatchFixture::SetUp();
        if (HasFatalFailure())
            return;
        GameDataWriteHandle handle;
        GribDataContainer* d = ZNGetGribDataForWrite(3, &handle);
        ASSERT_NE(d, nullptr);
        d->SetActive(true);
        // State 10 is one in which a Grib stands ready. Without it, or without the active index
        // below, the arrow would stay away and the waiting could not be tested.
        d->SetLogicAnimState(10);
        EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", 3), S_OK);
    }
    void Send(const char* name)
    {
        MessageNameHandle handle(name);
        EXPECT_TRUE(ZNBroadcastMessage<TaskMessage>(handle)) << name;
        m_Tasks->Pass(m_Time += 20);
    }

    // Starts at 0, so a test sets it from the task manager's clock before its first Send;
    // otherwise the passes would run at times already gone.
    uint32_t m_Time = 0;
};

TEST_F(GribArrowFixture, TheArrowComesAfterThreeAndAHalfIdleSecondsAndLeavesOnInput)
{
    ZefPtr<HudActiveGribArrowEntity> arrow(
        static_cast<HudActiveGribArrowEntity*>(HudActiveGribArrowEntity::sClass.CreateInstance()));
    ASSERT_NE(m_Tasks->m_Manager->AddTask(arrow.Get()), kNoTask);
    // The idle time counts from here. Exactly 3500 ms is not yet enough, and 3501 is.
    const uint32_t start = m_Tasks->m_Manager->GetCurrentTime();
    (void)arrow->Update(start + 3500);
    EXPECT_FALSE(arrow->IsShown());
    (void)arrow->Update(start + 3501);
    EXPECT_TRUE(arrow->IsShown());
    m_Time = start + 3520;
    m_Tasks->Pass(m_Time);
    for (const char* input : {"Input.AimUpPressed", "Input.FirePressed", "Input.FirstPersonPressed"}) {
        // Each input sends the arrow away and starts the wait again from its own time, so 3000 ms
        // later it is still gone and after 3600 it is back. Updates called directly do not move
        // m_Time.
        Send(input);
        EXPECT_FALSE(arrow->IsShown()) << input;
        (void)arrow->Update(m_Time + 3000);
        EXPECT_FALSE(arrow->IsShown()) << input;
        (void)arrow->Update(m_Time + 3600);
        EXPECT_TRUE(arrow->IsShown()) << input;
        // The HUD's switch hides the drawing, not the arrow's state.
        arrow->SetArrowVisible(false);
        (void)arrow->Update(m_Time + 3620);
        // Only the drawing is asked about here. IsShown answers for the waiting and the input, and
        // the switch does not touch it.
        EXPECT_FALSE(arrow->GetArrow().IsVisible());
        arrow->SetArrowVisible(true);
        (void)arrow->Update(m_Time + 3640);
        EXPECT_TRUE(arrow->GetArrow().IsVisible());
    }
    // A Grib that is not standing ready sends it away; no active Grib too.
    GameDataWriteHandle handle;
    // The arrow was up a moment ago, so it is the change of state that removes it, without any
    // input.
    ZNGetGribDataForWrite(3, &handle)->SetLogicAnimState(4);
    (void)arrow->Update(m_Time + 3700);
    EXPECT_FALSE(arrow->IsShown());
    // The update after this comes 90 seconds on, far beyond the idle time, so the waiting cannot
    // be what keeps the arrow away.
    EXPECT_EQ(ZNSetDataInt("ActiveGribIndex", -1), S_OK);
    (void)arrow->Update(m_Time + 90000);
    EXPECT_FALSE(arrow->IsShown());
}

TEST_F(GribArrowFixture, TheChooseGribArrowShowsAtOnceHoldsTheHudArrowAsideAndGoesOnRequest)
{
    ZefPtr<HudActiveGribArrowEntity> hud(
        static_cast<HudActiveGribArrowEntity*>(HudActiveGribArrowEntity::sClass.CreateInstance()));
    ASSERT_NE(m_Tasks->m_Manager->AddTask(hud.Get()), kNoTask);
    // Starts one step after the clock's present time, so that the passes only go forward.
    m_Time = m_Tasks->m_Manager->GetCurrentTime() + 20;
    m_Tasks->Pass(m_Time);
    ZefPtr<ChooseGribArrowEntity> choose(
        static_cast<ChooseGribArrowEntity*>(ChooseGribArrowEntity::sClass.CreateInstance()));
    const TaskId id = m_Tasks->m_Manager->AddTask(choose.Get());
    ASSERT_NE(id, kNoTask);
    m_Tasks->Pass(m_Time += 20); // its request reaches the HUD's arrow
    (void)choose->Update(m_Time + 1);
    // One millisecond after its pass it is already up; this arrow has no idle time to wait for.
    EXPECT_TRUE(choose->IsShown());
    EXPECT_TRUE(choose->GetArrow().IsVisible());
    // The HUD's arrow stands aside however long nobody touches anything.
    for (int i = 0; i < 3; ++i) {
        (void)hud->Update(m_Time + 5000);
        // 5000 ms is well over the idle time that would bring this arrow up by itself, and it is
        // tried three times, 2000 ms apart.
        EXPECT_FALSE(hud->IsShown());
        m_Tasks->Pass(m_Time += 2000);
    }
    // Input keeps the choose-Grib arrow up.
    Send("Input.FirePressed");
    (void)choose->Update(m_Time + 1);
    EXPECT_TRUE(choose->IsShown());
    Send("Hud.DeleteGribSelectArrow");
    // The removal is looked for only after a further pass beyond the one inside Send.
    m_Tasks->Pass(m_Time += 20);
    EXPECT_EQ(m_Tasks->m_Manager->GetTask(id), nullptr);
    // Once it is gone the HUD's arrow waits its idle time again.
    m_Tasks->Pass(m_Time += 20);
    (void)hud->Update(m_Time + 3000);
    // The wait begins anew when the other arrow is gone. The long time spent standing aside does
    // not count, or the arrow would already be up here.
    EXPECT_FALSE(hud->IsShown());
    (void)hud->Update(m_Time + 3600);
    EXPECT_TRUE(hud->IsShown());
}

TEST_F(GribArrowFixture, TheChangeGribUtilityGetsOneSpinningArrowThatGoesOutAfterIt)
{
    ZefPtr<GraphicalSpawningService> spawner(
        static_cast<GraphicalSpawningService*>(GraphicalSpawningService::sClass.CreateInstance()));
    // The service has to be running before the utility is added, because it makes the arrow in
    // answer to the utility's announcement.
    ASSERT_NE(m_Tasks->m_Manager->AddTask(spawner.Get()), kNoTask);
    m_Time = m_Tasks->m_Manager->GetCurrentTime() + 20;
    m_Tasks->Pass(m_Time);
    ZefPtr<GribSelectLogicEntity> utility(
        static_cast<GribSelectLogicEntity*>(GribSelectLogicEntity::sClass.CreateInstance()));
    const TaskId logic = m_Tasks->m_Manager->AddTask(utility.Get());
    ASSERT_NE(logic, kNoTask);
    m_Tasks->Pass(m_Time += 20); // its announcement reaches the spawning service
    GribSelectGraphicEntity* arrow = GribSelectGraphicEntity::GetInstance();
    ASSERT_NE(arrow, nullptr);
    // Kept for the end of the test, where the arrow may be gone and only its id can be asked for.
    const TaskId graphic = arrow->GetTaskId();
    // A second announcement makes no second arrow.
    EXPECT_TRUE(spawner->Spawn(logic));
    EXPECT_EQ(GribSelectGraphicEntity::GetInstance(), arrow);
    (void)arrow->Update(m_Time + 1000);
    // A full second passes without the arrow leaving: it goes by the utility's life, not by a time
    // of its own.
    EXPECT_FALSE(arrow->IsGoingOut());
    (void)utility->RemoveTask();
    // Gives up the test's own reference as well, so that nothing here keeps the utility alive
    // after its removal.
    utility.Reset();
    m_Tasks->Pass(m_Time += 20);
    // The arrow outlives the utility, as it still has to go out. This is an ASSERT because the
    // next line uses the pointer and may do so only while the task is there.
    ASSERT_EQ(m_Tasks->m_Manager->GetTask(graphic), arrow);
    EXPECT_TRUE(arrow->IsGoingOut());
    // Thirty passes of 20 ms give it 600 ms to finish going out and be removed.
    for (int i = 0; i < 30; ++i)
        m_Tasks->Pass(m_Time += 20);
    EXPECT_EQ(m_Tasks->m_Manager->GetTask(graphic), nullptr);
    EXPECT_EQ(GribSelectGraphicEntity::GetInstance(), nullptr);
}

TEST_F(GribArrowFixture, AGribStandsReadyInItsReadyStateOrOnItsFeetWhileNoStateWasChosen)
{
    GameDataWriteHandle handle;
    GribDataContainer* d = ZNGetGribDataForWrite(3, &handle);
    ASSERT_NE(d, nullptr);
    struct Case
    {
        uint32_t state;
        ZNGribPhysicsStateEnum physics;
        bool ready;
    };
    // State 10 is ready even while ballistic. State 0, where none was chosen, leaves it to the
    // physics, so only the ambulatory Grib is ready. State 4 is not ready even on its feet.
    for (const Case& c : {Case{10, kGPS_Ballistic, true}, Case{0, kGPS_Ambulatory, true},
                          Case{0, kGPS_Ballistic, false}, Case{4, kGPS_Ambulatory, false}}) {
        d->SetLogicAnimState(c.state);
        d->SetPhysicsState(c.physics);
        EXPECT_EQ(HudGribStandsReady(*d), c.ready) << c.state << " " << int(c.physics);
    }
}

} // namespace
