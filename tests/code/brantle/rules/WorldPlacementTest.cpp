// Placing world objects: the weighted crate picks and their draws, the random crate that is not
// dropped (and still lets the turn's activity end), crate showers, the mine fuse, the random free
// place and its bounded search, the team statues, and spawn points a level lacks.
#include "tests/code/brantle/rules/WorldFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/weapons/BaseWeaponContainer.h"
#include "code/brantle/rules/CrateChanceTable.h"
#include "code/brantle/rules/CrateLogicEntity.h"
#include "code/brantle/rules/OilDrumLogicEntity.h"
#include "code/brantle/weapons/TelepadLogicEntity.h"
#include "engine/runtime/math/ZefRandom.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// How many logic random numbers the call draws.
template <class Call> int Draws(Call call)
{
    // Runs the call once from a fixed seed, notes the number that follows, then replays the same
    // sequence until that number turns up. A call that draws two leaves the third number next,
    // which the replay meets at n = 2. The call's effects are real, so a crate it makes stays, and
    // it must not seed the generator itself.
    ZefLogicRandomSeed(12345);
    call();
    const uint32_t next = ZefLogicRandom();
    ZefLogicRandomSeed(12345);
    for (int n = 0; n < 64; ++n) {
        if (ZefLogicRandom() == next)
            return n;
    }
    // More than 63 draws can't be counted and give -1, which matches no expected count.
    return -1;
}

class PlacementTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        // The base set-up must come first, because it creates the registry, the rule service and
        // the land that the lines below build on.
        WorldFixture::SetUp();
        for (const char* name :
             {"Crate.NumContents", "Crate.LifetimeTurns", "Crate.GroundSnap", "Crate.Parachute", "Crate.Gravity",
              "Crate.TeamDestructible", "Crate.TeamCollectable", "Crate.UXB", "Crate.Hitpoints", "Crate.Pushable",
              "Crate.DelayMillisec", "Crate.RandomSpawnPos", "Crate.CanDropFromChute", "Crate.WaitTillLanded",
              "Crate.TrackCam", "Crate.AddToGribInventory", "Crate.HealthInCrates"})
            AddInt(name, 0);
        AddUnsigned("Crate.IsStatue", 0);
        for (const char* name : {"Crate.LifetimeSec", "Crate.FallSpeed", "Crate.Scale"})
            AddFloat(name, 0.0f);
        for (const char* name : {"Crate.Type", "Crate.Contents", "Crate.Spawn", "Crate.CustomGraphic"})
            AddString(name, "");
        m_Scheme = AddStoredRecord<SchemeData>("GM.SchemeData");
        m_Scheme->m_RandomCrateChancePerTurn = 100;
        // Two Gribs of different teams, because random crates only drop while more than one team
        // lives. They stand in opposite corners, away from the middle of the land.
        PlaceGrib(0, 0, XVector3{400.0f, 0.0f, 400.0f});
        PlaceGrib(1, 1, XVector3{-400.0f, 0.0f, -400.0f});
    }
    // The scheme's chances and the one weapon with a crate weight.
    void OnlyBazookas()
    {
        // With a single kind and a single weapon left, the outcome is certain and the number of
        // draws can be checked exactly.
        m_Scheme->m_HealthChance = 0;
        m_Scheme->m_WeaponChance = 1;
        m_Scheme->m_UtilityChance = 0;
        m_Scheme->m_MysteryChance = 0;
        for (uint32_t id = 0; id < kInventorySize; ++id)
            if (WeaponSettingsData* settings = m_Scheme->GetWeaponSettings(id))
                settings->m_Crate = id == kWeaponBazooka ? 1 : 0;
    }

    // The Grib keeps its energy of 100 but has as much damage pending, which is enough for the
    // crate rule to count it as dead.
    void KillGrib(int32_t slot)
    {
        GameDataWriteHandle handle;
        if (GribDataContainer* grib = ZNGetGribDataForWrite(slot, &handle))
            grib->m_DamagePending = grib->m_Energy;
        handle.EndEdit();
    }

    SchemeData* m_Scheme = nullptr;
};

TEST(CrateChanceTableTest, PicksByWeightInIdOrderWithTheirDraws)
{
    CrateChanceTable table;
    // An empty table answers 0 without touching the random sequence.
    EXPECT_EQ(Draws([&] { EXPECT_EQ(table.PickWeapon(), 0u); }), 0);
    table.SetWeight(kWeaponBazooka, 1);
    // A lone candidate needs no draw either.
    EXPECT_EQ(Draws([&] { EXPECT_EQ(table.PickWeapon(), uint32_t(kWeaponBazooka)); }), 0);
    table.SetWeight(kWeaponSheep, 3);
    std::set<uint32_t> seen;
    // With weights 1 and 3 the bazooka should come about 50 times in 200. Draws has left the
    // generator at a known place, so each run sees the same picks.
    for (int i = 0; i < 200; ++i)
        seen.insert(table.PickWeapon());
    EXPECT_EQ(seen, (std::set<uint32_t>{kWeaponBazooka, kWeaponSheep}));
    // A choice between weapons costs two draws, while the one between utilities below costs one.
    // Logic random numbers are one shared sequence, so a changed count would shift whatever is
    // drawn afterwards.
    EXPECT_EQ(Draws([&] { (void)table.PickWeapon(); }), 2);
    table.SetWeight(kUtilityGirder, 2);
    table.SetWeight(kUtilityArmour, 2);
    EXPECT_EQ(Draws([&] { (void)table.PickUtility(); }), 1);
    // The weapon and utility weights set so far don't leak into the mystery pick.
    EXPECT_EQ(table.PickMystery(), 0u);
    // Negative weights never make a pick.
    table.SetWeight(kMysteryFlood, -4);
    EXPECT_EQ(table.PickMystery(), 0u);
}

TEST(CrateChanceTableTest, TheKindTakesOneDrawAndZeroChancesGiveNone)
{
    // Each row holds the four chances, the kind they must give and the draws that takes.
    const struct
    {
        int32_t H, W, U, M;
        RandomCrateKind Only;
        int Draws;
    } cases[] = {
        {0, 1, 0, 0, RandomCrateKind::Weapon, 1},  {5, 0, 0, 0, RandomCrateKind::Health, 1},
        {0, 0, 3, 0, RandomCrateKind::Utility, 1}, {0, 0, 0, 9, RandomCrateKind::Mystery, 1},
        {0, 0, 0, 0, RandomCrateKind::None, 0},    {-1, 1, 0, 0, RandomCrateKind::None, 0},
    };
    // A single chance above zero still costs its draw, unlike a single weapon in the table. The
    // last row adds up to 0 although one chance is positive, and gives no crate and no draw.
    for (const auto& c : cases) {
        EXPECT_EQ(Draws([&] { EXPECT_EQ(CrateChanceTable::PickKind(c.H, c.W, c.U, c.M), c.Only); }), c.Draws);
    }
}

TEST_F(PlacementTest, ABazookaOnlySchemeDropsBazookasWithOneDrawForTheType)
{
    OnlyBazookas();
    // The crate is made inside the counted call, so the checks below look at that same crate.
    int draws = Draws([&] { m_Rules->CreateRandomCrate(0, false, true); });
    // One draw for the kind, none for the pick, two for the drop position's first try.
    EXPECT_EQ(draws, 3);
    auto* crate = Find<CrateLogicEntity>(LastCrate());
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetContents(), uint32_t(kWeaponBazooka));
    EXPECT_EQ(crate->GetType(), kCrateWeapon);
    // Dropped from 300 above the land where the first try hit.
    EXPECT_EQ(crate->GetPosition().y, 300.0f);
    // The parameters are back to their defaults for the script.
    EXPECT_EQ(Text("Crate.Contents"), "kWeaponSuperSheep");
    EXPECT_EQ(Int("Crate.RandomSpawnPos"), 0);
}

// The scheme's mystery switches and its surrender setting, each alone, decide what a random crate holds.
TEST_F(PlacementTest, EachMysteryAndTheSurrenderOfTheSchemeAloneFillTheCrate)
{
    // The member pointer lets one loop switch on a different setting of the scheme in each round.
    // Kind serves twice: it selects the chance to raise and is the type the crate must report.
    struct Case
    {
        ZnRecordRef<WeaponSettingsData> SchemeData::*Field;
        uint32_t Id;
        int32_t Kind;
    };
    const Case cases[] = {
        {&SchemeData::m_MineLayerMystery, kMysteryMineLayer, kCrateMystery},
        {&SchemeData::m_MineTripletMystery, kMysteryMineTriplet, kCrateMystery},
        {&SchemeData::m_BarrelTripletMystery, kMysteryBarrelTriplet, kCrateMystery},
        {&SchemeData::m_FloodMystery, kMysteryFlood, kCrateMystery},
        {&SchemeData::m_DisarmMystery, kMysteryDisarm, kCrateMystery},
        {&SchemeData::m_TeleportMystery, kMysteryTeleport, kCrateMystery},
        {&SchemeData::m_QuickWalkMystery, kMysteryQuickWalk, kCrateMystery},
        {&SchemeData::m_LowGravityMystery, kMysteryLowGravity, kCrateMystery},
        {&SchemeData::m_DoubleTurnTimeMystery, kMysteryDoubleTurnTime, kCrateMystery},
        {&SchemeData::m_HealthMystery, kMysteryHealth, kCrateMystery},
        {&SchemeData::m_DamageMystery, kMysteryDamage, kCrateMystery},
        {&SchemeData::m_SuperHealthMystery, kMysterySuperHealth, kCrateMystery},
        {&SchemeData::m_SpecialWeaponMystery, kMysterySpecialWeapon, kCrateMystery},
        {&SchemeData::m_BadPoisonMystery, kMysteryBadPoison, kCrateMystery},
        {&SchemeData::m_GoodPoisonMystery, kMysteryGoodPoison, kCrateMystery},
        {&SchemeData::m_Surrender, kUtilitySurrender, kCrateUtility},
    };
    // Sixteen cases each add a crate to the same rule service, which the fixture's cap of 5 would
    // not leave room for.
    SetInt("MaxRandomCrates", 40);
    // A utility crate needs the utility's record, or it holds the girder.
    (void)AddStoredRecord<BaseWeaponContainer>("kUtilitySurrender");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Id);
        m_Scheme->m_HealthChance = 0;
        m_Scheme->m_WeaponChance = 0;
        m_Scheme->m_UtilityChance = c.Kind == kCrateUtility ? 1 : 0;
        m_Scheme->m_MysteryChance = c.Kind == kCrateMystery ? 1 : 0;
        // The previous round left its own weight at 1, so the weights are cleared again before
        // this case sets its own.
        for (uint32_t id = 0; id < kInventorySize; ++id)
            if (WeaponSettingsData* settings = m_Scheme->GetWeaponSettings(id))
                settings->m_Crate = 0;
        WeaponSettingsData* only = (m_Scheme->*c.Field).Get();
        ASSERT_NE(only, nullptr) << "the chance table made the settings";
        // An ammo of 0 doesn't switch the effect off; only the -1 further down does.
        only->m_Ammo = 0;
        only->m_Crate = 1;
        const uint32_t before = m_Rules->GetCrateCount();
        m_Rules->CreateRandomCrate(0, false, false);
        ASSERT_EQ(m_Rules->GetCrateCount(), before + 1);
        auto* crate = Find<CrateLogicEntity>(LastCrate());
        ASSERT_NE(crate, nullptr);
        EXPECT_EQ(crate->GetContents(), c.Id);
        EXPECT_EQ(crate->GetType(), c.Kind);
        // Switched off by its ammo the effect never comes.
        only->m_Ammo = -1;
        // The weight and the chance are still 1, so the ammo alone accounts for the missing crate.
        m_Rules->CreateRandomCrate(0, false, false);
        EXPECT_EQ(m_Rules->GetCrateCount(), before + 1);
        Tick(); // the no-drop registration ends
    }
}

TEST_F(PlacementTest, TheCrateCapGivesANoDropRegistrationThenNoActivity)
{
    OnlyBazookas();
    // The first drop fills the cap, so the second request is the one turned away.
    SetInt("MaxRandomCrates", 1);
    Send("GameLogic.DropRandomCrate");
    EXPECT_EQ(m_Rules->GetCrateCount(), 1u);
    Send("GameLogic.DropRandomCrate");
    EXPECT_EQ(m_Rules->GetCrateCount(), 1u);
    EXPECT_EQ(ZNGetActiveObjectCount(), 2u) << "the crate falling and the crate not dropped";
    m_Land.m_Height = 0.0f;
    // Forgets what was heard during the drops, so the counts below start here.
    ClearHeard();
    // One tick ends the registration of the crate not dropped, but the falling crate still holds
    // the activity open.
    Tick();
    EXPECT_EQ(Count("GameLogic.NoActivity"), 0) << "the first crate is still in the air";
    // This is a time on the clock, not a span added to m_Time. By then the crate has come to rest,
    // and the two registrations together end in a single report.
    RunUntil(20000);
    EXPECT_EQ(ZNGetActiveObjectCount(), 0u);
    EXPECT_EQ(Count("GameLogic.NoActivity"), 1);
}

TEST_F(PlacementTest, ZeroChancesOrOneLivingTeamDropNothingButStillEndTheActivity)
{
    // Both rounds share one world. OnlyBazookas puts the weapon chance back to 1, so in the second
    // round the dead Grib is the only reason for no crate.
    for (int which = 0; which < 2; ++which) {
        OnlyBazookas();
        if (which == 0)
            m_Scheme->m_WeaponChance = 0;
        else
            KillGrib(1);
        ClearHeard();
        m_Rules->CreateRandomCrate(0, false, true);
        EXPECT_EQ(m_Rules->GetCrateCount(), 0u);
        // The one active object is the registration standing in for the crate, and it lasts a
        // single tick.
        EXPECT_EQ(ZNGetActiveObjectCount(), 1u);
        Tick();
        EXPECT_EQ(ZNGetActiveObjectCount(), 0u);
        EXPECT_EQ(Count("GameLogic.NoActivity"), 1) << which;
    }
}

TEST_F(PlacementTest, AShowerCrateCollectedDuringTheShowerBringsAnother)
{
    OnlyBazookas();
    // Leaves room for the shower and the crate that follows it, so the cap can't be what stops
    // one.
    SetInt("MaxRandomCrates", 20);
    Send("GameLogic.CrateShower");
    EXPECT_EQ(m_Rules->GetCrateCount(), GameLogicService::kShowerCrates);
    // The flag has to be set before the message, since the message itself doesn't say that the
    // crate came from a shower.
    SetInt("Crate.Showered", 1);
    Send("Crate.Collected");
    // The message is sent by hand and takes no crate off the list, so the count goes from the
    // shower's 6 to 7.
    EXPECT_EQ(m_Rules->GetCrateCount(), 7u);
    Send("GameLogic.Turn.Ended");
    // Set once more, so that the ended turn is the only difference from the first collection.
    SetInt("Crate.Showered", 1);
    Send("Crate.Collected");
    EXPECT_EQ(m_Rules->GetCrateCount(), 7u);
}

TEST(MineFuseTest, TheFuseIsTheLeastPlusTheDrawnPartOfTheSpan)
{
    // The fuse is Min + U * (Max - Min): 1000 + 0.5 * 2000 = 2000. With equal bounds the span is 0
    // and the draw has no effect, as in 500 + 0.99 * 0 = 500.
    const struct
    {
        int32_t Min, Max;
        float U;
        int32_t Fuse;
    } cases[] = {{1000, 3000, 0.5f, 2000},
                 {1000, 3000, 0.0f, 1000},
                 {0, 0, 0.7f, 0},
                 {500, 500, 0.99f, 500},
                 {0, 1000, 0.999f, 999}};
    for (const auto& c : cases)
        EXPECT_EQ(GameLogicService::MineFuse(c.Min, c.Max, c.U), c.Fuse) << c.Min << ".." << c.Max << " " << c.U;
}

TEST_F(PlacementTest, AFloodedLevelGivesNoFreePlaceAfterAHundredTries)
{
    // Water at 500 lies above the land at 0 and even above the top of its box at 200, so no try
    // can succeed.
    SetFloat("Water.Level", 500.0f);
    XVector3 position;
    m_Land.m_Sweeps = 0;
    EXPECT_FALSE(m_Rules->FindRandomSpawnPosition(&position, 14.0f, XVector3{0.0f, 9.0f, 0.0f}));
    // Each try makes one sweep, so the plane's counter shows where the search gives up.
    EXPECT_EQ(m_Land.m_Sweeps, 100);
    Send("GameLogic.CreateRandomOildrum");
    // The random drum depends on the same search and isn't made when that fails.
    EXPECT_EQ(m_Rules->GetOilDrumCount(), 0u);
    SetFloat("Water.Level", -50.0f);
    m_Land.m_Sweeps = 0;
    EXPECT_TRUE(m_Rules->FindRandomSpawnPosition(&position, 14.0f, XVector3{0.0f, 9.0f, 0.0f}));
    // The position found is where a fall would begin, not the landing point; the drum below is the
    // one that ends on the land at 0.
    EXPECT_EQ(position.y, 200.0f) << "the top of the land's box";
    Send("GameLogic.CreateRandomOildrum");
    auto* drum = Find<OilDrumLogicEntity>(LastDrum());
    ASSERT_NE(drum, nullptr);
    EXPECT_EQ(drum->GetPosition().y, 0.0f) << "settled on the land";
    // The new drum's id is handed back through the data value, which began at -7.
    EXPECT_EQ(Int("OilDrum.TaskId"), int32_t(drum->GetTaskId()));
}

TEST_F(PlacementTest, MissingSpawnPointsPlaceNothing)
{
    ErrorReportCapture errors;
    for (const char* request : {"GameLogic.PlaceOilDrum", "GameLogic.PlaceMine"}) {
        int16_t id = -1;
        ASSERT_EQ(m_Registry->FindMessage(request, &id), S_OK);
        // The message carries only the address of the name. A string literal lasts for the whole
        // program, so the address stays valid however long it is used.
        PointerMessage message(uint16_t(id), reinterpret_cast<uintptr_t>("NoSuchPoint"));
        Broadcast(&message);
        // A null name must be refused just like an unknown one.
        PointerMessage none(uint16_t(id), 0);
        Broadcast(&none);
    }
    EXPECT_EQ(m_Rules->GetOilDrumCount(), 0u);
    EXPECT_EQ(m_Rules->GetPayloadCount(), 0u);
    // An explosion or an airstrike at a point the level lacks never goes off at an unset place.
    Hear("Explosion");
    // Sent first before the test has added a value naming the place, then again with a name the
    // level lacks. The airstrike below is tried in the same two ways.
    Send("Explosion.Construct");
    AddString("Explosion.DetailObject", "NoSuchPoint");
    Send("Explosion.Construct");
    EXPECT_EQ(Count("Explosion"), 0);
    Send("GameLogic.CreateAirstrike");
    AddString("Airstrike.TargetEntity", "NoSuchPoint");
    Send("GameLogic.CreateAirstrike");
    // One report for each refused request: two names for the drum and two for the mine, then two
    // explosions and two airstrikes, 4 + 2 + 2 = 8.
    EXPECT_EQ(errors.Occurrences("nothing placed"), 8) << errors.Text();
    // Two points share a name and each gets a drum, so the placing has to go through the list;
    // FindSpawnPoint would stop at the first. The third point is passed over.
    m_Land.m_Points.push_back({"oildrum", XVector3{5.0f, 50.0f, 5.0f}});
    m_Land.m_Points.push_back({"oildrum", XVector3{-5.0f, 50.0f, 5.0f}});
    m_Land.m_Points.push_back({"somethingelse", XVector3{-5.0f, 50.0f, 5.0f}});
    Send("GameLogic.PlaceObjects");
    EXPECT_EQ(m_Rules->GetOilDrumCount(), 2u);
}

TEST_F(PlacementTest, TelepadsStandAtTheirPointsAndPadsThatFindNoPlaceAreRemovedAtOnce)
{
    // No landscape here: a pad that must search for its own place finds none and is not listed.
    Send("GameLogic.PlaceTelepads");
    Send("GameLogic.CreateRandomTelepad");
    EXPECT_EQ(m_Rules->GetTelepadCount(), 0u);
    // An index past the end gives null rather than a stale pad.
    EXPECT_EQ(m_Rules->GetTelepad(0), nullptr);

    AddString("Telepad.Location", "NoSuchPoint");
    AddInt("Telepad.Group", 3);
    Send("GameLogic.CreateTelepad");
    EXPECT_EQ(m_Rules->GetTelepadCount(), 0u) << "a missing spawn point places nothing";

    // The other name stands between the two telepad points, so the placing must pick by name and
    // not stop at the first that differs.
    m_Land.m_Points.push_back({"telepad", XVector3{10.0f, 0.0f, 10.0f}});
    m_Land.m_Points.push_back({"pad.east", XVector3{300.0f, 0.0f, 10.0f}});
    m_Land.m_Points.push_back({"telepad", XVector3{-10.0f, 0.0f, -10.0f}});
    Send("GameLogic.PlaceTelepads");
    ASSERT_EQ(m_Rules->GetTelepadCount(), 2u) << "one fixed pad at each point, none at random";
    SetText("Telepad.Location", "pad.east");
    Send("GameLogic.CreateTelepad");
    ASSERT_EQ(m_Rules->GetTelepadCount(), 3u);
    // New pads go to the end of the list, so the third one is the pad just created.
    const auto* east = static_cast<const TelepadLogicEntity*>(m_Rules->GetTelepad(2));
    EXPECT_EQ(east->GetGroupKey(), 3);
    EXPECT_EQ(east->GetPosition().x, 300.0f);
    // Telepad.Group was already 3 when this pad was placed, yet its group is 0: the value applies
    // to GameLogic.CreateTelepad, not to pads placed at their points.
    EXPECT_EQ(static_cast<const TelepadLogicEntity*>(m_Rules->GetTelepad(0))->GetGroupKey(), 0);

    // A pad's end takes it off the one list.
    m_Kernel.m_Manager->RemoveTask(m_Rules->GetTelepad(0)->GetTaskId());
    Pass(m_Time + 20);
    EXPECT_EQ(m_Rules->GetTelepadCount(), 2u);
}

TEST_F(PlacementTest, TeamStatuesTakeThreeDifferentSpawnPointsAndLeaveTheScaleAtOne)
{
    // Ten points from x = 20 to x = 200, each with its own x, so x alone tells which point a
    // statue took.
    for (int n = 1; n <= 10; ++n)
        m_Land.m_Points.push_back(
            {"STATUE SPAWN " + std::to_string(n) + "_1", XVector3{float(n) * 20.0f, 50.0f, 0.0f}});
    int16_t id = -1;
    ASSERT_EQ(m_Registry->FindMessage("GameLogic.CreateTeamStatues", &id), S_OK);
    IntMessage statues(uint16_t(id), 1);
    Broadcast(&statues);
    ASSERT_EQ(m_Rules->GetCrateCount(), 3u);
    // A set drops duplicates, so three entries at the end prove three different points.
    std::set<float> places;
    for (uint32_t i = 0; i < 3; ++i) {
        auto* crate = static_cast<CrateLogicEntity*>(m_Rules->GetCrate(i));
        ASSERT_NE(crate, nullptr);
        EXPECT_TRUE(crate->IsStatue());
        EXPECT_EQ(crate->GetType(), kCrateCustom);
        EXPECT_EQ(crate->GetCustomGraphic(), "Statue");
        EXPECT_EQ(crate->GetRadius(), 20.0f);
        // The points hang at 50 and the land is at 0, so the statue has come down to rest with its
        // centre one radius, 20, above the land.
        EXPECT_EQ(crate->GetPosition().y, 20.0f) << "snapped onto the land";
        places.insert(crate->GetPosition().x);
    }
    EXPECT_EQ(places.size(), 3u);
    // The fixture started the scale at 0, so 1 shows that placing the statues wrote it.
    EXPECT_EQ(Float("Crate.Scale"), 1.0f);
    EXPECT_EQ(Count("CommentaryPanel.DebugText"), 0);
}

} // namespace
