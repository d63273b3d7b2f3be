// Fans and strips turned into triangle lists: the triangles OpenGL would draw, in its order and
// winding, from every kind of vertex numbering.
#include "engine/render/draw/ZefFanStripTriangles.h"

#include <gtest/gtest.h>

namespace {

// Rows of one table pair a set of fans or strips with the triangle list it must become. The test
// hands each row to the fan or the strip function and compares the whole output vector, so order
// and winding count as much as the vertices. A new case needs only a new row.
struct Case
{
    const char* Name;
    bool Fans;
    // Left empty, it numbers the vertices 0, 1, 2 and so on; otherwise it holds the index array
    // and the bytes per index, 1 or 2.
    ZefVertexNumbers Source;
    std::vector<uint16_t> Lengths;
    std::vector<uint32_t> Triangles;
};

const uint8_t kBytes[] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
// 60000 lies above the signed 16-bit range, so an index widened with its sign would come out
// wrong.
const uint16_t kShorts[] = {1000, 2000, 3000, 4000, 5000, 6000, 60000};

TEST(FanStripTriangles, GivesTheTrianglesOpenGlDraws)
{
    // Runs too short for a triangle still use up their vertices: lengths 2, 0, 1 skip indices 9,
    // 8, 7, and the fan of 3 begins at 6. In a strip the odd triangles swap their first two
    // vertices to keep the winding: 0 1 2, then 2 1 3, not 1 2 3.
    const Case cases[] = {
        {"a fan of consecutive vertices", true, {}, {5}, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"fans one after another", true, {}, {3, 4}, {0, 1, 2, 3, 4, 5, 3, 5, 6}},
        {"fans of byte indices", true, {kBytes, 1}, {4, 3}, {9, 8, 7, 9, 7, 6, 5, 4, 3}},
        {"fans of 16-bit indices", true, {kShorts, 2}, {3, 4}, {1000, 2000, 3000, 4000, 5000, 6000, 4000, 6000, 60000}},
        {"short fans use their vertices up", true, {kBytes, 1}, {2, 0, 1, 3}, {6, 5, 4}},
        {"a strip turns every other triangle", false, {}, {6}, {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5}},
        {"each strip starts its own turning", false, {}, {4, 3}, {0, 1, 2, 2, 1, 3, 4, 5, 6}},
        {"strips of byte indices", false, {kBytes, 1}, {5}, {9, 8, 7, 7, 8, 6, 7, 6, 5}},
        {"strips of 16-bit indices", false, {kShorts, 2}, {1, 2, 4}, {4000, 5000, 6000, 6000, 5000, 60000}},
        {"nothing to draw", false, {}, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> out = {77}; // appended to, not replaced
        if (c.Fans)
            ZefAppendFanTriangles(c.Source, c.Lengths.data(), uint32_t(c.Lengths.size()), &out);
        else
            ZefAppendStripTriangles(c.Source, c.Lengths.data(), uint32_t(c.Lengths.size()), &out);
        std::vector<uint32_t> expected = {77};
        expected.insert(expected.end(), c.Triangles.begin(), c.Triangles.end());
        EXPECT_EQ(out, expected) << c.Name;
    }
}

} // namespace
