// zefscreens: makes the pictures and the wipe of the game's own screens.
//
//   zefscreens wipe <out.zef>
//       The screen wipe "TransitionMesh": a black ring in the screen camera's plane whose hole
//       closes over the screen ("Circle_In") and opens again ("Circle_Out"), each in half a
//       second, as a mesh file (an object file whose root graph set holds the geometry and the
//       clips).
//   zefscreens loading <out.tga>
//       The loading screen's small picture: a rounded bar, 64 x 32.
//   zefscreens spinner <out.tga>
//       The loading screen's animation: four 32 x 32 frames side by side of eight dots on a
//       circle, one of them lit, the lit dot two places further in each frame.
//   zefscreens sasbomb <out.tga>
//       The super bomber's bomb on the screen's bomb counter: a dark round bomb with a light
//       shine and a stubby tail, 32 x 32.
//   zefscreens bar <out.tga>
//       The HUD's plain bar: opaque white, 16 x 16, coloured and stretched by the panels that
//       draw with it (the teams' energy bars).
//   zefscreens healthbar <out.tga>
//       The teams' energy bars, 256 x 256, where their frame table cuts it: a dark half-clear
//       plate at the top, then a bar in each allied group's colour (blue, red, yellow and green
//       from the top), each lit along its upper edge; the plate's corner texel is white for the
//       bar's end marker.
//   zefscreens locatorarrow <out.tga>
//   zefscreens selectgribarrow <out.tga>
//       The arrows over the active Grib, 32 x 64, white with a dark rim and pointing down, the tip
//       at the foot's middle; tinted by the Grib's colour. The choose-Grib arrow has a ring above.
//   zefscreens crosshair <out.tga>
//       The weapon's plain crosshair, 32 x 32: a white ring with four ticks and a centre dot, each
//       with a dark rim.
//   zefscreens hudfont <out.tga>
//       The HUD's figures "HUD.Font", 256 x 256, white with a dark rim: the digits 0 to 9 as
//       segments (the zero slashed), then a star, a blank and a per-cent sign, each filling the rectangle where the
//       HUD service's frame table cuts it (two rows of tall glyphs of their own widths).
//   zefscreens weaponicons 1|2|3 <out.tga>
//       The weapon panel's icon sheets "HUD.WP.Icons1" to "HUD.WP.Icons3", 128 x 128: sixteen
//       32 x 32 frames, four to a row from the top left, each weapon's icon at the sheet and
//       frame of its cell in the panel's grid, plain coloured shapes on a dark rim.
//   zefscreens weaponicon <sheet> <frame> <out.tga>
//       One weapon's own picture, 32 x 32, for the HUD panels that load a picture per weapon (the
//       active Grib's weapon, the carried weapon): the icon at that sheet (1 to 3) and frame (0 to
//       15) of the panel's sheets; sheet 0 is the picture of no weapon, a grey ring crossed out.
//   zefscreens healthpreview <out.tga>
//       The health preview's team cards ("HUD.HealthPreview"), 64 x 64: four colour bands (red,
//       blue, green, yellow) 15 high, each a dark rim round a bar, its end cap and the empty rest.
//   zefscreens iconplate <out.tga>
//       The plate behind those pictures ("HUD.GribInfoBack", "HUD.SecondWeapon.Back"), 64 x 64: a
//       dark half-clear disc with a light rim.
//   zefscreens meleehit <out.tga>
//       The melee marker "HUD.Melee.Hit", 32 x 32: an eight-pointed yellow burst, red at its heart.
//   zefscreens corner tl|tr|bl|br <out.tga>
//       A corner of the homing lock-on square, 16 x 16: a white L with a dark rim in that corner.
//   zefscreens telephone <out.tga>
//       The chat's new-message telephone "Chat.Indicator.Bitmap": two 32 x 32 frames side by
//       side of a desk telephone, a dark one and a lit one with ringing marks at its sides; the
//       indicator blinks between them.
//   zefscreens pointer <out.tga>
//       The front end's mouse pointer "FE.Mouse", 32 x 32: a white arrow with a dark rim, drawn
//       turned back by the quarter-and-a-bit the pointer entity turns it, so it stands upright.
//   zefscreens listnavigation <out.tga>
//       The lists' scroll arrows "ZNFE.ListNavigation", 128 x 32: the up arrow and the down arrow
//       side by side, white with a soft edge.
//   zefscreens splodge <out.tga>
//       The dark blot "ZNFE.BlackSplodge1" behind the set-up lists' icons, 128 x 64.
//   zefscreens splodge2 <out.tga>
//       The on-screen keyboard's highlight blot "ZNFE.BlackSplodge2", 128 x 64.
//   zefscreens landchanging <out.tga>
//       The busy pointer "Land.Changing", 128 x 32: four frames of a hill in a ring whose lit
//       quarter turns a quarter each frame.
//   zefscreens mission <out.tga>
//       The level picture "FE.TempMission" where a level has none (and into which level pictures
//       from files are loaded), 128 x 64: dark hills under a dusk sky.
//   zefscreens splash <out.tga>
//       A rain drop's splash on the ground, 32 x 32: a soft white ring round a faint middle.
//   zefscreens ropetrail <out.tga>
//       The ninja rope's strand "Weapon.Trail", 64 x 16: a hemp rope across the picture, its twist
//       in diagonal bands along it, dark at the top and bottom edges. The trail draws it added to
//       what lies behind, so the colour itself fades it out and black is clear.
//   zefscreens whitetrail <out.tga>
//       The white strand "Particle.TrailSprite_W" (the sentry gun's tracers, the rockets' smoke),
//       64 x 16: white across the picture, brightest along its middle and fading to black at the
//       top and bottom edges, a little brighter towards its leading (left) end. Drawn added to
//       what lies behind, like the rope's strand.
//   zefscreens flares <out.tga>
//       The lens flare's seven shapes in white of varying strength, 256 x 256, where the flare's
//       frame table finds them: the glow and the circle in the left half, the ring in the lower
//       right quarter, the faded ring, the faded hexagon, the hexagon and the rainbow ring in the
//       eighths above it.
//   zefscreens landtex <kind> <out.tga>
//       A land texture, 64 x 64 and seamless when repeated: rock, grass, soil, grassflowers,
//       bedrock, ice, girder or checker; or grassfringe, the fringe's atlas of grass tufts.
//   zefscreens watertex glint|shadow|detail <out.tga>
//       A texture of the sea's layers, 128 x 128 and seamless when repeated: the glint's bright
//       specks, the shadow's soft blotches or the detail's fine ripples, grey on black.
//   zefscreens gradient <theme letter>_<time>[_S] <out.tga>
//       A land light gradient, 256 x 1: the main one runs from the shadow colour to full sun at
//       that time of day; the side one ("_S") is grey 128 with a cool tint on the -x side and a
//       warm one on the +x side (the land adds it to the main one less 128).
//
//   zefscreens teaminfo 1|2|3 <out.tga>
//       The team lists' pictures "ZNFE.TeamInfo01" to "ZNFE.TeamInfo03", 128 x 32, four 32 x 32
//       frames across, white with a dark rim: the numbers of Gribs 1 to 6 (the HUD's figures), the
//       computer's skills 1 to 5 (a screen with that many lit dots) and a person (head and
//       shoulders), in that order over the three sheets.
//   zefscreens handicapallies <out.tga>
//       The team lists' icons "ZNFE.HandicapAllies", 256 x 32, eight 32 x 32 frames across:
//       handicap 1, -1 and 0, the allied groups 0 to 3 and the objective bullet.
//   zefscreens demosplash 1|2 <out.tga>
//       The demo's last pictures "ZNFE.DemoSplash1" and "ZNFE.DemoSplash2", 256 x 256: the island
//       by day with a Grib on its hill under the sun, then at night with a bomb under the moon.
//   zefscreens frame <kind> <out.tga>
//       A frame image, 256 x 256, drawn where the frames' texel tables cut it: list (a blue band
//       above an orange one), paper, paper2, armoury (with the name plate), hud-armoury (the HUD's
//       weapon panel frame), companel (128 x 128, the communication panel's two halves), text-normal,
//       text-disabled, text-edit, text-highlight, text-active, charcoal, button-small-normal,
//       button-small-disabled, button-small-highlight, button-big-normal, button-big-highlight,
//       memcard, memcard-high, nav-normal, nav-disabled, nav-highlight, nav-arrows, speech,
//       speech-paper or underline (the menu titles' underline).
//
// Exit status: 0 done, 1 bad command line, 2 the engine did not start, 4 the file could not be
// written.
#include "engine/resources/descriptors/XMeshDescriptor.h"
#include "engine/runtime/ZefStartup.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/io/ZefAtomicSave.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XActionClass.h"
#include "engine/scene/animation/XAnimChannel.h"
#include "engine/scene/animation/XAnimClipLibrary.h"
#include "engine/scene/animation/XAttributeMap.h"
#include "engine/scene/animation/ZefHalfFloat.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/refs/XGraphSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/vertex/XColor4fSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

template <class T> ZefPtr<T> New()
{
    return ZefPtr<T>(static_cast<T*>(T::sClass.CreateInstance()));
}

// The ring: the hole's radius is 1 before scaling; the outer edge lies so far out that even the
// smallest hole (scale kClosedScale) leaves the whole screen covered.
constexpr uint32_t kRingSegments = 64;
constexpr float kOuterRadius = 60000.0f;
// Scales of the hole: closed (below a pixel) and open (past the screen's corners: the screen
// camera sees 640 x 480 units, a shrunk HUD a little more).
constexpr float kClosedScale = 0.01f;
constexpr float kOpenScale = 480.0f;
constexpr float kWipeSeconds = 0.5f;

ZefPtr<XShape> Ring()
{
    ZefPtr<XTriangleSet> set = New<XTriangleSet>();
    ZefPtr<XCoord3fSet> coords = New<XCoord3fSet>();
    ZefPtr<XColor4fSet> colours = New<XColor4fSet>();
    const uint32_t count = kRingSegments * 6;
    XVector3* out = coords->m_Coord.Edit(count);
    ZefColor4f* colour = colours->m_Color.Edit(count);
    const double step = 2.0 * 3.14159265358979323846 / kRingSegments;
    auto point = [](double angle, float radius) {
        return XVector3{float(std::cos(angle)) * radius, float(std::sin(angle)) * radius, 0.0f};
    };
    for (uint32_t i = 0; i < kRingSegments; ++i) {
        const double a = step * i, b = step * (i + 1);
        const XVector3 innerA = point(a, 1.0f), innerB = point(b, 1.0f);
        const XVector3 outerA = point(a, kOuterRadius), outerB = point(b, kOuterRadius);
        // Counter-clockwise, facing the screen camera (+z).
        const XVector3 corners[6] = {innerA, outerA, outerB, innerA, outerB, innerB};
        for (uint32_t k = 0; k < 6; ++k) {
            out[6 * i + k] = corners[k];
            colour[6 * i + k] = {0.0f, 0.0f, 0.0f, 1.0f};
        }
    }
    set->SetCoordSet(coords.Get());
    set->SetColorSet(colours.Get());
    set->m_PrimitiveCount = count / 3;
    ZefPtr<XShape> shape = New<XShape>();
    shape->m_Name = "wipe";
    shape->SetShader(New<XSimpleShader>().Get());
    shape->SetGeometry(set.Get());
    return shape;
}

// The two clips: the ring's scale in x and y from one value to the other, straight.
ZefPtr<XAnimClipLibrary> WipeClips()
{
    ZefPtr<XAnimClipLibrary> library = New<XAnimClipLibrary>();
    if (ZefFailed(library->SetName("clips")) || ZefFailed(library->SetEntryCount(2)) ||
        ZefFailed(XTransform::sClass.Initialise()))
        return nullptr;
    const uint8_t scale = uint8_t(XTransform::sClass.FindField("Scale")->GetIndex());
    for (uint32_t axis = 0; axis < 2; ++axis) {
        XAnimMapEntry& entry = library->GetEntry(axis);
        entry.NodePath = "ring";
        entry.Field = scale;
        entry.SubEntry = uint8_t(axis);
        entry.Flags = kAnimTargetCore;
    }
    ZefResult made = S_OK;
    auto clip = [&](const char* name, float from, float to) {
        const float slope = (to - from) / kWipeSeconds;
        auto key = [&](float time, float value) {
            XAnimKey k;
            k.Time = ZefFloatToHalf(time);
            k.Value = ZefFloatToHalf(value);
            k.InTime = k.OutTime = ZefFloatToHalf(1.0f);
            k.InValue = k.OutValue = ZefFloatToHalf(slope);
            return k;
        };
        XAnimClipRecord* record = nullptr;
        const ZefResult r = library->AddClip(XAnimClipInfo{name, kWipeSeconds}, &record);
        ZefKeepFirstFailure(made, r);
        if (ZefFailed(r))
            return;
        for (uint32_t axis = 0; axis < 2; ++axis) {
            record->Channels[axis].Flags = kAnimChannelMustContribute;
            record->Channels[axis].SetInfinity(kInfinityConstant, kInfinityConstant);
            record->Channels[axis].Keys = {key(0.0f, from), key(kWipeSeconds, to)};
        }
    };
    clip("Circle_In", kOpenScale, kClosedScale);
    clip("Circle_Out", kClosedScale, kOpenScale);
    ZefKeepFirstFailure(made, library->Finalise());
    return ZefSucceeded(made) ? library : nullptr;
}

int BuildWipe(const char* output)
{
    ZefPtr<XGroup> root = New<XGroup>();
    root->m_Name = "TransitionMesh";
    ZefPtr<XGroup> ring = New<XGroup>();
    ring->m_Name = "ring";
    ZefPtr<XTransform> transform = New<XTransform>();
    transform->SetScale({kOpenScale, kOpenScale, 1.0f});
    ring->SetCore(transform.Get());
    ZefResult made = ring->AddChild(Ring().Get());
    ZefKeepFirstFailure(made, root->AddChild(ring.Get()));
    ZefPtr<XGraphSet> set = New<XGraphSet>();
    ZefPtr<XAnimClipLibrary> clips = WipeClips();
    ZefKeepFirstFailure(made, set->Add(XMeshDescriptor::kGeometryGraphType, root.Get(), XString("geometry")));
    ZefKeepFirstFailure(made,
                        clips ? set->Add(XMeshDescriptor::kClipLibraryType, clips.Get(), XString("clips")) : E_FAIL);
    if (ZefFailed(made)) {
        std::fprintf(stderr, "zefscreens: cannot build the wipe\n");
        return 4;
    }
    if (ZefFailed(ZefSaveObject(output, set.Get()))) {
        std::fprintf(stderr, "zefscreens: cannot write %s\n", output);
        return 4;
    }
    return 0;
}

// A picture of 32-bit texels (blue, green, red, alpha), rows from the top.
struct Picture
{
    uint32_t Width, Height;
    std::vector<uint8_t> Texels;
    Picture(uint32_t w, uint32_t h) : Width(w), Height(h), Texels(size_t(w) * h * 4, 0) {}
    void Put(uint32_t x, uint32_t y, uint8_t grey, float coverage)
    {
        uint8_t* t = &Texels[(size_t(y) * Width + x) * 4];
        const uint8_t alpha = uint8_t(std::lround(255.0f * std::fmin(1.0f, std::fmax(0.0f, coverage))));
        if (alpha < t[3])
            return;
        t[0] = t[1] = t[2] = grey;
        t[3] = alpha;
    }
};

// A filled disc, its edge smoothed over one texel.
void Disc(Picture& p, float cx, float cy, float radius, uint8_t grey)
{
    for (uint32_t y = 0; y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x) {
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            if (d < radius + 1.0f)
                p.Put(x, y, grey, radius + 0.5f - d);
        }
}

int WriteTga(const Picture& p, const char* output)
{
    // An uncompressed 32-bit TGA, bottom row first.
    std::vector<uint8_t> file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (uint32_t v : {p.Width, p.Height}) {
        file.push_back(uint8_t(v & 0xFF));
        file.push_back(uint8_t(v >> 8));
    }
    file.push_back(32);
    file.push_back(8);
    for (uint32_t row = 0; row < p.Height; ++row) {
        const uint8_t* line = &p.Texels[size_t(p.Height - 1 - row) * p.Width * 4];
        file.insert(file.end(), line, line + size_t(p.Width) * 4);
    }
    if (ZefFailed(ZefSaveFileAtomically(output, file.data(), file.size(), "zefscreens")))
        return 4;
    return 0;
}

int BuildLoading(const char* output)
{
    // A rounded bar: a row of overlapping discs.
    Picture p(64, 32);
    for (float x = 14.0f; x <= 50.0f; x += 1.0f)
        Disc(p, x, 16.0f, 10.0f, 184);
    return WriteTga(p, output);
}

int BuildSpinner(const char* output)
{
    constexpr uint32_t kFrame = 32, kDots = 8;
    Picture p(kFrame * 4, kFrame);
    for (uint32_t frame = 0; frame < 4; ++frame)
        for (uint32_t dot = 0; dot < kDots; ++dot) {
            const double angle = 2.0 * 3.14159265358979323846 * dot / kDots;
            const bool lit = dot == frame * 2;
            Disc(p, float(frame * kFrame) + 16.0f + 11.0f * float(std::cos(angle)),
                 16.0f - 11.0f * float(std::sin(angle)), lit ? 3.5f : 2.5f, lit ? 255 : 120);
        }
    return WriteTga(p, output);
}

int BuildBar(const char* output)
{
    Picture p(16, 16);
    for (uint32_t y = 0; y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x)
            p.Put(x, y, 255, 1.0f);
    return WriteTga(p, output);
}

// A run of texels of one colour, rows from the top.
void HealthBarBox(Picture& p, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, const uint8_t (&bgra)[4])
{
    for (uint32_t y = y0; y < y0 + h && y < p.Height; ++y)
        for (uint32_t x = x0; x < x0 + w && x < p.Width; ++x)
            std::copy(bgra, bgra + 4, &p.Texels[(size_t(y) * p.Width + x) * 4]);
}

int BuildHealthBar(const char* output)
{
    Picture p(256, 256);
    const uint8_t plate[4] = {24, 20, 20, 150};
    HealthBarBox(p, 6, 2, 244, 49, plate);
    // The groups' bars by row (blue, red, yellow, green), in the alliance colours (blue, green, red).
    const uint8_t groups[4][3] = {{255, 127, 108}, {60, 78, 255}, {77, 218, 255}, {123, 244, 59}};
    const uint32_t rows[4] = {53, 104, 155, 206};
    for (size_t i = 0; i < 4; ++i)
        for (uint32_t y = 0; y < 49; ++y) {
            // Lighter near the top edge, darker towards the foot.
            const float shade = y < 12 ? 1.0f + float(12 - y) * 0.04f : 1.0f - float(y - 12) * 0.008f;
            uint8_t c[4];
            for (size_t k = 0; k < 3; ++k)
                c[k] = uint8_t(std::fmin(255.0f, float(groups[i][k]) * shade));
            c[3] = 255;
            HealthBarBox(p, 6, rows[i] + y, 244, 1, c);
        }
    const uint8_t white[4] = {255, 255, 255, 255};
    HealthBarBox(p, 57, 5, 1, 1, white);
    return WriteTga(p, output);
}

// Whether (x, y) lies at least inset texels inside the down arrow: a shaft over a wide head.
bool ArrowCovers(float x, float y, float inset)
{
    const bool shaft = x >= 10.0f + inset && x <= 22.0f - inset && y >= 4.0f + inset && y <= 36.0f;
    // The head: from 30 wide at y = 30 to the tip at y = 62, its sides' distance measured across.
    const float half = (62.0f - y) * 15.0f / 32.0f;
    const bool head = y >= 30.0f + inset && y <= 62.0f && std::fabs(x - 16.0f) <= half - inset * 1.1f;
    return shaft || head;
}

int BuildArrow(bool ring, const char* output)
{
    Picture p(32, 64);
    for (uint32_t y = 0; y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x) {
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            if (ArrowCovers(cx, cy, 2.0f))
                p.Put(x, y, 255, 1.0f);
            else if (ArrowCovers(cx, cy, 0.0f))
                p.Put(x, y, 40, 1.0f);
        }
    if (ring)
        for (uint32_t y = 0; y < 12; ++y)
            for (uint32_t x = 0; x < p.Width; ++x) {
                const float d = std::hypot(float(x) + 0.5f - 16.0f, float(y) + 0.5f - 6.0f);
                if (d > 3.0f && d < 6.0f)
                    p.Put(x, y, 255, 1.0f);
            }
    return WriteTga(p, output);
}

int BuildCrosshair(const char* output)
{
    Picture p(32, 32);
    // The rim first, wider and dark; the white strokes go over it.
    for (const auto& [width, grey] : {std::pair{3.2f, uint8_t(30)}, std::pair{1.4f, uint8_t(255)}})
        for (uint32_t y = 0; y < p.Height; ++y)
            for (uint32_t x = 0; x < p.Width; ++x) {
                const float dx = float(x) + 0.5f - 16.0f, dy = float(y) + 0.5f - 16.0f;
                const float ring = std::fabs(std::hypot(dx, dy) - 10.0f);
                const bool tick = (std::fabs(dx) < width * 0.5f && std::fabs(dy) > 6.0f && std::fabs(dy) < 15.0f) ||
                                  (std::fabs(dy) < width * 0.5f && std::fabs(dx) > 6.0f && std::fabs(dx) < 15.0f);
                if (ring < width * 0.5f || tick || std::hypot(dx, dy) < width * 0.6f)
                    p.Put(x, y, grey, 1.0f);
            }
    return WriteTga(p, output);
}

// Whether a point of a 32 x 64 frame (u 0 to 1 across, v 0 to 1 down) lies on glyph g's strokes,
// w being the strokes' half width in the frame's height.
bool HudFontStroke(uint32_t g, float u, float v, float w)
{
    const float wu = 2.0f * w; // the frame is half as wide as it is tall
    auto across = [w, wu](float v0, float u, float v, float from, float to) {
        return std::fabs(v - v0) < w && u > from - wu && u < to + wu;
    };
    auto down = [w, wu](float u0, float u, float v, float from, float to) {
        return std::fabs(u - u0) < wu && v > from - w && v < to + w;
    };
    if (g < 10) {
        // Segments a (top) b c (right) d (bottom) e f (left) g (middle), bit 0 = a.
        static const uint8_t kSegments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
        const uint8_t s = kSegments[g];
        const float l = 0.22f, r = 0.78f, t = 0.1f, m = 0.5f, b = 0.9f;
        // The zero is slashed: its six segments alone are a plain box, a font's sign for a missing
        // glyph.
        if (g == 0 && std::fabs((u - l) / (r - l) + (v - t) / (b - t) - 1.0f) < 2.0f * w && u > l && u < r && v > t &&
            v < b)
            return true;
        return ((s & 0x01) && across(t, u, v, l, r)) || ((s & 0x02) && down(r, u, v, t, m)) ||
               ((s & 0x04) && down(r, u, v, m, b)) || ((s & 0x08) && across(b, u, v, l, r)) ||
               ((s & 0x10) && down(l, u, v, m, b)) || ((s & 0x20) && down(l, u, v, t, m)) ||
               ((s & 0x40) && across(m, u, v, l, r));
    }
    const float x = (u - 0.5f) * 0.5f, y = v - 0.5f; // in the frame's height about its middle
    if (g == 10)                                     // a star: three strokes crossing in the middle
        for (float a : {0.0f, 1.0472f, 2.0944f}) {
            const float along = x * std::cos(a) + y * std::sin(a), off = -x * std::sin(a) + y * std::cos(a);
            if (std::fabs(off) < w && std::fabs(along) < 0.22f)
                return true;
        }
    if (g == 12) { // per cent: a slash between two small rings
        const bool rings = std::fabs(std::hypot(x + 0.12f, y + 0.25f) - 0.07f) < w * 0.7f ||
                           std::fabs(std::hypot(x - 0.12f, y - 0.25f) - 0.07f) < w * 0.7f;
        const bool slash = std::fabs(x * 0.94f + y * 0.35f) < w * 0.7f && std::fabs(y) < 0.4f;
        return rings || slash;
    }
    return false;
}

int BuildCorner(const std::string& which, const char* output)
{
    if (which != "tl" && which != "tr" && which != "bl" && which != "br")
        return 1;
    Picture p(16, 16);
    const bool right = which[1] == 'r', bottom = which[0] == 'b'; // rows from the top
    for (const auto& [width, grey] : {std::pair{5.0f, uint8_t(30)}, std::pair{3.0f, uint8_t(255)}})
        for (uint32_t y = 0; y < p.Height; ++y)
            for (uint32_t x = 0; x < p.Width; ++x) {
                const float dx = right ? 15.5f - float(x) : float(x) + 0.5f;
                const float dy = bottom ? 15.5f - float(y) : float(y) + 0.5f;
                if ((dx < width && dy < 15.0f) || (dy < width && dx < 15.0f))
                    p.Put(x, y, grey, 1.0f);
            }
    return WriteTga(p, output);
}

int BuildHudFont(const char* output)
{
    // Where the HUD service's frame table (HudFontTable) cuts each glyph: x, y, width and height in
    // texels of the 256 x 256 picture, rows from the top. Frame 13 is a blank speck.
    constexpr uint32_t kGlyphs = 13;
    static const uint32_t kRects[kGlyphs][4] = {
        {1, 2, 39, 124},     {42, 2, 25, 124},  {69, 2, 37, 124},    {107, 2, 39, 124},  {148, 2, 41, 124},
        {190, 2, 39, 124},   {1, 130, 39, 124}, {41, 130, 35, 124},  {77, 130, 39, 124}, {118, 130, 38, 124},
        {158, 130, 53, 124}, {231, 2, 20, 124}, {213, 130, 42, 124},
    };
    Picture p(256, 256);
    for (const auto& [width, grey] : {std::pair{0.06f, uint8_t(30)}, std::pair{0.035f, uint8_t(255)}})
        for (uint32_t g = 0; g < kGlyphs; ++g) {
            const uint32_t* r = kRects[g];
            for (uint32_t y = 0; y < r[3]; ++y)
                for (uint32_t x = 0; x < r[2]; ++x) {
                    const float u = (float(x) + 0.5f) / float(r[2]), v = (float(y) + 0.5f) / float(r[3]);
                    if (HudFontStroke(g, u, v, width))
                        p.Put(r[0] + x, r[1] + y, grey, 1.0f);
                }
        }
    return WriteTga(p, output);
}

int BuildSplash(const char* output)
{
    Picture p(32, 32);
    for (uint32_t y = 0; y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x) {
            const float d = std::hypot(float(x) + 0.5f - 16.0f, float(y) + 0.5f - 16.0f);
            const float ring = 1.0f - std::fabs(d - 12.0f) / 3.0f;
            p.Put(x, y, 255, std::fmax(ring, d < 12.0f ? 0.15f : 0.0f));
        }
    return WriteTga(p, output);
}

int BuildRopeTrail(const char* output)
{
    Picture p(64, 16);
    const float kTwoPi = 6.2831853f;
    for (uint32_t y = 0; y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x) {
            // Round across (v), lit on its middle; the twist runs in bands eight texels apart.
            const float across = (float(y) + 0.5f) / float(p.Height) * 2.0f - 1.0f;
            const float round = std::fmax(0.0f, 1.0f - across * across);
            const float twist = 0.7f + 0.3f * std::cos(kTwoPi * (float(x) + 2.0f * float(y)) / 8.0f);
            const float light = round * twist;
            uint8_t* t = &p.Texels[(size_t(y) * p.Width + x) * 4];
            t[0] = uint8_t(std::lround(150.0f * light));
            t[1] = uint8_t(std::lround(122.0f * light));
            t[2] = uint8_t(std::lround(80.0f * light));
            t[3] = uint8_t(std::lround(255.0f * round));
        }
    return WriteTga(p, output);
}

int BuildWhiteTrail(const char* output)
{
    Picture p(64, 16);
    for (uint32_t y = 0; y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x) {
            const float across = (float(y) + 0.5f) / float(p.Height) * 2.0f - 1.0f;
            const float core = std::fmax(0.0f, 1.0f - across * across);
            const float along = 1.0f - 0.3f * (float(x) + 0.5f) / float(p.Width);
            const float light = core * core * along;
            const uint8_t grey = uint8_t(std::lround(255.0f * light));
            uint8_t* t = &p.Texels[(size_t(y) * p.Width + x) * 4];
            t[0] = grey;
            t[1] = grey;
            t[2] = grey;
            t[3] = uint8_t(std::lround(255.0f * core));
        }
    return WriteTga(p, output);
}

// One frame of the telephone at x0: the handset over the body with its dial, drawn first wider in
// the rim's grey and then in the face's, so that it reads on any background.
void TelephoneFrame(Picture& p, float x0, uint8_t face, bool ringing)
{
    for (const auto& [grow, grey] : {std::pair{1.2f, uint8_t(20)}, std::pair{0.0f, face}}) {
        for (float x = 9.0f; x <= 23.0f; x += 0.5f)
            Disc(p, x0 + x, 9.0f, 2.5f + grow, grey);
        Disc(p, x0 + 8.0f, 11.0f, 3.5f + grow, grey);
        Disc(p, x0 + 24.0f, 11.0f, 3.5f + grow, grey);
        // The body widens downwards: its half width grows from 6 to 10 texels.
        for (uint32_t y = 0; y < p.Height; ++y)
            for (uint32_t x = 0; x < 32; ++x) {
                const float u = float(x) + 0.5f - 16.0f, v = float(y) + 0.5f;
                const float half = 6.0f + 4.0f * (v - 15.0f) / 12.0f + grow;
                if (v > 15.0f - grow && v < 27.0f + grow && std::fabs(u) < half)
                    p.Put(uint32_t(x0) + x, y, grey, 1.0f);
            }
    }
    Disc(p, x0 + 16.0f, 21.0f, 3.0f, uint8_t(255 - face / 2));
    if (!ringing)
        return;
    // Two short arcs each side, away from the body.
    for (uint32_t y = 0; y < p.Height; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const float dx = float(x) + 0.5f - 16.0f, dy = float(y) + 0.5f - 17.0f;
            const float d = std::hypot(dx, dy);
            if (std::fabs(dy) < 0.6f * std::fabs(dx) && std::fabs(dx) > 11.0f &&
                (std::fabs(d - 13.5f) < 0.8f || std::fabs(d - 15.5f) < 0.6f))
                p.Put(uint32_t(x0) + x, y, 255, 1.0f);
        }
}

int BuildTelephone(const char* output)
{
    Picture p(64, 32);
    TelephoneFrame(p, 0.0f, 70, false);
    TelephoneFrame(p, 32.0f, 235, true);
    return WriteTga(p, output);
}

// The pointer is shown turned by 0.98 radians (clockwise on the screen) and centred 14 units
// right of and below its position; each texel is taken to the screen that way and inked when it
// falls inside an upright arrow whose tip is as near the position as the picture reaches.
int BuildPointer(const char* output)
{
    Picture p(32, 32);
    const float c = std::cos(0.98f);
    const float s = std::sin(0.98f);
    // The arrow, y up, from the position: tip, down the left side, notch, tail, back to the tip.
    const float arrow[][2] = {{3.0f, -3.0f},   {3.0f, -21.0f},  {7.5f, -16.5f}, {11.0f, -23.0f},
                              {14.0f, -21.5f}, {10.5f, -15.5f}, {16.5f, -15.5f}};
    const size_t n = sizeof arrow / sizeof arrow[0];
    for (uint32_t ty = 0; ty < p.Height; ++ty)
        for (uint32_t tx = 0; tx < p.Width; ++tx) {
            const float px = float(tx) + 0.5f - 16.0f;
            const float py = 16.0f - (float(ty) + 0.5f);
            const float x = px * c + py * s + 14.0f;
            const float y = -px * s + py * c - 14.0f;
            bool inside = false;
            float edge = 1e9f;
            for (size_t i = 0, j = n - 1; i < n; j = i++) {
                const float ax = arrow[j][0], ay = arrow[j][1], bx = arrow[i][0], by = arrow[i][1];
                if ((by > y) != (ay > y) && x < (ax - bx) * (y - by) / (ay - by) + bx)
                    inside = !inside;
                const float dx = ax - bx, dy = ay - by;
                const float t = std::clamp(((x - bx) * dx + (y - by) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
                edge = std::min(edge, std::hypot(x - bx - t * dx, y - by - t * dy));
            }
            if (inside)
                p.Put(tx, ty, edge < 1.5f ? 20 : 255, 1.0f);
            else if (edge < 1.0f)
                p.Put(tx, ty, 20, 1.0f - edge);
        }
    return WriteTga(p, output);
}

int BuildBombIcon(const char* output)
{
    // The tail first: a short bar of overlapping discs above the body, which is drawn over it.
    Picture p(32, 32);
    for (float y = 4.0f; y <= 12.0f; y += 1.0f)
        Disc(p, 16.0f, y, 3.5f, 150);
    Disc(p, 16.0f, 19.0f, 11.0f, 48);
    Disc(p, 12.5f, 15.5f, 2.5f, 220);
    return WriteTga(p, output);
}

// One shape of the flare in the square cell at (x0, y0) of the given side: the strength at a
// distance d (0 at the centre, 1 at the cell's edge) and angle a around the centre.
template <class Strength> void FlareCell(Picture& p, uint32_t x0, uint32_t y0, uint32_t side, Strength strength)
{
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const float dx = (float(x) + 0.5f) / float(side) * 2.0f - 1.0f;
            const float dy = (float(y) + 0.5f) / float(side) * 2.0f - 1.0f;
            const float coverage = std::fmin(1.0f, std::fmax(0.0f, strength(std::hypot(dx, dy), std::atan2(dy, dx))));
            uint8_t* t = &p.Texels[(size_t(y0 + y) * p.Width + x0 + x) * 4];
            t[0] = t[1] = t[2] = 255;
            t[3] = uint8_t(std::lround(255.0f * coverage));
        }
}

int BuildFlares(const char* output)
{
    Picture p(256, 256);
    const float pi = 3.14159265f;
    // The distance to a hexagon's edge at unit inner radius, along angle a.
    auto hex = [pi](float d, float a) {
        const float sector = std::fmod(std::fabs(a), pi / 3.0f) - pi / 6.0f;
        return d * std::cos(sector) / std::cos(pi / 6.0f);
    };
    auto band = [](float d, float at, float width) { return std::fmax(0.0f, 1.0f - std::fabs(d - at) / width); };
    // Frame 0, the glow on the sun: a bright core fading out.
    FlareCell(p, 0, 128, 128, [](float d, float) { return d < 1.0f ? std::pow(1.0f - d, 2.2f) : 0.0f; });
    // Frame 1, a soft circle.
    FlareCell(p, 0, 0, 128, [](float d, float) { return d < 0.8f ? 0.5f : std::fmax(0.0f, (0.95f - d) * 3.3f); });
    // Frame 2, a faded ring.
    FlareCell(p, 128, 64, 64, [band](float d, float) { return 0.6f * band(d, 0.75f, 0.2f); });
    // Frame 3, a ring.
    FlareCell(p, 128, 128, 128, [band](float d, float) { return band(d, 0.85f, 0.08f); });
    // Frame 4, a faded hexagon.
    FlareCell(p, 192, 64, 64, [hex](float d, float a) { return hex(d, a) < 0.85f ? 0.25f + 0.3f * hex(d, a) : 0.0f; });
    // Frame 5, a hexagon.
    FlareCell(p, 128, 0, 64, [hex](float d, float a) { return hex(d, a) < 0.85f ? 0.6f : 0.0f; });
    // Frame 6, a wide soft ring for the rainbow colours.
    FlareCell(p, 192, 0, 64, [band](float d, float) { return 0.5f * band(d, 0.7f, 0.25f); });
    return WriteTga(p, output);
}

// Seamless value noise of the given period (cells across the picture), 0 to 1.
float LandNoiseHash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float LandNoise(float u, float v, uint32_t period, uint32_t seed)
{
    const float x = u * float(period), y = v * float(period);
    const uint32_t x0 = uint32_t(x), y0 = uint32_t(y);
    const float fx = x - float(x0), fy = y - float(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](uint32_t i, uint32_t j) { return LandNoiseHash(i % period, j % period, seed); };
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// Three octaves, 0 to 1.
float LandFbm(float u, float v, uint32_t seed)
{
    return (LandNoise(u, v, 4, seed) * 4 + LandNoise(u, v, 8, seed + 1) * 2 + LandNoise(u, v, 16, seed + 2)) / 7.0f;
}

struct LandTexel
{
    float R, G, B;
};

LandTexel LandMix(const LandTexel& a, const LandTexel& b, float t)
{
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

// The texel of a land texture at (u, v) in 0..1; false for an unknown kind.
bool LandTexture(const std::string& kind, float u, float v, LandTexel* out)
{
    const float n = LandFbm(u, v, 7), fine = LandNoise(u, v, 32, 11);
    if (kind == "rock") {
        const float crack = std::fabs(LandNoise(u, v, 8, 3) - 0.5f) < 0.03f ? 0.7f : 1.0f;
        *out = LandMix({105, 100, 92}, {170, 165, 155}, n * 0.8f + fine * 0.2f);
        *out = {out->R * crack, out->G * crack, out->B * crack};
    } else if (kind == "grass" || kind == "grassflowers") {
        *out = LandMix({55, 110, 35}, {110, 170, 60}, n * 0.6f + fine * 0.4f);
        if (kind == "grassflowers" && LandNoiseHash(uint32_t(u * 64), uint32_t(v * 64), 5) > 0.97f)
            *out = LandNoiseHash(uint32_t(u * 64), uint32_t(v * 64), 6) > 0.5f ? LandTexel{240, 225, 70}
                                                                               : LandTexel{235, 235, 240};
    } else if (kind == "soil") {
        *out = LandMix({95, 65, 40}, {150, 110, 70}, n * 0.7f + fine * 0.3f);
        if (LandNoiseHash(uint32_t(u * 64), uint32_t(v * 64), 9) > 0.96f)
            *out = {135, 125, 115}; // pebbles
    } else if (kind == "bedrock") {
        *out = LandMix({50, 48, 52}, {95, 90, 95}, n * 0.7f + fine * 0.3f);
    } else if (kind == "ice") {
        const float streak = LandNoise(u * 0.25f + v, v, 4, 13);
        *out = LandMix({170, 205, 230}, {235, 248, 255}, streak * 0.7f + fine * 0.3f);
    } else if (kind == "girder") {
        const bool rivet =
            std::fmod(u * 8.0f, 1.0f) > 0.4f && std::fmod(u * 8.0f, 1.0f) < 0.6f && (v < 0.1f || v > 0.9f);
        const bool edge = v < 0.06f || v > 0.94f;
        *out = LandMix({150, 60, 40}, {190, 85, 55}, fine);
        if (edge)
            *out = {110, 45, 30};
        if (rivet)
            *out = {205, 120, 90};
    } else if (kind == "checker") {
        const bool dark = (uint32_t(u * 8) + uint32_t(v * 8)) % 2 != 0;
        *out = dark ? LandTexel{90, 90, 90} : LandTexel{200, 200, 200};
    } else {
        return false;
    }
    return true;
}

uint8_t LandByte(float value)
{
    return uint8_t(std::lround(std::fmin(255.0f, std::fmax(0.0f, value))));
}

// The fringe's grass tufts: eight cells (2 across, 4 down), blades growing up from each cell's
// bottom edge, where the fringe's roots sit; clear between the blades.
int BuildGrassFringe(const char* output)
{
    constexpr uint32_t kSize = 64, kCellW = 32, kCellH = 16;
    Picture p(kSize, kSize);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const uint32_t cell = (y / kCellH) * 2 + x / kCellW;
            const float up = float(kCellH - 1 - y % kCellH) / float(kCellH - 1); // 0 at the roots
            const float blade = 0.35f + 0.65f * LandNoiseHash(x, cell, 21);
            uint8_t* texel = &p.Texels[(size_t(y) * kSize + x) * 4];
            const bool inside = up <= blade && (x % kCellW) > 0 && (x % kCellW) < kCellW - 1;
            const LandTexel c = LandMix({40, 95, 25}, {120, 185, 70}, up);
            texel[0] = LandByte(c.B);
            texel[1] = LandByte(c.G);
            texel[2] = LandByte(c.R);
            texel[3] = inside ? 255 : 0;
        }
    return WriteTga(p, output);
}

int BuildLandTexture(const std::string& kind, const char* output)
{
    if (kind == "grassfringe")
        return BuildGrassFringe(output);
    constexpr uint32_t kSize = 64;
    Picture p(kSize, kSize);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            LandTexel t;
            if (!LandTexture(kind, (float(x) + 0.5f) / kSize, (float(y) + 0.5f) / kSize, &t))
                return 1;
            // The file keeps blue, green, red, alpha.
            uint8_t* texel = &p.Texels[(size_t(y) * kSize + x) * 4];
            texel[0] = LandByte(t.B);
            texel[1] = LandByte(t.G);
            texel[2] = LandByte(t.R);
            texel[3] = 255;
        }
    return WriteTga(p, output);
}

// A water texture, 128 x 128 and seamless when repeated: sums of waves whose frequencies are
// whole numbers of cycles across the picture.
//   glint: bright specks where the waves' crests meet, black between (the sun's sparkle);
//   shadow: soft grey blotches (where the layer darkens the sea);
//   detail: fine grey ripples.
int BuildWaterTexture(const std::string& kind, const char* output)
{
    struct Wave
    {
        float K, L, Phase, Weight;
    };
    static const Wave kLong[] = {{1, 2, 0.3f, 1.0f}, {2, -1, 1.7f, 0.8f}, {3, 1, 4.1f, 0.6f}, {-1, 3, 2.6f, 0.5f}};
    static const Wave kShort[] = {
        {5, 3, 0.9f, 1.0f}, {-4, 6, 3.3f, 0.9f}, {7, -2, 5.2f, 0.7f}, {3, 8, 1.1f, 0.6f}, {9, 5, 2.2f, 0.4f}};
    const Wave* waves = kind == "shadow" ? kLong : kShort;
    const size_t count = kind == "shadow" ? std::size(kLong) : std::size(kShort);
    if (kind != "glint" && kind != "shadow" && kind != "detail")
        return 1;
    constexpr uint32_t kSize = 128;
    constexpr float kTwoPi = 6.2831853f;
    Picture p(kSize, kSize);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const float u = float(x) / kSize;
            const float v = float(y) / kSize;
            float sum = 0.0f, total = 0.0f;
            for (size_t i = 0; i < count; ++i) {
                sum += waves[i].Weight * std::sin(kTwoPi * (waves[i].K * u + waves[i].L * v) + waves[i].Phase);
                total += waves[i].Weight;
            }
            const float f = sum / total; // -1..1
            float grey = 0.0f;
            if (kind == "glint")
                grey = std::pow(std::fmax(0.0f, f), 6.0f) * 4.0f;
            else if (kind == "shadow")
                grey = 0.5f + 0.5f * f;
            else
                grey = 0.5f + 0.35f * f;
            const uint8_t b = uint8_t(std::lround(255.0f * std::fmin(1.0f, std::fmax(0.0f, grey))));
            uint8_t* texel = &p.Texels[(size_t(y) * kSize + x) * 4];
            texel[0] = texel[1] = texel[2] = b;
            texel[3] = 255;
        }
    return WriteTga(p, output);
}

// "<theme letter>_<time>" or the same with "_S".
int BuildLandGradient(const std::string& name, const char* output)
{
    const bool side = name.size() > 2 && name.compare(name.size() - 2, 2, "_S") == 0;
    const std::string time = name.size() > 2 ? name.substr(2, name.size() - 2 - (side ? 2 : 0)) : "";
    LandTexel shadow, sun;
    if (time == "DAY") {
        shadow = {70, 75, 95};
        sun = {255, 250, 235};
    } else if (time == "EVENING") {
        shadow = {60, 45, 60};
        sun = {255, 205, 150};
    } else if (time == "NIGHT") {
        shadow = {25, 30, 55};
        sun = {140, 155, 200};
    } else {
        return 1;
    }
    constexpr uint32_t kWidth = 256;
    Picture p(kWidth, 1);
    for (uint32_t x = 0; x < kWidth; ++x) {
        const float t = float(x) / float(kWidth - 1);
        LandTexel c;
        if (side) {
            // Index by the normal's x: cool on the -x side, warm on the +x side, 128 between.
            const float k = (t - 0.5f) * 2.0f;
            c = {128 + 14 * k, 128 + 4 * k, 128 - 12 * k};
        } else {
            // Sun levels below 128 face away from the sun: they keep the shadow colour, a little
            // darker the further they face away.
            const float lit = t < 0.5f ? 0.0f : (t - 0.5f) * 2.0f;
            c = LandMix(shadow, sun, lit);
            if (t < 0.5f)
                c = LandMix({shadow.R * 0.8f, shadow.G * 0.8f, shadow.B * 0.8f}, shadow, t * 2.0f);
        }
        uint8_t* texel = &p.Texels[size_t(x) * 4];
        texel[0] = LandByte(c.B);
        texel[1] = LandByte(c.G);
        texel[2] = LandByte(c.R);
        texel[3] = 255;
    }
    return WriteTga(p, output);
}

} // namespace

// The front end's frames: flat colours with a darker rim, so every piece reads as a frame.
struct FrameInk
{
    uint8_t R, G, B, A;
};

void FramePut(Picture& p, uint32_t x, uint32_t y, FrameInk c)
{
    if (x >= p.Width || y >= p.Height)
        return;
    // The file keeps blue, green, red, alpha.
    uint8_t* t = &p.Texels[(size_t(y) * p.Width + x) * 4];
    t[0] = c.B;
    t[1] = c.G;
    t[2] = c.R;
    t[3] = c.A;
}

FrameInk FrameShade(FrameInk c, float f)
{
    auto k = [f](uint8_t v) { return uint8_t(std::fmin(255.0f, float(v) * f)); };
    return {k(c.R), k(c.G), k(c.B), c.A};
}

// A box (y from the top) filled with fill and a rim of the given width in rim colour.
void FrameBox(Picture& p, float left, float top, float right, float bottom, FrameInk fill, FrameInk rim, float width)
{
    for (uint32_t y = 0; y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x) {
            const float cx = float(x) + 0.5f;
            const float cy = float(y) + 0.5f;
            if (cx < left || cx > right || cy < top || cy > bottom)
                continue;
            const float edge = std::fmin(std::fmin(cx - left, right - cx), std::fmin(cy - top, bottom - cy));
            FramePut(p, x, y, edge < width ? rim : fill);
        }
}

// The cells of a stretchable frame (left, top, right, bottom; rows from the top, columns from the
// left, as the frame's mesh cuts them): each cell filled, with the rim only along the sides that
// are the frame's outside, so the cells join into one frame at any size.
void FrameCells(Picture& p, const float (*cells)[4], uint32_t columns, uint32_t rows, FrameInk fill, FrameInk rim,
                float width)
{
    // Around every cell, two texels of its fill where nothing else lies: a texture sampled at a
    // cell's edge then reads no stray colour from beyond it.
    for (uint32_t i = 0; i < columns * rows; ++i)
        for (uint32_t y = 0; y < p.Height; ++y)
            for (uint32_t x = 0; x < p.Width; ++x) {
                const float cx = float(x) + 0.5f;
                const float cy = float(y) + 0.5f;
                const float* cell = cells[i];
                if (cx >= cell[0] - 2.0f && cx <= cell[2] + 2.0f && cy >= cell[1] - 2.0f && cy <= cell[3] + 2.0f &&
                    p.Texels[(size_t(y) * p.Width + x) * 4 + 3] == 0)
                    FramePut(p, x, y, fill);
            }
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) {
            const float* cell = cells[r * columns + c];
            for (uint32_t y = 0; y < p.Height; ++y)
                for (uint32_t x = 0; x < p.Width; ++x) {
                    const float cx = float(x) + 0.5f;
                    const float cy = float(y) + 0.5f;
                    if (cx < cell[0] || cx > cell[2] || cy < cell[1] || cy > cell[3])
                        continue;
                    float edge = 1e9f;
                    if (c == 0)
                        edge = std::fmin(edge, cx - cell[0]);
                    if (c + 1 == columns)
                        edge = std::fmin(edge, cell[2] - cx);
                    if (r == 0)
                        edge = std::fmin(edge, cy - cell[1]);
                    if (r + 1 == rows)
                        edge = std::fmin(edge, cell[3] - cy);
                    FramePut(p, x, y, edge < width ? rim : fill);
                }
        }
}

// The face of a button: lighter at the top, a rim round it.
void FrameButton(Picture& p, float left, float top, float right, float bottom, FrameInk face)
{
    for (uint32_t y = 0; y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x) {
            const float cx = float(x) + 0.5f;
            const float cy = float(y) + 0.5f;
            if (cx < left || cx > right || cy < top || cy > bottom)
                continue;
            const float edge = std::fmin(std::fmin(cx - left, right - cx), std::fmin(cy - top, bottom - cy));
            const float shade = 1.25f - 0.5f * (cy - top) / (bottom - top);
            FramePut(p, x, y, edge < 6.0f ? FrameShade(face, 0.45f) : FrameShade(face, shade));
        }
}

// A navigation icon in a 128-texel cell: a disc with a sign on it.
void FrameNavIcon(Picture& p, uint32_t cellX, uint32_t cellY, int sign, FrameInk face)
{
    const float cx = float(cellX) + 64.0f;
    const float cy = float(cellY) + 64.0f;
    for (uint32_t y = cellY; y < cellY + 128; ++y)
        for (uint32_t x = cellX; x < cellX + 128; ++x) {
            const float dx = float(x) + 0.5f - cx;
            const float dy = float(y) + 0.5f - cy;
            const float d = std::hypot(dx, dy);
            if (d > 60.0f)
                continue;
            bool mark = false;
            if (sign == 0) // start: a triangle pointing right
                mark = dx > -22.0f && dx < 26.0f && std::fabs(dy) < (26.0f - dx) * 0.55f;
            else if (sign == 1) // tick
                mark = (std::fabs(dy - (dx * -1.0f + 10.0f)) < 7.0f && dx > -2.0f && dx < 30.0f) ||
                       (std::fabs(dy - (dx + 22.0f)) < 7.0f && dx > -26.0f && dx < 0.0f);
            else if (sign == 2) // back: a triangle pointing left
                mark = dx > -26.0f && dx < 22.0f && std::fabs(dy) < (dx + 26.0f) * 0.55f;
            else // cross
                mark = (std::fabs(dx - dy) < 9.0f || std::fabs(dx + dy) < 9.0f) && std::fabs(dx) < 26.0f;
            FramePut(p, x, y, mark ? FrameInk{255, 255, 255, 255} : (d > 54.0f ? FrameShade(face, 0.45f) : face));
        }
}

// The page arrows: six 64-texel icons, left arrows in the lower row, right arrows in the upper.
void FrameArrow(Picture& p, uint32_t cellX, uint32_t cellY, bool left, FrameInk face)
{
    for (uint32_t y = cellY; y < cellY + 64; ++y)
        for (uint32_t x = cellX; x < cellX + 64; ++x) {
            const float dx = float(x) + 0.5f - float(cellX) - 32.0f;
            const float dy = float(y) + 0.5f - float(cellY) - 32.0f;
            const float along = left ? -dx : dx;
            if (along > -24.0f && along < 24.0f && std::fabs(dy) < (24.0f - along) * 0.6f)
                FramePut(p, x, y, face);
        }
}

int BuildFrame(const std::string& kind, const char* output)
{
    // The communication panel's frame is cut from a 128-texel image; its two halves lie one above
    // the other.
    const uint32_t size = kind == "companel" ? 128 : 256;
    Picture p(size, size);
    const FrameInk blue{40, 70, 160, 235};
    const FrameInk orange{220, 120, 30, 235};
    const FrameInk paper{236, 226, 196, 255};
    const FrameInk ink{90, 70, 50, 255};
    if (kind == "list") {
        FrameBox(p, 3, 1, 61, 31, blue, FrameShade(blue, 0.5f), 4.0f);
        FrameBox(p, 3, 33, 61, 63, orange, FrameShade(orange, 0.5f), 4.0f);
    } else if (kind == "paper" || kind == "paper2") {
        FrameBox(p, 4, 5, 251, 250, paper, ink, 5.0f);
        if (kind == "paper2")
            FrameBox(p, 0, 0, 256, 4, FrameInk{0, 0, 0, 90}, FrameInk{0, 0, 0, 90}, 0.0f);
    } else if (kind == "companel") {
        const float cells[12][4] = {{2, 1, 15, 14},  {15, 1, 126, 14},  {2, 65, 113, 78},   {114, 65, 127, 78},
                                    {2, 14, 15, 52}, {15, 14, 126, 52}, {2, 79, 113, 117},  {114, 79, 127, 117},
                                    {2, 51, 15, 64}, {15, 51, 126, 64}, {2, 115, 113, 128}, {114, 115, 127, 128}};
        FrameCells(p, cells, 4, 3, FrameInk{30, 50, 90, 200}, FrameInk{150, 180, 230, 255}, 3.0f);
    } else if (kind == "hud-armoury") {
        // The HUD's weapon panel frame: a gold rim round a dark, see-through middle.
        const float cells[12][4] = {{128, 18, 151, 41}, {1, 195, 255, 218},      {155, 18, 179, 41},
                                    {3, 3, 26, 189},    {118, 88, 189, 138.5f},  {59, 3, 83, 189},
                                    {30, 3, 53, 189},   {118, 138.5f, 189, 189}, {88, 3, 112, 189},
                                    {128, 45, 151, 71}, {1, 227, 255, 253},      {155, 45, 179, 71}};
        FrameCells(p, cells, 3, 4, FrameInk{10, 20, 30, 160}, FrameInk{200, 170, 90, 255}, 4.0f);
    } else if (kind == "armoury") {
        const FrameInk metal{110, 120, 130, 240};
        FrameBox(p, 0, 0, 256, 256, metal, FrameShade(metal, 0.5f), 3.0f);
        // The name plate shares the armoury's image, turned: its rows run along x.
        FrameBox(p, 204, 2, 253, 189, FrameInk{180, 150, 90, 255}, FrameInk{90, 70, 40, 255}, 3.0f);
    } else if (kind.rfind("text-", 0) == 0) {
        FrameInk c{200, 200, 200, 230};
        if (kind == "text-disabled")
            c = {120, 120, 120, 200};
        else if (kind == "text-edit")
            c = {250, 240, 200, 240};
        else if (kind == "text-highlight")
            c = {255, 220, 90, 240};
        else if (kind == "text-active")
            c = {120, 220, 120, 240};
        // Left cap, right cap and the middle, each a rounded piece of the strip.
        FrameBox(p, 4, 1, 30, 63, c, FrameShade(c, 0.45f), 3.0f);
        FrameBox(p, 40, 1, 71, 63, c, FrameShade(c, 0.45f), 3.0f);
        FrameBox(p, 81, 1, 247, 63, c, FrameShade(c, 0.45f), 3.0f);
    } else if (kind == "underline") {
        // A title's underline: a blue band with a pale stripe along its top, stretched along x.
        FrameBox(p, 0, 48, 256, 208, blue, FrameShade(blue, 0.5f), 6.0f);
        FrameBox(p, 0, 64, 256, 88, FrameInk{140, 180, 240, 235}, FrameInk{140, 180, 240, 235}, 0.0f);
    } else if (kind == "charcoal") {
        FrameBox(p, 0, 0, 256, 32, FrameInk{40, 40, 40, 200}, FrameInk{20, 20, 20, 230}, 2.0f);
    } else if (kind.rfind("button-", 0) == 0) {
        FrameInk face{60, 110, 200, 255};
        if (kind.find("disabled") != std::string::npos)
            face = {110, 110, 120, 255};
        else if (kind.find("highlight") != std::string::npos)
            face = {250, 190, 60, 255};
        FrameButton(p, 2, 2, 254, 254, face);
    } else if (kind == "memcard" || kind == "memcard-high") {
        FrameButton(p, 40, 20, 216, 236, kind == "memcard" ? FrameInk{80, 80, 90, 255} : FrameInk{250, 190, 60, 255});
    } else if (kind.rfind("nav-", 0) == 0 && kind != "nav-arrows") {
        FrameInk face{50, 130, 60, 255};
        if (kind == "nav-disabled")
            face = {110, 110, 110, 255};
        else if (kind == "nav-highlight")
            face = {250, 190, 60, 255};
        FrameNavIcon(p, 0, 0, 0, face);
        FrameNavIcon(p, 128, 0, 1, face);
        FrameNavIcon(p, 0, 128, 2, face);
        FrameNavIcon(p, 128, 128, 3, face);
    } else if (kind == "nav-arrows") {
        const FrameInk faces[3] = {{230, 230, 230, 255}, {250, 190, 60, 255}, {110, 110, 110, 255}};
        for (uint32_t i = 0; i < 3; ++i) {
            FrameArrow(p, 64 * i, 64, true, faces[i]);
            FrameArrow(p, 64 * i, 0, false, faces[i]);
        }
    } else if (kind == "speech") {
        const FrameInk rim{60, 50, 40, 255};
        const FrameInk inside{250, 248, 236, 255};
        const float rects[12][4] = {{63, 78, 38, 76}, {109, 78, 38, 76}, {63, 178, 38, 76},   {109, 178, 38, 76},
                                    {3, 0, 13, 256},  {19, 0, 13, 256},  {32, 0, 13, 256},    {47, 0, 13, 256},
                                    {66, 4, 135, 32}, {66, 42, 135, 32}, {201, 128, 48, 120}, {149, 128, 48, 120}};
        for (const auto& r : rects)
            FrameBox(p, r[0], r[1], r[0] + r[2], r[1] + r[3], inside, rim, 3.0f);
    } else if (kind == "speech-paper") {
        FrameBox(p, 0, 0, 256, 256, FrameInk{250, 248, 236, 255}, FrameInk{250, 248, 236, 255}, 0.0f);
    } else {
        return 1;
    }
    return WriteTga(p, output);
}

// A stroke between two points (texel units, rows from the top), its edge smoothed over one texel.
void Stroke(Picture& p, float x0, float y0, float x1, float y1, float radius, uint8_t grey)
{
    const float dx = x1 - x0, dy = y1 - y0;
    const float length2 = std::fmax(dx * dx + dy * dy, 1e-6f);
    for (uint32_t y = 0; y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x) {
            const float px = float(x) + 0.5f - x0, py = float(y) + 0.5f - y0;
            const float t = std::fmin(1.0f, std::fmax(0.0f, (px * dx + py * dy) / length2));
            const float d = std::hypot(px - t * dx, py - t * dy);
            if (d < radius + 1.0f)
                p.Put(x, y, grey, radius + 0.5f - d);
        }
}

// The list's tally marks, 128 x 128: four hand-drawn single strokes along the top half, then a
// gate of five and the unlimited sign along the bottom half (the frames the lists cut out).
int BuildTally(const char* output)
{
    Picture p(128, 128);
    const float lefts[4] = {10.0f, 40.0f, 74.0f, 106.0f};
    const float leans[4] = {-1.5f, 1.0f, -0.5f, 2.0f};
    for (size_t i = 0; i < 4; ++i)
        Stroke(p, lefts[i] + 8.0f - leans[i], 6.0f, lefts[i] + 8.0f + leans[i], 58.0f, 2.5f, 255);
    for (int i = 0; i < 4; ++i) {
        const float x = 2.0f + 9.0f + 15.0f * float(i);
        Stroke(p, x - 0.5f * float(i % 2), 70.0f, x + 0.5f * float(i % 2), 122.0f, 2.5f, 255);
    }
    Stroke(p, 5.0f, 114.0f, 69.0f, 76.0f, 2.5f, 255);
    // Unlimited: two loops side by side.
    for (const float cx : {91.0f, 113.0f})
        for (uint32_t y = 64; y < 126; ++y)
            for (uint32_t x = 78; x < 126; ++x) {
                const float d = std::fabs(std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - 95.0f) - 9.0f);
                if (d < 3.5f)
                    p.Put(x, y, 255, 3.0f - d);
            }
    // Drawn with rows from the top, as the frames are measured; the writer puts the bottom row first.
    return WriteTga(p, output);
}

// A power bar's segment, 32 x 32: a dark rim round a white face (the face is the frame the bars tint).
int BuildPowerCounter(const char* output)
{
    Picture p(32, 32);
    for (uint32_t y = 0; y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x) {
            const bool face = x >= 2 && x < 28 && y >= 1 && y < 31;
            const bool rim = x < 30 && y < 32;
            if (face)
                p.Put(x, y, uint8_t(255 - (y * 40) / 32), 1.0f);
            else if (rim)
                p.Put(x, y, 30, 0.8f);
        }
    return WriteTga(p, output);
}

// The lists' left and right arrows side by side, 64 x 32.
int BuildListArrows(const char* output)
{
    Picture p(64, 32);
    for (uint32_t y = 0; y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x) {
            const float cy = std::fabs(float(y) + 0.5f - 16.0f);
            const float u = float(x % 32) + 0.5f;
            const float along = x < 32 ? u - 6.0f : 26.0f - u; // from the tip
            if (along >= 0.0f && along <= 20.0f && cy <= along * 0.7f + 0.5f)
                p.Put(x, y, 255, std::fmin(1.0f, along * 0.7f + 1.0f - cy));
        }
    return WriteTga(p, output);
}

// The halves of a title's divider, 128 x 16: a line fading in towards the title from each side.
int BuildListDivide(const char* output)
{
    Picture p(128, 16);
    for (uint32_t y = 5; y < 11; ++y)
        for (uint32_t x = 0; x < p.Width; ++x) {
            const float u = float(x % 64) + 0.5f;
            const float fade = x < 64 ? u / 64.0f : 1.0f - u / 64.0f;
            const float edge = 1.0f - std::fabs(float(y) + 0.5f - 8.0f) / 3.0f;
            p.Put(x, y, 255, fade * std::fmin(1.0f, edge * 2.0f));
        }
    return WriteTga(p, output);
}

// The lists' scroll arrows, 128 x 32: two 64 x 32 frames side by side, the up arrow and the down
// arrow, each a wide white head with a soft edge (the lists tint it and draw it again, darker, as its
// shadow). The frames are as wide as tall twice over, as the lists' arrow sizes are.
int BuildListNavigation(const char* output)
{
    Picture p(128, 32);
    for (uint32_t y = 0; y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x) {
            const bool up = x < 64;
            const float u = std::fabs(float(x % 64) + 0.5f - 32.0f);
            // Rows from the tip: the tip sits 3 texels in from the pointing edge.
            const float along = up ? float(y) + 0.5f - 3.0f : 29.0f - (float(y) + 0.5f);
            if (along < 0.0f || along > 26.0f)
                continue;
            const float inside = std::fmin(along * 1.1f - u, 26.0f - along) + 0.5f;
            if (inside > 0.0f)
                p.Put(x, y, 255, std::fmin(1.0f, inside));
        }
    return WriteTga(p, output);
}

// A ragged dark blot, 128 x 64: a wide ellipse whose edge wanders, solid inside and soft at the rim.
// The set-up lists put the first behind their icons; the on-screen keyboard's highlight is the
// second, rounder and lumpier, so that the two never look like the same stamp.
struct SplodgeShape
{
    float HalfWidth, HalfHeight;
    float Wobble[3][3]; // amplitude, lobes, phase
};
constexpr SplodgeShape kSplodges[2] = {
    {60.0f, 28.0f, {{0.08f, 5.0f, 0.7f}, {0.05f, 11.0f, 2.1f}, {0.03f, 23.0f, 0.0f}}},
    {58.0f, 29.0f, {{0.10f, 3.0f, 1.9f}, {0.06f, 7.0f, 0.4f}, {0.035f, 17.0f, 2.8f}}},
};

int BuildSplodge(const char* output, const SplodgeShape& shape)
{
    Picture p(128, 64);
    for (uint32_t y = 0; y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x) {
            const float dx = (float(x) + 0.5f - 64.0f) / shape.HalfWidth;
            const float dy = (float(y) + 0.5f - 32.0f) / shape.HalfHeight;
            const float a = std::atan2(dy, dx);
            float edge = 1.0f;
            for (const auto& w : shape.Wobble)
                edge -= w[0] * std::sin(w[1] * a + w[2]);
            const float d = std::hypot(dx, dy);
            // About two texels of soft rim.
            const float coverage = (edge - d) * 20.0f;
            if (coverage > 0.0f)
                p.Put(x, y, 16, std::fmin(0.85f, coverage));
        }
    return WriteTga(p, output);
}

// The busy pointer shown while the landscape changes, 128 x 32: four 32 x 32 frames side by side of
// a small hill inside a ring of four arcs; one arc is lit, a quarter turn further round in each
// frame, so the ring seems to turn as the pointer steps through the frames.
int BuildLandChanging(const char* output)
{
    constexpr uint32_t kFrame = 32;
    Picture p(kFrame * 4, kFrame);
    for (uint32_t frame = 0; frame < 4; ++frame)
        for (uint32_t y = 0; y < kFrame; ++y)
            for (uint32_t x = 0; x < kFrame; ++x) {
                const float dx = float(x) + 0.5f - 16.0f, dy = float(y) + 0.5f - 16.0f;
                const float d = std::hypot(dx, dy);
                // Clockwise on the screen from the top, in quarters with a gap between them.
                const float turn = std::atan2(dx, -dy) / 6.2831853f;
                const float around = turn < 0.0f ? turn + 1.0f : turn;
                const uint32_t quarter = std::min(3u, uint32_t(around * 4.0f));
                const float inQuarter = around * 4.0f - float(quarter);
                const uint32_t px = frame * kFrame + x;
                if (std::fabs(d - 12.5f) < 3.0f && inQuarter > 0.1f && inQuarter < 0.9f) {
                    const bool lit = quarter == frame;
                    p.Put(px, y, std::fabs(d - 12.5f) < 1.8f ? (lit ? 255 : 110) : 20, 1.0f);
                    continue;
                }
                // The hill: a rounded top over a flat foot (rows from the top), a dark rim round a
                // light face.
                const float top = -6.0f + 0.15f * dx * dx;
                if (std::fabs(dx) < 8.0f && dy > top - 1.5f && dy < 5.5f) {
                    const bool face = std::fabs(dx) < 6.5f && dy > top && dy < 4.0f;
                    p.Put(px, y, face ? 200 : 20, 1.0f);
                }
            }
    return WriteTga(p, output);
}

// The level picture shown where a level has none of its own, 128 x 64: a dusk sky over a row of
// dark hills, opaque, in the front end's own colours.
int BuildMissionPicture(const char* output)
{
    Picture p(128, 64);
    for (uint32_t y = 0; y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x) {
            const float u = float(x) + 0.5f, v = float(y) + 0.5f;
            const float hills = 40.0f - 7.0f * std::sin(u * 0.07f + 0.5f) - 4.0f * std::sin(u * 0.19f + 1.3f);
            uint8_t* t = &p.Texels[(size_t(y) * p.Width + x) * 4];
            const float sky = v / 64.0f;
            // Blue, green, red: deep blue at the top to orange at the horizon.
            const float bgr[3] = {150.0f - 110.0f * sky, 60.0f + 60.0f * sky, 40.0f + 200.0f * sky};
            for (size_t k = 0; k < 3; ++k)
                t[k] = v > hills ? uint8_t(12 + 6 * k) : uint8_t(std::fmin(255.0f, bgr[k]));
            t[3] = 255;
        }
    return WriteTga(p, output);
}

// The demo's last two pictures "ZNFE.DemoSplash1" and "ZNFE.DemoSplash2", 256 x 256 (stretched over
// the screen): the island by day, a Grib standing on its hill under the sun; then the island at
// night under the moon and the stars, a bomb with a lit fuse on the hill.
int BuildDemoSplash(const char* which, const char* output)
{
    const std::string kind = which;
    if (kind != "1" && kind != "2")
        return 1;
    const bool day = kind == "1";
    Picture p(256, 256);
    auto blend = [](uint8_t* t, const float bgr[3], float a) {
        for (size_t k = 0; k < 3; ++k)
            t[k] = uint8_t(std::lround(std::fmin(255.0f, float(t[k]) * (1.0f - a) + bgr[k] * a)));
    };
    for (uint32_t y = 0; y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x) {
            // v runs down the picture; the file's rows go from the bottom up.
            const float u = float(x) + 0.5f, v = float(p.Height - y) - 0.5f;
            uint8_t* t = &p.Texels[(size_t(y) * p.Width + x) * 4];
            t[3] = 255;
            // Blue, green, red throughout. The sky, lighter towards the sea.
            const float h = v / 190.0f;
            const float sky[3] = {day ? 235.0f - 30.0f * h : 70.0f + 30.0f * h,
                                  day ? 170.0f + 50.0f * h : 25.0f + 20.0f * h,
                                  day ? 90.0f + 120.0f * h : 15.0f + 25.0f * h};
            blend(t, sky, 1.0f);
            // Sun or moon, and at night the stars (a fixed scatter).
            const float orb = std::hypot(u - (day ? 200.0f : 60.0f), v - 50.0f);
            const float light[3] = {day ? 120.0f : 225.0f, day ? 235.0f : 235.0f, day ? 255.0f : 240.0f};
            if (orb < 24.0f)
                blend(t, light, std::fmin(1.0f, 24.0f - orb));
            if (!day && v < 170.0f && ((x * 73u + y * 151u) * 2654435761u) % 211u == 0u) {
                const float star[3] = {255.0f, 255.0f, 255.0f};
                blend(t, star, 0.9f);
            }
            // The sea under the horizon, with a few lighter bands.
            if (v > 190.0f) {
                const float band = 0.5f + 0.5f * std::sin(v * 0.9f + std::sin(u * 0.05f) * 2.0f);
                const float sea[3] = {day ? 170.0f + 40.0f * band : 60.0f + 20.0f * band,
                                      day ? 110.0f + 30.0f * band : 30.0f + 10.0f * band, day ? 30.0f : 10.0f};
                blend(t, sea, 1.0f);
            }
            // The island: a round hill rising out of the sea, grass over earth.
            const float top = 150.0f + 0.0018f * (u - 128.0f) * (u - 128.0f) + 4.0f * std::sin(u * 0.11f);
            if (v > top && v < 200.0f) {
                const float grass[3] = {day ? 40.0f : 20.0f, day ? 170.0f : 60.0f, day ? 60.0f : 25.0f};
                const float earth[3] = {day ? 40.0f : 15.0f, day ? 80.0f : 30.0f, day ? 120.0f : 45.0f};
                blend(t, v - top < 6.0f ? grass : earth, std::fmin(1.0f, v - top));
            }
            if (day) {
                // The Grib on the hilltop: a round pink body, two eyes with dark pupils, little feet.
                const float body = std::hypot((u - 128.0f) / 22.0f, (v - 122.0f) / 26.0f);
                const float pink[3] = {170.0f, 140.0f, 245.0f};
                const float white[3] = {255.0f, 255.0f, 255.0f};
                const float dark[3] = {30.0f, 20.0f, 20.0f};
                if (std::fabs(u - 119.0f) < 5.0f && v > 142.0f && v < 151.0f)
                    blend(t, dark, 1.0f);
                if (std::fabs(u - 137.0f) < 5.0f && v > 142.0f && v < 151.0f)
                    blend(t, dark, 1.0f);
                if (body < 1.0f)
                    blend(t, pink, std::fmin(1.0f, (1.0f - body) * 22.0f));
                for (const float ex : {119.0f, 137.0f}) {
                    const float eye = std::hypot(u - ex, v - 114.0f);
                    if (eye < 6.5f)
                        blend(t, white, std::fmin(1.0f, 6.5f - eye));
                    if (std::hypot(u - ex - 1.5f, v - 115.0f) < 3.0f)
                        blend(t, dark, 1.0f);
                }
            } else {
                // The bomb on the hilltop: a black ball with a shine, its fuse and the spark.
                const float ball = std::hypot(u - 128.0f, v - 130.0f);
                const float black[3] = {30.0f, 25.0f, 25.0f};
                const float shine[3] = {140.0f, 130.0f, 130.0f};
                const float spark[3] = {80.0f, 220.0f, 255.0f};
                if (std::fabs(u - 128.0f - (108.0f - v) * 0.3f) < 1.6f && v > 96.0f && v < 110.0f)
                    blend(t, shine, 1.0f);
                if (ball < 20.0f)
                    blend(t, black, std::fmin(1.0f, 20.0f - ball));
                if (std::hypot(u - 121.0f, v - 123.0f) < 4.0f)
                    blend(t, shine, 0.8f);
                const float fire = std::hypot(u - 132.0f, v - 94.0f);
                if (fire < 5.0f)
                    blend(t, spark, std::fmin(1.0f, 5.0f - fire));
            }
        }
    return WriteTga(p, output);
}

// One 32 x 32 frame of the team lists' pictures, drawn at x0: a number of Gribs (1 to 6, the
// HUD's figure with a dark rim), a computer's skill (1 to 5: a screen with that many lit dots) or
// a person (a head and shoulders).
void TeamInfoFrame(Picture& p, uint32_t x0, char kind, uint32_t n)
{
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            if (kind == 'g') {
                // The figure fills a 16 x 32 strip in the middle.
                const float u = (fx - 8.0f) / 16.0f, v = fy / 32.0f;
                if (u < 0.0f || u > 1.0f)
                    continue;
                if (HudFontStroke(n, u, v, 0.05f))
                    p.Put(x0 + x, y, 255, 1.0f);
                else if (HudFontStroke(n, u, v, 0.085f))
                    p.Put(x0 + x, y, 30, 1.0f);
            } else if (kind == 'c') {
                const bool inScreen = fx > 4.0f && fx < 28.0f && fy > 4.0f && fy < 21.0f;
                const bool screenFace = fx > 6.0f && fx < 26.0f && fy > 6.0f && fy < 19.0f;
                const bool stand = (fx > 14.0f && fx < 18.0f && fy >= 21.0f && fy < 25.0f) ||
                                   (fx > 9.0f && fx < 23.0f && fy >= 25.0f && fy < 28.0f);
                bool dot = false;
                for (uint32_t i = 0; i < n; ++i)
                    dot |= std::hypot(fx - (16.0f + (float(i) - float(n - 1) / 2.0f) * 4.0f), fy - 12.5f) < 1.6f;
                if (dot)
                    p.Put(x0 + x, y, 255, 1.0f);
                else if (screenFace)
                    p.Put(x0 + x, y, 30, 0.8f);
                else if (inScreen || stand)
                    p.Put(x0 + x, y, 255, 1.0f);
            } else {
                const float head = std::hypot(fx - 16.0f, fy - 10.0f);
                const float shoulders = std::hypot((fx - 16.0f) * 0.8f, fy - 31.0f);
                if (head < 6.0f || (shoulders < 11.0f && fy < 31.0f))
                    p.Put(x0 + x, y, 255, 1.0f);
                else if (head < 7.5f || (shoulders < 12.5f && fy < 31.0f))
                    p.Put(x0 + x, y, 30, 1.0f);
            }
        }
}

// The team lists' pictures, 128 x 32 each, four frames across: "ZNFE.TeamInfo01" shows 1 to 4
// Gribs; "ZNFE.TeamInfo02" 5 and 6 Gribs, then computer skills 1 and 2; "ZNFE.TeamInfo03"
// computer skills 3 to 5, then a person.
int BuildTeamInfo(const std::string& which, const char* output)
{
    static const struct
    {
        const char* Which;
        char Kinds[4];
        uint32_t Numbers[4];
    } kSheets[] = {{"1", {'g', 'g', 'g', 'g'}, {1, 2, 3, 4}},
                   {"2", {'g', 'g', 'c', 'c'}, {5, 6, 1, 2}},
                   {"3", {'c', 'c', 'c', 'h'}, {3, 4, 5, 0}}};
    for (const auto& sheet : kSheets) {
        if (which != sheet.Which)
            continue;
        Picture p(128, 32);
        for (uint32_t frame = 0; frame < 4; ++frame)
            TeamInfoFrame(p, frame * 32, sheet.Kinds[frame], sheet.Numbers[frame]);
        return WriteTga(p, output);
    }
    return 1;
}

// The team lists' handicap, allied-group and objective icons, 256 x 32: eight 32 x 32 frames
// across. Handicap 1, -1 and 0 (a green arrow up, a red arrow down, a grey level bar), the four
// allied groups (shields in the groups' bar colours, blue, red, yellow, green, marked with one to
// four white dots) and the briefing's objective bullet (a gold diamond). Each on a dark rim.
struct IconInk
{
    uint8_t R, G, B;
};

// Whether (x, y), 0 to 32 in a cell, lies at least inset inside the icon of cell i.
bool HandicapAlliesCovers(uint32_t i, float x, float y, float inset)
{
    const float cx = x - 16.0f, cy = y - 16.0f;
    switch (i) {
    case 0:
    case 1: {
        // An arrow: a shaft under a wide head, pointing up (0) or down (1).
        const float v = i == 0 ? y : 32.0f - y;
        const bool shaft = std::fabs(cx) <= 4.0f - inset && v >= 14.0f && v <= 28.0f - inset;
        const float half = (v - 3.0f) * 0.9f;
        const bool head = v >= 3.0f + inset && v <= 16.0f - inset && std::fabs(cx) <= half - inset * 1.4f;
        return shaft || head;
    }
    case 2:
        return std::fabs(cx) <= 11.0f - inset && std::fabs(cy) <= 4.0f - inset;
    case 7:
        return std::fabs(cx) + std::fabs(cy) <= 11.0f - inset * 1.4f;
    default: {
        // A shield: square shoulders over a rounded point.
        const bool top = std::fabs(cx) <= 11.0f - inset && y >= 4.0f + inset && y <= 16.0f;
        const bool point = y > 16.0f && std::hypot(cx * 0.95f, (y - 12.0f) * 0.75f) <= 12.0f - inset;
        return top || point;
    }
    }
}

int BuildHandicapAllies(const char* output)
{
    static const IconInk kInks[8] = {{40, 190, 60}, {215, 40, 40},  {150, 150, 150}, {60, 110, 245},
                                     {235, 60, 50}, {250, 210, 70}, {60, 225, 110},  {250, 195, 40}};
    const IconInk rim{25, 20, 20};
    const IconInk white{255, 255, 255};
    Picture p(256, 32);
    for (uint32_t cell = 0; cell < 8; ++cell)
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x) {
                const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
                const IconInk* ink = nullptr;
                if (HandicapAlliesCovers(cell, fx, fy, 0.0f))
                    ink = &kInks[cell];
                else if (HandicapAlliesCovers(cell, fx, fy, -1.5f))
                    ink = &rim;
                if (ink != nullptr && cell >= 3 && cell <= 6) {
                    // The group's number in dots across the shield.
                    const uint32_t dots = cell - 2;
                    for (uint32_t d = 0; d < dots; ++d)
                        if (std::hypot(fx - (16.0f + (float(d) - float(dots - 1) / 2.0f) * 5.0f), fy - 13.0f) < 1.9f)
                            ink = &white;
                }
                if (ink == nullptr)
                    continue;
                uint8_t* t = &p.Texels[(size_t(y) * p.Width + cell * 32 + x) * 4];
                t[0] = ink->B;
                t[1] = ink->G;
                t[2] = ink->R;
                t[3] = 255;
            }
    return WriteTga(p, output);
}

// The weapon panel's icons "HUD.WP.Icons1" to "HUD.WP.Icons3", 128 x 128 each: sixteen 32 x 32
// frames, four to a row from the top left, at the sheet and frame the panel's grid names for each
// weapon. In the house style of the team lists' icons: plain coloured shapes on a dark rim.
struct WeaponIconShape
{
    enum Kind : uint8_t
    {
        kDisc,   // centre (a, b), radius c
        kRing,   // centre (a, b), radius c, half width d
        kBox,    // centre (a, b), half sizes c and d
        kStroke, // from (a, b) to (c, d), half width e
        kUpper,  // the upper half of the disc at (a, b), radius c
    };
    Kind Shape;
    float a, b, c, d, e;
    IconInk Ink;
};

// Whether (x, y) lies at least inset inside the shape.
bool WeaponIconCovers(const WeaponIconShape& s, float x, float y, float inset)
{
    switch (s.Shape) {
    case WeaponIconShape::kDisc:
        return std::hypot(x - s.a, y - s.b) <= s.c - inset;
    case WeaponIconShape::kRing:
        return std::fabs(std::hypot(x - s.a, y - s.b) - s.c) <= s.d - inset;
    case WeaponIconShape::kBox:
        return std::fabs(x - s.a) <= s.c - inset && std::fabs(y - s.b) <= s.d - inset;
    case WeaponIconShape::kStroke: {
        const float dx = s.c - s.a, dy = s.d - s.b;
        const float length2 = dx * dx + dy * dy;
        const float t =
            length2 > 0.0f ? std::fmin(1.0f, std::fmax(0.0f, ((x - s.a) * dx + (y - s.b) * dy) / length2)) : 0.0f;
        return std::hypot(x - (s.a + t * dx), y - (s.b + t * dy)) <= s.e - inset;
    }
    case WeaponIconShape::kUpper:
        return y <= s.b - inset && std::hypot(x - s.a, y - s.b) <= s.c - inset;
    }
    return false;
}

struct WeaponIcon
{
    uint8_t Sheet;                       // 1 to 3
    uint8_t Frame;                       // 0 to 15
    std::vector<WeaponIconShape> Shapes; // drawn in order, later over earlier
};

std::vector<WeaponIcon> WeaponIcons()
{
    using S = WeaponIconShape;
    const IconInk grey{150, 155, 165}, dark{70, 75, 85}, white{245, 245, 245}, red{215, 45, 40}, green{60, 160, 60},
        olive{110, 130, 60}, yellow{250, 210, 60}, orange{245, 140, 40}, blue{60, 110, 235}, brown{140, 90, 50},
        tan{205, 170, 110}, purple{150, 80, 190}, cyan{120, 210, 240}, pink{240, 150, 170}, gold{250, 195, 40},
        black{35, 35, 40};
    return {
        // Sheet 1.
        {1,
         0,
         {{S::kBox, 16, 16, 7, 12, 0, blue}, {S::kBox, 16, 16, 7, 3, 0, grey}, {S::kBox, 16, 5, 5, 1.5f, 0, grey}}},
        {1,
         1,
         {{S::kStroke, 3, 21, 29, 13, 1.6f, dark},
          {S::kBox, 14, 13, 5, 2, 0, black},
          {S::kStroke, 5, 22, 10, 27, 2, brown}}},
        {1,
         2,
         {{S::kStroke, 16, 9, 21, 3, 1, tan},
          {S::kDisc, 22, 3.5f, 2.5f, 0, 0, yellow},
          {S::kBox, 16, 19, 5, 10, 0, red}}},
        {1,
         3,
         {{S::kBox, 16, 8, 3, 3, 0, grey},
          {S::kStroke, 19, 7, 25, 12, 1.2f, grey},
          {S::kDisc, 16, 19, 9.5f, 0, 0, green}}},
        {1,
         4,
         {{S::kDisc, 10, 12, 6, 0, 0, red},
          {S::kDisc, 8, 20, 5, 0, 0, yellow},
          {S::kDisc, 20, 17, 8.5f, 0, 0, orange}}},
        {1,
         5,
         {{S::kDisc, 16, 16, 11, 0, 0, purple},
          {S::kRing, 16, 16, 6, 1.5f, 0, white},
          {S::kDisc, 16, 16, 2, 0, 0, white}}},
        {1,
         6,
         {{S::kBox, 16, 22, 12, 4, 0, dark}, {S::kUpper, 16, 18, 8, 0, 0, grey}, {S::kDisc, 16, 13, 2.5f, 0, 0, red}}},
        {1, 7, {{S::kStroke, 5, 27, 24, 8, 1.8f, brown}, {S::kDisc, 25, 7, 3.5f, 0, 0, grey}}},
        {1,
         8,
         {{S::kStroke, 9, 28, 20, 8, 1.2f, tan},
          {S::kStroke, 20, 8, 25, 4, 1.5f, grey},
          {S::kStroke, 20, 8, 16, 4, 1.5f, grey}}},
        {1,
         9,
         {{S::kUpper, 8, 22, 6, 0, 0, blue},
          {S::kUpper, 20, 22, 6, 0, 0, blue},
          {S::kUpper, 14, 14, 6, 0, 0, cyan},
          {S::kBox, 16, 26, 14, 4, 0, blue}}},
        {1,
         10,
         {{S::kStroke, 6, 16, 24, 16, 2.2f, green},
          {S::kStroke, 25, 16, 17, 8, 2.2f, green},
          {S::kStroke, 25, 16, 17, 24, 2.2f, green}}},
        {1, 11, {{S::kStroke, 8, 4, 8, 29, 1.3f, brown}, {S::kBox, 17, 10, 9, 6, 0, white}}},
        {1,
         12,
         {{S::kStroke, 4, 21, 24, 12, 3.5f, olive},
          {S::kDisc, 27, 11, 3.5f, 0, 0, red},
          {S::kBox, 12, 23, 2, 4, 0, dark}}},
        {1,
         13,
         {{S::kStroke, 11, 22, 11, 28, 1.2f, black},
          {S::kStroke, 20, 22, 20, 28, 1.2f, black},
          {S::kDisc, 15, 18, 9, 0, 0, white},
          {S::kDisc, 25, 13, 4.5f, 0, 0, black}}},
        {1,
         14,
         {{S::kStroke, 5, 16, 27, 16, 2.5f, grey},
          {S::kStroke, 15, 6, 15, 26, 2, grey},
          {S::kStroke, 6, 12, 6, 20, 1.5f, grey}}},
        {1, 15, {{S::kDisc, 16, 16, 11, 0, 0, gold}, {S::kBox, 16, 16, 2, 8, 0, red}, {S::kBox, 16, 16, 8, 2, 0, red}}},
        // Sheet 2.
        {2,
         0,
         {{S::kDisc, 10, 20, 6, 0, 0, green}, {S::kDisc, 22, 20, 6, 0, 0, green}, {S::kDisc, 16, 11, 6, 0, 0, olive}}},
        {2,
         1,
         {{S::kBox, 16, 16, 14, 5, 0, orange},
          {S::kDisc, 8, 16, 2, 0, 0, dark},
          {S::kDisc, 16, 16, 2, 0, 0, dark},
          {S::kDisc, 24, 16, 2, 0, 0, dark}}},
        {2, 2, {{S::kBox, 16, 22, 6, 7, 0, red}, {S::kDisc, 16, 10, 6, 0, 0, pink}, {S::kBox, 16, 5, 6, 2, 0, black}}},
        {2,
         3,
         {{S::kStroke, 6, 14, 15, 25, 0.8f, white},
          {S::kStroke, 26, 14, 17, 25, 0.8f, white},
          {S::kUpper, 16, 14, 11, 0, 0, red},
          {S::kBox, 16, 27, 3, 3, 0, blue}}},
        {2,
         4,
         {{S::kDisc, 11, 26, 3, 0, 0, orange},
          {S::kDisc, 21, 26, 3, 0, 0, orange},
          {S::kBox, 11, 14, 4, 9, 0, grey},
          {S::kBox, 21, 14, 4, 9, 0, grey}}},
        {2,
         5,
         {{S::kStroke, 5, 27, 23, 9, 1.2f, brown},
          {S::kStroke, 5, 27, 9, 27, 1.5f, white},
          {S::kDisc, 25, 7, 4, 0, 0, green}}},
        {2,
         6,
         {{S::kStroke, 10, 28, 14, 20, 1.3f, dark},
          {S::kStroke, 22, 28, 18, 20, 1.3f, dark},
          {S::kStroke, 16, 14, 29, 9, 2, dark},
          {S::kBox, 14, 15, 7, 6, 0, grey}}},
        {2,
         7,
         {{S::kStroke, 8, 26, 20, 10, 2.5f, red},
          {S::kDisc, 23, 6, 2.5f, 0, 0, yellow},
          {S::kDisc, 27, 12, 2, 0, 0, yellow},
          {S::kDisc, 17, 5, 2, 0, 0, yellow}}},
        {2,
         8,
         {{S::kStroke, 3, 18, 28, 12, 1.5f, dark},
          {S::kStroke, 3, 21, 28, 15, 1.5f, dark},
          {S::kStroke, 4, 22, 9, 27, 2.5f, brown}}},
        {2,
         9,
         {{S::kStroke, 8, 14, 3, 26, 2.5f, red},
          {S::kDisc, 15, 18, 9, 0, 0, white},
          {S::kDisc, 25, 13, 4.5f, 0, 0, black},
          {S::kBox, 15, 11, 5, 1.5f, 0, yellow}}},
        {2,
         10,
         {{S::kBox, 16, 18, 7, 11, 0, green}, {S::kBox, 16, 6, 3, 2, 0, grey}, {S::kDisc, 16, 18, 3, 0, 0, yellow}}},
        {2, 12, {{S::kStroke, 16, 8, 16, 28, 1.5f, grey}, {S::kBox, 16, 6, 7, 2, 0, grey}}},
        {2, 13, {{S::kStroke, 6, 26, 22, 10, 2, tan}, {S::kStroke, 16, 16, 23, 9, 3.2f, tan}}},
        {2,
         14,
         {{S::kDisc, 8, 12, 4, 0, 0, yellow},
          {S::kDisc, 11, 19, 4.5f, 0, 0, yellow},
          {S::kDisc, 17, 23, 4.5f, 0, 0, yellow},
          {S::kDisc, 24, 22, 4, 0, 0, yellow},
          {S::kDisc, 6, 8, 2, 0, 0, brown}}},
        {2,
         15,
         {{S::kBox, 16, 24, 6, 5, 0, yellow}, {S::kBox, 16, 13, 13, 3, 0, grey}, {S::kUpper, 16, 11, 6, 0, 0, green}}},
        // Sheet 3.
        {3,
         1,
         {{S::kBox, 16, 23, 8, 8, 0, purple}, {S::kDisc, 16, 11, 5.5f, 0, 0, pink}, {S::kDisc, 16, 6, 4, 0, 0, white}}},
        {3, 2, {{S::kDisc, 16, 18, 12, 0, 0, pink}, {S::kDisc, 16, 8, 5, 0, 0, pink}, {S::kBox, 16, 19, 8, 2, 0, red}}},
        {3,
         3,
         {{S::kRing, 16, 16, 9, 2, 0, cyan},
          {S::kStroke, 25, 16, 21, 11, 2, cyan},
          {S::kStroke, 7, 16, 11, 21, 2, cyan}}},
        {3,
         4,
         {{S::kRing, 22, 10, 6, 1.3f, 0, red}, {S::kStroke, 4, 28, 18, 14, 3, grey}, {S::kDisc, 19, 13, 3, 0, 0, red}}},
        {3,
         5,
         {{S::kRing, 11, 19, 7, 1.5f, 0, cyan},
          {S::kRing, 22, 12, 5, 1.3f, 0, cyan},
          {S::kRing, 23, 25, 3.5f, 1.2f, 0, cyan}}},
        {3,
         6,
         {{S::kBox, 16, 16, 13, 3, 0, grey},
          {S::kBox, 16, 16, 3, 13, 0, grey},
          {S::kDisc, 16, 16, 9, 0, 0, grey},
          {S::kDisc, 16, 16, 4, 0, 0, dark}}},
        {3,
         7,
         {{S::kStroke, 5, 16, 27, 16, 2.5f, red},
          {S::kStroke, 15, 6, 15, 26, 2, gold},
          {S::kStroke, 6, 12, 6, 20, 1.5f, red}}},
    };
}

// One icon's shapes on a dark rim into the 32 x 32 cell at (x0, y0).
void DrawWeaponIcon(Picture& p, const std::vector<WeaponIconShape>& shapes, uint32_t x0, uint32_t y0)
{
    const IconInk rim{25, 20, 20};
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const IconInk* ink = nullptr;
            for (const WeaponIconShape& shape : shapes)
                if (WeaponIconCovers(shape, fx, fy, 0.0f))
                    ink = &shape.Ink;
            if (ink == nullptr)
                for (const WeaponIconShape& shape : shapes)
                    if (WeaponIconCovers(shape, fx, fy, -1.5f))
                        ink = &rim;
            if (ink == nullptr)
                continue;
            uint8_t* t = &p.Texels[(size_t(y0 + y) * p.Width + x0 + x) * 4];
            t[0] = ink->B;
            t[1] = ink->G;
            t[2] = ink->R;
            t[3] = 255;
        }
}

int BuildWeaponIcons(const std::string& sheet, const char* output)
{
    if (sheet != "1" && sheet != "2" && sheet != "3")
        return 1;
    const uint8_t number = uint8_t(sheet[0] - '0');
    Picture p(128, 128);
    for (const WeaponIcon& icon : WeaponIcons())
        if (icon.Sheet == number)
            DrawWeaponIcon(p, icon.Shapes, (icon.Frame % 4u) * 32u, (icon.Frame / 4u) * 32u);
    return WriteTga(p, output);
}

// One weapon's picture of its own, 32 x 32, for the HUD's weapon icons that load a picture per
// weapon: the icon at that sheet and frame of the panel's sheets. Sheet 0 is the picture of no
// weapon: a grey ring crossed out.
int BuildWeaponIcon(const std::string& sheet, const std::string& frame, const char* output)
{
    char* end = nullptr;
    const long number = std::strtol(sheet.c_str(), &end, 10);
    if (sheet.empty() || *end != '\0' || number < 0 || number > 3)
        return 1;
    const long cell = std::strtol(frame.c_str(), &end, 10);
    if (frame.empty() || *end != '\0' || cell < 0 || cell > 15)
        return 1;
    Picture p(32, 32);
    if (number == 0) {
        using S = WeaponIconShape;
        const IconInk grey{150, 155, 165};
        DrawWeaponIcon(p, {{S::kRing, 16, 16, 10, 2, 0, grey}, {S::kStroke, 9, 23, 23, 9, 2, grey}}, 0, 0);
        return WriteTga(p, output);
    }
    for (const WeaponIcon& icon : WeaponIcons())
        if (icon.Sheet == number && icon.Frame == cell) {
            DrawWeaponIcon(p, icon.Shapes, 0, 0);
            return WriteTga(p, output);
        }
    return 1;
}

// The health preview's team cards ("HUD.HealthPreview"), 64 x 64: four colour bands 15 high from
// the top (red, blue, green, yellow), each a dark rim 4 high above and below and 3 wide at the
// sides, inside it the bar in the team's colour (x 3 to 29), its lighter end cap (29 to 33) and
// the empty rest, dark and half clear (33 to 60), as the mini panels' meshes cut them.
int BuildHealthPreview(const char* output)
{
    Picture p(64, 64);
    const FrameInk colours[4] = {{220, 50, 40, 255}, {50, 100, 235, 255}, {50, 190, 70, 255}, {240, 210, 50, 255}};
    const FrameInk rim{20, 20, 25, 230};
    const FrameInk empty{0, 0, 0, 110};
    for (uint32_t band = 0; band < 4; ++band)
        for (uint32_t y = 15 * band; y < 15 * band + 15; ++y)
            for (uint32_t x = 0; x < 64; ++x) {
                const uint32_t row = y - 15 * band;
                FrameInk ink = rim;
                if (row >= 4 && row < 11 && x >= 3 && x < 60)
                    ink = x < 29 ? colours[band] : x < 33 ? FrameShade(colours[band], 1.3f) : empty;
                FramePut(p, x, y, ink);
            }
    return WriteTga(p, output);
}

// The plate behind the HUD's weapon icons ("HUD.GribInfoBack", "HUD.SecondWeapon.Back"), 64 x 64:
// a dark half-clear disc with a light rim.
int BuildIconPlate(const char* output)
{
    Picture p(64, 64);
    for (uint32_t y = 0; y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x) {
            const float d = std::hypot(float(x) + 0.5f - 32.0f, float(y) + 0.5f - 32.0f);
            const float inside = std::fmin(1.0f, std::fmax(0.0f, 30.5f - d));
            if (inside <= 0.0f)
                continue;
            const bool rim = d > 27.0f;
            uint8_t* t = &p.Texels[(size_t(y) * p.Width + x) * 4];
            t[0] = rim ? 200 : 40;
            t[1] = rim ? 190 : 28;
            t[2] = rim ? 170 : 20;
            t[3] = uint8_t(std::lround((rim ? 240.0f : 170.0f) * inside));
        }
    return WriteTga(p, output);
}

// The melee marker "HUD.Melee.Hit", 32 x 32: an eight-pointed yellow burst with a red heart,
// shown while a melee weapon's target is in reach.
int BuildMeleeHit(const char* output)
{
    Picture p(32, 32);
    for (uint32_t y = 0; y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x) {
            const float dx = float(x) + 0.5f - 16.0f, dy = float(y) + 0.5f - 16.0f;
            const float d = std::hypot(dx, dy);
            // Eight points: the reach swings between 8 and 15 with the angle.
            const float angle = std::atan2(dy, dx);
            const float reach = 11.5f + 3.5f * std::cos(8.0f * angle);
            const float inside = std::fmin(1.0f, std::fmax(0.0f, reach - d + 0.5f));
            if (inside <= 0.0f)
                continue;
            const bool heart = d < 6.0f;
            uint8_t* t = &p.Texels[(size_t(y) * p.Width + x) * 4];
            t[0] = heart ? 40 : 60;
            t[1] = heart ? 45 : 210;
            t[2] = heart ? 215 : 250;
            t[3] = uint8_t(std::lround(255.0f * inside));
        }
    return WriteTga(p, output);
}

// The teams' flags: small pictures of simple shapes (bands, crosses, discs) in a few colours,
// one per flag record's picture name. Each design answers the colour at (u, v), both 0 to 1 from
// the top left; the flags are 2:1 so that they fill the waving cloth and the list's preview.
struct FlagInk
{
    uint8_t R, G, B;
};
constexpr FlagInk kFlagWhite{245, 245, 240}, kFlagRed{200, 30, 40}, kFlagBlue{20, 50, 140}, kFlagBlack{20, 20, 20},
    kFlagGold{240, 190, 30}, kFlagGreen{20, 130, 60}, kFlagSky{90, 170, 230}, kFlagGrey{120, 120, 130},
    kFlagPurple{100, 40, 130}, kFlagPink{240, 140, 170}, kFlagOrange{240, 120, 30};
constexpr uint32_t kFlagWidth = 64, kFlagHeight = 32;

// Bands of equal width across (horizontal) or down (vertical) the flag.
FlagInk FlagBands(float t, std::initializer_list<FlagInk> inks)
{
    const size_t i = std::min(inks.size() - 1, size_t(t * float(inks.size())));
    return *(inks.begin() + i);
}

bool FlagInDisc(float u, float v, float cu, float cv, float radius)
{
    // Radius in flag heights: the flag is twice as wide as it is high.
    return std::hypot((u - cu) * 2.0f, v - cv) < radius;
}

bool FlagNear(float d, float half)
{
    return std::fabs(d) < half;
}

bool FlagInkAt(const std::string& name, float u, float v, FlagInk* out)
{
    const float x = u * 2.0f; // across in flag heights
    if (name == "Afro")       // bands of green, gold and red with a black disc
        *out = FlagInDisc(u, v, 0.5f, 0.5f, 0.22f) ? kFlagBlack : FlagBands(v, {kFlagGreen, kFlagGold, kFlagRed});
    else if (name == "UK") { // a blue field, a white saltire, a red cross edged in white
        const float d1 = v - u, d2 = v - (1.0f - u);
        *out = FlagNear(u - 0.5f, 0.06f) || FlagNear(v - 0.5f, 0.12f) ? kFlagRed
               : FlagNear(u - 0.5f, 0.1f) || FlagNear(v - 0.5f, 0.2f) ? kFlagWhite
               : FlagNear(d1, 0.05f) || FlagNear(d2, 0.05f)           ? kFlagRed
               : FlagNear(d1, 0.1f) || FlagNear(d2, 0.1f)             ? kFlagWhite
                                                                      : kFlagBlue;
    } else if (name == "USA") // red and white stripes, a blue corner dotted white
        *out = u < 0.4f && v < 0.54f
                   ? (std::fmod(u * 40.0f, 4.0f) < 1.6f && std::fmod(v * 26.0f, 3.5f) < 1.4f ? kFlagWhite : kFlagBlue)
                   : (int(v * 13.0f) % 2 == 0 ? kFlagRed : kFlagWhite);
    else if (name == "Czech") // white over red, a blue wedge from the hoist
        *out = x < 1.0f - 2.0f * std::fabs(v - 0.5f) ? kFlagBlue : v < 0.5f ? kFlagWhite : kFlagRed;
    else if (name == "France")
        *out = FlagBands(u, {kFlagBlue, kFlagWhite, kFlagRed});
    else if (name == "Germany")
        *out = FlagBands(v, {kFlagBlack, kFlagRed, kFlagGold});
    else if (name == "Italy")
        *out = FlagBands(u, {kFlagGreen, kFlagWhite, kFlagRed});
    else if (name == "Japan")
        *out = FlagInDisc(u, v, 0.5f, 0.5f, 0.3f) ? kFlagRed : kFlagWhite;
    else if (name == "Poland")
        *out = FlagBands(v, {kFlagWhite, kFlagRed});
    else if (name == "RussianFederation")
        *out = FlagBands(v, {kFlagWhite, kFlagBlue, kFlagRed});
    else if (name == "Spain") // a gold band twice as wide as the red ones
        *out = v < 0.25f || v >= 0.75f ? kFlagRed : kFlagGold;
    else if (name == "Slovakia") // white, blue and red with a red disc ringed white near the hoist
        *out = FlagInDisc(u, v, 0.3f, 0.5f, 0.2f)    ? kFlagRed
               : FlagInDisc(u, v, 0.3f, 0.5f, 0.26f) ? kFlagWhite
                                                     : FlagBands(v, {kFlagWhite, kFlagBlue, kFlagRed});
    else if (name == "NorthKorea") // blue edges, thin white lines, a red middle with a white disc
        *out = v < 0.17f || v >= 0.83f               ? kFlagBlue
               : v < 0.2f || v >= 0.8f               ? kFlagWhite
               : FlagInDisc(u, v, 0.33f, 0.5f, 0.2f) ? kFlagWhite
                                                     : kFlagRed;
    else if (name == "Chinese") // red with a gold disc and four small ones in the corner
        *out = FlagInDisc(u, v, 0.17f, 0.3f, 0.14f) || FlagInDisc(u, v, 0.33f, 0.12f, 0.05f) ||
                       FlagInDisc(u, v, 0.38f, 0.25f, 0.05f) || FlagInDisc(u, v, 0.38f, 0.42f, 0.05f) ||
                       FlagInDisc(u, v, 0.33f, 0.55f, 0.05f)
                   ? kFlagGold
                   : kFlagRed;
    else if (name == "Terminator") // black with a glowing red eye
        *out = FlagInDisc(u, v, 0.5f, 0.5f, 0.1f)    ? kFlagOrange
               : FlagInDisc(u, v, 0.5f, 0.5f, 0.22f) ? kFlagRed
               : FlagNear(v - 0.5f, 0.05f)           ? kFlagGrey
                                                     : kFlagBlack;
    else if (name == "OldGrib") // a pink Grib's head with two eyes on green
        *out = FlagInDisc(u, v, 0.42f, 0.4f, 0.06f) || FlagInDisc(u, v, 0.58f, 0.4f, 0.06f) ? kFlagBlack
               : FlagInDisc(u, v, 0.5f, 0.5f, 0.36f)                                        ? kFlagPink
                                                                                            : kFlagGreen;
    else if (name == "Crown") // a gold crown of three points on purple
        *out = v > 0.3f && v < 0.75f && std::fabs(u - 0.5f) < 0.2f &&
                       (v > 0.55f || v - 0.3f > 0.25f * std::fabs(std::fmod((u - 0.3f) * 10.0f, 2.0f) - 1.0f))
                   ? kFlagGold
                   : kFlagPurple;
    else if (name == "Police") // blue with a band of white and blue squares
        *out = FlagNear(v - 0.5f, 0.125f)
                   ? ((int(u * 16.0f) + int((v - 0.375f) * 8.0f)) % 2 == 0 ? kFlagWhite : kFlagBlue)
                   : kFlagBlue;
    else if (name == "Innocent") // plain white with a grey edge
        *out = u < 0.03f || u > 0.97f || v < 0.06f || v > 0.94f ? kFlagGrey : kFlagWhite;
    else if (name == "Cool") // sky and blue halves cut on the slant, a white disc
        *out = FlagInDisc(u, v, 0.5f, 0.5f, 0.18f) ? kFlagWhite : v < u ? kFlagSky : kFlagBlue;
    else if (name == "Axe") { // a grey blade on a black handle across red
        const bool handle = FlagNear(v - (1.0f - u), 0.06f) && u > 0.2f && u < 0.8f;
        const bool blade = FlagInDisc(u, v, 0.66f, 0.3f, 0.22f) && v - (1.0f - u) < 0.0f;
        *out = blade ? kFlagGrey : handle ? kFlagBlack : kFlagRed;
    } else
        return false;
    return true;
}

int BuildFlag(const std::string& name, const char* output)
{
    Picture p(kFlagWidth, kFlagHeight);
    for (uint32_t y = 0; y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x) {
            FlagInk ink{};
            if (!FlagInkAt(name, (float(x) + 0.5f) / float(p.Width), (float(y) + 0.5f) / float(p.Height), &ink))
                return 1;
            uint8_t* t = &p.Texels[(size_t(y) * p.Width + x) * 4];
            t[0] = ink.B;
            t[1] = ink.G;
            t[2] = ink.R;
            t[3] = 255;
        }
    return WriteTga(p, output);
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "frame") {
        const int status = BuildFrame(argv[2], argv[3]);
        if (status == 1)
            std::fprintf(stderr, "zefscreens: unknown frame '%s'\n", argv[2]);
        return status;
    }
    if (argc == 3) {
        // The front end's list pictures need no engine.
        const std::string what = argv[1];
        if (what == "tally")
            return BuildTally(argv[2]);
        if (what == "powercounter")
            return BuildPowerCounter(argv[2]);
        if (what == "listarrows")
            return BuildListArrows(argv[2]);
        if (what == "listdivide")
            return BuildListDivide(argv[2]);
        if (what == "pointer")
            return BuildPointer(argv[2]);
        if (what == "listnavigation")
            return BuildListNavigation(argv[2]);
        if (what == "splodge")
            return BuildSplodge(argv[2], kSplodges[0]);
        if (what == "splodge2")
            return BuildSplodge(argv[2], kSplodges[1]);
        if (what == "landchanging")
            return BuildLandChanging(argv[2]);
        if (what == "mission")
            return BuildMissionPicture(argv[2]);
        if (what == "handicapallies")
            return BuildHandicapAllies(argv[2]);
        if (what == "ropetrail")
            return BuildRopeTrail(argv[2]);
        if (what == "whitetrail")
            return BuildWhiteTrail(argv[2]);
        if (what == "iconplate")
            return BuildIconPlate(argv[2]);
        if (what == "healthpreview")
            return BuildHealthPreview(argv[2]);
        if (what == "meleehit")
            return BuildMeleeHit(argv[2]);
    }
    if (argc == 4 && std::string(argv[1]) == "flag") {
        const int status = BuildFlag(argv[2], argv[3]);
        if (status == 1)
            std::fprintf(stderr, "zefscreens: unknown flag '%s'\n", argv[2]);
        return status;
    }
    if (argc == 5 && std::string(argv[1]) == "weaponicon") {
        const int status = BuildWeaponIcon(argv[2], argv[3], argv[4]);
        if (status == 1)
            std::fprintf(stderr, "zefscreens: no weapon icon at sheet '%s' frame '%s'\n", argv[2], argv[3]);
        return status;
    }
    if (argc == 4 && std::string(argv[1]) == "weaponicons") {
        const int status = BuildWeaponIcons(argv[2], argv[3]);
        if (status == 1)
            std::fprintf(stderr, "zefscreens: unknown weapon icon sheet '%s'\n", argv[2]);
        return status;
    }
    if (argc == 4 && std::string(argv[1]) == "demosplash") {
        const int status = BuildDemoSplash(argv[2], argv[3]);
        if (status == 1)
            std::fprintf(stderr, "zefscreens: unknown demo picture '%s'\n", argv[2]);
        return status;
    }
    if (argc == 4 && std::string(argv[1]) == "teaminfo") {
        const int status = BuildTeamInfo(argv[2], argv[3]);
        if (status == 1)
            std::fprintf(stderr, "zefscreens: unknown team picture '%s'\n", argv[2]);
        return status;
    }
    if (argc == 4 && std::string(argv[1]) == "corner") {
        const int status = BuildCorner(argv[2], argv[3]);
        if (status == 1)
            std::fprintf(stderr, "zefscreens: unknown corner '%s'\n", argv[2]);
        return status;
    }
    if (argc == 4 && (std::string(argv[1]) == "landtex" || std::string(argv[1]) == "gradient" ||
                      std::string(argv[1]) == "watertex")) {
        const std::string what = argv[1];
        const int status = what == "landtex"    ? BuildLandTexture(argv[2], argv[3])
                           : what == "watertex" ? BuildWaterTexture(argv[2], argv[3])
                                                : BuildLandGradient(argv[2], argv[3]);
        if (status == 1)
            std::fprintf(stderr, "zefscreens: unknown %s '%s'\n", argv[1], argv[2]);
        return status;
    }
    if (argc != 3) {
        std::fprintf(
            stderr,
            "usage: zefscreens "
            "wipe|loading|spinner|sasbomb|bar|healthbar|locatorarrow|selectgribarrow|crosshair|splash|flares|hudfont|"
            "tally|powercounter|listarrows|listdivide|listnavigation|splodge|splodge2|"
            "landchanging|mission|handicapallies|pointer|telephone|ropetrail|whitetrail|iconplate|healthpreview|"
            "meleehit "
            "<out>, landtex <kind> <out>, watertex <kind> <out>, "
            "gradient <name> <out>, teaminfo 1|2|3 <out>, weaponicons 1|2|3 <out>, "
            "weaponicon <sheet> <frame> <out>, flag <name> <out>, "
            "demosplash 1|2 <out>\n");
        return 1;
    }
    const std::string kind = argv[1];
    if (kind != "wipe" && kind != "loading" && kind != "spinner" && kind != "sasbomb" && kind != "bar" &&
        kind != "healthbar" && kind != "locatorarrow" && kind != "selectgribarrow" && kind != "crosshair" &&
        kind != "splash" && kind != "flares" && kind != "hudfont" && kind != "telephone") {
        std::fprintf(
            stderr,
            "usage: zefscreens "
            "wipe|loading|spinner|sasbomb|bar|healthbar|locatorarrow|selectgribarrow|crosshair|splash|flares|hudfont|"
            "tally|powercounter|listarrows|listdivide|listnavigation|splodge|splodge2|"
            "landchanging|mission|handicapallies|pointer|telephone|ropetrail|whitetrail|iconplate|healthpreview|"
            "meleehit "
            "<out>, landtex <kind> <out>, watertex <kind> <out>, "
            "gradient <name> <out>, teaminfo 1|2|3 <out>, weaponicons 1|2|3 <out>, "
            "weaponicon <sheet> <frame> <out>, flag <name> <out>, "
            "demosplash 1|2 <out>\n");
        return 1;
    }
    ZefSetErrorReportHook([](const char* text, void*) { std::fprintf(stderr, "zefscreens: %s", text); }, nullptr);
    if (ZefFailed(ZefStartup()) || ZefFailed(ZefStartActionSystem())) {
        std::fprintf(stderr, "zefscreens: the engine did not start\n");
        return 2;
    }
    const int status = kind == "wipe"              ? BuildWipe(argv[2])
                       : kind == "loading"         ? BuildLoading(argv[2])
                       : kind == "spinner"         ? BuildSpinner(argv[2])
                       : kind == "flares"          ? BuildFlares(argv[2])
                       : kind == "bar"             ? BuildBar(argv[2])
                       : kind == "healthbar"       ? BuildHealthBar(argv[2])
                       : kind == "locatorarrow"    ? BuildArrow(false, argv[2])
                       : kind == "selectgribarrow" ? BuildArrow(true, argv[2])
                       : kind == "crosshair"       ? BuildCrosshair(argv[2])
                       : kind == "splash"          ? BuildSplash(argv[2])
                       : kind == "hudfont"         ? BuildHudFont(argv[2])
                       : kind == "telephone"       ? BuildTelephone(argv[2])
                                                   : BuildBombIcon(argv[2]);
    ZefStopActionSystem();
    // Shut-down: the screens' status is the answer.
    (void)ZefShutdown();
    return status;
}
