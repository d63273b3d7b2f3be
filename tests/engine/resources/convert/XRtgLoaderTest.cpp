// The RTG reader: hierarchy, transforms, materials and meshes from small text models, line ends,
// and files it refuses (one log line with the line number, no graph).
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/support/ErrorReportCapture.h"

#include "engine/render/resources/XResourceManager.h"
#include "engine/resources/convert/XMeshBuilder.h"
#include "engine/resources/convert/XRtgLoader.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/attributes/XZBufferWriteEnable.h"
#include "engine/scene/data/geometry/XIndexedGeoSet.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XOglTextureMap.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XPivotTransform.h"
#include "engine/scene/graph/XShape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Ends with a count of one object, so a text built on it must hold one OBJECT_START block or
// rewrite that count, since the loader refuses a text that ends before all of its objects.
const char* const kHeader = "HEADER_TITLE test\n"
                            "HEADER_VERSION 1\n"
                            "OUTPUT_VERT_NORMS on\n"
                            "OUTPUT_DECOMP off\n"
                            "NUMBER_OF_OBJECTS 1\n";

// Two contrasting materials. Material 0 has no transparency and names its texture by a full path
// with backslashes, which checks that folders are dropped. Material 1 is half transparent and
// names its texture through the "FILENAME color file" form, so it takes the blending branch.
const char* const kMaterials = "MATERIAL_LIST 2\n"
                               "MATERIAL 0\n"
                               "NAME Wood\n"
                               "DIFFUSE 0.5 0.25 1\n"
                               "SHININESS 8\n"
                               "TEXTURE_FILENAME C:\\art\\maps\\wood.tga\n"
                               "MATERIAL 1\n"
                               "NAME Glass\n"
                               "TRANSPARENCY 0.5\n"
                               "FILENAME color file maps/Sgpneon128.tif\n"
                               "END_MATERIAL_LIST\n";

// The five keys that follow a node line. Scale and scale pivot stay neutral and the defaults give
// an identity node, so a test passes just the keys it is about.
std::string NodeKeys(const char* translate = "0 0 0", const char* rotate = "0 0 0", const char* pivot = "0 0 0")
{
    return std::string("tran: ") + translate + "\nrot: " + rotate + "\nscal: 1 1 1\nsPiv: 0 0 0\nrPiv: " + pivot + "\n";
}

// A quad of four corners with normals and texture coordinates, in material m.
std::string QuadObject(const char* node, int material = 0)
{
    // The counts v4, n1, t4 and p1 must agree with the sections below them, because indices are
    // checked against them. The four corners share normal 0, and the single polygon becomes two
    // triangles, which is where the 2 in the expected "Shape(Wood,2)" comes from. The block is 19
    // lines long, and the ObjectsMissing case counts on that.
    return std::string("OBJECT_START ") + node + " v4 n1 t4 p1\n" + "USES_MATERIAL " + std::to_string(material) +
           "\n"
           "VERTEX\n0 0 0 0\n1 1 0 0\n2 1 1 0\n3 0 1 0\n"
           "NORMAL\n0 0 0 1\n"
           "TEXCOORD\n0 0 0\n1 1 0\n2 1 1\n3 0 1\n"
           "COLOR\n0 255 255 255 0\n"
           "POLYGON\n0 v 0 1 2 3 n 0 0 0 0 t 0 1 2 3\n"
           "OBJECT_END\n";
}

std::string SimpleModel(int material = 0)
{
    // The translate 1 2 3 with a rotate pivot left at the origin is chosen on purpose: the two
    // differ, so the node needs a pivot transform and not a plain one.
    return std::string(kHeader) + kMaterials + "HIERARCHY_LIST H 1\n0 x box\n" + NodeKeys("1 2 3", "90 0 0") +
           "END_HIERARCHY_LIST\n" + QuadObject("box", material);
}

class RtgLoaderTest : public testing::Test
{
protected:
    // Feeds the text to a loader through a memory stream and hands the graph to the caller's
    // pointer. A null loader means a fresh one with default settings. On failure the out pointer
    // becomes null, even if it held a graph from an earlier call.
    ZefResult Load(const std::string& text, ZefPtr<XGraphSet>* out, XRtgLoader* loader = nullptr)
    {
        ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
        // Empty text skips the write and leaves a stream of no bytes, which is what the Empty case
        // needs.
        if (!text.empty()) {
            EXPECT_EQ(stream->Write(text.data(), uint32_t(text.size()), nullptr), S_OK);
        }
        // Writing moved the position to the end, so without this rewind the loader would read
        // nothing.
        EXPECT_EQ(stream->Seek(0, kZefSeekSet, nullptr), S_OK);
        ZefPtr<XRtgLoader> own = MakeScene<XRtgLoader>();
        XGraphSet* graphSet = nullptr;
        const ZefResult result = (loader != nullptr ? loader : own.Get())->Load(stream.Get(), &graphSet);
        *out = graphSet;
        // The loader returns the graph set with a reference for the caller. The smart pointer has
        // taken its own by now, so the raw one is given back; otherwise the graph would leak.
        if (graphSet != nullptr)
            graphSet->Release();
        return result;
    }

    // Returns a borrowed pointer: the lookup's reference is released at once, so the node lives
    // just as long as the graph set does. Callers must keep their graph set pointer while they use
    // the node.
    static XNode* Geometry(XGraphSet* graphSet)
    {
        ZefObjectBase* root = nullptr;
        EXPECT_EQ(graphSet->FindByTypeAndName(kGeometryGraphType, "geometry", &root), S_OK);
        if (root != nullptr)
            root->Release(); // the graph set holds it
        return static_cast<XNode*>(root);
    }

    // The graph as text: Name:Class[core]{children}, shapes as Shape(shader name, triangles).
    static std::string Describe(XNode* node)
    {
        // Shapes are tested for first because they end the recursion. Any other node is cast to an
        // interior node without a check, so this works just for graphs made of shapes and interior
        // nodes.
        if (node->GetClass()->IsDerivedFrom(&XShape::sClass)) {
            auto* shape = static_cast<XShape*>(node);
            const auto* shader = static_cast<const XShader*>(shape->m_Shader);
            const auto* mesh = static_cast<const XGeoSet*>(shape->m_Geometry);
            return std::string("Shape(") + shader->m_Name.c_str() + "," + std::to_string(mesh->m_PrimitiveCount) + ")";
        }
        // A group named box with a pivot transform and one textured quad reads
        // "box:XGroup[XPivotTransform]{Shape(Wood,2)}". The bracket is left out when the group has
        // no core, and children are separated by a space.
        std::string text = std::string(node->m_Name.c_str()) + ":" + node->GetClass()->GetName();
        if (node->GetClass()->IsDerivedFrom(&XGroup::sClass) && static_cast<XGroup*>(node)->m_Core != nullptr)
            text += std::string("[") + static_cast<XGroup*>(node)->m_Core->GetClass()->GetName() + "]";
        const auto* interior = static_cast<const XInteriorNode*>(node);
        text += "{";
        for (uint32_t i = 0; i < interior->GetChildCount(); ++i)
            text += (i ? " " : "") + Describe(interior->GetChild(i));
        return text + "}";
    }
};

TEST_F(RtgLoaderTest, ModelBecomesGroupsTransformsAndShapes)
{
    ZefPtr<XGraphSet> graphSet;
    ASSERT_EQ(Load(SimpleModel(), &graphSet), S_OK);
    XNode* root = Geometry(graphSet.Get());
    ASSERT_NE(root, nullptr);
    // With a single node in the hierarchy that node is itself the root; no extra group is put
    // above it.
    EXPECT_EQ(Describe(root), "box:XGroup[XPivotTransform]{Shape(Wood,2)}");

    const auto* group = static_cast<XGroup*>(root);
    const auto* pivot = static_cast<const XPivotTransform*>(group->m_Core);
    EXPECT_EQ(pivot->GetTranslate().y, 2.0f);
    // The text gives 90 degrees and the transform holds radians, so pi / 2 is expected.
    EXPECT_EQ(pivot->GetRotate().x, 1.5707964f);
    // The pivot is stored relative to the translate: 0 in the text minus the translate's 3 gives
    // -3.
    EXPECT_EQ(pivot->GetRotatePivot().z, -3.0f);

    const auto* shape = static_cast<XShape*>(group->GetChild(0));
    const auto* shader = static_cast<const XSimpleShader*>(shape->m_Shader);
    ASSERT_EQ(shader->m_TextureStages.GetCount(), 1u);
    const auto* map = static_cast<const XOglTextureMap*>(shader->m_TextureStages[0]);
    EXPECT_TRUE(map->m_Enable);
    ASSERT_NE(map->m_Texture, nullptr);
    EXPECT_STREQ(map->m_Texture->m_Name.c_str(), "wood.tga") << "folders are dropped";
    // Material 0 has no TRANSPARENCY key, so no blend or depth attributes are attached to its
    // shader.
    EXPECT_EQ(shader->m_Attributes.GetCount(), 0u);

    const auto* mesh = static_cast<XIndexedGeoSet*>(shape->m_Geometry);
    EXPECT_NE(mesh->m_NormalSet, nullptr);
    EXPECT_NE(mesh->m_TexCoordSet, nullptr);
    EXPECT_NE(mesh->m_ColorSet, nullptr);
    // CheckCounts is not a const method, hence the cast. It confirms that the index and vertex
    // data the loader built agree with each other.
    EXPECT_EQ(const_cast<XIndexedGeoSet*>(mesh)->CheckCounts(), S_OK);
}

// The image is registered under a name with a folder. The loader must therefore keep texture paths
// as well as use loaded textures, since by default it would cut the name down to "wood.tga".
TEST_F(RtgLoaderTest, LoadedTexturesAreUsedWhenAskedFor)
{
    ZefPtr<XImage> wood = MakeScene<XImage>();
    ASSERT_EQ(ZefGetResourceManager()->AddImage("maps/wood.tga", wood.Get()), S_OK);
    ZefPtr<XRtgLoader> loader = MakeScene<XRtgLoader>();
    EXPECT_EQ(loader->SetKeepTexturePaths(true), S_OK);
    EXPECT_EQ(loader->SetUseLoadedTextures(true), S_OK);
    std::string text = SimpleModel();
    const std::string path = "C:\\art\\maps\\wood.tga";
    // The name in the model has to equal the registered one exactly, so the full drive path is
    // swapped for the short one before loading.
    text.replace(text.find(path), path.size(), "maps/wood.tga");
    ZefPtr<XGraphSet> graphSet;
    ASSERT_EQ(Load(text, &graphSet, loader.Get()), S_OK);
    const auto* shape = static_cast<XShape*>(static_cast<XGroup*>(Geometry(graphSet.Get()))->GetChild(0));
    const auto* shader = static_cast<const XSimpleShader*>(shape->m_Shader);
    // Compares pointers, so an equal but separately created image would not pass.
    EXPECT_EQ(static_cast<const XOglTextureMap*>(shader->m_TextureStages[0])->m_Texture, wood.Get());
    // The resource manager is reached through a global function, so the image added above is
    // purged here and not left behind for later tests.
    EXPECT_EQ(ZefGetResourceManager()->Purge(true), S_OK);
}

TEST_F(RtgLoaderTest, CrLfLinesReadLikeLfLines)
{
    std::string crlf;
    for (char c : SimpleModel()) {
        // Puts a carriage return before each line feed. If the loader kept it, it would stick to
        // the last word of a line, such as a node or material name, and show up in the described
        // graph.
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    ZefPtr<XGraphSet> lf, dos;
    ASSERT_EQ(Load(SimpleModel(), &lf), S_OK);
    ASSERT_EQ(Load(crlf, &dos), S_OK);
    EXPECT_EQ(Describe(Geometry(dos.Get())), Describe(Geometry(lf.Get())));
}

// One node's keys and the described graph they should give, empty braces included because the node
// has no object.
struct CoreCase
{
    const char* Name;
    const char* Translate;
    const char* Rotate;
    const char* Pivot;
    const char* Expected;
};

class RtgNodeCore : public RtgLoaderTest, public testing::WithParamInterface<CoreCase>
{
};

TEST_P(RtgNodeCore, KeysChooseTheCore)
{
    const CoreCase& c = GetParam();
    std::string text = std::string(kHeader) + "HIERARCHY_LIST H 1\n0 x n\n" + NodeKeys(c.Translate, c.Rotate, c.Pivot) +
                       "END_HIERARCHY_LIST\n";
    // The shared header promises one object and none follows, so the count is set to 0 to keep the
    // load from being refused. 19 is the length of the text being replaced.
    text.replace(text.find("NUMBER_OF_OBJECTS 1"), 19, "NUMBER_OF_OBJECTS 0"); // a hierarchy only
    ZefPtr<XGraphSet> graphSet;
    ASSERT_EQ(Load(text, &graphSet), S_OK);
    EXPECT_EQ(Describe(Geometry(graphSet.Get())), c.Expected);
}

// The core is the simplest one that can hold the keys. An identity node gets none. A pivot of 1 2
// 3 at a translate of 1 2 3 has a relative offset of zero, so a plain transform is enough; a pivot
// of 0 0 0 at the same translate leaves an offset and needs the pivot transform.
INSTANTIATE_TEST_SUITE_P(
    Cases, RtgNodeCore,
    testing::Values(CoreCase{"Identity", "0 0 0", "0 0 0", "0 0 0", "n:XGroup{}"},
                    CoreCase{"PivotAtTranslate", "1 2 3", "0 0 0", "1 2 3", "n:XGroup[XTransform]{}"},
                    CoreCase{"PivotElsewhere", "1 2 3", "0 0 0", "0 0 0", "n:XGroup[XPivotTransform]{}"},
                    CoreCase{"RotationOnly", "0 0 0", "0 45 0", "0 0 0", "n:XGroup[XTransform]{}"}),
    [](const testing::TestParamInfo<CoreCase>& info) { return std::string(info.param.Name); });

TEST_F(RtgLoaderTest, DecompositionKeysEndWithTheLastMatrixRow)
{
    // With OUTPUT_DECOMP on, four matrix rows follow the usual keys of a node. The text has no
    // NUMBER_OF_OBJECTS line, and a hierarchy alone is then accepted.
    const std::string text = "OUTPUT_DECOMP on\nHIERARCHY_LIST H 1\n0 x n\n" + NodeKeys("5 0 0") +
                             "ltm0: 1 0 0 0\nltm1: 0 2 0 0\nltm2: 0 0 1 0\nltm3: 5 0 0 1\nEND_HIERARCHY_LIST\n";
    ZefPtr<XGraphSet> graphSet;
    ASSERT_EQ(Load(text, &graphSet), S_OK);
    const auto* group = static_cast<XGroup*>(Geometry(graphSet.Get()));
    const auto* transform = static_cast<const XTransform*>(group->m_Core);
    ASSERT_NE(transform, nullptr);
    // The scal key says 1 while row ltm1 has 2 on the diagonal, so a 2 here shows that the matrix
    // was taken from the rows and not built from the separate keys.
    EXPECT_EQ(transform->m_Matrix.R.m[1][1], 2.0f);
    EXPECT_EQ(transform->m_Matrix.T.x, 5.0f);
}

TEST_F(RtgLoaderTest, HierarchyOfSeveralTopNodesHangsBelowRoot)
{
    // The number that starts a node line is its depth: a1 at depth 1 goes below a, and b at depth
    // 0 starts a new branch beside a.
    const std::string text = std::string(kHeader) + "HIERARCHY_LIST H 2\n0 x a\n" + NodeKeys() + "1 x a1\n" +
                             NodeKeys() + "0 x b\n" + NodeKeys() + "END_HIERARCHY_LIST\n" + QuadObject("a1");
    ZefPtr<XGraphSet> graphSet;
    ASSERT_EQ(Load(text, &graphSet), S_OK);
    // The quad asks for material 0 although the text has no material list. The shape still gets a
    // shader, one with an empty name, and so reads "Shape(,2)".
    EXPECT_EQ(Describe(Geometry(graphSet.Get())), "root:XGroup{a:XGroup{a1:XGroup{Shape(,2)}} b:XGroup{}}");
}

// The texture's file name chooses the blend: the neon one adds its colour to the background (One,
// One), any other name tried here gives ordinary alpha blending. Both leave depth writes off.
TEST_F(RtgLoaderTest, TranslucentMaterialsBlend)
{
    for (const bool neon : {true, false}) {
        std::string text = SimpleModel(1);
        if (!neon)
            text.replace(text.find("Sgpneon128.tif"), 14, "Other.tif");
        ZefPtr<XGraphSet> graphSet;
        ASSERT_EQ(Load(text, &graphSet), S_OK);
        const auto* shape = static_cast<XShape*>(static_cast<XGroup*>(Geometry(graphSet.Get()))->GetChild(0));
        const auto* shader = static_cast<const XSimpleShader*>(shape->m_Shader);
        // The order matters to the casts below: the blend mode is attribute 0 and the depth write
        // switch is attribute 1.
        ASSERT_EQ(shader->m_Attributes.GetCount(), 2u);
        const auto* blend = static_cast<const XBlendModeGL*>(shader->m_Attributes[0]);
        EXPECT_EQ(blend->m_SourceFactor, uint32_t(neon ? kBlendFactorOne : kBlendFactorSrcAlpha)) << neon;
        EXPECT_EQ(blend->m_DestFactor, uint32_t(neon ? kBlendFactorOne : kBlendFactorOneMinusSrcAlpha)) << neon;
        EXPECT_FALSE(static_cast<const XZBufferWriteEnable*>(shader->m_Attributes[1])->m_Enable);
        const auto* map = static_cast<const XOglTextureMap*>(shader->m_TextureStages[0]);
        EXPECT_EQ(map->m_BlendColor.r, 1.0f);
    }
}

// A text to refuse, a part of the expected message and the line at which reading stopped, counted
// from 1. The text is a std::string because many cases are put together from the helpers below.
struct BrokenCase
{
    const char* Name;
    std::string Text;
    const char* Message;
    int Line;
};

class RtgBrokenFile : public RtgLoaderTest, public testing::WithParamInterface<BrokenCase>
{
};

TEST_P(RtgBrokenFile, IsRefusedWithItsLineNumber)
{
    const BrokenCase& c = GetParam();
    // Must exist before the load so that it catches the report.
    ErrorReportCapture errors;
    ZefPtr<XGraphSet> graphSet;
    EXPECT_EQ(Load(c.Text, &graphSet), E_FAIL);
    EXPECT_EQ(graphSet, nullptr);
    EXPECT_EQ(errors.Count(), 1) << errors.Text();
    EXPECT_NE(errors.Text().find(c.Message), std::string::npos) << errors.Text();
    EXPECT_NE(errors.Text().find("RTG File(" + std::to_string(c.Line) + ")"), std::string::npos) << errors.Text();
}

std::string Hierarchy()
{
    return "HIERARCHY_LIST H 1\n0 x box\n" + NodeKeys() + "END_HIERARCHY_LIST\n";
}

std::string ObjectWith(const std::string& body)
{
    return Hierarchy() + "OBJECT_START box v3 n1 t0 p1\nVERTEX\n0 0 0 0\n1 1 0 0\n2 1 1 0\n" + body;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtgBrokenFile,
    testing::Values(
        BrokenCase{"UnknownKeyword", "HEADER_TITLE x\nBOGUS 1\n", "Parse error", 2},
        BrokenCase{"VertexCountMismatch", ObjectWith("POLYGON\n0 v 0 1 2 n 0 0\nOBJECT_END\n"),
                   "Vertex count mismatch!", 15},
        BrokenCase{"VertexIndexPastTheList", ObjectWith("POLYGON\n0 v 0 1 3\nOBJECT_END\n"), "Index out of range", 15},
        BrokenCase{"NormalIndexPastTheList", ObjectWith("POLYGON\n0 v 0 1 2 n 0 0 1\nOBJECT_END\n"),
                   "Index out of range", 15},
        BrokenCase{"VertexLineIndexPastTheCount", Hierarchy() + "OBJECT_START box v1\nVERTEX\n5 0 0 0\n",
                   "Index out of range", 11},
        BrokenCase{"NumberBeforeAnyList", ObjectWith("POLYGON\n0 1 2 3\nOBJECT_END\n"), "Parse error", 15},
        BrokenCase{"NoSuchNode", Hierarchy() + "OBJECT_START lid v0\nOBJECT_END\n", "no such node name", 9},
        BrokenCase{"ObjectBeforeHierarchy", "OBJECT_START lid v0\n", "no such node name", 1},
        BrokenCase{"HierarchyWithoutH", "HIERARCHY_LIST X 1\n", "Hierarchy parse error.", 1},
        BrokenCase{"ChildWithoutParent", "HIERARCHY_LIST H 1\n2 x deep\n", "Hierarchy parse error.", 2},
        BrokenCase{"EndInsideTheMaterials", "MATERIAL_LIST 1\nMATERIAL 0\n", "Unexpected end of file", 2},
        BrokenCase{"EndInsideAnObject", ObjectWith("POLYGON\n"), "Unexpected end of file", 14},
        BrokenCase{"MaterialIndexBeyondTheCap", "MATERIAL_LIST 1\nMATERIAL 99999999\n", "Index out of range", 2},
        BrokenCase{"MaterialKeyBeforeMaterial", "MATERIAL_LIST 1\nNAME x\n", "No MATERIAL", 2},
        BrokenCase{"ExpectedColor", "MATERIAL_LIST 1\nMATERIAL 0\nFILENAME colour file a.tga\n", "Expected 'color'", 3},
        BrokenCase{"HugeDeclaredCount", Hierarchy() + "OBJECT_START box v99999999\n", "Index out of range", 9},
        BrokenCase{"GarbageNumber", Hierarchy() + "OBJECT_START box v1\nVERTEX\n0 1 zwei 3\n", "number expected", 11},
        BrokenCase{"LineOver255Bytes", "HEADER_TITLE " + std::string(300, 'a') + "\n", "longer than 255", 1},
        BrokenCase{"NoHierarchy", "HEADER_TITLE x\n", "No hierarchy", 1}, BrokenCase{"Empty", "", "No hierarchy", 0},
        // A file cut short between two objects.
        BrokenCase{"ObjectsMissing", "NUMBER_OF_OBJECTS 2\n" + Hierarchy() + QuadObject("box"),
                   "The file ends before all of its objects", 28}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.Name); });

// Two empty lines and one of blanks come first, and the final line feed is removed, so
// END_HIERARCHY_LIST has to be recognised at the end of the data as well.
TEST_F(RtgLoaderTest, LastLineWithoutNewLineAndBlankLinesAreRead)
{
    std::string text = "\n\n   \t\n" + Hierarchy();
    text.pop_back();
    ZefPtr<XGraphSet> graphSet;
    ASSERT_EQ(Load(text, &graphSet), S_OK);
    EXPECT_EQ(Describe(Geometry(graphSet.Get())), "box:XGroup{}");
}

} // namespace

namespace {

// A model of n quads, each in a node of its own below one top node.
std::string ManyObjects(int n)
{
    // The hierarchy count is n + 1 because the top node is counted too. The nodes come before the
    // objects, since an object whose node is not yet known is refused.
    std::string text = "NUMBER_OF_OBJECTS " + std::to_string(n) + "\nHIERARCHY_LIST H " + std::to_string(n + 1) +
                       "\n0 x top\n" + NodeKeys();
    for (int i = 0; i < n; ++i)
        text += "1 x n" + std::to_string(i) + "\n" + NodeKeys();
    text += "END_HIERARCHY_LIST\n";
    for (int i = 0; i < n; ++i)
        text += QuadObject(("n" + std::to_string(i)).c_str());
    return text;
}

TEST_F(RtgLoaderTest, EveryObjectFindsItsNodeAmongManyOfTheSameName)
{
    // Two nodes named alike: the objects go to the first, as they always did.
    std::string text = std::string("NUMBER_OF_OBJECTS 2\n") + "HIERARCHY_LIST H 3\n0 x top\n" + NodeKeys() +
                       "1 x twin\n" + NodeKeys() + "1 x twin\n" + NodeKeys() + "END_HIERARCHY_LIST\n" +
                       QuadObject("twin") + QuadObject("top");
    // Both objects name existing nodes, but the second twin must stay empty. The quad for top is
    // appended after the child nodes that are already there.
    ZefPtr<XGraphSet> graphSet;
    ASSERT_EQ(Load(text, &graphSet), S_OK);
    EXPECT_EQ(Describe(Geometry(graphSet.Get())),
              "root:XGroup{top:XGroup{twin:XGroup{Shape(,2)} twin:XGroup{} Shape(,2)}}");
    ASSERT_EQ(Load(ManyObjects(300), &graphSet), S_OK);
    // A hierarchy of more than one node gets a root group above it here, even with a single top
    // node, so the top node is the root's first child.
    const auto* top = static_cast<XGroup*>(static_cast<XGroup*>(Geometry(graphSet.Get()))->GetChild(0));
    ASSERT_EQ(top->GetChildCount(), 300u);
    // One child each for 300 nodes: an object sent to the wrong node would leave one node empty
    // and give another two.
    for (uint32_t i = 0; i < 300; ++i)
        ASSERT_EQ(static_cast<XGroup*>(top->GetChild(i))->GetChildCount(), 1u) << i;
}

} // namespace
