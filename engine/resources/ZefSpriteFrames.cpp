/*
 * Derives a grid of equal frames from a picture's size and a pair of numbers, then turns that grid
 * into texture coordinates. The second step needs a grid that the first has accepted and arrays of
 * two floats per frame.
 */
#include "engine/resources/ZefSpriteFrames.h"

ZefResult ZefComputeSpriteFrames(uint32_t imageWidth, uint32_t imageHeight, uint16_t first, uint16_t second,
                                 bool countsGiven, ZefSpriteFrames* out)
{
    if (out == nullptr)
        return E_POINTER;
    if (first == 0 || second == 0 || imageWidth == 0 || imageHeight == 0 || imageWidth > 0xFFFF || imageHeight > 0xFFFF)
        return E_INVALIDARG;
    ZefSpriteFrames frames;
    if (countsGiven) {
        frames.Across = first;
        frames.Down = second;
        // Remainders are dropped: 100 pixels with 3 frames across give a width of 33, and the last
        // pixel column belongs to no frame.
        frames.Width = uint16_t(imageWidth / first);
        frames.Height = uint16_t(imageHeight / second);
    } else {
        frames.Width = first;
        frames.Height = second;
        frames.Across = uint16_t(imageWidth / first);
        frames.Down = uint16_t(imageHeight / second);
    }
    // Widened before multiplying; 256 x 256 frames make 65536, which Count cannot hold, and are
    // refused.
    const uint32_t count = uint32_t(frames.Across) * frames.Down;
    if (frames.Width == 0 || frames.Height == 0 || count == 0 || count > 0xFFFF)
        return E_INVALIDARG;
    frames.Count = uint16_t(count);
    *out = frames;
    return S_OK;
}

void ZefFillSpriteFrameTable(const ZefSpriteFrames& frames, uint32_t imageWidth, uint32_t imageHeight, float* coords,
                             float* sizes)
{
    if (frames.Across == 0 || imageWidth == 0 || imageHeight == 0)
        return;
    const float du = float(frames.Width) / float(imageWidth);
    const float dv = float(frames.Height) / float(imageHeight);
    for (uint32_t i = 0; i < frames.Count; ++i) {
        const uint32_t row = i / frames.Across, column = i % frames.Across;
        coords[i * 2] = float(column) * du;
        // In a 64 x 32 picture of 16 x 16 frames, frame 5 is row 1, column 1: u = 0.25, v = 1 - 2
        // * 0.5 = 0.
        coords[i * 2 + 1] = 1.0f - float(row + 1) * dv;
        sizes[i * 2] = du;
        sizes[i * 2 + 1] = dv;
    }
}
