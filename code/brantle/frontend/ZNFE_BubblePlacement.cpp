/*
 * Computes a bubble's centre in screen space, clamps it to the bounds, and only then converts it
 * to the menu's place. The pointer's height is taken between those steps, while point and centre
 * still share one space.
 */
#include "code/brantle/frontend/ZNFE_BubblePlacement.h"

namespace {

// The gap between the point and the bubble's near edge, and the screen's bounds the bubble keeps to.
constexpr float kBubbleGap = 30.0f;
constexpr float kBubbleScreenHalfWidth = 280.0f;
constexpr float kBubbleScreenBottom = -175.0f;
constexpr float kBubbleScreenTop = 210.0f;

} // namespace

ZNFE_BubblePlacement ZNFE_PlaceBubble(float px, float py, float fw, float fh, float ox, float oy, float posX,
                                      float posY)
{
    ZNFE_BubblePlacement placed;
    const bool leftOfPoint = px >= 0.0f;
    float x = 0.0f;
    if (leftOfPoint) {
        // With px 100 and fw 80 the centre is -10 and the near edge 70, 30 short of the point.
        // Clamping can shrink that gap.
        x = px - (fw + kBubbleGap);
        if (x - fw < -kBubbleScreenHalfWidth)
            x = fw - kBubbleScreenHalfWidth;
    } else {
        x = px + (fw + kBubbleGap);
        if (x + fw > kBubbleScreenHalfWidth)
            x = kBubbleScreenHalfWidth - fw;
    }
    float y = py;
    if (y - fh < kBubbleScreenBottom)
        y = fh + kBubbleScreenBottom;
    // Tested last, so a bubble taller than the bounds keeps its top edge inside.
    if (y + fh > kBubbleScreenTop)
        y = kBubbleScreenTop - fh;
    placed.PointerHeight = py - y;
    x -= ox;
    y -= oy;
    placed.Y = y + posY;
    placed.X = leftOfPoint ? x - posX : x + posX;
    placed.PointerOnLeft = !leftOfPoint;
    return placed;
}
