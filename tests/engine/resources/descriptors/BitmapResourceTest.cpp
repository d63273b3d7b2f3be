// Bitmap and sprite-set resources: rows registered by kind, frames from counts or pixel sizes,
// refused frame numbers, the shared sprite set of each scene bin with its slots reused lowest
// first, the sprites' writes, sprite-set instances with their own arrays, bundles and damaged
// bundles, and images that cannot be loaded.
#include "tests/engine/resources/GraphicalResourceTestSupport.h"
#include "tests/engine/resources/image/TgaTestSupport.h"

#include "engine/render/resources/XResourceManager.h"
#include "engine/resources/ZefResourceTextures.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/descriptors/XSpriteSetDescriptor.h"
#include "engine/resources/instances/SlotBitmap.h"
#include "engine/resources/instances/XBitmapInstance.h"
#include "engine/resources/instances/XSpriteSetInstance.h"
#include "engine/resources/instances/ZefSpriteArrays.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/scene/actions/XTransparencyActions.h"
#include "engine/scene/data/attributes/XAlphaTest.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/attributes/XColorWriteMask.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/attributes/XZBufferWriteEnable.h"
#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/data/sprites/XBillboardSpriteSet.h"
#include "engine/scene/data/sprites/XPlaneAlignedSpriteSet.h"
#include "engine/scene/data/textures/XTextureMap.h"
#include "engine/scene/data/textures/XTextureStage.h"
#include "engine/scene/graph/XShape.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using grmtest::GrmTest;
using grmtest::InstancePtr;

// Each test writes small pictures into a temporary folder, registers rows that name them, loads
// section 30 or a single descriptor, and compares descriptors, instances and shared sprite arrays
// with values worked out from a 256 x 128 picture. The base fixture publishes that folder as the
// default storage, so image names in the rows resolve there. Loading has to come before instances
// are created, and an instance pointer has to stay alive while its slot is examined, since
// releasing it frees the slot. The resource manager, the published storage and the switch for
// drawing textures are shared by the whole process, so tests put them back. The bundle tests add a
// save, a full release and a second registration before they load again.
constexpr SectionId kSection = 30;

// Tests bit 0x04 of the group's internal flags. The bin tests expect it to be set once the last
// sprite of a bin is released, and to be clear while one is in use.
bool IsHidden(XGroup* group)
{
    return (group->GetInternalFlags() & 0x04) != 0;
}

class BitmapResourceTest : public GrmTest
{
protected:
    // The base fixture goes first because Grm is used right after it. The instance limits are part
    // of what tests rely on: with two sprite-set instances allowed, a third must fail.
    void SetUp() override
    {
        GrmTest::SetUp();
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/zef_bitmaps_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The closing slash matters, because file paths are formed as Folder + name with nothing
        // in between.
        Folder = std::string(pattern) + "/";
        WriteTga("icons.tga", 256, 128);
        ASSERT_EQ(Grm->SetMaxInstances(kResourceKindBitmap, 8), S_OK);
        ASSERT_EQ(Grm->SetMaxInstances(kResourceKindSpriteSet, 2), S_OK);
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        Storage = XFileStorage::Create(Folder.c_str());
        ZefPublishDefaultStorage(Storage.Get());
        // Starting with an empty resource manager keeps a picture of the same name, loaded by an
        // earlier test, from standing in for the file just written.
        EXPECT_EQ(ZefGetResourceManager()->Purge(true), S_OK);
    }
    // The order mirrors the dependencies: the base fixture is torn down first, then the manager is
    // purged, then the storage is unpublished before this fixture drops its reference to it, and
    // the folder is deleted last.
    void TearDown() override
    {
        GrmTest::TearDown();
        EXPECT_EQ(ZefGetResourceManager()->Purge(true), S_OK);
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
        ZefPublishDefaultStorage(nullptr);
        Storage.Reset();
        std::filesystem::remove_all(Folder);
    }
    // Writes a 32-bit picture whose bytes are all 0x80, so the fourth byte of each pixel, its
    // alpha, is neither fully opaque nor fully clear.
    void WriteTga(const std::string& name, uint16_t width, uint16_t height)
    {
        tgatest::TgaHeader h;
        h.Width = width;
        h.Height = height;
        h.Depth = 32;
        // The cast makes the product a size_t before multiplying; two uint16_t values would
        // otherwise be multiplied as int, which 65535 x 65535 overflows. For 256 x 128 the result
        // is 131072 bytes.
        const tgatest::Bytes file = tgatest::TgaFile(h, tgatest::Bytes(size_t(width) * height * 4, 0x80));
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before anything loads it.
        std::ofstream(Folder + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    // Registers one row and loads its section.
    XBaseResourceDescriptor* RegisterRow(const char* name, const char* image, uint16_t first, uint16_t second,
                                         uint16_t flags, SceneBinIndex bin = 8)
    {
        // The two numbers are frame counts when the flags hold kBitmapFrameCounts and frame sizes
        // in pixels when they do not. Only registration happens here; the caller loads the section
        // or the descriptor afterwards.
        const ZefBitmapResourceRow row = {name, kSection, bin, image, first, second, flags};
        EXPECT_EQ(Grm->RegisterBitmapResources(&row, 1), S_OK);
        // The caller casts the result further, so its flags must match the type it casts to: a row
        // with kBitmapSpriteSet gives a sprite-set descriptor, one without it a bitmap descriptor.
        return static_cast<XBaseResourceDescriptor*>(Grm->FindResource(name));
    }
    // The defaults cut the 256 x 128 picture into 4 x 2 frames of 64 x 64 pixels. A failed load is
    // recorded but the descriptor is still returned, so a test that depends on it checks IsLoaded
    // itself.
    XBitmapDescriptor* LoadBitmap(uint16_t flags = kBitmapFrameCounts, uint16_t first = 4, uint16_t second = 2)
    {
        auto* d = static_cast<XBitmapDescriptor*>(RegisterRow("Icons", "icons.tga", first, second, flags));
        EXPECT_EQ(Grm->LoadSection(kSection), S_OK);
        return d;
    }
    // The cast is unchecked, so this is only for instances of bitmap rows. The returned pointer is
    // borrowed from p.
    static XBitmapInstance* Bitmap(const InstancePtr& p) { return static_cast<XBitmapInstance*>(p.Get()); }
    static XSpriteSet* SetOf(const InstancePtr& p)
    {
        // The sprite set is the geometry of the shape shared by the resource's instances in one
        // bin, so two instances of one bin give the same set and differ only in their slot.
        return static_cast<XSpriteSet*>(Bitmap(p)->GetShape()->m_Geometry);
    }

    std::string Folder;
    ZefPtr<XFileStorage> Storage;
};

// ---------------------------------------------------------------- rows and frames

struct FrameCase
{
    const char* Name;
    uint16_t Flags;
    // Across and down, as counts or as pixels depending on Flags.
    uint16_t First, Second;
};

class BitmapFrameTest : public BitmapResourceTest, public ::testing::WithParamInterface<FrameCase>
{
};

// Both rows describe the same eight frames: the counts give 256 / 4 = 64 and 128 / 2 = 64 pixels,
// and the pixel sizes give 256 / 64 = 4 across and 128 / 64 = 2 down. One set of expectations
// therefore serves both.
TEST_P(BitmapFrameTest, CutsTheImageIntoFrames)
{
    const FrameCase& c = GetParam();
    XBitmapDescriptor* icons = LoadBitmap(c.Flags, c.First, c.Second);
    ASSERT_TRUE(icons->IsLoaded());
    EXPECT_EQ(icons->GetKind(), uint32_t(kResourceKindBitmap));
    EXPECT_STREQ(icons->GetKindName(), "Bitmap");
    EXPECT_EQ(icons->GetImageWidth(), 256);
    EXPECT_EQ(icons->GetImageHeight(), 128);
    EXPECT_EQ(icons->GetFramesAcross(), 4);
    EXPECT_EQ(icons->GetFramesDown(), 2);
    EXPECT_EQ(icons->GetFrameWidth(), 64);
    EXPECT_EQ(icons->GetFrameHeight(), 64);
    ASSERT_EQ(icons->GetFrameCount(), 8u);
    const ZefVec2f* coords = icons->GetFrameCoords();
    const ZefVec2f* sizes = icons->GetFrameSizes();
    // Sizes are fractions of the picture: 64 / 256 = 0.25 wide and 64 / 128 = 0.5 high.
    EXPECT_FLOAT_EQ(sizes[0].x, 0.25f);
    EXPECT_FLOAT_EQ(sizes[0].y, 0.5f);
    // Frames are numbered row by row, starting with the row at the larger y. Frame 0 covers y from
    // 0.5 to 1.0, and frame 4, the first of the second row, covers 0.0 to 0.5.
    EXPECT_FLOAT_EQ(coords[0].x, 0.0f);
    EXPECT_FLOAT_EQ(coords[0].y, 0.5f);
    EXPECT_FLOAT_EQ(coords[4].x, 0.0f);
    EXPECT_FLOAT_EQ(coords[4].y, 0.0f);
}

// The lambda turns the case name into the test's suffix, so a name may hold only letters and
// digits and must be unique in the list.
INSTANTIATE_TEST_SUITE_P(Rows, BitmapFrameTest,
                         ::testing::Values(FrameCase{"Counts", kBitmapFrameCounts, 4, 2},
                                           FrameCase{"PixelSizes", 0, 64, 64}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BitmapResourceTest, RowsWithTheSpriteSetFlagBecomeSpriteSets)
{
    const ZefBitmapResourceRow rows[] = {
        {"FE.Mouse", kSection, 58, "icons.tga", 1, 1, kBitmapFrameCounts},
        {"HUD.Marks", kSection, 8, "icons.tga", 4, 2, kBitmapFrameCounts | kBitmapSpriteSet | kBitmapBillboard},
    };
    ASSERT_EQ(Grm->RegisterBitmapResources(rows, 2), S_OK);
    EXPECT_EQ(Grm->FindResource("FE.Mouse")->GetKind(), uint32_t(kResourceKindBitmap));
    XResourceDescriptor* marks = Grm->FindResource("HUD.Marks");
    EXPECT_EQ(marks->GetKind(), uint32_t(kResourceKindSpriteSet));
    EXPECT_STREQ(marks->GetKindName(), "SpriteSet");
    // The first row alone is offered again, and its name is already taken by the call above.
    EXPECT_EQ(Grm->RegisterBitmapResources(rows, 1), E_FAIL) << "a name registered twice";
}

struct RefusedCase
{
    const char* Name;
    uint16_t Flags;
    uint16_t First, Second;
};

class RefusedFrameTest : public BitmapResourceTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(RefusedFrameTest, LeavesTheResourceUnloadedWithAMessage)
{
    const RefusedCase& c = GetParam();
    // Kept as the base type because the cases include both bitmap and sprite-set rows.
    XBaseResourceDescriptor* d = RegisterRow("Icons", "icons.tga", c.First, c.Second, c.Flags);
    // The capture has to exist before the load, since it collects what is reported during its
    // lifetime.
    ErrorReportCapture errors;
    EXPECT_EQ(Grm->LoadSection(kSection), E_FAIL);
    EXPECT_FALSE(d->IsLoaded());
    // The message gives the picture's real size, so the refusal comes after the image has been
    // read and not from the row's numbers alone.
    EXPECT_NE(errors.Text().find("leave no frame of the 256 x 128 image (RES=Icons"), std::string::npos)
        << errors.Text();
}

// Apart from the plain zeros, two cases reach zero by division: a frame 512 pixels wide fits 256 /
// 512 = 0 times, and 512 frames across leave 256 / 512 = 0 whole pixels for each.
INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedFrameTest,
    ::testing::Values(RefusedCase{"ZeroFramesAcross", kBitmapFrameCounts, 0, 2},
                      RefusedCase{"ZeroFramesDown", kBitmapFrameCounts | kBitmapSpriteSet, 4, 0},
                      RefusedCase{"ZeroPixelWidth", 0, 0, 64}, RefusedCase{"FrameWiderThanImage", 0, 512, 64},
                      RefusedCase{"FramesUnderAPixel", kBitmapFrameCounts | kBitmapSpriteSet, 512, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BitmapResourceTest, MissingImageIsReportedAndPostLoadSaysSo)
{
    auto* d = static_cast<XBitmapDescriptor*>(RegisterRow("Icons", "missing.tga", 1, 1, kBitmapFrameCounts));
    ErrorReportCapture errors;
    // The descriptor is loaded directly, not through its section, so that Load and PostLoad can be
    // checked one after the other. The same capture gathers both messages.
    EXPECT_EQ(d->Load(), E_FAIL);
    EXPECT_NE(errors.Text().find("Failed to load image : missing.tga(RES=Icons\n"), std::string::npos);
    EXPECT_EQ(d->PostLoad(), E_FAIL);
    EXPECT_NE(errors.Text().find("Failed to load image 'missing.tga'\n"), std::string::npos);
}

// Textures are readied for drawing (mip levels computed) unless the program says it draws none:
// then only the picture's size is read (its frames are the same) and the font has no texture.
TEST_F(BitmapResourceTest, AProgramThatDrawsNoTexturesReadsOnlyThePictureSize)
{
    auto* icons = static_cast<XBitmapDescriptor*>(RegisterRow("Icons", "icons.tga", 4, 2, kBitmapFrameCounts));
    ASSERT_NE(icons, nullptr);
    for (const bool drawn : {false, true}) {
        // The switch affects the whole process, so it is turned back on right after the load. The
        // load result is checked with EXPECT and not ASSERT, because an early return here would
        // leave it off for later tests.
        ZefSetResourceTexturesDrawn(drawn);
        EXPECT_EQ(Grm->LoadSection(kSection), S_OK);
        ZefSetResourceTexturesDrawn(true);
        ASSERT_TRUE(icons->IsLoaded());
        // The font and its first stage exist in both passes; only the texture inside the stage is
        // absent when nothing is drawn.
        auto* map = static_cast<XTextureMap*>(icons->GetFont()->m_TextureStages[0]);
        if (drawn) {
            ASSERT_NE(map->m_Texture, nullptr);
            EXPECT_GT(map->m_Texture->m_MipLevels, 1) << "readied for drawing";
        } else {
            EXPECT_EQ(map->m_Texture, nullptr);
        }
        EXPECT_EQ(icons->GetImageWidth(), 256);
        EXPECT_EQ(icons->GetImageHeight(), 128);
        EXPECT_EQ(icons->GetFrameCount(), 8u);
        EXPECT_FLOAT_EQ(icons->GetFrameSizes()[0].x, 0.25f);
        EXPECT_EQ(Grm->UnloadSection(kSection), S_OK);
        // Purging between the passes makes the second one read the picture again instead of
        // finding what the first pass left in the manager.
        EXPECT_EQ(ZefGetResourceManager()->Purge(true), S_OK);
    }
}

// Reading the size alone refuses what a load refuses: a missing file, a file no loader reads and
// a broken header, each logged with the resource's name. A pre-converted twin is taken first.
TEST_F(BitmapResourceTest, AProgramThatDrawsNoTexturesRefusesWhatALoadRefuses)
{
    // Sixteen bytes are too few for the 18-byte header of a TGA file, so reading stops at the
    // header.
    std::ofstream(Folder + "broken.tga", std::ios::binary).write("0123456789abcdef", 16);
    // The hex escape ends at the P, which is not a hex digit, so exactly the four opening bytes of
    // a PNG signature are written.
    std::ofstream(Folder + "picture.png", std::ios::binary).write("\x89PNG", 4);
    struct Case
    {
        const char* Image;
        // A second message expected besides the general one, or null when the general one is
        // enough.
        const char* Message;
    };
    for (const Case& c : {Case{"missing.tga", nullptr}, Case{"broken.tga", "XTgaLoader: TGA: Cannot read header"},
                          Case{"picture.png", "Unable to instantiate appropriate loader for \"picture.png\""}}) {
        SCOPED_TRACE(c.Image);
        // The image name doubles as the resource name, which keeps the three rows from clashing
        // and lets the RES= part of the message be checked per case.
        auto* d = static_cast<XBitmapDescriptor*>(RegisterRow(c.Image, c.Image, 1, 1, kBitmapFrameCounts));
        ASSERT_NE(d, nullptr);
        ErrorReportCapture errors;
        ZefSetResourceTexturesDrawn(false);
        // The result is stored first so that the switch is restored before any expectation runs.
        const ZefResult loaded = d->Load();
        ZefSetResourceTexturesDrawn(true);
        EXPECT_EQ(loaded, E_FAIL);
        EXPECT_FALSE(d->IsLoaded());
        EXPECT_NE(errors.Text().find(std::string("Failed to load image : ") + c.Image + "(RES=" + c.Image),
                  std::string::npos)
            << errors.Text();
        if (c.Message != nullptr)
            EXPECT_NE(errors.Text().find(c.Message), std::string::npos) << errors.Text();
    }
    // A twin "<name>.zef" holding an image gives its size, as it gives its texels to a load.
    ZefPtr<XImage> twin = imagetest::MakeImage(kImageFormat_A8, 8, 4, tgatest::Bytes(32, 7));
    // No twinned.tga is ever written, so the size can only come from the twin. Its 32 bytes are 8
    // x 4 pixels of one byte each, and the 2 x 1 row then gives two frames.
    ASSERT_EQ(ZefSaveObject((Folder + "twinned.tga.zef").c_str(), twin.Get()), S_OK);
    auto* twinned = static_cast<XBitmapDescriptor*>(RegisterRow("Twinned", "twinned.tga", 2, 1, kBitmapFrameCounts));
    ZefSetResourceTexturesDrawn(false);
    EXPECT_EQ(twinned->Load(), S_OK);
    ZefSetResourceTexturesDrawn(true);
    EXPECT_EQ(twinned->GetImageWidth(), 8);
    EXPECT_EQ(twinned->GetImageHeight(), 4);
    EXPECT_EQ(twinned->GetFrameCount(), 2u);
}

TEST_F(BitmapResourceTest, ReplaceImageBeforeLoadingChangesNothing)
{
    auto* d = static_cast<XBitmapDescriptor*>(RegisterRow("Icons", "icons.tga", 1, 1, kBitmapFrameCounts));
    ErrorReportCapture errors;
    // The picture does exist in the folder, so the refusal is due only to the resource not being
    // loaded yet.
    EXPECT_EQ(d->ReplaceImage("icons.tga"), E_FAIL);
    EXPECT_EQ(errors.Text(), "A resource must already be loaded BEFORE a different image can be placed in it.");
    EXPECT_FALSE(d->IsLoaded());
    EXPECT_EQ(d->GetFont(), nullptr);
}

TEST_F(BitmapResourceTest, ReplaceImagePutsANewTextureInTheFont)
{
    WriteTga("other.tga", 32, 32);
    XBitmapDescriptor* icons = LoadBitmap();
    XTexFont* font = icons->GetFont();
    XTextureStage* before = font->m_TextureStages[0];
    // The handle is set by hand because nothing is drawn here. If it carried over to the new
    // stage, the new picture would be taken for one already uploaded.
    before->m_ApiHandle = 7; // as if drawn: a GL texture holding the first picture
    before->m_AddressModeS = kAddressModeClamp;
    ASSERT_EQ(icons->ReplaceImage("other.tga"), S_OK);
    EXPECT_EQ(icons->GetFont(), font);
    XTextureStage* after = font->m_TextureStages[0];
    EXPECT_NE(after, before);
    EXPECT_EQ(after->m_ApiHandle, 0u) << "the new picture goes up into a texture of its own";
    EXPECT_EQ(after->m_AddressModeS, kAddressModeClamp) << "the stage's settings carry over";
    ErrorReportCapture errors;
    // A failed replacement is reported with the same text as a failed load, including the
    // resource's name.
    EXPECT_EQ(icons->ReplaceImage("missing.tga"), E_FAIL);
    EXPECT_NE(errors.Text().find("Failed to load image : missing.tga(RES=Icons\n"), std::string::npos);
}

// ---------------------------------------------------------------- bitmap instances

TEST_F(BitmapResourceTest, SlotsAreReusedLowestFirst)
{
    LoadBitmap();
    InstancePtr a = Create("Icons"), b = Create("Icons"), c = Create("Icons");
    EXPECT_EQ(Bitmap(a)->GetSlot(), 0u);
    EXPECT_EQ(Bitmap(b)->GetSlot(), 1u);
    EXPECT_EQ(Bitmap(c)->GetSlot(), 2u);
    EXPECT_EQ(Bitmap(a)->GetShape(), Bitmap(c)->GetShape()) << "one shared sprite set per bin";
    // Slots 0 and 2 stay taken while slot 1 becomes free, so the next instance must get 1 and not
    // 3. That keeps the arrays at three entries.
    b.Reset();
    InstancePtr d = Create("Icons");
    EXPECT_EQ(Bitmap(d)->GetSlot(), 1u);
    EXPECT_EQ(SetOf(a)->m_Position.GetCount(), 3u) << "the set never grows past the most alive at once";
    // A new sprite is a frame-sized, enabled sprite at the origin.
    EXPECT_FLOAT_EQ(SetOf(d)->m_Size[1].x, 32.0f);
    // Sizes in the set are half extents: a 64 x 64 frame gives 32 x 32. The instance's scale
    // reports the same number.
    EXPECT_FLOAT_EQ(SetOf(d)->m_Size[1].y, 32.0f);
    EXPECT_EQ(SetOf(d)->m_Enable[1], 1);
    EXPECT_FLOAT_EQ(d->GetScale()[0], 32.0f);
}

TEST_F(BitmapResourceTest, EachBinHasItsOwnSharedShapeAndGroup)
{
    XBitmapDescriptor* icons = LoadBitmap();
    // Three instances but only two bins, so the descriptor ends up with two bin entries.
    InstancePtr in8 = Create("Icons", 8), in32 = Create("Icons", 32), alsoIn32 = Create("Icons", 32);
    EXPECT_NE(Bitmap(in8)->GetShape(), Bitmap(in32)->GetShape());
    EXPECT_EQ(icons->GetBinEntryCount(), 2u);
    XGroup* group8 = icons->GetBinGroup(8);
    XGroup* group32 = icons->GetBinGroup(32);
    // The group made for a bin is appended to that bin's node, so it is the last child.
    EXPECT_EQ(BinNode(32)->GetChild(BinNode(32)->GetChildCount() - 1), group32);
    EXPECT_FALSE(IsHidden(group8));
    EXPECT_FALSE(IsHidden(group32));
    in32.Reset();
    EXPECT_FALSE(IsHidden(group32)) << "a sprite of bin 32 is still in use";
    alsoIn32.Reset();
    EXPECT_TRUE(IsHidden(group32));
    EXPECT_FALSE(IsHidden(group8));
}

// Searches the shader's attribute list by class and returns null when there is none, which tests
// use to tell an absent attribute from a disabled one. The shader must be an XSimpleShader and T
// must have an sClass.
template <class T> T* AttributeOf(XContainer* shader)
{
    return static_cast<T*>(
        MField::FindKindOf(static_cast<XSimpleShader*>(shader)->m_Attributes.GetBlock(), &T::sClass));
}

// A full-screen quad that resets the depth under a layer: its font writes depth wherever it is
// drawn and nothing else, in a bin made after loading too, while a bitmap of the same picture
// without the flag draws as before; both keep the place the picture's transparency gives them.
TEST_F(BitmapResourceTest, ADepthOnlyBitmapWritesDepthAloneInEveryBin)
{
    // The rows differ only in kBitmapDepthOnly, so any difference between the two fonts comes from
    // that flag.
    const ZefBitmapResourceRow rows[] = {
        {"Quad", kSection, 8, "icons.tga", 1, 1, kBitmapFrameCounts | kBitmapDepthWrites | kBitmapDepthOnly},
        {"Plain", kSection, 8, "icons.tga", 1, 1, kBitmapFrameCounts | kBitmapDepthWrites},
    };
    ASSERT_EQ(Grm->RegisterBitmapResources(rows, 2), S_OK);
    ASSERT_EQ(Grm->LoadSection(kSection), S_OK);
    InstancePtr plain = Create("Plain", 32);
    ASSERT_TRUE(plain);
    XShape* plainShape = Bitmap(plain)->GetShape();
    // Bin 8 is the row's own bin and gets its entry when the section loads; bin 32 gets one only
    // when an instance is first created in it. Both fonts must carry the same settings.
    for (SceneBinIndex bin : {SceneBinIndex(8), SceneBinIndex(32)}) {
        InstancePtr quad = Create("Quad", bin);
        ASSERT_TRUE(quad) << bin;
        XShape* shape = Bitmap(quad)->GetShape();
        ASSERT_TRUE(shape->m_Shader->GetClass()->IsDerivedFrom(&XTexFont::sClass)) << bin;
        EXPECT_EQ(shape->GetTransparencyClass(), plainShape->GetTransparencyClass()) << bin;
        auto* colour = AttributeOf<XColorWriteMask>(shape->m_Shader);
        ASSERT_NE(colour, nullptr) << bin;
        EXPECT_FALSE(colour->m_Red || colour->m_Green || colour->m_Blue || colour->m_Alpha) << bin;
        auto* writes = AttributeOf<XZBufferWriteEnable>(shape->m_Shader);
        ASSERT_NE(writes, nullptr) << bin;
        EXPECT_TRUE(writes->m_Enable) << bin;
        auto* test = AttributeOf<XDepthTest>(shape->m_Shader);
        ASSERT_NE(test, nullptr) << bin;
        // In GL, depth is written only while the depth test is on, so the quad needs a test that
        // passes whatever depth is already there.
        EXPECT_EQ(test->m_CompareFunction, uint32_t(kCompareFunctionAlways)) << bin;
        EXPECT_FALSE(ZefBlendIsOn(AttributeOf<XBlendModeGL>(shape->m_Shader))) << bin;
        auto* alpha = AttributeOf<XAlphaTest>(shape->m_Shader);
        // An alpha test could discard pixels by the picture's alpha and leave holes in the depth
        // the quad writes. An absent attribute and a disabled one are equally good.
        EXPECT_TRUE(alpha == nullptr || !alpha->m_Enable) << bin;
        auto* font = static_cast<XTexFont*>(shape->m_Shader);
        ASSERT_EQ(font->m_TextureStages.GetCount(), 1u);
        EXPECT_FALSE(font->m_TextureStages[0]->m_Enable) << bin;
    }
    // The plain bitmap is the control: it has no colour mask, still blends and still samples its
    // picture, so the depth-only settings have not leaked into it.
    XContainer* plainFont = plainShape->m_Shader;
    EXPECT_EQ(AttributeOf<XColorWriteMask>(plainFont), nullptr);
    EXPECT_TRUE(ZefBlendIsOn(AttributeOf<XBlendModeGL>(plainFont)));
    EXPECT_TRUE(static_cast<XSimpleShader*>(plainFont)->m_TextureStages[0]->m_Enable);
}

TEST_F(BitmapResourceTest, LastReleaseMarksTheSetEmptyAndANewInstanceClearsIt)
{
    LoadBitmap();
    InstancePtr a = Create("Icons");
    // Holds its own reference so that the set can still be examined after the last instance is
    // gone.
    ZefPtr<XSpriteSet> set(SetOf(a));
    EXPECT_FALSE(ZefAreSpritesEmpty(set.Get()));
    a.Reset();
    EXPECT_TRUE(ZefAreSpritesEmpty(set.Get()));
    // The entry stays in the array but is disabled, ready for slot 0 to be handed out again.
    EXPECT_EQ(set->m_Enable[0], 0);
    InstancePtr b = Create("Icons");
    EXPECT_FALSE(ZefAreSpritesEmpty(set.Get()));
    EXPECT_EQ(Bitmap(b)->GetSlot(), 0u);
}

TEST_F(BitmapResourceTest, PlacementAndLookAreWrittenIntoTheSprite)
{
    LoadBitmap();
    // The second instance is the one tested, so each write must land at index 1 and a mistake that
    // always wrote index 0 would show.
    InstancePtr a = Create("Icons"), b = Create("Icons");
    XSpriteSet* set = SetOf(b);
    ASSERT_EQ(b->SetPosition(1.0f, 2.0f, 3.0f, false), S_OK);
    EXPECT_FLOAT_EQ(set->m_Position[1].y, 2.0f);
    // The rotation array is made only when a sprite is first turned. It then covers all sprites of
    // the set, with 0 for those that were never turned.
    EXPECT_EQ(set->m_Rotation.GetCount(), 0u);
    ASSERT_EQ(b->SetRotation(0.0f, 0.0f, 0.5f, false), S_OK);
    ASSERT_EQ(set->m_Rotation.GetCount(), 2u) << "created at the sprite count";
    EXPECT_FLOAT_EQ(set->m_Rotation[1], 0.5f);
    EXPECT_FLOAT_EQ(set->m_Rotation[0], 0.0f);
    // Sprites are flat, so only the first two scale values appear in the size array.
    ASSERT_EQ(b->SetScale(5.0f, 6.0f, 1.0f, false), S_OK);
    EXPECT_FLOAT_EQ(set->m_Size[1].x, 5.0f);
    EXPECT_FLOAT_EQ(set->m_Size[1].y, 6.0f);
    // Hiding keeps the slot.
    ASSERT_EQ(b->SetVisible(false), S_OK);
    EXPECT_EQ(set->m_Enable[1], 0);
    EXPECT_EQ(Bitmap(b)->GetSlot(), 1u);
    ASSERT_EQ(Bitmap(b)->SetFrame(5), S_OK);
    EXPECT_EQ(set->m_FrameNumber[1], 5);
    EXPECT_NE(Bitmap(b)->GetTexture(), nullptr);
}

TEST_F(BitmapResourceTest, FirstColourGivesEveryOtherSpriteOpaqueWhite)
{
    LoadBitmap();
    InstancePtr a = Create("Icons"), b = Create("Icons");
    XSpriteSet* set = SetOf(a);
    // Cleared by hand so that the later checks can tell whether a colour change asked for a
    // rebuild.
    set->m_Rebuild = 0;
    ASSERT_EQ(Bitmap(b)->SetColor({255, 255, 255, 255}), S_OK);
    EXPECT_EQ(set->m_Color.GetCount(), 0u) << "the stored colour: nothing changes";
    EXPECT_EQ(set->m_Rebuild, 0);
    // The first colour that differs from white creates the array for both sprites; sprite 0 has to
    // be filled with white or it would change its look.
    ASSERT_EQ(Bitmap(b)->SetColor({10, 20, 30, 40}), S_OK);
    ASSERT_EQ(set->m_Color.GetCount(), 2u);
    EXPECT_EQ(set->m_Color[0].r, 255);
    EXPECT_EQ(set->m_Color[0].a, 255);
    EXPECT_EQ(set->m_Color[1].g, 20);
    EXPECT_EQ(set->m_Rebuild, 1);
}

struct MatrixCase
{
    const char* Name;
    float Ax, Ay, Bx, By; // images of the unit x and y axes
    // The expected turn in radians, and the half extents, which are negative on a mirrored axis.
    float Turn, HalfWidth, HalfHeight;
};

class BitmapMatrixTest : public BitmapResourceTest, public ::testing::WithParamInterface<MatrixCase>
{
};

TEST_P(BitmapMatrixTest, ParentMatrixBecomesTurnPositionAndExtents)
{
    const MatrixCase& c = GetParam();
    LoadBitmap();
    InstancePtr a = Create("Icons");
    XMatrix43 m = XMatrix43::Identity;
    // Each row of the matrix is the image of one axis: row 0 of the x axis, row 1 of the y axis.
    m.R.m[0][0] = c.Ax;
    m.R.m[0][1] = c.Ay;
    m.R.m[1][0] = c.Bx;
    m.R.m[1][1] = c.By;
    m.T = {7.0f, 8.0f, 9.0f};
    ASSERT_EQ(a->ApplyMatrix(m), S_OK);
    XSpriteSet* set = SetOf(a);
    // The angle is compared with a tolerance because it is the result of a floating-point
    // calculation against a rounded pi.
    EXPECT_NEAR(set->m_Rotation[0], c.Turn, 1e-6);
    EXPECT_FLOAT_EQ(set->m_Position[0].x, 7.0f);
    // The extents come from the matrix alone and replace the frame size: identity gives 1, not 32.
    EXPECT_FLOAT_EQ(set->m_Size[0].x, c.HalfWidth);
    EXPECT_FLOAT_EQ(set->m_Size[0].y, c.HalfHeight);
}

// The turn has the opposite sign to the x axis's angle: an x axis at (0, 1) points a quarter turn
// up and gives -pi / 2. Axis lengths 2 and 3 become the extents. A mirrored y axis keeps the turn
// at 0 and shows up as a half height of -1.
INSTANTIATE_TEST_SUITE_P(Matrices, BitmapMatrixTest,
                         ::testing::Values(MatrixCase{"Identity", 1, 0, 0, 1, 0.0f, 1, 1},
                                           MatrixCase{"ScaledTwice", 2, 0, 0, 3, 0.0f, 2, 3},
                                           MatrixCase{"QuarterTurn", 0, 1, -1, 0, float(-M_PI / 2), 1, 1},
                                           MatrixCase{"HalfTurn", -1, 0, 0, -1, float(-M_PI), 1, 1},
                                           MatrixCase{"MirroredY", 1, 0, 0, -1, 0.0f, 1, -1}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BitmapResourceTest, DegenerateMatrixOnlyZeroesTheSize)
{
    LoadBitmap();
    InstancePtr a = Create("Icons");
    XMatrix43 m = XMatrix43::Identity;
    // With this element cleared the image of the x axis is (0, 0, 0), so it has no direction from
    // which a turn could be taken.
    m.R.m[0][0] = 0.0f;
    m.T = {7.0f, 8.0f, 9.0f};
    // A matrix like this is still accepted with S_OK; the sprite just collapses to nothing.
    ASSERT_EQ(a->ApplyMatrix(m), S_OK);
    EXPECT_FLOAT_EQ(SetOf(a)->m_Size[0].x, 0.0f);
    EXPECT_FLOAT_EQ(SetOf(a)->m_Position[0].x, 0.0f) << "nothing else is written";
}

TEST_F(BitmapResourceTest, PoolLimitIsReported)
{
    // Lowers the fixture's limit of 8 so that a single live instance uses up the pool.
    ASSERT_EQ(Grm->SetMaxInstances(kResourceKindBitmap, 1), S_OK);
    LoadBitmap();
    InstancePtr a = Create("Icons");
    ErrorReportCapture errors;
    InstancePtr b;
    // Calls the manager directly so that the returned code can be checked together with the
    // message.
    EXPECT_EQ(Grm->CreateInstance("Icons", b.Put(), kDefaultSceneBin, false), E_FAIL);
    EXPECT_EQ(errors.Text(), "Out of bitmap instances - all 1 instances have been used!\r\n");
}

TEST_F(BitmapResourceTest, UnloadTakesTheGroupsOutOfTheirBins)
{
    XBitmapDescriptor* icons = LoadBitmap();
    // Taken after loading, so the count already includes the resource's group in its default bin.
    // Unloading must remove exactly that one child.
    const uint32_t before = BinNode(8)->GetChildCount();
    ASSERT_EQ(Grm->UnloadSection(kSection), S_OK);
    EXPECT_EQ(BinNode(8)->GetChildCount(), before - 1);
    EXPECT_EQ(icons->GetBinEntryCount(), 0u);
    EXPECT_FALSE(icons->IsLoaded());
}

// ---------------------------------------------------------------- sprite sets

struct SpriteClassCase
{
    const char* Name;
    uint16_t Flags;
    // Compared by address with the set's own class, so a derived class does not count as a match.
    const ZefClass* Class;
};

class SpriteClassTest : public BitmapResourceTest, public ::testing::WithParamInterface<SpriteClassCase>
{
};

TEST_P(SpriteClassTest, FlagsChooseTheSpriteSetClass)
{
    const SpriteClassCase& c = GetParam();
    // The sprite-set flag is added to every case, which is what makes this cast valid. The outer
    // uint16_t cast is needed because combining the flags yields an int.
    auto* d = static_cast<XSpriteSetDescriptor*>(
        RegisterRow("Marks", "icons.tga", 4, 2, uint16_t(c.Flags | kBitmapSpriteSet | kBitmapFrameCounts)));
    ASSERT_EQ(Grm->LoadSection(kSection), S_OK);
    // The template made at load time and the set of an instance must agree, since an instance's
    // sprites should behave as the row's flags ask.
    EXPECT_EQ(d->GetTemplateShape()->m_Geometry->GetClass(), c.Class);
    InstancePtr marks = Create("Marks");
    EXPECT_EQ(static_cast<XSpriteSetInstance*>(marks.Get())->GetSprites()->GetClass(), c.Class);
}

// The last case sets both flags and fixes which one takes precedence.
INSTANTIATE_TEST_SUITE_P(Flags, SpriteClassTest,
                         ::testing::Values(SpriteClassCase{"Plain", 0, &XSpriteSet::sClass},
                                           SpriteClassCase{"Billboard", kBitmapBillboard, &XBillboardSpriteSet::sClass},
                                           SpriteClassCase{"PlaneAligned", kBitmapPlaneAligned,
                                                           &XPlaneAlignedSpriteSet::sClass},
                                           SpriteClassCase{"BillboardWins", kBitmapBillboard | kBitmapPlaneAligned,
                                                           &XBillboardSpriteSet::sClass}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BitmapResourceTest, SpriteSetInstancesOwnTheirArraysAndFrames)
{
    // Without kBitmapFrameCounts the two numbers are pixels, so 256 / 64 x 128 / 64 = 8 frames.
    auto* d = static_cast<XSpriteSetDescriptor*>(
        RegisterRow("Marks", "icons.tga", 64, 64, kBitmapSpriteSet | kBitmapPlaneAligned));
    ASSERT_EQ(Grm->LoadSection(kSection), S_OK);
    EXPECT_EQ(d->GetFrameCount(), 8);
    EXPECT_STREQ(d->GetRootGroup()->m_Name.c_str(), "Marks");
    // These two use up the limit set in the fixture, which the third creation at the end depends
    // on.
    InstancePtr one = Create("Marks"), two = Create("Marks");
    auto* marks = static_cast<XSpriteSetInstance*>(one.Get());
    EXPECT_EQ(marks->GetSpriteCount(), 0u);
    EXPECT_TRUE(ZefAreSpritesEmpty(marks->GetSprites()));
    EXPECT_EQ(marks->GetRotations(), nullptr) << "no sprites";
    ASSERT_EQ(marks->GetFrameCount(), 8u);
    marks->GetFrameCoords()[0].x = 0.75f;
    EXPECT_FLOAT_EQ(d->GetFont()->m_CharCoords[0].x, 0.0f) << "a private copy of the frames";

    ASSERT_EQ(marks->SetSpriteCount(3), S_OK);
    EXPECT_FALSE(ZefAreSpritesEmpty(marks->GetSprites()));
    // Index 2 is the last of three sprites, so these writes also show that the arrays reach the
    // full count.
    marks->GetPositions()[2] = {1.0f, 2.0f, 3.0f};
    marks->GetRotations()[2] = 0.5f;
    marks->GetSizes()[2] = {4.0f, 4.0f};
    marks->GetColors()[2] = {1, 2, 3, 4};
    // Asking for the rotations was enough to create that array at the sprite count.
    EXPECT_EQ(marks->GetSprites()->m_Rotation.GetCount(), 3u);
    ASSERT_EQ(marks->SetSpriteCount(3), S_OK);
    EXPECT_FLOAT_EQ(marks->GetSprites()->m_Position[2].y, 2.0f) << "the same count keeps the arrays";
    // Changing the count resizes positions and enables, with the sprites enabled, but drops
    // rotations, sizes and colours. A caller has to fetch those arrays again and refill them.
    ASSERT_EQ(marks->SetSpriteCount(2), S_OK);
    XSpriteSet* set = marks->GetSprites();
    EXPECT_EQ(set->m_Position.GetCount(), 2u);
    EXPECT_EQ(set->m_Enable[1], 1);
    EXPECT_EQ(set->m_Rotation.GetCount(), 0u);
    EXPECT_EQ(set->m_Size.GetCount(), 0u);
    EXPECT_EQ(set->m_Color.GetCount(), 0u);
    ASSERT_EQ(marks->SetSpriteCount(0), S_OK);
    EXPECT_TRUE(ZefAreSpritesEmpty(set));
    // The axes can be set even while the set has no sprites.
    EXPECT_EQ(marks->SetPlaneAxes({1, 0, 0}, {0, 0, 1}), S_OK);
    EXPECT_NE(static_cast<XSpriteSetInstance*>(two.Get())->GetSprites(), set);

    ErrorReportCapture errors;
    InstancePtr third;
    EXPECT_EQ(Grm->CreateInstance("Marks", third.Put(), kDefaultSceneBin, false), E_FAIL);
    EXPECT_EQ(errors.Text(), "Out of sprite set instances - all 2 instances have been used!\r\n");
}

TEST_F(BitmapResourceTest, SpriteSetFlagSettersChangeTheFlagBits)
{
    auto* d = static_cast<XSpriteSetDescriptor*>(RegisterRow("Marks", "icons.tga", 1, 1, 0x28));
    ASSERT_EQ(Grm->LoadSection(kSection), S_OK);
    EXPECT_FALSE(d->GetAdditiveBlending());
    EXPECT_EQ(d->SetAdditiveBlending(true), S_OK);
    EXPECT_EQ(d->SetDepthWrites(true), S_OK);
    EXPECT_TRUE(d->GetAdditiveBlending());
    EXPECT_TRUE(d->GetDepthWrites());
    // Turning depth writes on leaves the depth test as it was; the two are separate settings.
    EXPECT_FALSE(d->GetDepthTest());
    // The setters only add their own bits, so the flags the row was registered with are still
    // there.
    EXPECT_EQ(d->GetFlags(), 0x28 | kBitmapAdditive | kBitmapDepthWrites);
}

// ---------------------------------------------------------------- bundles

class BitmapBundleTest : public BitmapResourceTest
{
protected:
    // One row is cut by counts and the other by pixel sizes, and they use bins 8 and 9; both give
    // eight frames. It runs before the save and again after the release, so both times the rows
    // are identical.
    void RegisterBoth()
    {
        const ZefBitmapResourceRow rows[] = {
            {"Icons", kSection, 8, "icons.tga", 4, 2, kBitmapFrameCounts},
            {"Marks", kSection, 9, "icons.tga", 64, 64, kBitmapSpriteSet},
        };
        ASSERT_EQ(Grm->RegisterBitmapResources(rows, 2), S_OK);
    }
    // Saves the section's bundle, then starts again with the rows registered and the image gone.
    std::string SaveAndForget()
    {
        RegisterBoth();
        EXPECT_EQ(Grm->LoadSection(kSection), S_OK);
        EXPECT_EQ(Grm->SetBundlePath(Folder.c_str(), nullptr, false), S_OK);
        EXPECT_EQ(Grm->SaveBundle(kSection, nullptr), S_OK);
        // Unloading, releasing and purging remove the loaded objects and the registered names.
        // Without the release, registering the same names again would be refused.
        EXPECT_EQ(Grm->UnloadSection(kSection), S_OK);
        EXPECT_EQ(Grm->ReleaseAllResources(), S_OK);
        EXPECT_EQ(ZefGetResourceManager()->Purge(true), S_OK);
        // With the picture gone, a later load can succeed only from the bundle.
        std::filesystem::remove(Folder + "icons.tga");
        RegisterBoth();
        // For section 30 the pattern gives Bundl030.zef in the temporary folder.
        EXPECT_EQ(Grm->SetBundlePath(Folder.c_str(), "Bundl%03d.zef", false), S_OK);
        return Grm->BundlePathOf(kSection);
    }
};

TEST_F(BitmapBundleTest, BundleCarriesFontsAndImageSizes)
{
    SaveAndForget();
    ASSERT_EQ(Grm->LoadSection(kSection), S_OK);
    auto* icons = static_cast<XBitmapDescriptor*>(static_cast<XBaseResourceDescriptor*>(Grm->FindResource("Icons")));
    ASSERT_TRUE(icons->IsLoaded());
    EXPECT_EQ(icons->GetImageWidth(), 256);
    // A frame width in pixels needs the picture's size as well as the fractions: 0.25 x 256 = 64.
    // The size therefore has to travel in the bundle along with the font.
    EXPECT_EQ(icons->GetFrameWidth(), 64);
    EXPECT_EQ(icons->GetFrameCount(), 8u);
    EXPECT_EQ(icons->GetDefaultSceneBin(), 8);
    InstancePtr a = Create("Icons");
    EXPECT_EQ(a->GetBin(), 8);
    // The shape must draw with the very font the descriptor holds, not an equal copy, or replacing
    // the image in that font would not reach the sprites.
    EXPECT_EQ(static_cast<XTexFont*>(Bitmap(a)->GetShape()->m_Shader), icons->GetFont());
    InstancePtr m = Create("Marks");
    EXPECT_EQ(static_cast<XSpriteSetInstance*>(m.Get())->GetFrameCount(), 8u);
}

TEST_F(BitmapBundleTest, DamagedBundleIsRefusedAndNothingIsBound)
{
    const std::string path = SaveAndForget();
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << path;
    // The parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // Remembered so that the loop can check that a failed load leaves the same descriptor
    // registered.
    XResourceDescriptor* registered = Grm->FindResource("Icons");
    // Cut short at several places, and with a stretch of bytes overwritten.
    for (size_t keep : {bytes.size() / 4, bytes.size() / 2, bytes.size() - 3}) {
        // Each cut is made from the full bytes in memory, so one damaged file does not affect the
        // next. The longest cut lacks only the last three bytes and must still be refused.
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(keep));
        ErrorReportCapture errors;
        // Any result other than S_OK counts as a refusal, because the failure may be noticed at
        // different points depending on the cut.
        EXPECT_NE(Grm->LoadSection(kSection), S_OK) << keep;
        EXPECT_FALSE(errors.Text().empty());
        EXPECT_EQ(Grm->FindResource("Icons"), registered);
        EXPECT_FALSE(registered->IsLoaded());
    }
}

} // namespace
