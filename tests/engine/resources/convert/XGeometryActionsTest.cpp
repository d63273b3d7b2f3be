// Strips and fans to triangle sets, and the three coordinate quantisation schemes.
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/support/ErrorReportCapture.h"

#include "engine/resources/convert/XGeoquantAction.h"
#include "engine/resources/convert/XToTriangleSetAction.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/geometry/XTriangleFanSet.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/geometry/XTriangleStripSet.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XCoord3psSet.h"
#include "engine/scene/data/vertex/XCoord3sSet_1uScale.h"
#include "engine/scene/data/vertex/XCoord3sSet_4fScale.h"
#include "engine/scene/data/vertex/XCoord4fSet.h"
#include "engine/scene/data/vertex/XCoord4psSet.h"
#include "engine/scene/data/vertex/XNormal3fSet.h"
#include "engine/scene/data/vertex/XNormal3sSet_1uScale.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XSkinShape.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs two geometry conversions on hand-made vertex data: unrolling strips and fans into separate
// triangles, and storing float coordinates and normals as fixed-point integers. The triangle tests
// number the vertices in both position and colour, so the output shows which source vertex each
// corner came from and whether the arrays stayed in step. The quantisation tests choose a scheme
// by mode number, apply the action to a shape or directly to a geometry set, and then look at the
// vertex set that has taken the place of the old one. Data that cannot be converted stays attached
// and is reported, while Apply still returns S_OK.
ZefPtr<XCoord3fSet> Coords(const std::vector<XVector3>& points)
{
    ZefPtr<XCoord3fSet> set = MakeScene<XCoord3fSet>();
    std::copy(points.begin(), points.end(), set->m_Coord.Edit(uint32_t(points.size())));
    return set;
}

// Vertex i at (i, 10 i, 0), colour i.
template <class Set> ZefPtr<Set> Primitives(MFieldArray<uint16_t> Set::*lengths, const std::vector<uint16_t>& sizes)
{
    ZefPtr<Set> set = MakeScene<Set>();
    // The length array is reached through a member pointer because strip sets and fan sets name it
    // differently.
    std::copy(sizes.begin(), sizes.end(), ((*set).*lengths).Edit(uint32_t(sizes.size())));
    set->m_PrimitiveCount = uint32_t(sizes.size());
    // The primitives share no vertices, so the sizes add up: {4, 3} needs 7 vertices, and the
    // second primitive starts at vertex 4.
    uint32_t vertices = 0;
    for (uint16_t s : sizes)
        vertices += s;
    std::vector<XVector3> points;
    for (uint32_t i = 0; i < vertices; ++i)
        points.push_back({float(i), float(10 * i), 0});
    set->SetCoordSet(Coords(points).Get());
    ZefPtr<XColor4ubSet> colours = MakeScene<XColor4ubSet>();
    ZefColor4ub* c = colours->m_Color.Edit(vertices);
    // The vertex number must fit in a byte here, which limits the helper to 256 vertices before
    // colours repeat.
    for (uint32_t i = 0; i < vertices; ++i)
        c[i] = {uint8_t(i), 0, 0, 255};
    set->SetColorSet(colours.Get());
    return set;
}

// Returns the source vertex number of each corner, read from x, and checks on the way that the
// colour at the same place names the same vertex. The casts are unchecked: the set must hold float
// coordinates and byte colours, as Primitives creates them.
std::vector<int> TriangleVertexIds(const XGeoSet* set)
{
    std::vector<int> ids;
    const auto* coords = static_cast<const XCoord3fSet*>(set->m_CoordSet);
    const auto* colours = static_cast<const XColor4ubSet*>(set->m_ColorSet);
    EXPECT_EQ(coords->m_Coord.GetCount(), colours->m_Color.GetCount());
    for (uint32_t i = 0; i < coords->m_Coord.GetCount(); ++i) {
        EXPECT_EQ(int(coords->m_Coord[i].x), colours->m_Color[i].r);
        ids.push_back(int(coords->m_Coord[i].x));
    }
    return ids;
}

template <class Set> ZefPtr<XShape> ShapeOf(Set* geometry)
{
    ZefPtr<XShape> shape = MakeScene<XShape>();
    shape->SetGeometry(geometry);
    return shape;
}

TEST(ToTriangleSet, StripsOfFourAndThreeBecomeThreeTriangles)
{
    ZefPtr<XTriangleStripSet> strips = Primitives(&XTriangleStripSet::m_StripLength, {4, 3});
    ZefPtr<XShape> shape = ShapeOf(strips.Get());
    ZefPtr<XToTriangleSetAction> action = MakeScene<XToTriangleSetAction>();
    ASSERT_EQ(action->Apply(shape.Get()), S_OK);
    auto* triangles = static_cast<XGeoSet*>(shape->m_Geometry);
    ASSERT_STREQ(triangles->GetClass()->GetName(), "XTriangleSet");
    EXPECT_EQ(triangles->m_PrimitiveCount, 3u);
    // The strip of four gives 0 1 2 and 1 2 3, with the corners in strip order. The strip of three
    // starts afresh at vertex 4, so no triangle may bridge the two strips.
    EXPECT_EQ(TriangleVertexIds(triangles), (std::vector<int>{0, 1, 2, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(triangles->CheckCounts(), S_OK);
    EXPECT_EQ(static_cast<XCoord3fSet*>(strips->m_CoordSet)->m_Coord.GetCount(), 7u) << "the source is untouched";
}

TEST(ToTriangleSet, FanOfFiveBecomesThreeTriangles)
{
    ZefPtr<XTriangleFanSet> fans = Primitives(&XTriangleFanSet::m_FanLength, {5});
    ZefPtr<XShape> shape = ShapeOf(fans.Get());
    ZefPtr<XToTriangleSetAction> action = MakeScene<XToTriangleSetAction>();
    ASSERT_EQ(action->Apply(shape.Get()), S_OK);
    // Every triangle of a fan starts at the first vertex and takes the next neighbouring pair, so
    // five vertices give 5 - 2 = 3 triangles.
    EXPECT_EQ(TriangleVertexIds(static_cast<XGeoSet*>(shape->m_Geometry)),
              (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
}

TEST(ToTriangleSet, SetsTooShortForTheStripsAreLeftAlone)
{
    ZefPtr<XTriangleStripSet> strips = Primitives(&XTriangleStripSet::m_StripLength, {4});
    // Changed after the vertices were made, so the set is consistent except for this length.
    strips->m_StripLength.Edit(1)[0] = 9; // beyond the four vertices
    ZefPtr<XShape> shape = ShapeOf(strips.Get());
    ZefPtr<XToTriangleSetAction> action = MakeScene<XToTriangleSetAction>();
    ErrorReportCapture errors;
    EXPECT_EQ(action->Apply(shape.Get()), S_OK);
    EXPECT_EQ(shape->m_Geometry, strips.Get());
    EXPECT_EQ(errors.Count(), 1);
}

// One quantisation run: the input points, the mode, and the class and x values expected
// afterwards. An empty FirstAxis means that the class alone is checked.
struct QuantCase
{
    const char* Name;
    int32_t Mode;
    std::vector<XVector3> Points;
    const char* Class;
    std::vector<int16_t> FirstAxis; // the stored x of every point
};

class Geoquant : public testing::TestWithParam<QuantCase>
{
};

TEST_P(Geoquant, StoresFixedPointCoordinates)
{
    const QuantCase& c = GetParam();
    ZefPtr<XIndexedTriangleSet> set = MakeScene<XIndexedTriangleSet>();
    set->SetCoordSet(Coords(c.Points).Get());
    ZefPtr<XShape> shape = ShapeOf(set.Get());
    ZefPtr<XGeoquantAction> action = MakeScene<XGeoquantAction>();
    EXPECT_EQ(action->SetMode(c.Mode), S_OK);
    EXPECT_EQ(action->Apply(shape.Get()), S_OK);
    ASSERT_STREQ(set->m_CoordSet->GetClass()->GetName(), c.Class);
    // Must come before the cast below: without expected values the coordinates are still floats,
    // and reading them as a 16-bit set would be wrong.
    if (c.FirstAxis.empty())
        return;
    const auto* quantised = static_cast<const XCoord3sSet*>(set->m_CoordSet);
    std::vector<int16_t> xs;
    for (uint32_t i = 0; i < quantised->m_Coord.GetCount(); ++i)
        xs.push_back(quantised->m_Coord[i].x);
    EXPECT_EQ(xs, c.FirstAxis);
}

// Mode 4 multiplies by the largest power of two that still fits 16 bits: 5 * 4096 = 20480, as 8192
// would give 40960, and 1 * 16384, as 32768 is one too many. In mode 3, -4 divided by the scale
// 4.00048828125 and multiplied by 32768 is about -32764. In mode 5, 2 lies 0.25 below the origin
// 2.25, and -0.25 * 32766 = -8191.5 is stored as -8191, so the fraction is cut off and not
// rounded.
INSTANTIATE_TEST_SUITE_P(
    Cases, Geoquant,
    testing::Values(QuantCase{"ShiftedFive", 4, {{5, 0, 0}, {-1, 1, 1}}, "XCoord3sSet_1uScale", {20480, -4096}},
                    QuantCase{"ShiftedOne", 4, {{1, 0, 0}, {0.5f, 0, 0}}, "XCoord3sSet_1uScale", {16384, 8192}},
                    QuantCase{"ScaledMinusFour", 3, {{-4, 0, 0}, {2, 0, 0}}, "XCoord3sSet_4fScale", {-32764, 16382}},
                    QuantCase{"OriginScale", 5, {{2, 0, 0}, {2.5f, 0, 0}}, "XCoord3psSet", {-8191, 8191}},
                    QuantCase{"OtherModeNothing", 1, {{1, 2, 3}}, "XCoord3fSet", {}}),
    [](const testing::TestParamInfo<QuantCase>& info) { return std::string(info.param.Name); });

TEST(GeoquantDetails, ParametersAreStoredWithTheSets)
{
    ZefPtr<XIndexedTriangleSet> set = MakeScene<XIndexedTriangleSet>();
    set->SetCoordSet(Coords({{5, 0, 0}, {0, 1, 0}}).Get());
    ZefPtr<XGeoquantAction> action = MakeScene<XGeoquantAction>();
    EXPECT_EQ(action->SetMode(4), S_OK);
    ASSERT_EQ(action->Apply(set.Get()), S_OK);
    EXPECT_EQ(static_cast<XCoord3sSet_1uScale*>(set->m_CoordSet)->m_FractionalBits, 12);

    // Fresh float coordinates are needed before each mode, because the previous Apply left a
    // quantised set in their place.
    set->SetCoordSet(Coords({{2, 0, 0}, {2.5f, 0, 0}}).Get());
    EXPECT_EQ(action->SetMode(5), S_OK);
    ASSERT_EQ(action->Apply(set.Get()), S_OK);
    const auto* ps = static_cast<XCoord3psSet*>(set->m_CoordSet);
    EXPECT_EQ(ps->m_Origin.x, 2.25f);
    // The points reach just 0.25 to either side of the origin, yet the scale is 1 / 32766 and not
    // 0.25 / 32766. That is why this range uses about a quarter of the 16-bit span.
    EXPECT_EQ(ps->m_Scale.x, 1.0f / 32766);

    set->SetCoordSet(Coords({{-4, 0, 0}, {2, 0, 0}}).Get());
    EXPECT_EQ(action->SetMode(3), S_OK);
    ASSERT_EQ(action->Apply(set.Get()), S_OK);
    // The scale lies slightly above the largest magnitude, 4, which keeps the stored values just
    // inside the 16-bit limits.
    EXPECT_EQ(static_cast<XCoord3sSet_4fScale*>(set->m_CoordSet)->m_Scale.x, 4.0f + 4.0f / 8192);
}

TEST(GeoquantDetails, CoordinatesTooLargeStayButNormalsAreQuantised)
{
    ZefPtr<XIndexedTriangleSet> set = MakeScene<XIndexedTriangleSet>();
    // 40000 exceeds 32767, so it does not fit in 16 bits even with no fractional bits at all.
    ZefPtr<XCoord3fSet> coords = Coords({{40000, 0, 0}});
    set->SetCoordSet(coords.Get());
    ZefPtr<XNormal3fSet> normals = MakeScene<XNormal3fSet>();
    normals->m_Normal.Edit(1)[0] = {0, 0.5f, -1};
    set->SetNormalSet(normals.Get());
    ZefPtr<XGeoquantAction> action = MakeScene<XGeoquantAction>();
    EXPECT_EQ(action->SetMode(4), S_OK);
    ErrorReportCapture errors;
    EXPECT_EQ(action->Apply(set.Get()), S_OK);
    EXPECT_EQ(errors.Occurrences("Shift value too big for quantization!"), 1);
    // The same pointer as before: the coordinates are left as they were, and their failure does
    // not stop the normals from being converted.
    EXPECT_EQ(set->m_CoordSet, coords.Get());
    ASSERT_STREQ(set->m_NormalSet->GetClass()->GetName(), "XNormal3sSet_1uScale");
    const auto* quantised = static_cast<XNormal3sSet_1uScale*>(set->m_NormalSet);
    EXPECT_EQ(quantised->m_FractionalBits, 7);
    // With 7 fractional bits the factor is 128, so 0.5 becomes 64 and -1 becomes -128.
    EXPECT_EQ(quantised->m_Normal[0].y, 64);
    EXPECT_EQ(quantised->m_Normal[0].z, -128);
}

TEST(GeoquantDetails, FourComponentCoordinatesAndSkinsInModeFive)
{
    ZefPtr<XIndexedTriangleSet> set = MakeScene<XIndexedTriangleSet>();
    ZefPtr<XCoord4fSet> coords = MakeScene<XCoord4fSet>();
    ZefVec4f* c = coords->m_Coord.Edit(2);
    c[0] = {0, 0, 0, 0};
    c[1] = {4, 4, 4, 4};
    set->SetCoordSet(coords.Get());
    ZefPtr<XGeoquantAction> action = MakeScene<XGeoquantAction>();
    EXPECT_EQ(action->SetMode(5), S_OK);
    ASSERT_EQ(action->Apply(set.Get()), S_OK);
    ASSERT_STREQ(set->m_CoordSet->GetClass()->GetName(), "XCoord4psSet");
    // With the origin midway between 0 and 4, as in the three-component case, 4 is the top end of
    // the range and takes the largest stored value.
    EXPECT_EQ(static_cast<XCoord4psSet*>(set->m_CoordSet)->m_Coord[1].w, 32766);

    ZefPtr<XIndexedTriangleSet> skinned = MakeScene<XIndexedTriangleSet>();
    skinned->SetCoordSet(Coords({{1, 1, 1}}).Get());
    ZefPtr<XSkinShape> skin = MakeScene<XSkinShape>();
    skin->SetGeometry(skinned.Get());
    // The same action and mode as above, but reached through a skin shape, whose coordinates must
    // remain floats.
    ASSERT_EQ(action->Apply(skin.Get()), S_OK);
    EXPECT_STREQ(skinned->m_CoordSet->GetClass()->GetName(), "XCoord3fSet");
}

} // namespace
