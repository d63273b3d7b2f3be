// The airstrike's helicopter in the sky as the game draws it: the airstrike's graphic entity, set
// up as the run's spawning sets it up and added as a task, makes the helicopter and starts its
// flight; drawn on Mesa's llvmpipe through the render manager at a fixed moment of that flight,
// looked at from beside and below its "Chopper" node, and compared by ImageMagick's compare with the committed picture
// pictures/airstrike_helicopter.png: at most 1% of the pixels may differ by more than 10% in a
// channel. The helicopter must also be seen: a good part of the frame differs from the empty sky.
// After a deliberate change to the model or the renderer, rebuild the picture by running this test
// with ZEF_REGENERATE_PICTURES=1 and look at it before committing.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/engine/resources/MeshTestSupport.h"
#include "tests/support/ImageTestSupport.h"
#include "tests/support/KernelTestTasks.h"
#include "tests/support/RequireTool.h"

#include "code/brantle/weapons/graphics/BomberGraphicEntity.h"

#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/XMeshResource.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/math/XMatrix43.h"
#include "engine/scene/graph/XDirectionalLight.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 96;
constexpr uint8_t kSection = 47;
const std::string kReference = ZEF_SOURCE_DIR "/tests/code/brantle/weapons/pictures/airstrike_helicopter.png";
const char* const kCompare = "/usr/bin/compare";
constexpr float kFlightTime = 2.0f;

class BomberPicture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEF_REQUIRE(imagetest::HasTool(std::string(kCompare) + " -version"), "ImageMagick's compare is not installed");
        const ZefResult opened = OpenTestRenderWindow(kWidth, kHeight, &m_Bins, &m_Manager);
        m_Render = ZefGetRenderManager();
        ASSERT_EQ(opened, S_OK);
        char pattern[] = "/tmp/zef_bomberpicture_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = std::string(pattern) + "/";
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        m_Storage = XFileStorage::Create(m_Folder.c_str());
        ZefPublishDefaultStorage(m_Storage.Get());
        m_Grm = ZefGetGraphicalResourceManager();
        ASSERT_NE(m_Grm, nullptr);
        ASSERT_EQ(m_Grm->SetMaxInstances(kResourceKindMesh, 4), S_OK);
        m_Render->SetSceneBinSource(m_Grm);
        ASSERT_TRUE(m_Grm->IsInitialised());
    }
    void TearDown() override
    {
        if (m_Tasks) {
            m_Tasks->m_Manager->RemoveAllTasks();
            m_Tasks->m_Manager->ReleaseRemovedTasks();
        }
        m_Graphic.Reset();
        m_Tasks.reset();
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
    // The count of pixels of the two pictures that differ by more than 10% in a channel.
    static double Differing(const std::string& a, const std::string& b)
    {
        std::string said;
        (void)imagetest::RunCommand(std::string(kCompare) + " -metric AE -fuzz 10% " + a + " " + b + " null: 2>&1",
                                    &said);
        char* end = nullptr;
        const double differing = std::strtod(said.c_str(), &end);
        EXPECT_NE(end, said.c_str()) << "compare said: " << said;
        return end != said.c_str() ? differing : -1.0;
    }

    TestSceneBins m_Bins;
    ZefPtr<XAppRenderManager> m_Manager;
    XOpenGLRenderManager* m_Render = nullptr;
    XGraphicalResourceManager* m_Grm = nullptr;
    std::string m_Folder;
    ZefPtr<XFileStorage> m_Storage;
    std::unique_ptr<KernelFixtureBase> m_Tasks;
    ZefPtr<BomberGraphicEntity> m_Graphic;
};

TEST_F(BomberPicture, TheAirstrikesHelicopterIsSeenInFlightAsItsReferencePicture)
{
    const std::string model = (std::filesystem::path(ZEF_DATA_DIR) / "Objects" / "bomberhelicopter.zef").string();
    const ZefMeshFileResourceRow rows[] = {
        {"BomberHelicopter", kSection, 0, model.c_str(), XMeshResource::kFlagLit, nullptr}};
    ASSERT_EQ(m_Grm->RegisterMeshFileResources(rows, 1), S_OK);
    ASSERT_EQ(m_Grm->LoadSection(kSection), S_OK);
    ZefPtr<XDirectionalLight> sun = meshtest::New<XDirectionalLight>();
    sun->m_Direction = {0.4f, -0.8f, -0.45f};
    sun->m_AmbientColor = {0.35f, 0.35f, 0.35f};
    sun->m_DiffuseColor = {0.75f, 0.75f, 0.7f};
    ASSERT_NE(m_Grm->AddLight(0, "Sun", sun.Get()), nullptr);

    // A camera that looks at where the cockpit is once the helicopter is posed.
    ZefPtr<XCamera> camera(static_cast<XCamera*>(ZefCreateInstance(XCamera::kClassGuid)));
    ASSERT_EQ(m_Manager->SetLayerCount(1), S_OK);
    ASSERT_EQ(m_Manager->SetLayerCamera(0, static_cast<ZefObjectBase*>(camera.Get())), S_OK);
    ASSERT_EQ(camera->SetFrustum({-0.4f, 0.4f, -0.3f, 0.3f, 1.0f, 5000.0f, false}), S_OK);
    ASSERT_EQ(camera->SetPosition({0.0f, 0.0f, 100.0f}), S_OK);
    ASSERT_EQ(camera->SetTarget({0.0f, 0.0f, 0.0f}), S_OK);
    ASSERT_EQ(camera->SetUp({0.0f, 1.0f, 0.0f}), S_OK);
    ASSERT_EQ(m_Render->RebuildGatherScene(), S_OK);
    const std::string sky = ::testing::TempDir() + "airstrike_sky.ppm";
    ASSERT_TRUE(WriteFrame(sky));

    // The run hands its start point and flight direction to the helicopter before adding it.
    m_Tasks = std::make_unique<KernelFixtureBase>();
    m_Graphic =
        ZefPtr<BomberGraphicEntity>(static_cast<BomberGraphicEntity*>(BomberGraphicEntity::sClass.CreateInstance()));
    ASSERT_TRUE(m_Graphic);
    m_Graphic->SetUp({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    ASSERT_NE(m_Tasks->m_Manager->AddTask(m_Graphic.Get()), kNoTask);
    ASSERT_NE(m_Graphic->GetModel(), nullptr) << "the entity made no helicopter";
    auto* helicopter = static_cast<XMeshInstance*>(m_Graphic->GetModel());
    ASSERT_GE(m_Graphic->GetClipHandle(), 0) << "the entity started no flight";
    // A fixed moment of the flight the entity started, advanced by a fixed step, so the picture
    // never depends on the time the frame is drawn at.
    ASSERT_EQ(helicopter->Update(kFlightTime), S_OK);
    XMatrix43 cockpit;
    ASSERT_EQ(helicopter->GetNodeMatrix("Chopper", &cockpit), S_OK);
    const XVector3 at = cockpit.T;
    ASSERT_EQ(camera->SetPosition({at.x + 60.0f, at.y - 20.0f, at.z + 60.0f}), S_OK);
    ASSERT_EQ(camera->SetTarget(at), S_OK);
    ASSERT_EQ(m_Render->RebuildGatherScene(), S_OK);

    const std::string frame = ::testing::TempDir() + "airstrike_helicopter.ppm";
    ASSERT_TRUE(WriteFrame(frame));
    // Seen: well over a twentieth of the frame is not sky.
    EXPECT_GT(Differing(frame, sky), 0.05 * kWidth * kHeight)
        << "the helicopter is not in view (frame " << frame << ")";
    if (const char* regenerate = std::getenv("ZEF_REGENERATE_PICTURES"); regenerate != nullptr && *regenerate == '1') {
        ASSERT_TRUE(imagetest::RunCommand(std::string(imagetest::kConvert) + " " + frame + " " + kReference));
        GTEST_SKIP() << "wrote " << kReference;
    }
    EXPECT_LE(Differing(frame, kReference), 0.01 * kWidth * kHeight) << "frame " << frame;
}

} // namespace
