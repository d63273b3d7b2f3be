// Graphical instances: placement in simple and linked mode, what attached children inherit,
// hiding and showing, and what the last release undoes.
#include "tests/engine/resources/GraphicalResourceTestSupport.h"

#include "engine/scene/graph/XBinSelector.h"

#include <cstring>

namespace {

using grmtest::GrmTest;
using grmtest::InstancePtr;

// The numbers after the name are the section, 46, and the scene bin, 8, which the tests read back
// through GetSectionId and BinNode.
const ZefNullResourceRow kNulls[] = {{"NULL", 46, 8}};
// BuildArm gives the robot the node named "Arm", which the tests use to attach children away from
// the root.
const ZefCustomResourceRow kCustoms[] = {{"Robot", 46, 8, &grmtest::BuildArm, nullptr, nullptr, 0}};

// Registers one null and one custom resource for every test, so that Create can make a plain
// "NULL" marker or a "Robot" with a named node.
class InstanceTest : public GrmTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, as the registrations below go through Grm.
        GrmTest::SetUp();
        ASSERT_EQ(Grm->RegisterNullResources(kNulls, 1), S_OK);
        ASSERT_EQ(Grm->RegisterCustomResources(kCustoms, 1), S_OK);
    }
    // The world matrix by value, so that a later move doesn't change one already taken.
    static XMatrix43 WorldOf(const InstancePtr& instance)
    {
        XMatrix43 m;
        EXPECT_EQ(Graphical(instance)->GetWorldMatrix(&m), S_OK);
        return m;
    }
};

void ExpectTranslation(const XMatrix43& m, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(m.T.x, x);
    EXPECT_FLOAT_EQ(m.T.y, y);
    EXPECT_FLOAT_EQ(m.T.z, z);
}

TEST_F(InstanceTest, NewInstanceIsAVisibleNamedRootInItsBin)
{
    InstancePtr marker = Create("NULL");
    EXPECT_EQ(marker->GetKind(), uint32_t(kResourceKindNull));
    EXPECT_STREQ(marker->GetClassName(), "XNullInstance");
    EXPECT_TRUE(marker->IsVisible());
    EXPECT_FALSE(marker->HasParent());
    EXPECT_EQ(marker->GetSectionId(), 46);
    // A null instance has nothing of its own to update; both calls answer E_NOTIMPL instead of a
    // success.
    EXPECT_EQ(marker->Update(0.1f), E_NOTIMPL);
    EXPECT_EQ(marker->Unused(nullptr), E_NOTIMPL);
    EXPECT_STREQ(Graphical(marker)->GetRoot()->m_Name.c_str(), "Instance-NULL");
    // The new root hangs directly in bin 8, with no selector between them while the instance is
    // visible.
    EXPECT_EQ(BinNode(8)->GetChild(0), static_cast<XNode*>(Graphical(marker)->GetRoot()));
}

TEST_F(InstanceTest, SimpleModeWritesOnlyTheTransformFieldAndSkipsUnchangedValues)
{
    // With no child attached the instance is in simple mode, so a new position can be read from
    // the transform at once.
    InstancePtr marker = Create("NULL");
    XTransform* transform = Graphical(marker)->GetTransform();
    ASSERT_EQ(marker->SetPosition(1.0f, 2.0f, 3.0f, false), S_OK);
    EXPECT_FLOAT_EQ(transform->GetTranslate().y, 2.0f);
    transform->UpdateMatrix(); // clears the mark
    EXPECT_EQ(marker->SetPosition(1.0f, 2.0f, 3.0f, false), S_OK);
    // The mark was cleared just above, so it would be set again if the equal position had been
    // written.
    EXPECT_FALSE(ZefIsModified(transform));
    // After a whole matrix was set the same position is written again.
    ASSERT_EQ(Graphical(marker)->SetMatrix(XMatrix43::Identity), S_OK);
    EXPECT_EQ(marker->SetPosition(1.0f, 2.0f, 3.0f, false), S_OK);
    EXPECT_TRUE(ZefIsModified(transform));
}

TEST_F(InstanceTest, HideMovesTheRootUnderANeverDrawnSelectorAndShowMovesItBack)
{
    InstancePtr marker = Create("NULL");
    XGraphicalInstance* instance = Graphical(marker);
    // Hiding doesn't delete the root: it puts a selector in the root's place in the bin and hangs
    // the root below that.
    ASSERT_EQ(marker->SetVisible(false), S_OK);
    XBinSelector* hidden = instance->GetHiddenSelector();
    ASSERT_NE(hidden, nullptr);
    // Both the opaque and the transparent bin are redirected, so that neither kind of geometry
    // below the selector is drawn.
    EXPECT_EQ(hidden->m_OpaqueBin, 140);
    EXPECT_EQ(hidden->m_TransparentBin, 140);
    // The count stays at one because the selector replaces the root in bin 8 instead of joining
    // it.
    ASSERT_EQ(BinNode(8)->GetChildCount(), 1u);
    EXPECT_EQ(BinNode(8)->GetChild(0), static_cast<XNode*>(hidden));
    EXPECT_EQ(hidden->GetChild(0), static_cast<XNode*>(instance->GetRoot()));
    EXPECT_EQ(marker->SetVisible(false), S_OK); // again: nothing to do
    ASSERT_EQ(marker->SetVisible(true), S_OK);
    ASSERT_EQ(BinNode(8)->GetChildCount(), 1u);
    EXPECT_EQ(BinNode(8)->GetChild(0), static_cast<XNode*>(instance->GetRoot()));
    // The root has to leave the selector when it returns to the bin, or it would hang from two
    // parents.
    EXPECT_EQ(hidden->GetChildCount(), 0u);
    // A hidden instance's release takes the selector out of the bin.
    EXPECT_EQ(marker->SetVisible(false), S_OK);
    marker.Reset();
    EXPECT_EQ(BinNode(8)->GetChildCount(), 0u);
}

// One mask with the place the child is attached to and what must reach it. Bit 1 carries the
// translation; 7 carries the rotation as well.
struct MaskCase
{
    const char* Name;
    uint8_t Mask;
    bool AtNamedNode;
    float X, Y, Z; // translation the child inherits
    bool RotationInherited;
};

class InheritMask : public InstanceTest, public ::testing::WithParamInterface<MaskCase>
{
};

// Reads the inherited matrix straight after attaching, then moves the child to check that its own
// matrix and its world matrix agree.
TEST_P(InheritMask, DecidesWhatAChildTakesOver)
{
    const MaskCase& c = GetParam();
    InstancePtr robot = Create("Robot");
    InstancePtr child = Create("NULL");
    EXPECT_EQ(robot->SetPosition(10.0f, 0.0f, 0.0f, false), S_OK);
    // A quarter turn, pi / 2 in radians.
    EXPECT_EQ(robot->SetRotation(0.0f, 0.0f, 1.5707964f, false), S_OK);
    // The mask is set on the parent, and before attaching, so the matrix read below is already
    // formed with it.
    ASSERT_EQ(robot->SetInheritMask(c.Mask), S_OK);
    // A null node name attaches to the parent's root, a name to the node so called.
    ASSERT_EQ(robot->AttachChild(child.Get(), c.AtNamedNode ? "Arm" : nullptr), S_OK);
    EXPECT_EQ(child->GetParent(), robot.Get());
    const XMatrix43& inherited = child->GetParentMatrix();
    EXPECT_NEAR(inherited.T.x, c.X, 1e-4f);
    EXPECT_NEAR(inherited.T.y, c.Y, 1e-4f);
    EXPECT_NEAR(inherited.T.z, c.Z, 1e-4f);
    // For a turn about Z alone, this element is the cosine of the angle: 1 with no turn and about
    // 0 after a quarter turn. That is enough here, as the robot turns about no other axis.
    const bool identityRotation = std::abs(inherited.R.m[0][0] - 1.0f) < 1e-4f;
    EXPECT_EQ(!identityRotation, c.RotationInherited);
    // The child's own transform holds its world matrix.
    EXPECT_EQ(child->SetPosition(1.0f, 0.0f, 0.0f, false), S_OK);
    XMatrix43 expected;
    EXPECT_EQ(child->GetLocalMatrix(&expected), S_OK);
    XMatrix43 world;
    EXPECT_EQ(Graphical(child)->GetWorldMatrix(&world), S_OK);
    EXPECT_TRUE(XMatrix43::IsEqual(world, expected, 1e-5f));
}

// The robot stands at (10, 0, 0) turned a quarter about Z; its "Arm" node sits 5 up, which the
// turn carries to (-5, 0, 0) before the robot's translation: (5, 0, 0) in the world.
INSTANTIATE_TEST_SUITE_P(Cases, InheritMask,
                         ::testing::Values(MaskCase{"RootAll", 7, false, 10.0f, 0.0f, 0.0f, true},
                                           MaskCase{"RootTranslationOnly", 1, false, 10.0f, 0.0f, 0.0f, false},
                                           MaskCase{"RootNothing", 0, false, 0.0f, 0.0f, 0.0f, false},
                                           MaskCase{"NodeAll", 7, true, 5.0f, 0.0f, 0.0f, true},
                                           MaskCase{"NodeTranslationOnly", 1, true, 5.0f, 0.0f, 0.0f, false},
                                           MaskCase{"NodeNothing", 0, true, 0.0f, 0.0f, 0.0f, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(InstanceTest, ChildFollowsItsParentAndDetachingReturnsToSimpleMode)
{
    InstancePtr parent = Create("NULL");
    InstancePtr child = Create("NULL");
    // An empty node name is accepted and, like null, makes the child follow the parent's root.
    ASSERT_EQ(parent->AttachChild(child.Get(), ""), S_OK);
    EXPECT_EQ(parent->SetPosition(0.0f, 0.0f, 4.0f, false), S_OK);
    ExpectTranslation(WorldOf(child), 0.0f, 0.0f, 4.0f);
    EXPECT_EQ(child->SetPosition(1.0f, 0.0f, 0.0f, false), S_OK);
    // The child's own (1, 0, 0) is added to the parent's (0, 0, 4), as the parent isn't turned.
    ExpectTranslation(WorldOf(child), 1.0f, 0.0f, 4.0f);

    ASSERT_EQ(parent->DetachChild(child.Get()), S_OK);
    EXPECT_FALSE(child->HasParent());
    // Detaching removes the parent's share but keeps the child's own position, so z falls from 4
    // back to 0.
    ExpectTranslation(WorldOf(child), 1.0f, 0.0f, 0.0f);
    XTransform* transform = Graphical(parent)->GetTransform();
    transform->UpdateMatrix();
    EXPECT_EQ(parent->SetPosition(0.0f, 0.0f, 6.0f, false), S_OK);
    // Without its only child the parent is back in simple mode, so the new position stands in the
    // transform field again.
    EXPECT_FLOAT_EQ(transform->GetTranslate().z, 6.0f);
    ExpectTranslation(WorldOf(parent), 0.0f, 0.0f, 6.0f);
}

// One starting state and the place to move to. A Position or Rotation equal to the starting one
// covers the paths where that half hasn't changed.
struct PlaceBothCase
{
    const char* Name;
    bool Linked;       // a child hangs from the "Arm" node
    bool WholeMatrix;  // a whole matrix placed it last
    XVector3 Position; // from (10, 0, 0)
    XVector3 Rotation; // from (0, 0, a quarter)
};

// Builds the same starting state twice, so that one combined call can be compared with the two
// separate calls.
class PlaceBoth : public InstanceTest, public ::testing::WithParamInterface<PlaceBothCase>
{
protected:
    // A robot (with a child when linked) in its starting place.
    void Build(InstancePtr* robot, InstancePtr* child)
    {
        const PlaceBothCase& c = GetParam();
        *robot = Create("Robot");
        *child = Create("NULL");
        // The case names count from this place: in "PositionOnly" the rotation repeats the quarter
        // turn set here, and in "Neither" both values are repeated.
        ASSERT_EQ((*robot)->SetPosition(10.0f, 0.0f, 0.0f, false), S_OK);
        ASSERT_EQ((*robot)->SetRotation(0.0f, 0.0f, 1.5707964f, false), S_OK);
        // The attached child puts the robot into linked mode. In the simple cases the child is
        // still created but stays on its own.
        if (c.Linked) {
            ASSERT_EQ((*robot)->AttachChild(child->Get(), "Arm"), S_OK);
            ASSERT_EQ((*child)->SetPosition(1.0f, 2.0f, 0.5f, false), S_OK);
        }
        // This has to be the last step: the stored position and rotation then no longer describe
        // the robot's place, so a repeated value must not be taken as unchanged.
        if (c.WholeMatrix)
            ASSERT_EQ(Graphical(*robot)->SetMatrix(XMatrix43::Identity), S_OK);
    }
    // Compares bytes, which is stricter than comparing floats: a difference in the last bit, or 0
    // against -0, fails.
    static void ExpectSameBits(const XMatrix43& a, const XMatrix43& b)
    {
        EXPECT_EQ(std::memcmp(&a, &b, sizeof(XMatrix43)), 0);
    }
};

TEST_P(PlaceBoth, PlacesAsPositionThenRotation)
{
    const PlaceBothCase& c = GetParam();
    InstancePtr once, onceChild, twice, twiceChild;
    Build(&once, &onceChild);
    Build(&twice, &twiceChild);
    // One robot is placed by the combined call, the other by position and then rotation; the
    // checks below allow no difference between them.
    EXPECT_EQ(Graphical(once)->SetPositionAndRotation(c.Position, c.Rotation), S_OK);
    EXPECT_EQ(twice->SetPosition(c.Position.x, c.Position.y, c.Position.z, false), S_OK);
    EXPECT_EQ(twice->SetRotation(c.Rotation.x, c.Rotation.y, c.Rotation.z, false), S_OK);
    EXPECT_EQ(std::memcmp(once->GetPosition(), twice->GetPosition(), 3 * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(once->GetRotation(), twice->GetRotation(), 3 * sizeof(float)), 0);
    ExpectSameBits(WorldOf(once), WorldOf(twice));
    // The modified marks have to agree too, so that the combined call asks for just as much
    // updating as the two calls do.
    EXPECT_EQ(ZefIsModified(Graphical(once)->GetTransform()), ZefIsModified(Graphical(twice)->GetTransform()));
    // The child's inherited matrix is compared as well, as a robot could be placed correctly and
    // still pass an outdated place on.
    ExpectSameBits(onceChild->GetParentMatrix(), twiceChild->GetParentMatrix());
    ExpectSameBits(WorldOf(onceChild), WorldOf(twiceChild));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceBoth,
    ::testing::Values(PlaceBothCase{"SimpleBoth", false, false, {1.0f, 2.0f, 3.0f}, {0.1f, 0.2f, 0.3f}},
                      PlaceBothCase{"SimpleNeither", false, false, {10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.5707964f}},
                      PlaceBothCase{"LinkedBoth", true, false, {1.0f, 2.0f, 3.0f}, {0.1f, 0.2f, 0.3f}},
                      PlaceBothCase{"LinkedPositionOnly", true, false, {1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 1.5707964f}},
                      PlaceBothCase{"LinkedRotationOnly", true, false, {10.0f, 0.0f, 0.0f}, {0.1f, 0.2f, 0.3f}},
                      PlaceBothCase{"LinkedNeither", true, false, {10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.5707964f}},
                      PlaceBothCase{"LinkedAfterMatrix", true, true, {10.0f, 0.0f, 0.0f}, {0.1f, 0.2f, 0.3f}},
                      PlaceBothCase{"SimpleAfterMatrix", false, true, {1.0f, 2.0f, 3.0f}, {0.1f, 0.2f, 0.3f}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(InstanceTest, AttachAndDetachRefuseWhatTheyCannotFind)
{
    InstancePtr parent = Create("Robot");
    InstancePtr child = Create("NULL");
    // The robot has no node called "Leg", so attaching fails and the child isn't left half
    // attached.
    EXPECT_EQ(parent->AttachChild(child.Get(), "Leg"), E_FAIL);
    EXPECT_EQ(parent->GetChildCount(), 0u);
    ErrorReportCapture errors;
    EXPECT_EQ(parent->DetachChild(child.Get()), E_FAIL);
    EXPECT_EQ(errors.Text(), "The child could not be found when removing NULL from Robot\r\n");
    // The whole text is compared next, so the first report has to be cleared away.
    errors.Clear();
    EXPECT_EQ(parent->DetachChild(nullptr), E_FAIL);
    EXPECT_EQ(errors.Text(), "Attempting to remove a NULL child.\r\n");
}

TEST_F(InstanceTest, ReleasingDetachesFromParentAndChildren)
{
    InstancePtr parent = Create("NULL");
    InstancePtr child = Create("NULL");
    InstancePtr grandChild = Create("NULL");
    EXPECT_EQ(parent->AttachChild(child.Get(), nullptr), S_OK);
    EXPECT_EQ(child->AttachChild(grandChild.Get(), nullptr), S_OK);
    // The test's pointer was the last reference: being attached didn't keep the child alive. Its
    // release has to undo both links, the one up to the parent and the one down to the grandchild.
    child.Reset();
    EXPECT_EQ(parent->GetChildCount(), 0u);
    EXPECT_FALSE(grandChild->HasParent());
    // Three instances were made and one released, so the resource counts two.
    EXPECT_EQ(Grm->FindResource("NULL")->GetInstanceCount(), 2u);
}

TEST_F(InstanceTest, ReleaseTransformKeepsTheLastMatrix)
{
    InstancePtr marker = Create("NULL");
    EXPECT_EQ(marker->SetPosition(3.0f, 0.0f, 0.0f, false), S_OK);
    XTransform* transform = Graphical(marker)->GetTransform();
    // Setting the position leaves the transform marked, which gives ReleaseTransform a mark to
    // clear.
    EXPECT_TRUE(ZefIsModified(transform));
    ASSERT_EQ(static_cast<XNullInstance*>(marker.Get())->ReleaseTransform(), S_OK);
    EXPECT_FALSE(ZefIsModified(transform));
}

} // namespace

namespace {

// The count of a pooled instance has 14 bits: past its top it stays there (the instance is kept
// for good) instead of wrapping to 0 and going back to the pool while it is held.
TEST_F(InstanceTest, AReferenceCountPastFourteenBitsSaturates)
{
    // Created before the free instances are counted, so the number taken below already leaves the
    // robot out.
    InstancePtr robot = Create("Robot");
    const uint32_t freeBefore = Grm->GetFreeInstances(kResourceKindCustom);
    ErrorReportCapture errors;
    // 0x4000 is 16384 calls, one more than the top value 0x3FFF (16383), so the count passes its
    // top whatever it starts from.
    for (uint32_t i = 0; i < 0x4000; ++i)
        robot->AddRef();
    EXPECT_EQ(robot->GetRefCount(), 0x3FFFu);
    // Going past the top is reported once, not again for each further AddRef.
    EXPECT_EQ(errors.Occurrences("saturated"), 1) << errors.Text();
    // 0x5000 is 20480 releases, more than the 16383 counted, so a count that still went down would
    // reach 0 here.
    for (uint32_t i = 0; i < 0x5000; ++i)
        robot->Release();
    EXPECT_EQ(robot->GetRefCount(), 0x3FFFu);
    // An unchanged number of free instances shows that the robot wasn't put back into the pool.
    EXPECT_EQ(Grm->GetFreeInstances(kResourceKindCustom), freeBefore);
}

} // namespace
