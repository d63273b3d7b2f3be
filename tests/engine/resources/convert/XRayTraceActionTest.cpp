// Ray queries against a graph's triangles: faces and cull modes, the parameter range, the lazily
// split tree, the nearest hit across the splitting plane, and damaged geometry.
#include "tests/engine/resources/convert/VisibilityTestScenes.h"
#include "tests/support/ErrorReportCapture.h"

#include "engine/resources/convert/XRayTraceAction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

ZefPtr<XRayTraceAction> NewTracer()
{
    return ZefPtr<XRayTraceAction>(static_cast<XRayTraceAction*>(ZefCreateInstance(XRayTraceAction::kClassGuid)));
}

// The triangle (0,0,0), (1,0,0), (0,1,0): its front faces +z.
ZefPtr<XShape> UnitTriangle()
{
    return TriangleShape({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
}

// A small triangle in the plane x = x0 around (x0, y, z), front towards -x.
void AddWallTriangle(std::vector<XVector3>& corners, float x0, float y, float z, float size)
{
    corners.insert(corners.end(), {{x0, y - size, z - size}, {x0, y - size, z + size}, {x0, y + size, z}});
}

TEST(RayTrace, TestsBothFacesByDefault)
{
    EXPECT_EQ(NewTracer()->GetCullMode(), XRayTraceAction::kCullNone);
}

struct FaceCase
{
    const char* Name;
    float OriginZ, DirectionZ;
    int32_t CullMode;
    bool Hit;
};

class RayTraceFaces : public testing::TestWithParam<FaceCase>
{
};

TEST_P(RayTraceFaces, FollowTheCullMode)
{
    const FaceCase& c = GetParam();
    ZefPtr<XShape> shape = UnitTriangle();
    ZefPtr<XGroup> scene = GroupOf({shape.Get()});
    ZefPtr<XRayTraceAction> tracer = NewTracer();
    ASSERT_EQ(tracer->Apply(scene.Get()), S_OK);
    ASSERT_EQ(tracer->SetCullMode(c.CullMode), S_OK);
    XShape* hitShape = nullptr;
    XVector3 hitPoint{-1, -1, -1};
    EXPECT_EQ(tracer->Intersect({0.2f, 0.2f, c.OriginZ}, {0, 0, c.DirectionZ}, 0, 100, &hitShape, &hitPoint), c.Hit);
    if (c.Hit) {
        EXPECT_EQ(hitShape, shape.Get());
        EXPECT_FLOAT_EQ(hitPoint.x, 0.2f);
        EXPECT_FLOAT_EQ(hitPoint.y, 0.2f);
        EXPECT_FLOAT_EQ(hitPoint.z, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(UnitTriangle, RayTraceFaces,
                         testing::Values(FaceCase{"FrontFaceCullingBackFaces", 1, -1, 0, true},
                                         FaceCase{"FrontFaceBothFaces", 1, -1, 1, true},
                                         FaceCase{"FrontFaceNearestFront", 1, -1, 2, true},
                                         FaceCase{"BackFaceCullingBackFaces", -1, 1, 0, false},
                                         FaceCase{"BackFaceBothFaces", -1, 1, 1, true},
                                         FaceCase{"BackFaceNearestFront", -1, 1, 2, false},
                                         FaceCase{"PointingAway", 1, 1, 1, false}),
                         [](const testing::TestParamInfo<FaceCase>& info) { return std::string(info.param.Name); });

TEST(RayTrace, ReportsOnlyHitsInsideTheParameterRange)
{
    ZefPtr<XGroup> scene = GroupOf({UnitTriangle().Get()});
    ZefPtr<XRayTraceAction> tracer = NewTracer();
    ASSERT_EQ(tracer->Apply(scene.Get()), S_OK);
    const XVector3 origin{0.2f, 0.2f, 0.5f}, down{0, 0, -1};
    EXPECT_FALSE(tracer->Intersect(origin, down, 1, 100, nullptr, nullptr)); // the hit is at t = 0.5
    EXPECT_FALSE(tracer->Intersect(origin, down, 0, 0.4f, nullptr, nullptr));
    XVector3 point{};
    EXPECT_TRUE(tracer->Intersect(origin, down, 0, 100, nullptr, &point));
    EXPECT_FLOAT_EQ(point.z, 0);
    // The direction need not be of unit length: t is measured in its units.
    EXPECT_TRUE(tracer->Intersect(origin, {0, 0, -4}, 0.1f, 0.2f, nullptr, &point));
    EXPECT_FALSE(tracer->Intersect(origin, {0, 0, -4}, 0.2f, 1, nullptr, nullptr));
}

TEST(RayTrace, TakesTheGraphsTransformsAndTheNearestShape)
{
    ZefPtr<XShape> near = TriangleShape({{0, 0, 5}, {10, 0, 5}, {0, 10, 5}});
    ZefPtr<XShape> far = TriangleShape({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});
    ZefPtr<XGroup> scene = GroupOf({far.Get(), near.Get()});
    ZefPtr<XRayTraceAction> tracer = NewTracer();
    ASSERT_EQ(tracer->Apply(scene.Get()), S_OK);
    EXPECT_EQ(tracer->GetTriangleCount(), 2u);
    XShape* hit = nullptr;
    ASSERT_TRUE(tracer->Intersect({1, 1, 10}, {0, 0, -1}, 0, 100, &hit, nullptr));
    EXPECT_EQ(hit, near.Get());
    ASSERT_TRUE(tracer->Intersect({1, 1, -10}, {0, 0, 1}, 0, 100, &hit, nullptr));
    EXPECT_EQ(hit, far.Get());
}

// n small walls across the x axis at x0, x0 + 0.1, ..., spread along z around height y.
std::vector<XVector3> Fillers(float x0, int n, float size = 0.5f, float y = 20)
{
    std::vector<XVector3> corners;
    for (int i = 0; i < n; ++i)
        AddWallTriangle(corners, x0 + 0.1f * float(i), y, float(i) * 3, size);
    return corners;
}

TEST(RayTrace, LeavesTenTrianglesUnsplit)
{
    ZefPtr<XGroup> scene = GroupOf({TriangleShape(Fillers(0, 10)).Get()});
    ZefPtr<XRayTraceAction> tracer = NewTracer();
    ASSERT_EQ(tracer->Apply(scene.Get()), S_OK);
    EXPECT_EQ(tracer->GetNodeKind(0), XRayTraceAction::kNodeUnexamined);
    tracer->Intersect({-5, 20, 0}, {1, 0, 0}, 0, 100, nullptr, nullptr);
    EXPECT_EQ(tracer->GetNodeCount(), 1u);
    EXPECT_EQ(tracer->GetNodeKind(0), XRayTraceAction::kNodeLeaf);
}

TEST(RayTrace, SplitsOnlyWhenFiveTrianglesLieWhollyOnEachSide)
{
    // Eleven triangles stacked on one spot: no plane leaves five on each side.
    std::vector<XVector3> stacked;
    for (int i = 0; i < 11; ++i)
        AddWallTriangle(stacked, 0, 0, 0, 1);
    ZefPtr<XGroup> pile = GroupOf({TriangleShape(stacked).Get()});
    ZefPtr<XRayTraceAction> tracer = NewTracer();
    ASSERT_EQ(tracer->Apply(pile.Get()), S_OK);
    EXPECT_TRUE(tracer->Intersect({-5, 0, 0}, {1, 0, 0}, 0, 100, nullptr, nullptr));
    EXPECT_EQ(tracer->GetNodeKind(0), XRayTraceAction::kNodeLeaf);

    // Six here and six far off on x: split between them.
    std::vector<XVector3> apart = Fillers(0, 6);
    const std::vector<XVector3> more = Fillers(50, 6);
    apart.insert(apart.end(), more.begin(), more.end());
    ZefPtr<XGroup> scene = GroupOf({TriangleShape(apart).Get()});
    ASSERT_EQ(tracer->Apply(scene.Get()), S_OK);
    EXPECT_TRUE(tracer->Intersect({-5, 20, 0}, {1, 0, 0}, 0, 100, nullptr, nullptr));
    EXPECT_EQ(tracer->GetNodeKind(0), 0);
    EXPECT_GT(tracer->GetNodeSplit(0), 0.5f);
    EXPECT_LE(tracer->GetNodeSplit(0), 50.0f);
    EXPECT_EQ(tracer->GetNodeCount(), 3u);
}

TEST(RayTrace, TestsATriangleInBothChildrenOncePerRay)
{
    // Five small triangles at each end and two long ones reaching across: the long ones go to
    // both children. The ray runs in their plane, so it hits nothing and visits both leaves.
    std::vector<XVector3> corners;
    for (int i = 0; i < 5; ++i) {
        corners.insert(corners.end(), {{float(i), 0, 0}, {float(i) + 0.5f, 0, 0}, {float(i), 1, 0}});
        corners.insert(corners.end(), {{float(50 + i), 0, 0}, {float(50 + i) + 0.5f, 0, 0}, {float(50 + i), 1, 0}});
    }
    corners.insert(corners.end(), {{0, 2, 0}, {55, 2, 0}, {0, 3, 0}});
    corners.insert(corners.end(), {{0, 4, 0}, {55, 4, 0}, {0, 5, 0}});
    ZefPtr<XGroup> scene = GroupOf({TriangleShape(corners).Get()});
    ZefPtr<XRayTraceAction> tracer = NewTracer();
    ASSERT_EQ(tracer->Apply(scene.Get()), S_OK);
    EXPECT_FALSE(tracer->Intersect({-1, 0.5f, 0}, {1, 0, 0}, 0, 100, nullptr, nullptr));
    ASSERT_EQ(tracer->GetNodeKind(0), 0);
    EXPECT_EQ(tracer->GetNodeTriangleCount(1), 7u);
    EXPECT_EQ(tracer->GetNodeTriangleCount(2), 7u);
    EXPECT_EQ(tracer->GetTriangleTestCount(), 12u);
}

TEST(RayTrace, FindsTheNearestHitWhenTheFirstChildsHitLiesBeyondThePlane)
{
    // The root splits on x at the wall (x = 6). Along +x the left child is searched first: it
    // holds a slanted triangle reaching across the plane, hit at x = 7.6. The wall, in the right
    // child only, is nearer. (The fillers, far off the ray, make the wall's plane the cheapest.)
    std::vector<XVector3> corners = Fillers(0, 5, 20, 100);
    const std::vector<XVector3> right = Fillers(30, 5, 0.5f, 100);
    corners.insert(corners.end(), right.begin(), right.end());
    ZefPtr<XShape> fillers = TriangleShape(corners);
    ZefPtr<XShape> slanted = TriangleShape({{-2, -10, -10}, {-2, -10, 10}, {14, 10, 0}}); // x = 7.6 at y = 2
    ZefPtr<XShape> wall = TriangleShape({{6, 0, -10}, {6, 0, 10}, {6, 20, 0}});
    ZefPtr<XGroup> scene = GroupOf({fillers.Get(), slanted.Get(), wall.Get()});
    ZefPtr<XRayTraceAction> tracer = NewTracer();
    ASSERT_EQ(tracer->Apply(scene.Get()), S_OK);
    XShape* hit = nullptr;
    XVector3 point{};
    ASSERT_TRUE(tracer->Intersect({-5, 2, 0}, {1, 0, 0}, 0, 100, &hit, &point));
    ASSERT_EQ(tracer->GetNodeKind(0), 0) << "the scene must split on x";
    ASSERT_FLOAT_EQ(tracer->GetNodeSplit(0), 6.0f);
    ASSERT_EQ(tracer->GetNodeKind(1), XRayTraceAction::kNodeLeaf);
    ASSERT_EQ(tracer->GetNodeTriangleCount(1), 6u) << "the slanted triangle is in the first child";
    EXPECT_EQ(hit, wall.Get());
    EXPECT_FLOAT_EQ(point.x, 6);
    // Without the wall the slanted triangle is the answer.
    ZefPtr<XGroup> without = GroupOf({fillers.Get(), slanted.Get()});
    ASSERT_EQ(tracer->Apply(without.Get()), S_OK);
    ASSERT_TRUE(tracer->Intersect({-5, 2, 0}, {1, 0, 0}, 0, 100, &hit, &point));
    EXPECT_EQ(hit, slanted.Get());
    EXPECT_NEAR(point.x, 7.6, 1e-4);
}

TEST(RayTrace, MatchesBruteForceOnARandomScene)
{
    // Many triangles, many rays: the tree's answer is the nearest of all triangles.
    std::vector<XVector3> corners;
    uint32_t seed = 7;
    const auto next = [&]() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (int i = 0; i < 2000; ++i) {
        const XVector3 c{next() * 100, next() * 100, next() * 100};
        corners.insert(corners.end(),
                       {c, {c.x + next() * 5, c.y + next() * 5, c.z}, {c.x, c.y + next() * 5, c.z + next() * 5}});
    }
    ZefPtr<XGroup> scene = GroupOf({TriangleShape(std::vector<XVector3>(corners.begin(), corners.begin() + 3000)).Get(),
                                    TriangleShape(std::vector<XVector3>(corners.begin() + 3000, corners.end())).Get()});
    ZefPtr<XRayTraceAction> tracer = NewTracer();
    ASSERT_EQ(tracer->Apply(scene.Get()), S_OK);
    ZefPtr<XRayTraceAction> single = NewTracer();
    int agreed = 0, hits = 0;
    for (int r = 0; r < 300; ++r) {
        const XVector3 origin{next() * 100, next() * 100, next() * 100};
        const XVector3 direction{next() - 0.5f, next() - 0.5f, next() - 0.5f};
        XVector3 point{};
        const bool found = tracer->Intersect(origin, direction, 0.001f, 1e20f, nullptr, &point);
        // Brute force: each triangle on its own.
        float best = 1e30f;
        for (size_t t = 0; t < corners.size(); t += 3) {
            const XVector3 e1 = corners[t + 1] - corners[t], e2 = corners[t + 2] - corners[t];
            const XVector3 p = XVector3::Cross(direction, e2);
            const float det = XVector3::Dot(p, e1);
            if (std::fabs(det) < 1e-4f)
                continue;
            const float s = det < 0 ? -1.0f : 1.0f;
            const XVector3 w = origin - corners[t];
            const float u = s * XVector3::Dot(w, p);
            const XVector3 q = XVector3::Cross(w, e1);
            const float v = s * XVector3::Dot(direction, q);
            if (u < -0.01f || u - std::fabs(det) > -0.01f || v < -0.01f || v + u - std::fabs(det) > -0.01f)
                continue;
            const float tt = XVector3::Dot(e2, q) / det;
            if (tt >= 0.001f && tt < best)
                best = tt;
        }
        if (best < 1e30f)
            ++hits;
        if (found == (best < 1e30f) && (!found || std::fabs(point.x - (origin.x + direction.x * best)) < 1e-3f))
            ++agreed;
    }
    EXPECT_GT(hits, 50);
    EXPECT_EQ(agreed, 300);
}

TEST(RayTrace, BoundsTheListsWhenManyTrianglesSpanTheWholeScene)
{
    // A thousand triangles reaching from end to end would be listed in every node of a tree
    // split between two thousand small ones. (The rays below run in their plane and miss them.)
    std::vector<XVector3> corners;
    for (int i = 0; i < 1000; ++i)
        corners.insert(corners.end(), {{0, 5, -1}, {2000, 5, -1}, {0, 5, 1}});
    for (int i = 0; i < 2000; ++i)
        AddWallTriangle(corners, float(i), 5, 0, 0.4f);
    ZefPtr<XGroup> scene = GroupOf({TriangleShape(std::vector<XVector3>(corners.begin(), corners.begin() + 4500)).Get(),
                                    TriangleShape(std::vector<XVector3>(corners.begin() + 4500, corners.end())).Get()});
    ZefPtr<XRayTraceAction> tracer = NewTracer();
    ASSERT_EQ(tracer->Apply(scene.Get()), S_OK);
    // Rays upwards between the small ones reach every part of the tree and hit nothing.
    for (int r = 0; r < 400; ++r)
        EXPECT_FALSE(tracer->Intersect({float(r) * 5 + 0.5f, 5, -1}, {0, 0, 1}, 0, 1e20f, nullptr, nullptr));
    EXPECT_GT(tracer->GetNodeCount(), 100u);
    EXPECT_GT(tracer->GetStoredEntryCount(), 32u * 3000);
    EXPECT_LE(tracer->GetStoredEntryCount(), 32u * 3000 + 65536);
    XVector3 point{};
    ASSERT_TRUE(tracer->Intersect({-1, 5, 0}, {1, 0, 0}, 0, 1e20f, nullptr, &point));
    EXPECT_FLOAT_EQ(point.x, 0);
    ASSERT_TRUE(tracer->Intersect({1500.5f, 5, 0}, {1, 0, 0}, 0, 1e20f, nullptr, &point));
    EXPECT_FLOAT_EQ(point.x, 1501);
}

TEST(RayTrace, LeavesOutTrianglesThatAreNotFiniteAndSurvivesDegenerateOnes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<XVector3> corners = {{0, 0, 0}, {1, 0, 0},   {0, 1, 0}, {nan, 0, 0}, {1, 0, 0},
                                     {0, 1, 0}, {0, 0, inf}, {1, 0, 0}, {0, 1, 0}};
    // Points and lines, and a pile of identical triangles that no plane can separate.
    for (int i = 0; i < 40; ++i)
        corners.insert(corners.end(), {{0.5f, 0.5f, 3}, {0.5f, 0.5f, 3}, {0.5f, 0.5f, 3}});
    for (int i = 0; i < 40; ++i)
        corners.insert(corners.end(), {{0, 0, 4}, {1, 1, 4}, {2, 2, 4}});
    for (int i = 0; i < 40; ++i)
        corners.insert(corners.end(), {{0, 0, -2}, {3e38f, 0, -2}, {0, 3e38f, -2}});
    ZefPtr<XShape> shape = TriangleShape(corners);
    ZefPtr<XGroup> scene = GroupOf({shape.Get()});
    ZefPtr<XRayTraceAction> tracer = NewTracer();
    ErrorReportCapture errors;
    ASSERT_EQ(tracer->Apply(scene.Get()), S_OK);
    EXPECT_EQ(errors.Occurrences("2 triangles with coordinates that are not finite"), 1) << errors.Text();
    EXPECT_EQ(tracer->GetTriangleCount(), uint32_t(corners.size() / 3 - 2));
    XVector3 point{};
    EXPECT_TRUE(tracer->Intersect({0.2f, 0.2f, 10}, {0, 0, -1}, 0, 100, nullptr, &point));
    EXPECT_FLOAT_EQ(point.z, 0);
    // Rays that are themselves damaged find nothing.
    EXPECT_FALSE(tracer->Intersect({nan, 0, 0}, {0, 0, -1}, 0, 100, nullptr, nullptr));
    EXPECT_FALSE(tracer->Intersect({0.2f, 0.2f, 10}, {0, 0, 0}, 0, 100, nullptr, nullptr));
    EXPECT_FALSE(tracer->Intersect({0.2f, 0.2f, 10}, {nan, nan, nan}, 0, 100, nullptr, nullptr));
}

TEST(RayTrace, FindsNothingBeforeApplyAndInAnEmptyGraph)
{
    ZefPtr<XRayTraceAction> tracer = NewTracer();
    EXPECT_FALSE(tracer->Intersect({0, 0, 1}, {0, 0, -1}, 0, 100, nullptr, nullptr));
    ZefPtr<XGroup> empty = GroupOf({});
    ASSERT_EQ(tracer->Apply(empty.Get()), S_OK);
    EXPECT_EQ(tracer->GetTriangleCount(), 0u);
    EXPECT_FALSE(tracer->Intersect({0, 0, 1}, {0, 0, -1}, 0, 100, nullptr, nullptr));
}

} // namespace
