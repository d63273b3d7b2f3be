// The median-cut palette: placement of opaque and clear entries, precision halving, nearest-colour
// lookups, and picture quality against Pillow's median cut on the same picture.
#include "tests/support/ErrorReportCapture.h"
#include "tests/support/ImageTestSupport.h"

#include "engine/resources/image/ZefQuantizer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using imagetest::Bytes;

// Room for 256 entries of four bytes. The 0xEE filling differs from both the 0 and the 255 the
// tests look for, so an entry that Quantise leaves unwritten shows up.
Bytes Palette()
{
    return Bytes(256 * 4, 0xEE);
}

// Copies the four bytes of entry i; i has to be below 256, as nothing checks it.
Bytes Entry(const Bytes& palette, uint32_t i)
{
    return Bytes(palette.begin() + i * 4, palette.begin() + i * 4 + 4);
}

TEST(Quantizer, ThreeColoursSitOpaqueAtTheTopOverZeroEntries)
{
    // Four pixels but three colours: the first one comes twice, which gives its box the most
    // pixels.
    const Bytes pixels = {10, 20, 30, 10, 20, 30, 200, 0, 0, 0, 0, 255}; // RGB
    Bytes palette = Palette();
    ZefQuantizer quantizer;
    // The arguments are 24 bits a pixel, 4 pixels and 256 entries; the false lets the palette come
    // out blue first.
    ASSERT_TRUE(quantizer.Quantise(pixels.data(), 24, 4, 256, palette.data(), false));
    EXPECT_EQ(quantizer.GetLevel(), 255u);
    // Three colours fill entries 253 to 255, so the 256 - 3 = 253 entries below them have to be
    // zero, not 0xEE.
    for (uint32_t i = 0; i < 253; ++i)
        ASSERT_EQ(Entry(palette, i), (Bytes{0, 0, 0, 0})) << i;
    // Blue, green, red, alpha; the largest box (two pixels) first, so at the very top.
    EXPECT_EQ(Entry(palette, 255), (Bytes{30, 20, 10, 255}));
    // The two boxes of one pixel each are equally large, so their order is left open and the
    // entries are sorted before comparing.
    std::vector<Bytes> rest = {Entry(palette, 253), Entry(palette, 254)};
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<Bytes>{{0, 0, 200, 255}, {255, 0, 0, 255}}));

    EXPECT_EQ(quantizer.NearestIndex(10, 20, 30, 255), 255);
    // This colour is off by 2, 2 and 3, a squared distance of 4 + 4 + 9 = 17, far nearer to entry
    // 255 than to any other.
    EXPECT_EQ(quantizer.NearestIndex(12, 22, 33, 255), 255);
    // Entries 0 to 252 all match clear black exactly, so the answer shows which of several equal
    // entries wins.
    EXPECT_EQ(quantizer.NearestIndex(0, 0, 0, 0), 0) << "ties go to the lowest entry";
}

TEST(Quantizer, KeepOrderLeavesTheBytesAndAlphaComesThrough)
{
    const Bytes pixels = {1, 2, 3, 128, 1, 2, 3, 128}; // RGBA
    Bytes palette = Palette();
    ZefQuantizer quantizer;
    // With 32 bits a pixel the alpha is read from the picture, and the true keeps the byte order,
    // so red stays first in the entry.
    ASSERT_TRUE(quantizer.Quantise(pixels.data(), 32, 2, 4, palette.data(), true));
    // Not opaque: the lowest slot.
    EXPECT_EQ(Entry(palette, 0), (Bytes{1, 2, 3, 128}));
    EXPECT_EQ(Entry(palette, 3), (Bytes{0, 0, 0, 0}));
}

TEST(Quantizer, TooManyColoursHalveThePrecisionOnce)
{
    Bytes pixels;
    // The first two bytes hold the low 16 bits of i, and 40000 is below 65536, so no two pixels
    // share a colour. For i = 300 the pixel is 44, 1, 52 (2100 - 8 * 256).
    for (uint32_t i = 0; i < 40000; ++i)
        pixels.insert(pixels.end(), {uint8_t(i), uint8_t(i >> 8), uint8_t(i * 7)});
    Bytes palette = Palette();
    ZefQuantizer quantizer;
    ASSERT_TRUE(quantizer.Quantise(pixels.data(), 24, 40000, 256, palette.data(), false));
    // One halving takes the top channel value from 255 to 127; a second would give 63.
    EXPECT_EQ(quantizer.GetLevel(), 127u);
    // Scaled back by (v * 255 + 63) / 127: every alpha is 255 again and every entry is opaque.
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(palette[i * 4 + 3], 255) << i;
}

TEST(Quantizer, BadArgumentsChangeNothingAndLookupsWithoutPaletteAreReported)
{
    const Bytes pixels(12, 7);
    Bytes palette = Palette();
    ZefQuantizer quantizer;
    // A depth of 16 bits is refused, and the palette has to keep its 0xEE filling.
    EXPECT_FALSE(quantizer.Quantise(pixels.data(), 16, 4, 256, palette.data(), false));
    EXPECT_EQ(palette, Palette());
    ErrorReportCapture errors;
    // The refused call above left no palette, so the lookup falls back to index 0 and reports
    // once.
    EXPECT_EQ(quantizer.NearestIndex(1, 2, 3, 4), 0);
    EXPECT_EQ(errors.Occurrences("A Palette has not been created for this image"), 1);
}

// Peak signal-to-noise ratio in dB, from the mean squared difference of the bytes. If every byte
// is off by 10, the mean is 100 and the result 10 * log10(65025 / 100), about 28.1 dB. Equal
// pictures divide by zero and give infinity; b has to be at least as long as a.
double Psnr(const Bytes& a, const Bytes& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

TEST(Quantizer, MedianCutQualityIsCloseToPillows)
{
    ZEF_REQUIRE(imagetest::HasPillow(), "Pillow is not installed");
    const uint32_t width = 96, height = 96;
    Bytes pixels;
    // Red grows across, green grows down and blue swings between 8 and 248, so no channel wraps
    // around.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            pixels.insert(pixels.end(), {uint8_t(x * 255 / (width - 1)), uint8_t(y * 255 / (height - 1)),
                                         uint8_t(128 + 120 * std::sin(double(x * y) / 300))});
    Bytes palette = Palette();
    ZefQuantizer quantizer;
    ASSERT_TRUE(quantizer.Quantise(pixels.data(), 24, width * height, 256, palette.data(), false));
    Bytes mapped;
    for (size_t i = 0; i < pixels.size(); i += 3) {
        // NearestIndex takes red first and returns an entry number, so it is multiplied by 4 to
        // reach the entry's bytes. The entry is stored blue first and is turned round below to
        // match the picture.
        const uint8_t* e = &palette[quantizer.NearestIndex(pixels[i], pixels[i + 1], pixels[i + 2], 255) * 4];
        mapped.insert(mapped.end(), {e[2], e[1], e[0]});
    }
    const double ours = Psnr(pixels, mapped);

    imagetest::TempFolder folder;
    const std::string path = (folder.Path() / "picture.rgb").string();
    // Pillow gets the same raw bytes, and the script computes the same ratio as Psnr, so the two
    // numbers can be compared directly.
    imagetest::WriteFile(path, pixels);
    const std::string script = "from PIL import Image\n"
                               "import math\n"
                               "data = open('" +
                               path +
                               "', 'rb').read()\n"
                               "im = Image.frombytes('RGB', (" +
                               std::to_string(width) + ", " + std::to_string(height) +
                               "), data)\n"
                               "q = im.quantize(256, method=Image.Quantize.MEDIANCUT).convert('RGB').tobytes()\n"
                               "e = sum((a - b) ** 2 for a, b in zip(data, q)) / len(data)\n"
                               "print(10 * math.log10(255 * 255 / e))\n";
    std::string output;
    // The script is passed between double quotes, so its own strings have to use single quotes.
    ASSERT_TRUE(imagetest::RunCommand(std::string(imagetest::kPython) + " -c \"" + script + "\"", &output));
    const double pillow = std::stod(output);
    // Both are plain median cuts; ours may split differently but stays within 2 dB (on this
    // picture ours gives 28.2 dB, Pillow 26.9 dB).
    EXPECT_GE(ours, pillow - 2.0) << "ours " << ours << " dB, Pillow " << pillow << " dB";
    // A fixed floor beside the relative one: if Pillow came out at 20 dB, the check above would
    // accept 18.
    EXPECT_GT(ours, 25.0) << "ours " << ours << " dB, Pillow " << pillow << " dB";
}

} // namespace
