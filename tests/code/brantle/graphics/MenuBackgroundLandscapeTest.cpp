// The menus' background: the sky and water values point at the front end's, a sky box and a water
// plane live under it and go with it, and the world camera and the backdrop and sky cameras circle
// the scene once in 300 s while the overlay camera stays.
#include "tests/code/brantle/graphics/CameraTestSupport.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/graphics/MenuBackgroundLandscapeEntity.h"
#include "code/brantle/graphics/SkyBoxEntity.h"
#include "code/brantle/graphics/WaterPlaneGraphicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <string>

namespace {

class MenuBackgroundLandscapeTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // These text entries are set before any entity is added; the orbit test reads three of
        // them back to see that adding the entity has redirected them.
        SetText("Land.SkyBoxResource", "");
        SetText("Water.TweakName", "");
        SetText("Land.WaterResource", "");
        SetText("Land.WaterOffsetResource", "");
        MakeSceneCameras();
        // The orbit test reads this camera's pose without a null check, so it has to be filled in
        // here.
        GetAppData()->BackdropCamera = ZefPtr<XUnknown>(static_cast<ZefObjectBase*>(XCamera::sClass.CreateInstance()));
    }
    // Goes back through ZefObjectBase, the same way SetUp stored the camera. The casts are
    // unchecked, so the holder must really contain an XCamera.
    static XCamera* Camera(const ZefPtr<XUnknown>& held)
    {
        return static_cast<XCamera*>(static_cast<ZefObjectBase*>(held.Get()));
    }
    // Counts direct children only, not their descendants. Both 0 and kNoTask end the walk, and a
    // child with no task object counts as nothing because dynamic_cast of null gives null.
    template <class Kind> uint32_t Children(TaskId parent) const
    {
        uint32_t n = 0;
        TaskManager* tasks = m_Tasks->m_Manager.Get();
        for (TaskId child = tasks->GetFirstChildTask(parent); child != 0 && child != kNoTask;
             child = tasks->GetNextSiblingTask(child))
            n += dynamic_cast<Kind*>(tasks->GetTask(child)) != nullptr ? 1u : 0u;
        return n;
    }
};

TEST_F(MenuBackgroundLandscapeTest, TheOrbitTakesThreeHundredSeconds)
{
    struct Case
    {
        // In milliseconds: 75000 of 300000 is a quarter turn, which takes the camera from (120,
        // 80, 0) to (0, 80, 120). The target lies in the same direction at twice the radius.
        uint32_t Time;
        XVector3 Position;
        XVector3 Target;
    };
    const Case cases[] = {
        {0, {120, 80, 0}, {240, 92, 0}},        {75000, {0, 80, 120}, {0, 92, 240}},
        {150000, {-120, 80, 0}, {-240, 92, 0}}, {300000, {120, 80, 0}, {240, 92, 0}},
        {0xFFFFFFFFu, {0, 0, 0}, {0, 0, 0}}, // only checked to stay on the circle
    };
    for (const Case& c : cases) {
        // Starts below the accepted range, so an angle that OrbitAt failed to write would be
        // caught.
        float angle = -1.0f;
        XVector3 position{}, target{};
        MenuBackgroundLandscapeEntity::OrbitAt(c.Time, &angle, &position, &target);
        EXPECT_GE(angle, 0.0f) << c.Time;
        // The largest time is 14316 whole turns and 167295 ms, so the angle has to be wrapped. The
        // limit is slightly above two pi, which leaves room for rounding.
        EXPECT_LT(angle, 6.2832f) << c.Time;
        // Squared radii are compared: 0.5 in 14400 allows the camera about 0.002 units off the
        // circle.
        EXPECT_NEAR(position.x * position.x + position.z * position.z, 120.0f * 120.0f, 0.5f) << c.Time;
        EXPECT_EQ(position.y, 80.0f);
        EXPECT_EQ(target.y, 92.0f);
        if (c.Time == 0xFFFFFFFFu)
            continue;
        EXPECT_NEAR(position.x, c.Position.x, 1e-3f) << c.Time;
        EXPECT_NEAR(position.z, c.Position.z, 1e-3f) << c.Time;
        EXPECT_NEAR(target.x, c.Target.x, 1e-3f) << c.Time;
        EXPECT_NEAR(target.z, c.Target.z, 1e-3f) << c.Time;
    }
}

TEST_F(MenuBackgroundLandscapeTest, ItPointsTheSceneAtTheFrontEndAndMovesEveryCameraButTheOverlays)
{
    AppData* data = GetAppData();
    // Taken before the entity is added, so that a move made on being added would show as well as
    // one made by Update.
    const XVector3 overlay = Camera(data->ScreenCamera)->GetPosition();
    ZefPtr<MenuBackgroundLandscapeEntity> menu(
        static_cast<MenuBackgroundLandscapeEntity*>(MenuBackgroundLandscapeEntity::sClass.CreateInstance()));
    const TaskId task = m_Tasks->m_Manager->AddTask(menu.Get());
    ASSERT_NE(task, kNoTask);
    const char* text = nullptr;
    ASSERT_EQ(ZNGetDataString("Land.SkyBoxResource", &text), S_OK);
    EXPECT_EQ(std::string(text), "FRONTEND.Sky");
    ASSERT_EQ(ZNGetDataString("Water.TweakName", &text), S_OK);
    EXPECT_EQ(std::string(text), "FE.Water");
    ASSERT_EQ(ZNGetDataString("Land.WaterOffsetResource", &text), S_OK);
    EXPECT_EQ(std::string(text), "FE.WaterOffsetResource");
    // The redirected names, this level and both children are checked before the first Update, so
    // adding the task alone must set them up. The fallback of 0 differs from the expected value,
    // so a missing entry fails; the later check uses -1 for the same reason.
    EXPECT_EQ(ZNDataFloatOr("Water.Level", 0.0f), -100.0f);
    EXPECT_EQ(Children<SkyBoxEntity>(task), 1u);
    EXPECT_EQ(Children<WaterPlaneGraphicEntity>(task), 1u);

    // A quarter turn, so each moving camera should stand at (0, 80, 120) and look at (0, 92, 240).
    EXPECT_EQ(menu->Update(75000), kTaskEveryFrame);
    EXPECT_EQ(ZNDataFloatOr("Water.Level", -1.0f), 0.0f) << "the water sits at 0 after the first update";
    for (const ZefPtr<XUnknown>* held : {&data->WorldCamera, &data->BackdropCamera, &data->SkyCamera}) {
        const XVector3 at = Camera(*held)->GetPosition();
        const XVector3 look = Camera(*held)->GetTarget();
        EXPECT_NEAR(at.x, 0.0f, 1e-3f);
        EXPECT_EQ(at.y, 80.0f);
        EXPECT_NEAR(at.z, 120.0f, 1e-3f);
        EXPECT_NEAR(look.z, 240.0f, 1e-3f);
        EXPECT_EQ(look.y, 92.0f);
    }
    const XVector3 still = Camera(data->ScreenCamera)->GetPosition();
    EXPECT_EQ(still.x, overlay.x);
    EXPECT_EQ(still.z, overlay.z);

    (void)menu->RemoveTask();
    // The sky box need not be gone the moment RemoveTask returns, only after this pass. The test
    // still holds the menu entity here, so the sky has to go with the removed task and not with
    // the entity's destruction.
    Pass(20);
    EXPECT_EQ(SkyBoxEntity::GetLive(), nullptr) << "the sky goes with the menu's background";
}

} // namespace
