// Paletted skinning: the strongest weights of each vertex are kept with their bone numbers and
// renormalised; damaged weight sets are refused; the packed second output mode.
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/support/ErrorReportCapture.h"

#include "engine/resources/convert/XToPalettedSkinningAction.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/geometry/XPS2SkinnedTriSet.h"
#include "engine/scene/data/geometry/XPS2SkinnedTriStripSet.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/geometry/XTriangleStripSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XCoord3sSet.h"
#include "engine/scene/data/vertex/XCoord4fSet.h"
#include "engine/scene/data/vertex/XPaletteWeightSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/data/vertex/XTexCoord4sSet.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XSkinShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The weights are one flat list, vertex after vertex, and a weight's place within its vertex is
// the bone number. With 4 per vertex, element 5 is bone 1 of vertex 1. The list need not be a
// whole number of vertices; one case relies on that.
ZefPtr<XWeightSet> Weights(uint16_t perVertex, const std::vector<float>& weights)
{
    ZefPtr<XWeightSet> set = MakeScene<XWeightSet>();
    set->m_WeightCount = perVertex;
    if (!weights.empty())
        std::copy(weights.begin(), weights.end(), set->m_Weight.Edit(uint32_t(weights.size())));
    return set;
}

// A shape in a group, its triangle set skinned by the weights.
struct SkinnedGraph
{
    ZefPtr<XGroup> Root = MakeScene<XGroup>();
    ZefPtr<XShape> Shape = MakeScene<XShape>();
    ZefPtr<XTriangleSet> Triangles = MakeScene<XTriangleSet>();

    // The action is applied to the group, so it has to walk down through the shape to reach the
    // triangles. The members keep their own references, which lets a test look at the triangle set
    // afterwards and see whether its weight set was exchanged.
    explicit SkinnedGraph(XWeightSet* weights)
    {
        Triangles->SetWeightSet(weights);
        Shape->SetGeometry(Triangles.Get());
        EXPECT_EQ(Root->AddChild(Shape.Get()), S_OK);
    }
};

// The weights of a single vertex, with the bone numbers and weights expected to remain, strongest
// first.
struct SelectionCase
{
    const char* Name;
    uint32_t Maximum;
    uint16_t PerVertex;
    std::vector<float> In;
    std::vector<int> Bones;
    std::vector<float> Out;
};

class WeightSelection : public testing::TestWithParam<SelectionCase>
{
};

TEST_P(WeightSelection, KeepsTheStrongestWeightsRenormalised)
{
    const SelectionCase& c = GetParam();
    ZefPtr<XWeightSet> weights = Weights(c.PerVertex, c.In);
    SkinnedGraph graph(weights.Get());
    ZefPtr<XToPalettedSkinningAction> action = MakeScene<XToPalettedSkinningAction>();
    ASSERT_EQ(action->SetMaxWeights(c.Maximum), S_OK);
    ASSERT_EQ(action->Apply(graph.Root.Get()), S_OK);

    XWeightSet* result = graph.Triangles->m_WeightSet;
    // The class is compared exactly before the cast, because an action that did nothing would
    // leave the plain weight set in place.
    ASSERT_EQ(result->GetClass(), &XPaletteWeightSet::sClass);
    auto* paletted = static_cast<XPaletteWeightSet*>(result);
    // The number kept is the smaller of the maximum and the bones available: a maximum of 3 with 2
    // bones gives 2. As there is one vertex, the index list has that same length.
    EXPECT_EQ(paletted->m_WeightCount, c.Bones.size());
    ASSERT_EQ(paletted->m_Indices.GetCount(), c.Bones.size());
    ASSERT_EQ(paletted->m_Weight.GetCount(), c.Out.size());
    for (uint32_t k = 0; k < c.Bones.size(); ++k) {
        EXPECT_EQ(paletted->m_Indices[k], c.Bones[k]) << "slot " << k;
        EXPECT_FLOAT_EQ(paletted->m_Weight[k], c.Out[k]) << "slot " << k;
    }
}

// A weight that is not a number would spread through the sum into each weight of the vertex; the
// expected result is the same fallback as for a sum of zero.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// In the first case bones 0, 1 and 2 fill the three slots, then bone 3 at 0.2 pushes out bone 0 at
// 0.1, and the rest is divided by 0.9. A tie does not push out, so the earlier bone stays. A sum
// of zero cannot be divided by, so the first bone gets the full weight. With 2 weights per vertex,
// three floats hold one whole vertex and the trailing 0.9 is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, WeightSelection,
    testing::Values(
        SelectionCase{"SmallestIsDisplacedByALaterStrongerBone",
                      3,
                      4,
                      {0.1f, 0.5f, 0.2f, 0.2f},
                      {1, 2, 3},
                      {0.5f / 0.9f, 0.2f / 0.9f, 0.2f / 0.9f}},
        SelectionCase{"EqualWeightDoesNotDisplace",
                      3,
                      4,
                      {0.3f, 0.3f, 0.2f, 0.2f},
                      {0, 1, 2},
                      {0.3f / 0.8f, 0.3f / 0.8f, 0.2f / 0.8f}},
        SelectionCase{"FewerBonesThanTheMaximumAreAllKeptSorted", 3, 2, {0.25f, 0.75f}, {1, 0}, {0.75f, 0.25f}},
        SelectionCase{"WeightsSummingToZeroStayOnTheFirstBone", 2, 3, {0.0f, 0.0f, 0.0f}, {0, 1}, {1.0f, 0.0f}},
        SelectionCase{"AWeightThatIsNoNumberGivesNoNumber", 2, 3, {kNaN, 0.5f, 0.5f}, {0, 1}, {1.0f, 0.0f}},
        SelectionCase{"OnlyTheWholeVerticesAreRead", 1, 2, {0.4f, 0.6f, 0.9f}, {1}, {1.0f}}),
    [](const testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.Name); });

TEST(PalettedSkinning, EveryVertexOfAnIndexedSetIsConvertedAndASecondPassChangesNothing)
{
    // Two vertices of four weights. In the second, bones 1, 2 and 3 tie at 0.1, and the two
    // earlier ones are kept beside bone 0.
    ZefPtr<XWeightSet> weights = Weights(4, {0.1f, 0.5f, 0.2f, 0.2f, 0.7f, 0.1f, 0.1f, 0.1f});
    ZefPtr<XIndexedTriangleSet> indexed = MakeScene<XIndexedTriangleSet>();
    indexed->SetWeightSet(weights.Get());
    ZefPtr<XShape> shape = MakeScene<XShape>();
    shape->SetGeometry(indexed.Get());
    ZefPtr<XToPalettedSkinningAction> action = MakeScene<XToPalettedSkinningAction>();
    EXPECT_EQ(action->GetMaxWeights(), 4u);
    ASSERT_EQ(action->SetMaxWeights(3), S_OK);
    // Applied straight to a shape, without a group above it.
    ASSERT_EQ(action->Apply(shape.Get()), S_OK);
    auto* paletted = static_cast<XPaletteWeightSet*>(indexed->m_WeightSet);
    ASSERT_EQ(paletted->GetClass(), &XPaletteWeightSet::sClass);
    // Two vertices with three kept weights each make six entries.
    ASSERT_EQ(paletted->m_Indices.GetCount(), 6u);
    EXPECT_EQ(std::vector<int>(paletted->m_Indices.GetData(), paletted->m_Indices.GetData() + 6),
              (std::vector<int>{1, 2, 3, 0, 1, 2}));

    // The weights are already paletted, so the second pass must keep the very same object and not
    // select from it again.
    ASSERT_EQ(action->Apply(shape.Get()), S_OK);
    EXPECT_EQ(indexed->m_WeightSet, paletted);
    EXPECT_EQ(paletted->m_Indices.GetCount(), 6u);
}

// The weight list is filled with Floats copies of 0.5, so its shape is what is wrong with it and
// not the values.
struct ToPalettedSkinningActionDamageCase
{
    const char* Name;
    uint16_t PerVertex;
    uint32_t Floats;
    const char* Message;
};

class DamagedWeights : public testing::TestWithParam<ToPalettedSkinningActionDamageCase>
{
};

// A refusal must leave the original weight set attached, so the graph is still whole after the
// error, and it must be reported once.
TEST_P(DamagedWeights, AreRefusedAndLeftInPlace)
{
    const ToPalettedSkinningActionDamageCase& c = GetParam();
    ZefPtr<XWeightSet> weights = Weights(c.PerVertex, std::vector<float>(c.Floats, 0.5f));
    SkinnedGraph graph(weights.Get());
    ZefPtr<XToPalettedSkinningAction> action = MakeScene<XToPalettedSkinningAction>();
    ErrorReportCapture errors;
    EXPECT_EQ(action->Apply(graph.Root.Get()), E_INVALIDARG);
    EXPECT_EQ(graph.Triangles->m_WeightSet, weights.Get());
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors.Occurrences(c.Message), 1) << errors.Text();
}

// 600 floats at 300 per vertex are two whole vertices, which leaves the bone count as the sole
// reason to refuse. Zero per vertex gives no way to tell how many vertices the 8 floats hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedWeights,
    testing::Values(ToPalettedSkinningActionDamageCase{"MoreBonesThanCanBeNumbered", 300, 600, "at most 256 bones"},
                    ToPalettedSkinningActionDamageCase{"NoWeightsPerVertex", 0, 8, "0 weights per vertex"}),
    [](const testing::TestParamInfo<ToPalettedSkinningActionDamageCase>& info) {
        return std::string(info.param.Name);
    });

// The other side of the 256 limit: the highest bone number, 255, is still accepted. It is the last
// one read and has all the weight, so it must displace the zeros before it and end up in the first
// slot.
TEST(PalettedSkinning, AllTwoHundredAndFiftySixBonesCanBeNumbered)
{
    std::vector<float> in(256, 0.0f);
    in[255] = 1.0f;
    ZefPtr<XWeightSet> weights = Weights(256, in);
    SkinnedGraph graph(weights.Get());
    ZefPtr<XToPalettedSkinningAction> action = MakeScene<XToPalettedSkinningAction>();
    ASSERT_EQ(action->Apply(graph.Root.Get()), S_OK);
    auto* paletted = static_cast<XPaletteWeightSet*>(graph.Triangles->m_WeightSet);
    EXPECT_EQ(paletted->m_Indices[0], 255);
    EXPECT_FLOAT_EQ(paletted->m_Weight[0], 1.0f);
}

TEST(PalettedSkinning, KeepingNoWeightIsRefused)
{
    ZefPtr<XToPalettedSkinningAction> action = MakeScene<XToPalettedSkinningAction>();
    ErrorReportCapture errors;
    EXPECT_EQ(action->SetMaxWeights(0), E_INVALIDARG);
    // The refused value is not stored; the default of 4 stays in force.
    EXPECT_EQ(action->GetMaxWeights(), 4u);
    EXPECT_EQ(errors.Count(), 1);
}

// The packed mode: a skinned triangle of three vertices over bones 0-3, two weights kept.
struct PackedTriangle
{
    ZefPtr<XSkinShape> Shape = MakeScene<XSkinShape>();
    ZefPtr<XTriangleSet> Triangles = MakeScene<XTriangleSet>();
    ZefPtr<XToPalettedSkinningAction> Action = MakeScene<XToPalettedSkinningAction>();

    // Sets up everything that Apply needs, including the two settings, so a test can change one
    // thing and run the action. The shape is a skin shape because the packed mode replaces the
    // shape's geometry, not just the weight set.
    PackedTriangle()
    {
        ZefPtr<XCoord3fSet> coords = MakeScene<XCoord3fSet>();
        XVector3* c = coords->m_Coord.Edit(3);
        // Each axis has its own scale, so swapped components would show up in a comparison.
        for (int i = 0; i < 3; ++i)
            c[i] = {float(i), float(10 * i), float(100 * i)};
        ZefPtr<XTexCoord2fSet> uv = MakeScene<XTexCoord2fSet>();
        ZefVec2f* t = uv->m_TexCoord.Edit(3);
        for (int i = 0; i < 3; ++i)
            t[i] = {0.5f * float(i), 0.25f};
        Triangles->m_PrimitiveCount = 1;
        Triangles->SetCoordSet(coords.Get());
        Triangles->SetTexCoordSet(uv.Get());
        // Vertex 0 on bones 3 and 1, vertex 1 on bone 1 alone, vertex 2 on bones 1 and 3 equally.
        Triangles->SetWeightSet(Weights(4, {0, 0.25f, 0, 0.75f, 0, 1, 0, 0, 0, 0.5f, 0, 0.5f}).Get());
        Shape->SetGeometry(Triangles.Get());
        EXPECT_EQ(Action->SetMaxWeights(2), S_OK);
        EXPECT_EQ(Action->SetPS2Output(true), S_OK);
    }
};

// The w word of a packed coordinate: the second slot's code as a float, its low half replaced by
// the first slot's code.
uint32_t PackedW(uint32_t firstSlot, uint32_t secondSlot)
{
    // For first slot 2 and second slot 1 the codes are 37 and 33. 33.0f has the bits 0x42040000,
    // and putting 37 in the low half gives 0x42040025. The low half of such small whole floats is
    // zero, so nothing of the second code is lost.
    const float w = float(secondSlot * 4 + 29);
    uint32_t bits = 0;
    // Copying the bytes reads the float's bit pattern without breaking the aliasing rules.
    std::memcpy(&bits, &w, sizeof(bits));
    return (bits & 0xFFFF0000u) | (firstSlot * 4 + 29);
}

TEST(PalettedSkinningPacked, ATriangleSetBecomesAPackedSetWithItsBonePalette)
{
    PackedTriangle t;
    ASSERT_EQ(t.Action->Apply(t.Shape.Get()), S_OK);
    auto* packed = static_cast<XPS2SkinnedTriSet*>(t.Shape->m_Geometry);
    ASSERT_EQ(packed->GetClass(), &XPS2SkinnedTriSet::sClass);
    EXPECT_EQ(packed->m_PrimitiveCount, 1u);
    // Vertex 1 keeps bone 0 beside bone 1 (at weight 0), so bone 0 is in the palette too.
    ASSERT_EQ(packed->m_BoneIndices.GetCount(), 3u);
    // The palette lists the bones in use in ascending order, and a bone's position in it is the
    // slot number that the vertices refer to.
    EXPECT_EQ(packed->m_BoneIndices[0], 0);
    EXPECT_EQ(packed->m_BoneIndices[1], 1);
    EXPECT_EQ(packed->m_BoneIndices[2], 3);
    // The weights now travel in the spare components of the texture coordinates, so no separate
    // weight set remains.
    EXPECT_EQ(packed->m_WeightSet, nullptr);

    const auto& coords = static_cast<XCoord4fSet*>(packed->m_CoordSet)->m_Coord;
    const auto& uv = static_cast<XTexCoord4sSet*>(packed->m_TexCoordSet)->m_TexCoord;
    ASSERT_EQ(coords.GetCount(), 3u);
    ASSERT_EQ(uv.GetCount(), 3u);
    // Slots: bone 0 -> 0, bone 1 -> 1, bone 3 -> 2.
    const uint32_t expectedW[3] = {PackedW(2, 1), PackedW(1, 0), PackedW(1, 2)};
    // Weights are fixed point with 4096 as one: 0.75 becomes 3072 and 0.25 becomes 1024. Vertex 0
    // puts bone 3 first as the stronger one, and the tie at vertex 2 keeps bone 1 first.
    const int16_t firstWeight[3] = {3072, 4096, 2048};
    const int16_t secondWeight[3] = {1024, 0, 2048};
    for (uint32_t v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(coords[v].x, float(v));
        EXPECT_EQ(coords[v].z, float(100 * v));
        // The w word is compared as bits because its low half carries an integer code; as a float
        // it would have no useful meaning.
        uint32_t bits = 0;
        std::memcpy(&bits, &coords[v].w, sizeof(bits));
        EXPECT_EQ(bits, expectedW[v]);
        // Texture coordinates use the same scale: 0.5 * v * 4096 is 2048 * v, and 0.25 gives 1024.
        EXPECT_EQ(uv[v].x, int16_t(2048 * v));
        EXPECT_EQ(uv[v].y, 1024);
        // The stronger weight sits in w and the weaker one in z, the reverse of what the component
        // order suggests.
        EXPECT_EQ(uv[v].w, firstWeight[v]);
        EXPECT_EQ(uv[v].z, secondWeight[v]);
    }
}

// One strip of three vertices over the same coordinates and weights, so the palette has three
// bones again. No texture coordinates are set, which shows that packing does not require them.
TEST(PalettedSkinningPacked, ASingleStripKeepsItsLength)
{
    PackedTriangle t;
    ZefPtr<XTriangleStripSet> strip = MakeScene<XTriangleStripSet>();
    strip->m_PrimitiveCount = 1;
    strip->m_StripLength.Edit(1)[0] = 3;
    strip->SetCoordSet(t.Triangles->m_CoordSet);
    strip->SetWeightSet(t.Triangles->m_WeightSet);
    // Takes the place of the triangle set that the constructor attached.
    t.Shape->SetGeometry(strip.Get());
    ASSERT_EQ(t.Action->Apply(t.Shape.Get()), S_OK);
    auto* packed = static_cast<XPS2SkinnedTriStripSet*>(t.Shape->m_Geometry);
    ASSERT_EQ(packed->GetClass(), &XPS2SkinnedTriStripSet::sClass);
    ASSERT_EQ(packed->m_StripLength.GetCount(), 1u);
    EXPECT_EQ(packed->m_StripLength[0], 3);
    EXPECT_EQ(packed->m_BoneIndices.GetCount(), 3u);
}

// Each block builds its own triangle, so one refusal cannot affect the next. Where the geometry is
// compared, it must still be the original set, as a failed conversion replaces nothing.
TEST(PalettedSkinningPacked, SetsThatCannotBePackedAreRefused)
{
    {
        SCOPED_TRACE("16-bit coordinates");
        PackedTriangle t;
        ZefPtr<XCoord3sSet> shorts = MakeScene<XCoord3sSet>();
        // Three entries match the triangle's corners, so the coordinate type is the reason for the
        // refusal, reported as not implemented and not as a bad argument.
        shorts->m_Coord.Edit(3);
        t.Triangles->SetCoordSet(shorts.Get());
        ErrorReportCapture errors;
        EXPECT_EQ(t.Action->Apply(t.Shape.Get()), E_NOTIMPL);
        EXPECT_EQ(t.Shape->m_Geometry, t.Triangles.Get());
        EXPECT_EQ(errors.Count(), 1);
    }
    {
        SCOPED_TRACE("more triangles than vertices");
        PackedTriangle t;
        // Two separate triangles need six vertices and there are three.
        t.Triangles->m_PrimitiveCount = 2;
        ErrorReportCapture errors;
        EXPECT_EQ(t.Action->Apply(t.Shape.Get()), E_INVALIDARG);
        EXPECT_EQ(t.Shape->m_Geometry, t.Triangles.Get());
        EXPECT_EQ(errors.Count(), 1);
    }
    {
        SCOPED_TRACE("more corners than 16 bits count");
        PackedTriangle t;
        // 0x10000 triangles have 196608 corners, far above what 16 bits can count. The set is also
        // short of vertices, so the message is checked to be sure that the size limit is what gets
        // reported.
        t.Triangles->m_PrimitiveCount = 0x10000;
        ErrorReportCapture errors;
        EXPECT_EQ(t.Action->Apply(t.Shape.Get()), E_INVALIDARG);
        EXPECT_EQ(errors.Occurrences("more than a packed set holds"), 1);
    }
}

} // namespace

namespace {

TEST(PalettedSkinning, AGraphThatContainsItselfIsRefused)
{
    ZefPtr<XWeightSet> weights = Weights(2, {0.5f, 0.5f});
    SkinnedGraph graph(weights.Get());
    // The shape is child 0, so the group becomes its own child 1. Walking down from here would
    // never end by itself.
    EXPECT_EQ(graph.Root->AddChild(graph.Root.Get()), S_OK);
    ZefPtr<XToPalettedSkinningAction> action = MakeScene<XToPalettedSkinningAction>();
    ErrorReportCapture errors;
    EXPECT_EQ(action->Apply(graph.Root.Get()), E_FAIL);
    // The cycle is noticed through a limit on nesting depth, which turns endless recursion into
    // one error report.
    EXPECT_EQ(errors.Occurrences("nested deeper"), 1);
    EXPECT_EQ(graph.Root->m_Children.Remove(1), S_OK); // break the loop so the group can go
}

} // namespace
