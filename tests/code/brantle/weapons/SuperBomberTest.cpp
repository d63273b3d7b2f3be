// The steered bomb run: it flies in for four seconds, then drops one parachute bomb a fire press
// but never two within the delay between bombs, banks while a yaw key is held (up to its bank
// limit) and drifts straight again when none is, and leaves after its run; a run without a drop
// leaves without releasing any chutes. The parachute bomb hangs at a constant slow fall until its
// chute is released.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/ParachutePayloadLogicEntity.h"
#include "code/brantle/weapons/SuperBomberLogicEntity.h"
#include "code/brantle/weapons/graphics/SuperBomberGraphicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

namespace {

class SuperBomberTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        PayloadWeaponPropertiesContainer* record = AddWeapon<PayloadWeaponPropertiesContainer>("kWeaponSuperAirstrike");
        record->SetNumStrikeBombs(3);
        record->SetIsControlledBomber(true);
        record->SetStartsArmed(true);
        record->SetLifeTime(-1);
        const std::pair<const char*, float> floats[] = {
            {"SuperBomber.BaseAcceleration", 0.1f}, {"SuperBomber.ForwardSpeed", 2.0f},
            {"SuperBomber.MaxBankSpeed", 4.0f},     {"SuperBomber.BankingAcceleration", 1.1f},
            {"SuperBomber.PayloadYOffset", 10.0f},  {"Land.MaxHeight", 300.0f},
            {"Bomber.ExtraHeight", 100.0f}};
        for (const auto& [name, value] : floats)
            ASSERT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK) << name;
        const std::pair<const char*, int32_t> times[] = {{"SuperBomber.InitialDelay", 500},
                                                         {"SuperBomber.TotalBombRunTime", 10000},
                                                         {"SuperBomber.DelayBetweenBombs", 1000},
                                                         {"SuperBomber.EndDelay", 1000},
                                                         {"Bomber.Mesh", 0}};
        for (const auto& [name, value] : times)
            ASSERT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK) << name;
        Pass(1000); // the bomber starts its run at this time
        m_Bomber = ZefPtr<SuperBomberLogicEntity>(
            static_cast<SuperBomberLogicEntity*>(SuperBomberLogicEntity::sClass.CreateInstance()));
        m_Bomber->SetWeaponName("kWeaponSuperAirstrike");
        m_Id = AddTask(m_Bomber.Get());
        Pass(1000);
    }
    void TearDown() override
    {
        m_Bomber.Reset();
        WeaponsFixture::TearDown();
    }
    static int Bombs() { return ParachutePayloadLogicEntity::sClass.GetLiveCount(); }

    ZefPtr<SuperBomberLogicEntity> m_Bomber;
    TaskId m_Id = kNoTask;
};

TEST_F(SuperBomberTest, TwoPressesWithinTheDelayDropOneBombAndTheRunEndsAfterTheLast)
{
    EXPECT_EQ(m_Bomber->GetState(), SuperBomberLogicEntity::kFlyingIn);
    RunUntil(4900, 20);
    EXPECT_EQ(m_Bomber->GetState(), SuperBomberLogicEntity::kFlyingIn) << "the fly-in lasts four seconds";
    RunUntil(5100, 20);
    ASSERT_EQ(m_Bomber->GetState(), SuperBomberLogicEntity::kBombRun);
    const uint32_t first = m_Bomber->GetNextDropTime();
    EXPECT_FALSE(SuperBomberLogicEntity::IsReadyToDrop());
    RunUntil(first + 20, 20);
    EXPECT_TRUE(SuperBomberLogicEntity::IsReadyToDrop());
    const int before = Bombs();
    Send("Input.FirePressed");
    Pass(first + 40);
    EXPECT_EQ(Bombs(), before + 1);
    Send("Input.FirePressed");
    Pass(first + 60);
    EXPECT_EQ(Bombs(), before + 1) << "a second press within the delay drops nothing";
    EXPECT_EQ(m_Bomber->GetBombsLeft(), 2u);
    for (int drop = 0; drop < 2; ++drop) {
        RunUntil(m_Bomber->GetNextDropTime() + 20, 20);
        Send("Input.FirePressed");
        Pass(m_Time + 20);
    }
    EXPECT_EQ(m_Bomber->GetBombsLeft(), 0u);
    EXPECT_EQ(Bombs(), before + 3);
    // The end delay after the last bomb, then the leaving flight, then it is gone.
    RunUntil(m_Bomber->GetEndTime() + 40, 20);
    EXPECT_EQ(m_Bomber->GetState(), SuperBomberLogicEntity::kLeaving);
    const uint32_t gone = m_Bomber->GetEndTime();
    RunUntil(m_Time + 2100, 20);
    EXPECT_EQ(Count("Parachute.Kill"), 1);
    RunUntil(gone + 40, 20);
    EXPECT_EQ(ZefGetTaskManager()->GetTask(m_Id), nullptr);
}

TEST_F(SuperBomberTest, AHeldYawKeyBanksUpToTheLimitAndReleasedItDriftsBack)
{
    RunUntil(5020, 20);
    Send("Fly.Yaw.Left.Pressed");
    float last = 0.0f;
    for (uint32_t t = 5040; t <= 6000; t += 20) {
        Pass(t);
        const float speed = m_Bomber->GetBankVelocity().LengthSquared();
        EXPECT_LT(speed, 4.0f);
        EXPECT_GE(speed, last);
        last = speed;
    }
    EXPECT_GT(last, 1.0f) << "the bank grows while the key is held";
    Send("Fly.Yaw.Left.Released");
    const XVector3 before = m_Bomber->GetBankVelocity();
    Pass(6020);
    EXPECT_NEAR(m_Bomber->GetBankVelocity().x, before.x * 0.97f, 1e-5f);
    EXPECT_NEAR(m_Bomber->GetBankVelocity().z, before.z * 0.97f, 1e-5f);
}

TEST_F(SuperBomberTest, ARunWithoutADropLeavesWithoutReleasingChutes)
{
    RunUntil(15200, 100);
    EXPECT_EQ(m_Bomber->GetState(), SuperBomberLogicEntity::kLeaving);
    RunUntil(21700, 100);
    EXPECT_EQ(ZefGetTaskManager()->GetTask(m_Id), nullptr);
    EXPECT_EQ(Count("Parachute.Kill"), 0);
}

TEST_F(SuperBomberTest, AParachuteBombHangsUntilItsChuteGoesThenFalls)
{
    ZefPtr<ParachutePayloadLogicEntity> bomb(
        static_cast<ParachutePayloadLogicEntity*>(ParachutePayloadLogicEntity::sClass.CreateInstance()));
    ASSERT_TRUE(bomb->SetWeaponProperties("kWeaponSuperAirstrike"));
    bomb->SetPosition({0.0f, 900.0f, 0.0f});
    (void)AddTask(bomb.Get());
    for (uint32_t t = 1020; t <= 1400; t += 20) {
        Pass(t);
        EXPECT_EQ(bomb->GetVelocity(t).y, -ParachutePayloadLogicEntity::kHangingSpeed);
        EXPECT_EQ(bomb->GetAcceleration().y, 0.0f);
    }
    Send("Parachute.Kill");
    Pass(1420);
    EXPECT_TRUE(bomb->IsReleased());
    EXPECT_EQ(bomb->GetAcceleration().y, -0.0005f);
    EXPECT_LT(bomb->GetVelocity(1420).y, -1.5f * ParachutePayloadLogicEntity::kHangingSpeed);
    bomb.Reset();
}

} // namespace

namespace {

TEST(SuperBomberGraphic, TheHelicopterFacesTheWayTheRunFlies)
{
    struct Case
    {
        XVector3 Direction;
        float Yaw;
    };
    const float pi = 3.14159265358979f;
    const Case cases[] = {{{0.0f, 0.0f, 1.0f}, 0.0f},
                          {{1.0f, 0.0f, 0.0f}, pi / 2.0f},
                          {{0.0f, 0.0f, -1.0f}, pi},
                          {{-1.0f, 0.5f, 0.0f}, -pi / 2.0f},
                          {{0.0f, -1.0f, 0.0f}, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(SuperBomberGraphicEntity::YawOf(c.Direction), c.Yaw, 1e-5f)
            << c.Direction.x << " " << c.Direction.z;
}

TEST_F(SuperBomberTest, TheHelicopterFollowsTheRunAndPlaysTheClipOfEachStage)
{
    ZefPtr<SuperBomberGraphicEntity> graphic(
        static_cast<SuperBomberGraphicEntity*>(SuperBomberGraphicEntity::sClass.CreateInstance()));
    graphic->SetLogicTask(m_Id);
    ASSERT_NE(ZefGetTaskManager()->AddTask(graphic.Get(), m_Id), kNoTask);
    EXPECT_STREQ(graphic->GetCurrentClip(), "bombrun_start");
    EXPECT_TRUE(graphic->HasSound());
    RunUntil(5100, 20);
    (void)graphic->Update(5100);
    EXPECT_STREQ(graphic->GetCurrentClip(), "OpenDoorsSource");
    EXPECT_EQ(graphic->GetPosition().x, m_Bomber->GetPosition().x);
    EXPECT_EQ(graphic->GetPosition().z, m_Bomber->GetPosition().z);
    RunUntil(15200, 20);
    (void)graphic->Update(15200);
    EXPECT_STREQ(graphic->GetCurrentClip(), "bombrun_end6");
    RunUntil(21600, 100);
    EXPECT_EQ(ZefGetTaskManager()->GetTask(m_Id), nullptr);
    EXPECT_FALSE(graphic->HasSound()) << "the rotor sound stops with the helicopter";
}

} // namespace
