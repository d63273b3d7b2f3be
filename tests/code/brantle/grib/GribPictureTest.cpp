// A Grib standing on a patch of ground, drawn on Mesa's llvmpipe through the render manager with
// a fixed camera and a fixed moment of its walk, and compared by ImageMagick's compare (not the
// renderer) with the committed picture pictures/grib_standing.png: at most 1% of the pixels may
// differ by more than 10% in a channel. After a deliberate change to the model or the renderer,
// rebuild the picture by running this test with ZEF_REGENERATE_PICTURES=1 (it writes the new
// frame over the committed one) and look at it before committing.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/engine/resources/MeshTestSupport.h"
#include "tests/support/ImageTestSupport.h"
#include "tests/support/RequireTool.h"

#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/XMeshResource.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/scene/graph/XDirectionalLight.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 96;
constexpr uint8_t kSection = 47;
const std::string kReference = ZEF_SOURCE_DIR "/tests/code/brantle/grib/pictures/grib_standing.png";
const char* const kCompare = "/usr/bin/compare";
constexpr float kWalkTime = 0.125f;

// The ground under the Grib: a slab 80 wide, 60 deep and 10 thick whose top is the plane y = 0,
// its top in one earth colour and its front face darker, drawn unlit.
ZefPtr<XGraphSet> GroundSlab()
{
    auto face = [](std::initializer_list<XVector3> corners, ZefColor4f colour) {
        ZefPtr<XTriangleSet> set =
            meshtest::Triangles({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0f, meshtest::kConstantColour, colour);
        const XVector3* c = corners.begin();
        ZefPtr<XCoord3fSet> coords = meshtest::New<XCoord3fSet>();
        XVector3* out = coords->m_Coord.Edit(6);
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i)
            out[i] = c[order[i]];
        set->SetCoordSet(coords.Get());
        return set;
    };
    ZefPtr<XGroup> root = meshtest::New<XGroup>();
    ZefPtr<XSimpleShader> shader = meshtest::New<XSimpleShader>();
    ZefPtr<XTriangleSet> top =
        face({{-40, 0, 30}, {40, 0, 30}, {40, 0, -30}, {-40, 0, -30}}, {0.55f, 0.42f, 0.25f, 1.0f});
    ZefPtr<XTriangleSet> front =
        face({{-40, -10, 30}, {40, -10, 30}, {40, 0, 30}, {-40, 0, 30}}, {0.35f, 0.26f, 0.15f, 1.0f});
    EXPECT_EQ(root->AddChild(meshtest::ShapeOf(shader.Get(), top.Get(), "top").Get()), S_OK);
    EXPECT_EQ(root->AddChild(meshtest::ShapeOf(shader.Get(), front.Get(), "front").Get()), S_OK);
    return meshtest::MeshGraphSet(root.Get());
}

class GribPicture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEF_REQUIRE(imagetest::HasTool(std::string(kCompare) + " -version"), "ImageMagick's compare is not installed");
        const ZefResult opened = OpenTestRenderWindow(kWidth, kHeight, &m_Bins, &m_Manager);
        m_Render = ZefGetRenderManager();
        ASSERT_EQ(opened, S_OK);
        char pattern[] = "/tmp/zef_gribpicture_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = std::string(pattern) + "/";
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        m_Storage = XFileStorage::Create(m_Folder.c_str());
        ZefPublishDefaultStorage(m_Storage.Get());
        m_Grm = ZefGetGraphicalResourceManager();
        ASSERT_NE(m_Grm, nullptr);
        ASSERT_EQ(m_Grm->SetMaxInstances(kResourceKindMesh, 4), S_OK);
        // The resource manager's scene bins are what the render manager draws.
        m_Render->SetSceneBinSource(m_Grm);
        ASSERT_TRUE(m_Grm->IsInitialised());
    }
    void TearDown() override
    {
        m_Instances.clear();
        if (m_Render != nullptr)
            m_Render->SetSceneBinSource(nullptr);
        if (m_Grm != nullptr) {
            EXPECT_EQ(m_Grm->Shutdown(), S_OK);
            EXPECT_EQ(ZefGetCore()->ReleaseService(kGraphicalResourceManagerGuid), S_OK);
        }
        if (m_Manager) {
            EXPECT_EQ(m_Manager->Shutdown(), S_OK);
        }
        m_Manager.Reset();
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        ZefPublishDefaultStorage(nullptr);
        m_Storage.Reset();
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder);
    }
    XMeshInstance* Place(const char* name)
    {
        ZefPtr<XGraphicalInstanceCore> instance;
        EXPECT_EQ(m_Grm->CreateInstance(name, instance.Put(), 0, false), S_OK);
        if (!instance)
            return nullptr;
        EXPECT_EQ(instance->SetPosition(0.0f, 0.0f, 0.0f, false), S_OK);
        m_Instances.push_back(instance);
        return static_cast<XMeshInstance*>(instance.Get());
    }
    // The frame as a picture file, top row first.
    bool WriteFrame(const std::string& path)
    {
        if (m_Render->DrawFrame(16) != S_OK)
            return false;
        ZefPtr<XImage> frame = Make<XImage>();
        if (m_Render->GetOglWindow()->ReadPixels(0, 0, int(kWidth), int(kHeight), frame.Get()) != S_OK)
            return false;
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        const uint8_t* data = frame->m_Data.GetData();
        for (int y = int(kHeight) - 1; y >= 0; --y)
            out.write(reinterpret_cast<const char*>(data + size_t(y) * frame->m_Width * 3u), kWidth * 3);
        return out.good();
    }

    TestSceneBins m_Bins;
    ZefPtr<XAppRenderManager> m_Manager;
    XOpenGLRenderManager* m_Render = nullptr;
    XGraphicalResourceManager* m_Grm = nullptr;
    std::string m_Folder;
    ZefPtr<XFileStorage> m_Storage;
    std::vector<ZefPtr<XGraphicalInstanceCore>> m_Instances;
};

TEST_F(GribPicture, AGribStandingOnTheGroundMatchesItsReferencePicture)
{
    ASSERT_EQ(ZefSaveObject((m_Folder + "ground.zef").c_str(), GroundSlab().Get()), S_OK);
    // The Grib drawn lit, its colours coming from its materials, by a sun the renderer gathers
    // once the camera's layer exists.
    const std::string model = (std::filesystem::path(ZEF_DATA_DIR) / "Objects" / "kqgrib.zef").string();
    const ZefMeshFileResourceRow rows[] = {{"Ground", kSection, 0, "ground.zef", 0, nullptr},
                                           {"KQ.Grib", kSection, 0, model.c_str(), XMeshResource::kFlagLit, nullptr}};
    ASSERT_EQ(m_Grm->RegisterMeshFileResources(rows, 2), S_OK);
    ASSERT_EQ(m_Grm->LoadSection(kSection), S_OK);

    // A sun from above, in front and to the left, with some ambient light so the shade is not black.
    ZefPtr<XDirectionalLight> sun = meshtest::New<XDirectionalLight>();
    sun->m_Direction = {0.4f, -0.8f, -0.45f};
    sun->m_AmbientColor = {0.35f, 0.35f, 0.35f};
    sun->m_DiffuseColor = {0.75f, 0.75f, 0.7f};
    ASSERT_NE(m_Grm->AddLight(0, "Sun", sun.Get()), nullptr);
    ASSERT_NE(Place("Ground"), nullptr);
    XMeshInstance* grib = Place("KQ.Grib");
    ASSERT_NE(grib, nullptr);
    // A fixed moment of the walk, posed directly, so the picture never depends on the time the
    // frame is drawn at.
    ASSERT_EQ(grib->SetAnimTimeAndWeight("Walk", kWalkTime, 1.0f), S_OK);
    ASSERT_EQ(grib->ApplyAnimation(), S_OK);

    ZefPtr<XCamera> camera(static_cast<XCamera*>(ZefCreateInstance(XCamera::kClassGuid)));
    ASSERT_EQ(camera->SetFrustum({-0.4f, 0.4f, -0.3f, 0.3f, 1.0f, 500.0f, false}), S_OK);
    ASSERT_EQ(camera->SetPosition({25.0f, 24.0f, 50.0f}), S_OK);
    ASSERT_EQ(camera->SetTarget({0.0f, 9.0f, 0.0f}), S_OK);
    ASSERT_EQ(camera->SetUp({0.0f, 1.0f, 0.0f}), S_OK);
    ASSERT_EQ(m_Manager->SetLayerCount(1), S_OK);
    ASSERT_EQ(m_Manager->SetLayerCamera(0, static_cast<ZefObjectBase*>(camera.Get())), S_OK);
    // Lights reach the frame through the renderer's gathered scene, rebuilt after they change.
    ASSERT_EQ(m_Render->RebuildGatherScene(), S_OK);

    // Kept in the test's temporary folder so that a failing frame can be looked at.
    const std::string frame = ::testing::TempDir() + "grib_standing.ppm";
    ASSERT_TRUE(WriteFrame(frame));
    if (const char* regenerate = std::getenv("ZEF_REGENERATE_PICTURES"); regenerate != nullptr && *regenerate == '1') {
        ASSERT_TRUE(imagetest::RunCommand(std::string(imagetest::kConvert) + " " + frame + " " + kReference));
        GTEST_SKIP() << "wrote " << kReference;
    }
    // compare prints the count of pixels beyond the fuzz on its error stream.
    std::string said;
    (void)imagetest::RunCommand(
        std::string(kCompare) + " -metric AE -fuzz 10% " + frame + " " + kReference + " null: 2>&1", &said);
    char* end = nullptr;
    const double differing = std::strtod(said.c_str(), &end);
    ASSERT_NE(end, said.c_str()) << "compare said: " << said;
    EXPECT_LE(differing, 0.01 * kWidth * kHeight) << "compare said: " << said << " (frame " << frame << ")";
}

} // namespace
