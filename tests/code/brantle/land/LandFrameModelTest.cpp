// The live frame model: the loader's runs, counts and materials; grids and runs from hostile
// data; voxel centres, world boxes and chunk spheres; corner masks; the geometry helpers.
#include "tests/code/brantle/land/LandTestSupport.h"

#include "code/brantle/land/LandGeometry.h"
#include "code/brantle/land/LandKeywords.h"
#include "code/brantle/land/PC_LandChunk.h"
#include "code/brantle/land/RunLengthCursor.h"
#include "code/brantle/land/VoxelColumnGrid.h"
#include "code/brantle/land/VoxelPresenceTable.h"

#include <cmath>
#include <functional>

namespace {

uint32_t LandFrameModelSolid(uint32_t material)
{
    return 1u | material << 2;
}

uint32_t SecondTexture(uint32_t first, uint32_t second, uint32_t corners)
{
    return LandFrameModelSolid(first) | 0x100u | second << 10 | corners << 16;
}

class LandFrameModel : public LandFixture
{
protected:
    // Loads a store into a handle of its own (VoxelIds from base).
    void Load(LandFrameStore* store, uint32_t base = 1)
    {
        m_Handle.CreateFrame();
        ClearVoxelPresenceTable();
        m_Used = m_Handle.LoadFromStore(*store, XMatrix43::Identity, base);
    }
    std::vector<uint32_t> Runs() const
    {
        const MFieldArray<uint32_t>& runs = m_Handle.GetFrame()->m_RLEVoxelData;
        return std::vector<uint32_t>(runs.GetData(), runs.GetData() + runs.GetCount());
    }

    LandFramePseudoEntity m_Handle;
    uint32_t m_Used = 0;
};

TEST_F(LandFrameModel, AnEmptyFrameHasOneClosingRunAndNoMaterial)
{
    ZefPtr<LandFrameStore> store = MakeStore("Air", 3, 2, 4);
    Load(store.Get());
    EXPECT_EQ(m_Used, 24u);
    EXPECT_EQ(Runs(), (std::vector<uint32_t>{0xFFFF}));
    EXPECT_EQ(m_Handle.GetFrame()->m_SolidVoxelCount, 0);
    EXPECT_EQ(m_Handle.GetFrame()->m_MostSignificantMaterial, 0xFFFF);
}

TEST_F(LandFrameModel, RunsFollowTheFixedGridAndTheSecondTextureRules)
{
    // A 2 x 2 x 1 column: positions 0 and 1 of layer 0, 32 and 33 (z = 1), then layer 1.
    ZefPtr<LandFrameStore> store = MakeStore("Runs", 2, 2, 2);
    uint32_t* v = store->m_Voxels.Edit(8);
    const auto at = [](uint32_t x, uint32_t y, uint32_t z) { return y + 2 * (x + 2 * z); };
    v[at(0, 0, 0)] = LandFrameModelSolid(3);    // covered: (0, 1, 0) is solid
    v[at(1, 0, 0)] = SecondTexture(3, 5, 0x0F); // a second texture: its own high byte
    v[at(0, 0, 1)] = SecondTexture(3, 3, 0xFF); // equal materials: mask 0, high byte kept
    v[at(0, 1, 0)] = SecondTexture(2, 6, 0xFF); // mask 0xFF: only the second material counts
    v[at(1, 1, 1)] = LandFrameModelSolid(7);    // past the material count: first material cleared
    GetLandscapeState().MaterialCount = 7;
    Load(store.Get());
    GetLandscapeState().MaterialCount = kLandMaterialLimit;
    // (0,0,0) opens the runs; (1,0,0) differs; (0,0,1) keeps the high byte and joins; (0,1,0)
    // at position 1024 keeps the low byte; (1,1,1) at 1057 keeps the high byte; the last closes.
    EXPECT_EQ(Runs(), (std::vector<uint32_t>{0x8083u << 16 | 1, 0x0503u << 16 | 1023, 0x0603u << 16 | 33,
                                             0x0600u << 16 | 0xFFFF}));
    const uint32_t* runs = m_Handle.GetFrame()->m_RLEVoxelData.GetData();
    const uint32_t count = m_Handle.GetFrame()->m_RLEVoxelData.GetCount();
    EXPECT_EQ(LookupRunValue(runs, count, RunPosition(0, 0, 0)), 0x8083);
    EXPECT_EQ(LookupRunValue(runs, count, RunPosition(1, 0, 0)), 0x0503);
    EXPECT_EQ(LookupRunValue(runs, count, RunPosition(0, 0, 1)), 0x0503);
    EXPECT_EQ(LookupRunValue(runs, count, RunPosition(0, 1, 0)), 0x0603);
    EXPECT_EQ(LookupRunValue(runs, count, RunPosition(1, 1, 1)), 0x0600);
    EXPECT_EQ(runs[count - 1] & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(m_Handle.GetFrame()->m_SolidVoxelCount, 5);
    // Plain counts (by first material): 3 three times, 0 once; second-texture counts: 3 and 2.
    EXPECT_EQ(m_Handle.GetFrame()->m_MostSignificantMaterial, 3);
    // The second-texture corners of (1, 0, 0), mask 0x0F: the upper layer's four corners.
    const VoxelColumnGrid corners(m_Handle.GetFrame()->m_SecondTextureBitArray);
    EXPECT_TRUE(corners.Test(1, 1, 0) && corners.Test(2, 1, 0) && corners.Test(1, 1, 1) && corners.Test(2, 1, 1));
    EXPECT_FALSE(corners.Test(1, 0, 0));
}

TEST_F(LandFrameModel, AFullSizeFrameUsesItsIdsAndASecondOneIsRefused)
{
    ZefPtr<LandFrameStore> store = MakeStore("Cube", 32, 32, 32, LandFrameModelSolid(1));
    Load(store.Get(), 1);
    EXPECT_EQ(m_Used, 32768u);
    EXPECT_TRUE(IsVoxelPresent(1));
    EXPECT_TRUE(IsVoxelPresent(32768));
    EXPECT_FALSE(IsVoxelPresent(32769));
    LandFramePseudoEntity second;
    second.CreateFrame();
    EXPECT_EQ(second.LoadFromStore(*store, XMatrix43::Identity, 32769), 0u);
    EXPECT_FALSE(second.IsActive());
}

TEST_F(LandFrameModel, MalformedStoresAreRefused)
{
    const struct
    {
        const char* Name;
        std::function<void(LandFrameStore&)> Break;
    } cases[] = {
        {"size 0", [](LandFrameStore& s) { s.m_YSize = 0; }},
        {"size 33", [](LandFrameStore& s) { s.m_XSize = 33; }},
        {"too few voxels", [](LandFrameStore& s) { s.m_Voxels.Edit(3); }},
        {"too many voxels", [](LandFrameStore& s) { s.m_Voxels.Edit(100000); }},
        {"short heightmap", [](LandFrameStore& s) { s.m_HeightMap.Edit(2); }},
        {"short edge offsets", [](LandFrameStore& s) { s.m_EdgeOffset2.Edit(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ZefPtr<LandFrameStore> store = MakeStore("Bad", 2, 2, 2, LandFrameModelSolid(1));
        c.Break(*store);
        m_Log.m_Text.clear();
        Load(store.Get());
        EXPECT_EQ(m_Used, 0u);
        EXPECT_FALSE(m_Handle.IsActive());
        EXPECT_NE(m_Log.m_Text.find("it is not built"), std::string::npos);
        EXPECT_FALSE(IsVoxelPresent(1));
    }
    // Not-a-number and huge positions load as sane numbers.
    ZefPtr<LandFrameStore> store = MakeStore("Odd", 2, 2, 2, LandFrameModelSolid(1));
    store->m_Position = {NAN, 1e30f, -INFINITY};
    store->m_HeightMap.Edit(9)[0] = NAN;
    Load(store.Get());
    EXPECT_EQ(m_Used, 8u);
    XVector3 low, high;
    m_Handle.GetWorldBounds(&low, &high);
    EXPECT_TRUE(std::isfinite(low.x + low.y + low.z + high.x + high.y + high.z));
}

TEST_F(LandFrameModel, VoxelCentresBoxesAndChunkSpheres)
{
    // A 14 x 2 x 3 frame, voxel size 2, moved by (100, 0, 0): two chunks along x.
    ZefPtr<LandFrameStore> store = MakeStore("Slab", 14, 2, 3, LandFrameModelSolid(1));
    store->m_Scale = {2.0f, 2.0f, 2.0f};
    store->m_Position = {100.0f, 0.0f, 0.0f};
    Load(store.Get());
    const PC_LandFrame& f = *m_Handle.GetFrame();
    EXPECT_EQ(f.m_CentreOffset, (XVector3{7.0f, 1.0f, 1.5f}));
    EXPECT_EQ(m_Handle.GetVoxelCentre(0, 0, 0), (XVector3{-6.5f, -0.5f, -1.0f}));
    XVector3 low, high;
    m_Handle.GetWorldBounds(&low, &high);
    EXPECT_TRUE(low.IsNear({86.0f, -2.0f, -3.0f}, 1e-4f)) << low.x << " " << low.y << " " << low.z;
    EXPECT_TRUE(high.IsNear({114.0f, 2.0f, 3.0f}, 1e-4f));
    m_Handle.ComputeChunkSpheres();
    ASSERT_EQ(f.GetChildCount(), 2u);
    const XBoundSphere& first = m_Handle.GetChunk(0u)->m_Bounds;
    EXPECT_TRUE(first.Centre.IsNear({93.0f, 0.0f, 0.0f}, 1e-4f));
    EXPECT_NEAR(first.Radius, std::sqrt(49.0f + 4.0f + 9.0f), 1e-4f);
    EXPECT_EQ(m_Handle.GetChunk(0u)->m_Flags & kChunkSphereOutdated, 0);
    // A raised heightmap lifts the centre of the cells it covers by their mean.
    store->m_HeightMap.Edit(60)[0] = 2.0f;
    Load(store.Get());
    EXPECT_EQ(m_Handle.GetVoxelCentre(0, 0, 0).y, -0.5f + 0.5f);
    EXPECT_TRUE(m_Handle.GetFlags() & kLandFrameHeightMap);
}

TEST_F(LandFrameModel, CornerMasksFollowTheNeighbouringVoxels)
{
    ZefPtr<LandFrameStore> store = MakeStore("Pair", 2, 1, 1);
    store->m_Voxels.Edit(2)[0] = LandFrameModelSolid(1); // voxel (0, 0, 0) only
    Load(store.Get());
    const MFieldArray<uint8_t>& cache = m_Handle.GetFrame()->m_CornerUsageCache;
    ASSERT_EQ(cache.GetCount(), 3u * 2u * 2u);
    const auto mask = [&](uint32_t x, uint32_t y, uint32_t z) { return cache[(z * 3 + x) * 2 + y]; };
    EXPECT_EQ(mask(0, 0, 0), 0x01);
    EXPECT_EQ(mask(1, 0, 0), 0x02);
    EXPECT_EQ(mask(0, 1, 0), 0x10);
    EXPECT_EQ(mask(1, 1, 1), 0x80);
    EXPECT_EQ(mask(2, 0, 0), 0x00);
    // Removing the voxel updates the masks around it only.
    MFieldArray<uint32_t>& grid = m_Handle.GetFrame()->m_BitArray;
    VoxelColumnGrid::EditColumns(grid)[0] = 0;
    const uint8_t box[9] = {3, 2, 2, 0, 0, 0, 1, 1, 1};
    LandFrame::UpdateCornerUsageCache(grid, m_Handle.GetFrame()->m_CornerUsageCache, box);
    for (uint32_t i = 0; i < cache.GetCount(); ++i)
        EXPECT_EQ(cache[i], 0) << i;
}

TEST_F(LandFrameModel, GridsAndRunsFromFilesAreNeverTrusted)
{
    ZefPtr<PC_LandFrame> frame(static_cast<PC_LandFrame*>(PC_LandFrame::sClass.CreateInstance()));
    const struct
    {
        const char* Name;
        std::vector<uint32_t> Words;
    } grids[] = {
        {"empty", {}},
        {"short header", {2, 2}},
        {"count that lies", {2, 2, 7, 1, 1}},
        {"huge sizes", {0xFFFFFFFF, 0xFFFFFFFF, 1, 1, 1}},
        {"fewer columns than said", {4, 4, 19, 1}},
    };
    for (const auto& g : grids) {
        SCOPED_TRACE(g.Name);
        uint32_t* words = frame->m_BitArray.Edit(uint32_t(g.Words.size()));
        std::copy(g.Words.begin(), g.Words.end(), words);
        const VoxelColumnGrid grid(frame->m_BitArray);
        EXPECT_FALSE(grid.IsValid());
        EXPECT_FALSE(grid.Test(0, 0, 0));
        EXPECT_EQ(VoxelColumnGrid::EditColumns(frame->m_BitArray), nullptr);
    }
    // Runs without a closing run, or of length 0, are read as far as they go.
    const uint32_t runs[] = {0x00050000u | 0, 0x00070000u | 3};
    EXPECT_EQ(LookupRunValue(runs, 2, 0), 7);
    EXPECT_EQ(LookupRunValue(runs, 2, 100000), 7);
    EXPECT_EQ(LookupRunValue(runs, 0, 5), 0);
    // A frame from a file that does not hang together is refused by Attach.
    frame->m_XSize = frame->m_YSize = frame->m_ZSize = 1;
    EXPECT_NE(frame->CheckShape(), nullptr);
    LandFramePseudoEntity handle;
    EXPECT_EQ(handle.Attach(frame.Get(), XMatrix43::Identity, 1), 0u);
}

TEST_F(LandFrameModel, OrientationFromAxesInvertsTheRotation)
{
    const XVector3 angles[] = {{0.0f, 0.0f, 0.0f},  {0.3f, 0.0f, 0.0f},  {0.0f, -0.7f, 0.0f},  {0.0f, 0.0f, 1.2f},
                               {0.4f, 0.5f, -0.6f}, {-2.5f, 0.2f, 2.9f}, {2.0f, -1.0f, -2.0f}, {0.1f, 1.5f, 0.1f}};
    for (const XVector3& a : angles) {
        const XVector3 back = OrientationFromAxes(RotationFromOrientation(a));
        const XMatrix3 m1 = RotationFromOrientation(a), m2 = RotationFromOrientation(back);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(m1.m[r][c], m2.m[r][c], 2e-5f) << a.x << "," << a.y << "," << a.z;
    }
    // Scaled axes give the same angles.
    XMatrix3 scaled = RotationFromOrientation({0.4f, 0.5f, -0.6f});
    scaled.Scale(3.0f, 0.5f, 7.0f);
    EXPECT_TRUE(OrientationFromAxes(scaled).IsNear({0.4f, 0.5f, -0.6f}, 1e-4f));
}

TEST_F(LandFrameModel, SolveQuadraticCases)
{
    const struct
    {
        float c, b, a, first, second;
    } cases[] = {
        {-4.0f, 0.0f, 1.0f, -2.0f, 2.0f}, // t^2 = 4
        {6.0f, -5.0f, 1.0f, 2.0f, 3.0f},  // (t - 2)(t - 3)
        {1.0f, 0.0f, 1.0f, -1.0f, -1.0f}, // no real root
        {-6.0f, 3.0f, 0.0f, 2.0f, -1.0f}, // linear
        {5.0f, 0.0f, 0.0f, -1.0f, -1.0f}, // nothing
    };
    for (const auto& q : cases) {
        float second = 0.0f;
        EXPECT_EQ(SolveQuadratic(q.c, q.b, q.a, &second), q.first);
        EXPECT_EQ(second, q.second);
    }
}

TEST_F(LandFrameModel, KeywordsAndKeys)
{
    EXPECT_EQ(FindText("PPERM", "PERM"), 1);
    EXPECT_EQ(FindText("perm", "PERM"), -1);
    EXPECT_EQ(FindTextIgnoringCase("an exclude zone", "EXCLUDE"), 3);
    EXPECT_EQ(FindText(nullptr, "PERM"), -1);
    uint32_t key = 0;
    EXPECT_TRUE(ReadTextKey("CODE ABCD", 5, &key));
    EXPECT_EQ(key, uint32_t('A') | uint32_t('B') << 8 | uint32_t('C') << 16 | uint32_t('D') << 24);
    EXPECT_FALSE(ReadTextKey("CODE ABC", 5, &key));
    EXPECT_FALSE(ReadTextKey(nullptr, 0, &key));
}

} // namespace
