// De-indexing: indexed sets become plain sets with their vertex arrays expanded through the
// indices; damaged indices and vertex data that cannot be expanded leave the shape as it was.
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/support/ErrorReportCapture.h"

#include "engine/resources/convert/XDeindexAction.h"
#include "engine/scene/data/geometry/XIndexedLineStripSet.h"
#include "engine/scene/data/geometry/XIndexedQuadSet.h"
#include "engine/scene/data/geometry/XIndexedTriangleFanSet.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/geometry/XIndexedTriangleStripSet.h"
#include "engine/scene/data/geometry/XLineStripSet.h"
#include "engine/scene/data/geometry/XTriangleFanSet.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/geometry/XTriangleStripSet.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XConstColorSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/data/vertex/XIndexSet8.h"
#include "engine/scene/data/vertex/XMultiTexCoordSet.h"
#include "engine/scene/data/vertex/XNormal3sSet.h"
#include "engine/scene/data/vertex/XPaletteWeightSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/graph/XShape.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Vertex i at (i, 0, 0).
ZefPtr<XCoord3fSet> Coords(uint32_t n)
{
    ZefPtr<XCoord3fSet> set = MakeScene<XCoord3fSet>();
    XVector3* c = set->m_Coord.Edit(n);
    for (uint32_t i = 0; i < n; ++i)
        c[i] = {float(i), 0, 0};
    return set;
}

// Texture coordinate i at (i + offset, 0).
ZefPtr<XTexCoord2fSet> TexCoords(uint32_t n, float offset)
{
    ZefPtr<XTexCoord2fSet> set = MakeScene<XTexCoord2fSet>();
    ZefVec2f* t = set->m_TexCoord.Edit(n);
    for (uint32_t i = 0; i < n; ++i)
        t[i] = {float(i) + offset, 0};
    return set;
}

// Stores the list as 16-bit indices, the width that the action expands; other index sets leave the
// shape indexed.
ZefPtr<XIndexSet> Indices(const std::vector<uint16_t>& indices)
{
    ZefPtr<XIndexSet> set = MakeScene<XIndexSet>();
    std::copy(indices.begin(), indices.end(), set->m_Index.Edit(uint32_t(indices.size())));
    return set;
}

// Cuts the x of every element down to an int. The helpers above put the vertex number in x, so the
// result tells which source vertex ended up in each place of an expanded array.
template <class T, class A> std::vector<int> FirstComponents(const A& array)
{
    std::vector<int> out;
    for (uint32_t i = 0; i < array.GetCount(); ++i)
        out.push_back(int(array[i].x));
    return out;
}

// Two triangles, 0 1 2 and 2 1 3, that share the edge between vertices 1 and 2. Four vertices and
// six indices make an expanded array differ from its source in both length and order. Tests change
// one part of this valid shape before they apply the action.
struct IndexedShape
{
    ZefPtr<XShape> Shape = MakeScene<XShape>();
    ZefPtr<XIndexedTriangleSet> Set = MakeScene<XIndexedTriangleSet>();

    IndexedShape()
    {
        // A non-default value that the plain set is later checked for, to show that flags are
        // carried across.
        Set->m_Flags = 0x4;
        Set->m_PrimitiveCount = 2;
        Set->SetCoordSet(Coords(4).Get());
        Set->SetIndexSet(Indices({0, 1, 2, 2, 1, 3}).Get());
        Shape->SetGeometry(Set.Get());
    }
};

TEST(Deindex, AnIndexedTriangleSetBecomesATriangleSetInIndexOrder)
{
    IndexedShape s;
    ZefPtr<XColor4ubSet> colours = MakeScene<XColor4ubSet>();
    ZefColor4ub* c = colours->m_Color.Edit(4);
    // Red is ten times the vertex number, so a colour names the vertex it came from.
    for (uint8_t i = 0; i < 4; ++i)
        c[i] = {uint8_t(10 * i), 0, 0, 255};
    s.Set->SetColorSet(colours.Get());
    ZefPtr<XPaletteWeightSet> weights = MakeScene<XPaletteWeightSet>();
    // Two weights per vertex make eight entries for four vertices. Vertex v owns entries 2v and 2v
    // + 1 in both arrays, and the expansion has to move such a pair as one unit.
    weights->m_WeightCount = 2;
    float* w = weights->m_Weight.Edit(8);
    uint8_t* b = weights->m_Indices.Edit(8);
    for (int i = 0; i < 8; ++i) {
        w[i] = float(i);
        b[i] = uint8_t(100 + i);
    }
    s.Set->SetWeightSet(weights.Get());

    ZefPtr<XDeindexAction> action = MakeScene<XDeindexAction>();
    ASSERT_EQ(action->Apply(s.Shape.Get()), S_OK);
    // The geometry is read back from the shape because the action puts a new set there instead of
    // changing the indexed one.
    auto* plain = static_cast<XGeoSet*>(s.Shape->m_Geometry);
    ASSERT_EQ(plain->GetClass(), &XTriangleSet::sClass);
    EXPECT_EQ(plain->m_PrimitiveCount, 2u);
    EXPECT_EQ(plain->m_Flags, 0x4u);
    // The same list as the indices: corner i of the plain set must hold what vertex order[i] held
    // in the source.
    const std::vector<int> order{0, 1, 2, 2, 1, 3};
    EXPECT_EQ(FirstComponents<XVector3>(static_cast<XCoord3fSet*>(plain->m_CoordSet)->m_Coord), order);
    const auto& colourOut = static_cast<XColor4ubSet*>(plain->m_ColorSet)->m_Color;
    ASSERT_EQ(colourOut.GetCount(), 6u);
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(colourOut[i].r, 10 * order[i]);
    }
    auto* weightOut = static_cast<XPaletteWeightSet*>(plain->m_WeightSet);
    ASSERT_EQ(weightOut->GetClass(), &XPaletteWeightSet::sClass);
    ASSERT_EQ(weightOut->m_Weight.GetCount(), 12u);
    ASSERT_EQ(weightOut->m_Indices.GetCount(), 12u);
    for (uint32_t i = 0; i < 6; ++i) {
        // Corner 5 comes from vertex 3, so its second weight, entry 11, must be 2 * 3 + 1 = 7, and
        // its first palette index, entry 10, must be 100 + 2 * 3 = 106.
        EXPECT_EQ(weightOut->m_Weight[2 * i + 1], float(2 * order[i] + 1));
        EXPECT_EQ(weightOut->m_Indices[2 * i], 100 + 2 * order[i]);
    }
    EXPECT_EQ(static_cast<XCoord3fSet*>(s.Set->m_CoordSet)->m_Coord.GetCount(), 4u) << "the source is untouched";
}

TEST(Deindex, StripFanAndLineStripLengthsCarryOver)
{
    // Ties an indexed set to its own length array and to the plain class expected for it, since
    // the array has a different name in fans than in strips. The pointers are borrowed from the
    // smart pointers below, which outlive the loop.
    struct Case
    {
        XIndexedGeoSet* Set;
        MFieldArray<uint16_t>* In;
        const ZefClass* Plain;
    };
    ZefPtr<XIndexedTriangleStripSet> strips = MakeScene<XIndexedTriangleStripSet>();
    ZefPtr<XIndexedTriangleFanSet> fans = MakeScene<XIndexedTriangleFanSet>();
    ZefPtr<XIndexedLineStripSet> lines = MakeScene<XIndexedLineStripSet>();
    const Case cases[] = {{strips.Get(), &strips->m_StripLength, &XTriangleStripSet::sClass},
                          {fans.Get(), &fans->m_FanLength, &XTriangleFanSet::sClass},
                          {lines.Get(), &lines->m_StripLength, &XLineStripSet::sClass}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Plain->GetName());
        uint16_t* lengths = c.In->Edit(2);
        // Lengths of 4 and 3 use seven vertices in total, which matches the seven indices set
        // below.
        lengths[0] = 4;
        lengths[1] = 3;
        c.Set->m_PrimitiveCount = 2;
        c.Set->SetCoordSet(Coords(7).Get());
        // The indices run backwards so that a plain copy of the source array, 0 to 6, cannot pass
        // for a correct expansion.
        c.Set->SetIndexSet(Indices({6, 5, 4, 3, 2, 1, 0}).Get());
        ZefPtr<XShape> shape = MakeScene<XShape>();
        shape->SetGeometry(c.Set);
        ZefPtr<XDeindexAction> action = MakeScene<XDeindexAction>();
        ASSERT_EQ(action->Apply(shape.Get()), S_OK);
        auto* plain = static_cast<XGeoSet*>(shape->m_Geometry);
        ASSERT_EQ(plain->GetClass(), c.Plain);
        uint64_t used = 0;
        // The used count of a strip or fan set depends on its lengths: 4 + 3 = 7 here. It is
        // asserted before the value is read because a failed call would leave nothing meaningful
        // to compare.
        ASSERT_TRUE(plain->GetUsedCount(&used)) << "the lengths came along";
        EXPECT_EQ(used, 7u);
        EXPECT_EQ(FirstComponents<XVector3>(static_cast<XCoord3fSet*>(plain->m_CoordSet)->m_Coord),
                  (std::vector<int>{6, 5, 4, 3, 2, 1, 0}));
    }
}

TEST(Deindex, EveryMemberOfAMultiSetIsExpandedAndAConstantColourCopied)
{
    IndexedShape s;
    ZefPtr<XMultiTexCoordSet> multi = MakeScene<XMultiTexCoordSet>();
    EXPECT_EQ(multi->m_TexCoordSets.Append(TexCoords(4, 0).Get()), S_OK);
    // The offset of 10 tells the second member from the first, so a result that expanded the first
    // member twice would be noticed.
    EXPECT_EQ(multi->m_TexCoordSets.Append(TexCoords(4, 10).Get()), S_OK);
    s.Set->SetTexCoordSet(multi.Get());
    ZefPtr<XConstColorSet> colour = MakeScene<XConstColorSet>();
    colour->m_Color = {0.5f, 0.25f, 0, 1};
    s.Set->SetColorSet(colour.Get());
    ZefPtr<XDeindexAction> action = MakeScene<XDeindexAction>();
    ASSERT_EQ(action->Apply(s.Shape.Get()), S_OK);
    auto* plain = static_cast<XGeoSet*>(s.Shape->m_Geometry);
    auto* multiOut = static_cast<XMultiTexCoordSet*>(plain->m_TexCoordSet);
    ASSERT_EQ(multiOut->GetClass(), &XMultiTexCoordSet::sClass);
    // The multi set must be a new object; expanding its members in place would change the indexed
    // source, which other shapes may share.
    ASSERT_NE(multiOut, multi.Get());
    ASSERT_EQ(multiOut->m_TexCoordSets.GetCount(), 2u);
    // Source vertex v of this member has x = v + 10, so the index order 0 1 2 2 1 3 turns into 10
    // 11 12 12 11 13.
    EXPECT_EQ(FirstComponents<ZefVec2f>(static_cast<XTexCoord2fSet*>(multiOut->m_TexCoordSets[1])->m_TexCoord),
              (std::vector<int>{10, 11, 12, 12, 11, 13}));
    auto* colourOut = static_cast<XConstColorSet*>(plain->m_ColorSet);
    ASSERT_EQ(colourOut->GetClass(), &XConstColorSet::sClass);
    // A constant colour has no per-vertex array to expand, yet the plain set gets its own copy and
    // does not share the source object.
    EXPECT_NE(colourOut, colour.Get());
    EXPECT_EQ(colourOut->m_Color.g, 0.25f);
}

TEST(Deindex, AnIndexBeyondItsArrayIsRefused)
{
    IndexedShape s;
    s.Set->SetTexCoordSet(TexCoords(3, 0).Get()); // index 3 has no texture coordinate
    ZefPtr<XDeindexAction> action = MakeScene<XDeindexAction>();
    ErrorReportCapture errors;
    EXPECT_EQ(action->Apply(s.Shape.Get()), E_INVALIDARG);
    // The coordinates cover all four vertices and would expand on their own. One short array is
    // enough to refuse the whole shape, which keeps its indexed set and is not left half
    // converted.
    EXPECT_EQ(s.Shape->m_Geometry, s.Set.Get());
    EXPECT_EQ(errors.Occurrences("index 3 (entry 5) is beyond the 3 vertices of a XTexCoord2fSet"), 1) << errors.Text();
}

// One way to make the valid shape impossible to expand, with the text that the report must
// contain. Damage is a plain function pointer, so the lambdas that fill it cannot capture
// anything.
struct StaysCase
{
    const char* Name;
    void (*Damage)(IndexedShape& s);
    const char* Message;
};

class StaysIndexed : public testing::TestWithParam<StaysCase>
{
};

// These shapes are skipped and not treated as errors: Apply still returns S_OK, so one of them
// does not fail a whole conversion. An index out of range, by contrast, returns E_INVALIDARG.
TEST_P(StaysIndexed, WithOneLogLine)
{
    IndexedShape s;
    GetParam().Damage(s);
    ZefPtr<XDeindexAction> action = MakeScene<XDeindexAction>();
    ErrorReportCapture errors;
    EXPECT_EQ(action->Apply(s.Shape.Get()), S_OK);
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors.Occurrences(GetParam().Message), 1) << errors.Text();
    // Compares the class family and not the pointer, because the quad case puts a different
    // geometry into the shape.
    EXPECT_TRUE(s.Shape->m_Geometry->GetClass()->IsDerivedFrom(&XIndexedGeoSet::sClass));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaysIndexed,
    testing::Values(
        StaysCase{"QuadsHaveNoPlainForm",
                  [](IndexedShape& s) {
                      ZefPtr<XIndexedQuadSet> quads = MakeScene<XIndexedQuadSet>();
                      // The quads borrow the valid 16-bit indices of the triangle set, so that the
                      // class is the reason for the refusal and not a lack of indices.
                      quads->SetIndexSet(s.Set->m_IndexSet);
                      s.Shape->SetGeometry(quads.Get());
                  },
                  "a XIndexedQuadSet has no plain form"},
        StaysCase{"EightBitIndices", [](IndexedShape& s) { s.Set->SetIndexSet(MakeScene<XIndexSet8>().Get()); },
                  "without 16-bit indices"},
        StaysCase{"NoIndices", [](IndexedShape& s) { s.Set->SetIndexSet(nullptr); }, "without 16-bit indices"},
        StaysCase{"NormalsThatCannotBeExpanded",
                  [](IndexedShape& s) { s.Set->SetNormalSet(MakeScene<XNormal3sSet>().Get()); }, "cannot be expanded"}),
    [](const testing::TestParamInfo<StaysCase>& info) { return std::string(info.param.Name); });

TEST(Deindex, PrimitivesBeyondTheIndicesAreRefused)
{
    IndexedShape s;
    s.Set->m_PrimitiveCount = 3; // nine corners, six indices
    ZefPtr<XDeindexAction> action = MakeScene<XDeindexAction>();
    ErrorReportCapture errors;
    EXPECT_EQ(action->Apply(s.Shape.Get()), E_INVALIDARG);
    EXPECT_EQ(s.Shape->m_Geometry, s.Set.Get());
    // Asks for at least one report and leaves the exact number open.
    EXPECT_GE(errors.Count(), 1);
}

} // namespace

namespace {

TEST(Deindex, AnExpansionBeyondWhatAnArrayHoldsIsRefused)
{
    IndexedShape s;
    ZefPtr<XWeightSet> weights = MakeScene<XWeightSet>();
    weights->m_WeightCount = 0xFFFF;
    // The source itself fits: 4 vertices with 65535 weights each are 262140 floats.
    std::fill_n(weights->m_Weight.Edit(4u * 0xFFFF), 4u * 0xFFFF, 0.25f);
    s.Set->SetWeightSet(weights.Get());
    // Index 3 is valid for four vertices, so the range check passes and size alone decides.
    // Expanding 1100 corners with 65535 weights each would take 72088500 floats.
    s.Set->SetIndexSet(Indices(std::vector<uint16_t>(1100, 3)).Get());
    ZefPtr<XDeindexAction> action = MakeScene<XDeindexAction>();
    ErrorReportCapture errors;
    EXPECT_EQ(action->Apply(s.Shape.Get()), E_OUTOFMEMORY);
    EXPECT_EQ(s.Shape->m_Geometry, s.Set.Get());
    EXPECT_EQ(errors.Occurrences("need more than an array holds"), 1) << errors.Text();
}

} // namespace
