// The texture placement matrix: scale, offset, then a turn about the texture's centre.
#include "engine/scene/data/textures/ZefTexturePlacementMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the matrix from ZefBuildTexturePlacementMatrix against the same mapping written out in
// double precision by Reference. Each Placement gives one matrix; five texture coordinates go
// through both ways, and the results must agree to 1e-5. The matrix is applied to row vectors, so
// its translation sits in m[12] and m[13].
struct Placement
{
    const char* Name;
    float Rotate, OffsetU, OffsetV, RepeatU, RepeatV;
};

// The mapping written out: scaled and offset, turned counter-clockwise about (0.5, 0.5).
void Reference(const Placement& p, double u, double v, double* ou, double* ov)
{
    // Takes the centre to the origin, so that the turn leaves (0.5, 0.5) in place. With RepeatU 2,
    // no offset and no turn, u = 1 gives x = 1.5 and comes out as 2.
    const double x = u * p.RepeatU + p.OffsetU - 0.5;
    const double y = v * p.RepeatV + p.OffsetV - 0.5;
    *ou = x * std::cos(p.Rotate) - y * std::sin(p.Rotate) + 0.5;
    *ov = x * std::sin(p.Rotate) + y * std::cos(p.Rotate) + 0.5;
}

} // namespace

TEST(ZefTexturePlacementMatrix, MapsCoordinatesAsPlaced)
{
    const Placement cases[] = {
        {"identity", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f},   {"repeat", 0.0f, 0.0f, 0.0f, 2.0f, 3.0f},
        {"offset", 0.0f, 0.25f, -0.5f, 1.0f, 1.0f},   {"quarter turn", 1.5707963f, 0.0f, 0.0f, 1.0f, 1.0f},
        {"everything", 0.7f, 0.1f, 0.3f, 4.0f, 0.5f},
    };
    const double points[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.25, 0.75}};
    for (const Placement& p : cases) {
        SCOPED_TRACE(p.Name);
        XMatrix4 m;
        ZefBuildTexturePlacementMatrix(p.Rotate, p.OffsetU, p.OffsetV, p.RepeatU, p.RepeatV, m);
        for (const auto& pt : points) {
            double eu, ev;
            Reference(p, pt[0], pt[1], &eu, &ev);
            // (u, v, 0, 1) times the matrix.
            const double u = pt[0] * m.m[0] + pt[1] * m.m[4] + m.m[12];
            const double v = pt[0] * m.m[1] + pt[1] * m.m[5] + m.m[13];
            // Compared exactly below: m[3] and m[7] have to be 0 and m[15] 1, so the result needs
            // no divide by w.
            const double w = pt[0] * m.m[3] + pt[1] * m.m[7] + m.m[15];
            EXPECT_NEAR(u, eu, 1e-5);
            EXPECT_NEAR(v, ev, 1e-5);
            EXPECT_EQ(w, 1.0);
        }
        // The third row is scaled away.
        EXPECT_EQ(m.m[8], 0.0f);
        EXPECT_EQ(m.m[9], 0.0f);
        EXPECT_EQ(m.m[10], 0.0f);
    }
}
