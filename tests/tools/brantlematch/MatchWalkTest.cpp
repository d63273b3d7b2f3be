// Gribs walking from where the shipped levels start them, in whole matches without a display: a
// Grib that walks for its whole turn keeps to the land it walks on, comes down the terraces of a
// hill step by step, and goes into the sea only where the land ends at the water; and no two Gribs,
// and no Grib and a world object (oil drum, mine, crate), start inside or on top of each other.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/grib/ZNGribManagerService.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "tools/brantlematch/MatchDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Level
{
    const char* Name;
    const char* Script;
};

// The levels the game ships (Data/Maps), each with the script it is played with.
const Level kGreenhill = {"Greenhill", "stdvs"};
const Level kStrongholds = {"Strongholds", "destruct"};

// The stick held one way (a float value: the input's decimal point says so).
struct Direction
{
    const char* Message;
    const char* Value;
};

const Direction kDirections[] = {
    {"Input.MoveY", "1.0"}, {"Input.MoveY", "-1.0"}, {"Input.MoveX", "1.0"}, {"Input.MoveX", "-1.0"}};

float WaterLevel()
{
    float level = 0.0f;
    (void)ZNGetDataFloat("Water.Level", &level);
    return level;
}

// The height of the land straight below a point (from high above it), or -1e9 where there is none.
float LandHeightBelow(float x, float z)
{
    const uint32_t steps = 2000;
    TrajectorySweep({x, 1000.0f, z}, {0, -1, 0}, {0, 0, 0}, steps, true, 0, 0);
    const LandCollisionQuery& q = GetLandCollisionQuery();
    return q.IsHit(steps) ? q.HitPoint.y : -1.0e9f;
}

// Whether the Grib has taken a hurt this turn (kinds 0 to 6).
bool Hurt(const GribDataContainer& d)
{
    for (uint32_t i = 0; i < 7 && i < d.m_PoolDamagePending.GetCount(); ++i)
        if (d.m_PoolDamagePending.GetData()[i] > 0)
            return true;
    return false;
}

class MatchWalks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(ZEF_DATA_DIR).parent_path());
        m_UserFolder = std::filesystem::temp_directory_path() /
                       ("brantlewalk-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_UserFolder);
        setenv("ZEF_USER_DIR", m_UserFolder.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("ZEF_USER_DIR");
        std::error_code ec;
        std::filesystem::remove_all(m_UserFolder, ec);
        std::filesystem::current_path(m_Previous);
    }

    // What became of the Grib that walked in the given turn.
    struct Walk
    {
        int32_t Grib = -1;
        XVector3 Start = {0, 0, 0};
        bool Drowned = false;
        // The longest run of sliding ticks, and where the Grib slid while its ground would hold it.
        int LongestSlide = 0;
        std::vector<std::string> Faults;
        std::string Path; // the ground states it went through, for a failure's message
    };

    // Plays the level: the Gribs of the turns before `turn` skip their go at once, the Grib of
    // `turn` walks with the stick held in the direction for its whole turn.
    Walk WalkInTurn(const Level& level, int32_t turn, const Direction& direction)
    {
        std::ostringstream input;
        for (int32_t t = 1; t < turn; ++t)
            input << t << " 600 Input.SomeInputFrom \"GribMoving\"\n"
                  << t << " 800 Weapon.DelayedPanelChanged 38\n"
                  << t << " 1200 Input.FirePressed\n"
                  << t << " 1300 Input.FireReleased\n";
        input << turn << " 600 Input.SomeInputFrom \"GribMoving\"\n"
              << turn << " 600 " << direction.Message << " " << direction.Value << "\n";
        MatchOptions options;
        options.Level = level.Name;
        options.Script = level.Script;
        options.MaxTurns = turn;
        std::string error;
        EXPECT_TRUE(options.Input.Parse(input.str(), &error)) << error;
        Walk walk;
        int slide = 0;
        int32_t lastState = -1;
        XVector3 takeOff = {0, 0, 0};
        bool flying = false;
        bool lastSlid = false; // slid since it last walked
        bool blasted = false;
        std::string overLand; // the first land the flight passed over
        options.BeforeFrame = [&](int32_t t, uint32_t) {
            if (t != turn)
                return;
            const int32_t active = ZNDataIntOr("ActiveGribIndex", -1);
            if (walk.Grib < 0 && active >= 0) {
                walk.Grib = active;
                if (const GribDataContainer* d = ZNGetGribData(active))
                    walk.Start = d->GetPosition();
            }
            if (walk.Grib < 0)
                return;
            const GribDataContainer* d = ZNGetGribData(walk.Grib);
            if (d == nullptr || walk.Drowned)
                return;
            const int32_t state = int32_t(d->GetPhysicsState());
            const XVector3 p = d->GetPosition();
            if (state != lastState) {
                char step[96];
                std::snprintf(step, sizeof step, " %d@(%.0f,%.0f,%.0f)", state, p.x, p.y, p.z);
                walk.Path += step;
                if (state == kGPS_Ballistic && lastState == kGPS_Ambulatory) {
                    takeOff = p;
                    // A Grib thrown by a blast (a mine it walked onto) has left its walk.
                    flying = !Hurt(*d);
                    blasted = blasted || !flying;
                } else if (state != kGPS_Ballistic) {
                    flying = lastState == kGPS_Ballistic && state == kGPS_DrownFloat;
                    // Only a flight that ends in the water counts: one that lands walks on.
                    if (!flying)
                        overLand.clear();
                }
                lastState = state;
            }
            if (state == kGPS_Sliding)
                lastSlid = true;
            else if (state == kGPS_Ambulatory || state == kGPS_Vaulting)
                lastSlid = false;
            slide = state == kGPS_Sliding ? slide + 1 : 0;
            if (!blasted)
                walk.LongestSlide = std::max(walk.LongestSlide, slide);
            // A walk that goes into the sea goes off the last land there is: the Grib does not
            // fly over land that stands above the water on its way down.
            if (state == kGPS_Ballistic && flying) {
                const float dx = p.x - takeOff.x, dz = p.z - takeOff.z;
                const float below = LandHeightBelow(p.x, p.z);
                if (dx * dx + dz * dz > 10.0f * 10.0f && below > WaterLevel() && below < p.y - 1.0f) {
                    char fault[160];
                    std::snprintf(fault, sizeof fault,
                                  "flew over land at (%.0f, %.0f, %.0f), %.0f units from where it left the ground", p.x,
                                  below, p.z, std::sqrt(dx * dx + dz * dz));
                    if (overLand.empty())
                        overLand = fault;
                }
            }
            if (state == kGPS_DrownFloat && !blasted) {
                walk.Drowned = true;
                if (!overLand.empty())
                    walk.Faults.push_back(overLand);
                // Where it went in, the land ends: none above the water straight below.
                if (LandHeightBelow(p.x, p.z) > WaterLevel())
                    walk.Faults.push_back("drowned above land");
                if (slide > 0 || lastSlid)
                    walk.Faults.push_back("slid into the water");
            }
        };
        MatchDriver driver;
        EXPECT_EQ(driver.Run(std::move(options)), S_OK);
        return walk;
    }

    void WalkFromStartPlace(const Level& level, int32_t turn)
    {
        for (const Direction& direction : kDirections) {
            const Walk walk = WalkInTurn(level, turn, direction);
            const std::string what = std::string(level.Name) + " turn " + std::to_string(turn) + " Grib " +
                                     std::to_string(walk.Grib) + " walking " + direction.Message + " " +
                                     direction.Value + ", path" + walk.Path;
            ASSERT_GE(walk.Grib, 0) << what;
            // A slide ends once the Grib comes to rest: never a second of sliding from a walk.
            EXPECT_LT(walk.LongestSlide, 50) << what;
            for (const std::string& fault : walk.Faults)
                ADD_FAILURE() << what << ": " << fault;
        }
    }

    std::filesystem::path m_Previous;
    std::filesystem::path m_UserFolder;
};

// One suite per level, so the levels run beside each other.
class GreenhillWalks : public MatchWalks
{
};
class StrongholdsWalks : public MatchWalks
{
};
class MatchStartPlaces : public MatchWalks
{
};

TEST_F(GreenhillWalks, FromTheFirstStartPlace)
{
    WalkFromStartPlace(kGreenhill, 1);
}
TEST_F(GreenhillWalks, FromTheSecondStartPlace)
{
    WalkFromStartPlace(kGreenhill, 2);
}
TEST_F(GreenhillWalks, FromTheThirdStartPlace)
{
    WalkFromStartPlace(kGreenhill, 3);
}
TEST_F(GreenhillWalks, FromTheFourthStartPlace)
{
    WalkFromStartPlace(kGreenhill, 4);
}
TEST_F(StrongholdsWalks, FromTheFirstStartPlace)
{
    WalkFromStartPlace(kStrongholds, 1);
}
TEST_F(StrongholdsWalks, FromTheSecondStartPlace)
{
    WalkFromStartPlace(kStrongholds, 2);
}
TEST_F(StrongholdsWalks, FromTheThirdStartPlace)
{
    WalkFromStartPlace(kStrongholds, 3);
}
TEST_F(StrongholdsWalks, FromTheFourthStartPlace)
{
    WalkFromStartPlace(kStrongholds, 4);
}

// Every Grib of a match starts standing on the land, its body clear of every other Grib and every
// world object the level puts out; with several seeds, as each draws other places.
TEST_F(MatchStartPlaces, NoGribStartsInsideOrOnTopOfAnotherGribOrAnObject)
{
    std::vector<std::string> faults;
    int checked = 0;
    for (const Level& level : {kGreenhill, kStrongholds}) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            MatchOptions options;
            options.Level = level.Name;
            options.Script = level.Script;
            options.LogicSeed = seed;
            options.GribsPerTeam = 4;
            options.MaxTurns = 1;
            std::string error;
            ASSERT_TRUE(options.Input.Parse("1 600 Input.SomeInputFrom \"GribMoving\"\n"
                                            "1 800 Weapon.DelayedPanelChanged 38\n"
                                            "1 1200 Input.FirePressed\n",
                                            &error))
                << error;
            options.BeforeFrame = [&](int32_t turn, uint32_t ms) {
                // Once the Gribs have settled where they start.
                if (turn != 1 || ms != 200)
                    return;
                for (int32_t slot = 0; slot < kGribSlotCount; ++slot) {
                    const GribDataContainer* d = ZNGetGribData(slot);
                    const ZNGribLogicEntity* grib = GetGrib(slot);
                    if (d == nullptr || grib == nullptr || !d->GetActive())
                        continue;
                    ++checked;
                    const XVector3 p = d->GetPosition();
                    const XVector3 body = p + XVector3{0, 10, 0};
                    const std::string where =
                        std::string(level.Name) + " seed " + std::to_string(seed) + " Grib " + std::to_string(slot);
                    // It stands on the land.
                    bool stands = false;
                    for (const XVector3& foot : {XVector3{4, 0, -3}, XVector3{-4, 0, -3}, XVector3{0, 0, 5}})
                        stands = stands || std::fabs(LandHeightBelow(p.x + foot.x, p.z + foot.z) - p.y) < 1.0f;
                    if (!stands)
                        faults.push_back(where + " does not stand on the land");
                    for (uint32_t i = 0; i < CollisionManagerService::GetObjectCount(); ++i) {
                        const CollisionObject& o = CollisionManagerService::GetObject(uint16_t(i));
                        if (o.Category == 0 || o.Radius <= 0.0f || o.Owner == grib->GetTaskId())
                            continue;
                        const XVector3 d3 = o.Position - body;
                        const float gap = std::sqrt(d3.LengthSquared()) - (10.0f + o.Radius);
                        if (gap < 0.0f) {
                            char text[160];
                            std::snprintf(text, sizeof text,
                                          " at (%.0f, %.0f, %.0f) is inside an object of category 0x%x at (%.0f, %.0f, "
                                          "%.0f), radius %.0f",
                                          p.x, p.y, p.z, unsigned(o.Category), o.Position.x, o.Position.y, o.Position.z,
                                          o.Radius);
                            faults.push_back(where + text);
                        }
                    }
                }
            };
            MatchDriver driver;
            EXPECT_EQ(driver.Run(std::move(options)), S_OK);
        }
    }
    EXPECT_GT(checked, 0);
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
}

} // namespace
