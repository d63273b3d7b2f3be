// The camera: look-at view down -z with the up fallbacks, lazy inverses, perspective and
// orthographic projections from the six frustum floats, and the lens of a scene camera.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/scene/display/XCamera.h"
#include "engine/scene/graph/XSceneCamera.h"
#include "tests/support/ErrorReportCapture.h"

#include <cmath>
#include <cstring>

namespace {

// Drives XCamera through its setters and checks the matrices it hands back. Position, target and
// up lead to a view that is rebuilt when read, while a view set directly replaces it until the eye
// is moved; the inverse view is worked out on request. The frustum leads to the projection and its
// inverse. Call order matters in these tests, since a read between two setters changes which work
// is still pending. Matrices apply to row vectors, with the translation in m[12] to m[14].
ZefPtr<XCamera> MakeCamera()
{
    return ZefPtr<XCamera>(static_cast<XCamera*>(XCamera::sClass.CreateInstance()));
}

// A tolerance of 0 asks for equal elements; the tests use it where a matrix must come back exactly
// as it was set or kept.
bool SameMatrix(const XMatrix4& a, const XMatrix4& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > tolerance)
            return false;
    return true;
}

void ExpectNear(const XVector3& a, const XVector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

} // namespace

TEST(XCamera, ANewCameraLooksDownMinusZFromTheOrigin)
{
    ZefPtr<XCamera> camera = MakeCamera();
    ASSERT_TRUE(camera);
    EXPECT_TRUE(SameMatrix(camera->GetViewMatrix(), XMatrix4::Identity, 0.0f));
    EXPECT_TRUE(SameMatrix(camera->GetProjectionMatrix(), XMatrix4::Identity, 0.0f));
    const XCameraFrustum& f = camera->GetFrustum();
    EXPECT_EQ(f.Left, -1.0f);
    // Left and Right are both -1, so a new camera has no window width to project with. The
    // projection read above is the identity until SetFrustum supplies a usable window.
    EXPECT_EQ(f.Right, -1.0f);
    EXPECT_EQ(f.Near, 1.0f);
    EXPECT_EQ(f.Far, 300.0f);
    EXPECT_FALSE(f.Orthographic);
    ZefPtr<XCamera> asked = ZefQuery<XCamera>(camera.Get());
    EXPECT_EQ(asked.Get(), camera.Get());
    EXPECT_EQ(camera->Reserved(), S_OK);
}

TEST(XCamera, AxesAndTheUpFallbacks)
{
    // X, Y and Z are the expected eye axes. Z points from the target back to the eye, since the
    // camera looks down -z: a target at (0, 5, 0) seen from the origin gives Z = (0, -1, 0).
    struct Case
    {
        const char* Name;
        XVector3 Position, Target, Up;
        XVector3 X, Y, Z;
    };
    // The part of up that lies along the view is dropped, so (0, 1, 1) still gives Y = (0, 1, 0).
    // An up parallel to the view is replaced by (0, 0, 1), a zero up by (0, 1, 0), and an eye on
    // its target falls back to Z = (0, 0, 1). X is Y cross Z in each row.
    const Case cases[] = {
        {"straight ahead", {0, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"tilted up", {0, 0, 0}, {0, 0, -1}, {0, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"up parallel to the view", {0, 0, 0}, {0, 5, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"looking along x, no up", {0, 0, 0}, {3, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
        {"eye on the target", {1, 1, 1}, {1, 1, 1}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ZefPtr<XCamera> camera = MakeCamera();
        EXPECT_EQ(camera->SetPosition(c.Position), S_OK);
        EXPECT_EQ(camera->SetTarget(c.Target), S_OK);
        EXPECT_EQ(camera->SetUp(c.Up), S_OK);
        XVector3 x, y, z;
        ASSERT_EQ(camera->GetAxes(&x, &y, &z), S_OK);
        ExpectNear(x, c.X);
        ExpectNear(y, c.Y);
        ExpectNear(z, c.Z);
    }
}

TEST(XCamera, ViewAndItsLazyInverse)
{
    ZefPtr<XCamera> camera = MakeCamera();
    const XVector3 eye = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(camera->SetPosition(eye), S_OK);
    // The target shares x and y with the eye, so the view has no turn and is only a move by minus
    // the eye position.
    EXPECT_EQ(camera->SetTarget({1.0f, 2.0f, -10.0f}), S_OK);
    const XMatrix4& view = camera->GetViewMatrix();
    // The eye lands at the origin of eye space.
    XVector3 e;
    e.TransformPoint4(eye, view);
    ExpectNear(e, {0.0f, 0.0f, 0.0f});
    XVector3 ahead;
    // This point lies three units in front of the eye, and in front means negative z in eye space.
    ahead.TransformPoint4({1.0f, 2.0f, 0.0f}, view);
    ExpectNear(ahead, {0.0f, 0.0f, -3.0f});
    // The inverse puts the eye back.
    const XMatrix4& inverse = camera->GetInverseViewMatrix();
    ExpectNear({inverse.m[12], inverse.m[13], inverse.m[14]}, eye);

    // A view set directly stands, and its inverse follows.
    XMatrix4 set = XMatrix4::Identity;
    // A move by 5 along x has a move by -5 as its inverse, which tells this matrix from the
    // rebuilt ones.
    set.m[12] = 5.0f;
    EXPECT_EQ(camera->SetViewMatrix(set), S_OK);
    EXPECT_TRUE(SameMatrix(camera->GetViewMatrix(), set, 0.0f));
    EXPECT_NEAR(camera->GetInverseViewMatrix().m[12], -5.0f, 1e-6f);
    // Moving the eye rebuilds the view from position, target and up.
    EXPECT_EQ(camera->SetPosition({0.0f, 0.0f, 0.0f}), S_OK);
    EXPECT_EQ(camera->SetTarget({0.0f, 0.0f, -1.0f}), S_OK);
    EXPECT_TRUE(SameMatrix(camera->GetViewMatrix(), XMatrix4::Identity, 1e-6f));
    // A view set after a move that was never read stands too.
    ASSERT_EQ(camera->SetPosition({1.0f, 1.0f, 1.0f}), S_OK);
    // The move above left a rebuild pending. Setting the view has to cancel it, or the next read
    // would overwrite this matrix with one made from (1, 1, 1).
    EXPECT_EQ(camera->SetViewMatrix(set), S_OK);
    EXPECT_TRUE(SameMatrix(camera->GetViewMatrix(), set, 0.0f));
    EXPECT_NEAR(camera->GetInverseViewMatrix().m[12], -5.0f, 1e-6f);
}

TEST(XCamera, ASingularViewKeepsTheLastInverse)
{
    ZefPtr<XCamera> camera = MakeCamera();
    EXPECT_EQ(camera->SetPosition({0.0f, 0.0f, 4.0f}), S_OK);
    // Kept by value, so later calls on the camera cannot alter it. The call also makes the camera
    // work out an inverse, the one it must fall back on below.
    const XMatrix4 before = camera->GetInverseViewMatrix();
    ASSERT_EQ(before.m[14], 4.0f);

    XMatrix4 flat = XMatrix4::Identity;
    flat.m[10] = 0.0f; // squashes z: no inverse
    // A matrix without an inverse is accepted here; the trouble is reported when the inverse is
    // asked for.
    ASSERT_EQ(camera->SetViewMatrix(flat), S_OK);
    {
        ErrorReportCapture errors;
        EXPECT_TRUE(SameMatrix(camera->GetInverseViewMatrix(), before, 0.0f));
        EXPECT_EQ(errors.Occurrences("No unique inverse!"), 1);
    }
    // The flag is cleared all the same: asking again reports nothing.
    ErrorReportCapture again;
    EXPECT_TRUE(SameMatrix(camera->GetInverseViewMatrix(), before, 0.0f));
    EXPECT_EQ(again.Count(), 0);
}

TEST(XCamera, OrthographicProjection)
{
    ZefPtr<XCamera> camera = MakeCamera();
    ASSERT_EQ(camera->SetFrustum({-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 300.0f, true}), S_OK);
    const float* p = camera->GetProjectionMatrix().m;
    // With near 1 and far 300, z is scaled by -2 / 299 and moved by -301 / 299. The window from -1
    // to 1 leaves x and y as they are.
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2.0f / 299.0f, 0, 0, 0, -301.0f / 299.0f, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(p[i], expected[i]) << i;
    }

    // Its inverse is exact: projection times inverse is the identity.
    XMatrix43 projection;
    // Drops the fourth column, which is (0, 0, 0, 1) for an orthographic projection, so nothing is
    // lost.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            projection.R.m[r][c] = p[4 * r + c];
    projection.T = {p[12], p[13], p[14]};
    XMatrix43 product;
    product.Multiply(projection, camera->GetInverseProjection());
    EXPECT_TRUE(XMatrix43::IsEqual(product, XMatrix43::Identity, 1e-4f));
}

TEST(XCamera, PerspectiveProjectionWithTheWindowAtDistanceOne)
{
    ZefPtr<XCamera> camera = MakeCamera();
    // The window is off centre on purpose: elements 8 and 9 become 1/3 and 1/2, where a symmetric
    // window would leave them 0 and hide a wrong sign.
    const float l = -0.5f, r = 1.0f, b = -0.25f, t = 0.75f, n = 2.0f, f = 100.0f;
    ASSERT_EQ(camera->SetFrustum({l, r, b, t, n, f, false}), S_OK);
    const float* p = camera->GetProjectionMatrix().m;
    // The near distance does not enter the x and y scales, because the window is measured at
    // distance 1. Here 2 / (r - l) is 1.333; a window on the near plane at 2 would give 2.667.
    const float expected[16] = {2 / (r - l),
                                0,
                                0,
                                0,
                                0,
                                2 / (t - b),
                                0,
                                0,
                                (r + l) / (r - l),
                                (t + b) / (t - b),
                                -(f + n) / (f - n),
                                -1,
                                0,
                                0,
                                -2 * f * n / (f - n),
                                0};
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(p[i], expected[i]) << i;
    }
    // The affine inverse of the 4x3 part undoes that part.
    XMatrix43 part;
    // The dropped fourth column holds the -1 that puts -z into w, so GetInverseProjection undoes
    // only the affine part of a perspective projection, not the divide.
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            part.R.m[row][c] = p[4 * row + c];
    part.T = {p[12], p[13], p[14]};
    XMatrix43 product;
    product.Multiply(part, camera->GetInverseProjection());
    EXPECT_TRUE(XMatrix43::IsEqual(product, XMatrix43::Identity, 1e-4f));
}

TEST(XCamera, AFrustumWithoutExtentIsRefused)
{
    ZefPtr<XCamera> camera = MakeCamera();
    ASSERT_EQ(camera->SetFrustum({-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 10.0f, false}), S_OK);
    const XMatrix4 before = camera->GetProjectionMatrix();
    // In turn: no width, no height (orthographic), near equal to far, and a value that is not a
    // number.
    const XCameraFrustum bad[] = {
        {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 10.0f, false},
        {-1.0f, 1.0f, 2.0f, 2.0f, 1.0f, 10.0f, true},
        {-1.0f, 1.0f, -1.0f, 1.0f, 5.0f, 5.0f, false},
        {-1.0f, std::nanf(""), -1.0f, 1.0f, 1.0f, 10.0f, false},
    };
    for (const XCameraFrustum& f : bad) {
        ErrorReportCapture errors;
        EXPECT_EQ(camera->SetFrustum(f), E_INVALIDARG);
        EXPECT_FALSE(errors.Text().empty());
        // A refused frustum leaves both the matrix and the stored floats as they were, so the
        // camera stays usable.
        EXPECT_TRUE(SameMatrix(camera->GetProjectionMatrix(), before, 0.0f));
        EXPECT_EQ(camera->GetFrustum().Far, 10.0f);
    }
}

TEST(XCamera, LensAndPlacementFromASceneCamera)
{
    ZefPtr<XSceneCamera> node = MakeScene<XSceneCamera>();
    node->m_Aperture[0] = 1.0f;
    node->m_Aperture[1] = 0.75f;
    node->m_FocalLength = 35.0f;
    node->m_NearClip = 1.0f;
    node->m_FarClip = 1000.0f;

    ZefPtr<XCamera> camera = MakeCamera();
    XMatrix4 view = XMatrix4::Identity;
    view.m[13] = 4.0f;
    camera->GetViewMatrix(); // a view set before the first rebuild would be replaced by it
    EXPECT_EQ(camera->SetViewMatrix(view), S_OK);
    // Without a world matrix the view stays.
    ASSERT_EQ(camera->SetFromSceneCamera(node.Get(), nullptr), S_OK);
    const XCameraFrustum& f = camera->GetFrustum();
    // Half the aperture in inches, turned into millimetres, over the focal length: 1 * 25.4 / 2 /
    // 35 = 0.3629, and 0.75 * 25.4 / 2 / 35 = 0.2721. This is the window at distance 1 that the
    // perspective projection expects.
    EXPECT_NEAR(f.Right, 0.3629f, 1e-4f);
    EXPECT_NEAR(f.Left, -0.3629f, 1e-4f);
    EXPECT_NEAR(f.Top, 0.2721f, 1e-4f);
    EXPECT_NEAR(f.Bottom, -0.2721f, 1e-4f);
    EXPECT_EQ(f.Near, 1.0f);
    EXPECT_EQ(f.Far, 1000.0f);
    EXPECT_FALSE(f.Orthographic);
    EXPECT_EQ(camera->GetViewMatrix().m[13], 4.0f);

    // With one, the view is its inverse and stays until the eye is moved.
    XMatrix43 world = XMatrix43::Identity;
    world.T = {1.0f, 2.0f, 3.0f};
    // Leaves a rebuild pending from (9, 9, 9). The view taken from the world matrix must win over
    // it, as a view set directly does.
    EXPECT_EQ(camera->SetPosition({9.0f, 9.0f, 9.0f}), S_OK);
    ASSERT_EQ(camera->SetFromSceneCamera(node.Get(), &world), S_OK);
    const XMatrix4& fromNode = camera->GetViewMatrix();
    // The world matrix only moves by (1, 2, 3), so its inverse moves by the negated amounts.
    EXPECT_EQ(fromNode.m[12], -1.0f);
    EXPECT_EQ(fromNode.m[13], -2.0f);
    EXPECT_EQ(fromNode.m[14], -3.0f);
    EXPECT_EQ(camera->GetInverseViewMatrix().m[14], 3.0f);

    // An unfilled scene camera has no lens: refused, nothing changed.
    ZefPtr<XSceneCamera> empty = MakeScene<XSceneCamera>();
    ErrorReportCapture errors;
    EXPECT_EQ(camera->SetFromSceneCamera(empty.Get(), &world), E_INVALIDARG);
    // The world matrix was passed along as well, but the lens is refused and the earlier far
    // distance of 1000 stays.
    EXPECT_EQ(camera->GetFrustum().Far, 1000.0f);
    EXPECT_EQ(camera->SetFromSceneCamera(nullptr, &world), E_POINTER);
}
