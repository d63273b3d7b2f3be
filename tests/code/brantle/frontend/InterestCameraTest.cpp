// The front-end camera follows the focus: the screen camera, through which the menus are drawn,
// turns a little towards the point of interest (eased in 20 ms steps, kept within a unit), holds
// still while a pop-up keeps the point where it was, and looks at the middle again when it goes;
// the menus' pointer adds the lean back. The main menu's services make it.
#include "tests/code/brantle/flow/FlowTestSupport.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/FrontEndService.h"
#include "code/brantle/flow/ZNTaskByClassName.h"
#include "code/brantle/frontend/ZNFE_BaseMenu.h"
#include "code/brantle/frontend/ZNFE_InterestCameraEntity.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/system/ZefTimer.h"
#include "engine/scene/display/XCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

TEST(InterestCameraLean, TheCameraTurnsAShareOfTheWayAndNoFurtherThanItsMost)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        XVector3 Interest;
        float X, Y;
    } cases[] = {
        {{0, 0, 0}, 0, 0},
        {{120, 80, 50}, 0.6f, 0.4f},
        {{-150, 0, 0}, -0.75f, 0},
        {{1000, 0, 0}, 1, 0},
        {{-3000, 4000, 0}, -0.6f, 0.8f}, // held to its most, in its direction
        {{nan, 10, 0}, 0, 0},
        {{std::numeric_limits<float>::infinity(), 0, 0}, 0, 0},
    };
    for (const auto& c : cases) {
        const XVector3 lean = ZNFE_InterestCameraEntity::LeanFor(c.Interest);
        EXPECT_NEAR(lean.x, c.X, 1e-5f) << c.Interest.x << "," << c.Interest.y;
        EXPECT_NEAR(lean.y, c.Y, 1e-5f) << c.Interest.x << "," << c.Interest.y;
        EXPECT_EQ(lean.z, 0.0f);
    }
    // A step covers a tenth of what is left, and arrives exactly once close.
    const XVector3 step = ZNFE_InterestCameraEntity::EaseStep({0, 0, 0}, {1, -0.5f, 0});
    EXPECT_NEAR(step.x, 0.1f, 1e-6f);
    EXPECT_NEAR(step.y, -0.05f, 1e-6f);
    const XVector3 close = ZNFE_InterestCameraEntity::EaseStep({0.99f, -0.49f, 0}, {1, -0.5f, 0});
    EXPECT_EQ(close.x, 1.0f);
    EXPECT_EQ(close.y, -0.5f);
}

class InterestCameraTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        GetAppData()->ScreenCamera = ZefPtr<XUnknown>(static_cast<ZefObjectBase*>(XCamera::sClass.CreateInstance()));
        (void)Screen()->SetPosition(XVector3{0.0f, 0.0f, 500.0f});
        (void)Screen()->SetTarget(XVector3{0.0f, 0.0f, 0.0f});
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        AddValue("ZNFE.InterestPosition", static_cast<const float*>(origin));
        FrontEndService::SetCurrentPopUpLayer(0);
        m_Camera = ZefPtr<ZNFE_InterestCameraEntity>(
            static_cast<ZNFE_InterestCameraEntity*>(ZNFE_InterestCameraEntity::sClass.CreateInstance()));
        ASSERT_NE(m_Tasks->AddTask(m_Camera.Get()), kNoTask);
        // Far from the start: the first advance runs its most, five steps, and then the clock is known.
        m_Now = uint32_t(ZefGetTimeMs()) + 1000000u;
    }
    void TearDown() override
    {
        FrontEndService::SetCurrentPopUpLayer(0);
        GetAppData()->ScreenCamera.Reset();
        FlowTest::TearDown();
    }
    static XCamera* Screen()
    {
        return static_cast<XCamera*>(static_cast<ZefObjectBase*>(GetAppData()->ScreenCamera.Get()));
    }
    void Run(uint32_t ms)
    {
        m_Now += ms;
        m_Camera->Advance(m_Now);
    }
    // Long enough for the camera to arrive.
    void Settle()
    {
        for (int i = 0; i < 40; ++i)
            Run(100);
    }

    ZefPtr<ZNFE_InterestCameraEntity> m_Camera;
    uint32_t m_Now = 0;
};

TEST_F(InterestCameraTest, TheScreenCameraFollowsTheItemInFocus)
{
    ZNFE_SetInterestPosition(XVector3{120.0f, 80.0f, 0.0f});
    Run(0); // five steps
    EXPECT_NEAR(Screen()->GetTarget().x, 0.6f * (1.0f - std::pow(0.9f, 5.0f)), 1e-4f);
    Run(19);
    EXPECT_NEAR(Screen()->GetTarget().x, 0.6f * (1.0f - std::pow(0.9f, 5.0f)), 1e-4f) << "no step before 20 ms";
    Run(1);
    EXPECT_NEAR(Screen()->GetTarget().x, 0.6f * (1.0f - std::pow(0.9f, 6.0f)), 1e-4f);
    EXPECT_NEAR(Screen()->GetTarget().y, 0.4f * (1.0f - std::pow(0.9f, 6.0f)), 1e-4f);
    Settle();
    EXPECT_FLOAT_EQ(Screen()->GetTarget().x, 0.6f);
    EXPECT_FLOAT_EQ(Screen()->GetTarget().y, 0.4f);
    EXPECT_EQ(Screen()->GetTarget().z, 0.0f);
    EXPECT_EQ(Screen()->GetPosition().z, 500.0f) << "the camera turns; it does not move";
    EXPECT_FLOAT_EQ(ZNFE_GetCameraLean().x, 0.6f);
    EXPECT_FLOAT_EQ(ZNFE_GetCameraLean().y, 0.4f);

    // A pop-up keeps the point on the item below it: the camera keeps looking where it was.
    FrontEndService::SetCurrentPopUpLayer(1);
    ZNFE_SetInterestPosition(XVector3{-250.0f, 0.0f, 0.0f});
    Settle();
    EXPECT_FLOAT_EQ(Screen()->GetTarget().x, 0.6f);
    FrontEndService::SetCurrentPopUpLayer(0);
    ZNFE_SetInterestPosition(XVector3{-250.0f, 0.0f, 0.0f});
    Settle();
    EXPECT_FLOAT_EQ(Screen()->GetTarget().x, -1.0f);
    EXPECT_EQ(Screen()->GetTarget().y, 0.0f);

    // Gone with the menus: the camera looks at the middle again and the pointer has no lean to add.
    (void)m_Camera->RemoveTask();
    Pass(20);
    EXPECT_EQ(Screen()->GetTarget().x, 0.0f);
    EXPECT_EQ(Screen()->GetTarget().y, 0.0f);
    EXPECT_EQ(ZNFE_GetCameraLean().x, 0.0f);
}

TEST_F(InterestCameraTest, TheMainMenuMakesTheFollower)
{
    bool listed = false;
    for (const char* const* name = FlowControlService::kMainMenuServices; *name != nullptr; ++name)
        listed = listed || std::strcmp(*name, "ZNFE_InterestCameraEntity") == 0;
    EXPECT_TRUE(listed);
    EXPECT_TRUE(ZNIsTaskClassRegistered("ZNFE_InterestCameraEntity"));
}

} // namespace
