// A set's primitives against its length and index arrays: what they use, whether the arrays
// hold it, the largest index, and fans and strips as the triangles OpenGL would draw.
#include "engine/render/draw/ZefPreparedIndices.h"

#include <gtest/gtest.h>

namespace {

// Table rows describe a set's shape, index source, lengths and primitive count, and the test runs
// them through ZefPrepareIndices. The two cover flags decide what else is compared: Used only when
// the lengths suffice, Largest only when the indices do too. Triangles is compared in every row,
// so it must stay empty for lists, line strips and refused sets.
const uint8_t kNarrow[] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
const uint16_t kWide[] = {1000, 2000, 3000, 4000, 5000, 6000, 60000};
const std::vector<uint32_t> k16BitFans = {1000, 2000, 3000, 4000, 5000, 6000, 4000, 6000, 60000};

struct PreparedCase
{
    const char* Name;
    ZefPrimitiveShape Shape;
    ZefVertexNumbers Source;
    uint32_t IndexCount;
    std::vector<uint16_t> Lengths;
    // For fans and strips this counts runs, and lengths beyond it are ignored: lengths 2, 4, 9
    // with two primitives use 6 vertices, not 15.
    uint32_t Primitives;
    bool LengthsCover;
    bool IndicesCover;
    // Vertices taken by the primitives, even when the indices run short: two strips of 5 take 10
    // although only 9 indices exist.
    uint64_t Used;
    // The maximum over the indices used, not over the array: three points from kWide give 3000,
    // although 60000 stands at its end. It is 0 for consecutive vertices.
    uint32_t Largest;
    std::vector<uint32_t> Triangles;
};

TEST(PreparedIndices, TellWhatThePrimitivesTakeAndWhetherTheArraysHoldIt)
{
    using S = ZefPrimitiveShape;
    // An index size with a null array still means an indexed set, so its indices do not cover even
    // zero primitives. With a real array, zero primitives are covered and use nothing.
    const PreparedCase cases[] = {
        {"consecutive triangles", S::Triangles, {}, 0, {}, 4, true, true, 12, 0, {}},
        {"indexed lines", S::Lines, {kNarrow, 1}, 9, {}, 2, true, true, 4, 9, {}},
        {"indexed points take only what they use", S::Points, {kWide, 2}, 7, {}, 3, true, true, 3, 3000, {}},
        {"the last index used counts", S::Points, {kWide, 2}, 7, {}, 7, true, true, 7, 60000, {}},
        {"more triangles than indices", S::Triangles, {kNarrow, 1}, 9, {}, 4, true, false, 12, 0, {}},
        {"an indexed set without indices", S::Points, {nullptr, 2}, 0, {}, 0, true, false, 0, 0, {}},
        {"fewer lengths than strips", S::LineStrips, {}, 0, {3}, 2, false, true, 0, 0, {}},
        {"fewer lengths than fans", S::TriangleFans, {kNarrow, 1}, 9, {3, 3}, 3, false, true, 0, 0, {}},
        {"lengths beyond the indices", S::TriangleStrips, {kNarrow, 1}, 9, {5, 5}, 2, true, false, 10, 0, {}},
        {"line strips sum their lengths", S::LineStrips, {kNarrow, 1}, 9, {2, 4, 9}, 2, true, true, 6, 9, {}},
        {"consecutive fans", S::TriangleFans, {}, 0, {3, 4}, 2, true, true, 7, 0, {0, 1, 2, 3, 4, 5, 3, 5, 6}},
        {"indexed strips", S::TriangleStrips, {kNarrow, 1}, 9, {5}, 1, true, true, 5, 9, {9, 8, 7, 7, 8, 6, 7, 6, 5}},
        {"16-bit fans", S::TriangleFans, {kWide, 2}, 7, {3, 4}, 2, true, true, 7, 60000, k16BitFans},
        {"nothing to draw", S::TriangleFans, {kNarrow, 1}, 9, {}, 0, true, true, 0, 0, {}},
    };
    for (const PreparedCase& c : cases) {
        const ZefPreparedIndices p = ZefPrepareIndices(c.Shape, c.Source, c.IndexCount, c.Lengths.data(),
                                                       uint32_t(c.Lengths.size()), c.Primitives);
        EXPECT_EQ(p.LengthsCover, c.LengthsCover) << c.Name;
        EXPECT_EQ(p.IndicesCover, c.IndicesCover) << c.Name;
        // The zeros for Used and Largest in rows that fail a cover check are placeholders and
        // promise nothing about the result.
        if (c.LengthsCover)
            EXPECT_EQ(p.Used, c.Used) << c.Name;
        if (c.LengthsCover && c.IndicesCover)
            EXPECT_EQ(p.Largest, c.Largest) << c.Name;
        EXPECT_EQ(p.Triangles, c.Triangles) << c.Name;
    }
}

} // namespace
