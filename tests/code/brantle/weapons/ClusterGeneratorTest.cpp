// The cluster weapons: a detonating payload whose record has bomblets leaves a generator at the
// point of detonation, which throws one bomblet a tick inside its upward cone and speed range,
// and is gone after the last one; a bomblet without a record or without a task is skipped with a
// log line.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/ClusterGeneratorLogicEntity.h"
#include "code/brantle/weapons/ParabolicPayloadLogicEntity.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "tests/support/InfoLogCapture.h"

#include <cmath>
#include <vector>

namespace {

// The tests share one cluster record that names a bomblet record, and both exist before a payload
// is made. A test changes m_Record first and calls Detonate afterwards, so the payload goes off
// with the changed values.
class ClusterGeneratorTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        m_Record = AddWeapon<PayloadWeaponPropertiesContainer>("kWeaponClusterGrenade");
        m_Record->SetStartsArmed(true);
        m_Record->SetLifeTime(-1);
        m_Record->SetGribDamageMagnitude(30.0f);
        m_Record->SetNumBomblets(3);
        m_Record->SetBombletWeaponName("kWeaponClusterBomb");
        m_Record->SetBombletMinSpeed(0.15f);
        m_Record->SetBombletMaxSpeed(0.3f);
        m_Record->SetBombletMaxConeAngle(0.6f);
        PayloadWeaponPropertiesContainer* bomblet = AddWeapon<PayloadWeaponPropertiesContainer>("kWeaponClusterBomb");
        bomblet->SetStartsArmed(true);
        bomblet->SetLifeTime(-1);
        bomblet->SetIsAffectedByGravity(true);
        // The clock stands at 1000 from here on, which is why the loops in the tests start at 1020
        // and go on in steps of 20.
        Pass(1000);
    }
    // A payload of the cluster record goes off where it stands.
    void Detonate()
    {
        ZefPtr<PayloadLogicEntity> payload(
            static_cast<PayloadLogicEntity*>(PayloadLogicEntity::sClass.CreateInstance()));
        // A failed ASSERT in this helper returns only from the helper, so the test itself goes on.
        // The checks on Generators() after the call then show that nothing went off.
        ASSERT_TRUE(payload->SetWeaponProperties("kWeaponClusterGrenade"));
        payload->SetPosition({10.0f, 500.0f, -4.0f});
        ASSERT_NE(AddTask(payload.Get()), kNoTask);
        // This gives the new task a pass before it detonates while the clock stays at 1000, so a
        // test may call Detonate twice and still start its loop at 1020.
        Pass(1000);
        payload->Detonate({10.0f, 500.0f, -4.0f}, {0.0f, -0.1f, 0.0f}, {0.0f, 0.0f, 0.0f});
    }
    // The count covers live objects of the class, whichever payload they came from, so the tests
    // take a number before Detonate and compare against it.
    static int Bomblets() { return ParabolicPayloadLogicEntity::sClass.GetLiveCount(); }
    static int Generators() { return ClusterGeneratorLogicEntity::sClass.GetLiveCount(); }

    PayloadWeaponPropertiesContainer* m_Record = nullptr;
};

TEST_F(ClusterGeneratorTest, ThreeBombletsFlyOneATickAndTheGeneratorGoesAfterTheLast)
{
    const int before = Bomblets();
    Detonate();
    ASSERT_EQ(Generators(), 1);
    EXPECT_EQ(m_Listener->m_Explosions.size(), 1u);
    EXPECT_EQ(Bomblets(), before) << "none before the generator's first tick";
    // One bomblet per generator tick: the count follows the ticks it has had, and it ends with
    // the third.
    int ticks = 0;
    // The loop stops as soon as the generator is gone. The limit of 1200 allows ten passes, so a
    // generator that never ends fails the check below instead of hanging the test.
    for (uint32_t t = 1020; t <= 1200 && Generators() > 0; t += 20) {
        Pass(t);
        ++ticks;
        EXPECT_LE(Bomblets(), before + 3);
    }
    EXPECT_EQ(Generators(), 0);
    // With three bomblets at one a tick, the passes at 1020, 1040 and 1060 are enough. A fourth
    // pass would mean a tick that threw nothing.
    EXPECT_LE(ticks, 3);
    EXPECT_EQ(Bomblets(), before + 3);
}

TEST_F(ClusterGeneratorTest, BombletsStayInsideTheConeAndTheSpeedRangeOverAThousandDraws)
{
    struct Case
    {
        float Cone, Min, Max;
    };
    // The last two cases are edges: equal speeds leave no range, so each draw must give 0.2, and a
    // cone of 0 must keep each throw on the axis. The cone of 1.5 is just short of a right angle.
    const Case cases[] = {{0.6f, 0.15f, 0.3f}, {0.28f, 0.05f, 0.4f}, {1.5f, 0.2f, 0.2f}, {0.0f, 0.1f, 0.3f}};
    for (const Case& c : cases) {
        m_Record->SetBombletMaxConeAngle(c.Cone);
        m_Record->SetBombletMinSpeed(c.Min);
        m_Record->SetBombletMaxSpeed(c.Max);
        float widest = 0.0f;
        for (int draw = 0; draw < 1000; ++draw) {
            const float r1 = LogicEntity::RandomFloat();
            const float r2 = LogicEntity::RandomFloat();
            const float r3 = LogicEntity::RandomFloat();
            // The velocity is computed straight from the record and three draws, with no generator
            // task. The identity matrix leaves the cone's axis along +y, so v.y / speed below is
            // the cosine of the angle from the axis.
            const XVector3 v = ClusterGeneratorLogicEntity::BombletVelocity(*m_Record, XMatrix3::Identity, r1, r2, r3);
            const float speed = v.Length();
            ASSERT_GE(speed, c.Min * 0.999f) << c.Cone;
            ASSERT_LE(speed, c.Max * 1.001f) << c.Cone;
            // Rounding can bring the ratio slightly above 1, where acos gives NaN and the
            // comparison would fail, hence the fmin. Close to 1 acos is also coarse: a ratio of
            // 0.99999994 already gives about 0.00035, which the slack of 0.002 absorbs.
            const float angle = std::acos(std::fmin(1.0f, v.y / speed));
            ASSERT_LE(angle, c.Cone + 0.002f) << "cone " << c.Cone;
            widest = std::fmax(widest, angle);
        }
        // The draws fill the cone, not only its axis.
        EXPECT_GE(widest, c.Cone * 0.95f) << c.Cone;
    }
}

TEST_F(ClusterGeneratorTest, ABombletWithoutARecordIsLeftOutWithALogLineAndTheGeneratorStillEnds)
{
    m_Record->SetBombletWeaponName("kWeaponNoSuchBomblet");
    InfoLogCapture log;
    const int before = Bomblets();
    Detonate();
    // Five passes are two more than three bomblets need, so a generator that still lives
    // afterwards is stuck on a skipped one.
    for (uint32_t t = 1020; t <= 1100; t += 20)
        Pass(t);
    EXPECT_EQ(Bomblets(), before);
    EXPECT_EQ(Generators(), 0);
    EXPECT_NE(log.Text().find("no bomblet of \"kWeaponNoSuchBomblet\", skipped"), std::string::npos) << log.Text();
    m_Errors->Clear(); // the missing record is reported too
}

TEST_F(ClusterGeneratorTest, AHugeCountIsCutAndAPayloadWithoutBombletsLeavesNoGenerator)
{
    m_Record->SetNumBomblets(0);
    Detonate();
    EXPECT_EQ(Generators(), 0);

    m_Record->SetNumBomblets(0xFFFFFFFFu);
    InfoLogCapture log;
    const int before = Bomblets();
    Detonate();
    // The loop gives two passes more than the capped count. With the cap at the 100 named in the
    // log line, the last pass is at 3040.
    for (uint32_t t = 1020; t <= 1000 + 20 * (ClusterGeneratorLogicEntity::kMaxBomblets + 2); t += 20)
        Pass(t);
    EXPECT_EQ(Generators(), 0);
    EXPECT_EQ(Bomblets(), before + int(ClusterGeneratorLogicEntity::kMaxBomblets));
    EXPECT_NE(log.Text().find("cut to 100"), std::string::npos) << log.Text();
}

TEST_F(ClusterGeneratorTest, ABombletThatGetsNoTaskIsLeftOutWithALogLineAndTheGeneratorStillEnds)
{
    // The generator needs a task entry of its own, so it has to be there before the table is
    // filled.
    Detonate();
    ASSERT_EQ(Generators(), 1);
    // Every logic task entry taken: the bomblets find no room.
    std::vector<ZefPtr<LogicEntity>> fillers;
    for (int i = 0; i < 4096; ++i) {
        ZefPtr<LogicEntity> filler(static_cast<LogicEntity*>(LogicEntity::sClass.CreateInstance()));
        ASSERT_TRUE(filler);
        // The filler that finds the table full is dropped here, so the vector holds only entities
        // with a task, and the clean-up at the end can remove each one by its id.
        if (ZefGetTaskManager()->AddTask(filler.Get(), kRootTaskId) == kNoTask)
            break;
        fillers.push_back(filler);
    }
    m_Errors->Clear(); // the full table is reported
    InfoLogCapture log;
    const int before = Bomblets();
    for (uint32_t t = 1020; t <= 1100; t += 20)
        Pass(t);
    EXPECT_EQ(Bomblets(), before);
    EXPECT_EQ(Generators(), 0);
    EXPECT_NE(log.Text().find("a bomblet of \"kWeaponClusterBomb\" got no task, skipped"), std::string::npos)
        << log.Text();
    m_Errors->Clear();
    for (const ZefPtr<LogicEntity>& filler : fillers)
        RemoveWeaponTask(filler->GetTaskId());
}

} // namespace
