// Meshes drawn through the graphical resource manager on llvmpipe: the manager is the render
// manager's scene-bin source, a mesh file is registered and loaded by section, and its instances
// are placed, hidden and drawn; the frames are compared with references that Pillow draws.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/engine/resources/MeshTestSupport.h"
#include "tests/support/RequireTool.h"

#include "engine/resources/instances/XMeshInstance.h"
#include "engine/resources/instances/XMeshResource.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/io/XFileStorage.h"

#include <filesystem>
#include <unistd.h>

namespace {

class MeshDraw : public RenderFrameTest
{
protected:
    void SetUp() override
    {
        ZEF_REQUIRE(std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0,
                    "python3 with Pillow (python3-pil) is needed to draw the reference frames");
        RenderFrameTest::SetUp();
        char pattern[] = "/tmp/zef_meshdraw_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = std::string(pattern) + "/";
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        m_Storage = XFileStorage::Create(m_Folder.c_str());
        ZefPublishDefaultStorage(m_Storage.Get());
        m_Grm = ZefGetGraphicalResourceManager();
        ASSERT_NE(m_Grm, nullptr);
        ASSERT_EQ(m_Grm->SetMaxInstances(kResourceKindMesh, 4), S_OK);
        // The manager takes over the scene bins: the render manager initialises it.
        m_Render->SetSceneBinSource(m_Grm);
        ASSERT_TRUE(m_Grm->IsInitialised());
        ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
        SetLayers({camera.Get()});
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
        RenderFrameTest::TearDown();
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        ZefPublishDefaultStorage(nullptr);
        m_Storage.Reset();
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder);
    }
    XMeshInstance* Place(const char* name, float x, float y)
    {
        ZefPtr<XGraphicalInstanceCore> instance;
        EXPECT_EQ(m_Grm->CreateInstance(name, instance.Put(), kDefaultSceneBin, false), S_OK);
        EXPECT_EQ(instance->SetPosition(x, y, 0.0f, false), S_OK);
        m_Instances.push_back(instance);
        return static_cast<XMeshInstance*>(instance.Get());
    }

    XGraphicalResourceManager* m_Grm = nullptr;
    std::string m_Folder;
    ZefPtr<XFileStorage> m_Storage;
    std::vector<ZefPtr<XGraphicalInstanceCore>> m_Instances;
};

// A 16 x 16 square from the origin, in one constant colour, drawn without lighting.
ZefPtr<XGraphSet> Square(ZefColor4f colour)
{
    ZefPtr<XGroup> root = meshtest::New<XGroup>();
    ZefPtr<XSimpleShader> shader = meshtest::New<XSimpleShader>();
    ZefPtr<XTriangleSet> square =
        meshtest::Triangles({0, 0, 16, 0, 16, 16, 0, 0, 16, 16, 0, 16}, -5.0f, meshtest::kConstantColour, colour);
    EXPECT_EQ(root->AddChild(meshtest::ShapeOf(shader.Get(), square.Get(), "square").Get()), S_OK);
    return meshtest::MeshGraphSet(root.Get());
}

TEST_F(MeshDraw, InstancesOfAMeshFileDrawWhereTheyArePlaced)
{
    ASSERT_EQ(ZefSaveObject((m_Folder + "square.zef").c_str(), Square({1.0f, 0.0f, 0.0f, 1.0f}).Get()), S_OK);
    ASSERT_EQ(ZefSaveObject((m_Folder + "green.zef").c_str(), Square({0.0f, 1.0f, 0.0f, 1.0f}).Get()), S_OK);
    const ZefMeshFileResourceRow rows[] = {{"Square", 40, 0, "square.zef", 0, nullptr},
                                           {"Green", 40, 0, "green.zef", 0, nullptr}};
    ASSERT_EQ(m_Grm->RegisterMeshFileResources(rows, 2), S_OK);
    ASSERT_EQ(m_Grm->LoadSection(40), S_OK);

    Place("Square", 8, 8);
    XMeshInstance* second = Place("Square", 40, 20);
    Place("Green", 24, 28);
    // References count y down from the top of the 64 x 48 window.
    ExpectFrame("meshes", {"background 0 0 0", "rect 255 0 0 255 8 24 24 40", "rect 255 0 0 255 40 12 56 28",
                           "rect 0 255 0 255 24 4 40 20"});
    ASSERT_EQ(second->SetVisible(false), S_OK);
    ExpectFrame("meshes_hidden", {"background 0 0 0", "rect 255 0 0 255 8 24 24 40", "rect 0 255 0 255 24 4 40 20"});
}

// A mesh of the tinted and blended kind (as the Grib's shadow blobs are): each instance takes the
// colour the game gives it and is blended over what is drawn by that colour's alpha, but stays
// behind what is nearer.
TEST_F(MeshDraw, TintedBlendedInstancesFadeOverTheSceneBehindThem)
{
    ASSERT_EQ(ZefSaveObject((m_Folder + "square.zef").c_str(), Square({1.0f, 0.0f, 0.0f, 1.0f}).Get()), S_OK);
    ASSERT_EQ(ZefSaveObject((m_Folder + "blob.zef").c_str(), Square({1.0f, 1.0f, 1.0f, 1.0f}).Get()), S_OK);
    const ZefMeshFileResourceRow rows[] = {
        {"Square", 40, 0, "square.zef", 0, nullptr},
        {"Blob", 40, 0, "blob.zef", XMeshResource::kFlagInstanceColour | XMeshResource::kFlagTransparent, nullptr}};
    ASSERT_EQ(m_Grm->RegisterMeshFileResources(rows, 2), S_OK);
    ASSERT_EQ(m_Grm->LoadSection(40), S_OK);

    Place("Square", 8, 8);
    Place("Square", 40, 8);
    XMeshInstance* front = Place("Blob", 16, 16);
    ASSERT_EQ(front->SetPosition(16, 16, 1.0f, false), S_OK);
    ASSERT_EQ(front->SetConstantColor(0.0f, 0.0f, 1.0f, 0.5f), S_OK);
    XMeshInstance* behind = Place("Blob", 44, 12);
    ASSERT_EQ(behind->SetPosition(44, 12, -1.0f, false), S_OK);
    ASSERT_EQ(behind->SetConstantColor(0.0f, 0.0f, 1.0f, 0.5f), S_OK);
    // References count y down from the top of the 64 x 48 window.
    ExpectFrame("blended", {"background 0 0 0", "rect 255 0 0 255 8 24 24 40", "rect 0 0 255 128 16 16 32 32",
                            "rect 0 0 255 128 44 20 60 36", "rect 255 0 0 255 40 24 56 40"});
}

} // namespace
