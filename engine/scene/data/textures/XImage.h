#pragma once
// XImage: pixel format, size, mip levels and texel bytes (all levels in Data, level 0 first),
// optionally with a palette. Bits 1-2 of Flags hold the alpha class: 0 opaque, 1 graded alpha,
// 2 only fully clear or fully opaque texels.
//
// An image carries the modified mark from its construction; the renderer uploads a marked image
// and clears the mark, so whoever edits texels after the first upload marks it again. An image
// read from a file must have every level inside Data, or it is refused (reported, and its
// texels dropped).
#include "engine/runtime/described/MField.h"
#include "engine/runtime/text/XString.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/textures/XImageFormat.h"
#include "engine/scene/data/textures/XPalette.h"

class XImage : public XContainer
{
    ZEF_DECLARE_CLASS(XImage, XContainer, "{963fbf22-3230-4c89-a440-9566fec7daa4}")
public:
    XImage();
    ~XImage() override;

    // GetData flag: Data is first sized to the layout's total.
    static constexpr uint32_t kImageDataResize = 0x1;

    // Lays out every mip level from Format, Width, Height and MipLevels (Strides, Offsets)
    // and sizes Data to the total. E_INVALIDARG for a format without a layout or no levels,
    // E_OUTOFMEMORY when the image is too large to hold.
    ZefResult AllocateMipLevels();
    // The writable bytes of one level (Data becomes private to this image) and their number;
    // null when the level is not inside Data.
    uint8_t* GetData(uint32_t level, uint32_t flags, uint32_t* size);
    // The texels of one level for reading, with its stride and size; null when the level is not
    // inside Data or its stride is below a row.
    const uint8_t* GetLevelTexels(uint32_t level, uint32_t* stride, ZefImageLevelSize* layout) const;
    // The writable level offsets, resized to count.
    uint32_t* GetLevelOffsets(uint32_t count, uint32_t flags = 0);
    // Stores the alpha class of level 0 in bits 1-2 of Flags; E_FAIL (Flags unchanged) when
    // level 0 is not inside Data. Paletted images (P4 and P2P4 by nibble, the first texel in the
    // high one) take the alpha of the entries their texels use.
    ZefResult ClassifyAlpha();
    // Keys out the texels of an R8G8B8 or X8R8G8B8 image with one level whose colour (red,
    // green, blue: the first three bytes; the fourth byte of X8R8G8B8 is never looked at) is
    // the key: the image becomes A8R8G8B8, keyed texels all zero, others with alpha 255, alpha
    // class 2. S_FALSE (nothing changed) when no texel matches or the image does not qualify.
    ZefResult ApplyColorKey(const ZefColor4ub& key);
    // Every level inside Data; E_FAIL with one log line otherwise.
    ZefResult CheckLayout() const;
    ZefResult Read(XObjectInputStream* stream) override;

    uint16_t GetSerial() const { return m_Serial; }
    uint32_t GetAlphaClass() const { return (m_Flags >> 1) & 3; }
    void SetAlphaClass(uint32_t alphaClass) { m_Flags = uint16_t((m_Flags & ~0x6u) | ((alphaClass & 3) << 1)); }

    // The rendering interface's handle (0 until the renderer makes one); not stored.
    uint32_t m_ApiHandle = 0;

private:
    uint16_t m_Serial;

public:
    XString m_Name;
    uint16_t m_Width = 0;
    uint16_t m_Height = 0;
    uint16_t m_MipLevels = 1;
    uint16_t m_Flags = 0;
    MFieldArray<uint32_t> m_Strides;
    MFieldArray<uint32_t> m_Offsets;
    uint32_t m_Format = kImageFormat_R8G8B8;
    MFieldArray<uint8_t> m_Data;
    XPalette* m_Palette = nullptr;

    void SetPalette(XPalette* object) { ZefReplaceRef(m_Palette, object); }
};

// Alpha classes, as bits 1-2 of an image's Flags hold them.
constexpr uint32_t kImageAlphaOpaque = 0;
constexpr uint32_t kImageAlphaGraded = 1;
constexpr uint32_t kImageAlphaBinary = 2;

// The alpha class of width x height texels of four bytes each, the fourth byte the alpha: 1 at
// the first alpha other than 0 and 255, else 2 when some alpha is 0, else 0.
uint32_t ZefClassifyPixelAlpha(const uint8_t* texels, uint32_t width, uint32_t height);
