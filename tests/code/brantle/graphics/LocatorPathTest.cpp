// Named locators of a scene graph: the matrix path from the root and the world transform it
// gives, names that are not locators, and graphs too deep or looping back on themselves.
#include "code/brantle/graphics/LocatorPath.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XTransform.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

template <class T> ZefPtr<T> LocatorMake()
{
    return ZefPtr<T>(ZefNewSceneObject<T>());
}

ZefPtr<XGroup> LocatorGroup(const char* name, XCore* core)
{
    ZefPtr<XGroup> group = LocatorMake<XGroup>();
    group->m_Name = name;
    group->SetCore(core);
    return group;
}

ZefPtr<XTransform> Moved(const XVector3& by)
{
    ZefPtr<XTransform> t = LocatorMake<XTransform>();
    t->SetTranslate(by);
    return t;
}

// root (moved by (1, 0, 0)) > arm (a plain matrix: scale 2, moved by (0, 3, 0)) > "Hand" (a
// transform moved by (0, 0, 5) whose matrix is brought up to date by the search); beside them a
// group named "Plain" without a core and a shape-less group "Hand" under it that comes later.
class LocatorGraph : public ::testing::Test
{
protected:
    LocatorGraph()
    {
        ZefPtr<XMatrix> armMatrix = LocatorMake<XMatrix>();
        armMatrix->m_Matrix.SetScale(2.0f, 2.0f, 2.0f);
        armMatrix->m_Matrix.T = {0.0f, 3.0f, 0.0f};
        m_Hand = Moved({0.0f, 0.0f, 5.0f});
        m_Root = LocatorGroup("Root", Moved({1.0f, 0.0f, 0.0f}).Get());
        ZefPtr<XGroup> plain = LocatorGroup("Plain", nullptr);
        ZefPtr<XGroup> arm = LocatorGroup("Arm", armMatrix.Get());
        EXPECT_EQ(m_Root->AddChild(plain.Get()), S_OK);
        EXPECT_EQ(m_Root->AddChild(arm.Get()), S_OK);
        EXPECT_EQ(arm->AddChild(LocatorGroup("Hand", m_Hand.Get()).Get()), S_OK);
        EXPECT_EQ(m_Root->AddChild(LocatorGroup("Late", Moved({7.0f, 7.0f, 7.0f}).Get()).Get()), S_OK);
    }

    ZefPtr<XGroup> m_Root;
    ZefPtr<XTransform> m_Hand;
};

TEST_F(LocatorGraph, ThePathRunsFromTheRootAndGivesTheWorldTransform)
{
    ZefPtr<LocatorPath> path = FindLocator(m_Root.Get(), "Hand");
    ASSERT_TRUE(path);
    EXPECT_EQ(path->GetDepth(), 3u);
    // The hand's (0, 0, 5) inside the arm's scale 2 and lift, inside the root's shift.
    XMatrix43 world = path->GetTransform();
    EXPECT_FLOAT_EQ(world.T.x, 1.0f);
    EXPECT_FLOAT_EQ(world.T.y, 3.0f);
    EXPECT_FLOAT_EQ(world.T.z, 10.0f);
    EXPECT_FLOAT_EQ(world.R.m[0][0], 2.0f);
    // The path follows the graph as it moves.
    m_Hand->SetTranslate({0.0f, 0.0f, -1.0f});
    world = path->GetTransform();
    EXPECT_FLOAT_EQ(world.T.z, -2.0f);
    void* other = &world;
    EXPECT_EQ(path->QueryInterface(ZefGuid{}, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

TEST_F(LocatorGraph, NamesThatAreNotLocatorsFindNothing)
{
    for (const char* name : {"Missing", "Plain", "", "hand"})
        EXPECT_FALSE(FindLocator(m_Root.Get(), name)) << name;
    EXPECT_FALSE(FindLocator(nullptr, "Hand"));
    EXPECT_FALSE(FindLocator(m_Root.Get(), nullptr));
    // The root itself is a locator when it is named so.
    ZefPtr<LocatorPath> root = FindLocator(m_Root.Get(), "Root");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetDepth(), 1u);
    // Searches after a failed one still work.
    EXPECT_TRUE(FindLocator(m_Root.Get(), "Late"));
}

TEST(LocatorPathDepth, DeepGraphsAreWalkedToTheirLimitAndLoopsEndWithoutALocator)
{
    // A chain of matrix groups deeper than any walk: the locator at its foot is out of reach, one
    // part-way down is found.
    std::vector<ZefPtr<XGroup>> chain;
    for (int i = 0; i < 3000; ++i) {
        ZefPtr<XMatrix> m = LocatorMake<XMatrix>();
        m->m_Matrix.T = {1.0f, 0.0f, 0.0f};
        chain.push_back(LocatorGroup(i == 100 ? "Near" : i == 2999 ? "Foot" : "Link", m.Get()));
        if (i > 0) {
            EXPECT_EQ(chain[size_t(i - 1)]->AddChild(chain.back().Get()), S_OK);
        }
    }
    ZefPtr<LocatorPath> near = FindLocator(chain[0].Get(), "Near");
    ASSERT_TRUE(near);
    EXPECT_EQ(near->GetDepth(), 101u);
    EXPECT_FLOAT_EQ(near->GetTransform().T.x, 101.0f);
    EXPECT_FALSE(FindLocator(chain[0].Get(), "Foot"));

    // A damaged graph whose group holds its own parent.
    ZefPtr<XGroup> a = LocatorGroup("A", LocatorMake<XMatrix>().Get());
    ZefPtr<XGroup> b = LocatorGroup("B", nullptr);
    EXPECT_EQ(a->AddChild(b.Get()), S_OK);
    EXPECT_EQ(b->AddChild(a.Get()), S_OK);
    EXPECT_FALSE(FindLocator(a.Get(), "Nowhere"));
    EXPECT_TRUE(FindLocator(b.Get(), "A"));
    (void)b->m_Children.Remove(0); // break the loop so both can go
    for (size_t i = chain.size(); i-- > 1;)
        (void)chain[i - 1]->m_Children.Remove(0);
}

} // namespace
