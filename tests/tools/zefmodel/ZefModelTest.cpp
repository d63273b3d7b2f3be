// The model maker: its manifest reader takes the documented lines and refuses every broken one
// with the line and the reason; the program writes one mesh file per model that the engine
// loads back with its nodes, shapes and clips; a bad command line or manifest gives a failing
// status and no file.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/resources/descriptors/XMeshDescriptor.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/scene/actions/XSearchAction.h"
#include "engine/scene/animation/XAnimClipLibrary.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/attributes/XMaterial.h"
#include "engine/scene/data/attributes/XZBufferWriteEnable.h"
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XTransform.h"
#include "tools/zefmodel/ModelManifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Shared by the reader test and several of the program tests, so a changed line here changes their
// counts, names and table rows. It mixes in the forms a reader must put up with: a comment line, a
// comment after a part, a line ending in "\r\n", a blank line and a model with nothing between its
// header and its "end".
const char* const kManifest = "# two models\n"
                              "model Test.Pole pole.zef section 47 bin 8\n"
                              "node Top - 0 10 0\n"
                              "node Tip Top 0 2 0 scale 0 0 0\n"
                              "part - box 0 5 0 1 10 1 0.5 0.5 0.5\n"
                              "part Top ball 0 0 0 3 3 3 1 0 0   # a red knob\n"
                              "clip Wave 1.5 Top turn z -1 1\n"
                              "clip Still 0.25\r\n"
                              "end\n"
                              "\n"
                              "model Test.Dot dot.zef section 0 bin 255 tinted\n"
                              "end\n"
                              "model Test.Badge badge.zef section 47 bin 33 overlay tinted\n"
                              "part - box 0 0 0 1 1 1 1 1 1\n"
                              "end\n"
                              "model Test.Blob blob.zef section 47 bin 8 blended tinted textured\n"
                              "part - box 0 0 0 4 0.2 4 0 0 0\n"
                              "end\n";

// Reads the shared manifest in memory, without the program, and compares the parsed fields with
// the text above. The asserts on the sizes come before the indexing, so a short result ends the
// test instead of reading past a vector.
TEST(ModelManifest, ReadsModelsNodesPartsAndClips)
{
    std::vector<ModelSpec> models;
    std::string error;
    ASSERT_TRUE(ReadModelManifest(kManifest, &models, &error)) << error;
    ASSERT_EQ(models.size(), 4u);
    const ModelSpec& pole = models[0];
    EXPECT_EQ(pole.Name, "Test.Pole");
    EXPECT_EQ(pole.File, "pole.zef");
    EXPECT_EQ(pole.Section, 47u);
    EXPECT_EQ(pole.Bin, 8u);
    ASSERT_EQ(pole.Nodes.size(), 2u);
    EXPECT_EQ(pole.Nodes[1].Parent, "Top");
    // "scale 0 0 0" is a legal node scale, unlike a part's size, where the NoSize case below has a
    // zero refused.
    EXPECT_EQ(pole.Nodes[1].Scale[1], 0.0f);
    ASSERT_EQ(pole.Parts.size(), 2u);
    EXPECT_TRUE(pole.Parts[1].Ball);
    EXPECT_EQ(pole.Parts[1].Node, "Top");
    ASSERT_EQ(pole.Clips.size(), 2u);
    EXPECT_EQ(pole.Clips[0].Motion, ClipMotion::Turn);
    // The axis letter is kept as an index: the "z" of "turn z -1 1" gives 2.
    EXPECT_EQ(pole.Clips[0].Axis, 2u);
    // A clip may stop after its length. "clip Still 0.25" names no node and no motion, so it reads
    // as None.
    EXPECT_EQ(pole.Clips[1].Motion, ClipMotion::None);
    // This clip's line ends in "\r\n", so the exact value also shows that the carriage return is
    // not taken as part of the number.
    EXPECT_EQ(pole.Clips[1].Seconds, 0.25f);
    // A model without a part is accepted, and so is one without nodes or clips.
    EXPECT_TRUE(models[1].Parts.empty());
    EXPECT_FALSE(pole.Tinted || pole.Overlay || pole.Blended);
    EXPECT_TRUE(models[1].Tinted && !models[1].Overlay && !models[1].Blended);
    EXPECT_TRUE(models[2].Tinted && models[2].Overlay && !models[2].Blended); // options in either order
    EXPECT_TRUE(models[3].Tinted && models[3].Blended && !models[3].Overlay);
    EXPECT_TRUE(models[3].Textured && !models[2].Textured && !pole.Textured);
}

// One refused manifest. Name becomes the end of the test's name, so it must be unique in the list
// and hold only letters, digits and underscores, as GoogleTest requires. Text is a std::string
// because the rows are joined from kHead and repeated characters.
struct Broken
{
    const char* Name;
    std::string Text;
    const char* Reason; // part of the refusal
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Broken. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const Broken& b, std::ostream* out)
{
    *out << b.Name;
}

// Holds nothing itself; TEST_P needs a fixture type through which GetParam() hands over the row.
class BrokenManifest : public ::testing::TestWithParam<Broken>
{
};

// Runs once for each row below. A refusal has three parts: a false result, no models handed out,
// and a message that starts with the line and holds the row's reason.
TEST_P(BrokenManifest, IsRefusedWithTheLineAndTheReason)
{
    std::vector<ModelSpec> models;
    std::string error;
    EXPECT_FALSE(ReadModelManifest(GetParam().Text, &models, &error));
    // Nothing is handed out even when whole models came before the fault: in the SecondModel row
    // the first model is closed by its "end" before the second one is refused.
    EXPECT_TRUE(models.empty());
    // rfind with position 0 can match only at the very start, so this asks whether the message
    // begins with "line ". It gives 0 when it does and npos otherwise.
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    EXPECT_NE(error.find(GetParam().Reason), std::string::npos) << error;
}

// A valid header left open: a row adds its own lines and its own "end", and the NoEnd row adds
// neither. SecondModel and SecondFile repeat the name M or the file m.zef from here, so changing
// either means changing those rows.
const std::string kHead = "model M m.zef section 1 bin 1\n";

// A row should hold a single fault, or another refusal could come first and hide the one it is
// for. So SecondModel repeats the name M with a new file, and SecondFile repeats m.zef with a new
// name. Rows about the header write out their own in place of kHead. The "11 words" of a part are
// those after "part": the node, the shape and nine numbers. LongLine gets its length from spaces
// alone, so they count towards the limit. The lambda at the end names the tests after the rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenManifest,
    ::testing::Values(
        Broken{"UnknownWord", kHead + "cube - 0 0 0\nend\n", "unknown word"},
        Broken{"PartOutsideAModel", "part - box 0 0 0 1 1 1 1 1 1\n", "outside a model"},
        Broken{"NoEnd", kHead, "no 'end'"}, Broken{"NestedModel", kHead + kHead, "no 'end'"},
        Broken{"UnknownParent", kHead + "node A B 0 0 0\nend\n", "no node 'B'"},
        Broken{"SecondNode", kHead + "node A - 0 0 0\nnode A - 0 0 0\nend\n", "a second node"},
        Broken{"SecondModel", kHead + "end\nmodel M n.zef section 1 bin 1\nend\n", "a second model"},
        Broken{"SecondFile", kHead + "end\nmodel N m.zef section 1 bin 1\nend\n", "a second model writes"},
        Broken{"SecondClip", kHead + "clip C 1\nclip C 2\nend\n", "a second clip"},
        Broken{"UnknownModelOption", "model M m.zef section 1 bin 1 shiny\nend\n", "no model option"},
        Broken{"RepeatedBlended", "model M m.zef section 1 bin 1 blended tinted blended\nend\n", "twice"},
        Broken{"RepeatedModelOption", "model M m.zef section 1 bin 1 tinted tinted\nend\n", "twice"},
        Broken{"RepeatedLit", "model M m.zef section 1 bin 1 lit tinted lit\nend\n", "twice"},
        Broken{"RepeatedTextured", "model M m.zef section 1 bin 1 textured overlay textured\nend\n", "twice"},
        Broken{"FileWithAFolder", "model M ../m.zef section 1 bin 1\nend\n", "no plain name"},
        Broken{"FileNotZef", "model M m.txt section 1 bin 1\nend\n", "no plain name"},
        Broken{"SectionTooLarge", "model M m.zef section 455 bin 1\nend\n", "no number"},
        Broken{"SectionNotWhole", "model M m.zef section 1.5 bin 1\nend\n", "no whole number"},
        Broken{"NotANumber", kHead + "node A - 0 x 0\nend\n", "no number"},
        Broken{"Infinity", kHead + "node A - 0 inf 0\nend\n", "no number"},
        Broken{"NaN", kHead + "node A - 0 nan 0\nend\n", "no number"},
        Broken{"Huge", kHead + "node A - 0 1e30 0\nend\n", "no number"},
        Broken{"NoSize", kHead + "part - box 0 0 0 1 0 1 1 1 1\nend\n", "no number"},
        Broken{"ColourAboveOne", kHead + "part - box 0 0 0 1 1 1 2 1 1\nend\n", "no number"},
        Broken{"NoShape", kHead + "part - cone 0 0 0 1 1 1 1 1 1\nend\n", "box or a ball"},
        Broken{"ShortPart", kHead + "part - box 0 0 0\nend\n", "takes 11 words"},
        Broken{"PartShaderWithoutName", kHead + "part - box 0 0 0 1 1 1 1 1 1 shader\nend\n", "takes 11 words"},
        Broken{"PartShaderWord", kHead + "part - box 0 0 0 1 1 1 1 1 1 paint hand\nend\n", "'shader' and a name"},
        Broken{"PartShaderLongName", kHead + "part - box 0 0 0 1 1 1 1 1 1 shader " + std::string(200, 's') + "\nend\n",
               "longer than 128"},
        Broken{"ClipOfNoLength", kHead + "clip C 0\nend\n", "no number"},
        Broken{"ClipOfTheRoot", kHead + "clip C 1 - turn x 0 1\nend\n", "not the root"},
        Broken{"ClipBadAxis", kHead + "node A - 0 0 0\nclip C 1 A turn w 0 1\nend\n", "x, y or z"},
        Broken{"ClipBadMotion", kHead + "node A - 0 0 0\nclip C 1 A spin x 0 1\nend\n", "moves, turns or scales"},
        Broken{"ClipKeyTooLarge", kHead + "node A - 0 0 0\nclip C 1 A move x 0 70000\nend\n", "no number"},
        Broken{"NodeScaleWord", kHead + "node A - 0 0 0 size 1 1 1\nend\n", "scale x y z"},
        Broken{"EndWithWords", kHead + "end now\n", "takes nothing"},
        Broken{"ControlCharacter", kHead + "node A\x01 - 0 0 0\nend\n", "printable ASCII"},
        Broken{"LongLine", kHead + "node A - 0 0 0 " + std::string(2000, ' ') + "\nend\n", "longer than 1024"},
        Broken{"LongName", kHead + "node " + std::string(200, 'a') + " - 0 0 0\nend\n", "longer than 128"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ModelManifest, RefusesMoreNodesThanAModelHolds)
{
    std::string text = kHead;
    // The "<=" writes one node more than the limit: for a limit of 256 these are N0 to N256, 257
    // nodes. The names all differ, so the refusal of a second node with the same name cannot come
    // first.
    for (size_t i = 0; i <= kMaxNodes; ++i)
        text += "node N" + std::to_string(i) + " - 0 0 0\n";
    std::vector<ModelSpec> models;
    std::string error;
    EXPECT_FALSE(ReadModelManifest(text + "end\n", &models, &error));
    // The limit is spelled out here, so this text has to change together with kMaxNodes.
    EXPECT_NE(error.find("more than 256 nodes"), std::string::npos) << error;
}

// ---------------------------------------------------------------------------------------------
// The program

int RunTool(const std::string& arguments)
{
    // The build supplies ZEFMODEL_PATH as a string. The shell splits the arguments at spaces,
    // which is why callers pass several of them in one string. Both output streams are dropped, so
    // the tests judge a run by its status and the files it leaves.
    const std::string command = std::string(ZEFMODEL_PATH) + " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code, so the code has to be unpacked. A run
    // that did not exit normally gives -1, which no test expects, so it cannot pass for one of the
    // program's own failures, 1 or 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the built program on manifests written to a folder made for the test and removed after it.
// The tests then read the files back through the engine or as text.
class ZefModelTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Tests within one process follow one another and can share the name, since
        // TearDown empties it in between.
        m_Folder = fs::path(::testing::TempDir()) / ("zefmodel_tool_" + std::to_string(::getpid()));
        // Makes the test's folder and the "out" folder in one call, so the program is given an
        // output folder that exists.
        fs::create_directories(m_Folder / "out");
    }
    void TearDown() override
    {
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail a test that passed.
        fs::remove_all(m_Folder, ignored);
    }
    std::string At(const std::string& name) const { return (m_Folder / name).string(); }
    // The stream is a temporary: it is flushed and closed at the end of the statement, so the text
    // is on disk before the program is run. Binary mode keeps the "\r\n" in kManifest as written.
    void Write(const std::string& name, const std::string& text) { std::ofstream(At(name), std::ios::binary) << text; }

    fs::path m_Folder;
};

// Checks the whole way from text to engine objects: the program writes the files, the engine's own
// loader reads them, and the nodes, shaders and clips are compared with kManifest.
TEST_F(ZefModelTool, WritesEachModelAsAMeshFileTheEngineLoads)
{
    Write("models.txt", kManifest);
    ASSERT_EQ(RunTool(At("models.txt") + " " + At("out")), 0);
    ZefObjectBase* loaded = nullptr;
    ASSERT_EQ(ZefLoadObject(At("out/pole.zef").c_str(), &loaded), S_OK);
    ZefPtr<XGraphSet> set(static_cast<XGraphSet*>(loaded));
    // The smart pointer holds a reference of its own by now, so the one from the load is given
    // back. The order matters: released first, the object could be gone before the pointer took
    // hold of it. The same pair of steps follows each lookup in a set.
    loaded->Release();
    ZefObjectBase* geometry = nullptr;
    ASSERT_EQ(set->FindByTypeAndName(XMeshDescriptor::kGeometryGraphType, "geometry", &geometry), S_OK);
    ZefPtr<XNode> root(static_cast<XNode*>(geometry));
    geometry->Release();
    // A cast of null stays null, so the result of the search can be cast first and checked on the
    // next line.
    auto* top = static_cast<XGroup*>(XSearchAction::FindNode(root.Get(), "Top"));
    ASSERT_NE(top, nullptr);
    auto* transform = static_cast<XTransform*>(top->GetCore());
    ASSERT_NE(transform, nullptr);
    // The 10 is the middle number of "node Top - 0 10 0": a node's position is stored as the
    // translation of its group's transform.
    EXPECT_EQ(transform->GetTranslate().y, 10.0f);
    EXPECT_NE(XSearchAction::FindNode(root.Get(), "Tip"), nullptr);
    // Shapes are named after their node, with ".Shape" and a number that starts from 0 for each
    // node.
    EXPECT_NE(XSearchAction::FindNode(root.Get(), "Top.Shape0"), nullptr) << "the knob's shape";
    // Each colour's shader carries it in a material too, which a lit model draws with.
    auto* knob = static_cast<XShape*>(XSearchAction::FindNode(root.Get(), "Top.Shape0"));
    ASSERT_NE(knob, nullptr);
    // The class is asked for through the engine's own type information before the static_cast
    // below, which checks nothing itself.
    ASSERT_TRUE(knob->m_Shader != nullptr && knob->m_Shader->GetClass()->IsDerivedFrom(&XSimpleShader::sClass));
    const auto* shader = static_cast<XSimpleShader*>(knob->m_Shader);
    // A model without options has only the material here; the overlay model further down has two
    // more attributes.
    ASSERT_EQ(shader->m_Attributes.GetCount(), 1u);
    ASSERT_TRUE(shader->m_Attributes[0]->GetClass()->IsDerivedFrom(&XMaterial::sClass));
    const auto* material = static_cast<XMaterial*>(shader->m_Attributes[0]);
    // The knob's "1 0 0" arrives as the diffuse colour, and its red is found in the ambient colour
    // too.
    EXPECT_EQ(material->m_Diffuse.r, 1.0f);
    EXPECT_EQ(material->m_Diffuse.g, 0.0f);
    EXPECT_EQ(material->m_Ambient.r, 1.0f);
    // A part on "-" hangs on the root, which bears the model's name, so its shape is found under
    // "Test.Pole".
    auto* pole = static_cast<XShape*>(XSearchAction::FindNode(root.Get(), "Test.Pole.Shape0"));
    ASSERT_NE(pole, nullptr);
    EXPECT_NE(pole->m_Shader, knob->m_Shader) << "a grey pole and a red knob";

    // An overlay model's shaders neither test nor write the depth already drawn.
    ASSERT_EQ(ZefLoadObject(At("out/badge.zef").c_str(), &loaded), S_OK);
    // The badge gets a set of its own, because the pole's must stay alive: its clips are read at
    // the end of the test. Only the raw pointers are used again, after their references were given
    // back.
    ZefPtr<XGraphSet> badgeSet(static_cast<XGraphSet*>(loaded));
    loaded->Release();
    ASSERT_EQ(badgeSet->FindByTypeAndName(XMeshDescriptor::kGeometryGraphType, "geometry", &geometry), S_OK);
    ZefPtr<XNode> badgeRoot(static_cast<XNode*>(geometry));
    geometry->Release();
    auto* badge = static_cast<XShape*>(XSearchAction::FindNode(badgeRoot.Get(), "Test.Badge.Shape0"));
    ASSERT_TRUE(badge != nullptr && badge->m_Shader != nullptr);
    const auto& looks = static_cast<XSimpleShader*>(badge->m_Shader)->m_Attributes;
    // The attributes are checked by position: the material first, then the depth test, then the
    // depth write switch. A change in the order the program writes them has to be followed here.
    ASSERT_EQ(looks.GetCount(), 3u);
    ASSERT_TRUE(looks[1]->GetClass()->IsDerivedFrom(&XDepthTest::sClass));
    EXPECT_EQ(static_cast<XDepthTest*>(looks[1])->m_CompareFunction, uint32_t(kCompareFunctionAlways));
    ASSERT_TRUE(looks[2]->GetClass()->IsDerivedFrom(&XZBufferWriteEnable::sClass));
    EXPECT_FALSE(static_cast<XZBufferWriteEnable*>(looks[2])->m_Enable);

    ZefObjectBase* clips = nullptr;
    // The clips are a second object in the same set, beside the geometry, and are found by their
    // own type and name.
    ASSERT_EQ(set->FindByTypeAndName(XMeshDescriptor::kClipLibraryType, "clips", &clips), S_OK);
    ZefPtr<XAnimClipLibrary> library(static_cast<XAnimClipLibrary*>(clips));
    clips->Release();
    ASSERT_EQ(library->GetClipCount(), 2u);
    EXPECT_STREQ(library->GetClipInfo(0)->Name.c_str(), "Still"); // clips are sorted by name
    EXPECT_EQ(library->GetClipInfo(0)->Duration, 0.25f);
    EXPECT_STREQ(library->GetClipInfo(1)->Name.c_str(), "Wave");
    EXPECT_EQ(library->GetClipInfo(1)->Duration, 1.5f);
    // Only Wave moves a node, so Top has the single entry. Still has a length but nothing to
    // animate, and adds none.
    EXPECT_EQ(library->GetEntryCount(), 1u);
    EXPECT_STREQ(library->GetEntryAt(0).NodePath.c_str(), "Top");

    // The model without parts still gets its file.
    EXPECT_TRUE(fs::is_regular_file(At("out/dot.zef")));
}

// The texture coordinates of the named shape of a model file; none when it has none. The file's
// graph is kept in *set for as long as the coordinates are used.
const XTexCoord2fSet* ShapeCoords(const fs::path& file, const char* shapeName, ZefPtr<XGraphSet>* set)
{
    ZefObjectBase* loaded = nullptr;
    // Each step that finds nothing returns null, the same answer as for a shape without
    // coordinates, so a caller has one value to check.
    if (ZefLoadObject(file.string().c_str(), &loaded) != S_OK)
        return nullptr;
    *set = ZefPtr<XGraphSet>(static_cast<XGraphSet*>(loaded));
    loaded->Release();
    ZefObjectBase* geometry = nullptr;
    if ((*set)->FindByTypeAndName(XMeshDescriptor::kGeometryGraphType, "geometry", &geometry) != S_OK)
        return nullptr;
    // This reference ends with the function. The coordinates outlive it because the caller's set
    // still holds the graph they belong to.
    ZefPtr<XNode> root(static_cast<XNode*>(geometry));
    geometry->Release();
    auto* shape = static_cast<XShape*>(XSearchAction::FindNode(root.Get(), shapeName));
    // The order guards the reads: the shape, then its geometry, then the geometry's class, before
    // the cast to XGeoSet below.
    if (shape == nullptr || shape->m_Geometry == nullptr ||
        !shape->m_Geometry->GetClass()->IsDerivedFrom(&XGeoSet::sClass))
        return nullptr;
    XTexCoordSet* coords = static_cast<XGeoSet*>(shape->m_Geometry)->m_TexCoordSet;
    return coords != nullptr && coords->GetClass()->IsDerivedFrom(&XTexCoord2fSet::sClass)
               ? static_cast<const XTexCoord2fSet*>(coords)
               : nullptr;
}

TEST_F(ZefModelTool, OnlyATexturedModelCarriesPictureCoordinatesAcrossEachFace)
{
    Write("models.txt", kManifest);
    ASSERT_EQ(RunTool(At("models.txt") + " " + At("out")), 0);
    // Declared in the test rather than in the helper, so that the blob's graph lives until the
    // loop below has read its coordinates.
    ZefPtr<XGraphSet> pole, badge, blob;
    EXPECT_EQ(ShapeCoords(m_Folder / "out/pole.zef", "Test.Pole.Shape0", &pole), nullptr);
    EXPECT_EQ(ShapeCoords(m_Folder / "out/badge.zef", "Test.Badge.Shape0", &badge), nullptr);
    const XTexCoord2fSet* coords = ShapeCoords(m_Folder / "out/blob.zef", "Test.Blob.Shape0", &blob);
    ASSERT_NE(coords, nullptr);
    // Every face spans the whole picture: both ends of both axes are used, nothing outside.
    ASSERT_GT(coords->m_TexCoord.GetCount(), 0u);
    // The limits start at the opposite ends, so only real coordinates can bring them to 0 and 1.
    // Corners (0,0) and (1,1) give low 0,0 and high 1,1; a coordinate of -0.1 would leave low at
    // -0.1, and one of 1.2 would raise high to 1.2, and both fail the exact checks.
    float low[2] = {1, 1}, high[2] = {0, 0};
    for (uint32_t i = 0; i < coords->m_TexCoord.GetCount(); ++i) {
        const ZefVec2f& c = coords->m_TexCoord[i];
        low[0] = std::min(low[0], c.x);
        low[1] = std::min(low[1], c.y);
        high[0] = std::max(high[0], c.x);
        high[1] = std::max(high[1], c.y);
    }
    EXPECT_EQ(low[0], 0.0f);
    EXPECT_EQ(low[1], 0.0f);
    EXPECT_EQ(high[0], 1.0f);
    EXPECT_EQ(high[1], 1.0f);
}

TEST_F(ZefModelTool, APartThatNamesItsShaderHasOneOfItsOwn)
{
    // Two parts of one colour on one node: the named one gets its own shader, in that colour.
    Write("models.txt", "model Test.Arm arm.zef section 47 bin 8\n"
                        "node Arm - 0 0 0\n"
                        "part Arm box 0 0 0 1 4 1 0.5 0.5 0.5\n"
                        "part Arm ball 0 -2 0 2 2 2 0.5 0.5 0.5 shader hand_shader\n"
                        "part - box 0 0 0 1 1 1 0.5 0.5 0.5\n"
                        "end\n");
    ASSERT_EQ(RunTool(At("models.txt") + " " + At("out")), 0);
    ZefObjectBase* loaded = nullptr;
    ASSERT_EQ(ZefLoadObject(At("out/arm.zef").c_str(), &loaded), S_OK);
    ZefPtr<XGraphSet> set(static_cast<XGraphSet*>(loaded));
    loaded->Release();
    ZefObjectBase* geometry = nullptr;
    ASSERT_EQ(set->FindByTypeAndName(XMeshDescriptor::kGeometryGraphType, "geometry", &geometry), S_OK);
    ZefPtr<XNode> root(static_cast<XNode*>(geometry));
    geometry->Release();
    // The numbers follow the order of the parts on the node: the box comes first as Arm.Shape0,
    // the ball second as Arm.Shape1.
    auto* arm = static_cast<XShape*>(XSearchAction::FindNode(root.Get(), "Arm.Shape0"));
    auto* hand = static_cast<XShape*>(XSearchAction::FindNode(root.Get(), "Arm.Shape1"));
    auto* body = static_cast<XShape*>(XSearchAction::FindNode(root.Get(), "Test.Arm.Shape0"));
    ASSERT_TRUE(arm != nullptr && hand != nullptr && body != nullptr);
    const auto* handShader = static_cast<XSimpleShader*>(hand->m_Shader);
    ASSERT_NE(handShader, nullptr);
    EXPECT_STREQ(handShader->m_Name.c_str(), "hand_shader");
    // Both parts are 0.5 grey, so the colour cannot be what parts them: the name alone gives the
    // hand a shader of its own.
    EXPECT_NE(hand->m_Shader, arm->m_Shader);
    // The pointers are compared, not the values: the two shapes sit on different nodes and still
    // refer to one shader object after loading.
    EXPECT_EQ(arm->m_Shader, body->m_Shader) << "unnamed parts of a colour share its shader";
    // Without a name in the manifest, the shader takes the model's name followed by ".Shader".
    EXPECT_STREQ(static_cast<XSimpleShader*>(arm->m_Shader)->m_Name.c_str(), "Test.Arm.Shader");
    ASSERT_EQ(handShader->m_Attributes.GetCount(), 1u);
    ASSERT_TRUE(handShader->m_Attributes[0]->GetClass()->IsDerivedFrom(&XMaterial::sClass));
    EXPECT_EQ(static_cast<XMaterial*>(handShader->m_Attributes[0])->m_Diffuse.r, 0.5f);
}

// The opposite of the test above: there a name splits parts of one colour, here it joins parts of
// different colours.
TEST_F(ZefModelTool, PartsNamingOneShaderMakeOneShapeWhateverTheirColours)
{
    // A glove: a hand and a ring of another colour, swapped onto a model as one shape.
    Write("models.txt", "model Test.Glove glove.zef section 47 bin 8 lit\n"
                        "node Arm - 0 0 0\n"
                        "part Arm ball 0 -2 0 2 2 2 0.2 0.2 0.2 shader glove_shader\n"
                        "part Arm box 0 -1 0 2.2 0.4 2.2 0.9 0.8 0.1 shader glove_shader\n"
                        "part Arm box 0 0 0 1 4 1 0.9 0.8 0.1\n"
                        "end\n"
                        "model Test.Hands hands.zef section 47 bin 8 private\n"
                        "end\n");
    ASSERT_EQ(RunTool(At("models.txt") + " " + At("out")), 0);
    ZefObjectBase* loaded = nullptr;
    ASSERT_EQ(ZefLoadObject(At("out/glove.zef").c_str(), &loaded), S_OK);
    ZefPtr<XGraphSet> set(static_cast<XGraphSet*>(loaded));
    loaded->Release();
    ZefObjectBase* geometry = nullptr;
    ASSERT_EQ(set->FindByTypeAndName(XMeshDescriptor::kGeometryGraphType, "geometry", &geometry), S_OK);
    ZefPtr<XNode> root(static_cast<XNode*>(geometry));
    geometry->Release();
    auto* glove = static_cast<XShape*>(XSearchAction::FindNode(root.Get(), "Arm.Shape0"));
    // The first two parts went into Arm.Shape0, so the third part of the manifest is the node's
    // second shape.
    auto* arm = static_cast<XShape*>(XSearchAction::FindNode(root.Get(), "Arm.Shape1"));
    ASSERT_TRUE(glove != nullptr && arm != nullptr);
    EXPECT_EQ(XSearchAction::FindNode(root.Get(), "Arm.Shape2"), nullptr) << "the two glove parts are one shape";
    const auto* shader = static_cast<XSimpleShader*>(glove->m_Shader);
    ASSERT_NE(shader, nullptr);
    EXPECT_STREQ(shader->m_Name.c_str(), "glove_shader");
    ASSERT_EQ(shader->m_Attributes.GetCount(), 1u);
    EXPECT_EQ(static_cast<XMaterial*>(shader->m_Attributes[0])->m_Diffuse.r, 0.2f) << "the first part's colour";
    // The arm has the very colour of the glove's ring, 0.9 0.8 0.1, but names no shader, so it
    // stays out of the glove's.
    EXPECT_NE(arm->m_Shader, glove->m_Shader);

    // A lit model's row asks for the lights the game gives its instances; a private one gives each
    // instance its own shapes and shaders.
    ASSERT_EQ(RunTool("--rows " + At("models.txt") + " " + At("rows.inc")), 0);
    std::ifstream in(At("rows.inc"), std::ios::binary);
    // The extra brackets around the first iterator are needed: without them the line would declare
    // a function instead of reading the file.
    const std::string rows((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A row is the model's name, section, bin and file, then its flags. The text is matched down
    // to the comma and the line break, so the layout of the rows is fixed here as well.
    EXPECT_NE(rows.find("{\"Test.Glove\", 47, 8, \"glove.zef\", XMeshResource::kFlagLit, nullptr},\n"),
              std::string::npos)
        << rows;
    EXPECT_NE(rows.find("{\"Test.Hands\", 47, 8, \"hands.zef\", XMeshResource::kFlagPrivateShaders, nullptr},\n"),
              std::string::npos)
        << rows;
}

TEST_F(ZefModelTool, WritesTheMeshTableRowsOnlyWhenTheyChange)
{
    Write("models.txt", kManifest);
    // With --rows the second path is the file to write, not a folder as in a plain run.
    ASSERT_EQ(RunTool("--rows " + At("models.txt") + " " + At("rows.inc")), 0);
    std::ifstream in(At("rows.inc"), std::ios::binary);
    const std::string rows((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The pole's header has no options, so its flags are a plain 0.
    EXPECT_NE(rows.find("{\"Test.Pole\", 47, 8, \"pole.zef\", 0, nullptr},\n"), std::string::npos) << rows;
    // A tinted model's instances each take the colour the game gives them.
    EXPECT_NE(rows.find("{\"Test.Dot\", 0, 255, \"dot.zef\", XMeshResource::kFlagInstanceColour, nullptr},\n"),
              std::string::npos)
        << rows;
    // A blended one goes through the transparency pass, faded by the alpha of its colour; a
    // textured one's instances each keep the picture they are given, in shaders of their own.
    EXPECT_NE(rows.find("{\"Test.Blob\", 47, 8, \"blob.zef\", XMeshResource::kFlagInstanceColour | "
                        "XMeshResource::kFlagPrivateShaders | XMeshResource::kFlagTransparent, nullptr},\n"),
              std::string::npos)
        << rows;
    // The same rows again leave the file as it was (the game is not rebuilt for nothing).
    const auto written = fs::last_write_time(At("rows.inc"));
    // The time is set back an hour so that a rewrite shows however coarse the file clock is: a
    // file written again would bear the present time and not this one.
    fs::last_write_time(At("rows.inc"), written - std::chrono::hours(1));
    ASSERT_EQ(RunTool("--rows " + At("models.txt") + " " + At("rows.inc")), 0);
    EXPECT_EQ(fs::last_write_time(At("rows.inc")), written - std::chrono::hours(1));
    // A refused manifest writes no rows.
    Write("broken.txt", "model M m.zef section 1 bin 1\nnode A B 0 0 0\nend\n");
    // Status 2 stands for a manifest that is missing or refused, status 1 for a wrong command
    // line, such as the --rows below without its output file.
    EXPECT_EQ(RunTool("--rows " + At("broken.txt") + " " + At("broken.inc")), 2);
    EXPECT_FALSE(fs::exists(At("broken.inc")));
    EXPECT_EQ(RunTool("--rows " + At("models.txt")), 1);
}

TEST_F(ZefModelTool, RefusesBadInputAndWritesNothing)
{
    Write("broken.txt", "model M m.zef section 1 bin 1\nnode A B 0 0 0\nend\n");
    EXPECT_EQ(RunTool(At("broken.txt") + " " + At("out")), 2);
    EXPECT_FALSE(fs::exists(At("out/m.zef")));
    // --check takes only the manifest and no output folder, and reports the same status as a full
    // run would.
    EXPECT_EQ(RunTool("--check " + At("broken.txt")), 2);
    // A manifest that does not exist counts as bad input, not as a bad command line.
    EXPECT_EQ(RunTool(At("missing.txt") + " " + At("out")), 2);
    Write("good.txt", kManifest);
    EXPECT_EQ(RunTool("--check " + At("good.txt")), 0);
    // Three wrong command lines: no arguments, an unknown option, and a manifest without an output
    // folder. The last two name a good manifest, so the status cannot come from its contents.
    EXPECT_EQ(RunTool(""), 1);
    EXPECT_EQ(RunTool("--what " + At("good.txt")), 1);
    EXPECT_EQ(RunTool(At("good.txt")), 1);
}

} // namespace
