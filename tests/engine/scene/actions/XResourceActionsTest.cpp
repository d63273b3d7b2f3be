// The actions that go through the resource manager's hooks: resolving external references, and
// pruning and sharing shader attributes.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/scene/actions/XOptimizeAttributesAction.h"
#include "engine/scene/actions/XResolveReferencesAction.h"
#include "engine/scene/actions/XStateManager.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/attributes/XFog.h"
#include "engine/scene/data/attributes/XLightingEnable.h"
#include "engine/scene/data/refs/XExternalReference.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"
#include "tests/support/ErrorReportCapture.h"

#include <map>
#include <string>
#include <vector>

namespace {
// Stands in for the resource manager: keeps what it loads and one shared attribute per class.
struct TResources
{
    // Looked up by the exact name a reference carries; a test fills it before the walk.
    std::map<std::string, ZefPtr<XContainer>> Resources;
    // Holds the first attribute seen of each class, unless a test has put one there beforehand.
    std::map<ZefClass*, ZefPtr<XAttribute>> Shared;
    // Every name asked for, in order and with repeats, including names that were not found.
    std::vector<std::string> Loads;
};
// The hooks are free functions without a context argument, so they reach the current test's
// resources through this pointer. It is valid only between SetUp and TearDown.
TResources* gResources = nullptr;

// Returns the shared attribute for the class of the one passed in. try_emplace leaves an existing
// entry alone, so the first attribute of a class is stored and returned as itself, and later ones
// are answered with that first one. The map keeps the reference; the caller gets a plain pointer.
XAttribute* ShareOne(XAttribute* attribute)
{
    auto [at, added] = gResources->Shared.try_emplace(attribute->GetClass(), attribute);
    return at->second.Get();
}

ZefResult LoadKept(const char* name, XContainer** out)
{
    // Noted before the lookup, so that failed requests are counted too.
    gResources->Loads.emplace_back(name);
    auto found = gResources->Resources.find(name);
    *out = found != gResources->Resources.end() ? found->second.Get() : nullptr;
    // A failure code other than E_FAIL, which lets a test see that the walk hands back the hook's
    // own result.
    return *out != nullptr ? S_OK : static_cast<ZefResult>(0x80070002);
}

class ResourceActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pointer has to be in place before the hooks are, since both hooks read through it
        // unchecked.
        gResources = &resources;
        ZefSetShareAttributeHook(&ShareOne);
        ZefSetLoadResourceHook(&LoadKept);
    }
    void TearDown() override
    {
        // The hooks outlive the fixture, so they are cleared here, before the resources they use
        // go away.
        ZefSetShareAttributeHook(nullptr);
        ZefSetLoadResourceHook(nullptr);
        gResources = nullptr;
    }
    TResources resources;
};

ZefPtr<XExternalReference> Reference(const char* name)
{
    ZefPtr<XExternalReference> reference = MakeScene<XExternalReference>();
    reference->m_ResourceName = name;
    return reference;
}

ZefPtr<XResolveReferencesAction> NewResolve()
{
    return ZefPtr<XResolveReferencesAction>(
        static_cast<XResolveReferencesAction*>(XResolveReferencesAction::sClass.CreateInstance()));
}
} // namespace

TEST_F(ResourceActionsTest, ReferencesAreLoadedOnceAndWalkedInto)
{
    ZefPtr<XGroup> model = MakeScene<XGroup>();
    resources.Resources["tree.zef"] = model.Get();
    ZefPtr<XExternalReference> reference = Reference("tree.zef");

    ZefPtr<XResolveReferencesAction> resolve = NewResolve();
    ASSERT_EQ(resolve->Apply(reference.Get()), S_OK);
    EXPECT_EQ(reference->GetResolvedTarget(), model.Get());
    // The reference already has its target, so the second walk must not ask for it again: Loads
    // still has one entry.
    ASSERT_EQ(resolve->Apply(reference.Get()), S_OK);
    EXPECT_EQ(resources.Loads, (std::vector<std::string>{"tree.zef"}));
}

TEST_F(ResourceActionsTest, FailedLoadsStopTheWalk)
{
    ZefPtr<XResolveReferencesAction> resolve = NewResolve();
    EXPECT_EQ(resolve->Apply(Reference("missing.zef").Get()), static_cast<ZefResult>(0x80070002));
    // With no hook there is nobody to ask, and the result is E_FAIL with a report that names the
    // resource, not the hook's code as above. TearDown merely clears the hook a second time.
    ZefSetLoadResourceHook(nullptr);
    ErrorReportCapture errors;
    ZefPtr<XResolveReferencesAction> alone = NewResolve();
    EXPECT_EQ(alone->Apply(Reference("tree.zef").Get()), E_FAIL);
    EXPECT_EQ(errors.Occurrences("No resource manager to load 'tree.zef'"), 1);
}

TEST_F(ResourceActionsTest, MarkedDefaultsEndUpShared)
{
    ZefPtr<XFog> sharedFog = MakeScene<XFog>();
    // Put in place beforehand so that ShareOne answers with this fog and not with the shader's
    // own, which makes the exchange visible.
    resources.Shared[&XFog::sClass] = sharedFog.Get();
    ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
    ZefPtr<XFog> fog = MakeScene<XFog>();
    ZefPtr<XDepthTest> depth = MakeScene<XDepthTest>();
    EXPECT_EQ(shader->m_Attributes.Append(fog.Get()), S_OK);
    EXPECT_EQ(shader->m_Attributes.Append(depth.Get()), S_OK);
    ZefPtr<XShape> shape = MakeScene<XShape>();
    shape->SetShader(shader.Get());

    ZefPtr<XOptimizeAttributesAction> optimize(
        static_cast<XOptimizeAttributesAction*>(XOptimizeAttributesAction::sClass.CreateInstance()));
    ASSERT_EQ(optimize->Apply(shape.Get()), S_OK);
    EXPECT_EQ(shader->m_Attributes[0], fog.Get()); // no default mark: kept

    // The second walk differs from the first only in this setting: the fog, still at its default
    // values, now gets the mark and is exchanged.
    EXPECT_EQ(optimize->SetMarkDefaults(true), S_OK);
    ASSERT_EQ(optimize->Apply(shape.Get()), S_OK);
    EXPECT_EQ(shader->m_Attributes[0], sharedFog.Get());
    // No depth test was stored beforehand, so ShareOne keeps this one and returns it, and the slot
    // does not change.
    EXPECT_EQ(shader->m_Attributes[1], depth.Get()); // shared as itself
    EXPECT_TRUE(fog->HasDefaultMark());
}

TEST_F(ResourceActionsTest, ExcludedAndListedAttributesAreRemoved)
{
    ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
    ZefPtr<XFog> fog = MakeScene<XFog>();
    ZefPtr<XLightingEnable> lighting = MakeScene<XLightingEnable>();
    ZefPtr<XDepthTest> depth = MakeScene<XDepthTest>();
    EXPECT_EQ(shader->m_Attributes.Append(fog.Get()), S_OK);
    EXPECT_EQ(shader->m_Attributes.Append(lighting.Get()), S_OK);
    EXPECT_EQ(shader->m_Attributes.Append(depth.Get()), S_OK);

    ZefPtr<XOptimizeAttributesAction> optimize(
        static_cast<XOptimizeAttributesAction*>(XOptimizeAttributesAction::sClass.CreateInstance()));
    EXPECT_EQ(optimize->AddListedAttribute(nullptr), E_INVALIDARG);
    EXPECT_EQ(optimize->AddExcludedClass(&XFog::sClass), S_OK);
    // The listed attribute is a different object from the depth test in the shader, so the removal
    // cannot rest on comparing pointers.
    EXPECT_EQ(optimize->AddListedAttribute(MakeScene<XDepthTest>().Get()), S_OK);
    ASSERT_EQ(optimize->Apply(shader.Get()), S_OK);
    // Fog goes by its class and the depth test by the list, so lighting moves from index 1 to
    // index 0.
    ASSERT_EQ(shader->m_Attributes.GetCount(), 1u);
    EXPECT_EQ(shader->m_Attributes[0], lighting.Get());
}
