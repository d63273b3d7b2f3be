// Mesh resources: what the preparation keeps and drops under each mesh flag, the fog, the root's
// name, rows from memory, the post-load function, clip lengths, and damaged files refused.
#include "tests/engine/resources/MeshResourceTestSupport.h"

#include "engine/scene/actions/XSearchAction.h"
#include "engine/scene/animation/XAnimInfo.h"
#include "engine/scene/data/attributes/XFog.h"
#include "engine/scene/data/attributes/XLightingEnable.h"
#include "engine/scene/data/shaders/XEnvironmentMapShader.h"
#include "engine/scene/graph/XMatrix.h"

namespace {

using namespace meshtest;

// Four shapes side by side: a plain one, one drawn with an environment map, one of a constant
// colour and one whose shader turns lighting off; every one has normals, the last three and the
// plain one vertex colours (the constant one a constant colour). A fifth shader already fogged.
ZefPtr<XGroup> FourShapes()
{
    // Tests find these shapes again by name, so renaming one here breaks its lookups. The local
    // pointers go out of scope on return; from then on the graph hangs on the returned root alone.
    ZefPtr<XGroup> root = New<XGroup>();
    const uint32_t coloured = kNormals | kVertexColours;
    ZefPtr<XSimpleShader> plain = New<XSimpleShader>();
    EXPECT_EQ(root->AddChild(ShapeOf(plain.Get(), Triangle(coloured).Get(), "plain").Get()), S_OK);
    ZefPtr<XEnvironmentMapShader> shiny = New<XEnvironmentMapShader>();
    EXPECT_EQ(root->AddChild(ShapeOf(shiny.Get(), Triangle(coloured).Get(), "envmap").Get()), S_OK);
    ZefPtr<XSimpleShader> flat = New<XSimpleShader>();
    EXPECT_EQ(root->AddChild(ShapeOf(flat.Get(), Triangle(kNormals | kConstantColour).Get(), "constant").Get()), S_OK);
    ZefPtr<XSimpleShader> dark = New<XSimpleShader>();
    ZefPtr<XLightingEnable> off = New<XLightingEnable>();
    // Lighting is switched off by an explicit attribute, which differs from having none: the plain
    // shader has no XLightingEnable and receives one under flag 0x08, while this one must stay
    // disabled.
    off->SetEnable(false);
    dark->SetAttribute(off.Get());
    EXPECT_EQ(root->AddChild(ShapeOf(dark.Get(), Triangle(coloured).Get(), "dark").Get()), S_OK);
    ZefPtr<XSimpleShader> misty = New<XSimpleShader>();
    // This shader brings a fog of its own, so adding fog blindly would leave it with two.
    ZefPtr<XFog> fog = New<XFog>();
    fog->SetEnd(7.0f);
    misty->SetAttribute(fog.Get());
    EXPECT_EQ(root->AddChild(ShapeOf(misty.Get(), Triangle(kNormals).Get(), "fogged").Get()), S_OK);
    return root;
}

XShape* ShapeNamed(XNode* root, const char* name)
{
    // The cast is unchecked, so the name must belong to a shape. A name that is not found comes
    // back as null and stays null through the cast.
    return static_cast<XShape*>(XSearchAction::FindNode(root, name));
}

XGeoSet* GeometryOf(XNode* root, const char* name)
{
    // A missing shape turns into a null geometry set, which lets a caller assert on the result
    // instead of dereferencing null here.
    XShape* shape = ShapeNamed(root, name);
    return shape != nullptr ? static_cast<XGeoSet*>(shape->m_Geometry) : nullptr;
}

uint32_t FogCount(XShape* shape)
{
    // The shape must not be null and must carry an XSimpleShader; neither is checked.
    auto* shader = static_cast<XSimpleShader*>(shape->m_Shader);
    uint32_t count = 0;
    // Attributes are matched by class and not by address, so the manager's fog and a shape's own
    // fog both count. A shader holding the two would give 2.
    for (uint32_t i = 0; i < shader->m_Attributes.GetCount(); ++i)
        count += shader->m_Attributes[i]->GetClass()->IsDerivedFrom(&XFog::sClass) ? 1 : 0;
    return count;
}

// Which shapes keep normals and colours after loading under one set of mesh flags.
struct FlagCase
{
    // Also used as the GoogleTest suffix of the case, so it must be unique and made of letters,
    // digits or underscores.
    const char* Name;
    uint16_t Flags;
    // One letter per shape (plain, envmap, constant, dark): N keeps normals, n drops them.
    const char* Normals;
    // C keeps the colour set, c drops it.
    const char* Colours;
};

// GoogleTest finds this overload through the argument's namespace and prints the name in failure
// output instead of the raw bytes of the struct.
void PrintTo(const FlagCase& c, std::ostream* out)
{
    *out << c.Name;
}

class MeshFlags : public MeshResourceTest, public ::testing::WithParamInterface<FlagCase>
{
};

// Sends the shapes through a real file and a section load, then compares which vertex sets survive
// with the letters of the current row.
TEST_P(MeshFlags, PreparationKeepsWhatTheFlagsAsk)
{
    Save("four.zef", MeshGraphSet(FourShapes().Get()).Get());
    XMeshDescriptor* mesh = Register("Four", "four.zef", GetParam().Flags);
    ASSERT_EQ(Grm->LoadSection(kSection), S_OK);
    ASSERT_TRUE(mesh->IsLoaded());
    XNode* root = mesh->GetGeometryGraph();
    // The order must match the letters in Normals and Colours, since one index serves both. The
    // fogged shape has no letter and is not checked here.
    const char* names[] = {"plain", "envmap", "constant", "dark"};
    for (int i = 0; i < 4; ++i) {
        XGeoSet* set = GeometryOf(root, names[i]);
        // A fatal check, because the next two lines dereference the set.
        ASSERT_NE(set, nullptr) << names[i];
        // Both sides are booleans, so a set kept by mistake fails just like one dropped by
        // mistake. With flags 0x00 and "nNnn", index 0 demands a null normal set on the plain
        // shape and index 1 demands one on the environment-mapped shape.
        EXPECT_EQ(set->m_NormalSet != nullptr, GetParam().Normals[i] == 'N') << names[i];
        EXPECT_EQ(set->m_ColorSet != nullptr, GetParam().Colours[i] == 'C') << names[i];
    }
}

// Bit 0x80 keeps normals on an unlit mesh. Bit 0x08 makes the mesh lit: normals stay, and "ccCC"
// means the plain and environment-mapped shapes lose their colours while the constant and the dark
// one keep them. Adding bit 0x01, as in 0x09, keeps the colours on the lit mesh too.
INSTANTIATE_TEST_SUITE_P(
    Flags, MeshFlags,
    ::testing::Values(FlagCase{"UnlitDropsNormalsExceptUnderEnvironmentMaps", 0x00, "nNnn", "CCCC"},
                      FlagCase{"UnlitKeepsNormalsWhenAsked", 0x80, "NNNN", "CCCC"},
                      FlagCase{"LitDropsVaryingColoursUnlessConstantOrUnlit", 0x08, "NNNN", "ccCC"},
                      FlagCase{"LitKeepsColoursForInstanceColours", 0x09, "NNNN", "CCCC"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MeshResourceTest, GeometrySetsWhoseColoursVaryAreMarked)
{
    Save("four.zef", MeshGraphSet(FourShapes().Get()).Get());
    // With bit 0x08 clear the mesh is unlit, so the varying colours survive loading and there is
    // something to mark.
    XMeshDescriptor* mesh = Register("Four", "four.zef", 0x80);
    ASSERT_EQ(Grm->LoadSection(kSection), S_OK);
    // Bit 0 of the internal flags is the mark. It is set for colours that differ per vertex, and
    // clear both for a single constant colour and for the fogged shape, which has no colours at
    // all. The mask leaves 0 or 1, so comparing with those values is exact.
    EXPECT_EQ(GeometryOf(mesh->GetGeometryGraph(), "plain")->GetInternalFlags() & 1, 1);
    EXPECT_EQ(GeometryOf(mesh->GetGeometryGraph(), "constant")->GetInternalFlags() & 1, 0);
    EXPECT_EQ(GeometryOf(mesh->GetGeometryGraph(), "fogged")->GetInternalFlags() & 1, 0);
}

TEST_F(MeshResourceTest, LitMeshShadersWithoutLightingGetTheSharedLighting)
{
    Save("four.zef", MeshGraphSet(FourShapes().Get()).Get());
    XMeshDescriptor* mesh = Register("Four", "four.zef", 0x08);
    ASSERT_EQ(Grm->LoadSection(kSection), S_OK);
    // Gives the first lighting attribute on the named shape's shader, or null if it has none. The
    // shape must exist, since its shader is read without a check.
    auto lighting = [&](const char* name) -> XLightingEnable* {
        auto* shader = static_cast<XSimpleShader*>(ShapeNamed(mesh->GetGeometryGraph(), name)->m_Shader);
        for (uint32_t i = 0; i < shader->m_Attributes.GetCount(); ++i)
            if (shader->m_Attributes[i]->GetClass()->IsDerivedFrom(&XLightingEnable::sClass))
                return static_cast<XLightingEnable*>(shader->m_Attributes[i]);
        return nullptr;
    };
    ASSERT_NE(lighting("plain"), nullptr);
    EXPECT_TRUE(lighting("plain")->m_Enable);
    // Compares addresses: both shaders must point at one and the same object, so a change made to
    // it through one shader shows in the other.
    EXPECT_EQ(lighting("plain"), lighting("constant"));
    ASSERT_NE(lighting("dark"), nullptr);
    // The search stops at the first match, so this fails if an enabled attribute replaced the
    // shader's own disabled one or was put ahead of it.
    EXPECT_FALSE(lighting("dark")->m_Enable);
}

TEST_F(MeshResourceTest, FogGoesOnceOnEverySimpleShader)
{
    Save("four.zef", MeshGraphSet(FourShapes().Get()).Get());
    // Bit 0x40 asks for fog on the mesh.
    XMeshDescriptor* mesh = Register("Four", "four.zef", 0x40);
    ASSERT_EQ(Grm->LoadSection(kSection), S_OK);
    XNode* root = mesh->GetGeometryGraph();
    // The envmap shape is left out because it carries an XEnvironmentMapShader, while FogCount
    // casts to XSimpleShader.
    for (const char* name : {"plain", "constant", "dark", "fogged"}) {
        EXPECT_EQ(FogCount(ShapeNamed(root, name)), 1u) << name;
    }
    auto* plain = static_cast<XSimpleShader*>(ShapeNamed(root, "plain")->m_Shader);
    // The fog must be the manager's own object, not a copy, and must come last in the list. The
    // index relies on the list not being empty, as GetCount() - 1 would wrap around at zero.
    EXPECT_EQ(plain->m_Attributes[plain->m_Attributes.GetCount() - 1], Grm->GetFog());
    auto* misty = static_cast<XSimpleShader*>(ShapeNamed(root, "fogged")->m_Shader);
    for (uint32_t i = 0; i < misty->m_Attributes.GetCount(); ++i) {
        // A count of one would also hold if the shape's fog had been swapped for the manager's.
        // Checking that none of the attributes is the shared object rules that out.
        EXPECT_NE(misty->m_Attributes[i], Grm->GetFog());
    }
}

TEST_F(MeshResourceTest, RootIsNamedAfterTheFileWithSlashes)
{
    Save("Models\\Ship.zef", MeshGraphSet(FourShapes().Get()).Get());
    XMeshDescriptor* mesh = Register("Ship", "Models\\Ship.zef", 0);
    ASSERT_EQ(Grm->LoadSection(kSection), S_OK);
    // The root's name is the registered file name with the backslash turned into a slash; folder
    // and extension stay.
    EXPECT_STREQ(mesh->GetGeometryGraph()->m_Name.c_str(), "Models/Ship.zef");
}

TEST_F(MeshResourceTest, ImageRowsReadTheObjectFileFromMemory)
{
    // The file is written just to obtain valid object bytes; the row registered below does not
    // name it.
    Save("four.zef", MeshGraphSet(FourShapes().Get()).Get());
    const std::vector<uint8_t> bytes = Bytes("four.zef");
    // The image is a bare pointer and a size, so the vector must outlive the load that reads
    // through it.
    const ZefObjectImage image = {bytes.data(), uint32_t(bytes.size())};
    // An image row has no file to name the root after, so "Built\\In" takes that part and appears
    // on the root as "Built/In".
    const ZefMeshResourceRow row = {"FromMemory", kSection, kBin, "Built\\In", &image, 0, nullptr};
    ASSERT_EQ(Grm->RegisterMeshResources(&row, 1), S_OK);
    ASSERT_EQ(Grm->LoadSection(kSection), S_OK);
    XMeshDescriptor* mesh = Mesh("FromMemory");
    ASSERT_TRUE(mesh->IsLoaded());
    EXPECT_STREQ(mesh->GetGeometryGraph()->m_Name.c_str(), "Built/In");
    EXPECT_NE(ShapeNamed(mesh->GetGeometryGraph(), "dark"), nullptr);
}

// The post-load hook is a plain function pointer and cannot capture anything, so the graph set it
// saw comes out through this variable. It owns nothing, and is compared while the mesh is still
// loaded, before Unload.
XGraphSet* s_PostLoadGraphSet = nullptr;

ZefResult RememberGraphSet(XGraphSet* graphSet)
{
    s_PostLoadGraphSet = graphSet;
    return S_OK;
}

// Stands for a hook that rejects the mesh. Its error code differs from the E_FAIL of an ordinary
// load failure, so the test can tell where the result came from.
ZefResult RefuseGraphSet(XGraphSet*)
{
    return E_INVALIDARG;
}

TEST_F(MeshResourceTest, PostLoadFunctionSeesTheGraphSetAndItsFailureCounts)
{
    Save("four.zef", MeshGraphSet(FourShapes().Get()).Get());
    XMeshDescriptor* mesh = Register("Four", "four.zef", 0, &RememberGraphSet);
    ASSERT_EQ(Grm->LoadSection(kSection), S_OK);
    // The hook must be given the very graph set that the descriptor keeps, not another one.
    EXPECT_EQ(s_PostLoadGraphSet, mesh->GetGraphSet());
    ASSERT_EQ(mesh->Unload(), S_OK);
    EXPECT_EQ(mesh->GetGraphSet(), nullptr);
    // A second resource on the same file, loaded by hand and not through the section, so that the
    // results of Load and PostLoad can be seen apart.
    XMeshDescriptor* refused = Register("Refused", "four.zef", 0, &RefuseGraphSet);
    ASSERT_EQ(refused->Load(), S_OK);
    // Load has succeeded although the hook will refuse: the hook's verdict appears in PostLoad,
    // which passes its error code on unchanged.
    EXPECT_EQ(refused->PostLoad(), E_INVALIDARG);
}

TEST_F(MeshResourceTest, ClipLengthsComeFromTheClipLibrary)
{
    ZefPtr<XGroup> root = New<XGroup>();
    // The clip moves a node called "arm", so the graph needs one of that name. No shape is needed,
    // as the test looks at clip lengths alone.
    MovedGroup(root.Get(), "arm", {0, 0, 0});
    Save("walker.zef", MeshGraphSet(root.Get(), MoveClips("arm", 2.5f).Get()).Get());
    XMeshDescriptor* mesh = Register("Walker", "walker.zef", 0);
    ASSERT_EQ(Grm->LoadSection(kSection), S_OK);
    ASSERT_NE(mesh->GetClipLibrary(), nullptr);
    // A value no clip length can have, so the check below proves that the call wrote its result.
    float length = -1.0f;
    EXPECT_EQ(mesh->GetAnimLength("move", &length), S_OK);
    EXPECT_FLOAT_EQ(length, 2.5f);
    length = -1.0f;
    ErrorReportCapture errors;
    // An unknown clip is an ordinary answer and not an error to report: the call returns E_FAIL,
    // leaves the caller's value at -1 and writes nothing to the error output.
    EXPECT_EQ(mesh->GetAnimLength("jump", &length), E_FAIL);
    EXPECT_EQ(length, -1.0f);
    EXPECT_EQ(errors.Text(), "");
}

TEST_F(MeshResourceTest, UnloadedMeshFailsItsPostLoad)
{
    XMeshDescriptor* mesh = Register("Nothing", "nothing.zef", 0);
    ErrorReportCapture errors;
    // PostLoad is called with no Load before it. It must fail by itself and name the file, with a
    // wording of its own that differs from the one a failed load gives.
    EXPECT_EQ(mesh->PostLoad(), E_FAIL);
    EXPECT_NE(errors.Text().find("Failed to load mesh 'nothing.zef'\n"), std::string::npos) << errors.Text();
}

// Damaged or wrong files: each is refused with its message, leaves the mesh unloaded and gives
// no instance.
struct BrokenCase
{
    const char* Name;
    // Builds the bytes of the damaged file. It receives the running fixture because several makers
    // first save a sound file through it and then spoil the result.
    std::vector<uint8_t> (*Make)(MeshResourceTest& test);
    // Looked for as a part of the captured text, so other reports around it do no harm.
    const char* Message;
};

std::vector<uint8_t> Garbage(MeshResourceTest&)
{
    std::vector<uint8_t> bytes(300);
    // A fixed formula gives the same bytes on each run, so a failure can be repeated. The values
    // start 11, 48, 85, and the cast wraps them at 256: index 7 gives 270, stored as 14.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 37 + 11);
    return bytes;
}

void PrintTo(const BrokenCase& c, std::ostream* out)
{
    *out << c.Name;
}

class BrokenMesh : public MeshResourceTest, public ::testing::WithParamInterface<BrokenCase>
{
public:
    // Writes the object as a real file and returns its bytes. It is public because the makers are
    // free functions and call it from outside the class.
    std::vector<uint8_t> Saved(ZefObjectBase* root)
    {
        Save("made.zef", root);
        return Bytes("made.zef");
    }
};

std::vector<uint8_t> Truncated(MeshResourceTest& test)
{
    // The downcast holds because makers are called from the BrokenMesh test with its own fixture;
    // handing them another MeshResourceTest would be undefined behaviour.
    std::vector<uint8_t> bytes = static_cast<BrokenMesh&>(test).Saved(MeshGraphSet(FourShapes().Get()).Get());
    // The first half is kept intact, so reading starts on valid data and runs out part-way.
    bytes.resize(bytes.size() / 2);
    return bytes;
}

std::vector<uint8_t> CountsOverwritten(MeshResourceTest& test)
{
    std::vector<uint8_t> bytes = static_cast<BrokenMesh&>(test).Saved(MeshGraphSet(FourShapes().Get()).Get());
    // The first 16 bytes stay as they were; then bytes 16, 45, 74 and so on become 0xFF. The
    // length does not change, so the damage lies in the contents and not in missing data.
    for (size_t i = 16; i < bytes.size(); i += 29)
        bytes[i] = 0xFF;
    return bytes;
}

std::vector<uint8_t> NotAGraphSet(MeshResourceTest& test)
{
    // The file itself is well formed, but its top object is the group, with no graph set around
    // it. That is why it gets a message of its own and not the one for unreadable files.
    return static_cast<BrokenMesh&>(test).Saved(FourShapes().Get());
}

std::vector<uint8_t> NoGeometry(MeshResourceTest& test)
{
    // A valid graph set that holds clips and no geometry: clips alone do not make a mesh.
    return static_cast<BrokenMesh&>(test).Saved(MeshGraphSet(nullptr, MoveClips("arm").Get()).Get());
}

std::vector<uint8_t> GeometryOfTheWrongClass(MeshResourceTest& test)
{
    ZefPtr<XGraphSet> set = New<XGraphSet>();
    // The entry sits under the geometry type but holds an XAnimInfo, which is no node. Finding an
    // entry of the right type is therefore not enough; its class has to be checked before it is
    // used as a graph.
    EXPECT_EQ(set->Add(XMeshDescriptor::kGeometryGraphType, New<XAnimInfo>().Get(), XString("geometry")), S_OK);
    return static_cast<BrokenMesh&>(test).Saved(set.Get());
}

TEST_P(BrokenMesh, IsRefusedWithItsMessage)
{
    const std::vector<uint8_t> bytes = GetParam().Make(*this);
    // The makers work in "made.zef"; the spoiled bytes go to "broken.zef", the name the expected
    // messages contain.
    WriteBytes("broken.zef", bytes);
    XMeshDescriptor* mesh = Register("Broken", "broken.zef", 0);
    ErrorReportCapture errors;
    EXPECT_EQ(Grm->LoadSection(kSection), E_FAIL);
    EXPECT_FALSE(mesh->IsLoaded());
    EXPECT_EQ(mesh->GetGeometryGraph(), nullptr);
    EXPECT_NE(errors.Text().find(GetParam().Message), std::string::npos) << errors.Text();
    grmtest::InstancePtr instance;
    // A refused mesh stays registered by name, so asking for an instance must fail cleanly and
    // leave the pointer null.
    EXPECT_NE(Grm->CreateInstance("Broken", instance.Put(), kDefaultSceneBin, false), S_OK);
    EXPECT_EQ(instance.Get(), nullptr);
}

// The first three files cannot be read as objects and share the general message. The last three
// read well but hold the wrong thing, and their messages say what was not found.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenMesh,
    ::testing::Values(BrokenCase{"Garbage", &Garbage, "Failed to load mesh resource : broken.zef\n"},
                      BrokenCase{"Truncated", &Truncated, "Failed to load mesh resource : broken.zef\n"},
                      BrokenCase{"CountsOverwritten", &CountsOverwritten,
                                 "Failed to load mesh resource : broken.zef\n"},
                      BrokenCase{"NotAGraphSet", &NotAGraphSet, "File \"broken.zef\" does not contain a graph set.\n"},
                      BrokenCase{"NoGeometry", &NoGeometry, "File \"broken.zef\" does not contain a geometry graph.\n"},
                      BrokenCase{"GeometryOfTheWrongClass", &GeometryOfTheWrongClass,
                                 "File \"broken.zef\" does not contain a geometry graph.\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MeshResourceTest, MissingFileIsRefused)
{
    XMeshDescriptor* mesh = Register("Gone", "gone.zef", 0);
    ErrorReportCapture errors;
    EXPECT_EQ(Grm->LoadSection(kSection), E_FAIL);
    EXPECT_FALSE(mesh->IsLoaded());
    // A file that does not exist gives the same message as one that cannot be read.
    EXPECT_NE(errors.Text().find("Failed to load mesh resource : gone.zef\n"), std::string::npos) << errors.Text();
}

TEST_F(MeshResourceTest, ImageRowWithoutBytesIsRefused)
{
    // The row does point at an image, but the image has no bytes, which is not the same as a row
    // with no image.
    const ZefObjectImage empty = {nullptr, 0};
    const ZefMeshResourceRow row = {"Empty", kSection, kBin, "Nothing", &empty, 0, nullptr};
    // Registration accepts the row without looking at the bytes; the refusal comes when the
    // section loads.
    ASSERT_EQ(Grm->RegisterMeshResources(&row, 1), S_OK);
    ErrorReportCapture errors;
    EXPECT_EQ(Grm->LoadSection(kSection), E_FAIL);
    EXPECT_FALSE(Mesh("Empty")->IsLoaded());
}

} // namespace

namespace {

using namespace meshtest;

TEST_F(MeshResourceTest, MeshFromABundleShowsTheStoredGraph)
{
    ZefPtr<XGroup> model = FourShapes();
    MovedGroup(model.Get(), "arm", {0.0f, 0.0f, 0.0f});
    Save("four.zef", MeshGraphSet(model.Get(), MoveClips("arm").Get()).Get());
    // Flag 0x80 goes into the bundle with the mesh; the later registration uses 0 so that the two
    // can be told apart.
    Register("Four", "four.zef", 0x80);
    ASSERT_EQ(Grm->SetBundlePath(Folder.c_str(), nullptr, false), S_OK);
    ASSERT_EQ(Grm->SaveBundle(kSection, nullptr), S_OK);
    // Unloading and releasing come before the second registration, so nothing of the first mesh is
    // left in memory to satisfy the later load.
    ASSERT_EQ(Grm->UnloadSection(kSection), S_OK);
    EXPECT_EQ(Grm->ReleaseAllResources(), S_OK);
    // The mesh file is gone: the bundle must carry everything.
    std::filesystem::remove(Folder + "four.zef");
    XMeshDescriptor* registered = Register("Four", "four.zef", 0);
    // Saving passed no file name pattern; giving one here is what makes the section load from the
    // bundle.
    ASSERT_EQ(Grm->SetBundlePath(Folder.c_str(), "Bundl%03d.zef", false), S_OK);
    ASSERT_EQ(Grm->LoadSection(kSection), S_OK);
    XMeshDescriptor* bound = Mesh("Four");
    // Loading from the bundle puts another descriptor under the name. The pointer returned by
    // Register is not the loaded mesh, so it has to be looked up again.
    ASSERT_NE(bound, registered);
    ASSERT_TRUE(bound->IsLoaded());
    // The flags come from the bundle (0x80) and not from the new registration (0).
    EXPECT_EQ(bound->GetMeshFlags(), 0x80);
    EXPECT_STREQ(bound->GetFileName(), "four.zef");
    ASSERT_NE(bound->GetGeometryGraph(), nullptr);
    // Normals on an unlit plain shape survive thanks to 0x80, so this shows that the graph was
    // stored as prepared under that flag.
    EXPECT_NE(GeometryOf(bound->GetGeometryGraph(), "plain")->m_NormalSet, nullptr);
    ASSERT_NE(bound->GetClipLibrary(), nullptr);
    grmtest::InstancePtr instance = Create("Four");
    ASSERT_NE(instance.Get(), nullptr);
}

TEST_F(MeshResourceTest, BundleEntryWithoutAGeometryGraphIsRefused)
{
    ZefPtr<XMeshDescriptor> registered(static_cast<XMeshDescriptor*>(XMeshDescriptor::sClass.CreateInstance()));
    // The descriptor gets a file name but is never loaded, so neither of the two holds a geometry
    // graph.
    registered->SetFile("x.zef", 0, nullptr);
    ZefPtr<XMeshDescriptor> read(static_cast<XMeshDescriptor*>(XMeshDescriptor::sClass.CreateInstance()));
    // Adopt tells the two failures apart: a missing geometry graph gives E_FAIL, a null argument
    // E_INVALIDARG.
    EXPECT_EQ(read->Adopt(registered.Get()), E_FAIL);
    EXPECT_EQ(read->Adopt(nullptr), E_INVALIDARG);
}

} // namespace

namespace {

using namespace meshtest;

// A static mesh is flattened as it loads: an unnamed moved group is baked into its shape and
// dissolved, while a named node (children are attached to it) keeps its place and transform.
TEST_F(MeshResourceTest, AStaticMeshIsFlattenedAndKeepsItsNamedNodes)
{
    ZefPtr<XGroup> root = New<XGroup>();
    // This group stays unnamed on purpose, as a name would make the flattening keep it.
    ZefPtr<XGroup> moved = New<XGroup>();
    ZefPtr<XMatrix> shift = New<XMatrix>();
    shift->m_Matrix.SetTranslation(0, 0, 2);
    moved->SetCore(shift.Get());
    EXPECT_EQ(moved->AddChild(ShapeOf(New<XSimpleShader>().Get(), Triangle(0).Get(), "body").Get()), S_OK);
    ZefPtr<XGroup> locator = New<XGroup>();
    locator->m_Name = "locator1";
    ZefPtr<XMatrix> up = New<XMatrix>();
    up->m_Matrix.SetTranslation(0, 3, 0);
    locator->SetCore(up.Get());
    EXPECT_EQ(root->AddChild(moved.Get()), S_OK);
    EXPECT_EQ(root->AddChild(locator.Get()), S_OK);
    // No clips are passed, so nothing animates the nodes and their transforms can be baked.
    Save("static.zef", MeshGraphSet(root.Get()).Get());
    XMeshDescriptor* mesh = Register("Static", "static.zef", 0);
    ASSERT_EQ(Grm->LoadSection(kSection), S_OK);
    auto* loaded = static_cast<XGroup*>(mesh->GetGeometryGraph());
    ASSERT_EQ(loaded->GetChildCount(), 2u);
    XShape* body = ShapeNamed(loaded, "body");
    ASSERT_NE(body, nullptr);
    // The shape now hangs directly under the root. It comes after the locator although its group
    // was added first, so child order is not kept by the flattening.
    EXPECT_EQ(loaded->GetChild(1), static_cast<XNode*>(body)) << "the moved group was baked and dissolved";
    const auto* coords = static_cast<XCoord3fSet*>(static_cast<XGeoSet*>(body->m_Geometry)->m_CoordSet);
    // The second vertex, (1, 0, 0) in the triangle, carries the group's shift of (0, 0, 2) in its
    // own coordinates, giving (1, 0, 2).
    EXPECT_EQ(coords->m_Coord[1], (XVector3{1, 0, 2}));
    auto* kept = static_cast<XGroup*>(XSearchAction::FindNode(loaded, "locator1"));
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->GetCore(), nullptr);
    // The kept node still has its matrix: had the translation been baked away, whatever is
    // attached there would sit at the wrong place.
    EXPECT_EQ(static_cast<XMatrix*>(kept->GetCore())->m_Matrix.T, (XVector3{0, 3, 0}));
}

} // namespace
