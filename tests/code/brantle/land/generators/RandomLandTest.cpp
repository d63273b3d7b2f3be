// The random landscapes (castles and islands): the same seed gives the same land bit for bit, other seeds other lands;
// every land stays within the landscape's limits and builds without a refused frame; broken data
// gives one error line and the empty land; and a level without a file builds a random land
// through the landscape's import.
#include "tests/code/brantle/land/generators/GeneratorTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/LandMessages.h"
#include "code/brantle/land/generators/ArabianRandomLandGeneratorService.h"
#include "code/brantle/land/generators/CamelotRandomLandGeneratorService.h"
#include "code/brantle/land/generators/PieceSetFile.h"
#include "code/brantle/land/generators/PrehistoricRandomLandGeneratorService.h"
#include "code/brantle/land/generators/RandomLandGenerators.h"
#include "code/brantle/land/generators/WildWestRandomLandGeneratorService.h"
#include "engine/runtime/math/ZefRandom.h"

#include <set>
#include <string>

namespace {

// Drives the landscape generators along two routes and checks what comes out. Generate asks for a
// land by theme name and seed and hands back its root. Other tests put a theme's generator on the
// stack, give it piece sets and a seed, and run GenerateCurrentLandscape, which takes no argument
// and works on the current generator. Tests on the second route that need the root call
// FinaliseCurrentLandscape first. The current generator, the installed generators and the data
// values are shared by the whole program, so the tests pair their steps with FinishRandomLand or
// SetLandGenerators(nullptr).
class RandomLand : public GeneratorFixture
{
protected:
    ZefPtr<LandFrameStore> Generate(uint32_t seed, const char* theme = "CAMELOT")
    {
        // A generation that fails arrives here as a null root, so callers test the returned
        // pointer itself to learn whether there is a land.
        ZefPtr<LandFrameStore> root;
        root.Attach(GenerateThemeLand(theme, seed));
        return root;
    }
    // Works only between InstallRandomLandGenerators and SetLandGenerators(nullptr), since it goes
    // through the installed generators. Call it before FinishRandomLand, while the generated
    // heightmap is still there to be read along with the frames.
    uint64_t Digest(const LandFrameStore* root)
    {
        const float* heights = nullptr;
        const uint8_t* blend = nullptr;
        (void)GetLandGenerators()->GetGeneratedHeightmap(&heights, &blend);
        return DigestGeneratedLand(root, heights);
    }
};

// Pinned digests: a change of one is a change of every random land of that theme and seed.
struct ThemeCase
{
    const char* Theme;
    // The digest expected for seed 12345, the one seed the first test uses; another seed there
    // needs new values here.
    uint64_t Digest;
};
// Three tests walk this table, so a theme added here is also run through the eight seeds of the
// uniqueness test and the eight of the limits test.
const ThemeCase kThemeCases[] = {{"CAMELOT", 0xa768ad2e9d310ad2ull},
                                 {"PREHISTORIC", 0x340800524f5be3a2ull},
                                 {"ARABIAN", 0xd366cc42fde55e52ull},
                                 {"WILDWEST", 0x6c219ddaed989e0bull},
                                 {"BUILDING", 0x535fc514fdfc0035ull}};

// Two comparisons tell two kinds of failure apart. If the second digest differs from the first, a
// generation depends on something besides its seed; if both agree but differ from the pinned
// value, the land itself has changed.
TEST_F(RandomLand, TheSameSeedGivesTheSameLandBitForBit)
{
    InstallRandomLandGenerators();
    for (const ThemeCase& c : kThemeCases) {
        SCOPED_TRACE(c.Theme);
        ZefPtr<LandFrameStore> first = Generate(12345, c.Theme);
        ASSERT_TRUE(first);
        EXPECT_GE(first->GetChildCount(), 10u);
        const uint64_t digest = Digest(first.Get());
        // The first generation is ended before the second begins, so the second has to reach the
        // same digest from a fresh start.
        FinishRandomLand();
        ZefPtr<LandFrameStore> second = Generate(12345, c.Theme);
        EXPECT_EQ(Digest(second.Get()), digest);
        EXPECT_EQ(digest, c.Digest);
        FinishRandomLand();
    }
    SetLandGenerators(nullptr);
}

TEST_F(RandomLand, OtherSeedsGiveOtherLands)
{
    InstallRandomLandGenerators();
    for (const ThemeCase& c : kThemeCases) {
        SCOPED_TRACE(c.Theme);
        // Equal digests fall together in a set, so eight entries after eight seeds mean that no
        // two lands were alike.
        std::set<uint64_t> digests;
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            ZefPtr<LandFrameStore> root = Generate(seed, c.Theme);
            ASSERT_TRUE(root) << seed;
            digests.insert(Digest(root.Get()));
        }
        EXPECT_EQ(digests.size(), 8u);
    }
    SetLandGenerators(nullptr);
}

TEST_F(RandomLand, EveryLandStaysWithinTheLandscapesLimits)
{
    // The seeds take in small numbers as well as the largest values of 16 bits, of a signed 32 bit
    // number and of an unsigned one, where seed arithmetic could wrap.
    for (const ThemeCase& c : kThemeCases)
        for (uint32_t seed : {1u, 2u, 3u, 77u, 1000u, 65535u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            SCOPED_TRACE(std::string(c.Theme) + " " + std::to_string(seed));
            ZefPtr<LandFrameStore> root = Generate(seed, c.Theme);
            ASSERT_TRUE(root);
            for (int32_t i = 0; i < kHeightmapSamples; ++i) {
                const float h = GetCurrentLandscapeGenerator()->GetSavedHeights()[i];
                // Written as a comparison that must hold, so a height that is not a number fails
                // too. The assertion ends the test at the first bad sample instead of reporting
                // thousands.
                ASSERT_TRUE(h >= 0.0f && h <= 1.0f) << i;
            }
            // The land of the round before is cleared first, so the frames counted and measured
            // below belong to this theme and seed.
            m_Land->ClearLand();
            Build(root.Get());
            EXPECT_EQ(GetLandRefusalCount(), 0u);
            // 65535 is the largest number 16 bits can hold.
            EXPECT_LE(GetLandscapeState().NextBaseVoxelId, 65535u);
            ASSERT_GT(GetLandFrameCount(), 5u);
            for (uint32_t f = 0; f < GetLandFrameCount(); ++f) {
                XVector3 low, high;
                Frame(f)->GetWorldBounds(&low, &high);
                // The land is 3000 units wide and centred on the origin, so no frame may reach
                // past 1500 on either side in x or z.
                EXPECT_TRUE(low.x >= -1500.0f && high.x <= 1500.0f && low.z >= -1500.0f && high.z <= 1500.0f) << f;
                EXPECT_TRUE(low.y >= -200.0f && high.y <= 300.0f) << f;
            }
            FinishRandomLand();
        }
}

TEST_F(RandomLand, BrokenDataGivesTheEmptyLand)
{
    struct Case
    {
        const char* What;
        const char* Theme;
        uint32_t Castles, Minimum, Maximum;
        // Null means the real piece set folder, so only the case about missing sets points
        // elsewhere.
        const char* Folder;
    };
    // Each row breaks one thing and keeps the rest usable. The third shows that a minimum equal to
    // the maximum, 5 and 5, is already refused: the minimum must be the smaller.
    const Case cases[] = {
        {"a theme without a generator", "PIRATE", 3, 2, 5, nullptr},
        {"no piece sets", "CAMELOT", 3, 2, 5, "/nonexistent/"},
        {"sizes in the wrong order", "CAMELOT", 3, 5, 5, nullptr},
        {"too many castles", "CAMELOT", 256, 2, 5, nullptr},
        {"rooms past counting", "CAMELOT", 3, 2, 0xFFFFFFFFu, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Every value and the folder are set afresh in each round, so no case fails because of
        // what the one before it left behind.
        SetUint("Camelot.NumCastles", c.Castles);
        SetUint("Camelot.CastleSize.Min", c.Minimum);
        SetUint("Camelot.CastleSize.Max", c.Maximum);
        SetPieceSetFolder(c.Folder != nullptr ? c.Folder : ZEF_DATA_DIR "/Maps/Sets/");
        EXPECT_FALSE(Generate(77, c.Theme));
        const float* heights = nullptr;
        // The generators are installed only to ask for the heightmap: after a failed generation
        // that must be refused as well, not just the root.
        InstallRandomLandGenerators();
        EXPECT_FALSE(GetLandGenerators()->GetGeneratedHeightmap(&heights, nullptr));
        SetLandGenerators(nullptr);
        FinishRandomLand();
    }
}

TEST_F(RandomLand, WallAndButtressSetsLackingAKindGiveTheEmptyLand)
{
    ZefPtr<ZNTemplate> straight = MakeTemplate("Straight", 0.5f, false);
    ZefPtr<ZNTemplate> curve = MakeTemplate("Curve", 0.5f, false);
    ZefPtr<ZNTemplate> simple = MakeTemplate("Simple", 0.5f, false);
    ZefPtr<ZNTemplate> keep = MakeTemplate("Keep", 0.5f, true);
    struct Case
    {
        const char* What;
        ZefPtr<ZNTemplateSet> Walls, Buttresses;
        bool Fails;
    };
    // The last row uses the same templates with no kind left out and must succeed, which shows
    // that the other rows fail for the missing kind and not for the made-up pieces.
    const Case cases[] = {
        {"no curve", MakeSet({straight.Get()}), MakeSet({simple.Get(), keep.Get()}), true},
        {"no straight", MakeSet({curve.Get()}), MakeSet({simple.Get(), keep.Get()}), true},
        {"no other buttress", MakeSet({curve.Get(), straight.Get()}), MakeSet({simple.Get()}), true},
        {"every kind", MakeSet({curve.Get(), straight.Get()}), MakeSet({simple.Get(), keep.Get()}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        CamelotRandomLandGeneratorService generator;
        generator.Seed(3);
        // Hands the sets over directly in place of LoadPieceSets, so no piece set files are
        // involved.
        generator.UsePieceSets(c.Walls.Get(), c.Buttresses.Get(), MakeSet({keep.Get()}).Get(),
                               MakeSet({simple.Get()}).Get());
        GenerateCurrentLandscape();
        FinaliseCurrentLandscape();
        EXPECT_EQ(generator.HasFailed(), c.Fails);
        EXPECT_EQ(generator.GetGeneratorRoot() == nullptr, c.Fails);
    }
}

TEST_F(RandomLand, WithoutCastlesThereAreNoWallsFortsOrDetails)
{
    // Zero castles is a valid setting, unlike the 256 refused above, and has to be in place before
    // the generation runs.
    SetUint("Camelot.NumCastles", 0);
    CamelotRandomLandGeneratorService generator;
    ASSERT_TRUE(generator.LoadPieceSets());
    generator.Seed(9);
    GenerateCurrentLandscape();
    EXPECT_FALSE(generator.HasFailed());
    EXPECT_TRUE(generator.GetCastlePieces().empty());
    EXPECT_TRUE(generator.GetOuterPieces().empty());
    // Ten cells a side have eleven corners, hence the loops up to and including 10.
    for (int32_t i = 0; i <= 10; ++i)
        for (int32_t j = 0; j <= 10; ++j)
            EXPECT_EQ(generator.GetCornerHeight(i, j), 0.0f);
    FinaliseCurrentLandscape();
    // A land without castles still has a root, only an empty one; a null root would mean failure.
    ASSERT_NE(generator.GetGeneratorRoot(), nullptr);
    EXPECT_EQ(generator.GetGeneratorRoot()->GetChildCount(), 0u);
}

TEST_F(RandomLand, CastlesAreWalledWhereTheyFaceLowerCellsAndSubdivisionStaysInRange)
{
    CamelotRandomLandGeneratorService generator;
    ASSERT_TRUE(generator.LoadPieceSets());
    generator.Seed(21);
    // The stages are called one by one in place of GenerateCurrentLandscape, so that the grid can
    // be checked between them. The corner heights are read before the castles are laid out.
    generator.InitGrid();
    generator.InitCornerHeights();
    for (int32_t i = 0; i <= 10; ++i)
        for (int32_t j = 0; j <= 10; ++j) {
            const float h = generator.GetCornerHeight(i, j);
            EXPECT_TRUE(h >= 0.3f && h <= 1.0f) << i << "," << j;
        }
    generator.LayOutCastles(3, 2, 5);
    // Rooms keep two cells from every edge.
    for (int32_t i = 0; i < 10; ++i)
        for (int32_t j = 0; j < 10; ++j)
            if (i < 2 || j < 2 || i >= 8 || j >= 8) {
                // This leaves cells 2 to 7 each way for rooms, a square of six by six.
                EXPECT_EQ(generator.GetCell(i, j), 0) << i << "," << j;
            }
    // Cells just outside the grid read as empty, so a look at a neighbour past the edge finds no
    // castle there.
    EXPECT_EQ(generator.GetCell(-1, 5), 0);
    EXPECT_EQ(generator.GetCell(10, 5), 0);
    generator.PlaceWalls();
    ASSERT_FALSE(generator.GetCastlePieces().empty());
    // Every wall end is marked for a buttress.
    uint32_t flags = 0;
    for (int32_t i = 0; i <= 10; ++i)
        for (int32_t j = 0; j <= 10; ++j)
            flags += generator.GetCornerFlag(i, j) ? 1 : 0;
    EXPECT_GE(flags, 4u);
    EXPECT_FALSE(generator.GetFortPoints().empty());
}

TEST_F(RandomLand, IslandsKeepNoDeadEndsAndGrowAroundTheirVolcano)
{
    uint32_t volcanoes = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        PrehistoricRandomLandGeneratorService generator;
        ASSERT_TRUE(generator.LoadPieceSets());
        generator.Seed(seed);
        GenerateCurrentLandscape();
        ASSERT_FALSE(generator.HasFailed());
        const PlacementList& placements = generator.GetPlacements();
        ASSERT_FALSE(placements.empty());
        for (const std::unique_ptr<TemplatePlacement>& p : placements) {
            const ZNTemplate* t = p->GetTemplate();
            bool branchEnd = false;
            // A piece counts as a branch end if even one connector matches. The comparison is with
            // the whole flag value, 0xC44E5242, top bit included, so a connector without that bit
            // does not count.
            for (uint32_t c = 0; c < t->m_Connectors.GetCount(); ++c)
                branchEnd |= t->m_Connectors[c]->m_Flags == 0x80000000u + 0x444E5242u; // open "BRND"
            EXPECT_FALSE(branchEnd && p->IsLeaf()) << p->GetTemplateNumber();
        }
        if (generator.HasVolcano()) {
            ++volcanoes;
            // The volcano has to be the very first placement, the one the rest of the island is
            // grown from.
            EXPECT_STREQ(placements[0]->GetTemplate()->GetOutline()->m_Name.c_str(), "Volcano");
        }
        EXPECT_FALSE(generator.GetHillPoints().empty());
    }
    // About one land in two has a volcano.
    EXPECT_GT(volcanoes, 2u);
    // The bounds allow 3 to 9 volcanoes in twelve lands. The seeds are fixed, so the count repeats
    // from run to run and moves only when the generation changes.
    EXPECT_LT(volcanoes, 10u);
}

TEST_F(RandomLand, ACityGrowsFromItsPalaceAlongItsSpokes)
{
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        ArabianRandomLandGeneratorService generator;
        ASSERT_TRUE(generator.LoadPieceSets());
        generator.Seed(seed);
        GenerateCurrentLandscape();
        ASSERT_FALSE(generator.HasFailed());
        const PlacementList& placements = generator.GetPlacements();
        ASSERT_GT(generator.GetCoreCount(), 1u);
        ASSERT_GT(placements.size(), generator.GetCoreCount());
        // The order of the list carries meaning: with a core count of 5, entry 0 is the palace,
        // entries 1 to 4 are streets, and everything from 5 on is neither.
        for (size_t i = 0; i < placements.size(); ++i) {
            const std::string name = placements[i]->GetTemplate()->GetOutline()->m_Name.c_str();
            if (i == 0)
                EXPECT_EQ(name, "Palace");
            else if (i < generator.GetCoreCount())
                EXPECT_EQ(name, "Street");
            else
                EXPECT_TRUE(name != "Palace" && name != "Street") << name;
        }
        // The palace stands on the highest ground: a hill of 700 units under it.
        EXPECT_GT(m_Heightmap->GetHeight(50, 50), 0.5f);
    }
}

TEST_F(RandomLand, TownStreetsComeFirstAndPropsGrowOnlyOnTheLargeLand)
{
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        WildWestRandomLandGeneratorService generator;
        ASSERT_TRUE(generator.LoadPieceSets());
        generator.Seed(seed);
        GenerateCurrentLandscape();
        ASSERT_FALSE(generator.HasFailed());
        const PlacementList& town = generator.GetTown();
        ASSERT_GE(town.size(), generator.GetStreetCount());
        ASSERT_GT(generator.GetStreetCount(), 0u);
        for (size_t i = 0; i < town.size(); ++i) {
            const std::string name = town[i]->GetTemplate()->GetOutline()->m_Name.c_str();
            const bool street = name == "Main Street" || name == "Street" || name == "Crossing";
            // Checks both directions at once: no street may come after the street count and
            // nothing else before it.
            EXPECT_EQ(street, i < generator.GetStreetCount()) << name;
        }
        EXPECT_FALSE(generator.GetLand().empty());
        // A town without rocks passes, since the loop then has nothing to check; the land list
        // above must not be empty.
        for (const std::unique_ptr<TemplatePlacement>& p : generator.GetRocks()) {
            const std::string name = p->GetTemplate()->GetOutline()->m_Name.c_str();
            EXPECT_TRUE(name == "Boulder" || name == "Rock") << name;
        }
    }
}

TEST_F(RandomLand, AGridScatterOfOnePointCentresIt)
{
    std::vector<XVector3> one = {{37.0f, 5.0f, -12.0f}};
    // A single point is its own middle, so x and z become zero while the height y stays as it was.
    RandomLandGeneratorService::CentreScatter(&one);
    EXPECT_EQ(one[0].x, 0.0f);
    EXPECT_EQ(one[0].y, 5.0f);
    EXPECT_EQ(one[0].z, 0.0f);
    // The middle is that of the extent, not the average. x runs from 0 to 30, so 15 is taken off
    // and the first point lands at -15; z runs from 0 to 50, so 25 is taken off and 10 becomes
    // -15. Averaging would take off 20 in z.
    std::vector<XVector3> three = {{0, 0, 0}, {30, 0, 10}, {10, 0, 50}};
    RandomLandGeneratorService::CentreScatter(&three);
    EXPECT_EQ(three[0].x, -15.0f);
    EXPECT_EQ(three[1].z, -15.0f);
    EXPECT_EQ(three[2].z, 25.0f);
}

TEST_F(RandomLand, ALevelWithoutAFileBuildsTheThemesRandomLand)
{
    InstallRandomLandGenerators();
    ASSERT_EQ(ZNSetDataString("Land.Theme", "Camelot"), S_OK);
    for (const char* path : {"", "Maps/RANDOMCAMELOT.xan", "Maps/RANDOMPREHISTORIC.xan", "Maps/RANDOMARABIAN.xan",
                             "Maps/RANDOMWILDWEST.xan", "Maps/RANDOMBUILDING.xan"}) {
        SCOPED_TRACE(path);
        // An import is given no seed, so the logic random numbers are reset to make each path
        // start from the same state.
        ZefLogicRandomSeed(5);
        m_Land->ClearLand();
        // The count is taken before the message, so the check below demands exactly one finished
        // load for each import.
        const int completed = m_LoadCompleted;
        SendText(gMsgLandImport, path);
        EXPECT_EQ(m_LoadCompleted, completed + 1);
        EXPECT_GT(GetLandFrameCount(), 5u);
        // The import has let its generator go by now, so the heights are read from the heightmap
        // entity instead.
        EXPECT_EQ(GetCurrentLandscapeGenerator(), nullptr);
        ASSERT_NE(GetHeightmapLogicEntity(), nullptr);
        // Flat ground would leave this at zero and fail the check below, which asks for a real
        // rise somewhere on the land.
        float highest = 0.0f;
        for (uint32_t j = 0; j < 100; ++j)
            for (uint32_t i = 0; i < 100; ++i)
                highest = std::max(highest, GetHeightmapLogicEntity()->GetHeight(i, j));
        EXPECT_GT(highest, 0.25f);
    }
    SetLandGenerators(nullptr);
}

} // namespace
