#pragma once
// The three-piece plate behind a text in the scene: a left end, a middle stretched to the text and
// a right end, cut from one texture (1/6, 2/3 and 1/6 of its width). The layouts are pure so the
// texts and their tests share them.
#include "engine/runtime/math/XVector3.h"

#include <array>

struct TextBackingLayout
{
    std::array<float, 3> width; // half sizes of the three sprites
    std::array<float, 3> height;
    std::array<XVector3, 3> position; // relative to the plate
};

// The plate around a text of the given size (scale included) in the scene: the middle is the text
// scaled by the ratio's x and y, each end endWidth wide. Values that are not numbers count as 0.
TextBackingLayout TextBackingFor3D(float textWidth, float textHeight, float ratioX, float ratioY, float endWidth);
// The flat plate of a text on the HUD: 16 high, 5-wide ends around the text's width plus one.
TextBackingLayout TextBackingFor2D(float textWidth);

// The texture cut of the scene plate's frame i (0 to 2): origin x and width as fractions.
struct TextBackingFrame
{
    float x, width;
};
TextBackingFrame TextBackingFrame3D(int frame);
