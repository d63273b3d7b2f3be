// The target cursors: their colour for the target state, the cameras they show in, the kind the
// spawning service hands on, the lock-on and leaving on the weapon's word.
#include "tests/code/brantle/data/access/GameDataFixture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/hud/TargetCursorKinds.h"
#include "code/brantle/hud/WeaponCursorGraphicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

namespace {

TEST(TargetCursorKinds, ColoursAndCamerasFollowTheKind)
{
    struct Colour
    {
        bool target, water;
        uint8_t r, b;
    };
    for (const Colour& c : {Colour{false, false, 215, 0}, Colour{false, true, 215, 0}, Colour{true, false, 255, 255},
                            Colour{true, true, 98, 255}}) {
        EXPECT_EQ(CursorGraphicEntity::TargetColour(c.target, c.water).r, c.r);
        EXPECT_EQ(CursorGraphicEntity::TargetColour(c.target, c.water).b, c.b);
    }
    BomberCursorGraphicEntity bomber;
    SniperCursorGraphicEntity sniper;
    TargetingCursorGraphicEntity targeting;
    struct Camera
    {
        int32_t kind;
        bool bomber, sniper, targeting;
    };
    for (const Camera& c : {Camera{1, true, true, true}, Camera{2, false, false, false}, Camera{3, true, false, true},
                            Camera{-1, false, false, false}}) {
        EXPECT_EQ(bomber.ShouldShow(c.kind), c.bomber) << c.kind;
        EXPECT_EQ(sniper.ShouldShow(c.kind), c.sniper) << c.kind;
        EXPECT_EQ(targeting.ShouldShow(c.kind), c.targeting) << c.kind;
    }
}

class TargetCursorFixture : public GameDataFixture
{
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        m_Tasks = std::make_unique<KernelFixtureBase>();
        m_Messages = static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->m_Manager->AddTask(m_Messages.Get()), kNoTask);
        ASSERT_EQ(ZNRegisterMessageCatalogue(m_Messages.Get()), kZNMessageCount);
        // Of the kinds the match banks give them.
        EXPECT_EQ(m_Manager->AddResource(XString("Airstrike.HasTarget"), uint32_t(0), kMatchSection, 0), S_OK);
        EXPECT_EQ(m_Manager->AddResource(XString("Airstrike.WaterTarget"), int32_t(0), kMatchSection, 0), S_OK);
        const float target[3] = {5.0f, 6.0f, 7.0f};
        EXPECT_EQ(m_Manager->AddResource(XString("Payload.Target"), target, kMatchSection, 0), S_OK);
    }
    void TearDown() override
    {
        m_Messages.Reset();
        m_Tasks.reset();
        GameDataFixture::TearDown();
    }
    template <class Kind> Kind* Make(TaskId* id)
    {
        ZefPtr<Kind> made(static_cast<Kind*>(Kind::sClass.CreateInstance()));
        *id = m_Tasks->m_Manager->AddTask(made.Get());
        EXPECT_NE(*id, kNoTask);
        return made.Get();
    }
    void Send(const char* name)
    {
        MessageNameHandle handle(name);
        EXPECT_TRUE(ZNBroadcastMessage<TaskMessage>(handle)) << name;
        m_Tasks->Pass(m_Time += 20);
    }

    std::unique_ptr<KernelFixtureBase> m_Tasks;
    ZefPtr<MessageRegistrationService> m_Messages;
    uint32_t m_Time = 0;
};

TEST_F(TargetCursorFixture, TheCursorTakesItsKindLocksOnAndLeavesWhenTheWeaponSays)
{
    TaskId targetingId = kNoTask, lockId = kNoTask;
    TargetingCursorGraphicEntity* targeting = Make<TargetingCursorGraphicEntity>(&targetingId);
    HomingLockOnGraphicEntity* lock = Make<HomingLockOnGraphicEntity>(&lockId);
    MessageNameHandle ninja("Weapon.CreateNinjaCursor");
    IntMessage request(uint16_t(ninja.GetId(true)), 0);
    EXPECT_EQ(ZefSendTaskMessage(&request, targetingId, false), S_OK);
    EXPECT_TRUE(targeting->IsNinja());
    EXPECT_FALSE(targeting->IsTeleport());
    EXPECT_FALSE(targeting->ShouldShow(3)); // the ninja rope aims from the head only

    EXPECT_EQ(ZNSetDataInt("Airstrike.HasTarget", 1), S_OK);
    EXPECT_EQ(ZNSetDataInt("Airstrike.WaterTarget", 1), S_OK);
    (void)targeting->Update(m_Time += 20);
    EXPECT_EQ(targeting->GetColour().r, 98);
    EXPECT_FALSE(targeting->IsShown()); // no camera: nothing to aim from

    Send("HUD.Target.Selected");
    EXPECT_TRUE(lock->IsLocked());
    EXPECT_FLOAT_EQ(lock->GetTarget().z, 7.0f);
    Send("Weapon.DeleteCursor");
    EXPECT_EQ(m_Tasks->m_Manager->GetTask(targetingId), nullptr);
    EXPECT_EQ(m_Tasks->m_Manager->GetTask(lockId), nullptr);
}

class TargetCursorCameraKind : public ZNCameraDirector
{
public:
    int32_t GetCurrentCameraKind() override { return kind; }
    void NetLogCurrentCam() override {}
    bool GetCurrentCameraState(ZNLogicalCameraState*) override { return false; }
    int32_t kind = -1;
};

TEST_F(TargetCursorFixture, ThePlainCrosshairShowsInEveryCameraButTheShoulderOneAtItsHeldScale)
{
    TargetCursorCameraKind camera;
    ZNSetCameraDirector(&camera);
    for (auto [scale, held] : {std::pair{20.0f, 20.0f}, std::pair{-3.0f, 12.0f}, std::pair{1e9f, 240.0f}}) {
        (void)m_Manager->AddResource(XString("TargetingCursor.Scale"), scale, kMatchSection, 0);
        ASSERT_EQ(ZNSetDataFloat("TargetingCursor.Scale", scale), S_OK);
        TaskId id = kNoTask;
        WeaponCursorGraphicEntity* cursor = Make<WeaponCursorGraphicEntity>(&id);
        EXPECT_FLOAT_EQ(cursor->GetCursorScale(), held) << scale;
        for (auto [kind, shown] : {std::pair{1, true}, std::pair{2, false}, std::pair{3, true}, std::pair{-1, true}}) {
            camera.kind = kind;
            (void)cursor->Update(m_Time += 20);
            EXPECT_EQ(cursor->IsCursorVisible(), shown) << kind;
        }
        (void)cursor->RemoveTask();
        m_Tasks->Pass(m_Time += 20);
    }
    ZNSetCameraDirector(nullptr);
}

} // namespace
