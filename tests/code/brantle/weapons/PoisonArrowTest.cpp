// The poison arrow: it arms when it strikes, reports its first impact only, goes off at once on
// a Grib (no pre-detonation wait) and keeps pointing the way it flew once it stands still.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/PoisonArrowLogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

namespace {

// Strikes a flying poison arrow by calling HandleImpact directly, so each test picks the contact,
// the time and the normal itself. SetUp leaves the arrow unarmed and in flight at 1020, the time
// the tests pass for their impacts. The tests then step to 1040 before counting the impact
// reports.
class PoisonArrowTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        m_Record = AddWeapon<PayloadWeaponPropertiesContainer>("kWeaponPoisonArrow");
        m_Record->SetStartsArmed(false);
        m_Record->SetLifeTime(-1);
        m_Record->SetIsAffectedByGravity(true);
        m_Record->SetArmOnImpact(true);
        m_Record->SetDetonatesOnGribImpact(true);
        // Deliberately not zero: an explosion within the impact call then shows that the wait was
        // skipped.
        m_Record->SetPreDetonationTime(1000);
        m_Record->SetGribDamageMagnitude(15.0f);
        Pass(1000);
        m_Arrow = ZefPtr<PoisonArrowLogicEntity>(
            static_cast<PoisonArrowLogicEntity*>(PoisonArrowLogicEntity::sClass.CreateInstance()));
        // A failed assertion here ends SetUp, and the test body is not run.
        ASSERT_TRUE(m_Arrow->SetWeaponProperties("kWeaponPoisonArrow"));
        m_Arrow->SetPosition({0.0f, 500.0f, 0.0f});
        // The length is 0.5, so the flight direction is (0.6, 0, 0.8), which the land test looks
        // for.
        m_Arrow->SetVelocity({0.3f, 0.0f, 0.4f});
        m_Id = AddTask(m_Arrow.Get());
        Pass(1020);
    }
    void TearDown() override
    {
        m_Arrow.Reset();
        WeaponsFixture::TearDown();
    }

    PayloadWeaponPropertiesContainer* m_Record = nullptr;
    ZefPtr<PoisonArrowLogicEntity> m_Arrow;
    TaskId m_Id = kNoTask;
};

TEST_F(PoisonArrowTest, AGribStruckArmsItAndSetsItOffAtOnceReportingTheImpactOnce)
{
    EXPECT_FALSE(m_Arrow->IsArmed());
    m_Arrow->HandleImpact(false, 1u, 1020, {0.0f, 1.0f, 0.0f});
    // The arrow's task is gone by now, but m_Arrow still holds the object, so its state can be
    // read.
    EXPECT_TRUE(m_Arrow->HasHitGrib());
    EXPECT_EQ(ZefGetTaskManager()->GetTask(m_Id), nullptr) << "no pre-detonation wait after a Grib";
    EXPECT_EQ(m_Listener->m_Explosions.size(), 1u);
    Pass(1040);
    EXPECT_EQ(Count("Payload.Impact " + std::to_string(m_Id)), 1);
}

TEST_F(PoisonArrowTest, OnTheLandItSticksPointingTheWayItFlewAndReportsOnlyTheFirstImpact)
{
    // Zero damping factors take away all speed at the bounce, so the arrow stands still after the
    // strike.
    m_Record->SetParallelMinBounceDamping(0.0f);
    m_Record->SetTangentialMinBounceDamping(0.0f);
    m_Arrow->HandleImpact(false, kPayloadLandContact, 1020, {0.0f, 1.0f, 0.0f});
    m_Arrow->HandleImpact(false, kPayloadLandContact, 1020, {0.0f, 1.0f, 0.0f});
    Pass(1040);
    EXPECT_TRUE(m_Arrow->IsArmed());
    EXPECT_EQ(m_Arrow->GetVelocity(1040).LengthSquared(), 0.0f);
    // With no velocity left the direction has to be the one kept from the flight: (0.3, 0, 0.4) /
    // 0.5.
    const XVector3 direction = m_Arrow->GetDirection(1040);
    EXPECT_NEAR(direction.x, 0.6f, 1e-5f);
    EXPECT_NEAR(direction.z, 0.8f, 1e-5f);
    EXPECT_EQ(Count("Payload.Impact " + std::to_string(m_Id)), 1);
    // The strike armed it, but the record sets detonation for Grib impacts, so touching land does
    // not set it off.
    EXPECT_TRUE(m_Listener->m_Explosions.empty());
}

} // namespace
