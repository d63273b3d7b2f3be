// Geometry extraction: world and object space triangles to a receiver, the vertex stream of
// indexed sets to a builder, unsupported sets, and damaged index lists. The update action
// brings transforms up to date and visits nothing.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/scene/actions/XExtractGeometryAction.h"
#include "engine/scene/actions/XUpdateAction.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XCoord3sSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XTransform.h"

#include <sstream>
#include <string>
#include <vector>

namespace {
// Turns each callback into one line of text, in the order of the calls, so a test can compare a
// whole extraction with a list of strings.
class TReceiver : public XTriangleReceiver
{
public:
    std::vector<std::string> Log;
    void BeginShape(XShape* shape) override { Log.push_back("shape " + std::string(shape->m_Name.GetText())); }
    // Records just whether there was a shader, since its address differs from run to run.
    void SetShader(XContainer* shader) override { Log.push_back(shader != nullptr ? "shader" : "no shader"); }
    void AddTriangle(const float* a, const float* b, const float* c) override
    {
        // The coordinates are turned into text during the call, so the log does not depend on how
        // long the three pointers stay valid.
        std::ostringstream s;
        for (const float* p : {a, b, c})
            s << "(" << p[0] << "," << p[1] << "," << p[2] << ")";
        Log.push_back(s.str());
    }
};

// Lives on the test's stack; the count only shows that the action lets go of it.
class TBuilder : public XVertexStreamBuilder
{
public:
    std::vector<std::string> Log;
    // Starts at 0, so a test sees 1 while the action holds the builder and 0 once it has let go.
    int Count = 0;
    // Offers no other interface. The out pointer is cleared as COM expects, so a caller does not
    // pick up a stale value.
    ZefResult QueryInterface(const ZefGuid&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    int AddRef() override { return Count++; }
    // Counts down without deleting at zero, since delete on a stack object would be undefined.
    int Release() override { return --Count; }
    void Begin() override { Log.push_back("begin"); }
    void DeclareAttribute(uint32_t attribute, uint32_t set, uint32_t components) override
    {
        // The parts are attribute, set and component count: "declare 1/0/2" is attribute 1, set 0,
        // two floats.
        Log.push_back("declare " + std::to_string(attribute) + "/" + std::to_string(set) + "/" +
                      std::to_string(components));
    }
    void BeginPrimitives(uint32_t kind) override { Log.push_back("primitives " + std::to_string(kind)); }
    void End() override { Log.push_back("end"); }
    // Logs the first two values and leaves out the set number. Two are present for each attribute
    // used here, but a wrong third or fourth component would not show in the log.
    void SetVertexAttribute(uint32_t attribute, uint32_t, const float* values) override
    {
        std::ostringstream s;
        s << attribute << ":" << values[0] << "," << values[1];
        Log.push_back(s.str());
    }
    void EndVertex() override { Log.push_back("vertex"); }
};

// Copies the points into a new float coordinate set. Callers often pass the result straight on
// with Get(), so the receiving set must take its own reference before the temporary goes.
ZefPtr<XCoord3fSet> Coords(const std::vector<XVector3>& points)
{
    ZefPtr<XCoord3fSet> coords = MakeScene<XCoord3fSet>();
    XVector3* c = coords->m_Coord.Edit(uint32_t(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        c[i] = points[i];
    return coords;
}

// Copies the list without checking it against any positions, which lets the tests build damaged
// index lists.
ZefPtr<XIndexSet> Indices(const std::vector<uint16_t>& list)
{
    ZefPtr<XIndexSet> index = MakeScene<XIndexSet>();
    uint16_t* n = index->m_Index.Edit(uint32_t(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        n[i] = list[i];
    return index;
}

ZefPtr<XExtractGeometryAction> NewExtract()
{
    return ZefPtr<XExtractGeometryAction>(
        static_cast<XExtractGeometryAction*>(XExtractGeometryAction::sClass.CreateInstance()));
}

// root (group, matrix core moving by (1,0,0)) -> shape "tri" with one triangle.
ZefPtr<XGroup> MovedTriangle()
{
    ZefPtr<XMatrix> core = MakeScene<XMatrix>();
    // A move along x alone keeps the expected world positions easy to read: each x is one larger
    // than in the set.
    core->m_Matrix.SetTranslation(1, 0, 0);
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    root->SetCore(core.Get());
    ZefPtr<XTriangleSet> set = MakeScene<XTriangleSet>();
    set->SetCoordSet(Coords({{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}).Get());
    // The count has to be set by hand; adding three positions does not make a triangle.
    set->m_PrimitiveCount = 1;
    ZefPtr<XShape> shape = MakeScene<XShape>();
    shape->m_Name = "tri";
    shape->SetGeometry(set.Get());
    shape->SetShader(MakeScene<XSimpleShader>().Get());
    EXPECT_EQ(root->AddChild(shape.Get()), S_OK);
    // The local pointers are released here, so the graph lives on through the references held from
    // the root.
    return root;
}
} // namespace

TEST(ExtractGeometryActionTest, WorldSpaceMovesTrianglesObjectSpaceDoesNot)
{
    ZefPtr<XGroup> root = MovedTriangle();
    ZefPtr<XExtractGeometryAction> extract = NewExtract();
    TReceiver receiver;
    EXPECT_EQ(extract->SetTriangleReceiver(&receiver), S_OK);
    ASSERT_EQ(extract->Apply(root.Get()), S_OK);
    // The shape and its shader are announced before the triangles. In world space the core's
    // (1,0,0) is added, so (0,1,0) arrives as (1,1,0).
    EXPECT_EQ(receiver.Log, (std::vector<std::string>{"shape tri", "shader", "(1,0,0)(1,1,0)(1,0,1)"}));

    receiver.Log.clear();
    EXPECT_EQ(extract->SetExtractMode(XExtractGeometryAction::kExtractObject), S_OK);
    ASSERT_EQ(extract->Apply(root.Get()), S_OK);
    // Object space leaves the core out, so the positions are those stored in the set.
    EXPECT_EQ(receiver.Log.back(), "(0,0,0)(0,1,0)(0,0,1)");

    receiver.Log.clear();
    // The setter accepts a mode the action has no triangles for. The shape and shader are still
    // reported, which makes two entries and no triangle.
    EXPECT_EQ(extract->SetExtractMode(7), S_OK);
    ASSERT_EQ(extract->Apply(root.Get()), S_OK);
    EXPECT_EQ(receiver.Log.size(), 2u);
}

TEST(ExtractGeometryActionTest, IndexedSetsGiveTheirIndexedTrianglesAndSkipDamagedOnes)
{
    ZefPtr<XIndexedTriangleSet> set = MakeScene<XIndexedTriangleSet>();
    set->SetCoordSet(Coords({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).Get());
    // The first triangle reads the positions backwards, which shows that the index order is
    // followed. The second uses index 9 where there are three positions.
    set->SetIndexSet(Indices({2, 1, 0, 0, 1, 9}).Get());
    set->m_PrimitiveCount = 3; // one more than the index list holds
    ZefPtr<XExtractGeometryAction> extract = NewExtract();
    TReceiver receiver;
    EXPECT_EQ(extract->SetTriangleReceiver(&receiver), S_OK);
    // Towards a receiver, damaged triangles are skipped and the result is still S_OK; a builder
    // gets E_FAIL for such data. Applied to a bare set, the action reports no shape or shader.
    ASSERT_EQ(extract->Apply(set.Get()), S_OK);
    EXPECT_EQ(receiver.Log, (std::vector<std::string>{"(0,1,0)(1,0,0)(0,0,0)"}));
}

TEST(ExtractGeometryActionTest, BuilderGetsSixVerticesOfTwoTriangles)
{
    ZefPtr<XIndexedTriangleSet> set = MakeScene<XIndexedTriangleSet>();
    // Position i is (i % 2, i / 2, 0), which lets the loop below work out the expected text from
    // the index.
    set->SetCoordSet(Coords({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}).Get());
    set->SetIndexSet(Indices({0, 1, 2, 2, 1, 3}).Get());
    ZefPtr<XTexCoord2fSet> uv = MakeScene<XTexCoord2fSet>();
    ZefVec2f* t = uv->m_TexCoord.Edit(4);
    for (uint32_t i = 0; i < 4; ++i)
        t[i] = {float(i), 0.5f};
    set->SetTexCoordSet(uv.Get());
    ZefPtr<XColor4ubSet> colors = MakeScene<XColor4ubSet>();
    ZefColor4ub* c = colors->m_Color.Edit(4);
    // Colour bytes are expected as fractions of 255: 255 gives 1 and 51 gives 0.2.
    for (uint32_t i = 0; i < 4; ++i)
        c[i] = {255, 51, 0, 255};
    set->SetColorSet(colors.Get());
    set->m_PrimitiveCount = 2;

    // Declared before the action so that it is destroyed after it; the action may hold a reference
    // until then.
    TBuilder builder;
    ZefPtr<XExtractGeometryAction> extract = NewExtract();
    TReceiver receiver;
    EXPECT_EQ(extract->SetTriangleReceiver(&receiver), S_OK);
    EXPECT_EQ(extract->SetVertexBuilder(&builder), S_OK);
    // Receiver and builder exclude each other: setting one clears the other.
    EXPECT_EQ(extract->GetTriangleReceiver(), nullptr);
    EXPECT_EQ(builder.Count, 1);
    ASSERT_EQ(extract->Apply(set.Get()), S_OK);

    // All attributes are declared before the primitives begin: positions with three components,
    // texture coordinates with two and colours with four.
    std::vector<std::string> expected = {"begin", "declare 0/0/3", "declare 1/0/2", "declare 2/0/4", "primitives 0"};
    // Indices are resolved into a plain stream, so the shared vertices 1 and 2 are sent twice and
    // two triangles give six vertices.
    for (uint16_t index : {0, 1, 2, 2, 1, 3}) {
        // Index 2 gives "0:0,1" and index 3 gives "0:1,1".
        expected.push_back("0:" + std::to_string(index % 2) + "," + std::to_string(index / 2));
        expected.push_back("1:" + std::to_string(index) + ",0.5");
        expected.push_back("2:1,0.2");
        expected.push_back("vertex");
    }
    expected.push_back("end");
    EXPECT_EQ(builder.Log, expected);
    // Going back to a receiver must also release the builder, which the count of 0 confirms.
    EXPECT_EQ(extract->SetTriangleReceiver(&receiver), S_OK);
    EXPECT_EQ(extract->GetVertexBuilder(), nullptr);
    EXPECT_EQ(builder.Count, 0);
}

TEST(ExtractGeometryActionTest, BuilderGetsAPlainSetsVerticesInOrderAndStopsPastThem)
{
    ZefPtr<XTriangleSet> set = MakeScene<XTriangleSet>();
    // The fourth position lies past the single triangle and must not appear in the stream.
    set->SetCoordSet(Coords({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 3, 0}}).Get());
    set->m_PrimitiveCount = 1;
    TBuilder builder;
    ZefPtr<XExtractGeometryAction> extract = NewExtract();
    EXPECT_EQ(extract->SetVertexBuilder(&builder), S_OK);
    ASSERT_EQ(extract->Apply(set.Get()), S_OK);
    // Without texture coordinates or colours, only the position attribute is declared and sent.
    EXPECT_EQ(builder.Log, (std::vector<std::string>{"begin", "declare 0/0/3", "primitives 0", "0:0,0", "vertex",
                                                     "0:1,0", "vertex", "0:0,1", "vertex", "end"}));
    // A second triangle would need positions the set does not have.
    set->m_PrimitiveCount = 2;
    // Two triangles need six positions and the set has four.
    EXPECT_EQ(extract->Apply(set.Get()), E_FAIL);
    EXPECT_EQ(extract->SetVertexBuilder(nullptr), S_OK);
}

TEST(ExtractGeometryActionTest, UnsupportedSetsEndTheExtraction)
{
    ZefPtr<XTriangleSet> plain = MakeScene<XTriangleSet>();
    ZefPtr<XExtractGeometryAction> extract = NewExtract();
    // The set has no coordinates and the action has neither a receiver nor a builder.
    EXPECT_EQ(extract->Apply(plain.Get()), E_NOTIMPL);

    ZefPtr<XIndexedTriangleSet> packed = MakeScene<XIndexedTriangleSet>();
    // Packed positions are refused for a builder even though the indices and the count are in
    // order.
    packed->SetCoordSet(MakeScene<XCoord3sSet>().Get());
    packed->SetIndexSet(Indices({0, 0, 0}).Get());
    packed->m_PrimitiveCount = 1;
    TBuilder builder;
    EXPECT_EQ(extract->SetVertexBuilder(&builder), S_OK);
    EXPECT_EQ(extract->Apply(packed.Get()), E_NOTIMPL);

    // An index past the positions stops the stream instead of reading beyond them.
    ZefPtr<XIndexedTriangleSet> damaged = MakeScene<XIndexedTriangleSet>();
    damaged->SetCoordSet(Coords({{0, 0, 0}}).Get());
    // Index 4 points past the single position. E_FAIL marks damaged data, as against E_NOTIMPL for
    // a kind of set that is not handled.
    damaged->SetIndexSet(Indices({0, 4, 0}).Get());
    damaged->m_PrimitiveCount = 1;
    EXPECT_EQ(extract->Apply(damaged.Get()), E_FAIL);
    EXPECT_EQ(extract->SetVertexBuilder(nullptr), S_OK);
}

TEST(UpdateActionTest, BringsTransformsUpToDateAndVisitsNothing)
{
    ZefPtr<XTransform> transform = MakeScene<XTransform>();
    // Setting the translation marks the transform as modified; its matrix is brought up to date
    // later.
    transform->SetTranslate(XVector3{4, 5, 6});
    ZefPtr<XGroup> group = MakeScene<XGroup>();
    group->SetCore(transform.Get());
    ZefPtr<XTransform> below = MakeScene<XTransform>();
    ZefPtr<XGroup> child = MakeScene<XGroup>();
    child->SetCore(below.Get());
    EXPECT_EQ(group->AddChild(child.Get()), S_OK);

    ZefPtr<XUpdateAction> update(static_cast<XUpdateAction*>(XUpdateAction::sClass.CreateInstance()));
    EXPECT_EQ(update->Apply(group.Get()), S_OK);
    // Applying the action to the group does not reach the core, so the transform is still waiting
    // for its update.
    EXPECT_TRUE(ZefIsModified(transform.Get()));
    // Applied to the transform itself, the action computes the matrix and clears the mark.
    EXPECT_EQ(update->Apply(transform.Get()), S_OK);
    EXPECT_FALSE(ZefIsModified(transform.Get()));
    EXPECT_EQ(transform->m_Matrix.T, (XVector3{4, 5, 6}));
    // Nothing was applied to the child's core, so it keeps its mark.
    EXPECT_TRUE(ZefIsModified(below.Get()));
}
