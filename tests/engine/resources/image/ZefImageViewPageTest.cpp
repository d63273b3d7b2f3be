// The image debug page: images found by the ids the debug servers published them under, their
// levels as HTML and BMP, and every other path refused without output.
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/support/ImageTestSupport.h"

#include "engine/resources/image/ZefImageViewPage.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/scene/data/textures/ZefWriteImageBmp.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using imagetest::Bytes;

// The fixture holds one image with two levels and gives the page a callback to find it, so in
// these tests the page reaches an image through Find alone. Answer runs the page on a fresh memory
// stream and returns the status and the written bytes together.
class ImageViewPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Four bytes a texel over 4 x 2 texels make the 32 bytes; the last argument asks for two
        // levels, 4x2 and 2x1, which the HTML test lists.
        m_Image = imagetest::MakeImage(kImageFormat_A8R8G8B8, 4, 2, Bytes(32, 200), 2);
        // The fixture's address comes back as user in Find. TearDown has to clear the pair, or the
        // page would keep a pointer to a destroyed fixture.
        ZefSetImageViewLookup(&Find, this);
    }
    void TearDown() override { ZefSetImageViewLookup(nullptr, nullptr); }

    static XImage* Find(const char* id, void* user)
    {
        auto* self = static_cast<ImageViewPageTest*>(user);
        return std::strcmp(id, "img_7") == 0 ? self->m_Image.Get() : nullptr;
    }

    // The page's answer to path: its status and what it wrote.
    std::string Answer(const char* path, ZefResult* result)
    {
        ZefPtr<XMemoryStream> out(XMemoryStream::Create());
        *result = ZefImageViewPage(path, out.Get());
        void* buffer = nullptr;
        uint32_t capacity = 0;
        EXPECT_EQ(out->GetBuffer(&buffer, &capacity), S_OK);
        // The text's length comes from GetSize, since capacity may be larger than what was
        // written. A stream with no buffer counts as an empty answer.
        return buffer == nullptr ? std::string() : std::string(static_cast<const char*>(buffer), out->GetSize());
    }

    ZefPtr<XImage> m_Image;
};

TEST_F(ImageViewPageTest, ShowsEveryLevelWithItsAlpha)
{
    ZefResult result = E_FAIL;
    EXPECT_EQ(Answer("/img_7.html", &result),
              "<H1>Image View</H1>"
              "4x2:<BR><img src=/XImage_View/0/img_7.bmp><img src=/XImage_View/0/a/img_7.bmp border=2><BR>"
              "2x1:<BR><img src=/XImage_View/1/img_7.bmp><img src=/XImage_View/1/a/img_7.bmp border=2><BR>");
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(Answer("/index.html", &result), "<H1>RodUvozo service</H1>\r\n");
}

TEST_F(ImageViewPageTest, ServesLevelsAndAlphaAsBmp)
{
    struct Case
    {
        const char* Path;
        uint32_t Level;
        bool Alpha;
    };
    // A path without a level number means level 0, and the "a" step, after the level if there is
    // one, selects the alpha picture.
    for (const Case& c : {Case{"/img_7.bmp", 0, false}, Case{"/a/img_7.bmp", 0, true}, Case{"/1/img_7.bmp", 1, false},
                          Case{"/1/a/img_7.bmp", 1, true}}) {
        SCOPED_TRACE(c.Path);
        ZefPtr<XMemoryStream> expected(XMemoryStream::Create());
        // The expected bytes come straight from the BMP writer, so this test checks how a path is
        // turned into level and alpha, not the BMP format itself.
        ASSERT_EQ(ZefWriteImageBmp(m_Image.Get(), c.Alpha, expected.Get(), c.Level), S_OK);
        void* buffer = nullptr;
        uint32_t capacity = 0;
        EXPECT_EQ(expected->GetBuffer(&buffer, &capacity), S_OK);
        ZefResult result = E_FAIL;
        EXPECT_EQ(Answer(c.Path, &result), std::string(static_cast<const char*>(buffer), expected->GetSize()));
        EXPECT_EQ(result, S_OK);
    }
}

TEST_F(ImageViewPageTest, RefusesPathsAndIdsItDoesNotKnow)
{
    for (const char* path : {"/0x55d0c0a0.html", "/img_8.html", "/img 7.html", "/../img_7.bmp", "/img_7",
                             "/b/img_7.bmp", "/12/img_7.bmp", "/1/a/b/img_7.bmp", "img_7.html", ""}) {
        SCOPED_TRACE(path);
        // Starting from S_OK makes sure that the E_FAIL checked below was set by the page.
        ZefResult result = S_OK;
        EXPECT_EQ(Answer(path, &result), "");
        EXPECT_EQ(result, E_FAIL);
    }
    ZefResult result = E_FAIL;
    // A known id with an unknown extension succeeds with an empty answer, unlike an unknown id,
    // which fails.
    EXPECT_EQ(Answer("/img_7.txt", &result), "");
    EXPECT_EQ(result, S_OK) << "another extension answers nothing";
    ZefSetImageViewLookup(nullptr, nullptr);
    EXPECT_EQ(Answer("/img_7.html", &result), "");
    EXPECT_EQ(result, E_FAIL) << "nothing published";
}

} // namespace
