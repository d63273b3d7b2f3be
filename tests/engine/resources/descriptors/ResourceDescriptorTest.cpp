// Resource descriptors: the kinds and their classes, the pool walk, loading and the custom
// resource's functions.
#include "tests/engine/resources/GraphicalResourceTestSupport.h"

#include "engine/resources/instances/ZefInstancePool.h"

namespace {

using grmtest::GrmTest;
using grmtest::InstancePtr;

// Counts the calls of RefusingInstanceFunction. Resource rows take plain function pointers, which
// cannot carry a test's state, so the count lives at file scope and the test that reads it must
// set it to 0 first.
int s_InstanceCalls = 0;

// Load function for a row whose section must fail to load.
ZefResult FailingLoad(XCustomDescriptor*)
{
    return E_FAIL;
}

// Returns E_INVALIDARG and not the common E_FAIL, so a test can tell that this very result reached
// the caller of CreateInstance.
ZefResult RefusingInstanceFunction(XCustomInstance*)
{
    ++s_InstanceCalls;
    return E_INVALIDARG;
}

// One descriptor class and the answers expected from it. Name becomes part of the test's name,
// where GoogleTest allows no spaces, so it is kept apart from KindName, which may hold them, as
// "Base Class" does.
struct KindCase
{
    const char* Name;
    ZefGuid Class;
    uint32_t Kind;
    const char* KindName;
};

class DescriptorKind : public ::testing::TestWithParam<KindCase>
{
};

// Starts from the class GUID alone and reaches the descriptor through QueryInterface, the way an
// object is found when its C++ type is not known. The second query goes to the same object, which
// has to answer both interfaces.
TEST_P(DescriptorKind, IsCreatedByItsClassGuidAndAnswersTheDescriptorInterface)
{
    ZefPtr<ZefObjectBase> object(ZefCreateInstance(GetParam().Class));
    ASSERT_NE(object, nullptr);
    ZefPtr<XResourceDescriptor> descriptor;
    ASSERT_EQ(object->QueryInterface(XResourceDescriptor::kIid, descriptor.PutVoid()), S_OK);
    EXPECT_EQ(descriptor->GetKind(), GetParam().Kind);
    EXPECT_STREQ(descriptor->GetKindName(), GetParam().KindName);
    ZefPtr<XContainer> stored;
    EXPECT_EQ(object->QueryInterface(XContainer::kIid, stored.PutVoid()), S_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DescriptorKind,
    ::testing::Values(KindCase{"Base", ZefMakeGuid("{4DCD7EFF-E238-4182-8828-CD940A39D137}"), 7, "Base Class"},
                      KindCase{"Custom", ZefMakeGuid("{754BA91E-A04B-4AE7-8677-E53055DBE1D9}"), 2, "Custom"},
                      KindCase{"Null", ZefMakeGuid("{4B8E936F-864D-4227-B6E4-1914FC17D7C0}"), 6, "Null"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(BaseDescriptor, AnswersTheBaseBehaviour)
{
    ZefPtr<XBaseResourceDescriptor> base(
        static_cast<XBaseResourceDescriptor*>(XBaseResourceDescriptor::CreateObject()));
    EXPECT_EQ(base->Load(), E_NOTIMPL);
    EXPECT_EQ(base->Unload(), E_NOTIMPL);
    EXPECT_EQ(base->PostLoad(), S_OK);
    EXPECT_EQ(base->Adopt(nullptr), E_NOTIMPL);
    XGraphicalInstanceCore* none = nullptr;
    // The base class counts the call even though no instance is asked for by type or checked here,
    // so the count below is 1.
    EXPECT_EQ(base->CreateInstance(&none, 0, false), S_OK);
    EXPECT_EQ(base->GetInstanceCount(), 1u);
    EXPECT_EQ(base->FindFirstInstance(), 0);
    // Starts at neither 0 nor -1, so the -1 below can only have been written by the call.
    int32_t cursor = 5;
    EXPECT_EQ(base->FindNextInstance(&cursor), nullptr);
    EXPECT_EQ(cursor, -1);
}

// Resources A and B are of one kind and draw from one pool, so a walk over A has to pass over B's
// entry as well as the freed one.
TEST_F(GrmTest, InstancesOfAResourceAreWalkedOnceEach)
{
    const ZefNullResourceRow rows[] = {{"A", 1, 3}, {"B", 1, 3}};
    ASSERT_EQ(Grm->RegisterNullResources(rows, 2), S_OK);
    InstancePtr a1 = Create("A"), b1 = Create("B"), a2 = Create("A"), a3 = Create("A");
    a2.Reset(); // a free entry between them
    XResourceDescriptor* a = Grm->FindResource("A");
    EXPECT_EQ(a->GetInstanceCount(), 2u);
    std::vector<XGraphicalInstanceCore*> seen;
    int32_t cursor = a->FindFirstInstance();
    // FindNextInstance moves the cursor itself and ends the walk with null.
    while (XGraphicalInstanceCore* instance = a->FindNextInstance(&cursor))
        seen.push_back(instance);
    // The newest instance comes first: a3 and then a1, without b1 and the released a2.
    EXPECT_EQ(seen, (std::vector<XGraphicalInstanceCore*>{a3.Get(), a1.Get()}));
}

TEST_F(GrmTest, InstanceWhoseInitFailsGoesBackToItsPoolUncounted)
{
    const ZefNullResourceRow rows[] = {{"A", 1, 3}};
    ASSERT_EQ(Grm->RegisterNullResources(rows, 1), S_OK);
    // Taken before the failing call, so the later comparison shows that the pool entry came back.
    const uint32_t free = Grm->GetFreeInstances(kResourceKindNull);
    InstancePtr out;
    // Bin 100 does not exist: the instance finds no bin node.
    EXPECT_EQ(Grm->CreateInstance("A", out.Put(), 100, false), E_FAIL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Grm->GetFreeInstances(kResourceKindNull), free);
    // A failed instance must not stay counted, or the section would look used from then on.
    EXPECT_EQ(Grm->FindResource("A")->GetInstanceCount(), 0u);
    // Starts as the opposite of the expected answer, so a call that leaves it alone fails the
    // test.
    bool unused = false;
    EXPECT_EQ(Grm->IsSectionUnused(1, &unused), S_OK);
    EXPECT_TRUE(unused);
}

TEST_F(GrmTest, NullResourceLoadsWithoutFiles)
{
    const ZefNullResourceRow rows[] = {{"NULL", 46, 8}};
    ASSERT_EQ(Grm->RegisterNullResources(rows, 1), S_OK);
    XResourceDescriptor* d = Grm->FindResource("NULL");
    EXPECT_FALSE(d->IsLoaded());
    ErrorReportCapture errors;
    // PostLoad succeeds only after a load; called too early it fails and logs one line.
    EXPECT_EQ(d->PostLoad(), E_FAIL);
    EXPECT_EQ(errors.Text(), "Failed to load null resource\n");
    ASSERT_EQ(Grm->LoadSection(46), S_OK);
    EXPECT_TRUE(d->IsLoaded());
    // Loading is not repeatable: a section that is already loaded answers E_FAIL until it is
    // unloaded.
    EXPECT_EQ(Grm->LoadSection(46), E_FAIL);
    ASSERT_EQ(Grm->UnloadSection(46), S_OK);
    EXPECT_FALSE(d->IsLoaded());
}

TEST_F(GrmTest, CustomLoadFailureLeavesTheSectionUnloaded)
{
    // The row gives name, section, bin, load function, instance function, user data and the copy
    // flag.
    const ZefCustomResourceRow rows[] = {{"Broken", 9, 1, &FailingLoad, nullptr, nullptr, 0}};
    ASSERT_EQ(Grm->RegisterCustomResources(rows, 1), S_OK);
    ErrorReportCapture errors;
    EXPECT_EQ(Grm->LoadSection(9), E_FAIL);
    // The message names the resource's kind, not the name "Broken" from the row.
    EXPECT_EQ(errors.Text(), "Failed to load custom resource of type 'Custom'\n");
    // Preset to true so that the false below has to come from the call.
    bool loaded = true;
    EXPECT_EQ(Grm->IsSectionLoaded(9, &loaded), S_OK);
    EXPECT_FALSE(loaded);
}

TEST_F(GrmTest, CustomInstanceFunctionFailureIsReturnedAfterTheInstanceIsCounted)
{
    // The counter is shared by the whole process, so an earlier or repeated run could have left it
    // above 0.
    s_InstanceCalls = 0;
    const ZefCustomResourceRow rows[] = {{"Trail", 9, 1, &grmtest::BuildArm, &RefusingInstanceFunction, nullptr, 0}};
    ASSERT_EQ(Grm->RegisterCustomResources(rows, 1), S_OK);
    InstancePtr trail;
    // The instance function runs last, when the instance is complete and counted. Its failure is
    // returned but undoes nothing, unlike a failed init, which hands back null. A caller therefore
    // still owns an instance after this error and has to release it.
    EXPECT_EQ(Grm->CreateInstance("Trail", trail.Put(), kDefaultSceneBin, false), E_INVALIDARG);
    EXPECT_EQ(s_InstanceCalls, 1);
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(Grm->FindResource("Trail")->GetInstanceCount(), 1u);
    // Releasing it brings the count back from 1 to 0.
    trail.Reset();
    EXPECT_EQ(Grm->FindResource("Trail")->GetInstanceCount(), 0u);
}

TEST_F(GrmTest, CustomInstancesShowTheResourceNode)
{
    const ZefCustomResourceRow rows[] = {{"Border", 9, 1, &grmtest::BuildArm, nullptr, "Blue", 0}};
    ASSERT_EQ(Grm->RegisterCustomResources(rows, 1), S_OK);
    InstancePtr one = Create("Border"), two = Create("Border");
    auto* first = static_cast<XCustomInstance*>(one.Get());
    auto* second = static_cast<XCustomInstance*>(two.Get());
    ASSERT_NE(first->GetNode(), nullptr);
    // With a copy flag of 0 both instances show the same node, so a change made to it through one
    // is seen in the other.
    EXPECT_EQ(first->GetNode(), second->GetNode());
    // The instance's own root is named "Instance-" plus the resource name, and the shared node
    // hangs below it.
    EXPECT_STREQ(first->GetRoot()->m_Name.c_str(), "Instance-Border");
    auto* custom = static_cast<XCustomDescriptor*>(static_cast<XBaseResourceDescriptor*>(Grm->FindResource("Border")));
    EXPECT_STREQ(static_cast<const char*>(custom->GetUserData()), "Blue");
    ZefPtr<XGroup> other = MakeScene<XGroup>();
    ASSERT_EQ(first->SetNode(other.Get()), S_OK);
    EXPECT_EQ(first->GetNode(), other.Get());
    // SetNode replaces the node: the root still has one child, not the old and the new one.
    EXPECT_EQ(first->GetRoot()->GetChildCount(), 1u);
}

TEST_F(GrmTest, CustomResourceWithCopyFlagGivesEachInstanceItsOwnNode)
{
    // The last field, 1, asks for a copy of the node for each instance.
    const ZefCustomResourceRow rows[] = {{"Water", 9, 1, &grmtest::BuildArm, nullptr, nullptr, 1}};
    ASSERT_EQ(Grm->RegisterCustomResources(rows, 1), S_OK);
    InstancePtr one = Create("Water"), two = Create("Water");
    auto* first = static_cast<XCustomInstance*>(one.Get());
    auto* second = static_cast<XCustomInstance*>(two.Get());
    EXPECT_TRUE(first->IsCopy());
    ASSERT_NE(first->GetNode(), nullptr);
    EXPECT_NE(first->GetNode(), second->GetNode());
    auto* resourceNode =
        static_cast<XCustomDescriptor*>(static_cast<XBaseResourceDescriptor*>(Grm->FindResource("Water")))
            ->GetRootNode();
    // The copies also differ from the resource's own node, so neither instance can alter what
    // later ones are copied from.
    EXPECT_NE(first->GetNode(), resourceNode);
    EXPECT_STREQ(first->GetNode()->m_Name.c_str(), "Body");
    // The nodes below are copied too: "Arm" is a different object in each instance, while names
    // such as "Body" are kept.
    EXPECT_NE(first->FindNode("Arm"), second->FindNode("Arm"));
}

} // namespace
