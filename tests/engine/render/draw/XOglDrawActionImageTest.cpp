// Frames drawn by the render manager and the OpenGL draw action on llvmpipe, compared with
// references that Pillow draws: plain, textured and blended geometry, bins and layers, sprites
// and screen text. World x, y are window pixels under the test camera; references count y down.
#include "tests/engine/render/RenderTestSupport.h"

#include "engine/scene/actions/XTransparencyActions.h"
#include "engine/scene/data/attributes/XAlphaTest.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/attributes/XCullFace.h"
#include "engine/scene/data/attributes/XLightingEnable.h"
#include "engine/scene/data/attributes/XMaterial.h"
#include "engine/scene/data/attributes/XZBufferWriteEnable.h"
#include "engine/scene/data/geometry/XIndexedTriangleFanSet.h"
#include "engine/scene/data/geometry/XScreenText.h"
#include "engine/scene/data/geometry/XTriangleFanSet.h"
#include "engine/scene/data/geometry/XTriangleStripSet.h"
#include "engine/scene/data/shaders/XMultiTexFont.h"
#include "engine/scene/data/shaders/XMultiTexFontPage.h"
#include "engine/scene/data/shaders/XMultiTexShader.h"
#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/data/sprites/XMultiPageSpriteSet.h"
#include "engine/scene/data/sprites/XSpriteSet.h"
#include "engine/scene/data/textures/XCubeTextureMap.h"
#include "engine/scene/data/textures/XOglTextureMap.h"
#include "engine/scene/data/textures/XPalette.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/data/vertex/XNormal3fSet.h"
#include "engine/scene/data/vertex/XPaletteWeightSet.h"
#include "engine/scene/data/vertex/XTexCoord3fSet.h"
#include "engine/scene/graph/XBone.h"
#include "engine/scene/graph/XDirectionalLight.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XLightScope.h"
#include "engine/scene/graph/XSkin.h"
#include "engine/scene/graph/XSkinShape.h"

namespace {

using RenderImageTest = RenderFrameTest;

// The window is 64 x 48, so a world height y is 48 - y in the reference: the base at y = 8 appears
// at 40 and the tip at 40 appears at 8.
TEST_F(RenderImageTest, ATriangle)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ZefPtr<XTriangleSet> triangle = Triangles({10, 8, 54, 8, 32, 40}, -5);
    Colour(triangle.Get(), 1, 0, 0);
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(triangle.Get()).Get()), S_OK);
    ExpectFrame("triangle", {"background 0 0 0", "polygon 255 0 0 255 10 40 54 40 32 8"});
}

// Counter-clockwise fans and strips fill their rectangles with back faces culled: each
// triangle keeps the winding OpenGL gives it, the strip's every other one included.
TEST_F(RenderImageTest, StripsAndFansKeepTheirWindingWithBackFacesCulled)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ZefPtr<XCullFace> cull = Make<XCullFace>();
    // With back faces culled, a triangle sent with the wrong winding is not drawn and leaves a
    // hole in its rectangle.
    cull->m_CullMode = kCullModeBack;
    ZefPtr<XSimpleShader> shader = Make<XSimpleShader>();
    EXPECT_EQ(shader->m_Attributes.Append(cull.Get()), S_OK);
    // Turns a flat list of x, y pairs into a coordinate set at a depth of -5, with one point for
    // every two numbers.
    const auto coordinates = [](std::initializer_list<float> xy) {
        ZefPtr<XCoord3fSet> coords = Make<XCoord3fSet>();
        XVector3* out = coords->m_Coord.Edit(uint32_t(xy.size() / 2));
        for (const float* in = xy.begin(); in != xy.end(); in += 2)
            *out++ = {in[0], in[1], -5};
        return coords;
    };
    ZefPtr<XTriangleStripSet> strip = Make<XTriangleStripSet>();
    // Six points make four triangles. Taken in plain list order, the second one, (4, 8), (16, 40),
    // (16, 8), would run clockwise and be culled; OpenGL swaps the order of every other triangle
    // to prevent that.
    strip->SetCoordSet(coordinates({4, 40, 4, 8, 16, 40, 16, 8, 28, 40, 28, 8}).Get());
    *strip->m_StripLength.Edit(1) = 6;
    // The primitive count is the number of strips, not of triangles, and m_StripLength holds the
    // number of points in each.
    strip->m_PrimitiveCount = 1;
    Colour(strip.Get(), 1, 0, 0);
    ZefPtr<XTriangleFanSet> fan = Make<XTriangleFanSet>();
    // Four points make two triangles that share the first corner, (36, 8).
    fan->SetCoordSet(coordinates({36, 8, 60, 8, 60, 40, 36, 40}).Get());
    *fan->m_FanLength.Edit(1) = 4;
    fan->m_PrimitiveCount = 1;
    Colour(fan.Get(), 0, 1, 0);
    // Both shapes use the same shader, so one cull state applies to the strip and the fan.
    XBinSelector* bin = m_Bins.AddBin();
    EXPECT_EQ(bin->AddChild(ShapeOf(strip.Get(), shader.Get()).Get()), S_OK);
    EXPECT_EQ(bin->AddChild(ShapeOf(fan.Get(), shader.Get()).Get()), S_OK);
    ExpectFrame("strip_and_fan", {"background 0 0 0", "rect 255 0 0 255 4 8 28 40", "rect 0 255 0 255 36 8 60 40"});
}

// A set drawn for a few frames (from buffers after the first) and then edited in every array it
// has is drawn from its new data: its indices, its colours, its coordinates edited in place.
TEST_F(RenderImageTest, ASetEditedAfterItsFirstFramesIsDrawnAsItIsNow)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ZefPtr<XIndexedTriangleFanSet> fan = Make<XIndexedTriangleFanSet>();
    ZefPtr<XCoord3fSet> coords = Make<XCoord3fSet>();
    // Points 0 to 3 are the left rectangle and 4 to 7 the right one, so new indexes alone can move
    // the picture without touching the coordinates.
    const XVector3 corners[8] = {{4, 8, -5},  {28, 8, -5}, {28, 40, -5}, {4, 40, -5},
                                 {36, 8, -5}, {60, 8, -5}, {60, 40, -5}, {36, 40, -5}};
    std::copy(corners, corners + 8, coords->m_Coord.Edit(8));
    fan->SetCoordSet(coords.Get());
    ZefPtr<XColor4ubSet> colours = Make<XColor4ubSet>();
    // All eight points get a colour, including the four that the first index list does not use.
    std::fill_n(colours->m_Color.Edit(8), 8, ZefColor4ub{255, 0, 0, 255});
    fan->SetColorSet(colours.Get());
    ZefPtr<XIndexSet> indices = Make<XIndexSet>();
    const uint16_t left[4] = {0, 1, 2, 3};
    std::copy(left, left + 4, indices->m_Index.Edit(4));
    fan->SetIndexSet(indices.Get());
    *fan->m_FanLength.Edit(1) = 4;
    fan->m_PrimitiveCount = 1;
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(fan.Get()).Get()), S_OK);
    const std::vector<std::string> red = {"background 0 0 0", "rect 255 0 0 255 4 8 28 40"};
    ExpectFrame("edited_first", red);
    // The repeat has unchanged data and must give the same picture by way of the buffers.
    ExpectFrame("edited_first_again", red);

    const uint16_t right[4] = {4, 5, 6, 7};
    // The new indexes replace the old in an array of the same length, so a check of sizes alone
    // would miss the edit and show the left rectangle again.
    std::copy(right, right + 4, indices->m_Index.Edit(4));
    std::fill_n(colours->m_Color.Edit(8), 8, ZefColor4ub{0, 255, 0, 255});
    const std::vector<std::string> green = {"background 0 0 0", "rect 0 255 0 255 36 8 60 40"};
    ExpectFrame("edited_indices_and_colours", green);
    ExpectFrame("edited_indices_and_colours_again", green);

    // Editing with an unchanged count keeps the values that are there. The loop below depends on
    // it, as it only takes 16 off each x.
    XVector3* moved = coords->m_Coord.Edit(8);
    for (int i = 4; i < 8; ++i)
        moved[i].x -= 16;
    // The right rectangle ran from 36 to 60, so 16 less puts it at 20 to 44.
    const std::vector<std::string> middle = {"background 0 0 0", "rect 0 255 0 255 20 8 44 40"};
    ExpectFrame("edited_coordinates", middle);
    // The repeat after the edit shows that the buffers hold the new coordinates too.
    ExpectFrame("edited_coordinates_again", middle);
}

// The four texels have different colours, so a picture that is flipped, turned or has its channels
// swapped cannot match.
TEST_F(RenderImageTest, ATexturedQuad)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    // Texels bottom row first: red, green; blue, white.
    ZefPtr<XImage> image = ImageOf(2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    ZefPtr<XOglTextureMap> map = Make<XOglTextureMap>();
    map->SetTexture(image.Get());
    map->m_Enable = true;
    // Nearest filtering keeps hard edges between the texels. Linear filtering would blend across
    // them, and the plain rectangles of the reference could not describe that.
    map->m_MagFilter = kFilterModeNearest;
    map->m_MinFilter = kFilterModeNearest;
    // Replace shows the texel's colour alone, without the vertex colour.
    map->m_Blend = kOglBlendReplace;
    ZefPtr<XSimpleShader> shader = Make<XSimpleShader>();
    EXPECT_EQ(shader->m_TextureStages.Append(map.Get()), S_OK);
    ZefPtr<XTriangleSet> quad = Rectangle(8, 8, 56, 40, -5);
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(quad.Get(), shader.Get()).Get()), S_OK);
    // The quad is 48 x 32, so each texel covers 24 x 16 and the edges meet at x = 32 and y = 24.
    // The bottom row, red and green, has the larger y values in the reference.
    const std::vector<std::string> reference = {"background 0 0 0", "rect 255 0 0 255 8 24 32 40",
                                                "rect 0 255 0 255 32 24 56 40", "rect 0 0 255 255 8 8 32 24",
                                                "rect 255 255 255 255 32 8 56 24"};
    ExpectFrame("textured", reference);
    // The second frame draws from the uploaded texture.
    ExpectFrame("textured_again", reference);
}

// The left half of the quad has to fail the alpha test and the right half to pass it. A wall drawn
// afterwards shows whether the failed half left any depth behind.
TEST_F(RenderImageTest, AlphaTestedTexelsAtOrBelowTheReferenceLeaveNeitherColourNorDepth)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    // Four texels, alphas 0, 64, 200 and 255: white below the reference, green above it.
    ZefPtr<XImage> image = Make<XImage>();
    image->m_Width = 4;
    image->m_Height = 1;
    image->m_Format = kImageFormat_A8R8G8B8;
    image->m_MipLevels = 1;
    ASSERT_EQ(image->AllocateMipLevels(), S_OK);
    uint32_t size = 0;
    uint8_t* texels = image->GetData(0, XImage::kImageDataResize, &size);
    // Four texels of four bytes need 16 bytes; the check comes before the copy so that it cannot
    // write past the level.
    ASSERT_GE(size, 16u);
    // Against a reference of 0.5, alphas 0 and 64 (about 0.25) fail, while 200 (about 0.78) and
    // 255 pass. A texel let through by mistake would show up white.
    const uint8_t texelBytes[16] = {255, 255, 255, 0, 255, 255, 255, 64, 0, 255, 0, 200, 0, 255, 0, 255};
    std::copy(texelBytes, texelBytes + 16, texels);
    ZefPtr<XOglTextureMap> map = Make<XOglTextureMap>();
    map->SetTexture(image.Get());
    map->m_Enable = true;
    map->m_MagFilter = kFilterModeNearest;
    map->m_MinFilter = kFilterModeNearest;
    // Clamping stops the outer edges of the quad from wrapping round to the texel on the opposite
    // side.
    map->m_AddressModeS = kAddressModeClamp;
    map->m_AddressModeT = kAddressModeClamp;
    map->m_Blend = kOglBlendReplace;
    ZefPtr<XAlphaTest> test = Make<XAlphaTest>();
    test->m_Enable = true;
    test->m_CompareFunction = kCompareFunctionGreater;
    test->m_RefValue = 0.5f;
    ZefPtr<XSimpleShader> tested = Make<XSimpleShader>();
    EXPECT_EQ(tested->m_TextureStages.Append(map.Get()), S_OK);
    EXPECT_EQ(tested->m_Attributes.Append(test.Get()), S_OK);
    // The wall lies behind the quad and is drawn after it, so only a texel that wrote no depth
    // lets it through; its own shader puts the alpha test and the texture back to their defaults.
    ZefPtr<XSimpleShader> plain = Make<XSimpleShader>();
    // The wall fills the whole 64 x 48 window at depth -10, behind the quad at -5.
    ZefPtr<XTriangleSet> wall = Rectangle(0, 0, float(kWidth), float(kHeight), -10);
    Colour(wall.Get(), 1, 0, 0);
    XBinSelector* bin = m_Bins.AddBin();
    // The order matters: with the wall first, red would show through the failed texels whether or
    // not they had written depth.
    EXPECT_EQ(bin->AddChild(ShapeOf(Rectangle(8, 8, 56, 40, -5).Get(), tested.Get()).Get()), S_OK);
    EXPECT_EQ(bin->AddChild(ShapeOf(wall.Get(), plain.Get()).Get()), S_OK);
    // Each texel is 12 pixels wide, so the first two cover x = 8 to 32 and stay red, and the last
    // two cover 32 to 56 and show green.
    ExpectFrame("alpha_tested", {"background 0 0 0", "rect 255 0 0 255 0 0 64 48", "rect 0 255 0 255 32 8 56 40"});
}

// OpenGL is expected to show the palette's colours and not the raw index bytes stored in the
// image.
TEST_F(RenderImageTest, APalettedImageIsExpandedToItsColours)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ZefPtr<XImage> image = Make<XImage>();
    image->m_Width = 2;
    image->m_Height = 1;
    image->m_Format = kImageFormat_P8;
    image->m_MipLevels = 1;
    ASSERT_EQ(image->AllocateMipLevels(), S_OK);
    uint32_t size = 0;
    uint8_t* texels = image->GetData(0, XImage::kImageDataResize, &size);
    ASSERT_GE(size, 2u);
    // In this format a texel is one byte that names a palette entry. The order 1, 0 is the reverse
    // of the palette's, so a picture that ignored the indexes would have its halves swapped.
    texels[0] = 1;
    texels[1] = 0;
    ZefPtr<XPalette> palette = Make<XPalette>();
    palette->m_Format = kPaletteFormat_R8G8B8A8;
    // Entries blue, green, red, alpha: blue, then orange.
    const uint8_t entries[8] = {255, 0, 0, 255, 0, 128, 255, 255};
    // Two entries of four bytes each make the 8 bytes.
    std::copy(entries, entries + 8, palette->m_Data.Edit(8));
    image->SetPalette(palette.Get());
    ZefPtr<XOglTextureMap> map = Make<XOglTextureMap>();
    map->SetTexture(image.Get());
    map->m_Enable = true;
    map->m_MagFilter = kFilterModeNearest;
    map->m_MinFilter = kFilterModeNearest;
    map->m_Blend = kOglBlendReplace;
    ZefPtr<XSimpleShader> shader = Make<XSimpleShader>();
    EXPECT_EQ(shader->m_TextureStages.Append(map.Get()), S_OK);
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(Rectangle(8, 8, 56, 40, -5).Get(), shader.Get()).Get()), S_OK);
    // Entry 1 holds blue 0, green 128 and red 255, which is the orange 255 128 0 of the left half.
    // Mixing up red and blue would spoil both halves.
    ExpectFrame("paletted", {"background 0 0 0", "rect 255 128 0 255 8 8 32 40", "rect 0 0 255 255 32 8 56 40"});
}

// The transparency class is set by hand here, so the test covers the order of drawing and nothing
// about how the class is found.
TEST_F(RenderImageTest, ABlendedQuadInTheTransparentBinIsDrawnAfterTheOpaqueOnes)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ZefPtr<XBlendModeGL> blend = Make<XBlendModeGL>();
    // These factors give source * alpha + background * (1 - alpha), which is right only when what
    // lies behind has already been drawn.
    blend->SetSourceFactor(kBlendFactorSrcAlpha);
    blend->SetDestFactor(kBlendFactorOneMinusSrcAlpha);
    ZefPtr<XSimpleShader> glassShader = Make<XSimpleShader>();
    EXPECT_EQ(glassShader->m_Attributes.Append(blend.Get()), S_OK);
    ZefPtr<XTriangleSet> glassQuad = Rectangle(8, 8, 40, 40, -5);
    Colour(glassQuad.Get(), 1, 0, 0, 0.5f);
    ZefPtr<XShape> glass = ShapeOf(glassQuad.Get(), glassShader.Get());
    glass->SetTransparencyClass(kTransparencyBlended);
    // The wall lies further away, at -10, and overlaps the glass from x = 24 to 40. Drawn after
    // the glass, it could not show through it mixed with red.
    ZefPtr<XTriangleSet> wallQuad = Rectangle(24, 16, 56, 32, -10);
    Colour(wallQuad.Get(), 0, 1, 0);
    // The glass comes first in the graph; the bins put it last.
    XBinSelector* bin = m_Bins.AddBin();
    EXPECT_EQ(bin->AddChild(glass.Get()), S_OK);
    EXPECT_EQ(bin->AddChild(ShapeOf(wallQuad.Get()).Get()), S_OK);
    // The reference paints its lines in order, so the glass comes last. An alpha of 0.5 is written
    // as 128, and the glass over black gives about half red.
    ExpectFrame("blended", {"background 0 0 0", "rect 0 255 0 255 24 16 56 32", "rect 255 0 0 128 8 8 40 40"});
}

// The class comes from the shader's blend as the resource manager derives it: any blend that
// mixes with what is behind makes the shape see-through, not only blends with a One factor.
TEST_F(RenderImageTest, AnAlphaBlendedShaderPutsItsShapeAfterTheOpaqueOnes)
{
    // The setup matches the test before, but no class is set by hand: the update action has to
    // find it from the shader.
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ZefPtr<XBlendModeGL> blend = Make<XBlendModeGL>();
    blend->SetSourceFactor(kBlendFactorSrcAlpha);
    // Neither factor is One, so this is a blend that a check for a One factor alone would take for
    // opaque.
    blend->SetDestFactor(kBlendFactorOneMinusSrcAlpha);
    ZefPtr<XSimpleShader> glassShader = Make<XSimpleShader>();
    EXPECT_EQ(glassShader->m_Attributes.Append(blend.Get()), S_OK);
    ZefPtr<XTriangleSet> glassQuad = Rectangle(8, 8, 40, 40, -5);
    Colour(glassQuad.Get(), 0, 0, 1, 0.5f);
    ZefPtr<XShape> glass = ShapeOf(glassQuad.Get(), glassShader.Get());
    ZefPtr<XUpdateTransparencyAction> update = Make<XUpdateTransparencyAction>();
    // The action runs on the shape before the frame, because the bins need the class when they
    // sort.
    ASSERT_EQ(update->Apply(glass.Get()), S_OK);
    // Checking the class first tells a wrong class apart from a wrong drawing order.
    EXPECT_EQ(glass->GetTransparencyClass(), kTransparencyBlended);
    ZefPtr<XTriangleSet> wallQuad = Rectangle(24, 16, 56, 32, -10);
    Colour(wallQuad.Get(), 1, 1, 0);
    XBinSelector* bin = m_Bins.AddBin();
    EXPECT_EQ(bin->AddChild(glass.Get()), S_OK);
    EXPECT_EQ(bin->AddChild(ShapeOf(wallQuad.Get()).Get()), S_OK);
    // Where the glass covers the wall the wall shows through it.
    ExpectFrame("alpha_blended", {"background 0 0 0", "rect 255 255 0 255 24 16 56 32", "rect 0 0 255 128 8 8 40 40"});
}

// Texture coordinates pointing along +x read the right face; the first frame already shows it.
TEST_F(RenderImageTest, ACubeMapShowsItsFaceFromTheFirstFrame)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ZefPtr<XCubeTextureMap> cube = Make<XCubeTextureMap>();
    cube->m_Enable = true;
    cube->m_MagFilter = kFilterModeNearest;
    cube->m_MinFilter = kFilterModeNearest;
    // The right face alone is red. Any other face read by mistake would show blue.
    cube->SetRight(ImageOf(1, 1, {255, 0, 0}).Get());
    cube->SetLeft(ImageOf(1, 1, {0, 0, 255}).Get());
    cube->SetTop(ImageOf(1, 1, {0, 0, 255}).Get());
    cube->SetBottom(ImageOf(1, 1, {0, 0, 255}).Get());
    cube->SetFront(ImageOf(1, 1, {0, 0, 255}).Get());
    cube->SetBack(ImageOf(1, 1, {0, 0, 255}).Get());
    ZefPtr<XSimpleShader> shader = Make<XSimpleShader>();
    EXPECT_EQ(shader->m_TextureStages.Append(cube.Get()), S_OK);
    ZefPtr<XTriangleSet> quad = Rectangle(8, 8, 56, 40, -5);
    ZefPtr<XTexCoord3fSet> directions = Make<XTexCoord3fSet>();
    // The rectangle is two triangles, so it has six vertices, and all of them get the same
    // direction. The whole quad then samples a single face.
    XVector3* d = directions->m_TexCoord.Edit(6);
    for (int i = 0; i < 6; ++i)
        d[i] = {1, 0, 0};
    quad->SetTexCoordSet(directions.Get());
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(quad.Get(), shader.Get()).Get()), S_OK);
    // The first frame has to upload the faces and draw with them at once; the second repeats the
    // result with the texture already there.
    ExpectFrame("cube_first", {"background 0 0 0", "rect 255 0 0 255 8 8 56 40"});
    ExpectFrame("cube_again", {"background 0 0 0", "rect 255 0 0 255 8 8 56 40"});
}

// The first bin is seen through the first camera and the second bin through the second. If each
// camera drew both bins, four rectangles would appear instead of two.
TEST_F(RenderImageTest, TwoLayersWithTwoCameras)
{
    ZefPtr<XCamera> first = PixelCamera(kWidth, kHeight);
    ZefPtr<XCamera> second = PixelCamera(kWidth, kHeight, -20, 0); // sees everything 20 pixels further right
    SetLayers({first.Get(), second.Get()});
    ZefPtr<XTriangleSet> red = Rectangle(4, 4, 20, 20, -5);
    Colour(red.Get(), 1, 0, 0);
    ZefPtr<XTriangleSet> blue = Rectangle(4, 24, 20, 40, -5);
    Colour(blue.Get(), 0, 0, 1);
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(red.Get()).Get()), S_OK);
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(blue.Get()).Get()), S_OK);
    // Red stays at x = 4 to 20, while blue moves by 20 to 24 to 40. Their heights 4 to 20 and 24
    // to 40 become 28 to 44 and 8 to 24 when counted down from the top.
    ExpectFrame("layers", {"background 0 0 0", "rect 255 0 0 255 4 28 20 44", "rect 0 0 255 255 24 8 40 24"});
}

// The shape has no texture or shader of its own, so each sprite shows as a plain square of its
// colour.
TEST_F(RenderImageTest, ASpriteSet)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ZefPtr<XSpriteSet> sprites = Make<XSpriteSet>();
    const XVector3 positions[2] = {{16, 16, -5}, {44, 30, -5}};
    XVector3* p = sprites->m_Position.Edit(2);
    p[0] = positions[0];
    p[1] = positions[1];
    sprites->m_FrameNumber.Edit(2);
    // The size array and the colour array have a single entry each, which serves for both sprites.
    ZefVec2f* size = sprites->m_Size.Edit(1);
    size[0] = {6, 4}; // half extents
    ZefColor4ub* colour = sprites->m_Color.Edit(1);
    colour[0] = {255, 255, 0, 255};
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(sprites.Get()).Get()), S_OK);
    // Half extents are added on both sides: 16 - 6 = 10 to 16 + 6 = 22 across, and 12 to 20 up,
    // which is 28 to 36 counted from the top.
    ExpectFrame("sprites", {"background 0 0 0", "rect 255 255 0 255 10 28 22 36", "rect 255 255 0 255 38 14 50 22"});
}

// Unlike the world geometry, the text's position counts down from the top, so its y values appear
// in the reference as they are.
TEST_F(RenderImageTest, ScreenTextDrawsOneSquarePerCharacterInWindowPixels)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    // A font whose every glyph is the one white texel.
    ZefPtr<XOglTextureMap> map = Make<XOglTextureMap>();
    map->SetTexture(ImageOf(1, 1, {255, 255, 255}).Get());
    map->m_Enable = true;
    // Modulate multiplies the texel by the text's colour, and with a white texel the text's colour
    // is what shows.
    map->m_Blend = kOglBlendModulate;
    ZefPtr<XTexFont> font = Make<XTexFont>();
    EXPECT_EQ(font->m_TextureStages.Append(map.Get()), S_OK);
    // A table of 256 entries covers every value a one-byte character can have.
    ZefVec2f* coords = font->m_CharCoords.Edit(256);
    ZefVec2f* sizes = font->m_CharSizes.Edit(256);
    for (int i = 0; i < 256; ++i) {
        coords[i] = {0, 0};
        sizes[i] = {1, 1};
    }
    ZefPtr<XScreenText> text = Make<XScreenText>();
    XScreenText::AddLine(text.Get(), " A", {10, 20}, 12, {0, 1, 1, 1});
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(text.Get(), font.Get()).Get()), S_OK);
    // The space draws nothing but still moves on by the 12 pixels of its size, so the A starts at
    // 10 + 12 = 22 and fills 12 x 12 pixels.
    ExpectFrame("screen_text", {"background 0 0 0", "rect 0 255 255 255 22 20 34 32"});
}

// A lit quad sits below a group whose core is the light scope, and an unlit one beside it in the
// same bin. The first must take the light's colour and the second must keep its own.
TEST_F(RenderImageTest, ALightInALightScopeLightsOnlyTheShapesBelowIt)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ZefPtr<XLightingEnable> lighting = Make<XLightingEnable>();
    lighting->SetEnable(true);
    // With no ambient light, and a material that reflects none, the directional light is the only
    // source of colour.
    lighting->SetAmbientColor({0, 0, 0, 1});
    ZefPtr<XMaterial> material = Make<XMaterial>();
    material->SetDiffuse({1, 1, 1, 1});
    material->SetAmbient({0, 0, 0, 1});
    ZefPtr<XSimpleShader> litShader = Make<XSimpleShader>();
    EXPECT_EQ(litShader->m_Attributes.Append(lighting.Get()), S_OK);
    EXPECT_EQ(litShader->m_Attributes.Append(material.Get()), S_OK);
    ZefPtr<XTriangleSet> litQuad = Rectangle(4, 8, 28, 40, -5);
    ZefPtr<XNormal3fSet> normals = Make<XNormal3fSet>();
    XVector3* n = normals->m_Normal.Edit(6);
    // The normals face the viewer and the light shines straight away from the viewer, so it
    // arrives at full strength and no angle has to be allowed for.
    for (int i = 0; i < 6; ++i)
        n[i] = {0, 0, 1};
    litQuad->SetNormalSet(normals.Get());

    ZefPtr<XDirectionalLight> light = Make<XDirectionalLight>();
    light->m_Direction = {0, 0, -1};
    // A white material returns the light's own colour: 0.5 gives 128, 1 gives 255 and 0.25 gives
    // 64 out of 255.
    light->m_DiffuseColor = {0.5f, 1.0f, 0.25f};
    ZefPtr<XLightScope> scope = Make<XLightScope>();
    EXPECT_EQ(scope->m_Lights.Append(light.Get()), S_OK);
    ZefPtr<XGroup> lit = Make<XGroup>();
    // The scope works as the core of the group, so it reaches the shapes below that group and no
    // others.
    lit->SetCore(scope.Get());
    EXPECT_EQ(lit->AddChild(ShapeOf(litQuad.Get(), litShader.Get()).Get()), S_OK);

    ZefPtr<XTriangleSet> plainQuad = Rectangle(36, 8, 60, 40, -5);
    Colour(plainQuad.Get(), 1, 0, 1);
    // The lit group is drawn first, so a light or a lighting switch left on would change the
    // magenta quad after it.
    XBinSelector* bin = m_Bins.AddBin();
    EXPECT_EQ(bin->AddChild(lit.Get()), S_OK);
    EXPECT_EQ(bin->AddChild(ShapeOf(plainQuad.Get()).Get()), S_OK);
    ExpectFrame("light_scope", {"background 0 0 0", "rect 128 255 64 255 4 8 28 40", "rect 255 0 255 255 36 8 60 40"});
}

// A scope with a red, a green and a blue light, then a scope with only the red one: the other
// lights of the larger scope must be off for the second quad.
TEST_F(RenderImageTest, ASmallerLightScopeAfterALargerOneHasOnlyItsOwnLights)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ZefPtr<XLightingEnable> lighting = Make<XLightingEnable>();
    lighting->SetEnable(true);
    lighting->SetAmbientColor({0, 0, 0, 1});
    ZefPtr<XMaterial> material = Make<XMaterial>();
    material->SetDiffuse({1, 1, 1, 1});
    material->SetAmbient({0, 0, 0, 1});
    ZefPtr<XSimpleShader> litShader = Make<XSimpleShader>();
    EXPECT_EQ(litShader->m_Attributes.Append(lighting.Get()), S_OK);
    EXPECT_EQ(litShader->m_Attributes.Append(material.Get()), S_OK);
    // Builds a quad between two x values with normals towards the viewer. Both quads share one lit
    // shader, so the scopes alone make them differ.
    auto litQuad = [&](float x0, float x1) {
        ZefPtr<XTriangleSet> quad = Rectangle(x0, 8, x1, 40, -5);
        ZefPtr<XNormal3fSet> normals = Make<XNormal3fSet>();
        XVector3* n = normals->m_Normal.Edit(6);
        for (int i = 0; i < 6; ++i)
            n[i] = {0, 0, 1};
        quad->SetNormalSet(normals.Get());
        return ShapeOf(quad.Get(), litShader.Get());
    };
    // Each light has the same direction and differs only in colour, so the lights in a scope
    // simply add up.
    auto light = [](float r, float g, float b) {
        ZefPtr<XDirectionalLight> l = Make<XDirectionalLight>();
        l->m_Direction = {0, 0, -1};
        l->m_DiffuseColor = {r, g, b};
        return l;
    };
    // Red, green and blue at full strength add up to white on the white material.
    ZefPtr<XLightScope> three = Make<XLightScope>();
    EXPECT_EQ(three->m_Lights.Append(light(1, 0, 0).Get()), S_OK);
    EXPECT_EQ(three->m_Lights.Append(light(0, 1, 0).Get()), S_OK);
    EXPECT_EQ(three->m_Lights.Append(light(0, 0, 1).Get()), S_OK);
    // This scope fills one light where the other filled three. If the second and third stayed on,
    // this quad would come out white too.
    ZefPtr<XLightScope> redOnly = Make<XLightScope>();
    EXPECT_EQ(redOnly->m_Lights.Append(light(1, 0, 0).Get()), S_OK);
    ZefPtr<XGroup> first = Make<XGroup>();
    first->SetCore(three.Get());
    EXPECT_EQ(first->AddChild(litQuad(4, 28).Get()), S_OK);
    ZefPtr<XGroup> second = Make<XGroup>();
    second->SetCore(redOnly.Get());
    EXPECT_EQ(second->AddChild(litQuad(36, 60).Get()), S_OK);
    XBinSelector* bin = m_Bins.AddBin();
    // The larger scope has to be drawn first. In the other order there would be no surplus lights
    // to switch off and the test would prove nothing.
    EXPECT_EQ(bin->AddChild(first.Get()), S_OK);
    EXPECT_EQ(bin->AddChild(second.Get()), S_OK);
    ExpectFrame("light_scopes", {"background 0 0 0", "rect 255 255 255 255 4 8 28 40", "rect 255 0 0 255 36 8 60 40"});
}

// Both layers are textures of one texel, so the mix is the same all over the quad and comes from
// the vertex alpha alone.
TEST_F(RenderImageTest, ACombinerShaderBlendsItsLayersByTheVertexAlpha)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ZefPtr<XOglTextureMap> red = Make<XOglTextureMap>();
    red->SetTexture(ImageOf(1, 1, {255, 0, 0}).Get());
    red->m_Enable = true;
    ZefPtr<XOglTextureMap> blue = Make<XOglTextureMap>();
    blue->SetTexture(ImageOf(1, 1, {0, 0, 255}).Get());
    blue->m_Enable = true;
    ZefPtr<XMultiTexShader> shader = Make<XMultiTexShader>();
    shader->SetLayer1(red.Get());
    shader->SetLayer2(blue.Get());
    ZefPtr<XTriangleSet> quad = Rectangle(8, 8, 40, 40, -5);
    // An alpha of 0.25 takes the colour a quarter of the way from red to blue: 0.75 * 255 is about
    // 191 and 0.25 * 255 about 64. White vertices leave that mix unchanged.
    Colour(quad.Get(), 1, 1, 1, 0.25f);
    // This quad has no texture. If the combiner's setup were still in force it would not come out
    // as plain green.
    ZefPtr<XTriangleSet> after = Rectangle(44, 8, 60, 40, -5);
    Colour(after.Get(), 0, 1, 0);
    XBinSelector* bin = m_Bins.AddBin();
    EXPECT_EQ(bin->AddChild(ShapeOf(quad.Get(), shader.Get()).Get()), S_OK);
    EXPECT_EQ(bin->AddChild(ShapeOf(after.Get(), Make<XSimpleShader>().Get()).Get()), S_OK);
    // Layer 1 towards layer 2 by the vertex alpha, lit by the vertex colour; the next shape is
    // drawn with the plain environment again.
    ExpectFrame("combiner", {"background 0 0 0", "rect 191 0 64 255 8 8 40 40", "rect 0 255 0 255 44 8 60 40"});
}

// The quad's own coordinates stay at x = 4 to 24. It appears further right only if the bone's
// matrix is applied to its vertices.
TEST_F(RenderImageTest, ASkinnedShapeFollowsItsBone)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ZefPtr<XBone> bone = Make<XBone>();
    bone->m_PoseMatrix.SetIdentity();
    // Row 3 holds the translation in this matrix layout, and column 0 of it is x.
    bone->m_PoseMatrix.At(3, 0) = 20.0f; // the bone moves its vertices 20 pixels right
    ZefPtr<XSkin> skin = Make<XSkin>();
    skin->SetSkeleton(bone.Get());
    ZefPtr<XTriangleSet> quad = Rectangle(4, 8, 24, 40, -5);
    Colour(quad.Get(), 1, 1, 0);
    ZefPtr<XPaletteWeightSet> weights = Make<XPaletteWeightSet>();
    // One weight for each vertex, so no blending between bones takes place.
    weights->m_WeightCount = 1;
    float* w = weights->m_Weight.Edit(6);
    uint8_t* index = weights->m_Indices.Edit(6);
    // All six vertices follow bone 0 with the full weight of 1. A smaller weight would move them
    // only part of the way.
    for (int i = 0; i < 6; ++i) {
        w[i] = 1.0f;
        index[i] = 0;
    }
    quad->SetWeightSet(weights.Get());
    ZefPtr<XSkinShape> shape = Make<XSkinShape>();
    shape->SetGeometry(quad.Get());
    // Index 0 in the weight set means the first entry of this list, so the order of appending has
    // to match the indexes.
    EXPECT_EQ(shape->m_Bones.Append(bone.Get()), S_OK);
    EXPECT_EQ(skin->AddChild(shape.Get()), S_OK);
    EXPECT_EQ(m_Bins.AddBin()->AddChild(skin.Get()), S_OK);
    // The edges move from 4 and 24 to 24 and 44; the height stays as it was.
    ExpectFrame("skinned", {"background 0 0 0", "rect 255 255 0 255 24 8 44 40"});
}

// The two pages have different colours, so the colour of a sprite tells which page it was drawn
// with.
TEST_F(RenderImageTest, AMultiPageSpriteSetDrawsEachGlyphWithItsPage)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ZefPtr<XMultiTexFont> font = Make<XMultiTexFont>();
    // Pages are numbered in the order they are appended: page 0 is red and page 1 green.
    const uint8_t colours[2][3] = {{255, 0, 0}, {0, 255, 0}};
    for (const auto& rgb : colours) {
        ZefPtr<XOglTextureMap> map = Make<XOglTextureMap>();
        map->SetTexture(ImageOf(1, 1, {rgb[0], rgb[1], rgb[2]}).Get());
        map->m_Enable = true;
        ZefPtr<XMultiTexFontPage> page = Make<XMultiTexFontPage>();
        page->SetTexture(map.Get());
        // Eight glyphs on each page are enough for the numbers 5 and 3 used below.
        ZefVec2f* coords = page->m_CharCoords.Edit(8);
        ZefVec2f* sizes = page->m_CharSizes.Edit(8);
        for (int i = 0; i < 8; ++i) {
            coords[i] = {0, 0};
            sizes[i] = {1, 1};
        }
        EXPECT_EQ(font->m_FontPages.Append(page.Get()), S_OK);
    }
    ZefPtr<XMultiPageSpriteSet> text = Make<XMultiPageSpriteSet>();
    XVector3* p = text->m_Position.Edit(2);
    p[0] = {16, 24, -5};
    p[1] = {44, 24, -5};
    uint16_t* frames = text->m_FrameNumber.Edit(2);
    // The high byte is the page and the low byte the glyph. The first sprite uses the second page,
    // so pages handed out in sprite order would give the wrong colours.
    frames[0] = 0x0105; // glyph 5 of page 1
    frames[1] = 0x0003; // glyph 3 of page 0
    // One size serves for both sprites; 6 is half of each side.
    text->m_Size.Edit(1)[0] = {6, 6};
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(text.Get(), font.Get()).Get()), S_OK);
    // The centres at 16 and 44 give 10 to 22 and 38 to 50 across. The height of 24 is the middle
    // of the window, so 18 to 30 reads the same from either end.
    ExpectFrame("multi_page", {"background 0 0 0", "rect 0 255 0 255 10 18 22 30", "rect 255 0 0 255 38 18 50 30"});
}

// One sprite per pixel of the frame, red on the left half and green on the right: far more
// sprites than one batch of generated quads holds.
TEST_F(RenderImageTest, ASpriteSetLargerThanOneBatchCoversEveryPixel)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ZefPtr<XSpriteSet> sprites = Make<XSpriteSet>();
    // 64 * 48 is 3,072 sprites.
    constexpr uint32_t kCount = kWidth * kHeight;
    XVector3* p = sprites->m_Position.Edit(kCount);
    ZefColor4ub* colour = sprites->m_Color.Edit(kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
        // The sprites run row by row, so index 65 is x = 1, y = 1.
        const uint32_t x = i % kWidth, y = i / kWidth;
        // The centre lies half a pixel in and the half extent is 0.5, so a sprite covers exactly
        // its own pixel. Without the offset its edges would fall on pixel centres.
        p[i] = {float(x) + 0.5f, float(y) + 0.5f, -5};
        colour[i] = x < kWidth / 2 ? ZefColor4ub{255, 0, 0, 255} : ZefColor4ub{0, 255, 0, 255};
    }
    sprites->m_FrameNumber.Edit(kCount);
    sprites->m_Size.Edit(1)[0] = {0.5f, 0.5f};
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(sprites.Get()).Get()), S_OK);
    // The sprites cover the window without overlap, so one lost or misplaced where two batches
    // meet leaves a pixel of black background.
    ExpectFrame("many_sprites", {"background 0 0 0", "rect 255 0 0 255 0 0 32 48", "rect 0 255 0 255 32 0 64 48"});
}

// A shadowed text of a few thousand characters on two pages: every glyph one pixel.
TEST_F(RenderImageTest, AMultiPageSpriteSetLargerThanOneBatchCoversEveryPixel)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ZefPtr<XMultiTexFont> font = Make<XMultiTexFont>();
    // Both pages are white, so the colour that shows is the sprite's own whichever page draws it.
    for (int page = 0; page < 2; ++page) {
        ZefPtr<XOglTextureMap> map = Make<XOglTextureMap>();
        map->SetTexture(ImageOf(1, 1, {255, 255, 255}).Get());
        map->m_Enable = true;
        ZefPtr<XMultiTexFontPage> fontPage = Make<XMultiTexFontPage>();
        fontPage->SetTexture(map.Get());
        // Each page has a single glyph, number 0, which takes up the whole texel.
        fontPage->m_CharCoords.Edit(1)[0] = {0, 0};
        fontPage->m_CharSizes.Edit(1)[0] = {1, 1};
        EXPECT_EQ(font->m_FontPages.Append(fontPage.Get()), S_OK);
    }
    ZefPtr<XMultiPageSpriteSet> text = Make<XMultiPageSpriteSet>();
    constexpr uint32_t kCount = kWidth * kHeight;
    XVector3* p = text->m_Position.Edit(kCount);
    uint16_t* frames = text->m_FrameNumber.Edit(kCount);
    ZefColor4ub* colour = text->m_Color.Edit(kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
        const uint32_t x = i % kWidth, y = i / kWidth;
        p[i] = {float(x) + 0.5f, float(y) + 0.5f, -5};
        // Row 0 gives 0x0000 and row 1 gives 0x0100, so the page changes after every 64 glyphs.
        // Glyphs have to keep their place and colour through both the page changes and the batch
        // limits.
        frames[i] = uint16_t((y & 1) << 8); // glyph 0 of page 0 or 1, row by row
        // Colour goes by half of the window and page by single rows, so a colour matched to the
        // wrong glyph would show as stripes or a shifted border.
        colour[i] = y < kHeight / 2 ? ZefColor4ub{0, 0, 255, 255} : ZefColor4ub{255, 255, 0, 255};
    }
    text->m_Size.Edit(1)[0] = {0.5f, 0.5f};
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(text.Get(), font.Get()).Get()), S_OK);
    // Rows count up from the bottom in the world, down from the top in the reference.
    ExpectFrame("many_glyphs", {"background 0 0 0", "rect 255 255 0 255 0 0 64 24", "rect 0 0 255 255 0 24 64 48"});
}

// This test guards the others: a comparison that accepted any picture would let them all pass.
TEST_F(RenderImageTest, TheComparisonRefusesAWrongFrame)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ZefPtr<XTriangleSet> quad = Rectangle(8, 8, 40, 40, -5);
    Colour(quad.Get(), 1, 0, 0);
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(quad.Get()).Get()), S_OK);
    // The frame has the quad at x = 8 to 40 while the reference puts it at 14 to 46. The six
    // columns that differ on each side must make the result something other than zero, which
    // stands for a match.
    EXPECT_NE(CompareFrame("wrong", {"background 0 0 0", "rect 255 0 0 255 14 8 46 40"}), 0);
}

} // namespace
