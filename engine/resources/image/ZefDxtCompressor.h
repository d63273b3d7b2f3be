#pragma once
// S3TC block compression (DXT1 and DXT3) of 32-bit texels. Each 4x4 block tries every pair of its
// distinct colours as end points, refines the best pair channel by channel, and keeps whichever of
// the three-colour and four-colour encodings is closer. Images whose sides are not multiples of 4
// are padded by repeating their last column and row, so no block reads outside the image.
//
// Texels are 32-bit values whose bytes in memory order are alpha, red, green, blue; read as a
// little-endian number that is A | R << 8 | G << 16 | B << 24. Not re-entrant: the end-point
// search keeps its best pair in process-wide scratch, one compression runs at a time.
#include <cstddef>
#include <cstdint>
#include <vector>

// A block of width x height texels, zeroed when sized.
class ZefDxtTexelImage
{
public:
    enum Kind : uint32_t
    {
        kTexelList = 0,
        kTexelImage = 1
    };

    virtual ~ZefDxtTexelImage() = default;
    virtual uint32_t GetKind() const { return kTexelImage; }
    // A new zeroed block of width x height texels.
    virtual bool Resize(uint32_t width, uint32_t height);
    // Keeps the inclusive rectangle (x0, y0) .. (x1, y1); false for an empty or outside rectangle.
    virtual bool Crop(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
    // A new block; old rows are copied as far as they fit, the rest is zero.
    virtual bool ResizeKeep(uint32_t width, uint32_t height);

    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    uint32_t* GetTexels() { return m_Texels.data(); }
    const uint32_t* GetTexels() const { return m_Texels.data(); }
    uint32_t GetTexel(uint32_t x, uint32_t y) const { return m_Texels[size_t(y) * m_Width + x]; }

private:
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    std::vector<uint32_t> m_Texels;
};

// A texel from its four channel bytes.
constexpr uint32_t ZefDxtTexel(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return uint32_t(a) | uint32_t(r) << 8 | uint32_t(g) << 16 | uint32_t(b) << 24;
}

// The alpha classes ZefDxtClassifyAlpha answers.
enum ZefDxtAlphaClass : uint32_t
{
    kDxtAlphaOpaque = 0,    // no texels, or every alpha 255
    kDxtAlphaClearOrOpaque, // exactly the values 0 and 255
    kDxtAlphaUniform,       // one value other than 255 (in value)
    kDxtAlphaClearOrOne,    // 0 and one other value (in value)
    kDxtAlphaTwoLevels,     // two values, neither 0 (higher in value, lower in second)
    kDxtAlphaGraded,        // three or more values
};

// The alpha class of an image; value and second (both optional) default to 255 and 0.
uint32_t ZefDxtClassifyAlpha(const ZefDxtTexelImage& image, uint32_t* value = nullptr, uint32_t* second = nullptr);

// Sum over the four bytes of the squared differences.
uint32_t ZefDxtColourDistance(uint32_t a, uint32_t b);

enum ZefDxtFormat : uint32_t
{
    kDxtFormatNone = 0,
    kDxtFormatDxt1 = 1,
    kDxtFormatDxt3 = 2
};

class ZefDxtCompressor
{
public:
    // Compress the image into the output (replacing what was there). False when the image is
    // empty or the output cannot be allocated (the output is then empty).
    bool CompressDXT1(const ZefDxtTexelImage& image);
    bool CompressDXT3(const ZefDxtTexelImage& image);
    void FreeOutput();

    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    uint32_t GetFormat() const { return m_Format; }
    // The blocks, block rows from the first texel row down; exactly GetSize() bytes.
    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetSize() const { return m_Data.size(); }

    // Bytes of the blocks of an image of that size (sides rounded up to multiples of 4).
    static size_t BlockBytes(uint32_t format, uint32_t width, uint32_t height);

private:
    bool AllocateOutput(uint32_t width, uint32_t height);

    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    uint32_t m_Format = kDxtFormatNone;
    std::vector<uint8_t> m_Data;
};
