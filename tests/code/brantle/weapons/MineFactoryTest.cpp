// The mine factory on real land: it stands on the ground; it produces every "NumTurnsInactive"
// requests while the live payloads are below "NumMineActivation", at most five mines a cycle,
// dropped beside the Gribs from above the land; with no active Grib a cycle ends without mines;
// an explosion that reaches it, a damaging blow or the rising water blows it up 100 ms later (the
// water at once), and its registration goes with it.
#include "tests/code/brantle/weapons/UtilityTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/DamageImpulseMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/weapons/MineFactoryContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/weapons/MineFactoryLogicEntity.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"
#include "code/brantle/weapons/graphics/MineFactoryGraphicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "tests/code/brantle/data/DataTestSupport.h"
#include "tests/code/brantle/weapons/CountingActiveRegistry.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// The rules' side: the live payload count it is told, and the mines asked of it.
class MineFactoryRules : public ZNRuleServiceView
{
public:
    TaskId GetRuleServiceTask() override { return kNoTask; }
    // Returns what the test has set. Mines created below do not raise it, so the room stays the
    // same from one cycle to the next.
    uint32_t GetPayloadCount() const override { return m_Payloads; }
    // Position and velocity are appended together, so the same index in both lists means the same
    // mine. The second vector is not kept.
    void CreateFallingMine(const XVector3& position, const XVector3&, const XVector3& velocity) override
    {
        m_Mines.push_back(position);
        m_Velocities.push_back(velocity);
    }
    uint32_t m_Payloads = 0;
    std::vector<XVector3> m_Mines, m_Velocities;
};

// Sets up the tuning and the two global services a factory works with. The services are members of
// the fixture, installed by pointer, so they have to be taken out again before the fixture goes.
class MineFactoryTest : public UtilityFixture
{
protected:
    // The names handed to the base are the messages whose arrivals the tests count through Heard.
    MineFactoryTest()
        : UtilityFixture({"MineFactory.Start", "MineFactory.Fire", "MineFactory.FireEnd", "MineFactory.Deleted"})
    {
        // Far below the ground at height 0, so that water plays no part until a test raises it.
        SetValue("Water.Level", -100.0f);
        m_Tuning = MineFactoryAddRecord<MineFactoryContainer>("kMineFactoryData");
        // With 3, a cycle starts on the third request; tests that want one at once set this to 1.
        m_Tuning->m_NumTurnsInactive = 3;
        // The live payloads are filled up to this count, so 8 of them leave room for 2 mines.
        m_Tuning->m_NumMineActivation = 10;
        m_Tuning->m_LandDamageRadius = 30.0f;
        MineFactoryAddRecord<PayloadWeaponPropertiesContainer>("kWeaponLandmine")->m_ArmingRadius = 15.0f;
        ZNSetRuleServiceView(&m_Rules);
        ZNSetActiveObjectRegistry(&m_Registry);
    }
    ~MineFactoryTest() override
    {
        // The order matters: a factory removed in mid cycle gives its entry back to the registry,
        // so the tasks go while both services are still installed. Then the last reference is
        // dropped, and only after that are the global pointers cleared.
        m_Manager->RemoveAllTasks();
        m_Factory.Reset();
        ZNSetActiveObjectRegistry(nullptr);
        ZNSetRuleServiceView(nullptr);
    }
    // Stores a new record and reads it back by name, so the caller changes the very object the
    // data store hands out. The pointer is borrowed, not owned.
    template <class Record> Record* MineFactoryAddRecord(const char* name)
    {
        ZefPtr<Record> record = NewRecord<Record>();
        EXPECT_EQ(m_Data->AddResource(XString(name), static_cast<XContainer*>(record.Get()), 14, 0), S_OK) << name;
        XContainer* stored = nullptr;
        EXPECT_EQ(ZNGetDataContainer(name, &stored), S_OK);
        return static_cast<Record*>(stored);
    }
    MineFactoryLogicEntity* AddFactory(const XVector3& at)
    {
        m_Factory = ZefPtr<MineFactoryLogicEntity>(
            static_cast<MineFactoryLogicEntity*>(MineFactoryLogicEntity::sClass.CreateInstance()));
        // Set before the task is added, because adding it is what brings the factory down: the
        // first test starts it at 50 and finds it near 0 without a tick in between.
        m_Factory->SetPosition(at);
        EXPECT_NE(m_Manager->AddTask(m_Factory.Get()), kNoTask);
        return m_Factory.Get();
    }
    // Runs until the cycle is over (bounded).
    void RunCycle()
    {
        // An idle factory runs no ticks at all. One that does not finish within 20 fails the check
        // below instead of hanging the run.
        for (int i = 0; i < 20 && m_Factory->GetState() != MineFactoryLogicEntity::kIdle; ++i)
            RunTicks(1);
        EXPECT_EQ(m_Factory->GetState(), MineFactoryLogicEntity::kIdle);
    }
    // m_Factory holds a reference, so the id can still be read after the factory has left the
    // manager.
    bool IsLive() const { return m_Manager->GetTask(m_Factory->GetTaskId()) == m_Factory.Get(); }

    MineFactoryContainer* m_Tuning = nullptr;
    MineFactoryRules m_Rules;
    CountingActiveRegistry m_Registry;
    ZefPtr<MineFactoryLogicEntity> m_Factory;
};

TEST_F(MineFactoryTest, ProducesOnEveryThirdRequestWhileThereIsRoom)
{
    BuildGround();
    AddGrib(0, {60.0f, 0.0f, 0.0f});
    MineFactoryLogicEntity* factory = AddFactory({0.0f, 50.0f, 0.0f});
    EXPECT_NEAR(factory->GetPosition().y, 0.0f, 0.5f) << "it stands on the ground";
    EXPECT_NEAR(factory->GetUpVector().y, 1.0f, 0.01f);
    // Leaves room for 8 of the 10 payloads, more than the five a cycle may make, so the expected
    // number is 5 each time.
    m_Rules.m_Payloads = 2;
    const int idle = m_Registry.m_Live; // the active Grib's own
    std::vector<int> produced;
    for (int request = 1; request <= 7; ++request) {
        const size_t before = m_Rules.m_Mines.size();
        factory->StartProduction();
        // The state right after the call tells a request that starts a cycle from one that merely
        // counts down.
        if (factory->GetState() == MineFactoryLogicEntity::kStarting) {
            EXPECT_EQ(m_Registry.m_Live, idle + 1) << "the turn waits for the cycle";
            RunCycle();
            produced.push_back(request);
        }
        // Checked after every request: one that only counts down must not register anything, and a
        // finished cycle must have given its entry back.
        EXPECT_EQ(m_Registry.m_Live, idle);
        if (m_Rules.m_Mines.size() != before) {
            EXPECT_EQ(m_Rules.m_Mines.size() - before, 5u);
        }
    }
    // Requests 1 and 2 count down and 3 produces; the count starts afresh, so 6 is next and 7 is
    // again only the first of three.
    EXPECT_EQ(produced, (std::vector<int>{3, 6}));
    EXPECT_EQ(Heard("MineFactory.Start"), 2);
    EXPECT_EQ(Heard("MineFactory.Fire"), 2);
    EXPECT_EQ(Heard("MineFactory.FireEnd"), 2);
    // Dropped beside the Grib from above the land, pushed clear of it, falling.
    for (size_t i = 0; i < m_Rules.m_Mines.size(); ++i) {
        const XVector3& mine = m_Rules.m_Mines[i];
        EXPECT_GT(mine.y, 0.0f);
        // The sum of the two offsets is at least the straight distance, so a mine pushed 35 clear
        // in any horizontal direction passes.
        EXPECT_GE(std::fabs(mine.x - 60.0f) + std::fabs(mine.z), 35.0f) << i;
        // Allows up to 335 along x: five steps of 60 and the 35 of clearance.
        EXPECT_LE(std::fabs(mine.x - 60.0f), 5.0f * 60.0f + 35.0f) << i;
        EXPECT_EQ(m_Rules.m_Velocities[i].y, -0.3f);
    }
}

// The live payloads before the request, whether it starts a cycle, and how many mines that cycle
// makes.
struct MineFactoryRoomCase
{
    uint32_t Payloads;
    bool Produces;
    uint32_t Mines;
};

class MineFactoryRoom : public MineFactoryTest, public ::testing::WithParamInterface<MineFactoryRoomCase>
{
};

TEST_P(MineFactoryRoom, TopsThePayloadsUpToTheActivationCount)
{
    const MineFactoryRoomCase& c = GetParam();
    BuildGround();
    AddGrib(0, {60.0f, 0.0f, 0.0f});
    m_Tuning->m_NumTurnsInactive = 1;
    MineFactoryLogicEntity* factory = AddFactory({0.0f, 50.0f, 0.0f});
    m_Rules.m_Payloads = c.Payloads;
    factory->StartProduction();
    ASSERT_EQ(factory->GetState() == MineFactoryLogicEntity::kStarting, c.Produces);
    // Read before the cycle runs, since it is the number planned at the request; the rules' list
    // then shows that as many were really made.
    EXPECT_EQ(factory->GetMinesToPlace(), c.Mines);
    // Does nothing when no cycle has started, because the factory is idle already.
    RunCycle();
    EXPECT_EQ(m_Rules.m_Mines.size(), c.Mines);
    if (!c.Produces) {
        // No room: the countdown stays run out, so the very next request tests again.
        m_Rules.m_Payloads = 9;
        factory->StartProduction();
        // 9 of 10 payloads leave room for exactly one.
        EXPECT_EQ(factory->GetMinesToPlace(), 1u);
    }
}

// The mines are the smaller of 5 and the room: 10 less 2 is 8, cut to 5, while 10 less 8 gives 2.
// The 250 row matters because the counts are unsigned: subtracting first would wrap round to a
// huge room and produce five mines.
INSTANTIATE_TEST_SUITE_P(Cases, MineFactoryRoom,
                         ::testing::Values(MineFactoryRoomCase{2, true, 5}, MineFactoryRoomCase{8, true, 2},
                                           MineFactoryRoomCase{0, true, 5}, MineFactoryRoomCase{10, false, 0},
                                           MineFactoryRoomCase{250, false, 0}));

TEST_F(MineFactoryTest, WithoutAnActiveGribACycleEndsWithoutMines)
{
    BuildGround();
    m_Tuning->m_NumTurnsInactive = 1;
    MineFactoryLogicEntity* factory = AddFactory({0.0f, 50.0f, 0.0f});
    factory->StartProduction();
    // The number is planned from the room alone, so it is 5 even though there is nobody to drop a
    // mine beside.
    ASSERT_EQ(factory->GetMinesToPlace(), 5u);
    RunCycle();
    EXPECT_TRUE(m_Rules.m_Mines.empty());
    // No Grib has registered here, so the count must return to 0 once the factory has withdrawn
    // its own entry.
    EXPECT_EQ(m_Registry.m_Live, 0);
}

struct MineFactoryBlowCase
{
    const char* Name;
    float LandRadius; // 0: a blow of this damage instead
    float Distance;   // from the point 40 above the factory
    int32_t BlowDamage;
    bool Explodes;
};

class MineFactoryBlow : public MineFactoryTest, public ::testing::WithParamInterface<MineFactoryBlowCase>
{
};

TEST_P(MineFactoryBlow, ExplodesOneHundredMillisecondsAfterAReachingHit)
{
    const MineFactoryBlowCase& c = GetParam();
    BuildGround();
    MineFactoryLogicEntity* factory = AddFactory({0.0f, 50.0f, 0.0f});
    // Kept for the message text, which names the factory by its id after it has gone.
    const TaskId id = factory->GetTaskId();
    RunTicks(1);
    if (c.LandRadius > 0.0f) {
        // At height 40 the blast is level with the point the distance is measured from, so the x
        // offset is the whole distance.
        const XVector3 at{c.Distance, 40.0f, 0.0f};
        ExplosionMessage blast(at, at, {0.0f, 1.0f, 0.0f}, 10.0f, 0.1f, 5.0f, c.LandRadius, 5.0f, 1000, 0, 0);
        (void)MessageRegistrationService::SendMessage(&blast);
    } else {
        DamageImpulseMessage blow(Id("Damage.Impulse"), c.BlowDamage, {1.0f, 0.0f, 0.0f}, 0.5f, {0.0f, 0.0f, 0.0f}, 0,
                                  true, 0, 0);
        (void)ZefSendTaskMessage(&blow, factory->GetTaskId(), false);
    }
    // The hit is noted at once, but the factory stays alive for five more ticks and goes on the
    // sixth.
    EXPECT_EQ(factory->IsHit(), c.Explodes);
    RunTicks(5);
    EXPECT_TRUE(IsLive()) << "100 ms";
    RunTicks(1);
    EXPECT_EQ(factory->IsExploding(), c.Explodes);
    EXPECT_EQ(IsLive(), !c.Explodes);
    EXPECT_EQ(Heard("MineFactory.Deleted " + std::to_string(id)), c.Explodes ? 1 : 0);
}

// For a land radius of 30 the first two rows close in on the reach: 69 sets it off and 71 does
// not. One point of damage is enough, and a blow of 0 changes nothing.
INSTANTIATE_TEST_SUITE_P(Cases, MineFactoryBlow,
                         ::testing::Values(MineFactoryBlowCase{"Reached", 30.0f, 69.0f, 0, true},
                                           MineFactoryBlowCase{"FallsShort", 30.0f, 71.0f, 0, false},
                                           MineFactoryBlowCase{"DamagingBlow", 0.0f, 0.0f, 1, true},
                                           MineFactoryBlowCase{"HarmlessBlow", 0.0f, 0.0f, 0, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MineFactoryTest, RisingWaterBlowsItUpMidCycleAndFreesTheTurn)
{
    BuildGround(); // no Grib: it would drown as well
    m_Tuning->m_NumTurnsInactive = 1;
    MineFactoryLogicEntity* factory = AddFactory({0.0f, 50.0f, 0.0f});
    const int idle = m_Registry.m_Live; // the active Grib's own
    factory->StartProduction();
    RunTicks(1);
    EXPECT_EQ(m_Registry.m_Live, idle + 1);
    // Well above the factory, which stands near 0. A single tick is enough here, without the delay
    // that follows a hit.
    SetValue("Water.Level", 10.5f);
    RunTicks(1);
    EXPECT_TRUE(factory->IsExploding());
    EXPECT_FALSE(IsLive());
    // An entry left behind would keep the registry one too high, and the turn would go on waiting
    // for a factory that no longer exists.
    EXPECT_EQ(m_Registry.m_Live, idle);
    EXPECT_TRUE(m_Rules.m_Mines.empty());
}

TEST_F(MineFactoryTest, ItsPictureStandsWithItAndPlaysItsClips)
{
    BuildGround();
    ZefPtr<GraphicalSpawningService> spawner(
        static_cast<GraphicalSpawningService*>(GraphicalSpawningService::sClass.CreateInstance()));
    // The spawning service is running before the factory is added, because the picture is looked
    // up straight after that, with no tick in between.
    ASSERT_NE(m_Manager->AddTask(spawner.Get()), kNoTask);
    m_Tuning->m_NumTurnsInactive = 1;
    MineFactoryLogicEntity* factory = AddFactory({0.0f, 50.0f, 0.0f});
    const TaskId child = m_Manager->GetFirstChildTask(factory->GetTaskId());
    // The cast gives null if the first child is some other kind of task, so the check below covers
    // the type as well as the presence.
    auto* picture = dynamic_cast<MineFactoryGraphicEntity*>(m_Manager->GetTask(child));
    ASSERT_NE(picture, nullptr);
    EXPECT_NEAR(picture->GetPosition().y, factory->GetPosition().y, 0.001f);
    // No clip has been played before the first cycle; once it is over, the last one is the clip of
    // its end.
    EXPECT_EQ(picture->GetLastClip(), "");
    factory->StartProduction();
    RunCycle();
    EXPECT_EQ(picture->GetLastClip(), "MineFactoryFireEnd");
}

} // namespace
