// The TGA reader and loader: what each kind of file becomes, and broken files refused with
// one log line and the image left as it was.
#include "tests/engine/resources/image/TgaTestSupport.h"
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/support/ErrorReportCapture.h"

#include "engine/resources/image/ZefTgaReader.h"
#include "engine/runtime/object/ZefCore.h"

#include <gtest/gtest.h>

namespace {

using imagetest::Bytes;
using imagetest::ImageBytes;
using tgatest::LoadTga;
using tgatest::TgaFile;
using tgatest::TgaHeader;

ZefPtr<XImage> NewImage()
{
    return ZefPtr<XImage>(static_cast<XImage*>(XImage::CreateObject()));
}

TEST(TgaLoader, IsCreatedByItsClassGuid)
{
    ZefPtr<ZefObjectBase> object(ZefCreateInstance(ZefMakeGuid("{1E0582C0-0E91-48B5-BAB3-BD047A9310FC}")));
    ASSERT_NE(object, nullptr);
    XImageLoader* loader = nullptr;
    // A successful QueryInterface hands out a reference of its own. The raw pointer does not give
    // it back by itself, hence the Release below.
    ASSERT_EQ(object->QueryInterface(XImageLoader::kIid, reinterpret_cast<void**>(&loader)), S_OK);
    loader->Release();
}

// The format follows the alpha values found, not the file's depth: when each alpha is 255 the
// channel is dropped, and a single 0 among them keeps all four channels. The same image object is
// loaded twice, so the second load must also replace the first format and texels.
TEST(TgaLoader, OpaqueThirtyTwoBitFileBecomesRgb)
{
    TgaHeader h;
    h.Width = 2;
    h.Depth = 32;
    ZefPtr<XImage> image = NewImage();
    ASSERT_EQ(LoadTga(TgaFile(h, {1, 2, 3, 255, 4, 5, 6, 255}), image.Get()), S_OK);
    EXPECT_EQ(image->m_Format, kImageFormat_R8G8B8);
    // The file stores blue, green, red, so 1, 2, 3, 255 becomes 3, 2, 1.
    EXPECT_EQ(ImageBytes(image.Get()), (Bytes{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(image->GetAlphaClass(), kImageAlphaOpaque);

    ASSERT_EQ(LoadTga(TgaFile(h, {1, 2, 3, 0, 4, 5, 6, 255}), image.Get()), S_OK);
    EXPECT_EQ(image->m_Format, kImageFormat_A8R8G8B8);
    EXPECT_EQ(ImageBytes(image.Get()), (Bytes{3, 2, 1, 0, 6, 5, 4, 255}));
    EXPECT_EQ(image->GetAlphaClass(), kImageAlphaBinary);
    EXPECT_EQ(image->m_MipLevels, 1);
}

// The choice between P4 and P8 goes by the highest index the texels use. The map has 17 entries in
// both loads; only the last index changes, from 15 to 16, and that moves the image from four to
// eight bits.
TEST(TgaLoader, SixteenIndicesMakeFourBitTexelsHighNibbleFirst)
{
    TgaHeader h;
    h.ColourMapType = 1;
    h.ImageType = 1;
    h.MapLength = 17;
    h.EntryBits = 24;
    h.Width = 4;
    h.Height = 2;
    h.Depth = 8;
    Bytes body;
    for (uint8_t i = 0; i < 17; ++i)
        body.insert(body.end(), {uint8_t(i), uint8_t(i + 100), uint8_t(i + 200)}); // blue, green, red
    Bytes indices;
    // Gives the odd numbers 1, 3, 5 up to 15, so each index still fits in a nibble.
    for (uint8_t i = 0; i < 8; ++i)
        indices.push_back(uint8_t(i * 2 + 1));
    Bytes withIndices = body;
    withIndices.insert(withIndices.end(), indices.begin(), indices.end());

    ZefPtr<XImage> image = NewImage();
    ASSERT_EQ(LoadTga(TgaFile(h, withIndices), image.Get()), S_OK);
    EXPECT_EQ(image->m_Format, kImageFormat_P4);
    EXPECT_EQ(image->m_Strides[0], 2u);
    // The first row 1, 3, 5, 7 packs to 0x13, 0x57 and the second, 9, 11, 13, 15, to 0x9B, 0xDF.
    // Four texels make the stride of two bytes.
    EXPECT_EQ(ImageBytes(image.Get()), (Bytes{0x13, 0x57, 0x9B, 0xDF}));
    ASSERT_NE(image->m_Palette, nullptr);
    EXPECT_EQ(image->m_Palette->m_IndexSize, 4);
    EXPECT_EQ(image->m_Palette->m_Format, kPaletteFormat_R8G8B8A8);
    // 16 entries of 4 bytes; the seventeenth entry of the file is left out because no texel can
    // point at it.
    ASSERT_EQ(image->m_Palette->m_Data.GetCount(), 64u) << "16 entries";
    // Entry 3: blue, green, red, alpha 255.
    EXPECT_EQ(Bytes(image->m_Palette->m_Data.GetData() + 12, image->m_Palette->m_Data.GetData() + 16),
              (Bytes{3, 103, 203, 255}));

    // 16 is the first index that needs a fifth bit.
    withIndices.back() = 16;
    ASSERT_EQ(LoadTga(TgaFile(h, withIndices), image.Get()), S_OK);
    EXPECT_EQ(image->m_Format, kImageFormat_P8);
    EXPECT_EQ(image->m_Palette->m_IndexSize, 8);
    // A P8 palette has its full 256 entries of 4 bytes even though the file's map holds 17.
    EXPECT_EQ(image->m_Palette->m_Data.GetCount(), 1024u);
}

TEST(TgaLoader, OddWidthFourBitRowsKeepTheirLastTexel)
{
    TgaHeader h;
    h.ColourMapType = 1;
    h.ImageType = 1;
    h.MapLength = 16;
    h.EntryBits = 32;
    h.Width = 3;
    h.Depth = 8;
    // Sixteen 4-byte entries, each byte 7, so the alpha of entry 0 checked at the end is 7 and not
    // a filled-in 255.
    Bytes body(16 * 4, 7);
    body.insert(body.end(), {1, 2, 15});
    ZefPtr<XImage> image = NewImage();
    ASSERT_EQ(LoadTga(TgaFile(h, body), image.Get()), S_OK);
    EXPECT_EQ(image->m_Format, kImageFormat_P4);
    // Three texels take two bytes: 1 and 2 make 0x12, and 15 goes to the high nibble of the second
    // byte with the unused low nibble zero.
    EXPECT_EQ(ImageBytes(image.Get()), (Bytes{0x12, 0xF0}));
    // 32-bit entries keep their alpha.
    EXPECT_EQ(image->m_Palette->m_Data[3], 7);
}

// The A8 bytes hold brightness here, so a value such as 128 must not make the image count as
// translucent.
TEST(TgaLoader, GreyBecomesOpaqueClassA8)
{
    TgaHeader h;
    h.ImageType = 3;
    h.Depth = 8;
    h.Width = 3;
    ZefPtr<XImage> image = NewImage();
    ASSERT_EQ(LoadTga(TgaFile(h, {0, 128, 255}), image.Get()), S_OK);
    EXPECT_EQ(image->m_Format, kImageFormat_A8);
    EXPECT_EQ(image->GetAlphaClass(), kImageAlphaOpaque);
    EXPECT_EQ(ImageBytes(image.Get()), (Bytes{0, 128, 255}));
}

TEST(TgaLoader, BothOriginsGiveTheSameTexels)
{
    TgaHeader h;
    h.Width = 2;
    h.Height = 2;
    // Three equal bytes per texel hide the exchange of red and blue, so the comparison depends on
    // texel order alone. The picture has 1, 2 in its bottom row and 3, 4 in its top row.
    const Bytes bottomRowFirst = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    const Bytes topRowFirst = {3, 3, 3, 4, 4, 4, 1, 1, 1, 2, 2, 2};
    ZefPtr<XImage> bottomUp = NewImage();
    ASSERT_EQ(LoadTga(TgaFile(h, bottomRowFirst), bottomUp.Get()), S_OK);
    // Descriptor bit 0x20 says that the file's first row is the top one; without it the first row
    // is the bottom one.
    h.Descriptor = 0x20;
    ZefPtr<XImage> topDown = NewImage();
    ASSERT_EQ(LoadTga(TgaFile(h, topRowFirst), topDown.Get()), S_OK);
    EXPECT_EQ(ImageBytes(bottomUp.Get()), ImageBytes(topDown.Get()));
    EXPECT_EQ(ImageBytes(bottomUp.Get())[0], 1) << "row 0 is the bottom of the picture";
    // Right to left: each row reversed.
    h.Descriptor = 0x10;
    ZefPtr<XImage> mirrored = NewImage();
    // Each row is written backwards, 2, 1 and then 4, 3, with the bottom row still first, so
    // undoing the mirror gives 1, 2, 3, 4 again.
    ASSERT_EQ(LoadTga(TgaFile(h, {2, 2, 2, 1, 1, 1, 4, 4, 4, 3, 3, 3}), mirrored.Get()), S_OK);
    EXPECT_EQ(ImageBytes(mirrored.Get()), ImageBytes(bottomUp.Get()));
}

// A packet's first byte has its top bit set for a run, and its low seven bits hold the count less
// one: 0x80 | 127 is a run of 128, and 71 starts 72 raw texels. Together they fill the 200 texels
// of a 100x2 image, so the decoder must count texels over the whole picture and not stop a packet
// at the end of a row.
TEST(TgaLoader, RunPacketContinuesIntoTheNextRow)
{
    TgaHeader h;
    h.ImageType = 11;
    h.Depth = 8;
    h.Width = 100;
    h.Height = 2;
    // 128 texels of 5 (all of row 0 and 28 of row 1), then a raw packet of 72 increasing values.
    Bytes body = {0x80 | 127, 5, 71};
    for (uint8_t i = 0; i < 72; ++i)
        body.push_back(i);
    ZefPtr<XImage> image = NewImage();
    ASSERT_EQ(LoadTga(TgaFile(h, body), image.Get()), S_OK);
    const Bytes texels = ImageBytes(image.Get());
    ASSERT_EQ(texels.size(), 200u);
    // Texel 99 ends row 0, 127 is the last of the run, 128 the first raw value and 199 the last.
    EXPECT_EQ(texels[99], 5);
    EXPECT_EQ(texels[127], 5);
    EXPECT_EQ(texels[128], 0);
    EXPECT_EQ(texels[199], 71);
}

// The map holds three entries numbered from 2, so the reader puts two zero entries in front, five
// in all, and a texel's index can be used directly. The body is nine map bytes followed by the one
// texel, 4, which is the last entry.
TEST(TgaReader, ColourMapBelowItsFirstIndexIsZero)
{
    TgaHeader h;
    h.ColourMapType = 1;
    h.ImageType = 1;
    h.FirstEntry = 2;
    h.MapLength = 3;
    h.EntryBits = 24;
    h.Depth = 8;
    ZefPtr<XMemoryStream> stream = tgatest::StreamOf(TgaFile(h, {1, 2, 3, 4, 5, 6, 7, 8, 9, 4}));
    std::unique_ptr<ZefTgaImage> tga = ZefReadTga(stream.Get(), "test", false);
    ASSERT_NE(tga, nullptr);
    EXPECT_EQ(tga->PaletteCount, 5u);
    EXPECT_EQ(tga->PaletteKind, kTgaPaletteRgb);
    EXPECT_EQ(tga->PixelKind, kTgaColourIndex);
    // Red and blue exchanged from the first index on.
    EXPECT_EQ(tga->Palette, (Bytes{0, 0, 0, 0, 0, 0, 3, 2, 1, 6, 5, 4, 9, 8, 7}));
}

// The grey image is one texel wide, so each row is one byte and the flip shows as the bytes in
// reverse order. The last argument of ZefReadTga turns the flip on. A successful read must also
// leave the last error empty.
TEST(TgaReader, FlipTurnsTheRowsOver)
{
    TgaHeader h;
    h.ImageType = 3;
    h.Depth = 8;
    h.Height = 3;
    for (bool flip : {false, true}) {
        ZefPtr<XMemoryStream> stream = tgatest::StreamOf(TgaFile(h, {1, 2, 3}));
        std::unique_ptr<ZefTgaImage> tga = ZefReadTga(stream.Get(), "test", flip);
        ASSERT_NE(tga, nullptr);
        EXPECT_EQ(tga->Texels, flip ? Bytes({3, 2, 1}) : Bytes({1, 2, 3}));
        EXPECT_STREQ(ZefGetTgaLastError(), "");
    }
}

// One row of the table below. Message needs to be just a part of the reported text. Name becomes
// part of the test's name, so it is limited to letters and digits, and the shape test also looks
// for one Name by its spelling.
struct BrokenCase
{
    const char* Name;
    Bytes File;
    const char* Message;
};

// Changes a default header inside an expression, so that each table row states only what differs.
// The parameter is a plain function pointer, which a lambda converts to only if it captures
// nothing.
TgaHeader With(void (*change)(TgaHeader&))
{
    TgaHeader h;
    change(h);
    return h;
}

// Joins two byte strings without adding a footer, unlike TgaFile. The first is taken by value, so
// the caller's copy stays unchanged.
Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class BrokenTgaTest : public ::testing::TestWithParam<BrokenCase>
{
};

TEST_P(BrokenTgaTest, IsRefusedWithOneLogLine)
{
    const BrokenCase& c = GetParam();
    // The image starts with known contents, 2x2 texels of 9, so a loader that changed size, format
    // or texels before it found the error would be caught by the last three checks.
    ZefPtr<XImage> image = imagetest::MakeImage(kImageFormat_A8, 2, 2, {9, 9, 9, 9});
    ErrorReportCapture errors;
    EXPECT_EQ(LoadTga(c.File, image.Get()), E_FAIL);
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_NE(errors.Text().find(c.Message), std::string::npos) << errors.Text();
    EXPECT_NE(errors.Text().find("\r\n"), std::string::npos);
    EXPECT_EQ(image->m_Format, kImageFormat_A8);
    EXPECT_EQ(image->m_Width, 2);
    EXPECT_EQ(ImageBytes(image.Get()), (Bytes{9, 9, 9, 9}));
}

// Reading only the size refuses each file alike, with the same reason, but for a run-length
// packet cut short: the packets are not decoded.
TEST_P(BrokenTgaTest, ShapeReadRefusesAllButBrokenTexels)
{
    const BrokenCase& c = GetParam();
    // The temporary stream lives until the end of this statement, which covers the whole read. The
    // name passed here is the one quoted in the expected messages.
    const std::unique_ptr<ZefTgaImage> shape = ZefReadTgaShape(tgatest::StreamOf(c.File).Get(), "TGA image");
    // This file's raw packet announces three texels, 9 bytes, but 3 bytes follow. The header is
    // whole, so the shape read still gives the width.
    if (std::string(c.Name) == "RunPacketCutShort") {
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->Width, 4u);
        EXPECT_TRUE(shape->Texels.empty());
        return;
    }
    EXPECT_EQ(shape, nullptr);
    EXPECT_NE(std::string(ZefGetTgaLastError()).find(c.Message), std::string::npos) << ZefGetTgaLastError();
}

const char kChannels[] = "TGA: channel sizes other than 8 bits are unimplemented";

// Each row runs through both tests above. A row should break one thing and leave the rest valid,
// so that the message proves which check refused it. OverTheSizeCap, for example, supplies the
// full 20000 * 3 = 60000 bytes, so a lack of data cannot be the reason. The needed sizes in the
// messages are width * height * bytes a texel: 2 * 1 * 3 = 6 and 200 * 200 * 3 = 120000.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenTgaTest,
    ::testing::Values(
        BrokenCase{"ShorterThanAHeader", Bytes(17, 0), "TGA: Cannot read header from \"TGA image\""},
        // Without a footer a file may be shorter than one: it is read all the same.
        BrokenCase{"ShortWithoutAFooterAndTooFewTexels", tgatest::HeaderBytes(With([](TgaHeader& h) { h.Width = 2; })),
                   "bytes of image data where 2x1 texels need at least 6"},
        BrokenCase{"SixteenBitColour", TgaFile(With([](TgaHeader& h) { h.Depth = 16; }), {0, 0}), kChannels},
        BrokenCase{"ImageTypeZero", TgaFile(With([](TgaHeader& h) { h.ImageType = 0; }), {0, 0, 0}),
                   "TGA: unrecognized image type 0"},
        BrokenCase{"ImageType33", TgaFile(With([](TgaHeader& h) { h.ImageType = 33; }), {0, 0, 0}),
                   "TGA: unrecognized image type 33"},
        BrokenCase{"ZeroWidth", TgaFile(With([](TgaHeader& h) { h.Width = 0; }), {0, 0, 0}),
                   "TGA: width, height, or bpp is zero in \"TGA image\""},
        BrokenCase{"IndexedWithoutMap", TgaFile(With([](TgaHeader& h) { h.ImageType = 1, h.Depth = 8; }), {0}),
                   "TGA: indexed image has invalid color map type 0"},
        BrokenCase{
            "EmptyMap",
            TgaFile(With([](TgaHeader& h) { h.ImageType = 1, h.Depth = 8, h.ColourMapType = 1, h.EntryBits = 24; }),
                    {0}),
            "TGA: invalid color map length 0"},
        BrokenCase{"SixteenBitMap",
                   TgaFile(With([](TgaHeader& h) {
                               // The one 2-byte entry and the texel fit in the three body bytes,
                               // which leaves the entry size as the reason for the refusal.
                               h.ImageType = 1, h.Depth = 8, h.ColourMapType = 1, h.MapLength = 1, h.EntryBits = 16;
                           }),
                           {0, 0, 0}),
                   kChannels},
        BrokenCase{"MapPastTheEnd",
                   TgaFile(With([](TgaHeader& h) {
                               // The map would take 256 * 4 = 1024 bytes, far more than the body
                               // and footer hold.
                               h.ImageType = 1, h.Depth = 8, h.ColourMapType = 1, h.MapLength = 256, h.EntryBits = 32;
                           }),
                           {1, 2, 3}),
                   "TGA: error reading colormap"},
        BrokenCase{"ColourWithMap", TgaFile(With([](TgaHeader& h) { h.ColourMapType = 1; }), {0, 0, 0}),
                   "TGA: non-indexed image has invalid color map type 1"},
        BrokenCase{"SixteenBitGrey", TgaFile(With([](TgaHeader& h) { h.ImageType = 3, h.Depth = 16; }), {0, 0}),
                   kChannels},
        BrokenCase{"OverTheSizeCap", TgaFile(With([](TgaHeader& h) { h.Width = 20000; }), Bytes(60000, 0)),
                   "over the size cap"},
        BrokenCase{"RawDataTooShort", TgaFile(With([](TgaHeader& h) { h.Width = 200, h.Height = 200; }), {1, 2, 3}),
                   "bytes of image data where 200x200 texels need at least 120000"},
        // No footer here: the packet's missing bytes are the end of the file.
        BrokenCase{"RunPacketCutShort",
                   Cat(tgatest::HeaderBytes(With([](TgaHeader& h) { h.ImageType = 10, h.Width = 4; })),
                       {0x80 | 1, 1, 2, 3, 0x02, 1, 2, 3}),
                   "TGA: error reading (ftell =="}),
    [](const auto& info) { return std::string(info.param.Name); });

// A run-length file a few megabytes long can describe a picture larger than the engine heap:
// it is refused with one line, the image as it was, instead of ending the program.
TEST(BrokenTga, PictureLargerThanTheEngineHeapIsRefused)
{
    TgaHeader h = With([](TgaHeader& t) { t.ImageType = 10, t.Depth = 32, t.Width = 8000, t.Height = 8000; });
    Bytes body;
    const Bytes run = {0x80 | 127, 10, 20, 30, 255};
    // 64,000,000 texels in runs of 128 make 500,000 packets of 5 bytes, a body of 2.5 million
    // bytes. Decoded, the picture takes 192,000,000 bytes even at three bytes a texel.
    for (uint32_t i = 0; i < 8000u * 8000u / 128u; ++i)
        body.insert(body.end(), run.begin(), run.end());
    ZefPtr<XImage> image = imagetest::MakeImage(kImageFormat_A8, 2, 2, {9, 9, 9, 9});
    ErrorReportCapture errors;
    // Lack of memory has its own result, apart from the E_FAIL of a broken file.
    EXPECT_EQ(LoadTga(TgaFile(h, body), image.Get()), E_OUTOFMEMORY);
    EXPECT_EQ(errors.Text(), "XTgaLoader: no room for a 8000x8000 image\r\n");
    EXPECT_EQ(image->m_Format, kImageFormat_A8);
    EXPECT_EQ(image->m_Width, 2);
    EXPECT_EQ(ImageBytes(image.Get()), (Bytes{9, 9, 9, 9}));
}

// A valid file cut at every length and with every byte damaged: refused or read, never a
// crash or a read outside the file.
TEST(BrokenTga, EveryCutAndDamagedByteIsSafe)
{
    // The header combines run lengths, a 32-bit map that starts at index 1, and both descriptor
    // bits for mirrored and top-first order, so damage to one small file reaches many branches of
    // the reader.
    TgaHeader h;
    h.ColourMapType = 1;
    h.ImageType = 9;
    h.FirstEntry = 1;
    h.MapLength = 3;
    h.EntryBits = 32;
    h.Width = 5;
    h.Height = 3;
    h.Depth = 8;
    h.Descriptor = 0x30;
    Bytes body(12, 0x40);
    // A run of 7 and a raw packet of 8 make exactly the 15 texels of a 5x3 image.
    body.insert(body.end(), {0x80 | 6, 1, 0x07, 1, 2, 3, 1, 2, 3, 1, 2});
    const Bytes file = TgaFile(h, body);
    ErrorReportCapture errors;
    ZefPtr<XImage> image = NewImage();
    // The file must load undamaged first; otherwise the loops below would exercise nothing but
    // early refusals.
    ASSERT_EQ(LoadTga(file, image.Get()), S_OK);
    // Length 0 is included, which gives the reader an empty stream.
    for (size_t length = 0; length < file.size(); ++length) {
        const Bytes cut(file.begin(), file.begin() + length);
        (void)LoadTga(cut, image.Get()); // refused or read: never unsafe
        (void)ZefReadTgaShape(tgatest::StreamOf(cut).Get(), "cut");
    }
    for (size_t at = 0; at < file.size(); ++at) {
        // The third value flips the top bit, which turns a run packet into a raw one and the
        // reverse, and makes sizes and counts jump.
        for (uint8_t value : {uint8_t(0), uint8_t(0xFF), uint8_t(file[at] ^ 0x80)}) {
            Bytes damaged = file;
            damaged[at] = value;
            // Refused or read, never unsafe; what loads has its size read alike.
            const bool loaded = ZefSucceeded(LoadTga(damaged, image.Get()));
            const std::unique_ptr<ZefTgaImage> shape = ZefReadTgaShape(tgatest::StreamOf(damaged).Get(), "damaged");
            // The reverse is not asked for: the shape read does not decode packets, so it may
            // accept a file that the load refuses.
            if (loaded) {
                ASSERT_NE(shape, nullptr) << at;
                EXPECT_EQ(shape->Width, image->m_Width);
                EXPECT_EQ(shape->Height, image->m_Height);
            }
        }
    }
    // Shows that at least one damaged file was really refused and reported.
    EXPECT_GT(errors.Count(), 0);
}

} // namespace
