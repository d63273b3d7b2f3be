// A line of text drawn through the graphical resource manager on Mesa: a text resource loaded
// from a font file, an instance placed in scene bin 0 and drawn by the render manager, and the
// read-back frame showing each glyph's quad where the layout puts it, across two font pages.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/engine/resources/TextTestSupport.h"

#include "engine/resources/instances/XTextInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/io/XFileStorage.h"

#include <filesystem>
#include <unistd.h>

namespace {

class TextDraw : public RenderFrameTest
{
protected:
    void SetUp() override
    {
        RenderFrameTest::SetUp();
        char pattern[] = "/tmp/zef_textdraw_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = pattern;
        ASSERT_EQ(texttest::SaveFont(Folder + "/Test Font.zef", texttest::TestFont().Get()), S_OK);
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        Storage = XFileStorage::Create((Folder + "/").c_str());
        ZefPublishDefaultStorage(Storage.Get());
        Grm = ZefGetGraphicalResourceManager();
        ASSERT_NE(Grm, nullptr);
        ASSERT_EQ(Grm->SetMaxInstances(kResourceKindText, 2), S_OK);
        // The game's row: a drop shadow (black, unseen on the black frame) offset by 0.1, -0.1.
        const ZefTextResourceRow row = {"Test.Font", 0, 0, "Test Font.zef", 0x204, 0.1f, -0.1f};
        ASSERT_EQ(Grm->RegisterTextResources(&row, 1), S_OK);
        m_Render->SetSceneBinSource(Grm);
        ASSERT_TRUE(Grm->IsInitialised());
    }
    void TearDown() override
    {
        Text.Reset();
        RenderFrameTest::TearDown();
        if (Grm != nullptr) {
            EXPECT_EQ(Grm->Shutdown(), S_OK);
            EXPECT_EQ(ZefGetCore()->ReleaseService(kGraphicalResourceManagerGuid), S_OK);
        }
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        ZefPublishDefaultStorage(nullptr);
        Storage.Reset();
        std::filesystem::remove_all(Folder);
    }

    std::string Folder;
    ZefPtr<XFileStorage> Storage;
    XGraphicalResourceManager* Grm = nullptr;
    ZefPtr<XGraphicalInstanceCore> Text;
};

TEST_F(TextDraw, LineOfTextDrawsEachGlyphWhereTheLayoutPutsIt)
{
    ASSERT_EQ(Grm->CreateInstance("Test.Font", Text.Put(), 0, false), S_OK);
    auto* line = static_cast<XTextInstance*>(Text.Get());
    // "A" (0.5 heights) from page 0, U+0416 (1.5 heights) from page 1, 16 pixels high, starting
    // at x = 8 and centred on y = 24: A covers x 8-16, U+0416 x 16-40, y 16-32.
    ASSERT_EQ(line->SetText("A\xD0\x96"), S_OK);
    ASSERT_EQ(line->SetAlignment(XTextInstance::kAlignStart), S_OK);
    ASSERT_EQ(line->SetColor({255, 64, 0, 255}), S_OK);
    ASSERT_EQ(line->SetPosition(8.0f, 24.0f, -5.0f, false), S_OK);
    ASSERT_EQ(line->SetScale(16.0f, 16.0f, 1.0f, false), S_OK);
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ASSERT_EQ(m_Render->DrawFrame(16), S_OK);
    ZefPtr<XImage> frame = Make<XImage>();
    ASSERT_EQ(m_Render->GetOglWindow()->ReadPixels(0, 0, int(kWidth), int(kHeight), frame.Get()), S_OK);
    const uint8_t* pixels = frame->m_Data.GetData();
    auto at = [&](int x, int y) { return pixels + (size_t(y) * kWidth + size_t(x)) * 3; };
    auto lit = [&](int x, int y) { return at(x, y)[0] >= 240 && at(x, y)[1] >= 56 && at(x, y)[1] <= 72; };
    auto dark = [&](int x, int y) { return at(x, y)[0] + at(x, y)[1] + at(x, y)[2] == 0; };
    EXPECT_TRUE(lit(12, 24)) << "A";
    EXPECT_TRUE(lit(9, 17)) << "A's lower left";
    EXPECT_TRUE(lit(28, 24)) << "the glyph of page 1";
    EXPECT_TRUE(lit(39, 31)) << "its upper right";
    EXPECT_TRUE(dark(5, 24)) << "before the line";
    EXPECT_TRUE(dark(44, 24)) << "after the line";
    EXPECT_TRUE(dark(20, 36)) << "above the line";
    EXPECT_TRUE(dark(20, 12)) << "below the line";
}

} // namespace
