#pragma once
// The speech bubble frame (border types 36 and 37): ten edge sprites of "ZNFE.Speech.Border.Edge"
// round a paper background, all under a null container, with an optional pointer on the left or
// right edge. Unlike the shape frames it has no instance of its own; its container stands in.
#include "code/brantle/frontend/ZNFE_GfxHandle.h"

class ZNFE_SpeechBubble : public ZNFE_GfxHandle
{
public:
    static constexpr uint32_t kPieces = 10;
    static constexpr uint32_t kSprites = 12;

    explicit ZNFE_SpeechBubble(SceneBinIndex bin);
    // Builds the container, the ten pieces and the background anew for half extents (w, h); the
    // margin is at least 16 and pads the size unless exact.
    void Layout(float w, float h, float margin, bool exact) override;
    // The pointer on the left (sprite 10) or right edge (sprite 11), its height clamped to the
    // edges less 50; the other side's pointer goes. Nothing before the first layout.
    void SetPointer(float offset, bool onLeft);

    XGraphicalInstanceCore* GetSprite(uint32_t index) const
    {
        return index < kSprites ? m_Sprites[index].Get() : nullptr;
    }
    XGraphicalInstanceCore* GetBackground() const { return m_Background.Get(); }

    // The texel rectangle (left, top, width, height) of sprite frame i of the 256 x 256 edge image.
    static void GetFrameRect(uint32_t frame, float out[4]);

private:
    void EnsureFrames();

    SceneBinIndex m_SceneBin;
    GraphicalInstanceHolder m_Sprites[kSprites];
    GraphicalInstanceHolder m_Background;
};
