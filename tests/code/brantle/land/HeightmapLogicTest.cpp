// The heightmap terrain's logic: the skirt ring an import leaves, point, sphere and trajectory
// tests over an empty and a raised grid, craters (halving, below the floor, the new shape they
// announce), hills tapering at the grid's edge, the relight budget, and ".hmp" files written by
// numpy, with broken ones refused.
#include "tests/code/brantle/land/ExplosionTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/HeightmapFile.h"
#include "code/brantle/land/HeightmapGraphicEntity.h"
#include "code/brantle/land/HeightmapPresentation.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandHeightmapCollision.h"
#include "code/brantle/land/LandMessages.h"
#include "tests/support/RequireTool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t HeightmapLogicW = kHeightmapColumns;

class HeightmapLogic : public ExplosionFixture
{
protected:
    HeightmapLogic() : m_Map(AddHeightmap()) {}

    // Every sample at the same height, blend values 0.
    void Plateau(float height)
    {
        const std::vector<float> heights(kHeightmapSamples, height);
        const std::vector<uint8_t> blend(kHeightmapSamples, 0);
        m_Map->ImportHeights(heights.data(), blend.data());
    }
    static XVector3 Normalised(uint32_t i, uint32_t j, float fx, float fz, float y)
    {
        return {(float(i) + fx) / float(HeightmapLogicW - 1), y, (float(j) + fz) / float(HeightmapLogicW - 1)};
    }

    HeightmapLogicEntity* m_Map;
};

TEST_F(HeightmapLogic, AnEmptyGridHoldsNoTerrainExceptTheEditorsFloor)
{
    m_Map->ClearHeights();
    EXPECT_FALSE(m_Map->TouchesSphere({0, -20, 0}, 50.0f));
    EXPECT_FALSE(m_Map->IsPointBelowSurface({0.5f, -0.01f, 0.5f}));
    TrajectorySweep({0, 60, 0}, {0, -1, 0}, {0, 0, 0}, 200, true, 0, 0);
    EXPECT_EQ(GetLandCollisionQuery().HitStep, 201u);

    GetLandscapeState().EditorEmptyLand = true;
    EXPECT_TRUE(m_Map->IsPointBelowSurface({0.5f, -0.01f, 0.5f}));
    EXPECT_FALSE(m_Map->IsPointBelowSurface({0.5f, 0.0f, 0.5f}));
    GetLandscapeState().EditorEmptyLand = false;
}

TEST_F(HeightmapLogic, AnImportLeavesARingOfSkirtAroundRaisedLand)
{
    std::vector<float> heights(kHeightmapSamples, 0.0f);
    heights[50 + 50 * HeightmapLogicW] = 0.5f;
    m_Map->ImportHeights(heights.data(), nullptr);
    for (int di = -2; di <= 2; ++di)
        for (int dj = -2; dj <= 2; ++dj) {
            const float expected = di == 0 && dj == 0                       ? 0.5f
                                   : std::abs(di) <= 1 && std::abs(dj) <= 1 ? kHeightmapSkirtHeight
                                                                            : 0.0f;
            EXPECT_EQ(m_Map->GetHeight(uint32_t(50 + di), uint32_t(50 + dj)), expected) << di << "," << dj;
        }
    // A ring sample is terrain 0.0096 units above the floor, not a hole; beyond it there is none.
    EXPECT_TRUE(m_Map->IsPointBelowSurface(Normalised(51, 51, 0.01f, 0.01f, 0.00001f)));
    EXPECT_FALSE(m_Map->IsPointBelowSurface(Normalised(52, 52, 0.5f, 0.5f, -0.00001f)));
    EXPECT_NEAR(m_Map->GetCellPosition(51, 51).y - kHeightmapMinimum.y, 0.0096f, 1e-6f);
    EXPECT_TRUE(m_Map->IsMarkedChanged(0, 0));
    EXPECT_EQ(m_Map->GetCellMaximum(50, 50), 0.5f);
    EXPECT_EQ(m_Map->GetCellMinimum(50, 50), kHeightmapSkirtHeight);
}

TEST_F(HeightmapLogic, PointsOutsideTheGridFindNothing)
{
    Plateau(0.5f);
    EXPECT_TRUE(m_Map->IsPointBelowSurface({0.25f, 0.25f, 0.25f}));
    for (const XVector3& p :
         {XVector3{-0.001f, 0.25f, 0.25f}, XVector3{0.25f, 0.25f, -0.001f}, XVector3{1.0f, 0.25f, 0.25f},
          XVector3{0.25f, 0.25f, 1.0f}, XVector3{NAN, 0.25f, 0.25f}, XVector3{0.25f, NAN, 0.25f}})
        EXPECT_FALSE(m_Map->IsPointBelowSurface(p)) << p.x << "," << p.y << "," << p.z;
}

TEST_F(HeightmapLogic, SweepsHitFromInsideAndKeepABetterHit)
{
    Plateau(0.5f); // world y = 22
    // Starting under the surface: the first sample hits, at time 0.
    TrajectorySweep({10, 0, 10}, {1, 0, 0}, {0, 0, 0}, 100, true, 0, 0);
    EXPECT_EQ(GetLandCollisionQuery().HitStep, 0u);
    EXPECT_EQ(GetLandCollisionQuery().HitFrame, kHeightmapFrameIndex);

    // Falling onto the plateau from 38 units above it: the refined hit lies just above it.
    TrajectorySweep({10, 60, 10}, {0, -1, 0}, {0, 0, 0}, 100, true, 0, 0);
    LandCollisionQuery& q = GetLandCollisionQuery();
    ASSERT_LT(q.HitStep, 101u);
    EXPECT_NEAR(q.HitPoint.y, 22.0f, 0.5f);
    EXPECT_GE(q.HitPoint.y, 22.0f);
    m_Map->ComputeNormal();
    EXPECT_TRUE(q.NormalValid);
    EXPECT_NEAR(q.ContactNormal.y, 1.0f, 1e-6f);

    // A later hit than the best so far still answers true but leaves the record.
    q.HitStep = 3;
    q.StepHorizon = 100;
    const XVector3 before = q.HitPoint;
    EXPECT_TRUE(m_Map->SweepTrajectory());
    EXPECT_EQ(q.HitStep, 3u);
    EXPECT_EQ(q.HitPoint, before);

    // A path still inside the box at its end is sampled at the end itself: 30 units down to
    // 0.1 above the plateau misses, to 0.1 below it hits at the last sample.
    TrajectorySweep({10, 52.1f, 10}, {0, -1, 0}, {0, 0, 0}, 30, false, 0, 0);
    EXPECT_EQ(GetLandCollisionQuery().HitStep, 31u);
    TrajectorySweep({10, 51.9f, 10}, {0, -1, 0}, {0, 0, 0}, 30, false, 0, 0);
    EXPECT_LE(GetLandCollisionQuery().HitStep, 30u);
}

// A path straight down (or up) keeps to one cell and skips the looks above the cell's highest
// corner. It finds exactly what a path leaning by a sideways speed too small to move it finds,
// which looks at every sample: the same hit, contact and normal, over a rough grid, on and off it.
TEST_F(HeightmapLogic, AnUprightSweepFindsWhatALookAtEverySampleFinds)
{
    std::vector<float> heights(kHeightmapSamples);
    uint32_t seed = 12345;
    for (float& h : heights) {
        seed = seed * 1664525u + 1013904223u;
        h = float(seed >> 8) / float(1u << 24) * 0.6f;
    }
    heights[5] = 0.0f; // a cell with corners at the floor
    heights[6] = 0.0f;
    heights[5 + HeightmapLogicW] = 0.0f;
    heights[6 + HeightmapLogicW] = 0.0f;
    const std::vector<uint8_t> blend(kHeightmapSamples, 0);
    m_Map->ImportHeights(heights.data(), blend.data());
    struct Case
    {
        XVector3 Start;
        float Speed; // down when negative
        uint32_t Steps;
        bool Refine;
    };
    std::vector<Case> cases = {{{-1500.0f + 5.5f * 30.0f, 60.0f, -1500.0f + 0.5f * 30.0f}, -1.0f, 200, true},
                               {{2000.0f, 60.0f, 10.0f}, -1.0f, 200, true},  // off the grid
                               {{10.0f, -5.0f, 10.0f}, 0.5f, 100, true},     // up from below the land
                               {{10.0f, 300.0f, 10.0f}, -0.01f, 100, true}}; // ends above the land
    for (int i = 0; i < 40; ++i)
        cases.push_back({{-1400.0f + float(i) * 71.3f, 40.0f + float(i % 7) * 9.0f, 1300.0f - float(i) * 63.1f},
                         -0.05f - float(i % 5) * 0.6f,
                         400u + uint32_t(i) * 25u,
                         i % 3 != 0});
    int hits = 0;
    for (const Case& c : cases) {
        LandCollisionQuery& q = GetLandCollisionQuery();
        // Every other path falls as a shell does, under a downward pull.
        const XVector3 pull = {0.0f, (&c - cases.data()) % 2 == 0 ? 0.0f : -0.0005f, 0.0f};
        TrajectorySweep(c.Start, {1e-30f, c.Speed, 0.0f}, pull, c.Steps, c.Refine, 0, 0);
        const LandCollisionQuery leaning = q;
        m_Map->ComputeNormal();
        const XVector3 leaningNormal = q.ContactNormal;
        TrajectorySweep(c.Start, {0.0f, c.Speed, 0.0f}, pull, c.Steps, c.Refine, 0, 0);
        const std::string where = "from " + std::to_string(c.Start.x) + ", " + std::to_string(c.Start.y) + ", " +
                                  std::to_string(c.Start.z) + " at " + std::to_string(c.Speed);
        EXPECT_EQ(q.HitStep, leaning.HitStep) << where;
        EXPECT_EQ(q.HitTime, leaning.HitTime) << where;
        if (q.HitStep > c.Steps)
            continue;
        ++hits;
        EXPECT_EQ(q.HitPoint, leaning.HitPoint) << where;
        EXPECT_EQ(q.FreeGridPosition, leaning.FreeGridPosition) << where;
        EXPECT_EQ(q.SolidGridPosition, leaning.SolidGridPosition) << where;
        EXPECT_EQ(q.HitVoxelX, leaning.HitVoxelX) << where;
        EXPECT_EQ(q.HitVoxelZ, leaning.HitVoxelZ) << where;
        m_Map->ComputeNormal();
        EXPECT_EQ(q.ContactNormal, leaningNormal) << where;
    }
    EXPECT_GE(hits, 30) << "most paths meet the land";
}

TEST_F(HeightmapLogic, TwoCratersHalveTheWayDownTwiceAndAnnounceTheNewShape)
{
    Plateau(0.5f);
    m_Sounds.m_Sounds.clear();
    const XVector3 at = m_Map->GetCellPosition(50, 50);
    const float bottom = 0.5f - 20.0f / 96.0f;
    Explode(at, 20.0f);
    const float first = m_Map->GetHeight(50, 50);
    EXPECT_NEAR(first - bottom, (0.5f - bottom) / 2, 1e-6f);
    Explode(at, 20.0f);
    EXPECT_NEAR(m_Map->GetHeight(50, 50) - bottom, (first - bottom) / 2, 1e-6f);
    EXPECT_EQ(m_Map->GetCellMinimum(50, 50), m_Map->GetHeight(50, 50));
    // Only the heightmap changed, yet the land has a new shape and rumbles.
    EXPECT_EQ(DataInt("Land.Changed"), 1);
    ASSERT_EQ(m_NewShapes.size(), 2u);
    EXPECT_EQ(m_NewShapes[0].first, at);
    EXPECT_EQ(m_NewShapes[0].second, 20.0f);
    ASSERT_EQ(m_Sounds.m_Sounds.size(), 2u);
    EXPECT_FALSE(m_Debris.empty());
    // Samples beyond the sphere's reach keep their height.
    EXPECT_EQ(m_Map->GetHeight(60, 50), 0.5f);

    // A crater at the floor digs below it: heights go negative and the cell bounds follow.
    Plateau(0.05f);
    const XVector3 floor = {at.x, kHeightmapMinimum.y, at.z};
    Explode(floor, 20.0f);
    EXPECT_NEAR(m_Map->GetHeight(50, 50), (0.05f - 20.0f / 96.0f) / 2, 1e-6f);
    EXPECT_LT(m_Map->GetCellMinimum(50, 50), 0.0f);

    // Permanent or indestructible land: no crater.
    Plateau(0.5f);
    GetLandscapeState().HeightmapPermanent = true;
    Explode(at, 20.0f);
    EXPECT_EQ(m_Map->GetHeight(50, 50), 0.5f);
    GetLandscapeState().HeightmapPermanent = false;
    (void)ZNSetDataInt("Land.Indestructable", 1);
    Explode(at, 20.0f);
    EXPECT_EQ(m_Map->GetHeight(50, 50), 0.5f);
    (void)ZNSetDataInt("Land.Indestructable", 0);
}

TEST_F(HeightmapLogic, HillsTaperTowardTheGridsEdge)
{
    m_Map->ClearHeights();
    // Radius 151 is five cells; centres at column 97 and column 2, row 50, height 0.5.
    m_Map->AddHill({-1500.0f + 97 * 30 + 1, 22.0f, 1.0f}, 151.0f, 200.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    m_Map->AddHill({-1500.0f + 2 * 30 + 1, 22.0f, 1.0f}, 151.0f, 200.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    // Column 99 is one from 100 (not 99): a fifth of ((25 - 2^2) / 25) x 0.5.
    EXPECT_NEAR(m_Map->GetHeight(99, 50), 0.42f / 5.0f, 1e-6f);
    // Columns 96 to 99 are within five of it: 3 / 5 and 4 / 5 of the hill.
    EXPECT_NEAR(m_Map->GetHeight(97, 50), 0.5f * 3 / 5, 1e-6f);
    EXPECT_NEAR(m_Map->GetHeight(96, 50), 0.48f * 4 / 5, 1e-6f);
    EXPECT_NEAR(m_Map->GetHeight(95, 50), 0.42f, 1e-6f);
    EXPECT_EQ(m_Map->GetHeight(0, 50), 0.0f);
    EXPECT_NEAR(m_Map->GetHeight(1, 50), 0.48f / 5.0f, 1e-6f);
    EXPECT_EQ(m_Map->GetHeight(97, 56), 0.0f);
    // The hill's samples take its blend value.
    auto* drawing = static_cast<HeightmapGraphicEntity*>(GetHeightmapPresentation());
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(drawing->GetBlend(97, 50), 200);
    // Hills never lower land, and a hill of no cells raises nothing.
    m_Map->AddHill({-1500.0f + 97 * 30 + 1, -10.0f, 1.0f}, 151.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(m_Map->GetHeight(97, 50), 0.3f, 1e-6f);
    m_Map->AddHill({0, 60, 0}, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(m_Map->GetHeight(50, 50), 0.0f);
}

// Relights changed samples over the logic ticks at ten samples a tick and colours them by the sun.
class RecordingHeightmapDrawing : public HeightmapPresentation
{
public:
    void SetBounds(const XVector3&, const XVector3&) override {}
    uint32_t BuildMesh(float*, const uint8_t*, float, float, bool) override { return 0; }
    void SetCellHeight(uint32_t, uint32_t, float, float) override {}
    void SetCellBlend(uint32_t, uint32_t, uint8_t) override {}
    void SetCellColour(uint32_t column, uint32_t row, uint8_t tint, uint8_t shade) override
    {
        m_Colours.push_back({column, row, tint, shade});
    }
    uint32_t GetDebrisTexture(uint32_t, uint32_t) override { return kNoHeightmapDebrisTexture; }
    XTextureStage* GetLayerTexture(uint32_t) override { return nullptr; }
    struct Colour
    {
        uint32_t Column, Row;
        uint8_t Tint, Shade;
    };
    std::vector<Colour> m_Colours;
};

TEST_F(HeightmapLogic, RelightingSpendsItsBudgetOnTenSamplesATick)
{
    Plateau(0.5f);
    HeightmapPresentation* real = GetHeightmapPresentation();
    RecordingHeightmapDrawing drawing;
    SetHeightmapPresentation(&drawing);
    m_Map->Relight();
    ASSERT_EQ(drawing.m_Colours.size(), 10u);
    for (uint32_t k = 0; k < 10; ++k) {
        EXPECT_EQ(drawing.m_Colours[k].Column, k);
        // Flat land under a sun straight above, nothing in the way.
        EXPECT_EQ(drawing.m_Colours[k].Tint, 128);
        EXPECT_EQ(drawing.m_Colours[k].Shade, 255);
    }
    EXPECT_FALSE(m_Map->IsMarkedChanged(9, 0));
    EXPECT_TRUE(m_Map->IsMarkedChanged(10, 0));
    EXPECT_EQ(m_Map->GetRelightCursor(), 0u);
    // The last row is never relit; a thousand ticks drain every mark.
    for (int tick = 0; tick < 1000; ++tick)
        m_Map->Relight();
    EXPECT_FALSE(m_Map->IsMarkedChanged(50, 50));
    EXPECT_FALSE(m_Map->IsMarkedChanged(50, 99));
    EXPECT_EQ(drawing.m_Colours.size(), size_t(HeightmapLogicW * (HeightmapLogicW - 1)));
    EXPECT_EQ(m_Map->GetMarkedCount(), 0u);
    SetHeightmapPresentation(real);
}

// With nothing marked a tick steps the cursor over as many empty mark words as its budget, as a
// walk over them would, so that a later mark is relit on the same tick either way.
TEST_F(HeightmapLogic, AnUnchangedTickStepsTheCursorAsTheWalkWouldAndAMarkIsFoundWhereItLies)
{
    Plateau(0.5f);
    HeightmapPresentation* real = GetHeightmapPresentation();
    RecordingHeightmapDrawing drawing;
    SetHeightmapPresentation(&drawing);
    for (int tick = 0; tick < 1000 && m_Map->GetMarkedCount() > 0; ++tick)
        m_Map->Relight();
    ASSERT_EQ(m_Map->GetMarkedCount(), 0u);
    const uint32_t words = uint32_t(kHeightmapMarkWords);
    for (int tick = 0; tick < 7; ++tick) {
        const uint32_t before = m_Map->GetRelightCursor();
        m_Map->Relight();
        EXPECT_EQ(m_Map->GetRelightCursor(), (before + 100) % words) << tick;
    }
    // A sample marked twice counts once. Its word lies some words after the cursor: the empty
    // words before it cost a unit each, so it is relit in the tick that reaches it. (The cursor
    // starts in the first hundred words, so that the sample lies above the last row.)
    struct MarkCase
    {
        uint32_t WordsAhead;
        int TicksToRelight;
    };
    for (const MarkCase& c : {MarkCase{0, 1}, MarkCase{99, 1}, MarkCase{100, 2}, MarkCase{200, 3}}) {
        for (int tick = 0; tick < 10 && m_Map->GetRelightCursor() >= 100; ++tick)
            m_Map->Relight();
        ASSERT_LT(m_Map->GetRelightCursor(), 100u);
        const uint32_t sample = ((m_Map->GetRelightCursor() + c.WordsAhead) % words) * 32u;
        const uint8_t column = uint8_t(sample % HeightmapLogicW), row = uint8_t(sample / HeightmapLogicW);
        drawing.m_Colours.clear();
        m_Map->MarkRectChanged(column, row, column, row);
        m_Map->MarkRectChanged(column, row, column, row);
        EXPECT_EQ(m_Map->GetMarkedCount(), 1u) << c.WordsAhead;
        int ticks = 0;
        while (drawing.m_Colours.empty() && ticks < 10) {
            m_Map->Relight();
            ++ticks;
        }
        EXPECT_EQ(ticks, c.TicksToRelight) << c.WordsAhead;
        ASSERT_EQ(drawing.m_Colours.size(), 1u) << c.WordsAhead;
        EXPECT_EQ(drawing.m_Colours[0].Column, column);
        EXPECT_EQ(drawing.m_Colours[0].Row, row);
        EXPECT_EQ(m_Map->GetMarkedCount(), 0u);
        EXPECT_FALSE(m_Map->IsMarkedChanged(column, row));
    }
    SetHeightmapPresentation(real);
}

// ".hmp" files beside a level's landscape, written by numpy.
class HeightmapFiles : public HeightmapLogic
{
protected:
    HeightmapFiles() : m_Name("H" + std::to_string(getpid()) + "_" + CurrentTest())
    {
        std::filesystem::create_directories("Maps");
    }
    ~HeightmapFiles() override
    {
        for (const char* suffix : {".hmp", ".expected"})
            std::remove(("Maps/" + m_Name + suffix).c_str());
    }
    static std::string CurrentTest() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
    // Debian's numpy writes the heights (some below 0 and above 1, none exactly 0) and the blend values,
    // and beside them the heights as the game must hold them (clamped).
    bool WriteWithNumpy(const std::string& tail = "")
    {
        const std::string script = "import numpy as np\n"
                                   "r = np.random.default_rng(7)\n"
                                   "h = r.uniform(-0.2, 1.2, 10000).astype('<f4')\n"
                                   "h[h == 0] = 0.5\n"
                                   "b = r.integers(0, 256, 10000).astype(np.uint8)\n"
                                   "base = 'Maps/" +
                                   m_Name +
                                   "'\n"
                                   "data = h.tobytes() + b.tobytes()\n"
                                   "open(base + '.hmp', 'wb').write(data" +
                                   tail +
                                   ")\n"
                                   "open(base + '.expected', 'wb').write(np.clip(h, 0, 1).astype('<f4').tobytes() + "
                                   "b.tobytes())\n";
        std::ofstream("Maps/" + m_Name + ".py") << script;
        const bool ok = std::system(("/usr/bin/python3 Maps/" + m_Name + ".py").c_str()) == 0;
        std::remove(("Maps/" + m_Name + ".py").c_str());
        return ok;
    }
    // Broadcast, as the landscape sends it.
    void Import(const std::string& level)
    {
        PointerMessage message(IdOf(gMsgHeightmapImport), reinterpret_cast<uintptr_t>(level.c_str()));
        EXPECT_EQ(MessageRegistrationService::SendMessage(&message), S_OK);
    }

    std::string m_Name;
};

TEST_F(HeightmapFiles, AFileWrittenByNumpyLoadsToTheSameHeights)
{
    ZEF_REQUIRE(WriteWithNumpy(), "python3 with numpy could not write the heightmap");
    Import("Maps/" + m_Name + ".xan");
    std::ifstream in("Maps/" + m_Name + ".expected", std::ios::binary);
    std::vector<float> expected(kHeightmapSamples);
    std::vector<uint8_t> blend(kHeightmapSamples);
    in.read(reinterpret_cast<char*>(expected.data()), 4 * kHeightmapSamples);
    in.read(reinterpret_cast<char*>(blend.data()), kHeightmapSamples);
    ASSERT_TRUE(in.good());
    ASSERT_EQ(GetHeightmapLogicEntity(), m_Map);
    auto* drawing = static_cast<HeightmapGraphicEntity*>(GetHeightmapPresentation());
    ASSERT_NE(drawing, nullptr);
    int mismatches = 0;
    for (int32_t k = 0; k < kHeightmapSamples; ++k) {
        mismatches +=
            m_Map->GetHeight(uint32_t(k % HeightmapLogicW), uint32_t(k / HeightmapLogicW)) != expected[size_t(k)];
        mismatches +=
            drawing->GetBlend(uint32_t(k % HeightmapLogicW), uint32_t(k / HeightmapLogicW)) != blend[size_t(k)];
    }
    EXPECT_EQ(mismatches, 0);
    // The path graph learns the area the terrain occupies.
    ASSERT_FALSE(m_World.m_Blocks.empty());
    EXPECT_EQ(m_World.m_Blocks.back().first.x, -1500.0f);
}

TEST_F(HeightmapFiles, BrokenFilesAndNamesAreRefusedWithOneLine)
{
    struct Case
    {
        const char* What;
        std::string Tail; // appended to the bytes numpy writes
        std::string Level;
        const char* Log;
    };
    const std::string level = "Maps/" + m_Name + ".xan";
    const std::vector<Case> cases = {
        {"one byte short", "[:-1]", level, "holds 49999 bytes, not 50000"},
        {"one byte long", " + b'x'", level, "holds 50001 bytes, not 50000"},
        {"a NaN height", "[:400] + np.float32('nan').tobytes() + data[404:]", level, "no number at sample 100"},
        {"an infinite height", "[:0] + np.float32('inf').tobytes() + data[4:]", level, "no number at sample 0"},
        {"a name shorter than four characters", "", "abc", "names no level"},
        {"a path out of the maps folder", "", "Maps/../" + m_Name + ".xan", "names no level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ZEF_REQUIRE(WriteWithNumpy(c.Tail), "python3 with numpy could not write the heightmap");
        if (GetHeightmapLogicEntity() == nullptr)
            m_Map = AddHeightmap();
        m_Log.m_Text.clear();
        Import(c.Level);
        EXPECT_NE(m_Log.m_Text.find(c.Log), std::string::npos) << m_Log.m_Text;
        EXPECT_EQ(std::count(m_Log.m_Text.begin(), m_Log.m_Text.end(), '\n'), 1) << m_Log.m_Text;
        // The level then has no heightmap: the entity removed itself.
        EXPECT_EQ(GetHeightmapLogicEntity(), nullptr);
        EXPECT_EQ(GetLandHeightmapCollision(), nullptr);
    }
    // A level without a heightmap file has none: the storage's line on the failed open is all.
    m_Map = AddHeightmap();
    m_Log.m_Text.clear();
    Import("Maps/NoSuch" + m_Name + ".xan");
    EXPECT_LE(std::count(m_Log.m_Text.begin(), m_Log.m_Text.end(), '\n'), 1) << m_Log.m_Text;
    EXPECT_EQ(m_Log.m_Text.find("Heightmap:"), std::string::npos) << m_Log.m_Text;
    EXPECT_EQ(GetHeightmapLogicEntity(), nullptr);
}

TEST(HeightmapFileBytes, DecodingTakesExactlyFiftyThousandBytesOfFiniteHeights)
{
    std::vector<uint8_t> bytes(kHeightmapFileBytes, 0);
    const float half = 0.5f;
    std::memcpy(bytes.data() + 4 * 123, &half, 4);
    bytes[40000 + 123] = 77;
    std::vector<float> heights(kHeightmapSamples, -1.0f);
    std::vector<uint8_t> blend(kHeightmapSamples, 9);
    ASSERT_EQ(DecodeHeightmapFile(bytes.data(), bytes.size(), "t", heights.data(), blend.data()), S_OK);
    EXPECT_EQ(heights[123], 0.5f);
    EXPECT_EQ(heights[124], 0.0f);
    EXPECT_EQ(blend[123], 77);
    heights.assign(kHeightmapSamples, -1.0f);
    EXPECT_EQ(DecodeHeightmapFile(bytes.data(), bytes.size() - 1, "t", heights.data(), blend.data()), E_FAIL);
    EXPECT_EQ(DecodeHeightmapFile(nullptr, 0, "t", heights.data(), blend.data()), E_FAIL);
    EXPECT_EQ(heights[123], -1.0f);
    std::string path;
    EXPECT_TRUE(HeightmapPathOfLevel("Maps/Quarry.xan", &path));
    EXPECT_EQ(path, "Maps/Quarry.hmp");
    for (const char* bad : {"", "abc", "Maps/.xan", "Maps/Quarry", "Quarry.xan", "Maps/a/b.xan"})
        EXPECT_FALSE(HeightmapPathOfLevel(bad, &path)) << bad;
}

} // namespace
