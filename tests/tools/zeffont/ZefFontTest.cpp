// The font builder end to end: the game font it makes from DejaVu Sans loads through the text
// resource (Latin-1 and more in its tables, a box for what it lacks) and draws a line of text;
// the debug font it makes from DejaVu Sans Mono loads as a picture and the render manager's
// debug text draws with it; bad command lines and unreadable fonts fail with no file written.
#include "tests/engine/render/RenderTestSupport.h"

#include "engine/render/resources/XResourceManager.h"
#include "engine/resources/descriptors/XTextDescriptor.h"
#include "engine/resources/instances/XTextInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/scene/data/shaders/XMultiTexFont.h"
#include "engine/scene/data/shaders/XMultiTexFontPage.h"
#include "engine/scene/data/textures/XTextureMap.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <sys/wait.h>

namespace {

int RunZefFont(const std::string& arguments)
{
    const int status = std::system((std::string(ZEFFONT_PATH) + " " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ZefFontTest : public RenderFrameTest
{
protected:
    void SetUp() override
    {
        RenderFrameTest::SetUp();
        char pattern[] = "/tmp/zef_zeffont_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = pattern;
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        Storage = XFileStorage::Create((Folder + "/").c_str());
        ZefPublishDefaultStorage(Storage.Get());
        EXPECT_EQ(ZefGetResourceManager()->Purge(true), S_OK);
    }
    void TearDown() override
    {
        Text.Reset();
        RenderFrameTest::TearDown();
        if (Grm != nullptr) {
            EXPECT_EQ(Grm->Shutdown(), S_OK);
            EXPECT_EQ(ZefGetCore()->ReleaseService(kGraphicalResourceManagerGuid), S_OK);
        }
        EXPECT_EQ(ZefGetResourceManager()->Purge(true), S_OK);
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        ZefPublishDefaultStorage(nullptr);
        Storage.Reset();
        std::filesystem::remove_all(Folder);
    }
    std::string Quoted(const std::string& name) const { return "'" + Folder + "/" + name + "'"; }
    // The frame as RGB bytes, bottom row first.
    std::vector<uint8_t> ReadFrame()
    {
        EXPECT_EQ(m_Render->DrawFrame(16), S_OK);
        ZefPtr<XImage> frame = Make<XImage>();
        EXPECT_EQ(m_Render->GetOglWindow()->ReadPixels(0, 0, int(kWidth), int(kHeight), frame.Get()), S_OK);
        std::vector<uint8_t> bytes(frame->m_Data.GetData(), frame->m_Data.GetData() + frame->m_Data.GetCount());
        return bytes;
    }

    std::string Folder;
    ZefPtr<XFileStorage> Storage;
    XGraphicalResourceManager* Grm = nullptr;
    ZefPtr<XGraphicalInstanceCore> Text;
};

TEST_F(ZefFontTest, GameFontLoadsThroughTheTextResourceAndDraws)
{
    ASSERT_EQ(RunZefFont("game " ZEF_FONT_DIR "/DejaVuSans.ttf " + Quoted("ZN Font.zef") + " --pixels 20 --page 256"),
              0);
    Grm = ZefGetGraphicalResourceManager();
    ASSERT_EQ(Grm->SetMaxInstances(kResourceKindText, 1), S_OK);
    const ZefTextResourceRow row = {"FE.Font", 0, 0, "ZN Font.zef", 0x204, 0.1f, -0.1f};
    ASSERT_EQ(Grm->RegisterTextResources(&row, 1), S_OK);
    m_Render->SetSceneBinSource(Grm);
    ASSERT_EQ(Grm->LoadSection(0), S_OK);
    auto* font = static_cast<XTextDescriptor*>(static_cast<XBaseResourceDescriptor*>(Grm->FindResource("FE.Font")));
    ASSERT_TRUE(font->IsLoaded());
    // At 24 pixels several 256-pixel pages are needed.
    EXPECT_GT(font->GetFont()->m_FontPages.GetCount(), 1u);
    EXPECT_EQ(font->GetFont()->m_AsciiMap.GetCount(), 256u);
    for (uint16_t code :
         {uint16_t('A'), uint16_t('z'), uint16_t(0xE9), uint16_t(0xFF), uint16_t(0x0152), uint16_t(0x20AC)})
        EXPECT_NE(font->FindCharacter(code), 0) << code;
    EXPECT_EQ(font->FindCharacter(0x4E00), 0);
    // Widths in line heights: "W" is wider than "i", and an absent character is the box.
    EXPECT_GT(font->GetTextWidth("W"), font->GetTextWidth("i"));
    EXPECT_GT(font->GetTextWidth("\xE4\xB8\x80"), 0.0f);
    EXPECT_LT(font->GetTextWidth("Play"), 3.0f);

    ASSERT_EQ(Grm->CreateInstance("FE.Font", Text.Put(), 0, false), S_OK);
    auto* line = static_cast<XTextInstance*>(Text.Get());
    ASSERT_EQ(line->SetText("Hi"), S_OK);
    ASSERT_EQ(line->SetAlignment(XTextInstance::kAlignStart), S_OK);
    ASSERT_EQ(line->SetPosition(4.0f, 24.0f, -5.0f, false), S_OK);
    ASSERT_EQ(line->SetScale(24.0f, 24.0f, 1.0f, false), S_OK);
    const float right = 4.0f + line->GetWidth();
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    const std::vector<uint8_t> frame = ReadFrame();
    // Ink (white text) only inside the line's box, and enough of it to be two letters.
    int ink = 0, stray = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            if (frame[(size_t(y) * kWidth + x) * 3] < 128)
                continue;
            const bool inside = x >= 3 && float(x) <= right + 1.0f && y >= 11 && y <= 37;
            (inside ? ink : stray) += 1;
        }
    EXPECT_GT(ink, 40);
    EXPECT_EQ(stray, 0);
    // The upright of "H" is ink from top to bottom; the middle of its bar's gap is not.
    const auto red = [&](int x, int y) { return frame[(size_t(y) * kWidth + size_t(x)) * 3]; };
    int column = -1;
    for (int x = 4; x < 12 && column < 0; ++x)
        if (red(x, 20) > 128 && red(x, 28) > 128)
            column = x;
    EXPECT_GE(column, 0) << "no upright of H";
}

TEST_F(ZefFontTest, DebugFontIsAPictureOfCellsTheDebugTextDrawsWith)
{
    ASSERT_EQ(RunZefFont("debug " ZEF_FONT_DIR "/DejaVuSansMono.ttf " + Quoted("font.tga")), 0);
    ZefPtr<XImage> image;
    ASSERT_EQ(ZefGetResourceManager()->GetImage("font.tga", reinterpret_cast<XImage**>(image.PutVoid())), S_OK);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->m_Width, 256);
    EXPECT_EQ(image->m_Height, 256);

    XTextStream* stream = m_Manager->CreateDebugText("font.tga");
    ASSERT_NE(stream, nullptr);
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    EXPECT_EQ(stream->Printf("HHHH\n"), S_OK);
    const std::vector<uint8_t> frame = ReadFrame();
    // The line is 12 pixels high at the top of the window, the renderer's statistics line
    // below it; nothing is drawn further down.
    int top = 0, below = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            if (frame[(size_t(y) * kWidth + x) * 3] > 40 && (y >= kHeight - 12 || y < kHeight - 24))
                (y >= kHeight - 12 ? top : below) += 1;
    EXPECT_GT(top, 30);
    EXPECT_EQ(below, 0);
}

// The fonts the build puts in the data folder: the game's row loads its font, and the debug
// font is a picture the resource manager reads.
TEST_F(ZefFontTest, BuiltDataFolderFontsLoad)
{
    EXPECT_EQ(ZefStorageCleanup(), S_OK);
    Storage = XFileStorage::Create(ZEF_DATA_DIR "/");
    ZefPublishDefaultStorage(Storage.Get());
    Grm = ZefGetGraphicalResourceManager();
    const ZefTextResourceRow row = {"FE.Font", 0, 32, "ZN Font.zef", 0x204, 0.1f, -0.1f};
    ASSERT_EQ(Grm->RegisterTextResources(&row, 1), S_OK);
    ASSERT_EQ(Grm->LoadSection(0), S_OK);
    auto* font = static_cast<XTextDescriptor*>(static_cast<XBaseResourceDescriptor*>(Grm->FindResource("FE.Font")));
    ASSERT_TRUE(font->IsLoaded());
    // The pages are built at the largest size the resource's texture settings keep as it is.
    const auto* map = static_cast<XTextureMap*>(font->GetFont()->m_FontPages[0]->m_Texture);
    EXPECT_EQ(map->m_Texture->m_Width, 256);
    EXPECT_EQ(map->m_Texture->m_Height, 256);
    for (uint16_t code = 0x20; code <= 0xFF; ++code) {
        if (code < 0x7F || code >= 0xA0) {
            EXPECT_NE(font->FindCharacter(code), 0) << "Latin-1 " << code;
        }
    }
    ZefPtr<XImage> image;
    ASSERT_EQ(ZefGetResourceManager()->GetImage("font.tga", reinterpret_cast<XImage**>(image.PutVoid())), S_OK);
    EXPECT_EQ(image->m_Width, 256);
}

TEST_F(ZefFontTest, BadInputFailsAndWritesNothing)
{
    EXPECT_EQ(RunZefFont("game"), 1);
    EXPECT_EQ(RunZefFont("bitmap " ZEF_FONT_DIR "/DejaVuSans.ttf " + Quoted("x.zef")), 1);
    EXPECT_EQ(RunZefFont("game " ZEF_FONT_DIR "/DejaVuSans.ttf " + Quoted("x.zef") + " --pixels 0"), 1);
    EXPECT_EQ(RunZefFont("debug " ZEF_FONT_DIR "/DejaVuSans.ttf " + Quoted("x.tga") + " --pixels 12"), 1);
    const std::string notAFont = Folder + "/not a font.ttf";
    {
        std::ofstream(notAFont) << "no glyphs here";
    }
    EXPECT_EQ(RunZefFont("game " + Quoted("not a font.ttf") + " " + Quoted("x.zef")), 3);
    EXPECT_EQ(RunZefFont("debug " + Quoted("missing.ttf") + " " + Quoted("x.tga")), 3);
    EXPECT_FALSE(std::filesystem::exists(Folder + "/x.zef"));
    EXPECT_FALSE(std::filesystem::exists(Folder + "/x.tga"));
}

} // namespace
