// Image levels as BMP files, checked byte by byte and by Pillow and ImageMagick.
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/support/ImageTestSupport.h"

#include "engine/runtime/base/ZefLittleEndian.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/scene/data/textures/ZefWriteImageBmp.h"

#include <gtest/gtest.h>

namespace {

using imagetest::Bytes;
using imagetest::MakeImage;

// The file ZefWriteImageBmp writes, or nothing when it fails.
Bytes WriteBmp(const XImage* image, bool alphaOnly, uint32_t level, ZefResult* result)
{
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    *result = ZefWriteImageBmp(image, alphaOnly, stream.Get(), level);
    void* buffer = nullptr;
    uint32_t capacity = 0;
    EXPECT_EQ(stream->GetBuffer(&buffer, &capacity), S_OK);
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    // The bytes are copied out, so the result does not depend on the stream, whose pointer goes
    // out of scope here. A null buffer becomes an empty vector, which the refusal test expects.
    return bytes == nullptr ? Bytes() : Bytes(bytes, bytes + stream->GetSize());
}

// The pixels Pillow reads from a file, top row first, as "R,G,B" (or grey) values.
std::string PillowPixels(const std::string& path)
{
    std::string output;
    // The script is passed between double quotes on the command line, so its own strings use
    // single quotes.
    const std::string script = "from PIL import Image\n"
                               "im = Image.open('" +
                               path +
                               "')\n"
                               "print(im.mode, im.size[0], im.size[1], list(im.getdata()))\n";
    EXPECT_TRUE(imagetest::RunCommand(std::string(imagetest::kPython) + " -c \"" + script + "\"", &output))
        << "Pillow could not read " << path;
    return output;
}

TEST(ImageBmp, ThreeByThreeRowsArePaddedToTwelveBytes)
{
    ZEF_REQUIRE(imagetest::HasPillow() && imagetest::HasImageMagick(), "Pillow or ImageMagick is not installed");
    // Stored rows bottom first: row 0 is the bottom of the picture.
    Bytes texels;
    // Texel i holds i * 20, i * 20 + 1 and i * 20 + 2, up to 162 for the last byte. No two bytes
    // are equal, so a swapped row, column or channel shows.
    for (uint8_t i = 0; i < 9; ++i)
        texels.insert(texels.end(), {uint8_t(i * 20), uint8_t(i * 20 + 1), uint8_t(i * 20 + 2)});
    ZefPtr<XImage> image = MakeImage(kImageFormat_R8G8B8, 3, 3, texels);
    ZefResult result = E_FAIL;
    const Bytes file = WriteBmp(image.Get(), false, 0, &result);
    ASSERT_EQ(result, S_OK);
    // A row is 3 * 3 = 9 bytes, rounded up to a multiple of four: 12. With the 14-byte file header
    // and the 40-byte info header that makes 54 + 36 = 90.
    ASSERT_EQ(file.size(), 54u + 3 * 12);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // Header fields are little-endian at fixed offsets: file size at 2, start of the pixels at 10,
    // bits per pixel at 28, size of the pixel data at 34.
    EXPECT_EQ(ZefLoadLe32(&file[2]), 90u);
    EXPECT_EQ(ZefLoadLe32(&file[10]), 54u);
    EXPECT_EQ(ZefLoadLe16(&file[28]), 24u);
    EXPECT_EQ(ZefLoadLe32(&file[34]), 36u);
    // First row: blue, green, red per texel, then three zero bytes.
    const Bytes firstRow(file.begin() + 54, file.begin() + 66);
    EXPECT_EQ(firstRow, (Bytes{2, 1, 0, 22, 21, 20, 42, 41, 40, 0, 0, 0}));

    imagetest::TempFolder folder;
    const std::string path = (folder.Path() / "rgb.bmp").string();
    imagetest::WriteFile(path, file);
    // Pillow lists the top row first: stored row 2, then 1, then 0.
    std::string expected = "RGB 3 3 [";
    for (int row = 2; row >= 0; --row)
        for (int x = 0; x < 3; ++x) {
            // Texel number in stored order. The last one listed is row 0, x 2, which closes the
            // list with a bracket instead of a comma.
            const int i = row * 3 + x;
            expected += "(" + std::to_string(i * 20) + ", " + std::to_string(i * 20 + 1) + ", " +
                        std::to_string(i * 20 + 2) + ")" + (row == 0 && x == 2 ? "]\n" : ", ");
        }
    EXPECT_EQ(PillowPixels(path), expected);
    // A second, independent reader. Its output is thrown away; what counts is that the command
    // succeeds.
    EXPECT_TRUE(imagetest::RunCommand(std::string(imagetest::kIdentify) + " '" + path + "' >/dev/null 2>&1"));
}

TEST(ImageBmp, AlphaAndGreyBecomeEightBitGrey)
{
    ZEF_REQUIRE(imagetest::HasPillow() && imagetest::HasImageMagick(), "Pillow or ImageMagick is not installed");
    // Alpha is the fourth byte of each texel, so this image has alphas 10 and 200, the same values
    // as the A8 image below. Both must give the same grey picture.
    ZefPtr<XImage> argb = MakeImage(kImageFormat_A8R8G8B8, 2, 1, {1, 2, 3, 10, 4, 5, 6, 200});
    ZefPtr<XImage> a8 = MakeImage(kImageFormat_A8, 2, 1, {10, 200});
    imagetest::TempFolder folder;
    for (const XImage* image : {argb.Get(), a8.Get()}) {
        ZefResult result = E_FAIL;
        const Bytes file = WriteBmp(image, true, 0, &result);
        ASSERT_EQ(result, S_OK);
        // The palette takes 256 * 4 = 1024 bytes, and the single row of two pixels is padded to 4.
        // The pixels therefore start at 54 + 1024 = 1078.
        ASSERT_EQ(file.size(), 54u + 1024 + 4);
        EXPECT_EQ(ZefLoadLe32(&file[10]), 1078u);
        EXPECT_EQ(ZefLoadLe16(&file[28]), 8u);
        EXPECT_EQ(ZefLoadLe32(&file[46]), 256u);
        // Palette entry i is blue, green, red and a zero byte, with i in the three colours, so a
        // stored alpha value shows as that grey. Entry 7 stands for the ramp.
        EXPECT_EQ(Bytes(file.begin() + 54 + 4 * 7, file.begin() + 54 + 4 * 8), (Bytes{7, 7, 7, 0})) << "grey ramp";
        const std::string path = (folder.Path() / "grey.bmp").string();
        imagetest::WriteFile(path, file);
        EXPECT_EQ(PillowPixels(path), "L 2 1 [10, 200]\n");
        EXPECT_TRUE(imagetest::RunCommand(std::string(imagetest::kIdentify) + " '" + path + "' >/dev/null 2>&1"));
    }
}

TEST(ImageBmp, SixteenBitFormatsAreWrittenAsColour)
{
    ZEF_REQUIRE(imagetest::HasPillow() && imagetest::HasImageMagick(), "Pillow or ImageMagick is not installed");
    // 0x7C1F: red 31, green 0, blue 31 in A1R5G5B5; 0xF81F: red 31, green 0, blue 31 in R5G6B5.
    ZefPtr<XImage> a1 = MakeImage(kImageFormat_A1R5G5B5, 1, 1, {0x1F, 0x7C});
    ZefPtr<XImage> r565 = MakeImage(kImageFormat_R5G6B5, 1, 1, {0x1F, 0xF8});
    imagetest::TempFolder folder;
    for (const XImage* image : {a1.Get(), r565.Get()}) {
        ZefResult result = E_FAIL;
        const Bytes file = WriteBmp(image, false, 0, &result);
        ASSERT_EQ(result, S_OK);
        const std::string path = (folder.Path() / "sixteen.bmp").string();
        imagetest::WriteFile(path, file);
        // Five bits are widened by a shift alone: 31 * 8 = 248. Copying the high bits into the low
        // ones would give 255 instead.
        EXPECT_EQ(PillowPixels(path), "RGB 1 1 [(248, 0, 248)]\n");
    }
}

TEST(ImageBmp, RefusesFormatsAndLevelsItCannotWrite)
{
    ZefResult result = S_OK;
    ZefPtr<XImage> paletted = MakeImage(kImageFormat_P8, 2, 2);
    EXPECT_TRUE(WriteBmp(paletted.Get(), false, 0, &result).empty());
    EXPECT_EQ(result, E_FAIL);
    // Two levels, 2x2 and 1x1, numbered 0 and 1, so level 2 is the first one past the end.
    ZefPtr<XImage> image = MakeImage(kImageFormat_R8G8B8, 2, 2, {}, 2);
    EXPECT_TRUE(WriteBmp(image.Get(), false, 2, &result).empty());
    EXPECT_EQ(result, E_INVALIDARG) << "the image holds two levels";
    // The last level is 1x1, never 0x0.
    const Bytes file = WriteBmp(image.Get(), false, 1, &result);
    EXPECT_EQ(result, S_OK);
    // Width is stored at offset 18 and height at 22.
    EXPECT_EQ(ZefLoadLe32(&file[18]), 1u);
    EXPECT_EQ(ZefLoadLe32(&file[22]), 1u);
}

} // namespace
