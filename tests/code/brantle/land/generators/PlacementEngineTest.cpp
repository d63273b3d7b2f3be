// The generators' random numbers and placement engine: the fit test's margin and box overlap,
// growth from a root at open connectors, pruning of dead ends, single pieces with their hills.
#include "tests/code/brantle/land/generators/GeneratorTestSupport.h"

#include "code/brantle/data/shared/ZNServicePumps.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr uint32_t Kind(const char* code)
{
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

constexpr uint32_t kOpen = RandomLandGeneratorService::kOpenConnector;

class PlacementEngine : public GeneratorFixture
{
protected:
    RandomLandGeneratorService m_Generator;
};

TEST_F(PlacementEngine, RandomNumbersFollowTheTwoStepGenerator)
{
    struct Case
    {
        uint32_t Seed;
        std::vector<uint32_t> Values;
    };
    for (const Case& c : {Case{0, {58341u, 2802119098u, 229266666u}}, Case{1, {1103554776u}}}) {
        m_Generator.Seed(c.Seed);
        for (uint32_t value : c.Values)
            EXPECT_EQ(m_Generator.Random(), value) << c.Seed;
    }
    // Fractions are the low 16 bits over 65536; a pick from 0 is 0.
    m_Generator.Seed(0);
    EXPECT_EQ(m_Generator.Fraction(), float(58341u & 0xFFFFu) / 65536.0f);
    EXPECT_EQ(m_Generator.Pick(0), 0u);
}

// The fit test services a network game's link once for every placed box it tests against, and
// stops at once when what the link heard aborted the build.
RandomLandGeneratorService* gPumpedGenerator = nullptr;
int gPumps = 0;

TEST_F(PlacementEngine, TheFitTestServicesTheNetworkLinkAndStopsWhenItAborts)
{
    ZefPtr<ZNTemplate> block = MakeTemplate("Block", 2.0f, true);
    ZefPtr<ZNTemplateSet> set = MakeSet({block.Get()});
    PlacementList placements;
    OpenConnectorLists lists;
    m_Generator.GrowPieces(&placements, &lists, set.Get(), 0, {0, 0, 0}, {0, 0, 0}, "A");
    ASSERT_EQ(placements.size(), 1u);
    gPumpedGenerator = &m_Generator;
    gPumps = 0;
    ZNSetNetworkPump([](uint32_t) { ++gPumps; });
    EXPECT_FALSE(m_Generator.CanPlace(block.Get(), {0, 0, 0}, {0, 0, 0}, nullptr)) << "it overlaps";
    EXPECT_EQ(gPumps, 1);
    ZNSetNetworkPump([](uint32_t) {
        ++gPumps;
        gPumpedGenerator->SetAbort(true);
    });
    EXPECT_TRUE(m_Generator.CanPlace(block.Get(), {0, 0, 0}, {0, 0, 0}, nullptr)) << "aborted: the scan stops";
    EXPECT_EQ(gPumps, 2);
    ZNSetNetworkPump(nullptr);
    m_Generator.SetAbort(false);
}

TEST_F(PlacementEngine, OriginsKeepFifteenUnitsInsideTheWorld)
{
    // At the landscape scale 10 the world's edge lies 150 generator units from the middle.
    ZefPtr<ZNTemplate> piece = MakeTemplate("Piece", 0.0f, true);
    struct Case
    {
        XVector3 Position;
        bool Fits;
    };
    const Case cases[] = {
        {{135.0f, 0.0f, 0.0f}, true},   {{135.1f, 0.0f, 0.0f}, false}, {{-135.0f, 0.0f, 0.0f}, true},
        {{-135.1f, 0.0f, 0.0f}, false}, {{0.0f, 0.0f, 135.0f}, true},  {{0.0f, 0.0f, -135.1f}, false},
        {{0.0f, 1e9f, 0.0f}, true},     {{NAN, 0.0f, 0.0f}, false},    {{0.0f, INFINITY, 0.0f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Generator.CanPlace(piece.Get(), c.Position, {0, 0, 0}, nullptr), c.Fits)
            << c.Position.x << " " << c.Position.y << " " << c.Position.z;
}

TEST_F(PlacementEngine, BoxesThatTouchOverlapAndOnlyTheIgnoredOwnerIsPassed)
{
    ZefPtr<ZNTemplate> block = MakeTemplate("Block", 2.0f, true);
    ZefPtr<ZNTemplateSet> set = MakeSet({block.Get()});
    PlacementList placements;
    OpenConnectorLists lists;
    m_Generator.GrowPieces(&placements, &lists, set.Get(), 0, {0, 0, 0}, {0, 0, 0}, "A");
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0]->GetName(), "A");
    const float touching = placements[0]->GetBoxes()[0]->Half[0] * 2.0f;
    EXPECT_FALSE(m_Generator.CanPlace(block.Get(), {touching, 0, 0}, {0, 0, 0}, nullptr));
    EXPECT_TRUE(m_Generator.CanPlace(block.Get(), {touching + 0.01f, 0, 0}, {0, 0, 0}, nullptr));
    EXPECT_TRUE(m_Generator.CanPlace(block.Get(), {0, 0, 0}, {0, 0, 0}, placements[0].get()));
    // Turned by 45 degrees its corner reaches further.
    EXPECT_FALSE(m_Generator.CanPlace(block.Get(), {touching + 0.5f, 0, 0}, {0, 0.7853982f, 0}, nullptr));
    // With nothing placed the same root grows again only while it fits.
    m_Generator.GrowPieces(&placements, &lists, set.Get(), 0, {0, 0, 0}, {0, 0, 0}, "B");
    EXPECT_EQ(placements.size(), 1u);
}

TEST_F(PlacementEngine, GrowthAttachesMatchingPiecesAtOpenPlugsOnePerRound)
{
    // A hub with four plugs of kind "ARMS" and an arm whose socket sits on its own west side;
    // an arm with an open "ARMS" plug as its socket never attaches.
    ZefPtr<ZNTemplate> hub = MakeTemplate("Hub", 2.0f, true,
                                          {{kOpen | Kind("ARMS"), {2.5f, 0, 0}, 0.0f},
                                           {kOpen | Kind("ARMS"), {0, 0, 2.5f}, -1.5707964f},
                                           {kOpen | Kind("ARMS"), {-2.5f, 0, 0}, 3.1415927f},
                                           {kOpen | Kind("ARMS"), {0, 0, -2.5f}, 1.5707964f}});
    ZefPtr<ZNTemplate> arm = MakeTemplate("Arm", 2.0f, false, {{Kind("ARMS"), {-2.5f, 0, 0}, 0.0f}});
    ZefPtr<ZNTemplate> plug = MakeTemplate("Plug", 0.5f, false, {{kOpen | Kind("ARMS"), {0, 0, 0}, 0.0f}});
    ZefPtr<ZNTemplateSet> set = MakeSet({hub.Get(), arm.Get(), plug.Get()});
    for (uint32_t rounds : {0u, 1u, 3u, 10u}) {
        m_Generator.ResetPlacements();
        m_Generator.Seed(rounds);
        PlacementList placements;
        OpenConnectorLists lists;
        m_Generator.GrowPieces(&placements, &lists, set.Get(), rounds, {0, 0, 0}, {0, 0, 0}, "1");
        // Four arms fit round the hub; a round attaches at most one.
        ASSERT_EQ(placements.size(), 1u + std::min(rounds, 4u)) << rounds;
        EXPECT_EQ(placements[0]->GetTemplate(), hub.Get());
        EXPECT_EQ(placements[0]->IsLeaf(), rounds == 0);
        for (size_t i = 1; i < placements.size(); ++i) {
            const TemplatePlacement& p = *placements[i];
            EXPECT_EQ(p.GetTemplate(), arm.Get());
            // Each arm stands 5 units from the hub, its socket on the hub's plug.
            const XVector3 at = p.GetPosition();
            EXPECT_NEAR(std::sqrt(at.x * at.x + at.z * at.z), 5.0f, 1e-4f) << rounds;
            EXPECT_NEAR(at.y, 0.0f, 1e-5f);
        }
        EXPECT_EQ(m_Generator.GetBoxLists().Boxes.size(), placements.size());
        // Every arm used one plug and brought its socket.
        EXPECT_EQ(lists.Connectors.size(), 4u);
    }
}

TEST_F(PlacementEngine, PruningRemovesDeadEndsOnceAndTheirConnectors)
{
    // Stems grow from a root; a stem with an open "BRND" plug and nothing on it is a dead end.
    ZefPtr<ZNTemplate> root = MakeTemplate("Root", 1.0f, true, {{kOpen | Kind("STEM"), {1.5f, 0, 0}, 0.0f}});
    ZefPtr<ZNTemplate> stem = MakeTemplate("Stem", 1.0f, false,
                                           {{Kind("STEM"), {-1.5f, 0, 0}, 0.0f},
                                            {kOpen | Kind("BRND"), {1.5f, 0, 0}, 0.0f},
                                            {kOpen | Kind("LUMP"), {0, 1, 0}, 0.0f}});
    ZefPtr<ZNTemplateSet> set = MakeSet({root.Get(), stem.Get()});
    PlacementList placements;
    OpenConnectorLists lists;
    m_Generator.GrowPieces(&placements, &lists, set.Get(), 5, {0, 0, 0}, {0, 0, 0}, "1");
    ASSERT_EQ(placements.size(), 2u);
    EXPECT_EQ(lists.Connectors.size(), 3u); // the stem's socket, "BRND" and "LUMP"
    m_Generator.PruneUnattached(&placements, &lists, Kind("LEAF"));
    EXPECT_EQ(placements.size(), 2u);
    m_Generator.PruneUnattached(&placements, &lists, Kind("BRND"));
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0]->GetTemplate(), root.Get());
    EXPECT_TRUE(lists.Connectors.empty());
    EXPECT_EQ(m_Generator.GetBoxLists().Boxes.size(), 1u);
    // The root's leaf flag stays cleared: a second pruning keeps it.
    m_Generator.PruneUnattached(&placements, &lists, Kind("STEM"));
    EXPECT_EQ(placements.size(), 1u);
}

TEST_F(PlacementEngine, ASinglePieceRaisesItsHillOnlyWhenItFits)
{
    ZefPtr<ZNTemplate> block = MakeTemplate("Block", 2.0f, false);
    PlacementList placements;
    OpenConnectorLists lists;
    EXPECT_TRUE(m_Generator.PlacePieceAt(&placements, &lists, block.Get(), {0, 3, 0}, {0, 0, 0}, 0, 0, 300, 0, 0));
    const float middle = m_Heightmap->GetHeight(50, 50);
    EXPECT_GT(middle, 0.0f);
    EXPECT_FALSE(m_Generator.PlacePieceAt(&placements, &lists, block.Get(), {1, 3, 0}, {0, 0, 0}, 0, 0, 900, 0, 0));
    EXPECT_EQ(placements.size(), 1u);
    EXPECT_EQ(m_Heightmap->GetHeight(50, 50), middle);
    EXPECT_EQ(m_Heightmap->GetHeight(65, 50), 0.0f); // 300 units reach ten cells at most
}

TEST_F(PlacementEngine, ShufflesDrawOneValuePerItem)
{
    std::vector<int> items = {0, 1, 2, 3, 4, 5, 6, 7};
    m_Generator.Seed(5);
    m_Generator.Shuffle(&items);
    RandomLandGeneratorService other;
    other.Seed(5);
    for (int i = 0; i < 8; ++i)
        (void)other.Random();
    EXPECT_EQ(m_Generator.Random(), other.Random());
    std::vector<int> sorted = items;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

} // namespace
