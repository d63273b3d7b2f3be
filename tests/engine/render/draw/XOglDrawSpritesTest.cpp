// Sprite sets, particle sets and screen text as the draw action builds them: one quad per
// element, turned, faced and coloured as the set says. Frames are read back and compared with
// references that Pillow draws; world x, y are window pixels, references count y down.
#include "tests/engine/render/RenderTestSupport.h"

#include "engine/render/gl/XOglApi.h"
#include "engine/scene/data/attributes/XBlendModeGL.h"
#include "engine/scene/data/attributes/XColorWriteMask.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/attributes/XZBufferWriteEnable.h"
#include "engine/scene/data/geometry/XParticleSet.h"
#include "engine/scene/data/geometry/XScreenText.h"
#include "engine/scene/data/shaders/XMultiTexFont.h"
#include "engine/scene/data/shaders/XMultiTexFontPage.h"
#include "engine/scene/data/sprites/XBillboardSpriteSet.h"
#include "engine/scene/data/sprites/XMultiPageSpriteSet.h"
#include "engine/scene/data/sprites/XPlaneAlignedSpriteSet.h"
#include "engine/scene/data/sprites/XSpriteSet.h"
#include "engine/scene/data/textures/XOglTextureMap.h"

#include <cmath>
#include <functional>

namespace {

constexpr float kQuarterTurn = float(M_PI / 2.0);

struct SpriteCase
{
    const char* Name;
    // The shape to draw (geometry and shader).
    std::function<ZefPtr<XShape>()> Shape;
    // Where the camera stands (x); the world moves the other way on the screen.
    float CameraX;
    std::vector<std::string> Reference;
};

void PrintTo(const SpriteCase& c, std::ostream* os)
{
    *os << c.Name;
}

template <class Set> ZefPtr<Set> Sprites(std::initializer_list<XVector3> centres, std::initializer_list<ZefVec2f> sizes)
{
    ZefPtr<Set> set = Make<Set>();
    XVector3* p = set->m_Position.Edit(uint32_t(centres.size()));
    for (const XVector3& c : centres)
        *p++ = c;
    set->m_FrameNumber.Edit(uint32_t(centres.size()));
    ZefVec2f* s = set->m_Size.Edit(uint32_t(sizes.size()));
    for (const ZefVec2f& size : sizes)
        *s++ = size;
    return set;
}

void OneColour(XSpriteSet* set, ZefColor4ub colour)
{
    set->m_Color.Edit(1)[0] = colour;
}

// A blend over what is there by the vertex alpha.
ZefPtr<XSimpleShader> AlphaBlendShader()
{
    ZefPtr<XBlendModeGL> blend = Make<XBlendModeGL>();
    blend->SetSourceFactor(kBlendFactorSrcAlpha);
    blend->SetDestFactor(kBlendFactorOneMinusSrcAlpha);
    ZefPtr<XSimpleShader> shader = Make<XSimpleShader>();
    EXPECT_EQ(shader->m_Attributes.Append(blend.Get()), S_OK);
    return shader;
}

ZefPtr<XParticleSet> Particles(std::initializer_list<ZefVec4f> positionSizes)
{
    ZefPtr<XParticleSet> set = Make<XParticleSet>();
    ZefVec4f* p = set->m_PositionSize.Edit(uint32_t(positionSizes.size()));
    for (const ZefVec4f& ps : positionSizes)
        *p++ = ps;
    return set;
}

// A font of two pages, each one white texel, every glyph the whole texel.
ZefPtr<XMultiTexFont> TwoPageWhiteFont()
{
    ZefPtr<XMultiTexFont> font = Make<XMultiTexFont>();
    for (int page = 0; page < 2; ++page) {
        ZefPtr<XOglTextureMap> map = Make<XOglTextureMap>();
        map->SetTexture(ImageOf(1, 1, {255, 255, 255}).Get());
        map->m_Enable = true;
        ZefPtr<XMultiTexFontPage> fontPage = Make<XMultiTexFontPage>();
        fontPage->SetTexture(map.Get());
        ZefVec2f* coords = fontPage->m_CharCoords.Edit(4);
        ZefVec2f* sizes = fontPage->m_CharSizes.Edit(4);
        for (int i = 0; i < 4; ++i) {
            coords[i] = {0, 0};
            sizes[i] = {1, 1};
        }
        EXPECT_EQ(font->m_FontPages.Append(fontPage.Get()), S_OK);
    }
    return font;
}

const SpriteCase kCases[] = {
    {"AQuarterTurnSwapsWidthAndHeight",
     [] {
         ZefPtr<XSpriteSet> set = Sprites<XSpriteSet>({{32, 24, -5}}, {{12, 4}});
         set->m_Rotation.Edit(1)[0] = kQuarterTurn;
         OneColour(set.Get(), {255, 0, 0, 255});
         return ShapeOf(set.Get());
     },
     0,
     {"background 0 0 0", "rect 255 0 0 255 28 12 36 36"}},
    {"WithoutSizesEverySpriteIsTwoByTwo",
     [] {
         // Centres two pixels apart tile the square only when each quad is 2 x 2.
         ZefPtr<XSpriteSet> set = Make<XSpriteSet>();
         XVector3* p = set->m_Position.Edit(64);
         for (int i = 0; i < 64; ++i)
             p[i] = {float(9 + 2 * (i % 8)), float(9 + 2 * (i / 8)), -5};
         set->m_FrameNumber.Edit(64);
         OneColour(set.Get(), {0, 255, 0, 255});
         return ShapeOf(set.Get());
     },
     0,
     {"background 0 0 0", "rect 0 255 0 255 8 24 24 40"}},
    {"EachSpriteItsOwnColourAndDisabledOnesLeftOut",
     [] {
         ZefPtr<XSpriteSet> set = Sprites<XSpriteSet>({{12, 24, -5}, {32, 24, -5}, {52, 24, -5}}, {{6, 6}});
         ZefColor4ub* c = set->m_Color.Edit(3);
         c[0] = {255, 0, 0, 255};
         c[1] = {0, 255, 0, 255};
         c[2] = {0, 0, 255, 255};
         uint8_t* enable = set->m_Enable.Edit(3);
         enable[0] = 1;
         enable[1] = 0;
         enable[2] = 1;
         return ShapeOf(set.Get());
     },
     0,
     {"background 0 0 0", "rect 255 0 0 255 6 18 18 30", "rect 0 0 255 255 46 18 58 30"}},
    {"PlaneAlignedQuadsLieAlongTheSetsAxes",
     [] {
         ZefPtr<XPlaneAlignedSpriteSet> set = Sprites<XPlaneAlignedSpriteSet>({{32, 24, -5}}, {{10, 4}});
         set->m_PlaneXAxis = {0, 1, 0};
         set->m_PlaneYAxis = {1, 0, 0};
         OneColour(set.Get(), {255, 255, 0, 255});
         return ShapeOf(set.Get());
     },
     0,
     {"background 0 0 0", "rect 255 255 0 255 28 14 36 34"}},
    {"BillboardsStandWhereTheViewPutsTheirCentres",
     [] {
         ZefPtr<XBillboardSpriteSet> set = Sprites<XBillboardSpriteSet>({{10, 24, -5}}, {{6, 4}});
         OneColour(set.Get(), {0, 255, 255, 255});
         return ShapeOf(set.Get());
     },
     -20,
     {"background 0 0 0", "rect 0 255 255 255 24 20 36 28"}},
    {"AParticleOfOneGreyColour",
     [] {
         ZefPtr<XParticleSet> set = Particles({{32, 24, -5, 8}});
         set->m_Color.Edit(1)[0] = {0.5f, 0.5f, 0.5f, 1.0f};
         return ShapeOf(set.Get());
     },
     0,
     {"background 0 0 0", "rect 128 128 128 255 24 16 40 32"}},
    {"ParticlesTurnedAndColouredEachTheirOwn",
     [] {
         ZefPtr<XParticleSet> set = Particles({{16, 24, -5, 6}, {48, 24, -5, 6}});
         ZefColor4f* c = set->m_Color.Edit(2);
         c[0] = {1, 0, 0, 1};
         c[1] = {0, 0, 1, 1};
         // A square turned by a quarter turn covers the same pixels.
         float* turn = set->m_Rotation.Edit(2);
         turn[0] = kQuarterTurn;
         turn[1] = 0;
         return ShapeOf(set.Get());
     },
     0,
     {"background 0 0 0", "rect 255 0 0 255 10 18 22 30", "rect 0 0 255 255 42 18 54 30"}},
    {"ParticleAlphasAloneFadeWhite",
     [] {
         ZefPtr<XParticleSet> set = Particles({{16, 24, -5, 6}, {48, 24, -5, 6}});
         float* alpha = set->m_Alpha.Edit(2);
         alpha[0] = 0.25f;
         alpha[1] = 1.0f;
         return ShapeOf(set.Get(), AlphaBlendShader().Get());
     },
     0,
     {"background 0 0 0", "rect 64 64 64 255 10 18 22 30", "rect 255 255 255 255 42 18 54 30"}},
    {"MultiPageGradientsStartAtTheirFirstCharacter",
     [] {
         ZefPtr<XMultiPageSpriteSet> set = Make<XMultiPageSpriteSet>();
         XVector3* p = set->m_Position.Edit(3);
         p[0] = {12, 24, -5};
         p[1] = {32, 24, -5};
         p[2] = {52, 24, -5};
         uint16_t* frames = set->m_FrameNumber.Edit(3);
         frames[0] = 0x0001;
         frames[1] = 0x0102;
         frames[2] = 0x0003;
         set->m_Size.Edit(1)[0] = {6, 6};
         set->m_Color.Edit(1)[0] = {255, 0, 0, 255};
         set->m_GradientSettings = XMultiPageSpriteSet::kGradientBoth;
         set->m_TopColor = {0, 255, 0, 255};
         set->m_BottomColor = {0, 255, 0, 255};
         set->m_FirstGradientCharacter = 1;
         return ShapeOf(set.Get(), TwoPageWhiteFont().Get());
     },
     0,
     {"background 0 0 0", "rect 255 0 0 255 6 18 18 30", "rect 0 255 0 255 26 18 38 30",
      "rect 0 255 0 255 46 18 58 30"}},
};

class SpriteFrameTest : public RenderFrameTest, public ::testing::WithParamInterface<SpriteCase>
{
};

TEST_P(SpriteFrameTest, DrawsTheQuadsTheSetDescribes)
{
    const SpriteCase& c = GetParam();
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight, c.CameraX, 0);
    SetLayers({camera.Get()});
    EXPECT_EQ(m_Bins.AddBin()->AddChild(c.Shape().Get()), S_OK);
    ExpectFrame(c.Name, c.Reference);
}

INSTANTIATE_TEST_SUITE_P(Sets, SpriteFrameTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SpriteCase>& info) { return std::string(info.param.Name); });

// Angles, frames and places that are no use still give a defined picture: no turn for an angle
// that is no number, a far turn brought back into range, glyphs past the table drawn with the
// whole texture, text far off the window left out.
using SpriteLimitsTest = RenderFrameTest;

TEST_F(SpriteLimitsTest, OutlandishTurnsFramesAndPlacesDrawWhatTheyCan)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get()});
    ZefPtr<XSpriteSet> sprites = Sprites<XSpriteSet>({{16, 24, -5}, {1000, 24, -5}, {1000, 24, -5}}, {{6, 6}});
    float* turn = sprites->m_Rotation.Edit(3);
    turn[0] = std::nanf("");
    turn[1] = 1.0e30f;
    turn[2] = -INFINITY;
    OneColour(sprites.Get(), {255, 0, 0, 255});
    ZefPtr<XParticleSet> particles = Particles({{48, 24, -5, 6}, {1000, 24, -5, 6}, {1000, 24, -5, 6}});
    float* frame = particles->m_Frame.Edit(3);
    frame[0] = 1.0e12f;
    frame[1] = std::nanf("");
    frame[2] = -3.0f;
    particles->m_Color.Edit(1)[0] = {0, 0, 1, 1};
    ZefPtr<XScreenText> text = Make<XScreenText>();
    XScreenText::AddLine(text.Get(), "AB", {1.0e20f, 10}, 12, {1, 1, 1, 1});
    XScreenText::AddLine(text.Get(), "AB", {std::nanf(""), -1.0e30f}, 12, {1, 1, 1, 1});
    XBinSelector* bin = m_Bins.AddBin();
    EXPECT_EQ(bin->AddChild(ShapeOf(sprites.Get()).Get()), S_OK);
    EXPECT_EQ(bin->AddChild(ShapeOf(particles.Get()).Get()), S_OK);
    EXPECT_EQ(bin->AddChild(ShapeOf(text.Get()).Get()), S_OK);
    ExpectFrame("outlandish", {"background 0 0 0", "rect 255 0 0 255 10 18 22 30", "rect 0 0 255 255 42 18 54 30"});
}

// A sprite that writes depth alone resets the depth where it lies, whatever was nearer there,
// and leaves the colour as it was; what is drawn after it draws over what came before in that
// place only, and draws its colour again.
using DepthOnlySpriteTest = RenderFrameTest;

TEST_F(DepthOnlySpriteTest, WritesItsDepthOverNearerShapesAndNoColour)
{
    ZefPtr<XCamera> camera = PixelCamera(kWidth, kHeight);
    SetLayers({camera.Get(), camera.Get(), camera.Get()});
    // Red over the whole window, near.
    ZefPtr<XTriangleSet> red = Rectangle(0, 0, 64, 48, -10);
    Colour(red.Get(), 1, 0, 0);
    // Plain shaders: a shape without one keeps the state the shape before it left.
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(red.Get(), Make<XSimpleShader>().Get()).Get()), S_OK);
    // The depth-only sprite over the left half, far behind the red.
    ZefPtr<XColorWriteMask> noColour = Make<XColorWriteMask>();
    noColour->SetAll(false);
    ZefPtr<XDepthTest> always = Make<XDepthTest>();
    always->SetCompareFunction(kCompareFunctionAlways);
    ZefPtr<XZBufferWriteEnable> writes = Make<XZBufferWriteEnable>();
    writes->SetEnable(true);
    ZefPtr<XSimpleShader> depthOnly = Make<XSimpleShader>();
    for (XAttribute* attribute : {static_cast<XAttribute*>(noColour.Get()), static_cast<XAttribute*>(always.Get()),
                                  static_cast<XAttribute*>(writes.Get())})
        EXPECT_EQ(depthOnly->m_Attributes.Append(attribute), S_OK);
    ZefPtr<XSpriteSet> quad = Sprites<XSpriteSet>({{16, 24, -90}}, {{16, 24}});
    OneColour(quad.Get(), {255, 255, 255, 255});
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(quad.Get(), depthOnly.Get()).Get()), S_OK);
    // Green over the top half, between the two: it shows only where the sprite reset the depth.
    ZefPtr<XTriangleSet> green = Rectangle(0, 24, 64, 48, -50);
    Colour(green.Get(), 0, 1, 0);
    EXPECT_EQ(m_Bins.AddBin()->AddChild(ShapeOf(green.Get(), Make<XSimpleShader>().Get()).Get()), S_OK);

    ExpectFrame("depth_only", {"background 255 0 0", "rect 0 255 0 255 0 0 32 24"});
    // The depth range maps the view distances 1..100 to 0..1 linearly (orthographic).
    float depth[2] = {};
    ZefOgl().ReadPixels(8, 8, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth[0]);
    ZefOgl().ReadPixels(48, 8, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth[1]);
    EXPECT_NEAR(depth[0], 89.0f / 99.0f, 0.01f) << "the sprite's depth";
    EXPECT_NEAR(depth[1], 9.0f / 99.0f, 0.01f) << "the red's depth";
}

} // namespace
