// The multi-index action: duplicate values removed per attribute, index lists rewritten and
// kept 8-bit while they fit, unused values dropped, weighted sets left alone.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/scene/actions/XMultiIndexSetAction.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/data/vertex/XIndexSet8.h"
#include "engine/scene/data/vertex/XMultiIndexSet.h"
#include "engine/scene/data/vertex/XWeightSet.h"
#include "engine/scene/graph/XShape.h"

#include <vector>

namespace {
// Four distinct values, so any merging in the tests comes from repeats in the lists. D serves as
// the value that no index refers to.
const XVector3 A{1, 0, 0}, B{0, 1, 0}, C{0, 0, 1}, D{5, 5, 5};

// Builds a triangle set with positions and a single 16-bit index list, the form the action takes
// as input. The local pointers end with the function, so the returned set must hold its own
// references to both arrays.
ZefPtr<XIndexedTriangleSet> SetWith(const std::vector<XVector3>& positions, const std::vector<uint16_t>& indices)
{
    ZefPtr<XIndexedTriangleSet> set = MakeScene<XIndexedTriangleSet>();
    ZefPtr<XCoord3fSet> coords = MakeScene<XCoord3fSet>();
    XVector3* c = coords->m_Coord.Edit(uint32_t(positions.size()));
    for (size_t i = 0; i < positions.size(); ++i)
        c[i] = positions[i];
    ZefPtr<XIndexSet> index = MakeScene<XIndexSet>();
    uint16_t* n = index->m_Index.Edit(uint32_t(indices.size()));
    for (size_t i = 0; i < indices.size(); ++i)
        n[i] = indices[i];
    set->SetCoordSet(coords.Get());
    set->SetIndexSet(index.Get());
    // Whole triangles only: six indices give 2, while the single index used in the last test gives
    // 0.
    set->m_PrimitiveCount = uint32_t(indices.size() / 3);
    return set;
}

std::vector<XVector3> Positions(XIndexedTriangleSet* set)
{
    // The cast is unchecked and relies on the set carrying an XCoord3fSet, as SetWith gives it.
    // The values are copied out so that they can be compared as a vector.
    const auto& coords = static_cast<XCoord3fSet*>(set->m_CoordSet)->m_Coord;
    return std::vector<XVector3>(coords.GetData(), coords.GetData() + coords.GetCount());
}

ZefResult Convert(XContainer* root)
{
    ZefPtr<XMultiIndexSetAction> action(
        static_cast<XMultiIndexSetAction*>(XMultiIndexSetAction::sClass.CreateInstance()));
    // The tests that go through this helper run with the index mode a new action starts with, so a
    // change of that default is caught here first.
    EXPECT_EQ(action->GetIndexMode(), 2u);
    return action->Apply(root);
}
} // namespace

TEST(MultiIndexSetActionTest, DuplicatePositionsBecomeOneAndIndicesFollow)
{
    // The A at position 2 folds into the one at 0, and C slides from 3 to 2. The indices 0, 1, 2,
    // 2, 3, 0 therefore become 0, 1, 0, 0, 2, 0.
    ZefPtr<XIndexedTriangleSet> set = SetWith({A, B, A, C}, {0, 1, 2, 2, 3, 0});
    ZefPtr<XShape> shape = MakeScene<XShape>();
    shape->SetGeometry(set.Get());
    // Applied to the shape and not to the set, so the action has to reach the geometry through its
    // owner. Other tests pass the set directly.
    ASSERT_EQ(Convert(shape.Get()), S_OK);

    EXPECT_EQ(Positions(set.Get()), (std::vector<XVector3>{A, B, C}));
    ASSERT_NE(set->m_IndexSet, nullptr);
    // Comparing class objects checks the exact type, which the unchecked cast on the next line
    // depends on.
    ASSERT_EQ(set->m_IndexSet->GetClass(), &XMultiIndexSet::sClass);
    auto* multi = static_cast<XMultiIndexSet*>(set->m_IndexSet);
    ASSERT_NE(multi->m_PositionIndices, nullptr);
    ASSERT_EQ(multi->m_PositionIndices->GetClass(), &XIndexSet8::sClass);
    const auto& indices = static_cast<XIndexSet8*>(multi->m_PositionIndices)->m_Index;
    EXPECT_EQ(std::vector<uint8_t>(indices.GetData(), indices.GetData() + indices.GetCount()),
              (std::vector<uint8_t>{0, 1, 0, 0, 2, 0}));
    // The set has no normals, so no index list is made for them.
    EXPECT_EQ(multi->m_NormalIndices, nullptr);
}

TEST(MultiIndexSetActionTest, UnusedValuesAreDroppedAndNegativeZeroEqualsZero)
{
    // D is named by no index and goes away, which shifts the rest down by one. The third value
    // differs from B only in the sign of its zero, so B folds into it and indices 1, 2, 3 become
    // 0, 1, 1. A comparison of raw float bits would have kept three values.
    ZefPtr<XIndexedTriangleSet> set = SetWith({D, A, XVector3{-0.0f, 1, 0}, B}, {1, 2, 3});
    ASSERT_EQ(Convert(set.Get()), S_OK);
    EXPECT_EQ(Positions(set.Get()), (std::vector<XVector3>{A, (XVector3{-0.0f, 1, 0})}));
    const auto& indices =
        static_cast<XIndexSet8*>(static_cast<XMultiIndexSet*>(set->m_IndexSet)->m_PositionIndices)->m_Index;
    EXPECT_EQ(std::vector<uint8_t>(indices.GetData(), indices.GetData() + 3), (std::vector<uint8_t>{0, 1, 1}));
}

TEST(MultiIndexSetActionTest, ColorsAreComparedByteByByte)
{
    ZefPtr<XIndexedTriangleSet> set = SetWith({A, B, C}, {0, 1, 2});
    ZefPtr<XColor4ubSet> colors = MakeScene<XColor4ubSet>();
    ZefColor4ub* c = colors->m_Color.Edit(3);
    c[0] = {1, 2, 3, 4};
    // Differs from the first colour in the last byte alone and must stay separate, while the third
    // colour matches the first in all four bytes. The positions are all distinct, so colours merge
    // independently of them.
    c[1] = {1, 2, 3, 5};
    c[2] = {1, 2, 3, 4};
    set->SetColorSet(colors.Get());
    ASSERT_EQ(Convert(set.Get()), S_OK);
    // The colour array is shortened inside the same object the test still holds; the set is not
    // given a new one.
    EXPECT_EQ(colors->m_Color.GetCount(), 2u);
    const auto& indices =
        static_cast<XIndexSet8*>(static_cast<XMultiIndexSet*>(set->m_IndexSet)->m_ColorIndices)->m_Index;
    EXPECT_EQ(std::vector<uint8_t>(indices.GetData(), indices.GetData() + 3), (std::vector<uint8_t>{0, 1, 0}));
}

TEST(MultiIndexSetActionTest, MoreThan255ValuesKeepSixteenBitIndices)
{
    std::vector<XVector3> positions;
    std::vector<uint16_t> indices;
    // All 300 values are distinct and used in order, so nothing merges and each index keeps its
    // value. The last one, 299, does not fit in 8 bits, whose largest value is 255.
    for (uint16_t i = 0; i < 300; ++i) {
        positions.push_back(XVector3{float(i), 0.0f, 0.0f});
        indices.push_back(i);
    }
    ZefPtr<XIndexedTriangleSet> set = SetWith(positions, indices);
    ASSERT_EQ(Convert(set.Get()), S_OK);
    auto* multi = static_cast<XMultiIndexSet*>(set->m_IndexSet);
    ASSERT_EQ(multi->m_PositionIndices->GetClass(), &XIndexSet::sClass);
    EXPECT_EQ(static_cast<XIndexSet*>(multi->m_PositionIndices)->m_Index[299], 299);
}

TEST(MultiIndexSetActionTest, WeightedSetsAreLeftAlone)
{
    // The repeated A would normally be merged, leaving two positions. Seeing three afterwards
    // shows that the weight set made the action skip this geometry, and it still reports success.
    ZefPtr<XIndexedTriangleSet> set = SetWith({A, B, A}, {0, 1, 2});
    set->SetWeightSet(MakeScene<XWeightSet>().Get());
    // Kept to compare identity: the set must still point to the very same index list, not to an
    // equal copy.
    XIndexArray* before = set->m_IndexSet;
    ASSERT_EQ(Convert(set.Get()), S_OK);
    EXPECT_EQ(set->m_IndexSet, before);
    EXPECT_EQ(Positions(set.Get()).size(), 3u);
}

TEST(MultiIndexSetActionTest, BeginAndEndByHand)
{
    ZefPtr<XMultiIndexSetAction> action(
        static_cast<XMultiIndexSetAction*>(XMultiIndexSetAction::sClass.CreateInstance()));
    ZefPtr<XIndexedTriangleSet> set = SetWith({A}, {0});
    // Begin makes the set current and provides a multi-index set to work on. That object becomes
    // the geometry's index set only at EndGeoSet, which also clears both current pointers, so it
    // has to be fetched between the two calls.
    ASSERT_EQ(action->BeginGeoSet(set.Get()), S_OK);
    EXPECT_EQ(action->GetGeoSet(), set.Get());
    XMultiIndexSet* multi = action->GetMultiIndexSet();
    ASSERT_NE(multi, nullptr);
    ASSERT_EQ(action->EndGeoSet(), S_OK);
    EXPECT_EQ(set->m_IndexSet, multi);
    EXPECT_EQ(action->GetGeoSet(), nullptr);
    EXPECT_EQ(action->GetMultiIndexSet(), nullptr);
}
