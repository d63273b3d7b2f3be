// Filling a KD group's visibility matrix from random rays: what each region sees, the rows of
// interior regions, repeatability, and trees whose arrays are damaged.
#include "tests/engine/resources/convert/VisibilityTestScenes.h"
#include "tests/support/ErrorReportCapture.h"

#include "engine/resources/convert/XPVSGenerator.h"
#include "engine/resources/convert/XRayTraceAction.h"
#include "engine/resources/convert/XTreeCullAction.h"
#include "engine/resources/convert/ZefShuffledRandom.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XTreeCullNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// These tests run the generator on a group whose core is a cull tree and read the visibility
// matrix it leaves in the tree's m_PVS. The matrix has one row of bits for each node, with one bit
// for each node that can be seen from it; Visible reads a single bit and Matrix copies the whole
// array. Most tests use TwoRooms, a small tree written by hand whose right answers are known,
// while others take a tree from XTreeCullAction. The later cases damage the tree's arrays and
// expect either a refusal that leaves the matrix alone or a run that passes over the bad entry.
// The last test checks the random number source by itself.
ZefPtr<XPVSGenerator> NewGenerator(uint32_t raysPerLeaf = 2000)
{
    ZefPtr<XPVSGenerator> generator(static_cast<XPVSGenerator*>(ZefCreateInstance(XPVSGenerator::kClassGuid)));
    // A check that does not stop the test, because googletest's fatal assertions cannot be used in
    // a function that returns a value. Hence the null test that follows.
    EXPECT_NE(generator, nullptr);
    if (generator != nullptr) {
        EXPECT_EQ(generator->SetRayCounts(10000, raysPerLeaf), S_OK);
    }
    return generator;
}

// Returns a copy, so that a result can be kept while a later Generate writes into the same tree.
std::vector<uint8_t> Matrix(const XTreeCullNode& tree)
{
    return std::vector<uint8_t>(tree.m_PVS.GetData(), tree.m_PVS.GetData() + tree.m_PVS.GetCount());
}

bool Visible(const XTreeCullNode& tree, uint32_t from, uint32_t node)
{
    // Rows are padded to whole bytes: 3 nodes take 1 byte each, 9 nodes would take 2.
    const uint32_t rowBytes = (tree.m_Min.GetCount() + 7) / 8;
    // Bits count from the lowest in each byte. With three nodes, from = 2 and node = 1 reads bit 1
    // of byte 2. Both numbers must be below the node count, as nothing checks them.
    return (tree.m_PVS[from * rowBytes + node / 8] >> (node % 8)) & 1;
}

// Two closed rooms, x in [-10, -0.5] and [0.5, 10], each a leaf of a tree split at x = 0.
struct TwoRooms
{
    TwoRooms()
    {
        // The rooms are closed and share no wall, so a ray that starts inside one cannot reach the
        // other.
        Left = TriangleShape(RoomWalls({-10, -5, -5}, {-0.5f, 5, 5}));
        Right = TriangleShape(RoomWalls({0.5f, -5, -5}, {10, 5, 5}));
        Group = GroupOf({Left.Get(), Right.Get()});
        ZefPtr<XTreeCullNode> core = MakeScene<XTreeCullNode>();
        Tree = core.Get();
        // The entries of each array are in the order root, left room, right room.
        Set(Tree->m_Min, {{-10, -5, -5}, {-10, -5, -5}, {0, -5, -5}});
        Set(Tree->m_Max, {{10, 5, 5}, {0, 5, 5}, {10, 5, 5}});
        // The first shape of each node as a child number in the group, with the count in the next
        // array. The left leaf owns child 0, the right leaf child 1, and the root none.
        Set<uint32_t>(Tree->m_ShapeIndex, {0, 0, 1});
        Set<uint16_t>(Tree->m_ShapeCount, {0, 1, 1});
        // The number of the first node after a node's own subtree. The left child directly follows
        // its parent, and its entry, 2, is where the right child begins; 3 is the end of the
        // arrays.
        Set<uint16_t>(Tree->m_NextOutside, {3, 2, 3});
        Set<float>(Tree->m_Splits, {0, 0, 0});
        Set<uint16_t>(Tree->m_Axes, {0, 4, 4});
        // Every bit starts set, so a bit found clear after Generate shows that the row was emptied
        // and filled anew.
        Set<uint8_t>(Tree->m_PVS, {0xFF, 0xFF, 0xFF});
        Group->SetCore(core.Get());
    }
    template <class T> static void Set(MFieldArray<T>& array, const std::vector<T>& values)
    {
        // Edit gives the array its new length and returns the storage to write, so it must be
        // asked for exactly as many entries as are copied.
        std::copy(values.begin(), values.end(), array.Edit(uint32_t(values.size())));
    }

    ZefPtr<XShape> Left, Right;
    ZefPtr<XGroup> Group;
    // A plain pointer; the node lives as long as Group, which holds it as its core.
    XTreeCullNode* Tree;
};

TEST(PVSGenerator, SeesOnlyTheRoomARegionLiesIn)
{
    TwoRooms rooms;
    ZefPtr<XPVSGenerator> generator = NewGenerator();
    ASSERT_EQ(generator->Generate(rooms.Group.Get()), S_OK);
    const XTreeCullNode& tree = *rooms.Tree;
    EXPECT_TRUE(Visible(tree, 1, 1));
    EXPECT_FALSE(Visible(tree, 1, 2));
    EXPECT_TRUE(Visible(tree, 1, 0)) << "a parent is visible when a child is";
    EXPECT_TRUE(Visible(tree, 2, 2));
    EXPECT_FALSE(Visible(tree, 2, 1));
    EXPECT_TRUE(Visible(tree, 2, 0));
    // The root's row combines those of its children: the left sees nodes 0 and 1, the right sees 0
    // and 2, so together all three.
    for (uint32_t node = 0; node < 3; ++node) {
        EXPECT_TRUE(Visible(tree, 0, node)) << "the root sees what either child sees";
    }
    // A new tracer tests both faces, so this mode was set by the generator.
    EXPECT_EQ(generator->GetRayTracer()->GetCullMode(), XRayTraceAction::kCullFrontNearest);
}

TEST(PVSGenerator, KeepsLeafRowsWhenTheyAreNotCleared)
{
    TwoRooms rooms;
    ZefPtr<XPVSGenerator> generator = NewGenerator(500);
    // Without clearing, a run can only add bits, so a matrix that starts full has to stay full.
    // With clearing, the left room's row would lose the bit for the right room.
    ASSERT_EQ(generator->SetClearRows(0), S_OK);
    ASSERT_EQ(generator->Generate(rooms.Group.Get()), S_OK);
    EXPECT_EQ(Matrix(*rooms.Tree), std::vector<uint8_t>({0xFF, 0xFF, 0xFF}));
}

TEST(PVSGenerator, GivesASingleLeafItsOwnBitWhenRaysHitAnything)
{
    ZefPtr<XGroup> scene = GroupOf({TriangleShape(RoomWalls({0, 0, 0}, {4, 4, 4})).Get()});
    ZefPtr<XTreeCullAction> action(static_cast<XTreeCullAction*>(ZefCreateInstance(XTreeCullAction::kClassGuid)));
    EXPECT_EQ(action->SetReplaceSource(0), S_OK);
    ASSERT_EQ(action->Apply(scene.Get()), S_OK);
    ZefPtr<XGroup> kd(static_cast<XGroup*>(action->Build()));
    ASSERT_NE(kd, nullptr);
    auto* tree = static_cast<XTreeCullNode*>(kd->m_Core);
    ASSERT_EQ(tree->m_Min.GetCount(), 1u);
    // The only row starts empty, so the bit checked below must come from a ray that hit something.
    tree->m_PVS.Edit(1)[0] = 0;
    ZefPtr<XPVSGenerator> generator = NewGenerator(200);
    ASSERT_EQ(generator->Generate(kd.Get()), S_OK);
    EXPECT_EQ(tree->m_PVS[0] & 1, 1);
}

TEST(PVSGenerator, GivesTheSameMatrixFromTwoFreshGenerators)
{
    // A tree of several levels from the conversion, over a scene of rooms and slabs.
    std::vector<XVector3> corners;
    for (int r = 0; r < 6; ++r) {
        // The rooms are 10 wide and start 12 apart, which leaves a gap of 2 between neighbours:
        // the second runs from x = 12 to 22.
        const std::vector<XVector3> walls = RoomWalls({float(r) * 12, 0, 0}, {float(r) * 12 + 10, 10, 10});
        corners.insert(corners.end(), walls.begin(), walls.end());
        // Twenty slanted triangles inside each room, from 2 to about 8.2 along x, block part of
        // the view within it.
        for (int i = 0; i < 20; ++i)
            corners.insert(corners.end(), {{float(r) * 12 + 2 + 0.3f * float(i), 1, 1},
                                           {float(r) * 12 + 2.5f + 0.3f * float(i), 9, 1},
                                           {float(r) * 12 + 2 + 0.3f * float(i), 1, 9}});
    }
    ZefPtr<XGroup> scene = GroupOf({TriangleShape(corners).Get()});
    ZefPtr<XTreeCullAction> action(static_cast<XTreeCullAction*>(ZefCreateInstance(XTreeCullAction::kClassGuid)));
    EXPECT_EQ(action->SetReplaceSource(0), S_OK);
    // A small leaf size forces the 120 slanted triangles and the walls apart into several leaves.
    EXPECT_EQ(action->SetMaxLeafTriangles(24), S_OK);
    ASSERT_EQ(action->Apply(scene.Get()), S_OK);
    ZefPtr<XGroup> kd(static_cast<XGroup*>(action->Build()));
    ASSERT_NE(kd, nullptr);
    auto* tree = static_cast<XTreeCullNode*>(kd->m_Core);
    ASSERT_GE(tree->m_Min.GetCount(), 5u);

    ZefPtr<XPVSGenerator> first = NewGenerator(300);
    ASSERT_EQ(first->Generate(kd.Get()), S_OK);
    // Copied out before the second run, which overwrites the matrix in the same tree.
    const std::vector<uint8_t> once = Matrix(*tree);
    ZefPtr<XPVSGenerator> second = NewGenerator(300);
    ASSERT_EQ(second->Generate(kd.Get()), S_OK);
    EXPECT_EQ(Matrix(*tree), once);
    // Something is seen and something is not.
    uint32_t set = 0;
    const uint32_t count = tree->m_Min.GetCount();
    for (uint32_t from = 0; from < count; ++from)
        for (uint32_t node = 0; node < count; ++node)
            set += Visible(*tree, from, node);
    // If each node saw only itself there would be exactly count bits. The two limits keep an empty
    // or a full matrix from passing as a repeatable result.
    EXPECT_GT(set, count);
    EXPECT_LT(set, count * count);
    // The same generator goes on with its sequence.
    ASSERT_EQ(second->Generate(kd.Get()), S_OK);
}

class RecordingProgress : public XPVSProgressSink
{
public:
    void OnProgress(float percent) override { Reports.push_back(percent); }
    std::vector<float> Reports;
};

TEST(PVSGenerator, ReportsProgressPerLeaf)
{
    TwoRooms rooms;
    // Declared before the generator, which is given its address, so it is destroyed after the
    // generator.
    RecordingProgress progress;
    ZefPtr<XPVSGenerator> generator = NewGenerator(10);
    ASSERT_EQ(generator->SetProgressSink(&progress), S_OK);
    ASSERT_EQ(generator->Generate(rooms.Group.Get()), S_OK);
    // Only the two leaves report, each as a share of all three nodes: 33.3 and then 66.7. The root
    // adds no report, so 100 is not reached here.
    ASSERT_EQ(progress.Reports.size(), 2u);
    EXPECT_FLOAT_EQ(progress.Reports[0], 100.0f / 3);
    EXPECT_FLOAT_EQ(progress.Reports[1], 200.0f / 3);
}

TEST(PVSGenerator, IgnoresHitsOnShapesAddedAfterTheTreeWasBuilt)
{
    TwoRooms rooms;
    // A wall inside the left room, facing its far end, that no node owns.
    ZefPtr<XShape> stranger = TriangleShape({{-5, -5, -5}, {-5, 5, -5}, {-5, 0, 5}});
    // The new shape is child 2, while the tree's nodes own only children 0 and 1. Rays that stop
    // at it must set no bit, and the left room must still be seen through its other walls.
    EXPECT_EQ(rooms.Group->AddChild(stranger.Get()), S_OK);
    ZefPtr<XPVSGenerator> generator = NewGenerator(500);
    ASSERT_EQ(generator->Generate(rooms.Group.Get()), S_OK);
    EXPECT_TRUE(Visible(*rooms.Tree, 1, 1));
    EXPECT_FALSE(Visible(*rooms.Tree, 1, 2));
}

TEST(PVSGenerator, AnswersFalseForAGroupThatIsNoTree)
{
    ZefPtr<XGroup> plain = GroupOf({TriangleShape(RoomWalls({0, 0, 0}, {1, 1, 1})).Get()});
    ZefPtr<XPVSGenerator> generator = NewGenerator();
    // A group without a core, one with a core of another class, and null all count as nothing to
    // do, not as errors.
    EXPECT_EQ(generator->Generate(plain.Get()), S_FALSE);
    ZefPtr<XMatrix> matrix = MakeScene<XMatrix>();
    plain->SetCore(matrix.Get());
    EXPECT_EQ(generator->Generate(plain.Get()), S_FALSE);
    EXPECT_EQ(generator->Generate(nullptr), S_FALSE);
}

TEST(PVSGenerator, RefusesMoreRaysPerLeafThanItsLimit)
{
    ZefPtr<XPVSGenerator> generator = NewGenerator();
    ErrorReportCapture errors;
    EXPECT_EQ(generator->SetRayCounts(1, XPVSGenerator::kMaxRaysPerLeaf + 1), E_INVALIDARG);
    EXPECT_EQ(generator->SetRayCounts(1, 0xFFFFFFFFu), E_INVALIDARG);
    EXPECT_EQ(errors.Count(), 2);
    // The limit itself is still accepted; only values above it are refused and reported.
    EXPECT_EQ(generator->SetRayCounts(1, XPVSGenerator::kMaxRaysPerLeaf), S_OK);
}

// One way to break the valid tree of TwoRooms; the function changes the tree in place before
// Generate sees it.
struct DamageCase
{
    const char* Name;
    std::function<void(XTreeCullNode&)> Damage;
};

class PVSGeneratorDamagedTree : public testing::TestWithParam<DamageCase>
{
};

TEST_P(PVSGeneratorDamagedTree, IsRefusedWithTheMatrixUnchanged)
{
    TwoRooms rooms;
    GetParam().Damage(*rooms.Tree);
    // Taken after the damage, since some cases shorten the matrix itself. The comparison at the
    // end shows that the tree is checked before any row is cleared.
    const std::vector<uint8_t> before = Matrix(*rooms.Tree);
    ZefPtr<XPVSGenerator> generator = NewGenerator(50);
    ErrorReportCapture errors;
    EXPECT_EQ(generator->Generate(rooms.Group.Get()), E_FAIL);
    EXPECT_EQ(errors.Occurrences("do not describe a tree"), 1) << errors.Text();
    EXPECT_EQ(Matrix(*rooms.Tree), before);
}

// Each case breaks one rule that walking the tree relies on. An end of 2 for the root cuts off
// node 2, while 9 lies past the three nodes. A left child ending at 7 puts the right child outside
// the arrays, and one ending at 0 makes the root its own right child, a walk without end. Node 2
// ending at 2 would not even contain itself. Three nodes need three matrix bytes, so two are too
// few.
INSTANTIATE_TEST_SUITE_P(
    Cases, PVSGeneratorDamagedTree,
    testing::Values(DamageCase{"RootEndsEarly", [](XTreeCullNode& t) { t.m_NextOutside.Edit(3)[0] = 2; }},
                    DamageCase{"RootEndsPastTheArrays", [](XTreeCullNode& t) { t.m_NextOutside.Edit(3)[0] = 9; }},
                    DamageCase{"RightChildOutside", [](XTreeCullNode& t) { t.m_NextOutside.Edit(3)[1] = 7; }},
                    DamageCase{"ChildPointsBack", [](XTreeCullNode& t) { t.m_NextOutside.Edit(3)[1] = 0; }},
                    DamageCase{"RightSubtreeTooShort", [](XTreeCullNode& t) { t.m_NextOutside.Edit(3)[2] = 2; }},
                    DamageCase{"AxisBeyondZ", [](XTreeCullNode& t) { t.m_Axes.Edit(3)[0] = 5; }},
                    DamageCase{
                        "SplitNotANumber",
                        [](XTreeCullNode& t) { t.m_Splits.Edit(3)[0] = std::numeric_limits<float>::quiet_NaN(); }},
                    DamageCase{"RootBoxInfinite",
                               [](XTreeCullNode& t) { t.m_Max.Edit(3)[0].x = std::numeric_limits<float>::infinity(); }},
                    DamageCase{"ArraysOfDifferentLengths", [](XTreeCullNode& t) { t.m_Splits.Edit(2); }},
                    DamageCase{"MatrixTooShort", [](XTreeCullNode& t) { t.m_PVS.Edit(2); }},
                    DamageCase{"NoNodes",
                               [](XTreeCullNode& t) {
                                   // All arrays are emptied together so that their lengths still
                                   // agree and the lack of nodes is the only thing wrong.
                                   t.m_Min.Edit(0);
                                   t.m_Max.Edit(0);
                                   t.m_ShapeIndex.Edit(0);
                                   t.m_ShapeCount.Edit(0);
                                   t.m_NextOutside.Edit(0);
                                   t.m_Splits.Edit(0);
                                   t.m_Axes.Edit(0);
                                   t.m_PVS.Edit(0);
                               }}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.Name); });

TEST(PVSGenerator, LooksPastShapeIndicesBeyondTheGroup)
{
    TwoRooms rooms;
    // The first shape and the count are both at their largest. Added in 32 bits they wrap round to
    // 65534, so an end worked out that way would look like an ordinary number.
    rooms.Tree->m_ShapeIndex.Edit(3)[2] = 0xFFFFFFFFu;
    rooms.Tree->m_ShapeCount.Edit(3)[2] = 0xFFFF;
    ZefPtr<XPVSGenerator> generator = NewGenerator(200);
    // Unlike damage to the tree's structure, a bad shape range does not stop the run; the node
    // simply owns no shape.
    ASSERT_EQ(generator->Generate(rooms.Group.Get()), S_OK);
    EXPECT_FALSE(Visible(*rooms.Tree, 2, 2)) << "the right room's shape belongs to no node now";
}

TEST(ShuffledRandom, FollowsTheMinimalStandardSequenceThroughItsShuffleTable)
{
    // The same generator written with 64-bit products instead of Schrage's split.
    int64_t state = 1;
    // The state stays below 2^31 and 16807 is below 2^15, so the product fits easily in 64 bits.
    const auto step = [&]() { return state = state * 16807 % 2147483647; };
    int64_t table[32];
    for (int i = 0; i < 8; ++i)
        step();
    // Eight values are thrown away first, then the table is filled from the top down. Entry 0 is
    // therefore the newest value, and it picks the first slot.
    for (int i = 31; i >= 0; --i)
        table[i] = step();
    int64_t last = table[0];
    ZefShuffledRandom random;
    for (int i = 0; i < 100000; ++i) {
        const int64_t value = step();
        // 67108864 is 2^26, and values stay below 2^31, so the slot is always from 0 to 31.
        const int slot = int(last / 67108864);
        // The old entry becomes the draw before the new value takes its place; the other way round
        // the table would shuffle nothing.
        last = table[slot];
        table[slot] = value;
        const float draw = random.Draw();
        // The largest values round up to 1.0 when turned into a float, so the draw is held just
        // below 1. The comparison is exact because both sides must come from the same integer.
        ASSERT_EQ(draw, std::min(float(double(last) / 2147483648.0), 0.99999988f)) << "draw " << i;
        ASSERT_GE(draw, 0.0f);
        ASSERT_LT(draw, 1.0f);
    }
}

} // namespace
