// The team's custom weapon: the assembly of a design onto the stock weapons (the bomber's scale,
// the fuse kinds, the fixed power, the impulse floor, the poison, the bomblets, the homing
// weapon), and designs from other players that leave the editor's limits, which fall back to
// the stock design with a log line.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/setup/WeaponFactoryContainer.h"
#include "code/brantle/data/weapons/HomingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/PayloadWeaponLogicEntity.h"
#include "code/brantle/weapons/WeaponFactoryDesign.h"
#include "code/brantle/weapons/WeaponFactoryLogicEntity.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "tests/support/InfoLogCapture.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>

namespace {

// Checks how a custom weapon design becomes a finished weapon record. Some tests call
// ApplyFactorySettings directly on a fresh record through Assemble; others put the designs into
// the match set-up data, add the factory entity as a task and, after a pass, read the records it
// filled. CheckWeaponFactoryDesign stands before both roads: null means the pair of weapon and
// cluster design is accepted, anything else is a refusal. A seeded generator then feeds thousands
// of random pairs through the same steps and checks the bounds of whatever was accepted.
ZefPtr<WeaponFactoryContainer> NewDesign()
{
    return ZefPtr<WeaponFactoryContainer>(
        static_cast<WeaponFactoryContainer*>(WeaponFactoryContainer::sClass.CreateInstance()));
}

// The expected numbers in the tests are worked out from these values, so a change here moves most
// of them. It is also used to put a record back between two assemblies, but it touches just these
// ten fields and leaves names, effects and flags as they are.
void SetStock(PayloadWeaponPropertiesContainer* p)
{
    p->SetBasePower(0.1f);
    p->SetMaxPower(0.9f);
    p->SetGribDamageMagnitude(45.0f);
    p->SetGribDamageRadius(40.0f);
    p->SetLandDamageRadius(30.0f);
    p->SetImpulseMagnitude(0.3f);
    p->SetImpulseRadius(55.0f);
    p->SetRadius(3.0f);
    p->SetScale(1.0f);
    p->SetParallelMinBounceDamping(0.1f);
}

class WeaponFactoryTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        // The list holds both the stock records a design starts from and the two factory records
        // that receive the plain weapon and its bomblets.
        for (const char* name : {"kWeaponAirstrike", "kWeaponBazooka", "kWeaponGrenade", "kWeaponDynamite",
                                 "ZND.DefaultCluster", "kWeaponFactoryWeapon", "kWeaponFactoryCluster"})
            SetStock(AddWeapon<PayloadWeaponPropertiesContainer>(name));
        // Differs from the 45 of the other records, so a bomblet built from the wrong stock record
        // shows in its damage.
        static_cast<PayloadWeaponPropertiesContainer*>(StoredRecord("ZND.DefaultCluster"))
            ->SetGribDamageMagnitude(20.0f);
        // These two must be of the homing type, because the homing test casts the factory's record
        // to it without a check.
        for (const char* name : {"kWeaponHomingMissile", "kWeaponFactoryHoming"})
            SetStock(AddWeapon<HomingPayloadWeaponPropertiesContainer>(name));
        static_cast<PayloadWeaponPropertiesContainer*>(StoredRecord("kWeaponHomingMissile"))->SetBasePower(0.4f);
        AddRecord<GameInitData>("GM.GameInitData");
        for (const char* name : {"Q.Name", "FactoryWeaponName"})
            ASSERT_EQ(m_Manager->AddResource(XString(name), "", kMatchSection, 0), S_OK) << name;
        m_Weapon = NewDesign();
        m_Cluster = NewDesign();
        m_Cluster->SetType(kWT_Cluster);
        // The store is handed the fixture's own design objects. Tests change m_Weapon and
        // m_Cluster after this point, and the entity still sees the changes when it is selected.
        auto* init = static_cast<GameInitData*>(StoredRecord("GM.GameInitData"));
        ZefPtr<StoreWeaponFactory> store(static_cast<StoreWeaponFactory*>(StoreWeaponFactory::sClass.CreateInstance()));
        store->SetWeapon(m_Weapon.Get());
        store->SetCluster(m_Cluster.Get());
        init->SetT1_CustomWeapon(store.Get());
    }
    // The design applied to a fresh copy of the stock weapon of its launch type.
    PayloadWeaponPropertiesContainer* Assemble(const WeaponFactoryContainer& design,
                                               FactorySettingsContext context = {})
    {
        // The returned pointer belongs to m_Target, so the next call replaces the record behind
        // it. Use or copy the values of one assembly before starting another.
        m_Target = ZefPtr<PayloadWeaponPropertiesContainer>(
            static_cast<PayloadWeaponPropertiesContainer*>(PayloadWeaponPropertiesContainer::sClass.CreateInstance()));
        SetStock(m_Target.Get());
        // The false marks the design as the weapon itself; for bomblets the tests pass true and
        // give the number of clusters as the scale.
        ApplyFactorySettings(m_Target.Get(), design, FactoryDamageScale(design), false, context);
        return m_Target.Get();
    }
    // The factory entity as the weapon manager makes it; the record it assembled.
    TaskId Select()
    {
        m_Entity = ZefPtr<WeaponFactoryLogicEntity>(
            static_cast<WeaponFactoryLogicEntity*>(WeaponFactoryLogicEntity::sClass.CreateInstance()));
        return AddTask(m_Entity.Get());
    }
    static PayloadWeaponPropertiesContainer* Record(const char* name)
    {
        // The cast is unchecked, so the name must be that of a payload record added in SetUp.
        return static_cast<PayloadWeaponPropertiesContainer*>(StoredRecord(name));
    }

    ZefPtr<WeaponFactoryContainer> m_Weapon, m_Cluster;
    ZefPtr<PayloadWeaponPropertiesContainer> m_Target;
    ZefPtr<WeaponFactoryLogicEntity> m_Entity;
};

TEST_F(WeaponFactoryTest, ABomberOfTenBombsScalesByThreeAndWidensItsBombsByHalf)
{
    m_Weapon->SetProjectileLaunchType(kWL_Bomber);
    m_Weapon->SetProjectileNumClusters(10);
    // The scale spreads the harm over the bombs: ten bombs divide by 3, not by 10, and a single
    // bomb divides by 1.
    EXPECT_EQ(FactoryDamageScale(*m_Weapon), 3.0f);
    const PayloadWeaponPropertiesContainer* r = Assemble(*m_Weapon);
    // Land radius and damage are divided by the scale of 3, the Grib damage radius is not. In
    // numbers: 30 / 3 / 0.65 * 0.6 = 9.23 for the land, 40 / 0.35 * 0.75 = 85.7 for the radius and
    // 45 / 3 / 0.35 * 0.75 = 32.1 for the damage.
    EXPECT_FLOAT_EQ(r->GetLandDamageRadius(), 30.0f / 3.0f / 0.65f * 0.6f);
    EXPECT_FLOAT_EQ(r->GetGribDamageRadius(), 40.0f / 0.35f * 0.75f);
    EXPECT_FLOAT_EQ(r->GetGribDamageMagnitude(), 45.0f / 3.0f / 0.35f * 0.75f);
    // For a bomber the cluster count means bombs in the strike, so the bomblet count stays zero.
    EXPECT_EQ(r->GetNumStrikeBombs(), 10u);
    EXPECT_EQ(r->GetNumBomblets(), 0u);
    EXPECT_TRUE(r->GetIsBomberWeapon());
    // Radius and scale both become 1.5 although the stock has 3 and 1, so the bomb's size replaces
    // the stock values and is not multiplied with them.
    EXPECT_FLOAT_EQ(r->GetRadius(), 1.5f);
    EXPECT_FLOAT_EQ(r->GetScale(), 1.5f);
    EXPECT_EQ(r->GetWeaponType(), kStrike);
    EXPECT_STREQ(r->GetDetonationFx().c_str(), "ZNP_ExploCluster");

    m_Weapon->SetProjectileNumClusters(1);
    EXPECT_EQ(FactoryDamageScale(*m_Weapon), 1.0f);
}

TEST_F(WeaponFactoryTest, ABomberOfAnyBombCountStaysDefinedWithItsBombsAtLeastHalfSize)
{
    // Counts past the editor's ten only come from records the check has not seen.
    m_Weapon->SetProjectileLaunchType(kWL_Bomber);
    struct Case
    {
        uint32_t Bombs;
        float Size;
    };
    // The expected sizes follow 2 - 0.05 * bombs with a floor of 0.5: none gives 2, ten give 1.5,
    // thirty reach the floor. Forty would come to 0 and the largest count far below it, so the
    // floor has to hold there.
    for (const Case c : {Case{0, 2.0f}, Case{10, 1.5f}, Case{30, 0.5f}, Case{40, 0.5f}, Case{0xFFFFFFFFu, 0.5f}}) {
        m_Weapon->SetProjectileNumClusters(c.Bombs);
        const float s = FactoryDamageScale(*m_Weapon);
        // The scale is used as a divisor, so zero or a value that is not finite would spoil each
        // field it touches.
        EXPECT_TRUE(std::isfinite(s) && s > 0.0f) << c.Bombs;
        const PayloadWeaponPropertiesContainer* r = Assemble(*m_Weapon);
        EXPECT_FLOAT_EQ(r->GetRadius(), c.Size) << c.Bombs;
        EXPECT_FLOAT_EQ(r->GetScale(), c.Size) << c.Bombs;
        for (const float value : {r->GetLandDamageRadius(), r->GetGribDamageMagnitude(), r->GetImpulseMagnitude()})
            EXPECT_TRUE(std::isfinite(value) && value >= 0.0f) << c.Bombs << " " << value;
    }
    // A broken scale counts as 1.
    m_Weapon->SetProjectileNumClusters(1);
    // NaN is listed because it fails every ordered comparison, so a plain test for "zero or less"
    // would let it through.
    for (const float scale : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        m_Target = ZefPtr<PayloadWeaponPropertiesContainer>(
            static_cast<PayloadWeaponPropertiesContainer*>(PayloadWeaponPropertiesContainer::sClass.CreateInstance()));
        SetStock(m_Target.Get());
        ApplyFactorySettings(m_Target.Get(), *m_Weapon, scale, false, {});
        // With the scale taken as 1 the damage is 45 / 0.35 * 0.75 = 96.4, the same for each
        // broken value.
        EXPECT_FLOAT_EQ(m_Target->GetGribDamageMagnitude(), 45.0f / 0.35f * 0.75f) << scale;
    }
}

TEST_F(WeaponFactoryTest, EveryDetonationKindSetsItsFlagsFuseAndBounce)
{
    struct Case
    {
        WeaponFactoryDetonateEnum Detonate;
        int32_t Fuse;
        bool Expiry, Rest, Press, Impact;
        int32_t LifeTime;
        bool Adjustable;
        float ParallelMin; // 0.1 is the stock weapon's: unchanged
    };
    // A fuse of -1 leaves the time to the player: 6000 ms and adjustable. A fuse of 2500 is taken
    // as it is and fixed. Fire-press ignores the 7000 and gets 10000, and at-rest ignores the 2000
    // and gets 1. Impact alone keeps the stock bounce damping.
    const Case cases[] = {
        {kWD_Impact, -1, false, false, false, true, -1, false, 0.1f},
        {kWD_Fused, -1, true, false, false, false, 6000, true, 0.35f},
        {kWD_Fused, 2500, true, false, false, false, 2500, false, 0.35f},
        {kWD_FirePress, 7000, true, false, true, false, 10000, false, 0.35f},
        {kWD_AtRest, 2000, false, true, false, false, 1, false, 0.35f},
    };
    for (const Case& c : cases) {
        // The same design is used for all rows, so both the kind and the fuse are set each time
        // and nothing carries over from the row before.
        m_Weapon->SetDetonate(c.Detonate);
        m_Weapon->SetFuseTime(c.Fuse);
        const PayloadWeaponPropertiesContainer* r = Assemble(*m_Weapon);
        const std::string at = "detonate " + std::to_string(c.Detonate) + " fuse " + std::to_string(c.Fuse);
        EXPECT_EQ(r->GetDetonatesOnExpiry(), c.Expiry) << at;
        EXPECT_EQ(r->GetDetonatesAtRest(), c.Rest) << at;
        EXPECT_EQ(r->GetDetonatesOnFirePress(), c.Press) << at;
        EXPECT_EQ(r->GetDetonatesOnLandImpact(), c.Impact) << at;
        // One flag in the table covers land and Gribs: an impact design must go off on either.
        EXPECT_EQ(r->GetDetonatesOnGribImpact(), c.Impact) << at;
        EXPECT_EQ(r->GetLifeTime(), c.LifeTime) << at;
        EXPECT_EQ(r->GetHasAdjustableFuse(), c.Adjustable) << at;
        // Compared exactly, since the value is either the untouched stock 0.1 or a fixed 0.35.
        EXPECT_EQ(r->GetParallelMinBounceDamping(), c.ParallelMin) << at;
    }
}

TEST_F(WeaponFactoryTest, PowerPushAndPoisonFollowTheDesign)
{
    // Launched at half power without charging: a fixed speed halfway along the stock range.
    m_Weapon->SetProjectileLaunchType(kWL_Launched);
    m_Weapon->SetProjectilePowersUp(false);
    m_Weapon->SetProjectileMaxPower(0.5f);
    const PayloadWeaponPropertiesContainer* r = Assemble(*m_Weapon);
    EXPECT_FALSE(r->GetIsPoweredWeapon());
    // 0.1 + 0.5 * (0.9 - 0.1) = 0.5. Base and maximum are the same, which leaves no range to
    // charge through.
    EXPECT_FLOAT_EQ(r->GetBasePower(), 0.5f);
    EXPECT_FLOAT_EQ(r->GetMaxPower(), 0.5f);
    EXPECT_EQ(r->GetWeaponType(), kProjectile);

    // The impulse radius never falls below 48.
    struct PushCase
    {
        float Push, Radius;
    };
    // A push of 1 gives 55 / 0.65 * 0.8 = 67.7. A push of 0.1 would give a tenth of that, 6.8, and
    // is raised to 48, as is a push of 0.
    for (const PushCase& c : {PushCase{0.0f, 48.0f}, PushCase{0.1f, 48.0f}, PushCase{1.0f, 55.0f / 0.65f * 0.8f}}) {
        m_Weapon->SetPush(c.Push);
        EXPECT_FLOAT_EQ(Assemble(*m_Weapon)->GetImpulseRadius(), c.Radius) << c.Push;
    }

    // Poison: the gas joins the explosion and trails the payload, except behind a laser.
    m_Weapon->SetPoison(true);
    m_Weapon->SetArielFX("ZNP_BazookaTrailPack");
    r = Assemble(*m_Weapon);
    const std::string effect = r->GetDetonationFx().c_str();
    // Only the part from the first comma on is compared, so the explosion named before it may
    // change. Without a comma, find gives npos and substr throws, which fails the test too.
    EXPECT_EQ(effect.substr(effect.find(',')), ",ZNP_Explosion_Gas") << effect;
    // The gas trail takes the place of the trail the design asked for; it is not added to it.
    EXPECT_STREQ(r->GetArielFx().c_str(), "ZNP_ExplosionG_Tail");
    EXPECT_TRUE(r->GetStopFxAtRest());
    // Poison is still on here. The laser keeps the design's own trail and does not stop its
    // effects at rest.
    m_Weapon->SetPayloadResourceId(kWP_Lazer);
    r = Assemble(*m_Weapon);
    EXPECT_STREQ(r->GetArielFx().c_str(), "ZNP_BazookaTrailPack");
    EXPECT_FALSE(r->GetStopFxAtRest());
    EXPECT_STREQ(r->GetPayloadGraphicsResourceID().c_str(), "Factory.Proj.Ray");

    // The Gribpot's wind reaches every payload.
    m_Weapon->SetEffectedByWind(false);
    // The design itself refuses the wind. The context overrides it, and the same design without
    // the context stays unaffected, so the override must not be written back into the design.
    FactorySettingsContext windy;
    windy.WindEffectMore = true;
    EXPECT_TRUE(Assemble(*m_Weapon, windy)->GetIsAffectedByWind());
    EXPECT_FALSE(Assemble(*m_Weapon)->GetIsAffectedByWind());
}

TEST_F(WeaponFactoryTest, TheProjectileNamesFollowTheirTable)
{
    EXPECT_EQ(FactoryProjectileResourceName(kWP_8ball), "Factory.Proj.8ball");
    EXPECT_EQ(FactoryProjectileResourceName(kWP_Classic), "Factory.Proj.Classic");
    EXPECT_EQ(FactoryProjectileResourceName(kWP_USfootball), "Factory.Proj.USfootball");
    // The last four names differ from their enum names, so a resource name cannot be built from
    // the enum and has to come from the table.
    EXPECT_EQ(FactoryProjectileResourceName(kWP_Bullet), "Factory.Proj.Revolver");
    EXPECT_EQ(FactoryProjectileResourceName(kWP_Bomb), "Factory.Proj.Blaster");
    EXPECT_EQ(FactoryProjectileResourceName(kWP_Rocket), "Factory.Proj.Tank");
    EXPECT_EQ(FactoryProjectileResourceName(kWP_Lazer), "Factory.Proj.Ray");
    // The end marker and the largest number lie outside the table and must give an empty name
    // instead of reading past its end.
    EXPECT_EQ(FactoryProjectileResourceName(kWP_LAST), "");
    EXPECT_EQ(FactoryProjectileResourceName(0xFFFFFFFFu), "");
}

TEST_F(WeaponFactoryTest, SelectedItAssemblesTheTeamDesignWithBombletsAndHandsTheShotToAPayloadWeapon)
{
    m_Weapon->SetName("Spudder");
    m_Weapon->SetProjectileLaunchType(kWL_Thrown);
    m_Weapon->SetProjectileNumClusters(4);
    m_Weapon->SetClusterSpread(0.4f);
    (void)m_Weapon->m_GraphicalResourceID.Edit(2);
    // Compared as a difference, so launchers that already live do not matter.
    const int launchers = PayloadWeaponLogicEntity::sClass.GetLiveCount();
    Select();
    Pass(1000);
    EXPECT_EQ(PayloadWeaponLogicEntity::sClass.GetLiveCount(), launchers + 1);
    const PayloadWeaponPropertiesContainer* main = Record("kWeaponFactoryWeapon");
    // The same cluster count that means strike bombs for a bomber means bomblets for a thrown
    // weapon.
    EXPECT_EQ(main->GetNumBomblets(), 4u);
    EXPECT_STREQ(main->GetBombletWeaponName().c_str(), "kWeaponFactoryCluster");
    EXPECT_FLOAT_EQ(main->GetBombletMaxSpeed(), 0.25f);
    // The lowest speed, about 0.071, is above zero and below the 0.25 set as the highest.
    EXPECT_FLOAT_EQ(main->GetBombletMinSpeed(), 0.5f / 7.0f);
    EXPECT_EQ(main->GetWeaponType(), kThrown);
    // Each part is written as resource, comma, locator, comma. Two parts with empty texts
    // therefore leave four commas.
    EXPECT_STREQ(main->GetWeaponGraphicsResourceID().c_str(), ",,,,");
    const char* name = nullptr;
    ASSERT_EQ(ZNGetDataString("Q.Name", &name), S_OK);
    EXPECT_STREQ(name, "Spudder");
    ASSERT_EQ(ZNGetDataString("FactoryWeaponName", &name), S_OK);
    // This value names the record to fire, which is the plain one here and the homing one for a
    // homing design.
    EXPECT_STREQ(name, "kWeaponFactoryWeapon");
    // Each of the four bomblets carries a quarter of the stock cluster's damage, and none of its own.
    const PayloadWeaponPropertiesContainer* bomblet = Record("kWeaponFactoryCluster");
    // The count of 4 is the divisor: 20 / 4 / 0.65 * 0.75 = 5.77. The weapon's own damage is
    // divided by 0.35 at this place, a bomblet's by 0.65.
    EXPECT_FLOAT_EQ(bomblet->GetGribDamageMagnitude(), 20.0f / 4.0f / 0.65f * 0.75f);
    EXPECT_FLOAT_EQ(bomblet->GetScale(), 0.7f);
    // A bomblet must not split again, or a shot could multiply without end.
    EXPECT_EQ(bomblet->GetNumBomblets(), 0u);
    EXPECT_STREQ(bomblet->GetDetonationFx().c_str(), "ZNP_ExploCluster");
}

TEST_F(WeaponFactoryTest, AHomingDesignFiresTheHomingRecordAndLendsItsLookToTheWeapon)
{
    m_Weapon->SetHoming(true);
    m_Weapon->SetProjectileLaunchType(kWL_Launched);
    Select();
    Pass(1000);
    const auto* homing = static_cast<HomingPayloadWeaponPropertiesContainer*>(Record("kWeaponFactoryHoming"));
    EXPECT_TRUE(homing->GetIsHoming());
    EXPECT_TRUE(homing->GetIsTargetingWeapon());
    EXPECT_FALSE(homing->GetAvoidsLand());
    // Asserted so that reading the first camera below cannot go past an empty list.
    ASSERT_EQ(homing->m_CameraId.GetCount(), 1u);
    EXPECT_STREQ(homing->m_CameraId[0].c_str(), "HomingMissileFlyCamera");
    EXPECT_STREQ(homing->GetArielFx().c_str(), "ZNP_HomingMissileTrail");
    EXPECT_FALSE(homing->GetIsAffectedByWind());
    // The shot and the thing in the hand are two records: the homing one flies, while this one
    // carries the targeting type, the projectile's model and the bazooka's aim.
    const PayloadWeaponPropertiesContainer* held = Record("kWeaponFactoryWeapon");
    EXPECT_EQ(held->GetWeaponType(), kTargetted);
    EXPECT_STREQ(held->GetWeaponGraphicsResourceID().c_str(), "Factory.Proj.Classic,,");
    EXPECT_STREQ(held->GetZNAnimAim().c_str(), "AimBazooka");
    const char* name = nullptr;
    ASSERT_EQ(ZNGetDataString("FactoryWeaponName", &name), S_OK);
    EXPECT_STREQ(name, "kWeaponFactoryHoming");
}

TEST_F(WeaponFactoryTest, ADesignOutsideTheEditorsLimitsIsRefused)
{
    using Change = std::function<void(WeaponFactoryContainer&, WeaponFactoryContainer&)>;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* What;
        Change Apply;
    };
    // Each row breaks one rule, most of them by the smallest step or by an extreme: -2 where -1
    // still means the player's fuse, 11 clusters where 10 are allowed, and the largest unsigned
    // number for values that could wrap.
    const Case cases[] = {
        {"type", [](auto& w, auto&) { w.SetType(WeaponFactoryTypeEnum(7)); }},
        {"cluster type", [](auto& w, auto&) { w.SetType(kWT_Cluster); }},
        {"detonate", [](auto& w, auto&) { w.SetDetonate(WeaponFactoryDetonateEnum(4)); }},
        {"payload 57", [](auto& w, auto&) { w.SetPayloadResourceId(kWP_LAST); }},
        {"payload huge", [](auto& w, auto&) { w.SetPayloadResourceId(WeaponPayLoadEnum(0xFFFFFFFFu)); }},
        {"launch end marker", [](auto& w, auto&) { w.SetProjectileLaunchType(kWL_LauchLAST); }},
        {"eleven clusters", [](auto& w, auto&) { w.SetProjectileNumClusters(11); }},
        {"clusters wrapped", [](auto& w, auto&) { w.SetProjectileNumClusters(0xFFFFFFFFu); }},
        {"fuse -2", [](auto& w, auto&) { w.SetFuseTime(-2); }},
        {"fuse long", [](auto& w, auto&) { w.SetFuseTime(INT32_MAX); }},
        {"retreat", [](auto& w, auto&) { w.SetRetreatTime(99); }},
        {"damage NaN", [nan](auto& w, auto&) { w.SetGribDamageMagnitude(nan); }},
        {"push infinite", [inf](auto& w, auto&) { w.SetPush(inf); }},
        {"land huge", [](auto& w, auto&) { w.SetLandDamageRadius(1e30f); }},
        {"power negative", [](auto& w, auto&) { w.SetProjectileMaxPower(-1.0f); }},
        {"spread", [](auto& w, auto&) { w.SetClusterSpread(2.0f); }},
        {"radius NaN", [nan](auto& w, auto&) { w.SetProjectileCollisionRadius(nan); }},
        {"name long", [](auto& w, auto&) { w.SetName(std::string(200, 'x').c_str()); }},
        {"name newline", [](auto& w, auto&) { w.SetName("a\nb"); }},
        {"trail comma", [](auto& w, auto&) { w.SetArielFX("a,b"); }},
        {"five parts", [](auto& w, auto&) { (void)w.m_GraphicalResourceID.Edit(5); }},
        {"locator comma",
         [](auto& w, auto&) {
             // If the list cannot be made, the design stays as it was, and the missing refusal
             // then fails the row.
             if (XString* l = w.m_GraphicalLocatorID.Edit(1))
                 l[0] = "x,y";
         }},
        {"cluster no cluster",
         [](auto& w, auto& c) {
             // The weapon needs clusters in these rows, since the second design is not looked at
             // when the count is zero.
             w.SetProjectileNumClusters(3);
             c.SetType(kWT_Projectile);
         }},
        {"cluster NaN",
         [nan](auto& w, auto& c) {
             w.SetProjectileNumClusters(3);
             c.SetPush(nan);
         }},
    };
    for (const Case& c : cases) {
        ZefPtr<WeaponFactoryContainer> weapon = NewDesign(), cluster = NewDesign();
        cluster->SetType(kWT_Cluster);
        // The untouched pair must pass first. Only then does the refusal further down prove
        // something about the row's change.
        ASSERT_EQ(CheckWeaponFactoryDesign(*weapon, *cluster), nullptr);
        c.Apply(*weapon, *cluster);
        EXPECT_NE(CheckWeaponFactoryDesign(*weapon, *cluster), nullptr) << c.What;
    }
    // The cluster part is only checked when there are clusters.
    ZefPtr<WeaponFactoryContainer> weapon = NewDesign(), cluster = NewDesign();
    // This cluster design has a broken push and was not even given the cluster type, yet the pair
    // passes because the weapon has no clusters.
    cluster->SetPush(nan);
    EXPECT_EQ(CheckWeaponFactoryDesign(*weapon, *cluster), nullptr);
    // The weapon's name goes into no comma list: a player's name with commas arrives whole.
    weapon->SetName("Boom, boom, boom");
    EXPECT_EQ(CheckWeaponFactoryDesign(*weapon, *cluster), nullptr);
}

TEST_F(WeaponFactoryTest, AHostilePeersDesignFallsBackToTheStockDesignWithALogLine)
{
    // The stock design's assembly, then a hostile one in its place.
    Select();
    Pass(1000);
    const float stockDamage = Record("kWeaponFactoryWeapon")->GetGribDamageMagnitude();
    // Copied into a string of its own, because the record is assembled again below and its text
    // may be replaced.
    const std::string stockModel = Record("kWeaponFactoryWeapon")->GetWeaponGraphicsResourceID().c_str();
    for (const char* name : {"kWeaponFactoryWeapon", "kWeaponFactoryCluster"})
        SetStock(Record(name));

    // Three fields are broken at once. The refusal concerns the design as a whole, so none of them
    // may leave a trace in the record.
    m_Weapon->SetGribDamageMagnitude(std::numeric_limits<float>::infinity());
    m_Weapon->SetProjectileNumClusters(0xFFFFFFFFu);
    m_Weapon->SetPayloadResourceId(WeaponPayLoadEnum(1000));
    // Opened after the first selection, so the log holds what the hostile design caused.
    InfoLogCapture log;
    Select();
    Pass(1020);
    EXPECT_NE(log.Text().find("the design of team 0 is refused"), std::string::npos) << log.Text();
    const PayloadWeaponPropertiesContainer* r = Record("kWeaponFactoryWeapon");
    // SetStock put 45 back into the record, so finding the first damage again shows that the stock
    // design was really assembled a second time.
    EXPECT_EQ(r->GetGribDamageMagnitude(), stockDamage);
    EXPECT_EQ(r->GetNumBomblets(), 0u);
    EXPECT_EQ(std::string(r->GetWeaponGraphicsResourceID().c_str()), stockModel);
}

// Hostile designs from peers, many of them: every field drawn from its range or from just beyond
// it, NaN and infinite factors, texts of any length and byte, model lists of any size. Half of the
// designs keep every field in range; in the others each field is broken one time in four. The
// check takes or refuses each; whatever it takes assembles into finite, bounded values.
class HostileDesigns
{
public:
    // The seed is fixed and the generator's sequence is set by the standard, so a design reported
    // by its number can be produced again.
    explicit HostileDesigns(uint32_t seed) : m_Random(seed) {}

    void Fill(WeaponFactoryContainer& r, bool cluster)
    {
        // Drawn before any field, since Odd depends on it. The order of the draws matters from
        // here on: a field added or moved changes all designs after it.
        m_Hostile = Pick(2) == 0;
        r.SetType(Odd() ? WeaponFactoryTypeEnum(Word()) : (cluster ? kWT_Cluster : kWT_Projectile));
        r.SetDetonate(WeaponFactoryDetonateEnum(Odd() ? Word() : Pick(4)));
        r.SetPayloadResourceId(WeaponPayLoadEnum(Odd() ? Word() : Pick(kWP_LAST)));
        r.SetProjectileLaunchType(WeaponFactoryLaunchEnum(Odd() ? Word() : Pick(kWL_LauchLAST)));
        // The + 1 makes the largest allowed count part of the clean range.
        r.SetProjectileNumClusters(Odd() ? Word() : Pick(kFactoryMaxClusters + 1));
        // Pick gives 0 up to the maximum + 1, and the - 1 shifts this to -1 up to the maximum, so
        // the fuse chosen by the player is drawn as well.
        r.SetFuseTime(Odd() ? int32_t(Word()) : int32_t(Pick(kFactoryMaxFuse + 2)) - 1);
        r.SetRetreatTime(Odd() ? int32_t(Word()) : int32_t(Pick(8)) - 1);
        r.SetGribDamageRadius(Factor());
        r.SetGribDamageMagnitude(Factor());
        r.SetLandDamageRadius(Factor());
        r.SetPush(Factor());
        r.SetProjectileMaxPower(Factor());
        r.SetClusterSpread(Factor());
        // Scaled to a clean range of 0 to 10. The largest float from the odd list overflows to
        // infinity here, which is one more broken value.
        r.SetProjectileCollisionRadius(Factor() * 10.0f);
        r.SetClusterMaxSpeed(Factor() * 10.0f);
        r.SetHoming(Pick(2) == 0);
        r.SetHomingAvoidLand(Pick(2) == 0);
        r.SetPoison(Pick(2) == 0);
        r.SetEffectedByWind(Pick(2) == 0);
        r.SetProjectilePowersUp(Pick(2) == 0);
        r.SetName(Text().c_str());
        r.SetArielFX(Text().c_str());
        r.SetLaunchFX(Text().c_str());
        r.SetDetonationFX(Text().c_str());
        Texts(r.m_GraphicalResourceID);
        Texts(r.m_GraphicalLocatorID);
    }

private:
    uint32_t Word() { return uint32_t(m_Random()); }
    // The result lies in 0 to n - 1, and n must not be zero. The slight bias of the remainder does
    // not matter for these tests.
    uint32_t Pick(uint32_t n) { return Word() % n; }
    // For a clean design the second draw is skipped by the short circuit, so clean and hostile
    // designs use up different amounts of the random sequence.
    bool Odd() { return m_Hostile && Pick(4) == 0; }
    float Factor()
    {
        // Not all of these need to be refused: minus zero and the tiny 1e-40 lie at the edge of
        // the range. What counts is that an accepted one still assembles into usable values. The
        // Pick below must match the number of entries.
        const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::max(),
                             -1.0f,
                             1.01f,
                             1e-40f,
                             -0.0f};
        if (Odd())
            return odd[Pick(8)];
        // Steps of a thousandth from 0 to 1, both ends included.
        return float(Pick(1001)) / 1000.0f;
    }
    std::string Text()
    {
        const bool odd = Odd();
        // Half of the odd texts are too long, by 1 to 300 characters; the others keep the allowed
        // length and are odd only in their bytes.
        const uint32_t length = odd && Pick(2) == 0 ? kFactoryMaxText + 1 + Pick(300) : Pick(kFactoryMaxText + 1);
        std::string text;
        for (uint32_t i = 0; i < length; ++i)
            // Any byte but the terminator (commas and controls too), or a letter.
            text += odd ? char(1 + Pick(255)) : char('a' + Pick(26));
        return text;
    }
    void Texts(MFieldArray<XString>& texts)
    {
        // A handful at most; now and then far more than any editor makes.
        const uint32_t count = Odd() && Pick(8) == 0 ? kFactoryMaxParts + 1 + Pick(5000) : Pick(kFactoryMaxParts + 1);
        XString* elements = texts.Edit(count);
        // For a count of zero, null is a valid answer, and the loop below then does not touch it.
        // For any other count it would be written through, so the method ends here.
        ASSERT_TRUE(elements != nullptr || count == 0);
        // At most eight parts get a text, which keeps the long lists cheap; their length is what
        // the check has to notice.
        for (uint32_t i = 0; i < count && i < 8; ++i)
            elements[i] = Text().c_str();
    }

    std::mt19937 m_Random;
    // Holds for the design being filled and is drawn anew by each Fill, so a weapon and its
    // cluster may differ.
    bool m_Hostile = false;
};

// States the bounds an accepted design must keep whatever its fields were. The assertions leave
// just this function, so the caller's loop goes on, and the text in "at" tells which design
// failed.
void ExpectSaneAssembly(const PayloadWeaponPropertiesContainer& r, const std::string& at)
{
    for (const float v : {r.GetLandDamageRadius(), r.GetGribDamageRadius(), r.GetGribDamageMagnitude(),
                          r.GetImpulseMagnitude(), r.GetImpulseRadius(), r.GetRadius(), r.GetScale(), r.GetBasePower(),
                          r.GetMaxPower(), r.GetBombletMaxSpeed(), r.GetBombletMinSpeed()})
        ASSERT_TRUE(std::isfinite(v) && v >= 0.0f) << at << " " << v;
    // The floor for the impulse radius has to hold for bombers, bomblets and homing records alike.
    ASSERT_GE(r.GetImpulseRadius(), 48.0f) << at;
    ASSERT_GT(r.GetScale(), 0.0f) << at;
    ASSERT_LE(r.GetNumBomblets(), kFactoryMaxClusters) << at;
    ASSERT_LE(r.GetNumStrikeBombs(), kFactoryMaxClusters) << at;
    // -1 is the life time of an impact design, as the table of detonation kinds shows, so it is
    // the one negative value allowed.
    ASSERT_GE(r.GetLifeTime(), -1) << at;
    ASSERT_LE(r.GetLifeTime(), 30000) << at;
    // Every part adds its resource, its locator and two commas.
    ASSERT_LE(std::string(r.GetWeaponGraphicsResourceID().c_str()).size(), kFactoryMaxParts * (2 * kFactoryMaxText + 2))
        << at;
}

TEST_F(WeaponFactoryTest, ThousandsOfHostileDesignsAreRefusedOrAssembleIntoSaneRecords)
{
    // A model list of a million parts is refused as it is, without a look at every part.
    {
        ZefPtr<WeaponFactoryContainer> weapon = NewDesign(), cluster = NewDesign();
        cluster->SetType(kWT_Cluster);
        // About a million entries; the assertion makes sure the list was really made, so the
        // refusal is due to its size.
        ASSERT_NE(weapon->m_GraphicalLocatorID.Edit(1u << 20), nullptr);
        EXPECT_NE(CheckWeaponFactoryDesign(*weapon, *cluster), nullptr);
    }
    HostileDesigns designs(0x5eed50u);
    int taken = 0, refused = 0;
    for (int i = 0; i < 8000; ++i) {
        ZefPtr<WeaponFactoryContainer> weapon = NewDesign(), cluster = NewDesign();
        designs.Fill(*weapon, false);
        designs.Fill(*cluster, true);
        const std::string at = "design " + std::to_string(i);
        // Which designs are refused is not judged here; the row-by-row test does that. Here the
        // refused ones are just counted.
        if (CheckWeaponFactoryDesign(*weapon, *cluster) != nullptr) {
            ++refused;
            continue;
        }
        ++taken;
        // Onto a plain and a homing stock record, with and without a broken super-weapon scale.
        for (const float super : {1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::max()}) {
            FactorySettingsContext context;
            context.SuperFactor = super;
            ExpectSaneAssembly(*Assemble(*weapon, context), at);
            // A homing record behind the plain pointer type, because the assembly can treat such a
            // record differently from a plain one.
            ZefPtr<PayloadWeaponPropertiesContainer> homing(static_cast<PayloadWeaponPropertiesContainer*>(
                HomingPayloadWeaponPropertiesContainer::sClass.CreateInstance()));
            SetStock(homing.Get());
            ApplyFactorySettings(homing.Get(), *weapon, FactoryDamageScale(*weapon), false, context);
            ExpectSaneAssembly(*homing, at + " homing");
            // Bomblets exist only for a count above zero on a weapon that is not a bomber. This
            // also keeps the division by the count below from meeting a zero, and leaves out
            // cluster designs the check did not look at.
            if (weapon->GetProjectileNumClusters() > 0 && weapon->GetProjectileLaunchType() != kWL_Bomber) {
                ZefPtr<PayloadWeaponPropertiesContainer> bomblet(static_cast<PayloadWeaponPropertiesContainer*>(
                    PayloadWeaponPropertiesContainer::sClass.CreateInstance()));
                SetStock(bomblet.Get());
                // The cluster count is the scale, so four bomblets carry a quarter of the damage
                // each, and the true marks the design as a bomblet's.
                ApplyFactorySettings(bomblet.Get(), *cluster, float(weapon->GetProjectileNumClusters()), true, context);
                ExpectSaneAssembly(*bomblet, at + " bomblet");
                ASSERT_EQ(bomblet->GetNumBomblets(), 0u) << at;
            }
        }
    }
    // Both limits are a tenth of the 8000 pairs. Each design is clean half of the time, so about a
    // quarter of the pairs have no broken field at all. A generator or check that tipped to one
    // side would leave the loop proving little.
    EXPECT_GT(taken, 800) << "the draws reach designs the editor makes";
    EXPECT_GT(refused, 800) << "and many it never makes";
}

TEST_F(WeaponFactoryTest, HostileTeamDesignsSelectedInTurnEachGiveAWeaponOrTheStockOne)
{
    // The whole road, from the match set-up's store through the entity, for a few hundred designs.
    HostileDesigns designs(0xbadc0deu);
    int fallbacks = 0;
    for (int i = 0; i < 300; ++i) {
        // Filled in place, since the store in the match set-up refers to these two objects.
        designs.Fill(*m_Weapon, false);
        designs.Fill(*m_Cluster, true);
        // Asked before the entity runs, so the test knows the right outcome and can compare it
        // with what the entity did.
        const bool refused = CheckWeaponFactoryDesign(*m_Weapon, *m_Cluster) != nullptr;
        InfoLogCapture log;
        Select();
        // The time rises by 20 ms a round, from 1020 on, so the clock never goes back between two
        // selections.
        Pass(1000 + 20 * uint32_t(i + 1));
        const bool fellBack = log.Text().find("is refused") != std::string::npos;
        // Holds in both directions: a refused design must leave a log line, and an accepted one
        // must not.
        ASSERT_EQ(fellBack, refused) << i << " " << log.Text();
        fallbacks += fellBack ? 1 : 0;
        const char* fired = nullptr;
        ASSERT_EQ(ZNGetDataString("FactoryWeaponName", &fired), S_OK);
        // The name read above decides which record is checked, the plain or the homing one, so the
        // bounds are tested on what would really be fired.
        ExpectSaneAssembly(*Record(fired), "design " + std::to_string(i));
        // The entity leaves before the next round, so two factory entities never work on the same
        // records.
        RemoveWeaponTask(m_Entity->GetTaskId());
        // The stock numbers are put back, so the next round's values cannot be leftovers of this
        // one.
        for (const char* name : {"kWeaponFactoryWeapon", "kWeaponFactoryCluster", "kWeaponFactoryHoming"})
            SetStock(Record(name));
    }
    // Out of 300 rounds both outcomes must turn up more than 30 times, so neither the fallback nor
    // the normal road goes untested.
    EXPECT_GT(fallbacks, 30);
    EXPECT_LT(fallbacks, 270);
}

} // namespace
