// The search action: plain names and '|' paths, the chain down to the found node, the first
// match in depth-first order, skeletons searched below their skin, and graphs that hold null
// children or loop back on themselves.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/scene/actions/XSearchAction.h"
#include "engine/scene/animation/ZefAnimNodeSearch.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XSkin.h"
#include "tests/support/ErrorReportCapture.h"

#include <string>
#include <vector>

namespace {
// Makes a node of type T with the given name, held by the returned pointer alone until a parent
// takes it.
template <class T> ZefPtr<T> Named(const char* name)
{
    ZefPtr<T> node = MakeScene<T>();
    node->m_Name = name;
    return node;
}

// Turns the chain of the last search into names, from the root down to the found node. The names
// are copied, so the result stays good when the action searches again. An empty chain gives an
// empty list.
std::vector<std::string> ChainNames(const XSearchAction& search)
{
    uint32_t count = 0;
    XNode* const* chain = search.GetChain(&count);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i)
        names.emplace_back(chain[i]->m_Name.GetText());
    return names;
}

class SearchActionTest : public ::testing::Test
{
protected:
    // root: [hand (a decoy outside arm), arm: [finger, wrist (group with a core): [hand]]]
    void SetUp() override
    {
        root = Named<XGroup>("root");
        // Added to root before arm, so a depth-first walk meets this "hand" first; a search that
        // forgot the ancestor would stop here.
        decoy = Named<XShape>("hand");
        arm = Named<XInteriorNode>("arm");
        wrist = Named<XGroup>("wrist");
        // The core hangs on the group without being one of its children, and it must not show up
        // in the chain.
        wrist->SetCore(MakeScene<XMatrix>().Get());
        hand = Named<XShape>("hand");
        EXPECT_EQ(root->AddChild(decoy.Get()), S_OK);
        EXPECT_EQ(root->AddChild(arm.Get()), S_OK);
        EXPECT_EQ(arm->AddChild(Named<XShape>("finger").Get()), S_OK);
        EXPECT_EQ(arm->AddChild(wrist.Get()), S_OK);
        EXPECT_EQ(wrist->AddChild(hand.Get()), S_OK);
        search = ZefPtr<XSearchAction>(static_cast<XSearchAction*>(XSearchAction::sClass.CreateInstance()));
        ASSERT_NE(search.Get(), nullptr);
    }

    ZefPtr<XGroup> root, wrist;
    ZefPtr<XInteriorNode> arm;
    ZefPtr<XShape> decoy, hand;
    ZefPtr<XSearchAction> search;
};
} // namespace

TEST_F(SearchActionTest, PathFindsTheNodeBelowTheNamedAncestorOnly)
{
    // The decoy has only root above it, so it fails the "arm" piece. The other hand matches
    // although wrist lies between it and arm: the path names ancestors in order and may leave some
    // out.
    ASSERT_EQ(search->SetSearchName("arm|hand"), S_OK);
    EXPECT_TRUE(search->IsPathMode());
    EXPECT_EQ(search->Apply(root.Get()), S_OK);
    EXPECT_EQ(search->GetFound(), hand.Get());
    // The chain lists each node on the way down, including root and wrist, which the path did not
    // name.
    EXPECT_EQ(ChainNames(*search), (std::vector<std::string>{"root", "arm", "wrist", "hand"}));
}

TEST_F(SearchActionTest, PlainNameFindsTheFirstInDepthFirstOrder)
{
    ASSERT_EQ(search->SetSearchName("hand"), S_OK);
    EXPECT_FALSE(search->IsPathMode());
    EXPECT_EQ(search->Apply(root.Get()), S_OK);
    EXPECT_EQ(search->GetFound(), decoy.Get());
    EXPECT_EQ(ChainNames(*search), (std::vector<std::string>{"root", "hand"}));
}

TEST_F(SearchActionTest, FindsInteriorNodesAndTheRootItself)
{
    EXPECT_EQ(search->SetSearchName("wrist"), S_OK);
    EXPECT_EQ(search->Apply(root.Get()), S_OK);
    EXPECT_EQ(search->GetFound(), wrist.Get());
    EXPECT_EQ(ChainNames(*search), (std::vector<std::string>{"root", "arm", "wrist"}));
    // The same action is used again: a new name and a new walk replace the earlier result. Here
    // the match is the node the walk starts from.
    EXPECT_EQ(search->SetSearchName("root"), S_OK);
    EXPECT_EQ(search->Apply(root.Get()), S_OK);
    EXPECT_EQ(search->GetFound(), root.Get());
}

TEST_F(SearchActionTest, MissingNamesFailAndLeaveNothingFound)
{
    // Each name fails in its own way: one is not in the graph, one has its pieces in the wrong
    // order, one pairs two siblings, and one differs in case only.
    for (const char* name : {"elbow", "hand|arm", "wrist|finger", "Hand"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(search->SetSearchName(name), S_OK);
        EXPECT_EQ(search->Apply(root.Get()), E_FAIL);
        EXPECT_EQ(search->GetFound(), nullptr);
        // Starts at 1 so that the zero checked below must have been written by GetChain.
        uint32_t count = 1;
        search->GetChain(&count);
        EXPECT_EQ(count, 0u);
    }
}

TEST_F(SearchActionTest, SearchNameTextReadsBackAsItWasSet)
{
    struct Case
    {
        const char* Set;
        const char* Expected;
    };
    // Empty pieces, both in the middle and at the end, have to come back with their separators:
    // "arm||hand|" must not shrink to "arm|hand".
    for (const Case& c :
         {Case{"hand", "hand"}, Case{"arm|hand", "arm|hand"}, Case{"arm||hand|", "arm||hand|"}, Case{"", ""}}) {
        SCOPED_TRACE(c.Set);
        ASSERT_EQ(search->SetSearchName(c.Set), S_OK);
        // The text already there must survive, which shows that GetSearchName appends to the
        // string it is given.
        XString text("was:");
        ASSERT_EQ(search->GetSearchName(&text), S_OK);
        EXPECT_STREQ(text.GetText(), (std::string("was:") + c.Expected).c_str());
    }
}

// An empty piece of a path matches an unnamed node; the name read back finds what it found.
TEST_F(SearchActionTest, APathWithAnEmptyPieceFindsTheSameNodeWhenReadBack)
{
    ZefPtr<XInteriorNode> unnamed = MakeScene<XInteriorNode>();
    ZefPtr<XShape> deep = Named<XShape>("palm");
    EXPECT_EQ(unnamed->AddChild(deep.Get()), S_OK);
    // Placed before the unnamed node, so it would be met first if the empty piece got lost on the
    // way through GetSearchName.
    EXPECT_EQ(arm->AddChild(Named<XShape>("palm").Get()), S_OK); // what "root|arm|palm" finds
    EXPECT_EQ(arm->AddChild(unnamed.Get()), S_OK);
    ASSERT_EQ(search->SetSearchName("root|arm||palm"), S_OK);
    ASSERT_EQ(search->Apply(root.Get()), S_OK);
    EXPECT_EQ(search->GetFound(), deep.Get());
    XString text;
    // The string is empty at this point, so appending gives exactly the stored name, ready to be
    // set again.
    ASSERT_EQ(search->GetSearchName(&text), S_OK);
    ASSERT_EQ(search->SetSearchName(text.GetText()), S_OK);
    ASSERT_EQ(search->Apply(root.Get()), S_OK);
    EXPECT_EQ(search->GetFound(), deep.Get());
}

TEST_F(SearchActionTest, OverlongPathPieceIsRefused)
{
    EXPECT_EQ(search->SetSearchName("arm|hand"), S_OK);
    // One character over the limit, in the second piece, so the check has to reach beyond the
    // first piece.
    const std::string longPiece = "arm|" + std::string(XSearchAction::kMaxPathPiece + 1, 'x');
    EXPECT_EQ(search->SetSearchName(longPiece.c_str()), E_INVALIDARG);
    // The refused name must leave the earlier one whole, with no half-parsed "arm" in its place.
    XString text;
    EXPECT_EQ(search->GetSearchName(&text), S_OK);
    EXPECT_STREQ(text.GetText(), "arm|hand");
}

TEST_F(SearchActionTest, SkeletonIsSearchedBelowItsSkin)
{
    ZefPtr<XSkin> skin = Named<XSkin>("body");
    ZefPtr<XInteriorNode> skeleton = Named<XInteriorNode>("bones");
    ZefPtr<XShape> jaw = Named<XShape>("jaw");
    EXPECT_EQ(skeleton->AddChild(jaw.Get()), S_OK);
    // The skeleton is set apart from the skin's children, yet it is searched and takes its own
    // place in the chain between skin and jaw.
    skin->SetSkeleton(skeleton.Get());
    EXPECT_EQ(skin->AddChild(Named<XShape>("mesh").Get()), S_OK);
    EXPECT_EQ(root->AddChild(skin.Get()), S_OK);

    EXPECT_EQ(search->SetSearchName("body|jaw"), S_OK);
    EXPECT_EQ(search->Apply(root.Get()), S_OK);
    EXPECT_EQ(search->GetFound(), jaw.Get());
    EXPECT_EQ(ChainNames(*search), (std::vector<std::string>{"root", "body", "bones", "jaw"}));
    // The ordinary children of the skin must be searched as well, not only the skeleton.
    EXPECT_EQ(search->SetSearchName("body|mesh"), S_OK);
    EXPECT_EQ(search->Apply(root.Get()), S_OK);
    EXPECT_STREQ(search->GetFound()->m_Name.GetText(), "mesh");
}

TEST_F(SearchActionTest, NullChildrenArePassedOver)
{
    // Goes straight into the child array. The null stands between wrist and thumb, so thumb is
    // found only if the walk continues after it.
    EXPECT_EQ(arm->m_Children.Append(nullptr), S_OK);
    EXPECT_EQ(arm->AddChild(Named<XShape>("thumb").Get()), S_OK);
    EXPECT_EQ(search->SetSearchName("arm|thumb"), S_OK);
    EXPECT_EQ(search->Apply(root.Get()), S_OK);
    EXPECT_STREQ(search->GetFound()->m_Name.GetText(), "thumb");
}

TEST_F(SearchActionTest, GraphThatLoopsBackEndsWithAnError)
{
    EXPECT_EQ(wrist->AddChild(arm.Get()), S_OK); // arm -> wrist -> arm -> ...
    ErrorReportCapture errors;
    // A name that is not in the graph keeps the walk going round the loop; a name that matched
    // would end it before the depth limit.
    EXPECT_EQ(search->SetSearchName("elbow"), S_OK);
    EXPECT_TRUE(ZefFailed(search->Apply(root.Get())));
    EXPECT_EQ(search->GetFound(), nullptr);
    // The error passes up through many nested levels but must be reported only once.
    EXPECT_EQ(errors.Occurrences("nested deeper"), 1);
    // Index 1 is arm, added after hand. Arm and wrist hold each other through the loop and would
    // not be released otherwise.
    EXPECT_EQ(wrist->m_Children.Remove(1), S_OK); // let go of the loop
}

TEST_F(SearchActionTest, AnimationFindsItsNodesWithTheSearchAction)
{
    // Animation code reaches the search through a function pointer, which has to lead to FindNode
    // here.
    EXPECT_EQ(ZefGetAnimNodeSearch(), &XSearchAction::FindNode);
    EXPECT_EQ(ZefGetAnimNodeSearch()(root.Get(), "arm|hand"), hand.Get());
    // FindNode has no result code: a name not found and a null root both give a null node.
    EXPECT_EQ(XSearchAction::FindNode(root.Get(), "elbow"), nullptr);
    EXPECT_EQ(XSearchAction::FindNode(nullptr, "hand"), nullptr);
}
