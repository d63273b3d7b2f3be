// Image resampling: the filter table, identity and halving cases, clamping of overshooting
// filters, bad filter codes, tiny planes, interleaved channels, bad arguments, and agreement
// with ImageMagick's resize on a smooth image.
#include "engine/runtime/math/ZefZoomImage.h"
#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {
// Runs the resampler mostly on small synthetic pictures: a Plane owns tightly packed 8-bit pixels,
// View lends them to ZefZoomImage, and Zoom wraps one call so that a test can compare whole byte
// vectors. Tests that need another row span, a pixel step or a broken plane fill in ZefImagePlane
// by hand. The last fixture passes the same picture through an external program by way of
// temporary files and compares the two results pixel by pixel.
struct Plane
{
    uint32_t Width, Height;
    std::vector<uint8_t> Bytes;

    Plane(uint32_t width, uint32_t height, uint8_t value = 0)
        : Width(width), Height(height), Bytes(width * height, value)
    {
    }
    // Borrows the buffer, so the view is good only while this Plane lives and Bytes is not
    // reallocated.
    ZefImagePlane View() { return {Width, Height, Bytes.data(), Width, 1}; }
    uint8_t At(uint32_t x, uint32_t y) const { return Bytes[y * Width + x]; }
};

// Copies the source because View needs a non-const Plane. The status is checked with EXPECT, since
// gtest's ASSERT macros cannot be used in a function that returns a value.
Plane Zoom(uint32_t filter, const Plane& source, uint32_t width, uint32_t height)
{
    // The filler makes a pixel the resize never wrote show up as 205 instead of a plausible 0.
    Plane out(width, height, 0xCD);
    Plane in = source;
    ZefImagePlane from = in.View();
    ZefImagePlane to = out.View();
    EXPECT_EQ(ZefZoomImage(filter, &to, &from), S_OK);
    return out;
}

// A smooth picture: slow waves, no hard edges (period in pixels over 2 pi).
Plane Smooth(uint32_t width, uint32_t height, double period = 13.0)
{
    Plane p(width, height);
    // Sine times cosine stays within -1 to 1, so values run from 27.5 to 227.5 at most and the
    // cast to a byte cannot overflow.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            p.Bytes[y * width + x] = uint8_t(127.5 + 100.0 * std::sin(x / period) * std::cos(y / (period + 4)));
    return p;
}
} // namespace

TEST(ZoomFilterTest, ValuesAndSupports)
{
    struct Case
    {
        uint32_t Filter;
        double T, Expected;
    };
    // The two box rows fix a half-open interval: 0.5 is inside and -0.5 outside, so a sample
    // midway between two centres counts once. The row at 3.5 lies beyond the Lanczos support of 3
    // and must give 0.
    const Case cases[] = {
        {kZoomFilterBox, 0.5, 1.0},          {kZoomFilterBox, -0.5, 0.0},
        {kZoomFilterTriangle, 0.25, 0.75},   {kZoomFilterBell, 0.0, 0.75},
        {kZoomFilterBell, 1.0, 0.125},       {kZoomFilterBSpline, 0.0, 2.0 / 3.0},
        {kZoomFilterBSpline, 1.5, 1.0 / 48}, {kZoomFilterHermite, 0.5, 0.5},
        {kZoomFilterHermite, 1.0, 0.0},      {kZoomFilterLanczos3, 0.0, 1.0},
        {kZoomFilterLanczos3, 1.0, 0.0},     {kZoomFilterMitchell, 0.0, 8.0 / 9.0},
        {kZoomFilterMitchell, 2.0, 0.0},     {kZoomFilterMitchell, -1.0, 1.0 / 18},
        {kZoomFilterLanczos3, 3.5, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "filter " << c.Filter << " at " << c.T);
        EXPECT_NEAR(ZefZoomFilterValue(c.Filter, c.T), c.Expected, 1e-12);
    }
    EXPECT_EQ(ZefZoomFilterSupport(kZoomFilterBox), 0.5);
    EXPECT_EQ(ZefZoomFilterSupport(kZoomFilterLanczos3), 3.0);
}

TEST(ZoomImageTest, BoxFilterAtTheSameSizeIsTheIdentity)
{
    Plane source(4, 4);
    // Steps of 17 give sixteen different values from 0 to 255, so a shifted or swapped pixel
    // cannot go unnoticed.
    for (uint32_t i = 0; i < 16; ++i)
        source.Bytes[i] = uint8_t(i * 17);
    EXPECT_EQ(Zoom(kZoomFilterBox, source, 4, 4).Bytes, source.Bytes);
}

TEST(ZoomImageTest, TriangleHalvingOfAlternatingPixelsGives127)
{
    Plane source(8, 1);
    for (uint32_t x = 0; x < 8; ++x)
        source.Bytes[x] = x % 2 ? 255 : 0;
    // Halving stretches the triangle to two source pixels each side, with weights 1/4, 1/2, 1/4
    // around an even pixel: 63.75 + 0 + 63.75 = 127.5, and the fraction is dropped. Output 0 has
    // no left neighbour; mirroring pixel 1 gives the same 127, while repeating pixel 0 would give
    // 63.
    EXPECT_EQ(Zoom(kZoomFilterTriangle, source, 4, 1).Bytes, std::vector<uint8_t>(4, 127));
}

TEST(ZoomImageTest, OvershootingFiltersAreClampedNotWrapped)
{
    // A hard step enlarged: Lanczos and Mitchell ring above 255 and below 0 next to it.
    Plane step(8, 1);
    for (uint32_t x = 4; x < 8; ++x)
        step.Bytes[x] = 255;
    for (uint32_t filter : {kZoomFilterLanczos3, kZoomFilterMitchell}) {
        SCOPED_TRACE(filter);
        Plane big = Zoom(filter, step, 32, 1);
        // At four times the size, output 12 is centred on source 3 and output 16 on source 4, so
        // outputs 12 to 19 around the step are left unchecked. A value of -1 wrapped to 255 would
        // break this bound.
        for (uint32_t x = 0; x < 12; ++x)
            EXPECT_LT(big.At(x, 0), 16) << x;
        for (uint32_t x = 20; x < 32; ++x)
            EXPECT_GT(big.At(x, 0), 240) << x;
        int clampedHigh = 0, clampedLow = 0;
        for (uint8_t v : big.Bytes) {
            clampedHigh += v == 255;
            clampedLow += v == 0;
        }
        // Both extremes must really be reached: a result that stopped at 250 would pass the bounds
        // above but fail here.
        EXPECT_GT(clampedHigh, 0);
        EXPECT_GT(clampedLow, 0);
    }
}

TEST(ZoomImageTest, UnknownFilterCodeSaysSoOnceAndUsesHermite)
{
    Plane source = Smooth(20, 10);
    testing::internal::CaptureStderr();
    // 9 has to stay outside the valid filter codes. Zoom also expects S_OK, so an unknown code is
    // reported but is no error.
    Plane odd = Zoom(9, source, 13, 7);
    const std::string said = testing::internal::GetCapturedStderr();
    // Comparing the whole captured text shows that the message comes once per resize, not once per
    // pixel or pass.
    EXPECT_EQ(said, " Assert failed: x\n");
    EXPECT_EQ(odd.Bytes, Zoom(kZoomFilterHermite, source, 13, 7).Bytes);
}

TEST(ZoomImageTest, TinyPlanesAndStrongShrinksStayInside)
{
    Plane dot(1, 1, 200);
    // Looping up to the count brings a newly added filter under this test by itself.
    for (uint32_t filter = 0; filter < kZoomFilterCount; ++filter) {
        SCOPED_TRACE(filter);
        Plane big = Zoom(filter, dot, 5, 3);
        EXPECT_EQ(big.At(0, 0), Zoom(filter, dot, 5, 3).At(0, 0));
        // Only the status is checked here. Shrinking 64 pixels to 1 widens Lanczos to 3 * 64 = 192
        // source pixels each side, so positions several widths beyond the edge must still map into
        // the plane.
        Zoom(filter, Smooth(64, 2), 1, 1);
        Zoom(filter, Smooth(3, 2), 40, 1);
    }
    EXPECT_EQ(Zoom(kZoomFilterBox, dot, 5, 3).Bytes, std::vector<uint8_t>(15, 200));
}

TEST(ZoomImageTest, InterleavedChannelsAreResampledApart)
{
    // Two channels in one image: channel 0 a smooth picture, channel 1 all 77.
    Plane smooth = Smooth(24, 16);
    std::vector<uint8_t> pair(24 * 16 * 2, 77);
    for (uint32_t i = 0; i < 24 * 16; ++i)
        pair[2 * i] = smooth.Bytes[i];
    std::vector<uint8_t> out(10 * 6 * 2, 0);
    // Each channel starts one byte further on. Span is the distance between rows, 24 * 2 = 48 and
    // 10 * 2 = 20, and Step 2 skips the other channel's byte.
    for (uint32_t channel = 0; channel < 2; ++channel) {
        ZefImagePlane from = {24, 16, pair.data() + channel, 48, 2};
        ZefImagePlane to = {10, 6, out.data() + channel, 20, 2};
        ASSERT_EQ(ZefZoomImage(kZoomFilterBox, &to, &from), S_OK);
    }
    Plane expected = Zoom(kZoomFilterBox, smooth, 10, 6);
    for (uint32_t i = 0; i < 60; ++i) {
        EXPECT_EQ(out[2 * i], expected.Bytes[i]) << i;
        // A constant channel must stay constant, so any value other than 77 means channel 0 leaked
        // in.
        EXPECT_EQ(out[2 * i + 1], 77) << i;
    }
}

TEST(ZoomImageTest, BadPlanesAreRefused)
{
    Plane good(4, 4);
    ZefImagePlane ok = good.View();
    ZefImagePlane empty = {0, 4, good.Bytes.data(), 4, 1};
    ZefImagePlane noData = {4, 4, nullptr, 4, 1};
    // One past the largest side, over a buffer of only 16 bytes: the size has to be refused before
    // any pixel is touched.
    ZefImagePlane huge = {kZoomMaxSide + 1, 1, good.Bytes.data(), 4, 1};
    // The destination comes before the source in the call; these cases put faults on both sides.
    EXPECT_EQ(ZefZoomImage(kZoomFilterBox, &ok, nullptr), E_INVALIDARG);
    EXPECT_EQ(ZefZoomImage(kZoomFilterBox, nullptr, &ok), E_INVALIDARG);
    EXPECT_EQ(ZefZoomImage(kZoomFilterBox, &ok, &empty), E_INVALIDARG);
    EXPECT_EQ(ZefZoomImage(kZoomFilterBox, &noData, &ok), E_INVALIDARG);
    EXPECT_EQ(ZefZoomImage(kZoomFilterBox, &huge, &ok), E_INVALIDARG);
}

TEST(ZoomImageTest, NewPlaneIsZeroedAndGivenBack)
{
    ZefImagePlane plane = ZefNewImagePlane(7, 3);
    ASSERT_NE(plane.Data, nullptr);
    EXPECT_EQ(plane.Span, 7u);
    EXPECT_EQ(plane.Step, 1u);
    for (uint32_t i = 0; i < 21; ++i)
        EXPECT_EQ(plane.Data[i], 0);
    ZefFreeImagePlane(&plane);
    EXPECT_EQ(plane.Data, nullptr);
    // A plane with a zero side comes back without data, so there is nothing to free.
    EXPECT_EQ(ZefNewImagePlane(0, 3).Data, nullptr);
}

// ImageMagick's resize of the same smooth picture, read back as 8-bit grey.
class ImageMagickAgreementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/zefzoomXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Returns false if the command fails, the header is not the expected one or pixels are
    // missing; out is replaced once the header has passed.
    bool Resize(const Plane& source, const char* filter, uint32_t width, uint32_t height, Plane* out)
    {
        const std::string in = m_folder + "/in.pgm";
        const std::string result = m_folder + "/out.pgm";
        std::ofstream file(in, std::ios::binary);
        file << "P5\n" << source.Width << " " << source.Height << "\n255\n";
        file.write(reinterpret_cast<const char*>(source.Bytes.data()), std::streamsize(source.Bytes.size()));
        // Closing flushes the pixels to disk before the other process opens the file.
        file.close();
        // The "!" forces the exact size. Without it the aspect ratio would be kept, and 128x96
        // asked to become 90x70 would come out 68 high.
        const std::string command = "/usr/bin/convert " + in + " -filter " + filter + " -resize " +
                                    std::to_string(width) + "x" + std::to_string(height) + "! -depth 8 " + result;
        if (std::system(command.c_str()) != 0)
            return false;
        std::ifstream back(result, std::ios::binary);
        std::string magic;
        uint32_t w = 0, h = 0, maximum = 0;
        back >> magic >> w >> h >> maximum;
        // Exactly one whitespace byte separates the header from the pixels; skipping more could
        // swallow pixels whose value happens to be a whitespace code.
        back.get();
        if (magic != "P5" || w != width || h != height || maximum != 255)
            return false;
        *out = Plane(w, h);
        back.read(reinterpret_cast<char*>(out->Bytes.data()), std::streamsize(out->Bytes.size()));
        return bool(back);
    }

    std::string m_folder;
};

TEST_F(ImageMagickAgreementTest, BoxAndHermiteAgreeWithinASmallTolerance)
{
    ZEF_REQUIRE(access("/usr/bin/convert", X_OK) == 0, "ImageMagick is not installed");
    struct Case
    {
        const char* Filter;
        // Code must name the same filter as the text in Filter, since one goes to ZefZoomImage and
        // the other to the command line.
        uint32_t Code, Width, Height;
    };
    // Output pixel i is centred on source pixel i / scale, where ImageMagick centres it on
    // (i + 0.5) / scale - 0.5: half a source pixel apart when halving. Slow waves keep that
    // difference small.
    const Plane source = Smooth(128, 96, 29.0);
    // Covers exact halving, a shrink by an uneven ratio and an enlargement.
    for (const Case& c : {Case{"Box", kZoomFilterBox, 64, 48}, Case{"Hermite", kZoomFilterHermite, 64, 48},
                          Case{"Hermite", kZoomFilterHermite, 90, 70}, Case{"Hermite", kZoomFilterHermite, 200, 150}}) {
        SCOPED_TRACE(testing::Message() << c.Filter << " " << c.Width << "x" << c.Height);
        Plane theirs(1, 1);
        ASSERT_TRUE(Resize(source, c.Filter, c.Width, c.Height, &theirs));
        const Plane ours = Zoom(c.Code, source, c.Width, c.Height);
        double total = 0;
        int worst = 0;
        for (size_t i = 0; i < ours.Bytes.size(); ++i) {
            const int d = std::abs(int(ours.Bytes[i]) - int(theirs.Bytes[i]));
            total += d;
            worst = std::max(worst, d);
        }
        const double mean = total / double(ours.Bytes.size());
        RecordProperty(std::string(c.Filter) + std::to_string(c.Width), std::to_string(mean));
        // The steepest slope of the source is about 100 / 29 = 3.4 levels per pixel, so the
        // half-pixel offset when halving explains roughly 1.7 levels; the limits leave room for
        // rounding on top. A shorter period would need wider limits.
        EXPECT_LT(mean, 2.5);
        EXPECT_LE(worst, 6);
    }
}
