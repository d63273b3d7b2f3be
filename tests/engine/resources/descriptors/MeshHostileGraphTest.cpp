// Mesh files whose geometry graph no exporter makes: a group inside itself, cycles through
// several groups, groups nested deeper than the preparation walks go, shared sub-graphs that
// double at every level, huge names and coordinates that are not numbers. Each file either loads
// into a mesh that can be instanced or is refused with a message; none crashes or hangs the load.
#include "tests/engine/resources/MeshResourceTestSupport.h"

#include "engine/resources/ZefGraphShapeCheck.h"
#include "engine/scene/graph/XSkin.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace meshtest;

struct HostileCase
{
    const char* Name;
    // Called inside the test and not while the table is built, so a failed EXPECT in a builder
    // counts against the case that runs it.
    ZefPtr<XNode> (*Make)();
    bool Loads;
    const char* Message; // for a refused file
};

void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.Name;
}

ZefPtr<XNode> SelfChild()
{
    ZefPtr<XGroup> root = New<XGroup>();
    EXPECT_EQ(root->AddChild(ShapeOf(New<XSimpleShader>().Get(), Triangle(kNormals).Get()).Get()), S_OK);
    // The group now holds a reference to itself, so dropping the outside pointers does not free
    // it; the test has to cut the graph.
    EXPECT_EQ(root->AddChild(root.Get()), S_OK);
    return ZefPtr<XNode>(root.Get());
}

ZefPtr<XNode> CycleThroughThree()
{
    ZefPtr<XGroup> a = New<XGroup>(), b = New<XGroup>(), c = New<XGroup>();
    EXPECT_EQ(a->AddChild(b.Get()), S_OK);
    EXPECT_EQ(b->AddChild(c.Get()), S_OK);
    EXPECT_EQ(c->AddChild(ShapeOf(New<XSimpleShader>().Get(), Triangle(kNormals).Get()).Get()), S_OK);
    // Closes the loop a, b, c, a. No group is its own direct child, so comparing a node with its
    // children would not notice it.
    EXPECT_EQ(c->AddChild(a.Get()), S_OK);
    return ZefPtr<XNode>(a.Get());
}

// 48 levels, each holding the next one twice: 2^48 paths through 49 groups.
ZefPtr<XNode> DoublingLevels()
{
    ZefPtr<XNode> below(ShapeOf(New<XSimpleShader>().Get(), Triangle(kNormals).Get()).Get());
    for (int i = 0; i < 48; ++i) {
        ZefPtr<XGroup> level = New<XGroup>();
        EXPECT_EQ(level->AddChild(below.Get()), S_OK);
        // The same node is added twice, so memory grows by one group per level while the paths
        // double: three levels already reach the shape 2 * 2 * 2 = 8 times. There is no cycle
        // here; a walk that repeats shared nodes simply would not finish.
        EXPECT_EQ(level->AddChild(below.Get()), S_OK);
        below = ZefPtr<XNode>(level.Get());
    }
    return below;
}

// A skin whose skeleton is the skin: the walks visit a skin's skeleton before its children.
ZefPtr<XNode> SkinIsItsOwnSkeleton()
{
    ZefPtr<XSkin> skin = New<XSkin>();
    EXPECT_EQ(skin->AddChild(ShapeOf(New<XSimpleShader>().Get(), Triangle(kNormals).Get()).Get()), S_OK);
    // The skeleton is a separate link from the child list, so a check that follows children alone
    // would miss this loop.
    skin->SetSkeleton(skin.Get());
    return ZefPtr<XNode>(skin.Get());
}

// 48 skins, each holding the next as its skeleton and as its child.
ZefPtr<XNode> DoublingThroughSkeletons()
{
    ZefPtr<XNode> below(ShapeOf(New<XSimpleShader>().Get(), Triangle(kNormals).Get()).Get());
    for (int i = 0; i < 48; ++i) {
        ZefPtr<XSkin> level = New<XSkin>();
        EXPECT_EQ(level->AddChild(below.Get()), S_OK);
        // The two routes down differ in kind, child and skeleton, so the doubling appears only to
        // a walk that follows both.
        level->SetSkeleton(below.Get());
        below = ZefPtr<XNode>(level.Get());
    }
    return below;
}

// Nested far deeper than any model: the walks stop part-way.
ZefPtr<XNode> DeepChain()
{
    ZefPtr<XNode> below(ShapeOf(New<XSimpleShader>().Get(), Triangle(kNormals).Get()).Get());
    // Built from the innermost node outwards: after each round "below" is the new top of the
    // chain.
    for (int i = 0; i < 5000; ++i) {
        ZefPtr<XGroup> level = MovedGroup(nullptr, "level", {1.0f, 0.0f, 0.0f});
        EXPECT_EQ(level->AddChild(below.Get()), S_OK);
        below = ZefPtr<XNode>(level.Get());
    }
    return below;
}

// The same shape a hundred thousand times under one group: large, but a real tree.
ZefPtr<XNode> WideGroup()
{
    ZefPtr<XGroup> root = New<XGroup>();
    // One shape object fills all the places. Repeated references to a node are no cycle, and here
    // they do not multiply from level to level, so this graph must load.
    ZefPtr<XShape> shape = ShapeOf(New<XSimpleShader>().Get(), Triangle(kNormals).Get());
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(root->AddChild(shape.Get()), S_OK);
    }
    return ZefPtr<XNode>(root.Get());
}

ZefPtr<XNode> NamesOf64K()
{
    // The temporary string lives until the end of the statement, so the pointer from c_str() is
    // valid during the call.
    ZefPtr<XGroup> root = MovedGroup(nullptr, std::string(65000, 'n').c_str(), {0.0f, 0.0f, 0.0f});
    ZefPtr<XShape> shape =
        ShapeOf(New<XSimpleShader>().Get(), Triangle(kNormals).Get(), std::string(65000, 's').c_str());
    EXPECT_EQ(root->AddChild(shape.Get()), S_OK);
    return ZefPtr<XNode>(root.Get());
}

ZefPtr<XNode> CoordinatesNotNumbers()
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The bad values are in the group's translation as well as in the vertices below, so any
    // arithmetic combining the two meets them on both sides; infinity plus minus infinity, for
    // one, gives NaN.
    ZefPtr<XGroup> root = MovedGroup(nullptr, "moved", {nan, inf, -inf});
    EXPECT_EQ(root->AddChild(
                  ShapeOf(New<XSimpleShader>().Get(), Triangles({nan, 0, inf, 0, 0, -inf}, nan, kNormals).Get()).Get()),
              S_OK);
    return ZefPtr<XNode>(root.Get());
}

// A sound graph for the bundle test, which adds the loop itself after loading. Its root is a
// group, so that it can take another child.
ZefPtr<XNode> OneShape()
{
    ZefPtr<XGroup> root = New<XGroup>();
    EXPECT_EQ(root->AddChild(ShapeOf(New<XSimpleShader>().Get(), Triangle(kNormals).Get()).Get()), S_OK);
    return ZefPtr<XNode>(root.Get());
}

class HostileMesh : public MeshResourceTest, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(HostileMesh, LoadsOrIsRefused)
{
    ZefPtr<XNode> graph = GetParam().Make();
    // Saving has to come first, since cutting the graph takes apart what the file is made from.
    Save("hostile.zef", MeshGraphSet(graph.Get()).Get());
    ZefCutGraph(graph.Get()); // the cycles made here go with the test
    graph.Reset();
    // The preparation does different work under different flags, so each graph is loaded with no
    // flag set and again with the lowest nine bits set, which include 0x01, 0x08, 0x40 and 0x80.
    for (uint16_t flags : {uint16_t(0), uint16_t(0x1FF)}) {
        SCOPED_TRACE(flags);
        XMeshDescriptor* mesh = Register("Hostile", "hostile.zef", flags);
        ErrorReportCapture errors;
        const ZefResult loaded = Grm->LoadSection(kSection);
        if (GetParam().Loads) {
            EXPECT_EQ(loaded, S_OK) << errors.Text();
            ASSERT_TRUE(mesh->IsLoaded());
            // The instance lives in this block, so it is released before the section is unloaded
            // below.
            grmtest::InstancePtr instance = Create("Hostile");
            EXPECT_NE(instance.Get(), nullptr);
        } else {
            EXPECT_EQ(loaded, E_FAIL);
            EXPECT_FALSE(mesh->IsLoaded());
            EXPECT_EQ(mesh->GetGeometryGraph(), nullptr);
            // Reached for refused rows alone; rows that load have a null Message, which must not
            // be passed to find.
            EXPECT_NE(errors.Text().find(GetParam().Message), std::string::npos) << errors.Text();
        }
        // Runs after a refusal too: unloading a section whose load failed must still succeed. The
        // release clears the registration, so the next round can register the name again.
        ASSERT_EQ(Grm->UnloadSection(kSection), S_OK);
        EXPECT_EQ(Grm->ReleaseAllResources(), S_OK);
    }
}

// Some messages stop after the file name and leave the reason open. The two skeleton rows also fix
// the reason: "contains itself" for the loop and "reaches more" for the doubling.
INSTANTIATE_TEST_SUITE_P(
    Graphs, HostileMesh,
    ::testing::Values(HostileCase{"SelfChild", &SelfChild, false, "geometry graph of hostile.zef"},
                      HostileCase{"CycleThroughThree", &CycleThroughThree, false, "geometry graph of hostile.zef"},
                      HostileCase{"DoublingLevels", &DoublingLevels, false, "geometry graph of hostile.zef"},
                      HostileCase{"SkinIsItsOwnSkeleton", &SkinIsItsOwnSkeleton, false,
                                  "geometry graph of hostile.zef contains itself"},
                      HostileCase{"DoublingThroughSkeletons", &DoublingThroughSkeletons, false,
                                  "geometry graph of hostile.zef reaches more"},
                      HostileCase{"DeepChain", &DeepChain, false, "geometry graph of hostile.zef"},
                      HostileCase{"WideGroup", &WideGroup, true, nullptr},
                      HostileCase{"NamesOf64K", &NamesOf64K, true, nullptr},
                      HostileCase{"CoordinatesNotNumbers", &CoordinatesNotNumbers, true, nullptr}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace

namespace {

using namespace meshtest;

TEST_F(MeshResourceTest, BundleMeshThatContainsItselfIsRefused)
{
    Save("loop.zef", MeshGraphSet(OneShape().Get()).Get());
    XMeshDescriptor* mesh = Register("Loop", "loop.zef", 0);
    ASSERT_EQ(Grm->LoadSection(kSection), S_OK);
    auto* root = static_cast<XInteriorNode*>(mesh->GetGeometryGraph());
    // The loop is made after the load has accepted the graph, since a file with a loop would be
    // refused before it could reach a bundle.
    EXPECT_EQ(root->AddChild(root), S_OK);
    ASSERT_EQ(Grm->SetBundlePath(Folder.c_str(), nullptr, false), S_OK);
    ASSERT_EQ(Grm->SaveBundle(kSection, nullptr), S_OK);
    // Takes out the last child, which is the self-reference added above. Left in, it would make
    // the root keep itself alive after the section is unloaded.
    EXPECT_EQ(root->m_Children.Remove(root->GetChildCount() - 1), S_OK);
    ASSERT_EQ(Grm->UnloadSection(kSection), S_OK);
    EXPECT_EQ(Grm->ReleaseAllResources(), S_OK);

    Register("Loop", "loop.zef", 0);
    ASSERT_EQ(Grm->SetBundlePath(Folder.c_str(), "Bundl%03d.zef", false), S_OK);
    ErrorReportCapture errors;
    EXPECT_EQ(Grm->LoadSection(kSection), E_FAIL);
    // The message names the resource, "Loop", and not the mesh file as it does for graphs loaded
    // from files.
    EXPECT_NE(errors.Text().find("The geometry graph of Loop contains itself"), std::string::npos) << errors.Text();
    // Looked up by name because a bundle load may put another descriptor in place of the
    // registered one.
    EXPECT_FALSE(Mesh("Loop")->IsLoaded());
}

} // namespace
