// The cull-sort action: frustum tests against a brute-force clip-space check for symmetric,
// off-centre and orthographic cameras, bins and their sort modes, and the draw stream it writes.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/runtime/math/XMatrix4.h"
#include "engine/scene/actions/XCullSortAction.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/display/XCamera.h"
#include "engine/scene/display/XDisplayList.h"
#include "engine/scene/display/XMatrixEntry.h"
#include "engine/scene/display/XProjectionMatrixEntry.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XLightScope.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XShape.h"
#include "tests/support/ErrorReportCapture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Tests which shapes survive frustum culling and in what order they reach the draw stream. The
// parameterised test places random spheres before each camera and compares the action's verdict
// with sampled points multiplied out by hand. The stream tests use a fixed camera and turn the
// stream into a short string of letters, so that order, repeated matrices and bins can be checked
// at a glance. In both, the order of calls is Reset, SetCamera, Apply, and only then is the count
// or the stream read.
struct CameraCase
{
    const char* Name;
    XCameraFrustum Frustum;
    XVector3 Position;
    XVector3 Target;
};

// Up is fixed at +y, which works because no camera in use looks straight up or down.
ZefPtr<XCamera> MakeCamera(const CameraCase& c)
{
    ZefPtr<XCamera> camera(static_cast<XCamera*>(ZefCreateInstance(XCamera::kClassGuid)));
    EXPECT_EQ(camera->SetFrustum(c.Frustum), S_OK);
    EXPECT_EQ(camera->SetPosition(c.Position), S_OK);
    EXPECT_EQ(camera->SetTarget(c.Target), S_OK);
    EXPECT_EQ(camera->SetUp({0.0f, 1.0f, 0.0f}), S_OK);
    return camera;
}

// The triangle set has no coordinates. It is there because a shape without geometry is not filed.
// The bound is written by hand and marked static, so that it stands as given.
ZefPtr<XShape> ShapeAt(const XVector3& centre, float radius, uint32_t transparency = 0)
{
    ZefPtr<XShape> shape = MakeScene<XShape>();
    ZefPtr<XTriangleSet> geometry = MakeScene<XTriangleSet>();
    shape->SetGeometry(geometry.Get());
    shape->m_Bounds = XBoundSphere{centre, radius};
    shape->m_BoundMode = kUpdateModeStatic;
    shape->SetTransparencyClass(transparency);
    return shape;
}

// A fixed sequence of numbers in [0, 1).
class Sequence
{
public:
    // The unsigned product wraps modulo 2^32, so the same spheres come up in each run. The shift
    // drops the low bits, which vary least in such a generator, and leaves 24 bits that a float
    // holds exactly. The largest result is (2^24 - 1) / 2^24, just below 1.
    float Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return float(m_state >> 8) / float(1u << 24);
    }

private:
    uint32_t m_state = 12345u;
};

// GoogleTest finds this overload by argument type and prints the name instead of the raw bytes of
// the struct.
void PrintTo(const CameraCase& c, std::ostream* os)
{
    *os << c.Name;
}

class CullSortTest : public ::testing::TestWithParam<CameraCase>
{
};

// A sphere is visible when some point of it lands inside the clip volume, and certainly hidden
// when all of it lies beyond one clip plane. Points are sampled over the sphere's surface.
TEST_P(CullSortTest, FilesEveryVisibleSphereAndDropsEverySphereBeyondAPlane)
{
    ZefPtr<XCamera> camera = MakeCamera(GetParam());
    XMatrix4 viewProjection;
    // View comes first because points are row vectors here: they are multiplied from the left, and
    // the translation sits in row 3.
    viewProjection.Multiply(camera->GetViewMatrix(), camera->GetProjectionMatrix());

    Sequence random;
    std::vector<XVector3> directions;
    // 24 steps around and 13 from pole to pole give 312 unit vectors. At j = 0 and j = 12 the
    // angle b is -90 and +90 degrees, so both poles are included.
    for (int i = 0; i < 24; ++i)
        for (int j = 0; j <= 12; ++j) {
            const float a = 2.0f * float(M_PI) * float(i) / 24.0f;
            const float b = float(M_PI) * (float(j) / 12.0f - 0.5f);
            directions.push_back({std::cos(b) * std::cos(a), std::sin(b), std::cos(b) * std::sin(a)});
        }

    int visible = 0;
    int hidden = 0;
    for (int n = 0; n < 400; ++n) {
        // Centres fall within -30 to 30 in x and y and -40 to 40 in z, and radii between 0.2 and
        // 4.2. That spreads spheres inside, across and outside the frustums.
        const XVector3 centre{(random.Next() - 0.5f) * 60.0f, (random.Next() - 0.5f) * 60.0f,
                              (random.Next() - 0.5f) * 80.0f};
        const float radius = 0.2f + random.Next() * 4.0f;
        bool anyInside = false;
        bool beyondOnePlane = false;
        float worst[6] = {1e30f, 1e30f, 1e30f, 1e30f, 1e30f, 1e30f}; // max over samples of -(plane value)
        // Starts below any value a sample can give, so that the first sample always replaces it.
        for (int k = 0; k < 6; ++k)
            worst[k] = -1e30f;
        for (const XVector3& d : directions) {
            const XVector3 p{centre.x + d.x * radius, centre.y + d.y * radius, centre.z + d.z * radius};
            float clip[4];
            for (int c = 0; c < 4; ++c)
                clip[c] = p.x * viewProjection.At(0, c) + p.y * viewProjection.At(1, c) +
                          p.z * viewProjection.At(2, c) + viewProjection.At(3, c);
            const float w = clip[3];
            // One value per clip plane, negative when the point is outside it. For x = 2 and w =
            // 1, w - x is -1, so the point is beyond the right plane. Clip z runs from -w to w, as
            // in OpenGL.
            const float values[6] = {w + clip[0], w - clip[0], w - clip[1], w + clip[1], w + clip[2], w - clip[2]};
            bool inside = true;
            for (int k = 0; k < 6; ++k) {
                inside = inside && values[k] >= 0.0f;
                // Keeps the largest value seen for each plane. If even that is negative, all
                // samples lie outside the same plane.
                worst[k] = std::max(worst[k], values[k]);
            }
            anyInside = anyInside || inside;
        }
        // The real sphere bulges a little between the samples, so the margin of 0.05 leaves out
        // spheres that barely miss a plane.
        for (int k = 0; k < 6; ++k)
            beyondOnePlane = beyondOnePlane || worst[k] < -0.05f;

        ZefPtr<XGroup> root = MakeScene<XGroup>();
        root->m_Bounds.SetEmpty();
        // A root this large surrounds every sphere and crosses the planes, so it is neither
        // dropped nor wholly inside and the child has to be tested itself.
        root->m_Bounds.Radius = 1e9f;
        EXPECT_EQ(root->AddChild(ShapeAt(centre, radius).Get()), S_OK);
        ZefPtr<XCullSortAction> cull = MakeScene<XCullSortAction>();
        EXPECT_EQ(cull->Reset(), S_OK);
        EXPECT_EQ(cull->SetCamera(camera.Get(), nullptr), S_OK);
        ASSERT_EQ(cull->Apply(root.Get()), S_OK);
        // The action is new for each sphere and the graph has one shape, so the count can only be
        // 0 or 1.
        const bool filed = cull->GetFiledCount() == 1;
        if (anyInside) {
            ++visible;
            EXPECT_TRUE(filed) << "sphere " << n << " at (" << centre.x << ", " << centre.y << ", " << centre.z
                               << ") radius " << radius << " is visible";
        }
        // Spheres that are neither seen nor clearly beyond one plane get no check. Near a corner
        // of the frustum a plane test may keep a sphere that is in fact hidden.
        if (beyondOnePlane) {
            ++hidden;
            EXPECT_FALSE(filed) << "sphere " << n << " at (" << centre.x << ", " << centre.y << ", " << centre.z
                                << ") radius " << radius << " lies beyond a plane";
        }
    }
    // The cases cover both outcomes.
    EXPECT_GT(visible, 10);
    EXPECT_GT(hidden, 20);
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
// In the last case the first range runs from 2 to 14, which puts the camera's own axis outside the
// view volume.
INSTANTIATE_TEST_SUITE_P(
    Cameras, CullSortTest,
    ::testing::Values(
        CameraCase{"SymmetricLookingDownMinusZ", {-0.5f, 0.5f, -0.4f, 0.4f, 1.0f, 50.0f, false}, {0, 0, 0}, {0, 0, -1}},
        CameraCase{"SymmetricTurned", {-0.8f, 0.8f, -0.6f, 0.6f, 0.5f, 60.0f, false}, {3, 2, 10}, {-5, 0, -4}},
        CameraCase{"OffCentre", {-0.2f, 0.9f, -0.7f, 0.1f, 1.0f, 40.0f, false}, {0, 0, 0}, {0, 0, -1}},
        CameraCase{"Orthographic", {-10.0f, 10.0f, -8.0f, 8.0f, 1.0f, 30.0f, true}, {0, 0, 0}, {0, 0, -1}},
        CameraCase{"OrthographicOffCentre", {2.0f, 14.0f, -3.0f, 9.0f, 1.0f, 30.0f, true}, {1, 1, 5}, {1, 1, -5}}),
    [](const ::testing::TestParamInfo<CameraCase>& info) { return std::string(info.param.Name); });

// The camera sits at the origin and looks down -z. Its window is 2 by 2 at distance 1, so at z =
// -10 it sees x and y from -10 to 10. The root's bound of 1000 crosses the planes, which leaves
// the culling to the children.
class CullSortStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Camera = MakeCamera({"", {-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 100.0f, false}, {0, 0, 0}, {0, 0, -1}});
        m_Cull = MakeScene<XCullSortAction>();
        m_Root = MakeScene<XGroup>();
        m_Root->m_Bounds = XBoundSphere{{0, 0, 0}, 1000.0f};
        m_Root->m_BoundMode = kUpdateModeStatic;
    }
    // Reset starts a new stream but leaves bin and culling settings alone, so tests set those
    // first and then call this. A test that needs two cameras in one stream cannot use it.
    XDisplayList* Frame()
    {
        EXPECT_EQ(m_Cull->Reset(), S_OK);
        EXPECT_EQ(m_Cull->SetCamera(m_Camera.Get(), nullptr), S_OK);
        EXPECT_EQ(m_Cull->Apply(m_Root.Get()), S_OK);
        return m_Cull->GetDrawStream();
    }
    // The stream as letters: P projection, M matrix, L light scope, S shape.
    static std::string Shape(XDisplayList* stream)
    {
        std::string text;
        for (uint32_t i = 0; i < stream->GetCount(); ++i) {
            XContainer* c = stream->GetEntry(i);
            if (c->GetClass() == &XProjectionMatrixEntry::sClass)
                text += 'P';
            else if (c->GetClass() == &XMatrixEntry::sClass)
                text += 'M';
            else if (c->GetClass() == &XLightScope::sClass)
                text += 'L';
            else
                text += 'S';
        }
        return text;
    }

    ZefPtr<XCamera> m_Camera;
    ZefPtr<XCullSortAction> m_Cull;
    ZefPtr<XGroup> m_Root;
};

TEST_F(CullSortStreamTest, ShapesUnderOneMatrixShareItsEntryAndTheProjectionIsWrittenOnce)
{
    EXPECT_EQ(m_Root->AddChild(ShapeAt({0, 0, -10}, 1).Get()), S_OK);
    EXPECT_EQ(m_Root->AddChild(ShapeAt({1, 0, -10}, 1).Get()), S_OK);
    EXPECT_EQ(Shape(Frame()), "PMSS");
}

TEST_F(CullSortStreamTest, TransparentShapesFollowTheOpaqueOnesFarthestFirst)
{
    // The shapes are added in the order near, wall, far. That matches neither the bins nor the
    // depth, so the right order can only come from the sorting.
    ZefPtr<XShape> nearGlass = ShapeAt({0, 0, -5}, 1, kTransparencyBlended);
    ZefPtr<XShape> farGlass = ShapeAt({0, 0, -20}, 1, kTransparencyBlended);
    ZefPtr<XShape> wall = ShapeAt({0, 0, -30}, 1);
    EXPECT_EQ(m_Root->AddChild(nearGlass.Get()), S_OK);
    EXPECT_EQ(m_Root->AddChild(wall.Get()), S_OK);
    EXPECT_EQ(m_Root->AddChild(farGlass.Get()), S_OK);
    EXPECT_EQ(m_Cull->SetDefaultBin(0, 0), S_OK);
    // Opaque shapes go to bin 0 and transparent ones to bin 1. Bins are written in rising order,
    // which puts the wall ahead of the glass although it is added second.
    EXPECT_EQ(m_Cull->SetDefaultBin(1, 1), S_OK);
    EXPECT_EQ(m_Cull->SetBinSortMode(0, kCullSortByState), S_OK);
    // View space z is negative in front of the camera, so ascending means -20 before -5: the
    // farthest is drawn first, as blending needs.
    EXPECT_EQ(m_Cull->SetBinSortMode(1, kCullSortAscendingZ), S_OK);
    XDisplayList* stream = Frame();
    ASSERT_EQ(Shape(stream), "PMSSS");
    EXPECT_EQ(stream->GetEntry(2), wall.Get());
    EXPECT_EQ(stream->GetEntry(3), farGlass.Get());
    EXPECT_EQ(stream->GetEntry(4), nearGlass.Get());
}

TEST_F(CullSortStreamTest, ATransformGetsItsOwnMatrixEntryAndTheMatrixComesBackAfterIt)
{
    ZefPtr<XGroup> moved = MakeScene<XGroup>();
    ZefPtr<XMatrix> core = MakeScene<XMatrix>();
    core->m_Matrix.SetTranslation(0, 0, -10);
    moved->SetCore(core.Get());
    moved->m_Bounds = XBoundSphere{{0, 0, 0}, 1000.0f};
    moved->m_BoundMode = kUpdateModeStatic;
    EXPECT_EQ(moved->AddChild(ShapeAt({0, 0, 0}, 1).Get()), S_OK);
    EXPECT_EQ(m_Root->AddChild(ShapeAt({0, 0, -10}, 1).Get()), S_OK);
    EXPECT_EQ(m_Root->AddChild(moved.Get()), S_OK);
    EXPECT_EQ(m_Root->AddChild(ShapeAt({0, 0, -10}, 1).Get()), S_OK);
    XDisplayList* stream = Frame();
    // The third M is the root's matrix again. Without it the last shape would be drawn with the
    // matrix of the moved group.
    ASSERT_EQ(Shape(stream), "PMSMSMS");
    // Entry 3 is the second M. Row 3 holds the translation, and with the camera at the origin
    // looking down -z the view adds nothing to the -10.
    EXPECT_FLOAT_EQ(static_cast<XMatrixEntry*>(stream->GetEntry(3))->m_Matrix.At(3, 2), -10.0f);
}

TEST_F(CullSortStreamTest, MaskIsSetOnlyForMatricesWhoseShapesNeededTesting)
{
    m_Root->m_Bounds = XBoundSphere{{0, 0, -10}, 1.0f}; // wholly inside: nothing below is tested
    EXPECT_EQ(m_Root->AddChild(ShapeAt({0, 0, -10}, 1).Get()), S_OK);
    XDisplayList* stream = Frame();
    ASSERT_EQ(Shape(stream), "PMS");
    // The root's sphere lies wholly inside the frustum, so its children are accepted untested and
    // the matrix carries no planes.
    EXPECT_EQ(static_cast<XMatrixEntry*>(stream->GetEntry(1))->m_FrustumIntersectionMask, 0);

    m_Root->m_Bounds = XBoundSphere{{0, 0, 0}, 1000.0f};
    // This sphere reaches from z = -0.5 to -1.5 and the near plane is at -1, so it is cut but
    // still filed.
    EXPECT_EQ(m_Root->AddChild(ShapeAt({0, 0, -1}, 0.5f).Get()), S_OK); // touches the near plane
    stream = Frame();
    ASSERT_EQ(Shape(stream), "PMSS");
    // 63 is six low bits, all set, against 0 in the frame before. The root's larger bound now
    // makes the shapes below it be tested.
    EXPECT_EQ(static_cast<XMatrixEntry*>(stream->GetEntry(1))->m_FrustumIntersectionMask, 63);
}

TEST_F(CullSortStreamTest, WithCullingOffEveryShapeWithGeometryIsFiled)
{
    ZefPtr<XShape> behind = ShapeAt({0, 0, 50}, 1);
    EXPECT_EQ(m_Root->AddChild(behind.Get()), S_OK);
    EXPECT_EQ(m_Root->AddChild(MakeScene<XShape>().Get()), S_OK); // nothing to draw
    EXPECT_EQ(m_Cull->SetCullingEnabled(false), S_OK);
    XDisplayList* stream = Frame();
    // Two shapes were added, but the one without geometry is left out even with culling off.
    ASSERT_EQ(Shape(stream), "PMS");
    EXPECT_EQ(stream->GetEntry(2), behind.Get());
    EXPECT_EQ(m_Cull->SetCullingEnabled(true), S_OK);
    // The same graph again with culling back on: the shape at z = 50 is behind the camera and must
    // not appear anywhere in the stream.
    stream = Frame();
    for (uint32_t i = 0; i < stream->GetCount(); ++i) {
        EXPECT_NE(stream->GetEntry(i), behind.Get());
    }
}

TEST_F(CullSortStreamTest, AHiddenBinTakesItsWholeSubtreeAndAnUnknownBinIsReported)
{
    // With four bins the valid numbers are 0 to 3, which makes bin 3 usable below and bin 9
    // unknown.
    EXPECT_EQ(m_Cull->SetBinCount(4), S_OK);
    EXPECT_EQ(m_Cull->SetBinSortMode(3, kCullSortHidden), S_OK);
    ZefPtr<XBinSelector> hidden = MakeScene<XBinSelector>();
    hidden->m_OpaqueBin = 3;
    hidden->m_TransparentBin = 3;
    hidden->m_Bounds = XBoundSphere{{0, 0, 0}, 1000.0f};
    hidden->m_BoundMode = kUpdateModeStatic;
    ZefPtr<XBinSelector> inner = MakeScene<XBinSelector>();
    // The inner selector asks for a visible bin, but it sits below a hidden one and must not bring
    // its shape back.
    inner->m_OpaqueBin = 1;
    inner->m_Bounds = hidden->m_Bounds;
    EXPECT_EQ(inner->AddChild(ShapeAt({0, 0, -10}, 1).Get()), S_OK);
    EXPECT_EQ(hidden->AddChild(inner.Get()), S_OK);
    EXPECT_EQ(m_Root->AddChild(hidden.Get()), S_OK);
    // The stream is wholly empty: projection and matrix entries are written only when a shape
    // needs them.
    EXPECT_EQ(Shape(Frame()), "");

    ZefPtr<XBinSelector> beyond = MakeScene<XBinSelector>();
    beyond->m_OpaqueBin = 9;
    beyond->m_Bounds = hidden->m_Bounds;
    EXPECT_EQ(beyond->AddChild(ShapeAt({0, 0, -10}, 1).Get()), S_OK);
    EXPECT_EQ(m_Root->AddChild(beyond.Get()), S_OK);
    EXPECT_EQ(m_Root->AddChild(ShapeAt({0, 0, -10}, 1).Get()), S_OK);
    ErrorReportCapture errors;
    // Only the plain shape under the root remains. The one below bin 9 is dropped with a report,
    // and the rest of the frame is still written.
    EXPECT_EQ(Shape(Frame()), "PMS");
    EXPECT_EQ(errors.Occurrences("render bin 9 does not exist"), 1);
}

TEST_F(CullSortStreamTest, TwoLayersWithOneProjectionShareItsEntry)
{
    EXPECT_EQ(m_Root->AddChild(ShapeAt({0, 0, -10}, 1).Get()), S_OK);
    // Same frustum as the first camera but one unit further back, so the projection is equal while
    // the view differs.
    ZefPtr<XCamera> second = MakeCamera({"", {-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 100.0f, false}, {0, 0, 1}, {0, 0, -1}});
    // Reset is called once and Apply twice, so both layers end up in one stream. The second needs
    // a new matrix entry but no second projection.
    EXPECT_EQ(m_Cull->Reset(), S_OK);
    EXPECT_EQ(m_Cull->SetCamera(m_Camera.Get(), nullptr), S_OK);
    EXPECT_EQ(m_Cull->Apply(m_Root.Get()), S_OK);
    EXPECT_EQ(m_Cull->SetCamera(second.Get(), nullptr), S_OK);
    EXPECT_EQ(m_Cull->Apply(m_Root.Get()), S_OK);
    EXPECT_EQ(Shape(m_Cull->GetDrawStream()), "PMSMS");
}

TEST_F(CullSortStreamTest, AScopedShapeCarriesItsLightScopeWithTheCameraView)
{
    ZefPtr<XGroup> lit = MakeScene<XGroup>();
    ZefPtr<XLightScope> scope = MakeScene<XLightScope>();
    lit->SetCore(scope.Get());
    lit->m_Bounds = XBoundSphere{{0, 0, 0}, 1000.0f};
    lit->m_BoundMode = kUpdateModeStatic;
    EXPECT_EQ(lit->AddChild(ShapeAt({0, 0, -10}, 1).Get()), S_OK);
    EXPECT_EQ(m_Root->AddChild(ShapeAt({0, 0, -5}, 1).Get()), S_OK);
    EXPECT_EQ(m_Root->AddChild(lit.Get()), S_OK);
    EXPECT_EQ(m_Root->AddChild(ShapeAt({0, 0, -15}, 1).Get()), S_OK);
    // Sorting by depth puts the scoped shape at z = -10 between the two others, so the scope has
    // to be entered and left again within one bin.
    EXPECT_EQ(m_Cull->SetBinSortMode(1, kCullSortAscendingZ), S_OK);
    XDisplayList* stream = Frame();
    // Farthest first: the unscoped far shape, the scoped one, the near one back in the default scope.
    ASSERT_EQ(Shape(stream), "PMSLSLS");
    // Entry 3 is the first L, the scope set as the group's core. The second L returns to the
    // default scope, so that the last shape is not lit by this one.
    EXPECT_EQ(stream->GetEntry(3), scope.Get());
    for (int i = 0; i < 16; ++i) {
        // The action writes the camera's view matrix into the scope object during the walk, and
        // all 16 elements must match.
        EXPECT_FLOAT_EQ(scope->m_ViewMatrix.m[i], m_Camera->GetViewMatrix().m[i]);
    }
}

} // namespace
