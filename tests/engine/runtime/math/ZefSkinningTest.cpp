/*
 * Tests blending of positions and normals by weighted bone matrices, in a direct form where all
 * vertices share one list of matrices and a palette form where each vertex picks bones by index.
 * Simple cases have answers that can be worked out by hand. Larger ones take vertices, weights and
 * bones from a fixture and compare with its own double-precision sum. The rest pin the handling of
 * zero weights, the spacing between vectors, and the rule that a refused call reports one error
 * and leaves the output alone.
 */
#include "engine/runtime/math/ZefSkinning.h"
#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/math/XVector3.h"

#include "tests/engine/runtime/math/MathTestSupport.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Vectors are rows multiplied from the left, so the translation sits in the fourth row, elements
// 12 to 14.
XMatrix4 Translation(float x, float y, float z)
{
    XMatrix4 m = XMatrix4::Identity;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// Vertices with four influences each, some weights zero, summing to 1; positions in 16-byte slots.
struct SkinFixture
{
    static constexpr int kInfluences = 4;
    static constexpr size_t kBones = 6;
    static constexpr size_t kCount = 200;

    std::vector<XMatrix4> bones;
    // Points into bones, so bones must not grow after this is filled, and a copied fixture would
    // still point into the original.
    std::vector<const XMatrix4*> palette;
    std::vector<float> coords; // x, y, z, w per vertex
    // Weights and indices run in parallel, kInfluences entries per vertex.
    std::vector<float> weights;
    std::vector<uint8_t> indices;

    SkinFixture()
    {
        MatrixSource source(29);
        for (size_t b = 0; b < kBones; ++b) {
            // Only the translation row of this matrix is used; the rotation and scale come from r.
            XMatrix4 m = source.Affine();
            // Rigid-ish bones: rotation times a mild scale.
            XMatrix4 r;
            // The axis (0, 0.6, 0.8) already has length 1.
            r.SetRotation(0.0f, 0.6f, 0.8f, source.Next(-3.0f, 3.0f));
            r.Scale(1.5f, 1.5f, 1.5f);
            // The translation is written last, so neither the rotation nor the scale changes it.
            for (int i = 12; i < 15; ++i)
                r.m[i] = m.m[i];
            bones.push_back(r);
        }
        // A separate loop, because push_back may move the matrices and leave earlier pointers
        // dangling.
        for (const XMatrix4& b : bones)
            palette.push_back(&b);
        for (size_t v = 0; v < kCount; ++v) {
            for (int k = 0; k < 3; ++k)
                coords.push_back(source.Next(-10.0f, 10.0f));
            coords.push_back(12345.0f); // never read
            float w[kInfluences];
            float total = 0;
            for (int k = 0; k < kInfluences; ++k) {
                // Exactly one of the influences 1 to 3 gets a zero weight at each vertex:
                // influence 3 at vertex 0, 2 at vertex 1, 1 at vertex 2, and so on. Influence 0 is
                // never zero, so the total is at least about 0.1 and the division below is well
                // defined.
                w[k] = (k > 0 && (v + size_t(k)) % 3 == 0) ? 0.0f : source.Next(0.1f, 1.0f);
                total += w[k];
            }
            // A second loop, since the weights can be scaled only once their total is known.
            for (int k = 0; k < kInfluences; ++k) {
                weights.push_back(w[k] / total);
                // The four bones of a vertex are distinct: vertex 0 uses 0, 5, 4, 3 and vertex 1
                // uses 1, 0, 5, 4.
                indices.push_back(uint8_t((v * 7 + size_t(k) * 5) % kBones));
            }
        }
    }

    // Double-precision weighted sum for vertex v; Point adds the translation row.
    XVector3 Reference(size_t v, bool point, bool normalise) const
    {
        double r[3] = {0, 0, 0};
        for (int k = 0; k < kInfluences; ++k) {
            const XMatrix4& m = bones[indices[v * kInfluences + size_t(k)]];
            const double w = weights[v * kInfluences + size_t(k)];
            for (int c = 0; c < 3; ++c) {
                // Row vector times column c of the matrix. The stride of 4 steps over the unused
                // fourth coordinate.
                double p = double(coords[4 * v]) * m.m[c] + double(coords[4 * v + 1]) * m.m[4 + c] +
                           double(coords[4 * v + 2]) * m.m[8 + c];
                if (point)
                    p += m.m[12 + c];
                r[c] += w * p;
            }
        }
        // The sum is normalised once at the end, not per bone. There is no guard for a zero sum,
        // so callers need influences that do not cancel.
        if (normalise) {
            const double l = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
            for (double& c : r)
                c /= l;
        }
        return {float(r[0]), float(r[1]), float(r[2])};
    }
};

} // namespace

TEST(ZefSkinning, SingleIdentityInfluenceKeepsThePosition)
{
    const XMatrix4* matrices[] = {&XMatrix4::Identity};
    const XVector3 in[] = {{1.5f, -2.25f, 8.0f}};
    const float weights[] = {1.0f};
    XVector3 out[1];
    ASSERT_EQ(ZefSkinPositions(1, in, 1, weights, matrices, out), S_OK);
    EXPECT_EQ(out[0], in[0]);
}

TEST(ZefSkinning, HalfAndHalfMovesByTheAverageOfTheBones)
{
    const XMatrix4 moved = Translation(2.0f, 0.0f, 0.0f);
    const XMatrix4* matrices[] = {&XMatrix4::Identity, &moved};
    const XVector3 in[] = {{1.0f, 2.0f, 3.0f}, {-4.0f, 0.0f, 0.5f}};
    const float weights[] = {0.5f, 0.5f, 0.5f, 0.5f};
    XVector3 direct[2], palette[2];
    ASSERT_EQ(ZefSkinPositions(2, in, 2, weights, matrices, direct), S_OK);
    // The second vertex names the bones in reverse order. With equal weights that must not change
    // the result.
    const uint8_t indices[] = {0, 1, 1, 0};
    ASSERT_EQ(ZefSkinPositionsPalette(2, indices, matrices, 2, in, 2, weights, palette, 12, 12), S_OK);
    for (int v = 0; v < 2; ++v) {
        // The average shift is 0.5 * 0 + 0.5 * 2 = 1 along x.
        EXPECT_EQ(direct[v], in[v] + XVector3({1.0f, 0.0f, 0.0f}));
        EXPECT_EQ(palette[v], direct[v]);
    }
}

TEST(ZefSkinning, PalettePositionsWithStridesAgainstDoubleReference)
{
    SkinFixture f;
    // The marker value shows whether the fourth float of a 16-byte output slot gets written.
    std::vector<float> out(SkinFixture::kCount * 4, -7.0f);
    ASSERT_EQ(ZefSkinPositionsPalette(SkinFixture::kCount, f.indices.data(), f.palette.data(), f.palette.size(),
                                      f.coords.data(), SkinFixture::kInfluences, f.weights.data(), out.data(), 16, 16),
              S_OK);
    for (size_t v = 0; v < SkinFixture::kCount; ++v) {
        const XVector3 got{out[4 * v], out[4 * v + 1], out[4 * v + 2]};
        EXPECT_TRUE(got.IsNear(f.Reference(v, true, false), 1e-4f)) << v;
        EXPECT_EQ(out[4 * v + 3], -7.0f); // gaps between output vectors untouched
    }
}

TEST(ZefSkinning, DirectFormSharesTheMatricesAcrossVertices)
{
    SkinFixture f;
    // Direct form: every vertex uses bones 0..3 in order with its own weights.
    std::vector<XVector3> in, out(SkinFixture::kCount);
    // This form takes no strides, so the coordinates are repacked without the fourth float.
    for (size_t v = 0; v < SkinFixture::kCount; ++v)
        in.push_back({f.coords[4 * v], f.coords[4 * v + 1], f.coords[4 * v + 2]});
    // The indices are rewritten so that Reference sums the same bones 0 to 3 that the direct form
    // uses.
    for (size_t v = 0; v < SkinFixture::kCount; ++v)
        for (int k = 0; k < SkinFixture::kInfluences; ++k)
            f.indices[v * SkinFixture::kInfluences + size_t(k)] = uint8_t(k);
    ASSERT_EQ(ZefSkinPositions(SkinFixture::kCount, in.data(), SkinFixture::kInfluences, f.weights.data(),
                               f.palette.data(), out.data()),
              S_OK);
    for (size_t v = 0; v < SkinFixture::kCount; ++v)
        EXPECT_TRUE(out[v].IsNear(f.Reference(v, true, false), 1e-4f)) << v;
}

TEST(ZefSkinning, ZeroWeightsSkipTheirBones)
{
    // A broken bone is never touched through a zero weight; the palette form tests the bit pattern,
    // so a negative zero still applies there.
    const float inf = std::numeric_limits<float>::infinity();
    XMatrix4 broken = XMatrix4::Identity;
    // Infinity times zero is NaN, so any use of this bone shows up in the result even at zero
    // weight.
    broken.m[0] = inf;
    const XMatrix4* matrices[] = {&XMatrix4::Identity, &broken};
    const XVector3 in[] = {{1.0f, 1.0f, 1.0f}};
    const uint8_t indices[] = {0, 1};
    XVector3 out[1];

    const float zero[] = {1.0f, 0.0f};
    ASSERT_EQ(ZefSkinPositions(1, in, 2, zero, matrices, out), S_OK);
    EXPECT_EQ(out[0], in[0]);
    ASSERT_EQ(ZefSkinPositionsPalette(1, indices, matrices, 2, in, 2, zero, out, 12, 12), S_OK);
    EXPECT_EQ(out[0], in[0]);

    const float negativeZero[] = {1.0f, -0.0f};
    ASSERT_EQ(ZefSkinPositions(1, in, 2, negativeZero, matrices, out), S_OK);
    EXPECT_EQ(out[0], in[0]);
    ASSERT_EQ(ZefSkinPositionsPalette(1, indices, matrices, 2, in, 2, negativeZero, out, 12, 12), S_OK);
    // The x sum includes infinity times negative zero, which is NaN, and that proves the bone was
    // applied.
    EXPECT_TRUE(std::isnan(out[0].x));
}

TEST(ZefSkinning, NormalsComeOutUnitLengthAlongTheReference)
{
    SkinFixture f;
    std::vector<float> out(SkinFixture::kCount * 3);
    // The output comes second here, unlike in the positions call, and the strides are 16 bytes in
    // and 12 bytes out.
    ASSERT_EQ(ZefSkinNormalsPalette(SkinFixture::kCount, out.data(), f.indices.data(), f.palette.data(),
                                    f.palette.size(), f.coords.data(), SkinFixture::kInfluences, f.weights.data(), 16,
                                    12),
              S_OK);
    for (size_t v = 0; v < SkinFixture::kCount; ++v) {
        const XVector3 n{out[3 * v], out[3 * v + 1], out[3 * v + 2]};
        EXPECT_NEAR(n.Length(), 1.0f, 0.002f) << v;
        // Normals are directions, so the reference leaves out the translation row and scales the
        // sum to length 1.
        const XVector3 expected = f.Reference(v, false, true);
        // For vectors of length close to 1 the dot product is about the cosine of the angle
        // between them, so 0.998 allows roughly 3.6 degrees.
        EXPECT_GT(XVector3::Dot(n, expected), 0.998f) << v;
    }
    // A normal that cancels out stays zero instead of turning into NaNs.
    const XVector3 in[] = {{1.0f, 0.0f, 0.0f}};
    XMatrix4 flipped = XMatrix4::Identity;
    // Mirrors x, so the two halves add to 0.5 * 1 + 0.5 * -1 = 0 and nothing is left to normalise.
    flipped.m[0] = -1.0f;
    const XMatrix4* matrices[] = {&XMatrix4::Identity, &flipped};
    const uint8_t indices[] = {0, 1};
    const float weights[] = {0.5f, 0.5f};
    XVector3 zero[1];
    ASSERT_EQ(ZefSkinNormalsPalette(1, zero, indices, matrices, 2, in, 2, weights, 12, 12), S_OK);
    EXPECT_EQ(zero[0].Length(), 0.0f);
}

TEST(ZefSkinning, BadArgumentsAreRefusedBeforeAnythingIsWritten)
{
    const XMatrix4* matrices[] = {&XMatrix4::Identity, nullptr};
    const XVector3 in[] = {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}};
    // The second influence of both vertices has zero weight.
    const float weights[] = {1.0f, 0.0f, 1.0f, 0.0f};
    const uint8_t goodIndices[] = {0, 0, 0, 0};
    // The bad index belongs to the last influence of the second vertex, whose weight is zero. It
    // must be refused all the same, and before the first vertex is written.
    const uint8_t outside[] = {0, 0, 0, 2};
    const uint8_t nullBone[] = {0, 0, 1, 0};
    struct Case
    {
        const char* name;
        const uint8_t* indices;
        int influences;
        size_t inStride, outStride;
        bool normals;
        ZefResult status;
        const char* text;
    };
    // Each row breaks one rule. A stride of 8 is shorter than the 12 bytes of a vector, and 14 is
    // not a multiple of the 4 bytes of a float.
    const Case cases[] = {
        {"index outside the palette", outside, 2, 12, 12, false, E_INVALIDARG, "Bone index 2 outside the palette"},
        {"index naming a null bone", nullBone, 2, 12, 12, true, E_INVALIDARG, "Bone index 1 outside the palette"},
        {"no influences", goodIndices, 0, 12, 12, false, E_INVALIDARG, "at least one influence"},
        {"stride too small", goodIndices, 2, 8, 12, false, E_INVALIDARG, "Bad skinning stride"},
        {"unaligned stride", goodIndices, 2, 12, 14, true, E_INVALIDARG, "Bad skinning stride"},
        {"no indices", nullptr, 2, 12, 12, false, E_POINTER, "without vertex data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled with a marker so that any write is seen; the third element lies beyond the two
        // vertices asked for.
        XVector3 out[3] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
        // A new capture for each case, so the count covers that one call.
        ErrorReportCapture capture;
        const ZefResult r = c.normals ? ZefSkinNormalsPalette(2, out, c.indices, matrices, 2, in, c.influences, weights,
                                                              c.inStride, c.outStride)
                                      : ZefSkinPositionsPalette(2, c.indices, matrices, 2, in, c.influences, weights,
                                                                out, c.inStride, c.outStride);
        EXPECT_EQ(r, c.status);
        EXPECT_EQ(capture.Count(), 1);
        EXPECT_NE(capture.Text().find(c.text), std::string::npos) << capture.Text();
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // report begins with the module prefix.
        EXPECT_EQ(capture.Text().rfind(".\\ZefSkinning (", 0), 0u);
        for (const XVector3& o : out)
            EXPECT_EQ(o, (XVector3{9, 9, 9}));
    }

    ErrorReportCapture capture;
    XVector3 out[2];
    // The missing matrix is refused even though its weight is zero for both vertices.
    EXPECT_EQ(ZefSkinPositions(2, in, 2, weights, matrices, out), E_POINTER); // second matrix missing
    EXPECT_EQ(ZefSkinPositions(2, in, 0, weights, matrices, out), E_INVALIDARG);
    EXPECT_EQ(capture.Count(), 2);
    // With no vertices the call succeeds, although the pointers are null and the influence count
    // of 0 was refused just above.
    EXPECT_EQ(ZefSkinPositions(0, nullptr, 0, nullptr, nullptr, nullptr), S_OK);
}
