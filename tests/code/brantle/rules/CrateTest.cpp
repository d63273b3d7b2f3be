// The crate: its type and contents texts, hit points, the parachute, the bounce that comes to
// rest one radius above the land, sinking, lifetimes in turns, explosions, and collection (health,
// weapons into the allied group's inventory, the unexploded crate).
#include "tests/code/brantle/rules/WorldFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/weapons/BaseWeaponContainer.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/grib/graphics/ZNSceneManagerService.h"
#include "code/brantle/rules/CrateContents.h"
#include "code/brantle/rules/CrateLogicEntity.h"
#include "code/brantle/rules/graphics/CrateGraphicEntity.h"
#include "code/brantle/weapons/FloodLogicEntity.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "code/brantle/weapons/graphics/BuffaloOfLiesGraphicEntity.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "tests/code/brantle/grib/GribModelResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// Makes crates the way a level script does: the Crate values are filled in, the create message is
// sent, and the crate is made from them. SetUp describes a plain weapon crate that starts at
// height 100, and a test changes the values it is about before calling Create. m_Id names the
// newest crate, and m_Crates is the number of living crates the test expects the rule service to
// count.
class CrateTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // Type and contents are texts, as a script gives them, and are turned into numbers when
        // the crate is made.
        AddString("Crate.Type", "Weapon");
        AddString("Crate.Contents", "kWeaponBazooka");
        AddString("Crate.Spawn", "CrateSpawn");
        AddString("Crate.CustomGraphic", "");
        AddInt("Crate.NumContents", 1);
        AddInt("Crate.Hitpoints", 25);
        // -1 turns a limit off: no lifetime here, and no restriction to one team below.
        AddInt("Crate.LifetimeTurns", -1);
        AddInt("Crate.Parachute", 0);
        AddInt("Crate.UXB", 0);
        AddInt("Crate.RandomSpawnPos", 0);
        AddInt("Crate.DelayMillisec", 0);
        AddInt("Crate.WaitTillLanded", 1);
        AddInt("Crate.TeamCollectable", -1);
        AddInt("Crate.TeamDestructible", -1);
        AddInt("Crate.GroundSnap", 0);
        // With 25 hit points this gives a default crate 12, as 12.5 is truncated.
        AddFloat("Crate.HitpointsMultiplier", 0.5f);
        AddFloat("Crate.FallSpeed", 0.0f);
        AddFloat("Crate.LandDamageRadius", 0.0f);
        // The one weapon SetUp gives a record. The test of the fallback relies on the grenade, the
        // jetpack and the girder having none.
        auto* bazooka = AddStoredRecord<BaseWeaponContainer>("kWeaponBazooka");
        bazooka->m_DisplayName = "Text.kWeaponBazooka";
        AddString("Text.kWeaponBazooka", "Bazooka");
        m_Land.m_Points.push_back({"CrateSpawn", XVector3{0.0f, 100.0f, 0.0f}});
    }
    // Clears what was heard first, so Count in a test covers this creation and what follows it.
    // The crate count is compared before sending, which is why a test that loses a crate has to
    // set m_Crates back before it calls Create again.
    CrateLogicEntity* Create()
    {
        ClearHeard();
        EXPECT_EQ(m_Rules->GetCrateCount(), m_Crates);
        Send("GameLogic.CreateCrate");
        m_Id = LastCrate();
        if (m_Id != kNoTask)
            ++m_Crates;
        return Crate();
    }
    // Looks the crate up anew and gives null once its task is gone, so a test can ask after a tick
    // that may have ended the crate, where a pointer kept from Create could be stale.
    CrateLogicEntity* Crate() const { return Find<CrateLogicEntity>(m_Id); }
    // Stops early when the crate is gone, so the number of ticks is an upper bound.
    void Fall(int ticks)
    {
        for (int i = 0; i < ticks && Crate() != nullptr; ++i)
            Tick();
    }

    TaskId m_Id = kNoTask;
    uint32_t m_Crates = 0;
};

// The whole text must match, whatever its case: "weapons" is not a weapon. An empty, unknown or
// null text gives -1, and that still gets the category of a weapon crate.
TEST(CrateContentsTest, TypeTextsAreComparedWithoutCase)
{
    const struct
    {
        const char* Text;
        int32_t Type;
        uint32_t Category;
    } cases[] = {
        {"weapon", kCrateWeapon, 2},
        {"Health", kCrateHealth, 4},
        {"UTILITY", kCrateUtility, 2},
        {"Target", kCrateTarget, 32},
        {"mystery", kCrateMystery, 2},
        {"Custom", kCrateCustom, 2},
        {"", -1, 2},
        {"weapons", -1, 2},
        {nullptr, -1, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CrateTypeFromText(c.Text), c.Type) << (c.Text ? c.Text : "null");
        EXPECT_EQ(CrateCategoryOfType(c.Type), c.Category);
    }
}

// The crate's type picks the names allowed: kWeaponBazooka is good in a weapon crate and refused
// in a utility or health crate. Unlike the type, a name must match in case and length, so a
// trailing space is enough to refuse it. kWeaponClusterBomb and kWeaponBananette are refused
// although they are named like weapons, while kWeaponUndefined is accepted.
TEST(CrateContentsTest, OnlyTheExactNamesOfTheTypesRangeAreAccepted)
{
    const struct
    {
        int32_t Type;
        const char* Text;
        bool Accepted;
        uint32_t Id;
    } cases[] = {
        {kCrateWeapon, "kWeaponBazooka", true, kWeaponBazooka},
        {kCrateWeapon, "kWeaponSuperAirstrike", true, kWeaponSuperAirstrike},
        {kCrateWeapon, "kWeaponUndefined", true, kWeaponUndefined},
        {kCrateWeapon, "kWeaponClusterBomb", false, 0},
        {kCrateWeapon, "kWeaponBananette", false, 0},
        {kCrateWeapon, "kweaponbazooka", false, 0},
        {kCrateWeapon, "kWeaponBazooka ", false, 0},
        {kCrateWeapon, "kUtilityGirder", false, 0},
        {kCrateUtility, "kUtilityArmour", true, kUtilityArmour},
        {kCrateUtility, "kWeaponBazooka", false, 0},
        {kCrateMystery, "kMysteryGoodPoison", true, kMysteryGoodPoison},
        {kCrateMystery, "kMysteryOneAfterLast", false, 0},
        {kCrateHealth, "kWeaponBazooka", false, 0},
        {kCrateWeapon, "", false, 0},
        {kCrateWeapon, nullptr, false, 0},
    };
    for (const auto& c : cases) {
        uint32_t id = 0;
        EXPECT_EQ(ParseCrateContents(c.Type, c.Text, &id), c.Accepted) << (c.Text ? c.Text : "null");
        // Nothing is promised about id after a refusal, so it is compared for the accepted rows
        // alone.
        if (c.Accepted) {
            EXPECT_EQ(id, c.Id) << c.Text;
        }
    }
    uint32_t id = 0;
    // A text of 100,000 characters is refused like any other wrong name.
    EXPECT_FALSE(ParseCrateContents(kCrateWeapon, std::string(100000, 'k').c_str(), &id));
}

TEST(CrateContentsTest, TextsAndAmounts)
{
    // The plus sign marks a gain: 0 has no sign and -5 brings its own.
    EXPECT_EQ(HealthCrateText(25, "Health"), "+25 Health");
    EXPECT_EQ(HealthCrateText(0, "Health"), "0 Health");
    EXPECT_EQ(HealthCrateText(-5, "Health"), "-5 Health");
    EXPECT_EQ(CrateCountText(3), "3");
    // -1 is the unlimited count and gets a sign of its own in place of a number.
    EXPECT_EQ(CrateCountText(-1), "\xC2\xBE");
    // 255 means unlimited, so finite sums stop at 254: 250 + 10 gives 254 and not 260, which a
    // uint8_t would turn into 4. Adding -1 makes an amount unlimited, an unlimited one stays so, 2
    // - 5 stops at 0, and 1 + INT32_MAX has to reach the cap although the sum does not fit an
    // int32_t.
    const struct
    {
        uint8_t Amount;
        int32_t Count;
        uint8_t After;
    } sums[] = {{0, 3, 3},      {255, 5, 255}, {255, -1, 255}, {3, -1, 255},
                {250, 10, 254}, {254, 1, 254}, {2, -5, 0},     {1, INT32_MAX, 254}};
    for (const auto& s : sums)
        EXPECT_EQ(AddCrateAmount(s.Amount, s.Count), s.After) << int(s.Amount) << " + " << s.Count;
}

// The search runs upwards from the start index and goes round to the beginning, passing over
// amounts of 0 and 255. -1 means that there is nothing to take.
TEST(CrateContentsTest, DisarmSkipsUnlimitedAndEmptyAmounts)
{
    ZefPtr<WeaponInventory> inventory(static_cast<WeaponInventory*>(WeaponInventory::sClass.CreateInstance()));
    EXPECT_EQ(FindDisarmTarget(*inventory, 0), -1);
    inventory->SetAmount(kWeaponGrenade, 255);
    inventory->SetAmount(kUtilitySkipGo, 255);
    EXPECT_EQ(FindDisarmTarget(*inventory, 0), -1);
    inventory->SetAmount(kWeaponSheep, 2);
    // The sheep is now the one finite amount, so these starts all lead to it: its own index at
    // once, the index after it by going round, and large ones such as 64 and 200 too.
    const struct
    {
        uint32_t Start;
        int32_t Found;
    } cases[] = {{0, kWeaponSheep},
                 {kWeaponSheep, kWeaponSheep},
                 {kWeaponSheep + 1, kWeaponSheep},
                 {64, kWeaponSheep},
                 {200, kWeaponSheep}};
    for (const auto& c : cases)
        EXPECT_EQ(FindDisarmTarget(*inventory, c.Start), c.Found) << c.Start;
    // Now a start after the sheep meets the jetpack before it comes round to the sheep.
    inventory->SetAmount(kUtilityJetpack, 1);
    EXPECT_EQ(FindDisarmTarget(*inventory, kWeaponSheep + 1), int32_t(kUtilityJetpack));
}

// The product is truncated, not rounded: 7 x 1.5 is 10.5 and gives 10. A multiplier of 0 or below
// is ignored and leaves the 25 hit points as they are, where multiplying would make a crate with
// none left.
TEST_F(CrateTest, HitPointsAreMultipliedAndTruncated)
{
    const struct
    {
        int32_t HitPoints;
        float Multiplier;
        int32_t After;
    } cases[] = {{25, 0.5f, 12}, {25, 0.0f, 25}, {7, 1.5f, 10}, {25, -1.0f, 25}};
    for (const auto& c : cases) {
        SetInt("Crate.Hitpoints", c.HitPoints);
        EXPECT_EQ(ZNSetDataFloat("Crate.HitpointsMultiplier", c.Multiplier), S_OK);
        CrateLogicEntity* crate = Create();
        ASSERT_NE(crate, nullptr);
        EXPECT_EQ(crate->GetHitPoints(), c.After) << c.HitPoints << " x " << c.Multiplier;
    }
}

// The name comes by way of the weapon's record, whose m_DisplayName names the text that holds
// "Bazooka"; the count of 2 is put before it.
TEST_F(CrateTest, AWeaponCrateShowsCountAndNameAndStartsAtItsSpawnPoint)
{
    SetInt("Crate.NumContents", 2);
    CrateLogicEntity* crate = Create();
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetText(), "2 x Bazooka");
    EXPECT_EQ(crate->GetContents(), uint32_t(kWeaponBazooka));
    EXPECT_EQ(crate->GetPosition(), (XVector3{0.0f, 100.0f, 0.0f}));
    EXPECT_EQ(crate->GetRadius(), 10.0f);
    EXPECT_EQ(crate->GetCollision().GetObject().Category, 2u);
    // A crate that has yet to fall holds its registration. The tests of resting crates check that
    // it has been given back.
    EXPECT_TRUE(crate->HoldsRegistration());
}

// The replacement is taken without asking whether it has a record itself, so the search ends after
// one step even for the girder, which has none here.
TEST_F(CrateTest, ContentsWithoutARecordFallBackOneStepOnly)
{
    const struct
    {
        const char* Type;
        const char* Contents;
        uint32_t Expected;
    } cases[] = {
        {"weapon", "kWeaponGrenade", kWeaponBazooka},   // no grenade record: the bazooka's
        {"weapon", "kWeaponBazooka", kWeaponBazooka},   // its record exists
        {"utility", "kUtilityJetpack", kUtilityGirder}, // no jetpack record: the girder...
        {"utility", "kUtilityGirder", kUtilityGirder},  // ...whose own record is missing too: no second step
    };
    for (const auto& c : cases) {
        SetText("Crate.Type", c.Type);
        SetText("Crate.Contents", c.Contents);
        CrateLogicEntity* crate = Create();
        ASSERT_NE(crate, nullptr) << c.Contents;
        EXPECT_EQ(crate->GetContents(), c.Expected) << c.Contents;
    }
    SetText("Crate.Type", "weapon");
    SetText("Crate.Contents", "kWeaponGrenade");
    ASSERT_NE(Create(), nullptr);
    EXPECT_EQ(Crate()->GetText(), "1 x Bazooka") << "the text names what the crate holds";
}

// Bad contents do not stop the crate: it comes into being with contents 0 and an error text that
// names its type. The row with percent signs comes out the same way, so the script's text does not
// get into the error text.
TEST_F(CrateTest, SetUpErrorsAreReportedAndLeaveAnErrorText)
{
    const struct
    {
        const char* Type;
        const char* Contents;
        const char* Text;
    } cases[] = {
        {"weapon", "kWeaponClusterBomb", "Weapon Crate Type Error!"},
        {"utility", "%s%s%n", "Utility Crate Type Error!"},
        {"mystery", "", "Mystery Crate Type Error!"},
    };
    for (const auto& c : cases) {
        SetText("Crate.Type", c.Type);
        SetText("Crate.Contents", c.Contents);
        CrateLogicEntity* crate = Create();
        ASSERT_NE(crate, nullptr);
        EXPECT_EQ(crate->GetText(), c.Text);
        EXPECT_EQ(crate->GetContents(), 0u);
        // The count is 1 in each round, as Create clears what was heard before.
        EXPECT_EQ(Count("CommentaryPanel.DebugText"), 1) << c.Contents;
    }
    // An unknown type falls back to a weapon crate instead of leaving no crate.
    SetText("Crate.Type", "crate of gold");
    ASSERT_NE(Create(), nullptr);
    EXPECT_EQ(Crate()->GetType(), kCrateWeapon);
    SetText("Crate.Type", "weapon");
    SetText("Crate.Contents", "kWeaponBazooka");
    // An unknown spawn point puts the crate at the origin, and this is reported as well.
    SetText("Crate.Spawn", "Nowhere");
    ASSERT_NE(Create(), nullptr);
    EXPECT_EQ(Crate()->GetPosition(), (XVector3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Count("CommentaryPanel.DebugText"), 1);
}

TEST_F(CrateTest, AFloodOfScriptedCratesIsRefusedAtTheLimitWithOneLine)
{
    // A level script asking for far too many crates must leave the task table room for weapons.
    KernelLogCapture log;
    // 50 requests go beyond the limit and are refused, yet the log gets a single line, so a script
    // that keeps asking does not fill it. The messages are sent without Create, so m_Crates does
    // not follow these crates.
    for (uint32_t i = 0; i < GameLogicService::kMostCrates + 50; ++i)
        Send("GameLogic.CreateCrate");
    EXPECT_EQ(m_Rules->GetCrateCount(), GameLogicService::kMostCrates);
    EXPECT_EQ(log.m_Text, "GameLogicService: refused a crate; 128 crates at once is the most\n");
}

TEST_F(CrateTest, ABounceThatLeavesTooLittleSpeedRestsOneRadiusAboveTheContact)
{
    // Land at 40 and a radius of 10 put the resting centre at 50. The comparison below is exact,
    // so the crate has to be set to that height and not left wherever its last step ended.
    m_Land.m_Height = 40.0f;
    ASSERT_NE(Create(), nullptr);
    Fall(400);
    CrateLogicEntity* crate = Crate();
    ASSERT_NE(crate, nullptr);
    EXPECT_TRUE(crate->IsResting());
    EXPECT_EQ(crate->GetPosition().y, 50.0f);
    EXPECT_EQ(crate->GetVelocity(), (XVector3{0.0f, 0.0f, 0.0f}));
    // A crate at rest gives up its registration, and with nothing else going on
    // GameLogic.NoActivity is heard once.
    EXPECT_FALSE(crate->HoldsRegistration());
    EXPECT_EQ(Count("GameLogic.NoActivity"), 1);
}

TEST_F(CrateTest, AParachuteBrakesTowardsItsSpeedUntilItIsLoosed)
{
    m_Land.m_Solid = false;
    // High up and with no solid land, so that the crate is still in the air after the 70 ticks of
    // this test.
    m_Land.m_Points[0].Position.y = 5000.0f;
    SetInt("Crate.Parachute", 1);
    // 500 becomes a starting speed of 0.5, about nine times the 0.055 that the open parachute
    // settles at, so the braking can be seen.
    EXPECT_EQ(ZNSetDataFloat("Crate.FallSpeed", 500.0f), S_OK);
    ASSERT_NE(Create(), nullptr);
    EXPECT_NEAR(Crate()->GetVelocity().y, -0.5f, 1e-6f);
    Fall(60);
    ASSERT_NE(Crate(), nullptr);
    EXPECT_TRUE(Crate()->IsParachuteOpen());
    EXPECT_NEAR(Crate()->GetVelocity().y, -0.055f, 1e-4f);
    // With the chute loose, gravity is no longer held back, and ten ticks take the crate from
    // 0.055 past 0.1.
    Send("Crate.LooseChute");
    Fall(10);
    EXPECT_FALSE(Crate()->IsParachuteOpen());
    EXPECT_LT(Crate()->GetVelocity().y, -0.1f);
}

TEST_F(CrateTest, AFallingCrateAsksTheMatchsTrackCameraItselfWithoutAnyPresentation)
{
    // The track camera is lock-step camera state: the crate asks the director in every program,
    // with or without the world's graphics, once, as it starts to fall.
    FakeCameraDirector cameras;
    // The director is set through a free function and points to a local object, so it has to be
    // cleared before the test ends.
    ZNSetCameraDirector(&cameras);
    m_Land.m_Solid = false;
    m_Land.m_Points[0].Position.y = 5000.0f;
    ASSERT_NE(Create(), nullptr);
    Fall(5);
    EXPECT_EQ(cameras.m_Calls, (std::vector<std::string>{"idle track CrateTrackCamera " + std::to_string(m_Id)}));
    ZNSetCameraDirector(nullptr);
}

TEST_F(CrateTest, ACrateThatSinksTwentyBelowTheWaterReportsSunk)
{
    m_Land.m_Solid = false;
    ASSERT_NE(Create(), nullptr);
    Fall(2000);
    EXPECT_EQ(Crate(), nullptr);
    // Sinking and exploding are told apart: Crate.Sunk comes here without Crate.Destroyed, and
    // Crate.Deleted goes with the removal.
    EXPECT_EQ(Count("Crate.Sunk"), 1);
    EXPECT_EQ(Count("Crate.Destroyed"), 0);
    EXPECT_EQ(Count("Crate.Deleted"), 1);
    EXPECT_EQ(m_Rules->GetCrateCount(), 0u);
    m_Crates = 0;
}

TEST_F(CrateTest, LifetimeInTurns)
{
    // A lifetime of 1 ends with the first turn that ends, and 2 with the second. 0 and -1 both
    // outlast the five turn ends tried here.
    const struct
    {
        int32_t Turns;
        int EndsToExplode; // 0: never within five
    } cases[] = {{1, 1}, {2, 2}, {0, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SetInt("Crate.LifetimeTurns", c.Turns);
        ASSERT_NE(Create(), nullptr);
        int exploded = 0;
        // The loop leaves at the first turn end that finds the crate gone. exploded stays 0 for a
        // crate that outlives the five.
        for (int end = 1; end <= 5 && exploded == 0; ++end) {
            Send("GameLogic.Turn.Ended");
            if (Crate() == nullptr)
                exploded = end;
        }
        EXPECT_EQ(exploded, c.EndsToExplode) << c.Turns;
        if (Crate() != nullptr) {
            EXPECT_EQ(Crate()->GetLifetimeTurns(), -1) << "0 counts down to -1 and stops there";
        }
        // The crates with 1 and 2 turns are gone while those with 0 and -1 stay, so the number
        // that the next Create has to expect is taken from the rule service.
        m_Crates = m_Rules->GetCrateCount();
    }
}

TEST_F(CrateTest, ExplosionsWearItDownAndADelayedCrateIgnoresThem)
{
    SetInt("Crate.DelayMillisec", 1000);
    ASSERT_NE(Create(), nullptr);
    Tick();
    EXPECT_TRUE(Crate()->IsDelayed());
    // At its centre a blast of 100 would be far too much for 12 hit points, but a delayed crate
    // takes no damage.
    Explode(Crate()->GetPosition(), 100.0f, 50.0f, 50.0f, 0.0f);
    ASSERT_NE(Crate(), nullptr);
    EXPECT_EQ(Crate()->GetHitPoints(), 12);
    // This is past the delay of 1000, so the crate has come into play and can be hurt.
    RunUntil(1040);
    ASSERT_NE(Crate(), nullptr);
    EXPECT_FALSE(Crate()->IsDelayed());
    // 10 units from the centre of a 50-unit blast of magnitude 10: 8 points.
    Explode(Crate()->GetPosition() + XVector3{10.0f, 0.0f, 0.0f}, 10.0f, 50.0f, 50.0f, 0.0f);
    // The damage falls off evenly with the distance: 10 x (1 - 10 / 50) = 8, which leaves 4 of the
    // 12 hit points.
    ASSERT_NE(Crate(), nullptr);
    EXPECT_EQ(Crate()->GetHitPoints(), 4);
    // Cleared so that the explosions are counted from the fatal one on.
    ClearHeard();
    Explode(Crate()->GetPosition(), 10.0f, 50.0f, 50.0f, 0.0f);
    EXPECT_EQ(Crate(), nullptr);
    EXPECT_EQ(Count("Crate.Destroyed"), 1);
    // Its own explosion, after the one that set it off.
    EXPECT_EQ(Count("Explosion"), 2);
}

TEST_F(CrateTest, AHealthCrateHealsTheGribThatTouchesIt)
{
    SetText("Crate.Type", "health");
    SetInt("Crate.NumContents", 25);
    // Land at 90 makes the spawn point at 100 the resting height, one radius above it. The crate
    // stays put, and its distance to the Grib is the one the test sets.
    m_Land.m_Height = 90.0f;
    PlaceGrib(3, 1, XVector3{0.0f, 100.0f, 30.0f});
    CrateLogicEntity* crate = Create();
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetText(), "+25 Health");
    EXPECT_EQ(crate->GetCollision().GetObject().Category, 4u);
    Tick();
    EXPECT_NE(Crate(), nullptr) << "the Grib is 30 away";
    // At 15 the Grib's sphere touches the crate's; at 30 it did not.
    m_GribSpheres.back().SetPosition(XVector3{0.0f, 100.0f, 15.0f});
    Tick();
    EXPECT_EQ(Crate(), nullptr);
    // Healing travels as negative damage, through the pending figure and the ApplyDamage message
    // that harm uses too.
    EXPECT_EQ(ZNGetGribData(3)->m_DamagePending, -25);
    EXPECT_EQ(Count("Crate.Collected"), 1);
    EXPECT_EQ(Count("GameLogic.ApplyDamage"), 1);
    EXPECT_EQ(Count("Acting.Trigger 15 3"), 1);
    EXPECT_EQ(Text("CommentaryPanel.Comment"), "+25 Health");
    m_Crates = 0;
}

// A crate of the factory weapon is named, as it is collected, by the design of the collecting
// team: each team's factory weapon is its own.
TEST_F(CrateTest, AFactoryWeaponCrateNamesTheCollectingTeamsOwnDesign)
{
    // Without this record the contents would fall back to the bazooka, and the design's name would
    // not come up.
    AddStoredRecord<BaseWeaponContainer>("kWeaponFactoryWeapon");
    auto* init = AddStoredRecord<GameInitData>("GM.GameInitData");
    ZefPtr<StoreWeaponFactory> design(static_cast<StoreWeaponFactory*>(StoreWeaponFactory::sClass.CreateInstance()));
    ZefPtr<WeaponFactoryContainer> weapon(
        static_cast<WeaponFactoryContainer*>(WeaponFactoryContainer::sClass.CreateInstance()));
    weapon->m_Name = "Spud gun";
    design->m_Weapon.Set(weapon.Get());
    // The design is set for team 1, which is also the team that Grib 3 is placed with below.
    init->SetTeamCustomWeapon(1, design.Get());
    SetText("Crate.Contents", "kWeaponFactoryWeapon");
    SetInt("Crate.NumContents", 2);
    m_Land.m_Height = 90.0f;
    PlaceGrib(3, 1, XVector3{0.0f, 100.0f, 15.0f});
    m_Gribs.m_Active = 3;
    ASSERT_NE(Create(), nullptr);
    Tick();
    EXPECT_EQ(Crate(), nullptr);
    // The count of 2 comes from the crate and the name from the design of the team that collected
    // it.
    EXPECT_EQ(Text("CommentaryPanel.Comment"), "2 x Spud gun");
    m_Crates = 0;
}

TEST_F(CrateTest, WeaponsGoToTheAlliedGroupAndTeamCollectableIsObeyed)
{
    // -1 is an unlimited count and arrives in the inventory as 255.
    SetInt("Crate.NumContents", -1);
    SetInt("Crate.TeamCollectable", 2);
    m_Land.m_Height = 90.0f;
    // This Grib is near enough to touch the crate but belongs to group 1, so it is the restriction
    // and not the distance that keeps it from collecting.
    PlaceGrib(1, 1, XVector3{0.0f, 100.0f, 15.0f});
    ASSERT_NE(Create(), nullptr);
    Tick();
    ASSERT_NE(Crate(), nullptr) << "a Grib of group 1 does not collect a crate of group 2";
    // The same distance of 15, on another side of the crate, but in the group that may collect it.
    PlaceGrib(4, 2, XVector3{15.0f, 100.0f, 0.0f});
    Tick();
    EXPECT_EQ(Crate(), nullptr);
    EXPECT_EQ(ZNGetAllianceInventory(2)->GetAmount(kWeaponBazooka), 255);
    EXPECT_EQ(ZNGetAllianceInventory(1)->GetAmount(kWeaponBazooka), 0);
    m_Crates = 0;
}

// The Grib touches the crate just as in a collection. The flag turns the contact into an
// explosion, and the group's inventory gets nothing.
TEST_F(CrateTest, AnUnexplodedCrateExplodesInsteadOfBeingCollected)
{
    SetInt("Crate.UXB", 1);
    m_Land.m_Height = 90.0f;
    PlaceGrib(2, 0, XVector3{0.0f, 100.0f, 15.0f});
    ASSERT_NE(Create(), nullptr);
    Tick();
    EXPECT_EQ(Crate(), nullptr);
    EXPECT_EQ(Count("Crate.Destroyed"), 1);
    EXPECT_EQ(Count("Crate.Collected"), 0);
    EXPECT_EQ(ZNGetAllianceInventory(0)->GetAmount(kWeaponBazooka), 0);
    m_Crates = 0;
}

TEST_F(CrateTest, GroundSnapPutsItOnTheLandOrInTheWater)
{
    // With this flag the crate is in place as soon as it is made, without a tick: land at 20 plus
    // the radius of 10 gives 30.
    SetInt("Crate.GroundSnap", 1);
    m_Land.m_Height = 20.0f;
    ASSERT_NE(Create(), nullptr);
    EXPECT_EQ(Crate()->GetPosition().y, 30.0f);
    EXPECT_TRUE(Crate()->IsResting());
    EXPECT_FALSE(Crate()->HoldsRegistration());
    // With no land beneath it, the crate is put at the water, which lies at -50 here, and starts
    // out sinking.
    m_Land.m_Solid = false;
    ASSERT_NE(Create(), nullptr);
    EXPECT_EQ(Crate()->GetPosition().y, -50.0f);
    EXPECT_TRUE(Crate()->IsSinking());
}

} // namespace

namespace {

TEST_F(CrateTest, TheGraphicWaitsForADelayedCrateAndFollowsItWithoutADisplay)
{
    SetInt("Crate.DelayMillisec", 100);
    ASSERT_NE(Create(), nullptr);
    EXPECT_STREQ(CrateGraphicEntity::ModelName(kCrateHealth), "Crate.Health");
    // A custom crate has no fixed model; its model is named by Crate.CustomGraphic.
    EXPECT_EQ(CrateGraphicEntity::ModelName(kCrateCustom), nullptr);
    ZefPtr<CrateGraphicEntity> graphic(static_cast<CrateGraphicEntity*>(CrateGraphicEntity::sClass.CreateInstance()));
    graphic->m_CrateTask = m_Id;
    // Added as a child of the crate's task, so that it goes when the crate goes.
    ASSERT_NE(m_Kernel.m_Manager->AddTask(graphic.Get(), m_Id), kNoTask);
    EXPECT_TRUE(graphic->IsWaiting());
    // The delay is 100: at 80 the picture still waits, and at 140 it no longer does.
    RunUntil(80);
    EXPECT_TRUE(graphic->IsWaiting());
    RunUntil(140);
    EXPECT_FALSE(graphic->IsWaiting());
    EXPECT_FALSE(graphic->HasChute());
    // It ends with its crate.
    ASSERT_EQ(Crate()->RemoveTask(), S_OK);
    // The ZefPtr still holds the object, so its id can be asked for after the task has gone.
    EXPECT_EQ(m_Kernel.m_Manager->GetTask(graphic->GetTaskId()), nullptr);
}

TEST_F(CrateTest, ACrateOnARopeSwingsAboveItsHoldAndTellsTheRopeWhenItGoes)
{
    Hear("NinjaRope.Kill");
    ASSERT_NE(Create(), nullptr);
    // This rope counts its calls and keeps the heading it was given, which lets the test work out
    // where the crate has to be.
    ZefPtr<WorldTestRope> rope(static_cast<WorldTestRope*>(WorldTestRope::sClass.CreateInstance()));
    ASSERT_NE(m_Kernel.m_Manager->AddTask(rope.Get()), kNoTask);
    const float radius = Crate()->GetRadius();
    // A free crate offers half its radius, 5, to a rope that tries to catch it. Once attached, the
    // figure is the full 10.
    EXPECT_EQ(Crate()->GetRopeCatchRadius(), radius * 0.5f);
    Crate()->AttachToRope(rope->GetTaskId(), 77);
    EXPECT_EQ(Crate()->GetRopeRadius(), radius * 2.0f);
    EXPECT_EQ(Crate()->GetRopeCatchRadius(), radius) << "the rope's sphere takes the crate's size";
    const XVector3 before = Crate()->GetPosition();
    Tick();
    // The number of rope steps in a tick is left open, so the expected place is worked out from
    // the calls: n calls move the crate by n along x and by 10 n upwards, since each step sets it
    // one radius above the hold.
    ASSERT_GE(rope->m_Calls, 1);
    EXPECT_EQ(rope->m_Heading, 77u);
    const float steps = float(rope->m_Calls);
    EXPECT_EQ(Crate()->GetPosition(), (before + XVector3{steps, 10.0f * steps, 0.0f})) << "held 10 above the hold";
    EXPECT_EQ(Crate()->GetRopeEndPosition(), Crate()->GetPosition());

    int16_t endSwing = -1;
    ASSERT_EQ(m_Registry->FindMessage("NinjaRope.EndSwing", &endSwing), S_OK);
    // The message carries the speed of the swing, and the crate takes it over as its own when it
    // is let go.
    VectorMessage letGo(uint16_t(endSwing), XVector3{0.25f, 0.0f, 0.0f});
    Broadcast(&letGo);
    EXPECT_EQ(Crate()->GetRope(), kNoTask);
    EXPECT_EQ(Crate()->GetVelocity(), (XVector3{0.25f, 0.0f, 0.0f}));
    EXPECT_EQ(Crate()->GetRopeRadius(), radius);
    // The rope ended this swing itself, so the crate does not send it a message to end.
    EXPECT_EQ(Count("NinjaRope.Kill"), 0);

    // Tied up again, since the second half needs a crate that goes while it hangs on the rope.
    Crate()->AttachToRope(rope->GetTaskId(), 77);
    SetInt("Crate.Index", -1);
    int16_t remove = -1;
    ASSERT_EQ(m_Registry->FindMessage("Crate.Delete", &remove), S_OK);
    // The message names the crate by its own index, while the data value Crate.Index is -1.
    IntMessage gone(uint16_t(remove), Crate()->GetIndex());
    Broadcast(&gone);
    EXPECT_EQ(Crate(), nullptr);
    EXPECT_EQ(Count("NinjaRope.Kill"), 1) << "the rope lets go of a crate that is gone";
    m_Crates = 0;
}

TEST_F(CrateTest, ACrateLetGoBelowTheWaterSinksAway)
{
    // Water 400 above the crate, far more than the depth of 20 at which a sinking crate is gone.
    SetFloat("Water.Level", 500.0f);
    ASSERT_NE(Create(), nullptr);
    ZefPtr<WorldTestRope> rope(static_cast<WorldTestRope*>(WorldTestRope::sClass.CreateInstance()));
    ASSERT_NE(m_Kernel.m_Manager->AddTask(rope.Get()), kNoTask);
    Crate()->AttachToRope(rope->GetTaskId(), 0);
    // The rope goes without an EndSwing message. The crate has to find out in its next step, and
    // that same tick ends it as sunk.
    ASSERT_EQ(rope->RemoveTask(), S_OK);
    Tick();
    EXPECT_EQ(Crate(), nullptr);
    EXPECT_EQ(Count("Crate.Sunk"), 1);
    m_Crates = 0;
}

TEST_F(CrateTest, AMeleeBlowCollectsTheCrateForTheActiveGrib)
{
    m_Land.m_Height = 90.0f;
    // 300 away, so contact cannot be what collects the crate. The blow counts for the active Grib,
    // and its group, 1, gets the bazooka.
    PlaceGrib(3, 1, XVector3{0.0f, 100.0f, 300.0f});
    m_Gribs.m_Active = 3;
    ASSERT_NE(Create(), nullptr);
    // No task, and a task that is not a crate, are both refused and leave the crate where it is.
    EXPECT_FALSE(CrateLogicEntity::CollectByMelee(kNoTask));
    EXPECT_FALSE(GetWeaponWorld().CollectCrateByWeapon(m_Rules->GetTaskId())) << "not a crate";
    EXPECT_NE(Crate(), nullptr);
    EXPECT_TRUE(GetWeaponWorld().CollectCrateByWeapon(m_Id)) << "the rule service hands blows to the crates";
    EXPECT_EQ(Crate(), nullptr);
    EXPECT_EQ(Count("Crate.Collected"), 1);
    EXPECT_EQ(ZNGetAllianceInventory(1)->GetAmount(kWeaponBazooka), 1);
    m_Crates = 0;
}

TEST_F(CrateTest, AMysteryCratesEffectStartsTheBuffaloShowWhereTheCrateWas)
{
    m_Land.m_Height = 90.0f;
    PlaceGrib(3, 1, XVector3{0.0f, 100.0f, 300.0f});
    m_Gribs.m_Active = 3;
    SetText("Crate.Type", "mystery");
    SetText("Crate.Contents", "kMysteryMineLayer");
    ASSERT_NE(Create(), nullptr);
    // Copied before the collection, because the crate is gone afterwards.
    const XVector3 at = Crate()->GetPosition();
    // Goes through the tasks directly below the root and picks out the shows by their class. The
    // loop stops at 0 as well as at kNoTask, as 0 marks the end of a row of siblings.
    auto shows = [this] {
        std::vector<BuffaloOfLiesGraphicEntity*> found;
        TaskManager* tasks = m_Kernel.m_Manager.Get();
        for (TaskId task = tasks->GetFirstChildTask(kRootTaskId); task != kNoTask && task != 0;
             task = tasks->GetNextSiblingTask(task))
            if (auto* show = Find<BuffaloOfLiesGraphicEntity>(task))
                found.push_back(show);
        return found;
    };
    EXPECT_TRUE(shows().empty());
    EXPECT_TRUE(GetWeaponWorld().CollectCrateByWeapon(m_Id));
    m_Crates = 0;
    const auto started = shows();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0]->m_Position, at);
    EXPECT_EQ(started[0]->m_Direction, (XVector3{1.0f, 0.0f, 0.0f}));
    Tick();
    EXPECT_TRUE(shows().empty()) << "without its model the show ends at once";
}

// The crate-spy labels as the crate's picture asks for them.
// A mystery flood relays its three steps to the one flood that listens for them: the water rises
// once per crate, also while a flood weapon (whose own flood its weapon drives) is out, and a
// second crate reuses the listening flood rather than adding one that would hear both.
TEST_F(CrateTest, AMysteryFloodRaisesTheWaterOncePerCrate)
{
    // The relay passes on messages that are due later, which the steps of the flood depend on.
    ZefPtr<XMessageRelayService> relay(
        static_cast<XMessageRelayService*>(XMessageRelayService::sClass.CreateInstance()));
    ASSERT_NE(m_Kernel.m_Manager->AddTask(relay.Get()), kNoTask);
    AddFloat("Flood.Delta", 12.0f);
    AddInt("Flood.RainDuration", 100);
    AddInt("Flood.FloodDuration", 100);
    // A launch delay of 200, rain of 100 and a flood of 100 make 400, so waiting 1000 per crate
    // covers the whole rise.
    AddStoredRecord<BaseWeaponContainer>("kWeaponFlood")->m_LaunchDelay = 200;
    ZefPtr<FloodLogicEntity> weaponsFlood(static_cast<FloodLogicEntity*>(FloodLogicEntity::sClass.CreateInstance()));
    // Marks this flood as one that its weapon drives. If it listened to the crate's steps as well,
    // the water would rise twice per crate.
    weaponsFlood->SetDrivenByOwner(true);
    ASSERT_NE(m_Kernel.m_Manager->AddTask(weaponsFlood.Get()), kNoTask);
    SetText("Crate.Type", "mystery");
    SetText("Crate.Contents", "kMysteryFlood");
    m_Land.m_Height = 90.0f;
    PlaceGrib(3, 1, XVector3{0.0f, 100.0f, 15.0f});
    float water = 0.0f;
    TaskId listening = kNoTask;
    // The water starts at -50 and rises by the 12 of Flood.Delta for each crate: to -38, then to
    // -26. Two floods acting on one crate would reach -26 after the first.
    for (const float expected : {-38.0f, -26.0f}) {
        ASSERT_NE(Create(), nullptr);
        Tick();
        ASSERT_EQ(Crate(), nullptr) << "collected";
        ASSERT_NE(m_Rules->GetCrateFloodId(), kNoTask);
        // Remembers the flood of the first crate, as the second crate has to come back to the same
        // one.
        if (listening == kNoTask)
            listening = m_Rules->GetCrateFloodId();
        EXPECT_EQ(m_Rules->GetCrateFloodId(), listening);
        ASSERT_NE(Find<FloodLogicEntity>(listening), nullptr);
        RunUntil(m_Time + 1000);
        ASSERT_EQ(ZNGetDataFloat("Water.Level", &water), S_OK);
        EXPECT_EQ(water, expected);
        // The crate was collected, so the next Create has to expect none.
        m_Crates = 0;
    }
}

// Records what a crate's picture asks of the graphic world, without drawing anything: the text and
// place of the last label shown, and the place of each light by its number.
class CrateLabelWorld : public PayloadGraphicWorld
{
public:
    // One fixed id is enough, as the tests ask whether there is a label and not which one.
    TaskId CreateText(TaskId, float) override { return 555; }
    void ShowText(TaskId, const char* text, const XVector3& position, const PayloadTextColour&,
                  const PayloadTextColour&) override
    {
        m_Text = text;
        m_Position = position;
    }
    // Numbers start at 1 in the order of creation, so a crate with a chute has its own light as 1
    // and the chute's as 2.
    uint32_t CreatePointLight(XGraphicalInstanceCore*) override { return ++m_Lights; }
    void SetPointLightPosition(uint32_t light, const XVector3& position) override { m_LightAt[light] = position; }
    // A released light leaves the map, so an empty map means that the lights were given back.
    // m_Lights does not go down and tells how many were made.
    void ReleasePointLight(uint32_t light) override { m_LightAt.erase(light); }
    std::string m_Text;
    XVector3 m_Position{0.0f, 0.0f, 0.0f};
    uint32_t m_Lights = 0;
    std::map<uint32_t, XVector3> m_LightAt;
};

TEST_F(CrateTest, TheGraphicCuesAnArrivalWhileAGribIsActiveAndShowsTheSpyLabelToItsTeam)
{
    Hear("Comment.WeaponCrateSpawn");
    CrateLabelWorld labels;
    // The pointer is to a local object, so it has to be taken back before the test ends.
    SetPayloadGraphicWorld(&labels);
    // Arrivals are cued for an active Grib. With -1 there is none, so the first picture is set up
    // without a cue.
    SetInt("ActiveGribIndex", -1);
    PlaceGrib(2, 1, XVector3{0.0f, 100.0f, 300.0f});
    ASSERT_NE(Create(), nullptr);
    ZefPtr<CrateGraphicEntity> graphic(static_cast<CrateGraphicEntity*>(CrateGraphicEntity::sClass.CreateInstance()));
    graphic->SetLogicTask(m_Id);
    ASSERT_NE(m_Kernel.m_Manager->AddTask(graphic.Get(), m_Id), kNoTask);
    EXPECT_EQ(graphic->GetCues(), 0) << "no Grib is active at set-up";
    EXPECT_EQ(labels.m_Lights, 1u) << "the crate's light; no chute";

    SetInt("ActiveGribIndex", 2);
    Send("GameLogic.Turn.Started");
    EXPECT_EQ(graphic->GetLabel(), kNoTask) << "the team has no crate spy";
    {
        // The braces end the write handle's life before the message that makes the picture look at
        // the flag.
        GameDataWriteHandle handle;
        ZNGetTeamDataForWrite(1, &handle)->m_IsCrateSpyActive = true;
    }
    Send("CrateSpy.Collected");
    EXPECT_NE(graphic->GetLabel(), kNoTask);
    EXPECT_EQ(labels.m_Text, Crate()->GetText());
    // The label stands 15 above the crate's centre.
    EXPECT_EQ(labels.m_Position, (Crate()->GetPosition() + XVector3{0.0f, 15.0f, 0.0f}));
    Send("GameLogic.Turn.Ended");
    EXPECT_EQ(graphic->GetLabel(), kNoTask);

    // A second picture of the same crate, set up while Grib 2 is active, gives the cue. The total
    // of 1 shows that the first picture did not make up for its own later.
    ZefPtr<CrateGraphicEntity> second(static_cast<CrateGraphicEntity*>(CrateGraphicEntity::sClass.CreateInstance()));
    second->SetLogicTask(m_Id);
    ASSERT_NE(m_Kernel.m_Manager->AddTask(second.Get(), m_Id), kNoTask);
    EXPECT_EQ(second->GetCues(), 1);
    EXPECT_EQ(Count("Comment.WeaponCrateSpawn"), 1);
    SetPayloadGraphicWorld(nullptr);
}

TEST_F(CrateTest, TheGraphicHangsTheChuteOnTheCrateActsAsGoodiesAndCallsTheDropSceneAtItsTime)
{
    // With these models the picture can really be built. The scene manager gives it an actor slot,
    // and the relay holds the drop scene's trigger until it is due.
    GribModelResources models({{"Crate.Weapon", "crate_weapon.zef", 47, 8}, {"Crate.Chute", "crate_chute.zef", 47, 8}});
    ZefPtr<ZNSceneManagerService> scenes(
        static_cast<ZNSceneManagerService*>(ZNSceneManagerService::sClass.CreateInstance()));
    ASSERT_NE(m_Kernel.m_Manager->AddTask(scenes.Get()), kNoTask);
    ZefPtr<XMessageRelayService> relay(
        static_cast<XMessageRelayService*>(XMessageRelayService::sClass.CreateInstance()));
    ASSERT_NE(m_Kernel.m_Manager->AddTask(relay.Get()), kNoTask);
    CrateLabelWorld lights;
    SetPayloadGraphicWorld(&lights);
    SetInt("Crate.Parachute", 1);
    EXPECT_EQ(ZNSetDataFloat("Crate.FallSpeed", 0.055f), S_OK);
    PlaceGrib(2, 1, XVector3{0.0f, 100.0f, 300.0f});
    SetInt("ActiveGribIndex", 2);
    ASSERT_NE(Create(), nullptr);
    ZefPtr<CrateGraphicEntity> graphic(static_cast<CrateGraphicEntity*>(CrateGraphicEntity::sClass.CreateInstance()));
    graphic->SetLogicTask(m_Id);
    ASSERT_NE(m_Kernel.m_Manager->AddTask(graphic.Get(), m_Id), kNoTask);

    ASSERT_NE(graphic->GetModel(), nullptr);
    ASSERT_TRUE(graphic->HasChute());
    ASSERT_EQ(graphic->GetModel()->GetChildCount(), 1u);
    EXPECT_EQ(graphic->GetModel()->GetChild(0), graphic->GetChute()) << "the chute hangs on the crate's model";
    EXPECT_EQ(lights.m_Lights, 2u) << "the crate's light and the chute's";
    // At set-up the light is on the crate's centre. After the first tick it is 10 above it, and
    // the chute's light is 30 above.
    EXPECT_EQ(lights.m_LightAt[1], Crate()->GetPosition());

    const uint8_t slot = graphic->GetActorSlot();
    // The slot has to be in range before it is used to look up the actor; a crate without an actor
    // answers 127, as the next test shows.
    ASSERT_LT(slot, kActorSlotCount);
    EXPECT_EQ(scenes->GetActor(slot)->Kind, kActorGoodies);
    EXPECT_STREQ(scenes->GetActor(slot)->Name.c_str(), "Crate");
    // The slot is part of the text heard, so the count is for this crate's own actor.
    const std::string drop = "Acting.Trigger 19 " + std::to_string(slot);

    Tick();
    ASSERT_NE(Crate(), nullptr);
    const XVector3 at = Crate()->GetPosition();
    EXPECT_EQ(scenes->GetActor(slot)->Position, at) << "the actor follows the crate";
    EXPECT_EQ(lights.m_LightAt[1], (at + XVector3{0.0f, 10.0f, 0.0f}));
    EXPECT_EQ(lights.m_LightAt[2], (at + XVector3{0.0f, 30.0f, 0.0f}));
    EXPECT_EQ(Count(drop), 0);
    // The scene falls due between 2380 and 2420, and the two checks close in on it from both
    // sides.
    RunUntil(2380);
    EXPECT_EQ(Count(drop), 0) << "the drop scene waits for its time";
    RunUntil(2420);
    EXPECT_EQ(Count(drop), 1);

    ASSERT_EQ(Crate()->RemoveTask(), S_OK);
    m_Crates = 0;
    EXPECT_FALSE(scenes->IsUsed(slot)) << "the slot goes back with the crate";
    EXPECT_TRUE(lights.m_LightAt.empty()) << "both lights go";
    // The pointer to the local object is taken back first, then the services added for this test
    // are removed.
    SetPayloadGraphicWorld(nullptr);
    ASSERT_EQ(relay->RemoveTask(), S_OK);
    ASSERT_EQ(scenes->RemoveTask(), S_OK);
}

TEST_F(CrateTest, WithoutTheParachuteNodeTheChuteIsLeftOffAndWithoutScenesTheDropNamesNoActor)
{
    // A custom crate's graphic without a "Parachute" node: the chute cannot hang on it.
    GribModelResources models({{"Trigger.Ball", "trigger_ball.zef", 47, 8}, {"Crate.Chute", "crate_chute.zef", 47, 8}});
    // The relay is added but no scene manager, so there is nothing to hand out an actor slot.
    ZefPtr<XMessageRelayService> relay(
        static_cast<XMessageRelayService*>(XMessageRelayService::sClass.CreateInstance()));
    ASSERT_NE(m_Kernel.m_Manager->AddTask(relay.Get()), kNoTask);
    SetInt("Crate.Parachute", 1);
    SetText("Crate.Type", "Custom");
    SetText("Crate.CustomGraphic", "Trigger.Ball");
    SetInt("ActiveGribIndex", 2);
    ASSERT_NE(Create(), nullptr);
    ZefPtr<CrateGraphicEntity> graphic(static_cast<CrateGraphicEntity*>(CrateGraphicEntity::sClass.CreateInstance()));
    graphic->SetLogicTask(m_Id);
    ASSERT_NE(m_Kernel.m_Manager->AddTask(graphic.Get(), m_Id), kNoTask);
    // The crate's own model is built all the same; what is left off is the chute.
    ASSERT_NE(graphic->GetModel(), nullptr);
    EXPECT_FALSE(graphic->HasChute());
    EXPECT_EQ(graphic->GetModel()->GetChildCount(), 0u);
    EXPECT_EQ(graphic->GetActorSlot(), 127);
    // Past 2420, by which time a weapon crate has asked for its drop scene.
    RunUntil(2500);
    // Compares the start of the name, so a trigger with any number or slot would be found.
    EXPECT_EQ(Heard().end(),
              std::find_if(Heard().begin(), Heard().end(),
                           [](const std::string& heard) { return heard.rfind("Acting.Trigger", 0) == 0; }))
        << "a custom crate asks for no scene";

    SetText("Crate.Type", "Weapon");
    SetText("Crate.CustomGraphic", "");
    // The custom crate still lives, so m_Crates is 1 when this one is made. Create also clears the
    // heard messages, and the count below belongs to the weapon crate.
    ASSERT_NE(Create(), nullptr);
    ZefPtr<CrateGraphicEntity> weapon(static_cast<CrateGraphicEntity*>(CrateGraphicEntity::sClass.CreateInstance()));
    weapon->SetLogicTask(m_Id);
    ASSERT_NE(m_Kernel.m_Manager->AddTask(weapon.Get(), m_Id), kNoTask);
    Tick();
    EXPECT_EQ(Count("Acting.Trigger 19 127"), 1) << "past its time the scene comes at the next delivery";
    ASSERT_EQ(relay->RemoveTask(), S_OK);
}

} // namespace
