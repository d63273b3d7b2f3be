/*
 * Holds the fixed glyph rectangles of the HUD font and serves them in two ways. The lookups give a
 * frame's rectangle or its relative width for spacing text, and work without the picture.
 * HudBuildFontTable converts the same rectangles to picture fractions and writes them into the
 * loaded bitmap, so it has to run after that resource is loaded.
 */
#include "code/brantle/hud/HudFontTable.h"

#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

namespace {

// The index is the frame number, so the order must not change.
constexpr HudFontRect kHudFontRects[kHudFontFrames] = {
    {1, 2, 39, 124},     {42, 2, 25, 124},  {69, 2, 37, 124},    {107, 2, 39, 124},  {148, 2, 41, 124},
    {190, 2, 39, 124},   {1, 130, 39, 124}, {41, 130, 35, 124},  {77, 130, 39, 124}, {118, 130, 38, 124},
    {158, 130, 53, 124}, {231, 2, 20, 124}, {213, 130, 42, 124}, {231, 134, 1, 2},
};
// Half the 124 units of a glyph's rectangle: digit 0, 39 wide, comes out at about 0.63.
constexpr float kHudFontDigitHeight = 62.0f; // the glyphs' widths are over this

} // namespace

const HudFontRect& HudFontFrameRect(uint32_t frame)
{
    // A frame past the table falls back to the blank one instead of reading beyond the array.
    return kHudFontRects[frame < kHudFontFrames ? frame : kHudFontBlankFrame];
}

float HudFontGlyphWidth(uint32_t frame)
{
    // The blank's rectangle is 1 unit wide, yet it takes no room in a line.
    if (frame >= kHudFontFrames || frame == kHudFontBlankFrame)
        return 0.0f;
    return kHudFontRects[frame].width / kHudFontDigitHeight;
}

bool HudBuildFontTable()
{
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* found = manager != nullptr ? manager->FindResource("HUD.Font") : nullptr;
    // Kind and class are both checked before the downcast below, since the lookup goes by name
    // alone.
    if (found == nullptr || found->GetKind() != kResourceKindBitmap ||
        !static_cast<XBaseResourceDescriptor*>(found)->GetClass()->IsDerivedFrom(&XBitmapDescriptor::sClass))
        return false;
    auto* bitmap = static_cast<XBitmapDescriptor*>(found);
    if (bitmap->GetFrameCount() == kHudFontFrames)
        return true;
    if (ZefFailed(bitmap->SetFrameCount(kHudFontFrames)))
        return false;
    ZefVec2f* coords = bitmap->GetFrameCoords();
    ZefVec2f* sizes = bitmap->GetFrameSizes();
    if (coords == nullptr || sizes == nullptr)
        return false;
    for (uint32_t frame = 0; frame < kHudFontFrames; ++frame) {
        // Frame 0 starts 2 down and is 124 high, so its lower edge lies at 1 - 2/256 - 124/256 =
        // 130/256 from the bottom.
        const HudFontRect& r = kHudFontRects[frame];
        // Fractions of the picture, the vertical origin at its bottom.
        coords[frame] = {r.x / 256.0f, 1.0f - r.y / 256.0f - r.height / 256.0f};
        sizes[frame] = {r.width / 256.0f, r.height / 256.0f};
    }
    return true;
}
