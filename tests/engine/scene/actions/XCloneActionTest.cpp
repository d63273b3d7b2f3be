// The clone action: what each mode copies and shares, shared sub-graphs staying shared in the
// copy, always-shared classes, the filter, and graphs that loop back on themselves.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/scene/actions/XCloneAction.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XTextureMap.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XTransform.h"
#include "tests/support/ErrorReportCapture.h"

#include <vector>

namespace {
// Clones one fixed graph in different modes and compares pointers between source and copy: an
// equal pointer means the object was shared, a different one that it was copied. SetUp links one
// shape under two parents, so the tests can tell whether a shared object is copied once or once
// per path. CloneRoot sets the mode, applies the action to the root and returns the result, and
// ShapeUnder and ImageOf then walk down the copy. The action keeps its filter and shared classes
// between runs within a test.
class CloneActionTest : public ::testing::Test
{
protected:
    // root (group with a transform core): [left: [shape], right: [shape]]; the one shape draws
    // a triangle set with a shader whose texture map shows an image.
    void SetUp() override
    {
        root = MakeScene<XGroup>();
        core = MakeScene<XTransform>();
        core->SetTranslate(XVector3{1, 2, 3});
        root->SetCore(core.Get());
        left = MakeScene<XInteriorNode>();
        right = MakeScene<XInteriorNode>();
        EXPECT_EQ(root->AddChild(left.Get()), S_OK);
        EXPECT_EQ(root->AddChild(right.Get()), S_OK);
        shape = MakeScene<XShape>();
        // The name gives the tests a plain value to look for in the copy, next to the pointer
        // comparisons.
        shape->m_Name = "shape";
        EXPECT_EQ(left->AddChild(shape.Get()), S_OK);
        EXPECT_EQ(right->AddChild(shape.Get()), S_OK);
        geometry = MakeScene<XTriangleSet>();
        shader = MakeScene<XSimpleShader>();
        texture = MakeScene<XTextureMap>();
        image = MakeScene<XImage>();
        texture->SetTexture(image.Get());
        shader->SetFirstTextureStage(texture.Get());
        shape->SetGeometry(geometry.Get());
        shape->SetShader(shader.Get());
        clone = ZefPtr<XCloneAction>(static_cast<XCloneAction*>(XCloneAction::sClass.CreateInstance()));
        ASSERT_NE(clone.Get(), nullptr);
    }

    // The cast is unchecked. It holds because the result is either a copy of the root or, when the
    // root is refused, the root itself. A null result passes through as null.
    XGroup* CloneRoot(uint32_t mode)
    {
        EXPECT_EQ(clone->SetCloneMode(mode), S_OK);
        EXPECT_EQ(clone->Apply(root.Get()), S_OK);
        return static_cast<XGroup*>(clone->GetResult());
    }
    // Takes the first grandchild below the given child. Nothing checks the types, so it fits only
    // graphs with the layout made in SetUp.
    static XShape* ShapeUnder(XGroup* group, uint32_t child)
    {
        return static_cast<XShape*>(static_cast<XInteriorNode*>(group->GetChild(child))->GetChild(0));
    }
    // Follows shader, texture stage 0 and texture without null checks, so the shape must have all
    // three.
    static XImage* ImageOf(XShape* shape)
    {
        auto* shader = static_cast<XSimpleShader*>(shape->m_Shader);
        return static_cast<XTextureMap*>(shader->m_TextureStages[0])->m_Texture;
    }

    ZefPtr<XGroup> root;
    ZefPtr<XTransform> core;
    ZefPtr<XInteriorNode> left, right;
    ZefPtr<XShape> shape;
    ZefPtr<XTriangleSet> geometry;
    ZefPtr<XSimpleShader> shader;
    ZefPtr<XTextureMap> texture;
    ZefPtr<XImage> image;
    ZefPtr<XCloneAction> clone;
};
} // namespace

TEST_F(CloneActionTest, RootModeCopiesOnlyTheRoot)
{
    XGroup* copy = CloneRoot(XCloneAction::kCloneRoot);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, root.Get());
    // The copied root points at the very same core and children as the source, so only one object
    // is new.
    EXPECT_EQ(copy->GetCore(), core.Get());
    EXPECT_EQ(copy->GetChild(0), left.Get());
    EXPECT_EQ(copy->GetChild(1), right.Get());
}

TEST_F(CloneActionTest, NodeModeCopiesNodesAndCoresAndKeepsTheSharedShapeShared)
{
    XGroup* copy = CloneRoot(XCloneAction::kCloneNodes);
    ASSERT_NE(copy, root.Get());
    EXPECT_NE(copy->GetCore(), core.Get());
    // The class is compared before the cast below relies on it.
    EXPECT_EQ(copy->GetCore()->GetClass(), &XTransform::sClass);
    EXPECT_EQ(static_cast<XTransform*>(copy->GetCore())->GetTranslate(), (XVector3{1, 2, 3}));
    EXPECT_NE(copy->GetChild(0), left.Get());
    EXPECT_NE(copy->GetChild(1), right.Get());
    // Both copied parents still point at the source shape, because this mode stops short of
    // copying shapes.
    EXPECT_EQ(ShapeUnder(copy, 0), shape.Get());
    EXPECT_EQ(ShapeUnder(copy, 1), shape.Get());
    // The source is untouched.
    EXPECT_EQ(root->GetChild(0), left.Get());
    EXPECT_EQ(left->GetChild(0), shape.Get());
}

TEST_F(CloneActionTest, FullModeCopiesASharedContainerOnce)
{
    XGroup* copy = CloneRoot(XCloneAction::kCloneAll);
    XShape* first = ShapeUnder(copy, 0);
    XShape* second = ShapeUnder(copy, 1);
    EXPECT_NE(first, shape.Get());
    // Two paths lead to the shape, yet both must end at a single copy. A copy per path would turn
    // the shared graph into a tree.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first->m_Name.GetText(), "shape");
    EXPECT_NE(first->m_Geometry, geometry.Get());
    EXPECT_EQ(first->m_Geometry->GetClass(), &XTriangleSet::sClass);
    EXPECT_NE(ImageOf(first), image.Get());
    // The source shape must still reach its own image after the copy has been given another.
    EXPECT_EQ(ImageOf(shape.Get()), image.Get());
}

TEST_F(CloneActionTest, ACopiedTextureMakesItsOwnGlTexture)
{
    texture->m_ApiHandle = 7; // drawn already: the GL texture is the original's
    texture->m_MagFilter = kFilterModeNone;
    XShape* copied = ShapeUnder(CloneRoot(XCloneAction::kCloneAll), 0);
    auto* map = static_cast<XTextureMap*>(static_cast<XSimpleShader*>(copied->m_Shader)->m_TextureStages[0]);
    ASSERT_NE(map, texture.Get());
    // The handle must start at 0 in the copy. If both held 7, two objects would claim one GL
    // texture. The filter setting is an ordinary value and is copied.
    EXPECT_EQ(map->m_ApiHandle, 0u);
    EXPECT_EQ(map->m_MagFilter, kFilterModeNone);
    EXPECT_EQ(texture->m_ApiHandle, 7u);
}

TEST_F(CloneActionTest, SharedClassesStaySharedInEveryMode)
{
    EXPECT_EQ(clone->AddSharedClass(&XImage::sClass), S_OK);
    XShape* copied = ShapeUnder(CloneRoot(XCloneAction::kCloneAll), 0);
    // Sharing the image does not stop the objects above it from being copied, so a new shader
    // leads to the old image.
    EXPECT_NE(copied->m_Shader, shader.Get());
    EXPECT_EQ(ImageOf(copied), image.Get());
    // A shared base class shares its subclasses too.
    EXPECT_EQ(clone->ClearSharedClasses(), S_OK);
    // XImage was cleared from the list first, so the sharing seen below comes from this base class
    // alone, which covers the XTextureMap in stage 0.
    EXPECT_EQ(clone->AddSharedClass(&XTextureStage::sClass), S_OK);
    copied = ShapeUnder(CloneRoot(XCloneAction::kCloneAll), 0);
    EXPECT_EQ(static_cast<XSimpleShader*>(copied->m_Shader)->m_TextureStages[0], texture.Get());
}

TEST_F(CloneActionTest, FilterHasTheLastWord)
{
    struct Seen
    {
        // Ignores the bool it is handed and decides by class alone. The 7 shows that the user
        // value given to SetCloneFilter arrives here.
        static bool CopyShapesOnly(XContainer* container, bool, uint32_t userValue)
        {
            return userValue == 7 && container->GetClass()->IsDerivedFrom(&XShape::sClass);
        }
    };
    EXPECT_EQ(clone->SetCloneFilter(&Seen::CopyShapesOnly, 7), S_OK);
    XGroup* copy = CloneRoot(XCloneAction::kCloneNodes);
    // The root itself is refused by the filter: the shared root walks on nowhere.
    EXPECT_EQ(copy, root.Get());
    // The mode is still kCloneNodes, which by itself leaves shapes shared. The filter's yes
    // overrides that, and its no keeps the shader shared.
    EXPECT_EQ(clone->Apply(shape.Get()), S_OK);
    EXPECT_NE(clone->GetResult(), shape.Get());
    EXPECT_EQ(static_cast<XShape*>(clone->GetResult())->m_Shader, shader.Get());
}

TEST_F(CloneActionTest, NullReferencesAndElementsStayNull)
{
    // The null goes straight into the child array, so left now holds the shape at index 0 and null
    // at index 1.
    EXPECT_EQ(left->m_Children.Append(nullptr), S_OK);
    shape->SetShader(nullptr);
    XGroup* copy = CloneRoot(XCloneAction::kCloneAll);
    auto* copiedLeft = static_cast<XInteriorNode*>(copy->GetChild(0));
    // The count is checked first, so that the null at index 1 is known to be a kept element and
    // not a missing one.
    ASSERT_EQ(copiedLeft->GetChildCount(), 2u);
    EXPECT_EQ(copiedLeft->GetChild(1), nullptr);
    EXPECT_EQ(ShapeUnder(copy, 0)->m_Shader, nullptr);
}

TEST_F(CloneActionTest, LoopIsCopiedAsALoop)
{
    EXPECT_EQ(right->AddChild(root.Get()), S_OK); // root -> right -> root
    XGroup* copy = CloneRoot(XCloneAction::kCloneAll);
    auto* copiedRight = static_cast<XInteriorNode*>(copy->GetChild(1));
    // The link back must lead to the new root. If it led to the source root, the copy would hang
    // on to the graph it was made from.
    EXPECT_EQ(copiedRight->GetChild(1), copy);
    // Let go of both loops.
    EXPECT_EQ(copiedRight->m_Children.Remove(1), S_OK);
    // Index 1 is the link back to the root. Counted references in a ring keep each other alive, so
    // neither graph would be freed without this.
    EXPECT_EQ(right->m_Children.Remove(1), S_OK);
}

// A graph nested deeper than an action walks is not half copied: the clone fails, says why once
// and hands out no copy.
TEST_F(CloneActionTest, AGraphTooDeepToCopyWholeFailsWithoutACopy)
{
    ZefPtr<XInteriorNode> top = MakeScene<XInteriorNode>();
    XInteriorNode* last = top.Get();
    // Together with top this makes a chain of kMaxNesting + 11 nodes, clearly past the limit.
    for (uint32_t i = 0; i < XAction::kMaxNesting + 10; ++i) {
        ZefPtr<XInteriorNode> next = MakeScene<XInteriorNode>();
        EXPECT_EQ(last->AddChild(next.Get()), S_OK);
        last = next.Get();
    }
    ErrorReportCapture errors;
    EXPECT_EQ(clone->SetCloneMode(XCloneAction::kCloneAll), S_OK);
    // The walk must fail as a whole and leave a null result, since a copy cut off at the limit
    // would look complete to its user.
    EXPECT_TRUE(ZefFailed(clone->Apply(top.Get())));
    EXPECT_EQ(clone->GetResult(), nullptr);
    EXPECT_EQ(errors.Occurrences("nested deeper than"), 1) << errors.Text();
    // A graph within the limit still copies whole.
    EXPECT_EQ(clone->Apply(root.Get()), S_OK);
    // The same action is used again here, so the failure above must not stick to it.
    EXPECT_NE(clone->GetResult(), nullptr);
    // Let go of the chain from the bottom up, not by recursion.
    std::vector<ZefPtr<XInteriorNode>> chain;
    for (XInteriorNode* node = top.Get(); node != nullptr;) {
        // Each node gets a reference of its own here, so unlinking it from its parent later does
        // not destroy it while the loop still runs.
        chain.emplace_back(node);
        node = static_cast<XInteriorNode*>(node->GetChild(0));
    }
    // The test compares before it decrements, so the unsigned index runs from size - 1 to 0
    // without wrapping. The last node has no child, hence the check on the count.
    for (size_t i = chain.size(); i-- > 0;)
        if (chain[i]->GetChildCount() > 0) {
            EXPECT_EQ(chain[i]->m_Children.Remove(0), S_OK);
        }
}
