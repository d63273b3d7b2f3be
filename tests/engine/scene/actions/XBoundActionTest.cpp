// The bound action: spheres from coordinates up through shapes, groups and matrix cores, the
// static and dynamic modes, force, and the report of a bound that is not a number.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/scene/actions/XBoundAction.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XShape.h"
#include "tests/support/ErrorReportCapture.h"

#include <limits>

namespace {

// Builds small graphs by hand, applies one bound action to them and reads the spheres back from
// m_Bounds on the nodes. A shape gets its sphere from the coordinates of its triangle set, and a
// group gets one from its children, passed through the matrix of its core. The fixture makes a new
// action for each test, so force and mode bits set in one test cannot reach another. Within a test
// those settings last from one Apply to the next, so the order of calls matters.
ZefPtr<XShape> ShapeWithPoints(std::initializer_list<XVector3> points)
{
    ZefPtr<XShape> shape = MakeScene<XShape>();
    ZefPtr<XTriangleSet> geometry = MakeScene<XTriangleSet>();
    ZefPtr<XCoord3fSet> coords = MakeScene<XCoord3fSet>();
    // The loop below writes through this raw pointer without a bounds check, so the size asked for
    // here must equal the number of points.
    XVector3* out = coords->m_Coord.Edit(uint32_t(points.size()));
    for (const XVector3& p : points)
        *out++ = p;
    geometry->SetCoordSet(coords.Get());
    shape->SetGeometry(geometry.Get());
    return shape;
}

class BoundActionTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Bound = MakeScene<XBoundAction>(); }
    ZefPtr<XBoundAction> m_Bound;
};

TEST_F(BoundActionTest, AShapeIsBoundedByTheSphereAroundItsCoordinateBox)
{
    // The box has half extents 1, 2 and 2, so the sphere around it has radius sqrt(1 + 4 + 4) = 3.
    ZefPtr<XShape> shape = ShapeWithPoints({{-1, -2, -2}, {1, 2, 2}});
    ASSERT_EQ(m_Bound->Apply(shape.Get()), S_OK);
    EXPECT_FLOAT_EQ(shape->m_Bounds.Radius, 3.0f);
    EXPECT_FLOAT_EQ(m_Bound->GetSphere()->Radius, 3.0f);
    EXPECT_FLOAT_EQ(m_Bound->GetBox()->Max.y, 2.0f);
}

TEST_F(BoundActionTest, AShapeWithoutGeometryGetsTheEmptySphere)
{
    ZefPtr<XShape> shape = MakeScene<XShape>();
    ASSERT_EQ(m_Bound->Apply(shape.Get()), S_OK);
    // A radius of -1 marks a sphere that holds nothing, which keeps it apart from a single point
    // with radius 0.
    EXPECT_FLOAT_EQ(shape->m_Bounds.Radius, -1.0f);
}

TEST_F(BoundActionTest, AScalingMatrixCoreDoublesItsChildrensRadiusInTheParentSpace)
{
    ZefPtr<XGroup> group = MakeScene<XGroup>();
    ZefPtr<XMatrix> core = MakeScene<XMatrix>();
    core->m_Matrix.SetScale(2, 2, 2);
    core->m_Matrix.T = {10, 0, 0};
    group->SetCore(core.Get());
    // The child's own sphere has radius 1 at the origin. Scaling by 2 and then moving by 10 gives
    // radius 2 at x = 10.
    EXPECT_EQ(group->AddChild(ShapeWithPoints({{-1, 0, 0}, {1, 0, 0}}).Get()), S_OK);
    ASSERT_EQ(m_Bound->Apply(group.Get()), S_OK);
    EXPECT_FLOAT_EQ(group->m_Bounds.Radius, 2.0f);
    EXPECT_FLOAT_EQ(group->m_Bounds.Centre.x, 10.0f);
}

TEST_F(BoundActionTest, AStaticGroupKeepsItsStoredBoundUnlessForced)
{
    ZefPtr<XGroup> group = MakeScene<XGroup>();
    ZefPtr<XShape> child = ShapeWithPoints({{0, 0, 0}, {4, 0, 0}});
    EXPECT_EQ(group->AddChild(child.Get()), S_OK);
    group->m_BoundMode = kUpdateModeStatic;
    // Radius 7 cannot come from the child, whose points span 0 to 4 and give radius 2, so finding
    // 7 later proves that the stored value was kept.
    group->m_Bounds = XBoundSphere{{0, 0, 0}, 7.0f};
    ASSERT_EQ(m_Bound->Apply(group.Get()), S_OK);
    EXPECT_FLOAT_EQ(group->m_Bounds.Radius, 7.0f);
    EXPECT_FLOAT_EQ(child->m_Bounds.Radius, -1.0f); // never visited

    EXPECT_EQ(m_Bound->SetForce(true), S_OK);
    ASSERT_EQ(m_Bound->Apply(group.Get()), S_OK);
    // Force overrides the static mode for the walk only. The mode stays on the group, while the
    // child now has its computed radius of 2.
    EXPECT_EQ(group->m_BoundMode, kUpdateModeStatic);
    EXPECT_FLOAT_EQ(child->m_Bounds.Radius, 2.0f);
}

TEST_F(BoundActionTest, ModeBitsTurnComputedNodesStatic)
{
    ZefPtr<XGroup> group = MakeScene<XGroup>();
    ZefPtr<XShape> child = ShapeWithPoints({{0, 0, 0}, {2, 0, 0}});
    EXPECT_EQ(group->AddChild(child.Get()), S_OK);
    EXPECT_EQ(m_Bound->SetMode(XBoundAction::kStaticShapes), S_OK);
    ASSERT_EQ(m_Bound->Apply(group.Get()), S_OK);
    EXPECT_EQ(child->m_BoundMode, kUpdateModeStatic);
    EXPECT_EQ(group->m_BoundMode, kUpdateModeDynamic);
    // The shape is not recomputed: its coordinates may move without its bound following.
    static_cast<XCoord3fSet*>(static_cast<XTriangleSet*>(child->m_Geometry)->m_CoordSet)->m_Coord.Edit(2)[1] = {8, 0,
                                                                                                                0};
    // With the second point at x = 8 a fresh computation would give radius 4. The first Apply made
    // the shape static, so it keeps the 1 it got from the points 0 and 2.
    ASSERT_EQ(m_Bound->Apply(group.Get()), S_OK);
    EXPECT_FLOAT_EQ(child->m_Bounds.Radius, 1.0f);
}

TEST_F(BoundActionTest, ABoundThatIsNotANumberIsReportedOncePerChild)
{
    ZefPtr<XGroup> group = MakeScene<XGroup>();
    ZefPtr<XShape> broken = MakeScene<XShape>();
    // Static mode keeps Apply from replacing the planted NaN with a computed sphere.
    broken->m_BoundMode = kUpdateModeStatic;
    broken->m_Bounds = XBoundSphere{{0, 0, 0}, std::numeric_limits<float>::quiet_NaN()};
    EXPECT_EQ(group->AddChild(broken.Get()), S_OK);
    EXPECT_EQ(group->AddChild(ShapeWithPoints({{0, 0, 0}, {2, 0, 0}}).Get()), S_OK);
    ErrorReportCapture errors;
    // A bad child bound does not fail the action. It is only reported, once here because the
    // second child is valid.
    ASSERT_EQ(m_Bound->Apply(group.Get()), S_OK);
    EXPECT_EQ(errors.Occurrences("Invalid bounding, Rad = "), 1);
}

} // namespace
