// The OpenGL draw action's generated geometry: one textured quad per sprite, particle or
// character, with texture coordinates from the glyph table of the font the shader made current.
#include "engine/render/draw/XOglDrawAction.h"

#include "engine/scene/data/geometry/XParticleSet.h"
#include "engine/scene/data/geometry/XScreenText.h"
#include "engine/scene/data/shaders/XMultiTexFont.h"
#include "engine/scene/data/shaders/XMultiTexFontPage.h"
#include "engine/scene/data/shaders/XTexFont.h"
#include "engine/scene/data/sprites/XBillboardSpriteSet.h"
#include "engine/scene/data/sprites/XMultiPageSpriteSet.h"
#include "engine/scene/data/sprites/XPlaneAlignedSpriteSet.h"
#include "engine/scene/data/sprites/XSpriteSet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// Builds textured quads for sprites, particles and text and sends them to OpenGL. The sprite and
// particle handlers take scratch memory for one batch, fill in positions, texture coordinates and
// perhaps colours, and pass them to DrawQuads, which flushes the state cache, draws and gives the
// memory back. Fonts come from the draw action, where the shader's handler left them, so the
// shader has to run first. Billboards and particles are moved to eye space here and drawn under an
// identity modelview matrix, put back afterwards. Screen text goes through immediate mode instead,
// with a pixel projection of its own.
XOglDrawAction* Self(XAction* action)
{
    return static_cast<XOglDrawAction*>(action);
}

// sin(2 pi k / 256), k = 0..255, to six decimals; the cosine is entry (k + 64) & 255.
const std::array<float, 256>& SineTable()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        // Rounding makes the quarter and half turns exact: sin(pi) comes out near 1.2e-16 in
        // double and is stored as 0, so a half turn adds no skew.
        for (int k = 0; k < 256; ++k)
            t[size_t(k)] = float(std::round(std::sin(2.0 * M_PI * k / 256.0) * 1e6) / 1e6);
        return t;
    }();
    return table;
}

struct Turn
{
    float Cos = 1.0f;
    float Sin = 0.0f;
};

// Takes radians and drops to whole steps of 1/256 turn, about 1.4 degrees. An angle of 1.0 gives
// 40.74, so step 40: the cosine is read from entry 104 (0.555570) and the sine from entry 40
// (0.831470).
Turn TurnOf(float angle)
{
    // A turn repeats every 256 steps: steps beyond the int range come back into it first, and an
    // angle that is no number is no turn.
    float steps = std::trunc(angle * 40.743664f);
    // The test is negated so that NaN, which fails any less-than test, enters the branch too;
    // converting such a value to int below would be undefined.
    if (!(std::fabs(steps) < 2147483648.0f))
        steps = std::isfinite(steps) ? std::fmod(steps, 256.0f) : 0.0f;
    // The mask wraps negative steps as well: -40 & 255 is 216, the same position on the circle.
    const int i = int(steps) & 255;
    return {SineTable()[size_t((i + 64) & 255)], SineTable()[size_t(i)]};
}

// A glyph number from a float frame: its integer part, none below 0 (or for no number), and at
// most 65535, past every glyph table.
uint32_t GlyphNumberOf(float frame)
{
    if (!(frame >= 0.0f))
        return 0;
    // The cap comes before the conversion, since a float beyond the range of uint32_t has no
    // defined result. A frame of 3.9 gives glyph 3.
    return frame >= 65535.0f ? 65535u : uint32_t(frame);
}

// A window pixel from a float, truncated; positions too far out to matter stay far out.
float TruncatedPixel(float value)
{
    if (!(std::fabs(value) < 1.0e6f))
        return std::isnan(value) ? 0.0f : std::copysign(1.0e6f, value);
    return std::trunc(value);
}

// Glyph g of a font: corner and extent in the texture; the whole texture without a glyph table.
struct Glyph
{
    float U = 0.0f, V = 0.0f, DU = 1.0f, DV = 1.0f;
};

Glyph GlyphOf(XTexFont* font, uint32_t g)
{
    Glyph glyph;
    // Both tables are tested because their lengths may differ. A glyph missing from either one,
    // like a null font, keeps the defaults and shows the whole texture.
    if (font != nullptr && g < font->m_CharCoords.GetCount() && g < font->m_CharSizes.GetCount()) {
        glyph.U = font->m_CharCoords[g].x;
        glyph.V = font->m_CharCoords[g].y;
        glyph.DU = font->m_CharSizes[g].x;
        glyph.DV = font->m_CharSizes[g].y;
    }
    return glyph;
}

// One batch of quads in the scratch buffer.
struct Quads
{
    float* Positions;
    float* TexCoords;
    uint8_t* Colours; // null without per-vertex colours
    // Quads written so far, which is also the slot for the next one; skipped sprites do not raise
    // it, so it can end below the room taken.
    uint32_t Count = 0;
};

// Takes room for at most count quads: 48 bytes of positions, 32 of texture coordinates and, if
// asked for, 16 of colours each. A call must be followed by one DrawQuads, which gives the scratch
// memory back even when no quad was written.
Quads TakeQuads(XOglDrawAction* self, uint32_t count, bool colours)
{
    Quads q;
    q.Positions = static_cast<float*>(self->TakeScratch(size_t(count) * 12u * sizeof(float)));
    q.TexCoords = static_cast<float*>(self->TakeScratch(size_t(count) * 8u * sizeof(float)));
    q.Colours = colours ? static_cast<uint8_t*>(self->TakeScratch(size_t(count) * 16u)) : nullptr;
    return q;
}

void PutTexCoords(float* t, const Glyph& g)
{
    // The order matches CornerOffsets: (U, V) goes to the corner at -w, -h and (U + DU, V + DV) to
    // the one at w, h.
    const float out[8] = {g.U, g.V, g.U + g.DU, g.V, g.U + g.DU, g.V + g.DV, g.U, g.V + g.DV};
    std::memcpy(t, out, sizeof(out));
}

// Corner offsets c0..c3 of a quad of half extents (w, h), turned by minus the angle.
void CornerOffsets(float w, float h, const Turn* turn, float out[4][2])
{
    const float corners[4][2] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
    for (int i = 0; i < 4; ++i) {
        const float x = corners[i][0];
        const float y = corners[i][1];
        if (turn != nullptr) {
            // This turns clockwise with x to the right and y up: for a quarter turn, Cos 0 and Sin
            // 1, the corner (2, 1) goes to (1, -2).
            out[i][0] = x * turn->Cos + y * turn->Sin;
            out[i][1] = -x * turn->Sin + y * turn->Cos;
        } else {
            out[i][0] = x;
            out[i][1] = y;
        }
    }
}

// Draws one batch with either its own colour array or one colour, white when colour is null. The
// wanted arrays and the colour have to be in the cache before Flush, and Flush has to come before
// DrawArrays, or the draw would run with the state of the shape before.
void DrawQuads(XOglDrawAction* self, const Quads& q, const float* colour)
{
    XOglStateCache& c = self->Cache();
    const XOglApi& gl = ZefOgl();
    if (q.Count > 0) {
        c.WantedArrays[XOglStateCache::kNormalArray] = 0;
        c.WantedTargets[c.ActiveClientUnit] |= XOglStateCache::kTexCoordArray;
        c.WantedArrays[XOglStateCache::kVertexArray] = 1;
        c.WantedArrays[XOglStateCache::kColorArray] = q.Colours != nullptr;
        if (q.Colours != nullptr)
            gl.ColorPointer(4, GL_UNSIGNED_BYTE, 0, q.Colours);
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        std::memcpy(c.Colour, colour != nullptr ? colour : white, sizeof(white));
        gl.TexCoordPointer(2, GL_FLOAT, 0, q.TexCoords);
        gl.VertexPointer(3, GL_FLOAT, 0, q.Positions);
        self->Flush();
        gl.DrawArrays(GL_QUADS, 0, GLsizei(4 * q.Count));
        self->CountDraw(2 * q.Count);
    }
    // Runs for an empty batch too. The arrays are no longer wanted and the colour is white again,
    // so the next shape does not inherit pointers into scratch memory that is given back here.
    c.WantedArrays[XOglStateCache::kVertexArray] = 0;
    c.WantedTargets[c.ActiveClientUnit] &= uint8_t(~XOglStateCache::kTexCoordArray);
    c.WantedArrays[XOglStateCache::kColorArray] = 0;
    c.Colour[0] = c.Colour[1] = c.Colour[2] = c.Colour[3] = 1.0f;
    self->GiveBackScratch();
}

// Half extents of sprite i: its own size, the one shared size, or 1 x 1 (2 x 2 quads).
ZefVec2f SizeOf(const MFieldArray<ZefVec2f>& sizes, uint32_t i)
{
    const uint32_t n = sizes.GetCount();
    // With several sizes, a sprite past the end of the list gets 1 x 1; colours behave otherwise
    // and repeat their last entry.
    if (n > 1)
        return i < n ? sizes[i] : ZefVec2f{1.0f, 1.0f};
    if (n == 1)
        return sizes[0];
    return {1.0f, 1.0f};
}

// Picks the axes for the corner offsets: the set's own x and y, the screen's x and y once the
// centre is in eye space, or the two axes stored in an XPlaneAlignedSpriteSet.
enum class Facing
{
    SetPlane,
    Billboard,
    PlaneAligned,
};

// The bytes one quad takes in the scratch buffer: positions, texture coordinates and colours.
constexpr size_t kQuadBytes = 12u * sizeof(float) + 8u * sizeof(float) + 16u;

// Shared body of the three handlers below that cast to XSpriteSet, told apart by facing.
// PlaneAligned may be passed only with an XPlaneAlignedSpriteSet, because the set is cast to that
// type unchecked.
ZefResult DrawSprites(XOglDrawAction* self, XSpriteSet* set, Facing facing)
{
    const uint32_t count = set->m_Position.GetCount();
    if (count == 0)
        return S_OK;
    const XOglApi& gl = ZefOgl();
    XMatrix4 saved;
    // The centres are transformed here with the saved matrix and the offsets added afterwards, so
    // neither rotation nor scale of the modelview reaches the corners. LoadIdentity acts on the
    // current matrix mode, which therefore must be GL_MODELVIEW.
    if (facing == Facing::Billboard) {
        gl.GetFloatv(GL_MODELVIEW_MATRIX, saved.m);
        gl.LoadIdentity();
    }
    const uint32_t colours = set->m_Color.GetCount();
    const bool perVertex = colours > 1;
    float single[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (colours == 1) {
        const ZefColor4ub& c = set->m_Color[0];
        single[0] = c.r / 255.0f;
        single[1] = c.g / 255.0f;
        single[2] = c.b / 255.0f;
        single[3] = c.a / 255.0f;
    }
    const uint32_t enables = set->m_Enable.GetCount();
    const bool rotated = set->m_Rotation.GetCount() > 0;
    XTexFont* font = self->GetCurrentFont();
    // Large sets go in batches that fit the scratch buffer, as particle sets do.
    const uint32_t batchSize = self->GetScratchBatch(kQuadBytes);
    // With 2500 sprites and batches of 1000 the ranges are 0 to 999, 1000 to 1999 and 2000 to
    // 2499. The loop needs a batch size of at least 1 to advance.
    for (uint32_t first = 0; first < count; first += batchSize) {
        const uint32_t end = first + std::min(batchSize, count - first);
        Quads q = TakeQuads(self, end - first, perVertex);
        for (uint32_t i = first; i < end; ++i) {
            // No enable list shows the whole set; a list shorter than the set hides the sprites
            // beyond its end.
            if (enables > 0 && (i >= enables || set->m_Enable[i] == 0))
                continue;
            const ZefVec2f size = SizeOf(set->m_Size, i);
            Turn turn;
            if (rotated)
                turn = TurnOf(i < set->m_Rotation.GetCount() ? set->m_Rotation[i] : 0.0f);
            float offsets[4][2];
            CornerOffsets(size.x, size.y, rotated ? &turn : nullptr, offsets);
            XVector3 centre = set->m_Position[i];
            if (facing == Facing::Billboard)
                centre.TransformPoint4(set->m_Position[i], saved);
            // The slot follows the quads written, not i, so hidden sprites leave no gap in the
            // arrays.
            float* p = q.Positions + size_t(q.Count) * 12u;
            for (int k = 0; k < 4; ++k) {
                if (facing == Facing::PlaneAligned) {
                    // The axes are used as stored, so their length scales the quad: an x axis of
                    // (2, 0, 0) doubles its width.
                    const auto* aligned = static_cast<XPlaneAlignedSpriteSet*>(set);
                    const XVector3& ax = aligned->m_PlaneXAxis;
                    const XVector3& ay = aligned->m_PlaneYAxis;
                    p[3 * k + 0] = centre.x + offsets[k][0] * ax.x + offsets[k][1] * ay.x;
                    p[3 * k + 1] = centre.y + offsets[k][0] * ax.y + offsets[k][1] * ay.y;
                    p[3 * k + 2] = centre.z + offsets[k][0] * ax.z + offsets[k][1] * ay.z;
                } else {
                    p[3 * k + 0] = centre.x + offsets[k][0];
                    p[3 * k + 1] = centre.y + offsets[k][1];
                    p[3 * k + 2] = centre.z;
                }
            }
            const uint32_t frame = i < set->m_FrameNumber.GetCount() ? set->m_FrameNumber[i] : 0;
            PutTexCoords(q.TexCoords + size_t(q.Count) * 8u, GlyphOf(font, frame));
            if (perVertex) {
                // The memcpy below needs ZefColor4ub to lie as red, green, blue, alpha bytes, the
                // order in which GL reads a colour array of four components.
                const ZefColor4ub& c = i < colours ? set->m_Color[i] : set->m_Color[colours - 1];
                for (int k = 0; k < 4; ++k)
                    std::memcpy(q.Colours + size_t(q.Count) * 16u + 4u * size_t(k), &c, 4);
            }
            ++q.Count;
        }
        DrawQuads(self, q, colours == 1 ? single : nullptr);
    }
    if (facing == Facing::Billboard) {
        gl.LoadMatrixf(saved.m);
    }
    return S_OK;
}

} // namespace

ZefResult XOglDrawAction::DrawSpriteSet(XAction* action, XContainer* set)
{
    return DrawSprites(Self(action), static_cast<XSpriteSet*>(set), Facing::SetPlane);
}

ZefResult XOglDrawAction::DrawPlaneAlignedSpriteSet(XAction* action, XContainer* set)
{
    return DrawSprites(Self(action), static_cast<XSpriteSet*>(set), Facing::PlaneAligned);
}

ZefResult XOglDrawAction::DrawBillboardSpriteSet(XAction* action, XContainer* set)
{
    return DrawSprites(Self(action), static_cast<XSpriteSet*>(set), Facing::Billboard);
}

// Draws in one pass per font page, because a page is a texture of its own. The high byte of a
// frame number picks the page and the low byte the glyph: 0x0141 is glyph 65 of page 1. Frames
// whose page the font lacks are never drawn.
ZefResult XOglDrawAction::DrawMultiPageSpriteSet(XAction* action, XContainer* container)
{
    XOglDrawAction* self = Self(action);
    auto* set = static_cast<XMultiPageSpriteSet*>(container);
    XMultiTexFont* font = self->GetCurrentMultiFont();
    const uint32_t count = std::min(set->m_Position.GetCount(), set->m_FrameNumber.GetCount());
    if (count == 0 || font == nullptr)
        return S_OK;
    const uint32_t pages = font->m_FontPages.GetCount();
    const uint32_t colours = set->m_Color.GetCount();
    const uint32_t enables = set->m_Enable.GetCount();
    const bool rotated = set->m_Rotation.GetCount() > 0;
    const ZefColor4ub white = {255, 255, 255, 255};
    const uint32_t batchSize = self->GetScratchBatch(kQuadBytes);
    for (uint32_t p = 0; p < pages; ++p) {
        XMultiTexFontPage* page = font->m_FontPages[p];
        // A null page draws nothing, but the code after the loop still moves on to the next page.
        for (uint32_t first = 0; page != nullptr && first < count; first += batchSize) {
            const uint32_t end = first + std::min(batchSize, count - first);
            Quads q = TakeQuads(self, end - first, true);
            bool gradients = false;
            for (uint32_t i = first; i < end; ++i) {
                const uint16_t frame = set->m_FrameNumber[i];
                if ((frame >> 8) != p || (enables > 0 && (i >= enables || set->m_Enable[i] == 0)))
                    continue;
                const ZefVec2f size = SizeOf(set->m_Size, i);
                Turn turn;
                if (rotated)
                    turn = TurnOf(i < set->m_Rotation.GetCount() ? set->m_Rotation[i] : 0.0f);
                float offsets[4][2];
                CornerOffsets(size.x, size.y, rotated ? &turn : nullptr, offsets);
                const XVector3& centre = set->m_Position[i];
                float* pos = q.Positions + size_t(q.Count) * 12u;
                for (int k = 0; k < 4; ++k) {
                    pos[3 * k + 0] = centre.x + offsets[k][0];
                    pos[3 * k + 1] = centre.y + offsets[k][1];
                    pos[3 * k + 2] = centre.z;
                }
                // Page glyphs run top down: the texture coordinates are flipped.
                Glyph g;
                const uint32_t glyph = frame & 0xFFu;
                if (glyph < page->m_CharCoords.GetCount() && glyph < page->m_CharSizes.GetCount()) {
                    g.U = page->m_CharCoords[glyph].x;
                    g.V = page->m_CharCoords[glyph].y;
                    g.DU = page->m_CharSizes[glyph].x;
                    g.DV = page->m_CharSizes[glyph].y;
                }
                // With V 0.25 and DV 0.125 the lower corners get 0.625 and the upper ones 0.75.
                const float flipped[8] = {g.U,        1.0f - (g.V + g.DV), g.U + g.DU, 1.0f - (g.V + g.DV),
                                          g.U + g.DU, 1.0f - g.V,          g.U,        1.0f - g.V};
                std::memcpy(q.TexCoords + size_t(q.Count) * 8u, flipped, sizeof(flipped));
                const ZefColor4ub own =
                    colours > 1 ? set->m_Color[std::min(i, colours - 1)] : (colours == 1 ? set->m_Color[0] : white);
                // The index in the set, not in the batch, is compared, so a gradient can start in
                // the middle of a text.
                const uint32_t mode = i < set->m_FirstGradientCharacter ? uint32_t(XMultiPageSpriteSet::kGradientNone)
                                                                        : set->m_GradientSettings;
                ZefColor4ub lower = own;
                ZefColor4ub upper = own;
                if (mode == XMultiPageSpriteSet::kGradientTop)
                    upper = set->m_TopColor;
                else if (mode == XMultiPageSpriteSet::kGradientBottom)
                    lower = set->m_BottomColor;
                else if (mode == XMultiPageSpriteSet::kGradientBoth) {
                    lower = set->m_BottomColor;
                    upper = set->m_TopColor;
                }
                gradients = gradients || mode != XMultiPageSpriteSet::kGradientNone;
                uint8_t* c = q.Colours + size_t(q.Count) * 16u;
                // Corners 0 and 1 are the lower edge and 2 and 3 the upper, as CornerOffsets lays
                // them out; GL blends between them.
                std::memcpy(c + 0, &lower, 4);
                std::memcpy(c + 4, &lower, 4);
                std::memcpy(c + 8, &upper, 4);
                std::memcpy(c + 12, &upper, 4);
                ++q.Count;
            }
            // Without gradients or several colours, one colour serves the batch.
            float single[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            if (!gradients && colours <= 1) {
                if (colours == 1) {
                    const ZefColor4ub& c = set->m_Color[0];
                    single[0] = c.r / 255.0f;
                    single[1] = c.g / 255.0f;
                    single[2] = c.b / 255.0f;
                    single[3] = c.a / 255.0f;
                }
                // Dropping the pointer makes DrawQuads leave the colour array off; the bytes
                // written are ignored and given back with the rest.
                q.Colours = nullptr;
            }
            DrawQuads(self, q, q.Colours == nullptr ? single : nullptr);
        }
        // The page number has to change before the dispatch below, because ApplyMultiTexFont reads
        // it to choose the texture.
        self->CurrentPage() = p + 1;
        // The next page's texture is bound by the font's own handler.
        // A part's status does not end the walk here.
        if (p + 1 < pages)
            (void)self->Dispatch(font);
    }
    self->CurrentPage() = 0;
    return S_OK;
}

// A particle is a centre in x, y, z and a half size in w, so its quad is square. It faces the
// screen as billboard sprites do: the centre is taken to eye space and the offsets are added
// there.
ZefResult XOglDrawAction::DrawParticleSet(XAction* action, XContainer* container)
{
    XOglDrawAction* self = Self(action);
    auto* set = static_cast<XParticleSet*>(container);
    const uint32_t count = set->m_PositionSize.GetCount();
    if (count == 0)
        return S_OK;
    const XOglApi& gl = ZefOgl();
    XMatrix4 saved;
    gl.GetFloatv(GL_MODELVIEW_MATRIX, saved.m);
    gl.LoadIdentity();
    const uint32_t colours = set->m_Color.GetCount();
    const uint32_t alphas = set->m_Alpha.GetCount();
    const bool perVertex = colours > 1 || alphas > 1;
    float single[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // A single colour brings its own alpha; a single entry in m_Alpha counts only when the set has
    // no colour.
    if (!perVertex && colours == 1)
        std::memcpy(single, &set->m_Color[0].r, sizeof(single));
    else if (!perVertex && alphas == 1)
        single[3] = set->m_Alpha[0];
    const bool rotated = set->m_Rotation.GetCount() > 0;
    XTexFont* font = self->GetCurrentFont();
    // Clamped, then truncated: 0.5 gives 127 and anything from 1.0 up gives 255.
    auto toByte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };

    // Large sets go in batches that fit the scratch buffer.
    const uint32_t batchSize = self->GetScratchBatch(kQuadBytes);
    for (uint32_t first = 0; first < count; first += batchSize) {
        const uint32_t batch = std::min(batchSize, count - first);
        Quads q = TakeQuads(self, batch, perVertex);
        for (uint32_t i = first; i < first + batch; ++i) {
            const ZefVec4f& ps = set->m_PositionSize[i];
            XVector3 centre;
            centre.TransformPoint4(XVector3{ps.x, ps.y, ps.z}, saved);
            Turn turn;
            if (rotated)
                turn = TurnOf(i < set->m_Rotation.GetCount() ? set->m_Rotation[i] : 0.0f);
            float offsets[4][2];
            CornerOffsets(ps.w, ps.w, rotated ? &turn : nullptr, offsets);
            float* p = q.Positions + size_t(q.Count) * 12u;
            for (int k = 0; k < 4; ++k) {
                p[3 * k + 0] = centre.x + offsets[k][0];
                p[3 * k + 1] = centre.y + offsets[k][1];
                p[3 * k + 2] = centre.z;
            }
            const uint32_t glyph = i < set->m_Frame.GetCount() ? GlyphNumberOf(set->m_Frame[i]) : 0;
            PutTexCoords(q.TexCoords + size_t(q.Count) * 8u, GlyphOf(font, glyph));
            if (perVertex) {
                uint8_t rgba[4] = {255, 255, 255, 255};
                if (colours > 1) {
                    const ZefColor4f& c = set->m_Color[std::min(i, colours - 1)];
                    rgba[0] = toByte(c.r);
                    rgba[1] = toByte(c.g);
                    rgba[2] = toByte(c.b);
                    rgba[3] = toByte(alphas > 1 ? set->m_Alpha[std::min(i, alphas - 1)] : c.a);
                } else {
                    // Here colours is at most 1, so perVertex means at least two alphas and alphas
                    // - 1 cannot wrap.
                    rgba[3] = toByte(set->m_Alpha[std::min(i, alphas - 1)]);
                }
                for (int k = 0; k < 4; ++k)
                    std::memcpy(q.Colours + size_t(q.Count) * 16u + 4u * size_t(k), rgba, 4);
            }
            ++q.Count;
        }
        DrawQuads(self, q, perVertex ? nullptr : single);
    }
    gl.LoadMatrixf(saved.m);
    return S_OK;
}

ZefResult XOglDrawAction::DrawScreenText(XAction* action, XContainer* container)
{
    XOglDrawAction* self = Self(action);
    auto* text = static_cast<XScreenText*>(container);
    const XOglApi& gl = ZefOgl();
    // Everything the immediate-mode quads need is sent first.
    self->Flush();
    // Only the width and height are used: position (0, 0) is the viewport's upper left corner
    // wherever the viewport lies in the window.
    GLint viewport[4] = {};
    gl.GetIntegerv(GL_VIEWPORT, viewport);
    gl.MatrixMode(GL_PROJECTION);
    gl.PushMatrix();
    gl.LoadIdentity();
    // Bottom is the height and top is 0, so y grows downwards and one unit is one pixel.
    gl.Ortho(0, viewport[2], viewport[3], 0, -1, 1);
    gl.MatrixMode(GL_MODELVIEW);
    gl.PushMatrix();
    gl.LoadIdentity();
    XTexFont* font = self->GetCurrentFont();
    const uint32_t lines = std::min(
        {text->m_Text.GetCount(), text->m_Color.GetCount(), text->m_FontSize.GetCount(), text->m_Position.GetCount()});
    gl.Begin(GL_QUADS);
    for (uint32_t i = 0; i < lines; ++i) {
        gl.Color4fv(&text->m_Color[i].r);
        float x = TruncatedPixel(text->m_Position[i].x);
        const float y = TruncatedPixel(text->m_Position[i].y);
        const float s = float(text->m_FontSize[i]);
        for (const char* c = text->m_Text[i].c_str(); c != nullptr && *c != '\0'; ++c) {
            if (*c != ' ') {
                // The cast keeps characters above 127 in 128 to 255; a signed char would turn into
                // a huge glyph number.
                const Glyph g = GlyphOf(font, uint8_t(*c));
                // y + s is the lower edge on the screen, so V belongs to the bottom of the glyph
                // and V + DV to its top.
                gl.TexCoord2f(g.U, g.V);
                gl.Vertex2f(x, y + s);
                gl.TexCoord2f(g.U + g.DU, g.V);
                gl.Vertex2f(x + s, y + s);
                gl.TexCoord2f(g.U + g.DU, g.V + g.DV);
                gl.Vertex2f(x + s, y);
                gl.TexCoord2f(g.U, g.V + g.DV);
                gl.Vertex2f(x, y);
                self->AddTriangles(2);
            }
            x += s;
        }
    }
    gl.End();
    gl.MatrixMode(GL_PROJECTION);
    gl.PopMatrix();
    gl.MatrixMode(GL_MODELVIEW);
    gl.PopMatrix();
    // The immediate-mode colour is not the cache's: the next flush sends the cache's again.
    return S_OK;
}
