// The heightmap terrain as a picture: numpy makes an oval hill as a ".hmp", the terrain imports it
// as a level's, and its base layer is drawn on Mesa's llvmpipe by an orthographic camera in one
// flat colour. The same script rebuilds the mesh from the file, projects it with the same camera
// and fills its triangles with Pillow (heightmap_hill.py), and compare_frame.py compares the two:
// at most 0.5% of the pixels may differ by more than 40 in a channel (each frame pixel against
// the closest reference pixel around it, for edges Pillow and OpenGL rasterise differently), with
// a mean difference below 3.
#include "tests/code/brantle/land/ExplosionTestSupport.h"
#include "tests/engine/render/RenderTestSupport.h"

#include "code/brantle/land/HeightmapGraphicEntity.h"
#include "code/brantle/land/LandMessages.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/scene/data/geometry/XIndexedTriangleStripSet.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "tests/support/ImageTestSupport.h"
#include "tests/support/RequireTool.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 96;
constexpr SectionId kSection = 47;
const std::string kScript = ZEF_SOURCE_DIR "/tests/code/brantle/land/heightmap_hill.py";
const std::string kCompare = ZEF_SOURCE_DIR "/tests/engine/render/compare_frame.py";
// The camera, in the mesh's unit coordinates (sample (i, j) at (i / 99, h, j / 99)): above and in
// front of the grid, looking down at its middle, with an orthographic box that holds the hill.
constexpr float kEye[3] = {0.45f, 0.9f, 2.0f};
constexpr float kTarget[3] = {0.45f, 0.25f, 0.5f};
constexpr float kBox[4] = {-0.6f, 0.6f, -0.45f, 0.45f};
constexpr uint8_t kFlat[3] = {125, 118, 91};

class HeightmapPicture : public ExplosionFixture
{
protected:
    HeightmapPicture() : m_Name("P" + std::to_string(getpid()))
    {
        XGraphicalResourceManager* grm = ZefGetGraphicalResourceManager();
        const ZefCustomResourceRow row = HeightmapResourceRow(kSection);
        // Once per program: the manager outlives the tests.
        static const bool registered = ZefSucceeded(grm->RegisterCustomResources(&row, 1));
        EXPECT_TRUE(registered);
        m_Map = AddHeightmap();
        std::filesystem::create_directories("Maps");
    }
    ~HeightmapPicture() override
    {
        if (m_Manager) {
            m_Render->SetSceneBinSource(nullptr);
            EXPECT_EQ(m_Manager->Shutdown(), S_OK);
        }
        m_Bins.Bins.clear();
        m_Manager.Reset();
        std::filesystem::remove("Maps/" + m_Name + ".hmp");
    }
    bool Run(const std::string& arguments) const
    {
        return imagetest::RunCommand(std::string(imagetest::kPython) + " " + kScript + " " + arguments + " 2>&1");
    }
    void OpenWindow()
    {
        const ZefResult opened = OpenTestRenderWindow(kWidth, kHeight, &m_Bins, &m_Manager);
        m_Render = ZefGetRenderManager();
        ASSERT_EQ(opened, S_OK);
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

    std::string m_Name;
    HeightmapLogicEntity* m_Map = nullptr;
    TestSceneBins m_Bins;
    ZefPtr<XAppRenderManager> m_Manager;
    XOpenGLRenderManager* m_Render = nullptr;
};

TEST_F(HeightmapPicture, ANumpyHillDrawnOnLlvmpipeMatchesItsPillowReference)
{
    ZEF_REQUIRE(imagetest::HasTool(std::string(imagetest::kPython) + " -c 'import numpy, PIL'"),
                "python3 with numpy and Pillow is not installed");
    const std::string hmp = "Maps/" + m_Name + ".hmp";
    ASSERT_TRUE(Run("hill " + hmp));
    const std::string level = "Maps/" + m_Name + ".xan";
    PointerMessage message(IdOf(gMsgHeightmapImport), reinterpret_cast<uintptr_t>(level.c_str()));
    ASSERT_EQ(MessageRegistrationService::SendMessage(&message), S_OK);
    auto* drawing = static_cast<HeightmapGraphicEntity*>(GetHeightmapPresentation());
    ASSERT_NE(drawing, nullptr);
    ASSERT_NE(drawing->GetStrips(0), nullptr);
    ASSERT_GT(drawing->GetPositions()->m_Coord.GetCount(), 1000u);

    // One opaque colour for every vertex (the fade and the relighting are other tests' matter),
    // so the picture shows the mesh's shape alone.
    XColor4ubSet* colours = drawing->GetColours(0);
    const uint32_t count = colours->m_Color.GetCount();
    ZefColor4ub* c = colours->m_Color.Edit(count);
    for (uint32_t v = 0; v < count; ++v)
        c[v] = {kFlat[0], kFlat[1], kFlat[2], 255};
    ZefMarkModified(colours);

    OpenWindow();
    ZefPtr<XCamera> camera(static_cast<XCamera*>(ZefCreateInstance(XCamera::kClassGuid)));
    ASSERT_EQ(camera->SetFrustum({kBox[0], kBox[1], kBox[2], kBox[3], 0.1f, 10.0f, true}), S_OK);
    ASSERT_EQ(camera->SetPosition({kEye[0], kEye[1], kEye[2]}), S_OK);
    ASSERT_EQ(camera->SetTarget({kTarget[0], kTarget[1], kTarget[2]}), S_OK);
    ASSERT_EQ(camera->SetUp({0.0f, 1.0f, 0.0f}), S_OK);
    ASSERT_EQ(m_Manager->SetLayerCount(1), S_OK);
    ASSERT_EQ(m_Manager->SetLayerCamera(0, static_cast<ZefObjectBase*>(camera.Get())), S_OK);
    // The base layer's geometry and shader in a shape of the test's own scene bin.
    XShape* base = drawing->GetShape(0);
    ASSERT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(drawing->GetStrips(0), base->m_Shader).Get()), S_OK);

    const std::string dir = ::testing::TempDir();
    const std::string frame = dir + "heightmap_hill.ppm";
    const std::string reference = dir + "heightmap_hill.txt";
    ASSERT_TRUE(WriteFrame(frame));
    std::string arguments = "reference " + hmp + " " + std::to_string(kWidth) + " " + std::to_string(kHeight);
    for (float v : {kEye[0], kEye[1], kEye[2], kTarget[0], kTarget[1], kTarget[2], kBox[0], kBox[1], kBox[2], kBox[3]})
        arguments += " " + std::to_string(v);
    for (uint8_t v : kFlat)
        arguments += " " + std::to_string(v);
    ASSERT_TRUE(Run(arguments + " " + reference));
    std::string said;
    EXPECT_TRUE(imagetest::RunCommand(std::string(imagetest::kPython) + " " + kCompare + " " + frame + " " + reference +
                                          " --save-reference " + dir + "heightmap_hill.png 2>&1",
                                      &said))
        << said << " (frame " << frame << ")";
}

} // namespace
