// The small operations the game shares: vector sums, box merging, child tasks, and the
// providers through which the data model reaches the scheme control service and the heightmap.
#include "tests/code/brantle/data/DataTestSupport.h"

#include "code/brantle/data/shared/BoundingBox.h"
#include "code/brantle/data/shared/Vec3.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "engine/runtime/text/XString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Vec3, SumsAreComponentWiseAndReturnTheVector)
{
    Vec3 v{};
    v.Set(1.0f, 2.0f, 3.0f);
    // Comparing addresses shows that the call returns the vector itself, not a copy. The sums here
    // are exact in binary floating point, so they can be compared with ==.
    EXPECT_EQ(&v.AddInPlace(XVector3{0.5f, -2.0f, 1.0f}), &v);
    EXPECT_TRUE((v == XVector3{1.5f, 0.0f, 4.0f}));
    Vec3 s{};
    EXPECT_EQ(&s.SetSum(v, XVector3{1.0f, 1.0f, 1.0f}), &s);
    EXPECT_TRUE((s == XVector3{2.5f, 1.0f, 5.0f}));
    s.SetSum(s, s); // an operand may be the vector itself
    EXPECT_TRUE((s == XVector3{5.0f, 2.0f, 10.0f}));
}

TEST(BoundingBox, MergeGrowsTheBoxAndItsRadius)
{
    BoundingBox a{0, 0, 0, 1, 1, 1, 0};
    BoundingBox b{-1, 0, 0, 0, 2, 0, 0};
    // Both boxes come in with radius 0, so the result must be worked out from the merged corners
    // and not from the old radii.
    a.Merge(b);
    EXPECT_EQ(a.MinX, -1.0f);
    EXPECT_EQ(a.MinY, 0.0f);
    EXPECT_EQ(a.MinZ, 0.0f);
    EXPECT_EQ(a.MaxX, 1.0f);
    EXPECT_EQ(a.MaxY, 2.0f);
    EXPECT_EQ(a.MaxZ, 1.0f);
    EXPECT_EQ(a.Radius, 1.5f); // half the square root of 4 + 4 + 1
}

class AddChildEntity : public ::testing::Test, public KernelFixtureBase
{
};

TEST_F(AddChildEntity, TheNewTaskGoesUnderTheCallingTask)
{
    auto parent = MakeTask<LogicAlpha>("parent");
    auto child = MakeTask<LogicBeta>("child");
    // The parent needs its id before a child can go under it; the child is added by
    // ZNAddChildEntity alone.
    TaskId parentId = m_Manager->AddTask(parent.Get());
    ASSERT_NE(parentId, kNoTask);
    TaskId childId = ZNAddChildEntity(parent.Get(), child.Get());
    ASSERT_NE(childId, kNoTask);
    EXPECT_EQ(m_Manager->GetFirstChildTask(parentId), childId);
    EXPECT_EQ(ZNAddChildEntity(parent.Get(), nullptr), kNoTask);
}

class FixedSchemeCoder : public ZNSchemeCoder
{
public:
    ZefResult GetSchemeCode(XString* text) override
    {
        *text = "BAAC";
        return S_OK;
    }
};

TEST(SchemeCode, EmptyWithoutTheSchemeServiceAndItsTextWithIt)
{
    // Starts with text in it, to show that a missing service empties the string instead of leaving
    // it as it was.
    XString code("left over");
    ZNGetCurrentSchemeCode(&code);
    EXPECT_STREQ(code.GetText(), "");
    FixedSchemeCoder coder;
    ZNSetSchemeCoder(&coder);
    ZNGetCurrentSchemeCode(&code);
    // The coder lives on the stack, so it is unhooked before the test ends.
    ZNSetSchemeCoder(nullptr);
    EXPECT_STREQ(code.GetText(), "BAAC");
}

class RecordingHeightmap : public ZNHeightmapCells
{
public:
    void MarkCellsChanged(uint8_t firstColumn, uint8_t firstRow, uint8_t lastColumn, uint8_t lastRow) override
    {
        // Both ends are included. The counters are wider than the 8-bit bounds, so a last row of
        // 255 would still end the loop. Row 2, column 1 is recorded as 201.
        for (uint32_t row = firstRow; row <= lastRow; ++row)
            for (uint32_t column = firstColumn; column <= lastColumn; ++column)
                m_Cells.push_back(column + row * 100);
    }
    std::vector<uint32_t> m_Cells;
};

TEST(Heightmap, ExtentIsTheConfiguredOne)
{
    XVector3 minimum{}, maximum{};
    uint32_t cellsX = 0, cellsZ = 0;
    GetHeightmapExtent(&minimum, &maximum, &cellsX, &cellsZ);
    EXPECT_TRUE((minimum == XVector3{-1500.0f, -26.0f, -1500.0f}));
    EXPECT_TRUE((maximum == XVector3{1500.0f, 70.0f, 1500.0f}));
    EXPECT_EQ(cellsX, 100u);
    EXPECT_EQ(cellsZ, 100u);
}

TEST(Heightmap, DirtyRegionReachesTheHeightmapWhenThereIsOne)
{
    ZNSetLandRegionDirty(0x02010100); // no heightmap: nothing happens
    RecordingHeightmap heightmap;
    ZNSetHeightmapCells(&heightmap);
    // The low byte, 0, is the first column and the high byte, 2, the last row; the two middle
    // bytes are both 1, for the last column and the first row.
    ZNSetLandRegionDirty(0x02010100); // columns 0 to 1, rows 1 to 2
    // Detached before the local heightmap goes away; the recorded cells are still there to check.
    ZNSetHeightmapCells(nullptr);
    EXPECT_EQ(heightmap.m_Cells, (std::vector<uint32_t>{100, 101, 200, 201}));
}

} // namespace
