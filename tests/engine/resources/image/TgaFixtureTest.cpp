// TGA files made by Pillow, ImageMagick and netpbm (and a few written by hand for what they
// never write) decode to the same picture as Pillow's decoding of the same files.
#include "tests/engine/resources/image/TgaTestSupport.h"

#include "engine/runtime/base/ZefLittleEndian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using imagetest::Bytes;

// Runs the Python script once to write pairs of files with the same stem into a temporary folder,
// a .tga and a .ref, then loads each .tga and compares its size and texels with the .ref. The
// assertions stop the test where later lines would index missing bytes or read an image that did
// not load.
TEST(TgaFixtures, DecodeEqualToPillow)
{
    ZEF_REQUIRE(imagetest::HasPillow(), "Pillow (python3-pil) is not installed");
    ZEF_REQUIRE(imagetest::HasImageMagick(), "ImageMagick is not installed");
    ZEF_REQUIRE(imagetest::HasTool("ppmtotga -version"), "netpbm is not installed");
    imagetest::TempFolder folder;
    const std::string script = std::string(ZEF_SOURCE_DIR) + "/tests/engine/resources/image/make_tga_fixtures.py";
    std::string output;
    ASSERT_TRUE(imagetest::RunCommand(
        std::string(imagetest::kPython) + " '" + script + "' '" + folder.Path().string() + "' 2>&1", &output))
        << output;

    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        if (entry.path().extension() == ".tga")
            files.push_back(entry.path());
    // Directory order is unspecified, so sorting makes failures come in the same order on each
    // run.
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 40u);

    std::set<uint32_t> formats;
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        // replace_extension changes the path it is called on, so it gets a copy and file still
        // names the .tga. The .ref holds width and height as little-endian 32-bit numbers, then
        // the RGBA texels.
        const Bytes reference = imagetest::ReadFile(std::filesystem::path(file).replace_extension(".ref"));
        ASSERT_GE(reference.size(), 8u);
        ZefPtr<XImage> image(static_cast<XImage*>(XImage::CreateObject()));
        ASSERT_EQ(tgatest::LoadTga(imagetest::ReadFile(file), image.Get()), S_OK);
        EXPECT_EQ(image->m_Width, ZefLoadLe32(&reference[0]));
        EXPECT_EQ(image->m_Height, ZefLoadLe32(&reference[4]));
        EXPECT_TRUE(tgatest::TopDownRgba(image.Get()) == Bytes(reference.begin() + 8, reference.end()));
        formats.insert(image->m_Format);
    }
    // Comparing whole sets fails both when no fixture reaches one of these formats and when one
    // loads as some other format.
    EXPECT_EQ(formats, (std::set<uint32_t>{kImageFormat_R8G8B8, kImageFormat_A8R8G8B8, kImageFormat_A8, kImageFormat_P8,
                                           kImageFormat_P4}));
}

} // namespace
