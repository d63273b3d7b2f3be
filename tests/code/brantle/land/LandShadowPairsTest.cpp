// The shadow lists found through the grid across the light hold exactly what testing every
// ordered pair of chunk spheres gives: ordinary land, crowded land, shared point lights, a
// slanted sun, and hostile spheres (not finite, far out, huge, negative) that the grid must not
// lose.
#include "code/brantle/land/LandShadowPairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// The shaded spheres of all casters laid end to end: those of sphere x are List[Start[x]] up to,
// but not including, List[Start[x + 1]].
struct ShadowLists
{
    std::vector<uint32_t> Start;
    // Sphere indices are stored in 16 bits, so a case must stay within 65,536 spheres.
    std::vector<uint16_t> List;
    bool Whole = true;
};

// The plain reference: each caster against every other sphere, with y rising, so the lists it is
// compared with must have the same order as well as the same members.
ShadowLists ShadowListsOfEveryPair(const std::vector<ShadowSphere>& spheres, const XVector3& light, uint32_t maxEntries)
{
    ShadowLists out;
    const uint32_t n = uint32_t(spheres.size());
    out.Start.assign(n + 1, 0);
    for (uint32_t x = 0; x < n; ++x) {
        // Set before the skip below, so a sphere that casts nothing, or comes after the cut, still
        // gets a valid empty range.
        out.Start[x] = uint32_t(out.List.size());
        if (!spheres[x].CastsShadows || !out.Whole)
            continue;
        for (uint32_t y = 0; y < n; ++y)
            if (y != x && SphereShades(spheres[x], spheres[y], light)) {
                // Tested before adding, so exactly maxEntries pairs still count as whole. With a
                // limit of 500 it is the 501st pair that clears Whole.
                if (out.List.size() == maxEntries) {
                    out.Whole = false;
                    break;
                }
                out.List.push_back(uint16_t(y));
            }
    }
    out.Start[n] = uint32_t(out.List.size());
    return out;
}

struct ShadowCase
{
    const char* Name;
    uint32_t Count;
    float Spread; // half the side of the box the centres lie in
    float MinRadius;
    float MaxRadius;
    // Must not be 0, as sphere i goes to frame i % Frames.
    uint32_t Frames;  // frames the spheres are dealt into
    uint32_t Lights;  // point lights shared out (0: none)
    XVector3 Light;   // normalised by the test
    uint32_t Hostile; // every so many spheres is made hostile (0: none)
    uint32_t MaxEntries;
    bool ShadesSome = true; // whether the lists should hold anything
};

const float kShadowInf = std::numeric_limits<float>::infinity();
const float kShadowNaN = std::numeric_limits<float>::quiet_NaN();

// The same case and seed give the same spheres on each run, so a failure can be repeated from the
// seed it prints.
std::vector<ShadowSphere> MakeShadowSpheres(const ShadowCase& c, uint32_t seed)
{
    std::mt19937 random(seed);
    // Built on the raw generator output, because the standard distributions may give different
    // numbers with another library.
    const auto uniform = [&random](float low, float high) {
        return low + (high - low) * float(random() % 1000000u) / 1000000.0f;
    };
    std::vector<ShadowSphere> spheres(c.Count);
    for (uint32_t i = 0; i < c.Count; ++i) {
        ShadowSphere& s = spheres[i];
        // Braces evaluate left to right, which fixes the order of the three draws. Height gets a
        // quarter of the spread, making the land flat.
        s.Centre = {uniform(-c.Spread, c.Spread), uniform(-c.Spread, c.Spread) * 0.25f, uniform(-c.Spread, c.Spread)};
        s.Radius = uniform(c.MinRadius, c.MaxRadius);
        s.Frame = i % c.Frames;
        s.CastsShadows = i % 7 != 3;
        if (c.Lights != 0 && i % 3 == 0) {
            s.HasLight = true;
            s.LightIndex = uint8_t(random() % c.Lights);
            // The position follows from the index alone, so spheres sharing a light agree on where
            // it is: index 2 gives x = 2 * 40 - 100 = -20.
            s.Light = {float(s.LightIndex) * 40.0f - 100.0f, 80.0f, 0.0f};
        }
        // With Hostile at 11, spheres 0, 11, 22, 33, 44 and 55 take the six kinds in turn, and
        // sphere 66 starts again with the NaN centre.
        if (c.Hostile != 0 && i % c.Hostile == 0) {
            switch ((i / c.Hostile) % 6) {
            case 0:
                s.Centre.x = kShadowNaN;
                break;
            case 1:
                s.Radius = kShadowInf;
                break;
            case 2:
                // Finite, but its square is beyond the float range, so a squared distance becomes
                // infinite.
                s.Centre = {1.0e20f, 0.0f, -1.0e20f};
                break;
            case 3:
                // Radii of 2 to 20 become -60 to -600, large enough to matter if the sign is lost
                // by squaring.
                s.Radius = -s.Radius * 30.0f;
                break;
            case 4:
                s.Radius = 5.0e6f;
                break;
            default:
                s.Radius = 0.0f;
                break;
            }
        }
    }
    return spheres;
}

class LandShadowPairsTest : public ::testing::TestWithParam<ShadowCase>
{
};

TEST_P(LandShadowPairsTest, TheGridFindsExactlyThePairsEveryPairTestFinds)
{
    const ShadowCase& c = GetParam();
    XVector3 light = c.Light;
    light.Normalise();
    for (uint32_t seed = 1; seed <= 2; ++seed) {
        const std::vector<ShadowSphere> spheres = MakeShadowSpheres(c, seed);
        const ShadowLists expected = ShadowListsOfEveryPair(spheres, light, c.MaxEntries);
        ShadowLists found;
        found.Whole = ListShadedSpheres(spheres, light, c.MaxEntries, found.Start, found.List);
        EXPECT_EQ(found.Whole, expected.Whole) << c.Name << " seed " << seed;
        EXPECT_EQ(found.Start, expected.Start) << c.Name << " seed " << seed;
        // Stops at the first differing list, which spares the log a second seed's output.
        ASSERT_EQ(found.List, expected.List) << c.Name << " seed " << seed;
        // Two empty lists would match as well, so the case must also prove that it shades
        // something.
        if (c.ShadesSome)
            EXPECT_GT(found.List.size(), 0u) << c.Name << ": the case should shade something";
    }
}

// 4,194,304 entries. The largest land here has 2,000 spheres and so at most 2,000 * 1,999 =
// 3,998,000 pairs, which means this limit is never reached.
const uint32_t kShadowNoCut = 1u << 22;

INSTANTIATE_TEST_SUITE_P(
    Lands, LandShadowPairsTest,
    ::testing::Values(
        ShadowCase{"scattered", 1500, 1000.0f, 5.0f, 25.0f, 40, 0, {0, 1, 0}, 0, kShadowNoCut},
        ShadowCase{"crowded", 400, 30.0f, 1.0f, 8.0f, 4, 0, {0, 1, 0}, 0, kShadowNoCut},
        ShadowCase{"slanted sun", 1200, 800.0f, 2.0f, 30.0f, 25, 0, {0.4f, 0.8f, -0.45f}, 0, kShadowNoCut},
        ShadowCase{"sun along the ground", 800, 600.0f, 2.0f, 30.0f, 10, 0, {1, 0, 0}, 0, kShadowNoCut},
        ShadowCase{"shared point lights", 900, 400.0f, 3.0f, 15.0f, 12, 6, {0, 1, 0.2f}, 0, kShadowNoCut},
        ShadowCase{"tiny spheres far apart", 600, 20000.0f, 0.01f, 0.2f, 8, 0, {0, 1, 0}, 0, kShadowNoCut, false},
        ShadowCase{"hostile spheres", 700, 500.0f, 2.0f, 20.0f, 9, 4, {0.1f, 1, 0}, 11, kShadowNoCut},
        ShadowCase{"cut short", 700, 200.0f, 5.0f, 30.0f, 9, 2, {0, 1, 0}, 0, 500}),
    [](const ::testing::TestParamInfo<ShadowCase>& info) {
        // Test names can't contain spaces, so "slanted sun" becomes "slanted_sun".
        std::string name = info.param.Name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST(LandShadowPairs, ALightThatIsNotAUnitVectorIsTestedPairByPair)
{
    ShadowCase c{"", 300, 300.0f, 5.0f, 25.0f, 5, 0, {0, 1, 0}, 0, kShadowNoCut};
    const std::vector<ShadowSphere> spheres = MakeShadowSpheres(c, 7);
    // Lengths of 3, 0 and NaN, handed to both sides without normalising; the lists must still
    // agree.
    for (XVector3 light : {XVector3{0, 3, 0}, XVector3{0, 0, 0}, XVector3{kShadowNaN, 1, 0}}) {
        const ShadowLists expected = ShadowListsOfEveryPair(spheres, light, kShadowNoCut);
        ShadowLists found;
        found.Whole = ListShadedSpheres(spheres, light, kShadowNoCut, found.Start, found.List);
        EXPECT_EQ(found.Start, expected.Start);
        EXPECT_EQ(found.List, expected.List);
    }
}

// The pass keeps its working storage from one land to the next: a small land after a large one,
// and a large one after that, each give what every pair gives.
TEST(LandShadowPairs, LandsOfEverySizeInTurnEachGetTheirOwnLists)
{
    const ShadowCase large{"", 2000, 1200.0f, 2.0f, 20.0f, 50, 3, {0.2f, 1, 0.1f}, 0, kShadowNoCut};
    const ShadowCase small{"", 60, 60.0f, 2.0f, 20.0f, 4, 0, {0, 1, 0}, 0, kShadowNoCut};
    // Going down in size would show entries left from the larger land, and going up again storage
    // that failed to grow.
    for (const ShadowCase* c : {&large, &small, &large, &small}) {
        XVector3 light = c->Light;
        light.Normalise();
        // The seed is fixed, so the third and fourth turns repeat the spheres of the first two,
        // and a difference between them can only come from what an earlier call left behind.
        const std::vector<ShadowSphere> spheres = MakeShadowSpheres(*c, 3);
        const ShadowLists expected = ShadowListsOfEveryPair(spheres, light, kShadowNoCut);
        ShadowLists found;
        found.Whole = ListShadedSpheres(spheres, light, kShadowNoCut, found.Start, found.List);
        EXPECT_EQ(found.Start, expected.Start) << c->Count << " spheres";
        ASSERT_EQ(found.List, expected.List) << c->Count << " spheres";
        EXPECT_GT(found.List.size(), 0u);
    }
}

} // namespace
