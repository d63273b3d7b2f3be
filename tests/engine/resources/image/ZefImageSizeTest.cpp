// A picture's size as a program without a display reads it, and the pre-converted twin it takes
// first: good files give their size; a broken twin (cut short, damaged, of another class, with
// levels past its data) is passed over for the TGA beside it; a broken TGA gives a failure and no
// size, never a made-up one.
#include "tests/engine/resources/image/TgaTestSupport.h"
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/support/ErrorReportCapture.h"

#include "engine/resources/image/ZefImageSize.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/scene/data/textures/XImage.h"
#include "engine/scene/data/textures/XPalette.h"
#include "engine/scene/data/textures/ZefPreconvertedImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

class ImageSizeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zef_image_size_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        m_Storage = XFileStorage::Create((m_Folder.string() + "/").c_str());
        ZefPublishDefaultStorage(m_Storage.Get());
    }
    void TearDown() override
    {
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        ZefPublishDefaultStorage(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(m_Folder / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name)
    {
        std::ifstream in(m_Folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A 5 x 4 twin of an R8G8B8 image, as the converter writes one; with texelBytes, its data cut
    // to that many bytes.
    std::string Twin(int texelBytes = -1)
    {
        ZefPtr<XImage> image(static_cast<XImage*>(XImage::CreateObject()));
        image->m_Width = 5;
        image->m_Height = 4;
        image->m_Format = kImageFormat_R8G8B8;
        EXPECT_EQ(image->AllocateMipLevels(), S_OK);
        if (texelBytes >= 0)
            EXPECT_NE(image->m_Data.Edit(uint32_t(texelBytes)), nullptr);
        EXPECT_EQ(ZefSaveObject((m_Folder / "twin.zef").string().c_str(), image.Get()), S_OK);
        return Read("twin.zef");
    }
    std::filesystem::path m_Folder;
    ZefPtr<XStorage> m_Storage;
};

std::string Text(const imagetest::Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(ImageSizeTest, BrokenPicturesGiveNoSizeAndBrokenTwinsArePassedOver)
{
    tgatest::TgaHeader header;
    header.Width = 3;
    header.Height = 2;
    const std::string tga = Text(tgatest::TgaFile(header, imagetest::Bytes(3 * 2 * 3, 7)));
    const std::string twin = Twin();
    ZefPtr<XPalette> palette(static_cast<XPalette*>(XPalette::CreateObject()));
    ASSERT_EQ(ZefSaveObject((m_Folder / "other.zef").string().c_str(), palette.Get()), S_OK);
    const std::string other = Read("other.zef");
    const std::string shortData = Twin(7);
    struct Case
    {
        const char* Name;
        std::string Tga;  // empty: no TGA
        std::string Twin; // empty: no twin
        bool Taken;       // the twin is taken
        uint32_t Width;   // 0: no size
        uint32_t Height;
    };
    const Case cases[] = {
        {"a TGA alone", tga, "", false, 3, 2},
        {"a twin wins over its TGA", tga, twin, true, 5, 4},
        {"a twin alone", "", twin, true, 5, 4},
        {"a twin cut short", tga, twin.substr(0, twin.size() / 2), false, 3, 2},
        {"a twin cut to its first byte", tga, twin.substr(0, 1), false, 3, 2},
        {"a twin of another class", tga, other, false, 3, 2},
        {"a twin whose level lies past its data", tga, shortData, false, 3, 2},
        {"a twin of garbage", tga, std::string(64, '\x5a'), false, 3, 2},
        {"a TGA cut in its header", tga.substr(0, 10), "", false, 0, 0},
        {"a TGA whose texels are cut", tga.substr(0, 20), "", false, 0, 0},
        {"an empty TGA", std::string(), "", false, 0, 0},
        {"a broken twin over a broken TGA", tga.substr(0, 5), twin.substr(0, 9), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(m_Folder / "pic.tga");
        std::filesystem::remove(m_Folder / "pic.tga.zef");
        if (!c.Tga.empty() || c.Width == 0)
            Write("pic.tga", c.Tga);
        if (!c.Twin.empty())
            Write("pic.tga.zef", c.Twin);
        ErrorReportCapture errors;
        EXPECT_EQ(bool(ZefLoadPreconvertedImage("pic.tga")), c.Taken);
        uint32_t width = 99, height = 99;
        const ZefResult result = ZefReadImageSize("pic.tga", &width, &height);
        EXPECT_EQ(ZefSucceeded(result), c.Width != 0);
        EXPECT_EQ(width, c.Width);
        EXPECT_EQ(height, c.Height);
    }
}

} // namespace
