// Bitmaps and sprite sets as Mesa draws them through the graphical resource manager: a picture
// of four coloured frames that Pillow writes, shown by bitmap instances (one hidden, one
// released) and by a sprite-set instance's own sprites, read back and compared with a reference
// that Pillow draws.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/ImageTestSupport.h"
#include "tests/support/RequireTool.h"

#include "engine/render/resources/XResourceManager.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/instances/XSpriteSetInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/io/XFileStorage.h"

namespace {

constexpr SectionId kSection = 12;

class BitmapDraw : public RenderFrameTest
{
protected:
    void SetUp() override
    {
        RenderFrameTest::SetUp();
        Grm = ZefGetGraphicalResourceManager();
        ASSERT_NE(Grm, nullptr);
        ASSERT_EQ(Grm->SetMaxInstances(kResourceKindBitmap, 8), S_OK);
        ASSERT_EQ(Grm->SetMaxInstances(kResourceKindSpriteSet, 2), S_OK);
        m_Render->SetSceneBinSource(Grm);
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        Storage = XFileStorage::Create((Folder.Path().string() + "/").c_str());
        ZefPublishDefaultStorage(Storage.Get());
        EXPECT_EQ(ZefGetResourceManager()->Purge(true), S_OK);
    }
    void TearDown() override
    {
        Instances.clear();
        if (m_Render != nullptr)
            m_Render->SetSceneBinSource(nullptr);
        if (Grm != nullptr) {
            EXPECT_EQ(Grm->Shutdown(), S_OK);
            EXPECT_EQ(ZefGetCore()->ReleaseService(kGraphicalResourceManagerGuid), S_OK);
        }
        EXPECT_EQ(ZefGetResourceManager()->Purge(true), S_OK);
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        ZefPublishDefaultStorage(nullptr);
        Storage.Reset();
        RenderFrameTest::TearDown();
    }
    XGraphicalInstanceCore* Create(const char* name)
    {
        ZefPtr<XGraphicalInstanceCore> instance;
        EXPECT_EQ(Grm->CreateInstance(name, instance.Put(), kDefaultSceneBin, false), S_OK) << name;
        Instances.push_back(instance);
        return instance.Get();
    }

    XGraphicalResourceManager* Grm = nullptr;
    imagetest::TempFolder Folder;
    ZefPtr<XFileStorage> Storage;
    std::vector<ZefPtr<XGraphicalInstanceCore>> Instances;
};

TEST_F(BitmapDraw, FramesOfAPictureDrawAsSprites)
{
    ZEF_REQUIRE(imagetest::HasPillow(), "Pillow (python3-pil) is not installed");
    // 16 x 16 in four 8 x 8 frames as a person sees the picture: red, blue on top; green,
    // yellow below. Drawn one texel to a pixel, so filtering keeps every colour.
    const std::string picture = (Folder.Path() / "frames.tga").string();
    ASSERT_TRUE(imagetest::RunCommand(std::string(imagetest::kPython) +
                                      " -c \"from PIL import Image; i = Image.new('RGB', (16, 16)); "
                                      "i.paste((255, 0, 0), (0, 0, 8, 8)); i.paste((0, 0, 255), (8, 0, 16, 8)); "
                                      "i.paste((0, 255, 0), (0, 8, 8, 16)); i.paste((255, 255, 0), (8, 8, 16, 16)); "
                                      "i.save('" +
                                      picture + "')\""));
    const ZefBitmapResourceRow rows[] = {
        {"Tiles", kSection, 0, "frames.tga", 2, 2, kBitmapFrameCounts},
        {"Marks", kSection, 0, "frames.tga", 8, 8, kBitmapSpriteSet},
    };
    ASSERT_EQ(Grm->RegisterBitmapResources(rows, 2), S_OK);
    ASSERT_EQ(Grm->LoadSection(kSection), S_OK);
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});

    auto* red = static_cast<XBitmapInstance*>(Create("Tiles"));
    ASSERT_EQ(red->SetPosition(8, 40, -5, false), S_OK);
    auto* yellow = static_cast<XBitmapInstance*>(Create("Tiles"));
    ASSERT_EQ(yellow->SetFrame(3), S_OK);
    ASSERT_EQ(yellow->SetPosition(24, 40, -5, false), S_OK);
    auto* hidden = Create("Tiles");
    ASSERT_EQ(hidden->SetPosition(40, 40, -5, false), S_OK);
    ASSERT_EQ(hidden->SetVisible(false), S_OK);
    EXPECT_EQ(Create("Tiles")->SetPosition(56, 40, -5, false), S_OK);
    Instances.pop_back(); // released: its sprite goes

    auto* marks = static_cast<XSpriteSetInstance*>(Create("Marks"));
    ASSERT_EQ(marks->SetSpriteCount(2), S_OK);
    XVector3* positions = marks->GetPositions();
    positions[0] = {8, 16, -5};
    positions[1] = {24, 16, -5};
    uint8_t* frames = marks->GetFrames();
    frames[0] = 1;
    frames[1] = 2;
    ZefVec2f* sizes = marks->GetSizes();
    sizes[0] = sizes[1] = {4, 4};

    // Window rows run downwards in the reference: y_down = 48 - y_up.
    ExpectFrame("bitmaps", {"background 0 0 0", "rect 255 0 0 255 4 4 12 12", "rect 255 255 0 255 20 4 28 12",
                            "rect 0 0 255 255 4 28 12 36", "rect 0 255 0 255 20 28 28 36"});
}

} // namespace
