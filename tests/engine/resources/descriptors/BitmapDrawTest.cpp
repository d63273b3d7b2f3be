// Bitmaps and sprite sets as Mesa draws them through the graphical resource manager: a picture
// of four coloured frames that Pillow writes, shown by bitmap instances (one hidden, one
// released) and by a sprite-set instance's own sprites, read back and compared with a reference
// that Pillow draws.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/engine/resources/image/TgaTestSupport.h"
#include "tests/support/ImageTestSupport.h"
#include "tests/support/RequireTool.h"

#include "engine/render/resources/XResourceManager.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/instances/XSpriteSetInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/scene/data/shaders/XTexFont.h"

#include <fstream>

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
    XGraphicalInstanceCore* Create(const char* name, SceneBinIndex bin = kDefaultSceneBin)
    {
        ZefPtr<XGraphicalInstanceCore> instance;
        EXPECT_EQ(Grm->CreateInstance(name, instance.Put(), bin, false), S_OK) << name;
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

// A 16 x 16 picture of one colour (blue, green, red, alpha per texel, as the file keeps them).
void WriteSolidTga(const std::string& path, uint8_t b, uint8_t g, uint8_t r, uint8_t a)
{
    tgatest::TgaHeader h;
    h.Width = 16;
    h.Height = 16;
    h.Depth = 32;
    tgatest::Bytes body;
    for (int i = 0; i < 16 * 16; ++i)
        body.insert(body.end(), {b, g, r, a});
    const tgatest::Bytes file = tgatest::TgaFile(h, body);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// The menus' depth reset as the game builds it: a depth-only bitmap of a half see-through
// picture, in a scene bin of its own made after loading, between a near red backdrop and a
// farther green band. Where the quad lies the band shows, elsewhere the red hides it, and the
// quad's own colour is nowhere.
TEST_F(BitmapDraw, ADepthOnlyBitmapResetsTheDepthAndLeavesThePicture)
{
    WriteSolidTga((Folder.Path() / "red.tga").string(), 0, 0, 255, 255);
    WriteSolidTga((Folder.Path() / "green.tga").string(), 0, 255, 0, 255);
    WriteSolidTga((Folder.Path() / "veil.tga").string(), 255, 255, 255, 128);
    const uint16_t drawn = kBitmapFrameCounts | kBitmapDepthWrites | kBitmapDepthTest;
    const ZefBitmapResourceRow rows[] = {
        {"Back", kSection, 0, "red.tga", 1, 1, drawn},
        {"Quad", kSection, 0, "veil.tga", 1, 1, kBitmapFrameCounts | kBitmapDepthWrites | kBitmapDepthOnly},
        {"Band", kSection, 2, "green.tga", 1, 1, drawn},
    };
    ASSERT_EQ(Grm->RegisterBitmapResources(rows, 3), S_OK);
    ASSERT_EQ(Grm->LoadSection(kSection), S_OK);
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get(), camera.Get(), camera.Get()});

    // A bitmap's scale is its half width and half height in pixels here.
    XGraphicalInstanceCore* back = Create("Back");
    ASSERT_EQ(back->SetPosition(32, 24, -10, false), S_OK);
    ASSERT_EQ(back->SetScale(32, 24, 1, false), S_OK);
    XGraphicalInstanceCore* quad = Create("Quad", 1);
    ASSERT_EQ(quad->SetPosition(16, 24, -90, false), S_OK);
    ASSERT_EQ(quad->SetScale(16, 24, 1, false), S_OK);
    XGraphicalInstanceCore* band = Create("Band");
    ASSERT_EQ(band->SetPosition(32, 36, -50, false), S_OK);
    ASSERT_EQ(band->SetScale(32, 12, 1, false), S_OK);

    // Window rows run downwards in the reference: y_down = 48 - y_up.
    ExpectFrame("depth_only_bitmap", {"background 255 0 0", "rect 0 255 0 255 0 0 32 24"});
}

// A picture replaced by another and then by the first again shows each in turn, also while the
// stages it had before are still held (as the shapes of a model wearing the picture hold them).
TEST_F(BitmapDraw, AReplacedPictureShowsEachNewPicture)
{
    WriteSolidTga((Folder.Path() / "red.tga").string(), 0, 0, 255, 255);
    WriteSolidTga((Folder.Path() / "blue.tga").string(), 255, 0, 0, 255);
    const ZefBitmapResourceRow rows[] = {{"Pic", kSection, 0, "red.tga", 1, 1, kBitmapFrameCounts}};
    ASSERT_EQ(Grm->RegisterBitmapResources(rows, 1), S_OK);
    ASSERT_EQ(Grm->LoadSection(kSection), S_OK);
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    XGraphicalInstanceCore* shown = Create("Pic");
    ASSERT_EQ(shown->SetPosition(32, 24, -10, false), S_OK);
    ASSERT_EQ(shown->SetScale(32, 24, 1, false), S_OK);
    auto* pic = static_cast<XBitmapDescriptor*>(Grm->FindResource("Pic"));
    ASSERT_NE(pic, nullptr);

    ExpectFrame("replaced_first", {"background 255 0 0"});
    const struct
    {
        const char* File;
        const char* Seen;
    } steps[] = {
        {"blue.tga", "background 0 0 255"}, {"red.tga", "background 255 0 0"}, {"blue.tga", "background 0 0 255"}};
    std::vector<ZefPtr<XTextureStage>> held;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.File);
        held.emplace_back(pic->GetFont()->m_TextureStages[0]);
        ASSERT_EQ(pic->ReplaceImage(step.File), S_OK);
        ExpectFrame(std::string("replaced_") + std::to_string(held.size()), {step.Seen});
    }
    held.clear(); // the old textures go; the one shown stays
    ExpectFrame("replaced_after_release", {"background 0 0 255"});
}

// The same sixteen frames laid out in one row (512 texels wide, as a HUD font may be), four to a
// row and in one column: each layout draws its frames as sharply as the others. Every frame is
// 32 x 16, a colour inside a black rim of 4, so that filtering only blends black into black at
// frame edges.
TEST_F(BitmapDraw, FramesOfLongPicturesDrawLikeThoseOfSquareOnes)
{
    ZEF_REQUIRE(imagetest::HasPillow(), "Pillow (python3-pil) is not installed");
    struct Layout
    {
        const char* Name;
        uint16_t Across, Down;
    };
    const Layout layouts[] = {{"Wide", 16, 1}, {"Square", 4, 4}, {"Tall", 1, 16}};
    std::vector<ZefBitmapResourceRow> rows;
    std::vector<std::string> files;
    files.reserve(std::size(layouts)); // the rows point into these names
    for (const Layout& layout : layouts) {
        files.push_back(std::string(layout.Name) + ".tga");
        const std::string picture = (Folder.Path() / files.back()).string();
        // Frame i: red for bit 0, green for bit 1, blue for bit 2, each halved when bit 3 is set.
        ASSERT_TRUE(imagetest::RunCommand(
            std::string(imagetest::kPython) + " -c \"from PIL import Image; a, d = " + std::to_string(layout.Across) +
            ", " + std::to_string(layout.Down) +
            "; i = Image.new('RGB', (32 * a, 16 * d));\n"
            "for f in range(16):\n"
            " v = 128 if f & 8 else 255; x, y = f % a * 32, f // a * 16\n"
            " i.paste((v * (f & 1), v * (f >> 1 & 1), v * (f >> 2 & 1)), (x + 4, y + 4, x + 28, y + 12))\n"
            "i.save('" +
            picture + "')\""))
            << layout.Name;
        rows.push_back(
            {layout.Name, kSection, 0, files.back().c_str(), layout.Across, layout.Down, kBitmapFrameCounts});
    }
    ASSERT_EQ(Grm->RegisterBitmapResources(rows.data(), uint32_t(rows.size())), S_OK);
    ASSERT_EQ(Grm->LoadSection(kSection), S_OK);
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});

    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.Name);
        auto* bitmap = static_cast<XBitmapDescriptor*>(Grm->FindResource(layout.Name));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->GetFrameCount(), 16u);
        EXPECT_EQ(bitmap->GetSpriteWidth(), 32u);
        EXPECT_EQ(bitmap->GetSpriteHeight(), 16u);
        auto* magenta = static_cast<XBitmapInstance*>(Create(layout.Name));
        ASSERT_EQ(magenta->SetFrame(5), S_OK);
        ASSERT_EQ(magenta->SetPosition(16, 24, -5, false), S_OK);
        auto* green = static_cast<XBitmapInstance*>(Create(layout.Name));
        ASSERT_EQ(green->SetFrame(10), S_OK);
        ASSERT_EQ(green->SetPosition(48, 24, -5, false), S_OK);
        // Window rows run downwards in the reference.
        ExpectFrame(std::string("layout") + layout.Name,
                    {"background 0 0 0", "rect 255 0 255 255 4 20 28 28", "rect 0 128 0 255 36 20 60 28"});
        Instances.clear();
    }
}

} // namespace
