#pragma once
// Colour quantiser: a palette of n colours for a true-colour image by median cut over a hash
// histogram of its colours, then nearest-colour lookups for its pixels. Opaque palette entries
// sit at the top of the palette, the others (and unused entries, all zero) at the bottom.
//
// Colours are four bytes c0, c1, c2, c3 (c3 the alpha). A 24-bit pixel (s0, s1, s2) becomes
// (s2, s1, s0, 255), a 32-bit pixel (s0, s1, s2, s3) becomes (s2, s1, s0, s3); with keepOrder the
// bytes stay in their order. Palette entries come out in that byte order, so RGB(A) pixels
// without keepOrder give the engine's blue, green, red, alpha palettes.
#include <cstddef>
#include <cstdint>
#include <vector>

class ZefQuantizer
{
public:
    // Fills palette (n entries of four bytes) from pixelCount pixels of bits 24 or 32. Any other
    // bit count, n outside 1..256 or no pixels changes nothing. Failures are logged and leave the
    // quantiser without a palette; false then.
    bool Quantise(const uint8_t* pixels, uint32_t bits, uint32_t pixelCount, uint32_t n, uint8_t* palette,
                  bool keepOrder);
    // The palette entry nearest to the pixel bytes (s0, s1, s2, alpha), which meet the palette
    // bytes in reversed colour order; the lowest entry wins a tie. 0 (and a log line) without a
    // palette.
    uint8_t NearestIndex(uint8_t a, uint8_t b, uint8_t c, uint8_t d) const;

    bool HasPalette() const { return m_Palette != nullptr; }
    // The largest channel value the histogram was built at: 255, or less when the image had too
    // many colours and its precision was halved.
    uint32_t GetLevel() const { return m_Level; }

private:
    const uint8_t* m_Palette = nullptr;
    uint32_t m_EntryCount = 0;
    uint32_t m_Level = 255;
    uint32_t m_SlotMap[256] = {};
};
