// Trails: the ribbon's vertices as samples are pushed into the two alternating coordinate sets,
// the sample count's cap, camera-facing strands, the fade after Finish and the removal at its
// end, hostile kinds and counts, and the ribbon hung in the "Trail" resource's instance.
#include "tests/code/brantle/grib/GribModelResources.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/graphics/TrailGraphicEntity.h"
#include "engine/resources/instances/XCustomInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

class TrailTest : public ::testing::Test, public KernelFixtureBase
{
protected:
    TrailGraphicEntity* NewTrail(int32_t kind, int32_t strands)
    {
        m_Trail = static_cast<TrailGraphicEntity*>(TrailGraphicEntity::sClass.CreateInstance());
        EXPECT_NE(m_Manager->AddTask(m_Trail.Get()), kNoTask);
        m_Trail->Start("Trail.Bitmap", kind, 0, strands, 255);
        return m_Trail.Get();
    }
    bool Alive() const { return m_Manager->GetTask(m_Id) != nullptr; }

    ZefPtr<TrailGraphicEntity> m_Trail;
    TaskId m_Id = kNoTask;
    KernelLogCapture m_Log;
};

bool Same(const XVector3& a, const XVector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

XVector3 At(float x)
{
    return {x, 0.0f, 0.0f};
}

TEST_F(TrailTest, SamplesMoveBackAlongTheStripAndTheCountStopsAtItsCap)
{
    TrailGraphicEntity* trail = NewTrail(7, 2); // the lowest bit is cleared: length 6
    ASSERT_EQ(trail->GetLength(), 6u);
    EXPECT_EQ(trail->GetVertexCount(), 32u); // 16 per strand
    const XVector3 a1 = At(1), b1 = At(2), a2 = At(3), b2 = At(4);

    // The first sample is the degenerate quad (A, A, B, B).
    trail->AddPoint(a1, b1, 1);
    (void)trail->Update(0);
    const XVector3* v = trail->GetShownCoords() + 16;
    EXPECT_TRUE(Same(v[0], a1) && Same(v[1], a1) && Same(v[2], b1) && Same(v[3], b1));
    EXPECT_EQ(trail->GetSampleCount(1), 2u);
    EXPECT_EQ(trail->GetSampleCount(0), 0u); // a strand not fed is not pushed

    // The second goes to the other set, which gets the previous pair too and B again at 5.
    trail->AddPoint(a2, b2, 1);
    (void)trail->Update(0);
    v = trail->GetShownCoords() + 16;
    EXPECT_TRUE(Same(v[0], a2) && Same(v[1], a2) && Same(v[2], b2));
    EXPECT_TRUE(Same(v[3], a1) && Same(v[4], b1) && Same(v[5], b1));

    // A frame without new points pushes nothing.
    (void)trail->Update(0);
    EXPECT_EQ(trail->GetSampleCount(1), 4u);
    for (int i = 3; i <= 10; ++i) {
        trail->AddPoint(At(float(10 * i)), At(float(10 * i + 1)), 1);
        (void)trail->Update(0);
    }
    EXPECT_EQ(trail->GetSampleCount(1), 14u);
    // Newest first along the strip: sample k at 1 + 2k, and the end vertex repeats its neighbour.
    v = trail->GetShownCoords() + 16;
    EXPECT_EQ(v[1].x, 100.0f);
    EXPECT_EQ(v[3].x, 90.0f);
    EXPECT_EQ(v[5].x, 80.0f);
    EXPECT_TRUE(Same(v[15], v[14]));
}

TEST_F(TrailTest, AFinishedTrailShowsThenHidesThenRemovesItself)
{
    TrailGraphicEntity* trail = NewTrail(10, 1);
    m_Id = trail->GetTaskId();
    trail->AddPoint(At(0), At(1), 0);
    (void)trail->Update(0);
    trail->Finish();
    EXPECT_EQ(trail->GetFadeCount(), 25u);
    int shown = 0, hidden = 0;
    int32_t last = kTaskEveryFrame;
    for (int update = 1; update <= 25; ++update) {
        last = trail->Update(0);
        if (last == kTaskNoMoreUpdates) {
            EXPECT_EQ(update, 25);
            break;
        }
        (trail->IsShown() ? shown : hidden)++;
    }
    EXPECT_EQ(last, kTaskNoMoreUpdates);
    EXPECT_EQ(shown, 15);
    EXPECT_EQ(hidden, 9);
    EXPECT_FALSE(Alive());
}

TEST_F(TrailTest, CentrePointsFaceTheCameraAndANegativeWidthHoldsTheStrand)
{
    TrailGraphicEntity* trail = NewTrail(6, 3);
    // Before the first update the width counts as 0.
    trail->AddCentrePoint({0.0f, 0.0f, 10.0f}, 2.0f, 2);
    (void)trail->Update(0);
    const XVector3* v = trail->GetShownCoords() + 2 * 16;
    EXPECT_TRUE(Same(v[1], v[2]));
    // Moving along x, seen from the origin along z: the ribbon spreads along y by the width.
    trail->AddCentrePoint({5.0f, 0.0f, 10.0f}, 2.0f, 2);
    (void)trail->Update(0);
    v = trail->GetShownCoords() + 2 * 16;
    EXPECT_NEAR(std::fabs(v[1].y - v[2].y), 4.0f, 1e-4f);
    EXPECT_FLOAT_EQ(v[1].x, 5.0f);
    // A negative width repeats the last centre without moving it.
    trail->AddCentrePoint({9.0f, 9.0f, 9.0f}, -1.0f, 2);
    trail->AddPoint(At(0), At(0), 0); // another strand moves the trail on
    (void)trail->Update(0);
    trail->Finish();
    (void)trail->Update(0);
    v = trail->GetShownCoords() + 2 * 16;
    EXPECT_TRUE(Same(v[1], XVector3{5.0f, 0.0f, 10.0f}));
    EXPECT_TRUE(Same(v[2], XVector3{5.0f, 0.0f, 10.0f}));
}

TEST_F(TrailTest, HostileKindsCountsAndPointsAreHeldToTheLimits)
{
    struct Case
    {
        const char* Name;
        int32_t Kind;
        int32_t Strands;
        uint32_t Length;
        uint32_t StrandCount;
    };
    const Case cases[] = {
        {"NegativeKind", -5, 1, TrailGraphicEntity::kDefaultLength, 1},
        {"KindOne", 1, 1, TrailGraphicEntity::kDefaultLength, 1},
        {"TooManyStrands", 10, 1000, 10, TrailGraphicEntity::kMaxStrands},
        {"NoStrands", 10, -3, 10, 1},
        {"HugeKind", 1 << 30, 1, TrailGraphicEntity::kMaxLength, 1},
        {"HugeKindManyStrands", 1 << 30, 100, 324, 100},
    };
    for (const Case& c : cases) {
        TrailGraphicEntity* trail = NewTrail(c.Kind, c.Strands);
        EXPECT_EQ(trail->GetLength(), c.Length) << c.Name;
        EXPECT_EQ(trail->GetStrandCount(), c.StrandCount) << c.Name;
        EXPECT_LE(trail->GetVertexCount(), 0xFFFFu) << c.Name;
        (void)trail->RemoveTask();
    }
    EXPECT_NE(m_Log.m_Text.find("strands asked"), std::string::npos);
    TrailGraphicEntity* trail = NewTrail(6, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    trail->AddPoint({nan, 0.0f, 0.0f}, At(1), 0);
    trail->AddPoint(At(1), At(1), 7); // no such strand
    trail->AddCentrePoint(At(1), nan, 0);
    (void)trail->Update(0);
    EXPECT_EQ(trail->GetSampleCount(0), 0u);
}

TEST_F(TrailTest, AShortTrailIsTwoTrianglesPerStrandAndFadesOnceFinished)
{
    TrailGraphicEntity* trail = NewTrail(2, 4);
    m_Id = trail->GetTaskId();
    EXPECT_TRUE(trail->IsShort());
    EXPECT_EQ(trail->GetVertexCount(), 24u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(trail->Update(0), kTaskEveryFrame);
    trail->Finish();
    int updates = 0;
    while (trail->Update(0) != kTaskNoMoreUpdates && updates < 100)
        ++updates;
    EXPECT_EQ(updates + 1, int(TrailGraphicEntity::kShortFade));
    EXPECT_FALSE(Alive());
}

TEST_F(TrailTest, TheRibbonHangsInTheTrailResourcesInstance)
{
    GribModelResources resources;
    uint32_t count = 0;
    const ZefCustomResourceRow* rows = TrailGraphicEntity::GetResourceRows(&count);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(rows[0].Name, "Trail");
    EXPECT_EQ(rows[0].Section, 46);
    EXPECT_EQ(rows[0].DefaultBin, 19);
    EXPECT_STREQ(rows[1].Name, "ShortTrail");
    EXPECT_EQ(rows[1].Section, 5);
    ASSERT_EQ(resources.Get()->RegisterCustomResources(rows, count), S_OK);
    ASSERT_EQ(resources.Get()->LoadSection(46), S_OK);
    TrailGraphicEntity* trail = NewTrail(8, 1);
    ASSERT_NE(trail->GetInstance(), nullptr);
    auto* instance = static_cast<XCustomInstance*>(trail->GetInstance());
    auto* ribbon = static_cast<XGroup*>(instance->GetNode());
    ASSERT_NE(ribbon, nullptr);
    ASSERT_EQ(ribbon->GetChildCount(), 1u);
    EXPECT_EQ(ribbon->GetChild(0), trail->GetShape());
    // The bitmap is missing: said once, the ribbon is drawn untextured.
    EXPECT_NE(m_Log.m_Text.find("no bitmap \"Trail.Bitmap\""), std::string::npos);
    (void)trail->RemoveTask();
    m_Trail.Reset();
}

} // namespace
