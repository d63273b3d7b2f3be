/*
 * Describes an image's fields, lays out and checks its mip levels, and finds out what kind of
 * alpha its texels have. AllocateMipLevels derives Strides, Offsets and the size of Data from the
 * format, size and level count, so those must be set first; the level accessors then rely on these
 * arrays. Read runs CheckLayout on what came from the stream. ClassifyAlpha and ApplyColorKey both
 * start from GetLevelTexels for level 0 and store their result through SetAlphaClass.
 */
#include "engine/scene/data/textures/XImage.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/scene/base/ZefSetNameProperty.h"

namespace {
const XContainerRefInfo kPaletteRef = {"XPalette", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XImage, XContainer, .Schema = true)

XImage::~XImage()
{
    // The palette is a raw pointer, so its reference has to be given up by hand.
    ZefReplaceRef(m_Palette, nullptr);
}

ZefResult XImage::Schema(XContainerClass* cls)
{
    if (XField* f = cls->Add(ZEF_FIELD_EX(XImage, m_Name, "Name", XVT_String, 0, nullptr, nullptr)))
        ZefSetNameProperty(f, "");
    cls->Add(ZEF_FIELD_EX(XImage, m_Width, "Width", XVT_Uint16, 0, nullptr, nullptr), 0);
    cls->Add(ZEF_FIELD_EX(XImage, m_Height, "Height", XVT_Uint16, 0, nullptr, nullptr), 0);
    cls->Add(ZEF_FIELD_EX(XImage, m_MipLevels, "MipLevels", XVT_Uint16, 0, nullptr, nullptr), 1);
    cls->Add(ZEF_FIELD_EX(XImage, m_Flags, "Flags", XVT_Uint16, 0, nullptr, nullptr), 0);
    cls->AddMField(XFieldDescriptor{"Strides", ZefFieldWord(ZEF_FIELD_OFFSET(XImage, m_Strides), kFieldArray),
                                    &XVT_Uint32, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Offsets", ZefFieldWord(ZEF_FIELD_OFFSET(XImage, m_Offsets), kFieldArray),
                                    &XVT_Uint32, nullptr, nullptr});
    cls->Add(ZEF_FIELD_EX(XImage, m_Format, "Format", XVT_Enum, 0, &kImageFormatEnum, nullptr), kImageFormat_R8G8B8);
    cls->AddMField(XFieldDescriptor{"Data", ZefFieldWord(ZEF_FIELD_OFFSET(XImage, m_Data), kFieldArray), &XVT_Uint8,
                                    nullptr, nullptr});
    cls->Add(ZEF_FIELD_EX(XImage, m_Palette, "Palette", XVT_Container, 0, &kPaletteRef, nullptr));
    return cls->FinishSchema();
}

namespace {
// Every image construction takes the next number; the first image gets 1.
uint16_t gImageSerial = 0;
} // namespace

// The counter has 16 bits and wraps: after 65535 comes 0, then 1 again, so a serial is unique only
// within 65536 constructions.
XImage::XImage() : m_Serial(++gImageSerial) {}

namespace {
// Collects alpha values: any value other than 0 and 255 makes the image graded, clear texels
// among opaque ones make it cut-out.
struct AlphaSurvey
{
    bool Clear = false;
    bool Graded = false;

    void Add(uint32_t alpha)
    {
        if (alpha == 0)
            Clear = true;
        else if (alpha != 255)
            Graded = true;
    }
    // Graded wins whatever the order of the values: 0, 255 and 128 give graded, 0 and 255 give
    // binary. With nothing added the result is opaque.
    uint32_t Result() const { return Graded ? kImageAlphaGraded : Clear ? kImageAlphaBinary : kImageAlphaOpaque; }
};

uint16_t Le16(const uint8_t* p)
{
    // Joining single bytes gives the same value on any host byte order and needs no alignment:
    // 0x00, 0x80 gives 0x8000.
    return uint16_t(p[0] | (p[1] << 8));
}

// Alpha of one palette entry; false when the palette has no such entry.
bool PaletteAlpha(const XPalette* palette, uint32_t index, uint32_t* alpha)
{
    const uint32_t count = palette->m_Data.GetCount();
    const uint8_t* data = palette->m_Data.GetData();
    switch (palette->m_Format) {
    case kPaletteFormat_R8G8B8A8:
        // The end of the entry is worked out in 64 bits so that a large index cannot wrap. In a
        // palette of 1024 bytes, index 255 ends at 1024 and passes, while 256 ends at 1028 and
        // fails.
        if (uint64_t(index) * 4 + 4 > count)
            return false;
        *alpha = data[index * 4 + 3];
        return true;
    case kPaletteFormat_R8G8B8X8:
        if (uint64_t(index) * 4 + 4 > count)
            return false;
        *alpha = 255;
        return true;
    // The word 0x3000 has its top bit clear and 3 in the alpha bits, giving 3 * 32 = 96.
    case kPaletteFormat_NgcRGB5A3: {
        if (uint64_t(index) * 2 + 2 > count)
            return false;
        // Big-endian words; the top bit marks an opaque entry, else three bits of alpha.
        const uint16_t v = uint16_t((data[index * 2] << 8) | data[index * 2 + 1]);
        *alpha = (v & 0x8000) ? 255 : ((v >> 12) & 7) * 32u;
        return true;
    }
    // Other formats have two-byte entries and count as opaque, but the index is still checked
    // because a bad one must make ClassifyAlpha fail.
    default:
        if (uint64_t(index) * 2 + 2 > count)
            return false;
        *alpha = 255;
        return true;
    }
}
} // namespace

ZefResult XImage::AllocateMipLevels()
{
    if (m_MipLevels == 0 || ZefImageBitsPerTexel(m_Format) == 0)
        return E_INVALIDARG;
    uint32_t* strides = m_Strides.Edit(m_MipLevels, kMFieldDiscard);
    uint32_t* offsets = m_Offsets.Edit(m_MipLevels, kMFieldDiscard);
    if (strides == nullptr || offsets == nullptr)
        return E_OUTOFMEMORY;
    uint64_t total = 0;
    for (uint32_t level = 0; level < m_MipLevels; ++level) {
        ZefImageLevelSize size;
        ZefGetImageLevelSize(m_Format, m_Width, m_Height, level, &size);
        // Both values are tested in 64 bits before they are narrowed. A 4x4 R8G8B8 image with
        // three levels gets strides 12, 6, 3 and offsets 0, 48, 60, with a total of 63 bytes.
        if (size.Stride > UINT32_MAX || total > UINT32_MAX)
            return E_OUTOFMEMORY;
        strides[level] = uint32_t(size.Stride);
        offsets[level] = uint32_t(total);
        total += size.Stride * size.Rows;
    }
    // The loop tests total before adding a level, so the sum including the last level is tested
    // only here.
    if (total > MFieldBlock::kMaxBytes || m_Data.Edit(uint32_t(total)) == nullptr)
        return E_OUTOFMEMORY;
    return S_OK;
}

uint8_t* XImage::GetData(uint32_t level, uint32_t flags, uint32_t* size)
{
    if (size != nullptr)
        *size = 0;
    if ((flags & kImageDataResize) != 0 && ZefFailed(AllocateMipLevels()))
        return nullptr;
    ZefImageLevelSize layout;
    if (level >= m_MipLevels || level >= m_Offsets.GetCount() || level >= m_Strides.GetCount() ||
        !ZefGetImageLevelSize(m_Format, m_Width, m_Height, level, &layout))
        return nullptr;
    const uint64_t offset = m_Offsets[level];
    const uint64_t bytes = uint64_t(m_Strides[level]) * layout.Rows;
    if (offset + bytes > m_Data.GetCount())
        return nullptr;
    // Asking for the unchanged count keeps the size and makes the block private before it is
    // written to. It comes after the range test, so a level out of range does not touch the block.
    uint8_t* data = m_Data.Edit(m_Data.GetCount());
    if (data == nullptr)
        return nullptr;
    if (size != nullptr)
        *size = uint32_t(bytes);
    return data + offset;
}

const uint8_t* XImage::GetLevelTexels(uint32_t level, uint32_t* stride, ZefImageLevelSize* layout) const
{
    ZefImageLevelSize size;
    if (level >= m_MipLevels || level >= m_Offsets.GetCount() || level >= m_Strides.GetCount() ||
        !ZefGetImageLevelSize(m_Format, m_Width, m_Height, level, &size))
        return nullptr;
    const uint64_t offset = m_Offsets[level];
    // Every row, the last one included, must have its full stride inside Data. On failure the
    // caller's stride and layout stay unset, so test the result before using them.
    if (m_Strides[level] < size.Stride || offset + uint64_t(m_Strides[level]) * size.Rows > m_Data.GetCount())
        return nullptr;
    if (stride != nullptr)
        *stride = m_Strides[level];
    if (layout != nullptr)
        *layout = size;
    return m_Data.GetData() + offset;
}

uint32_t* XImage::GetLevelOffsets(uint32_t count, uint32_t flags)
{
    // Only Offsets changes here. Strides, MipLevels and Data must be brought into line by the
    // caller, or the level accessors return null.
    return m_Offsets.Edit(count, flags);
}

ZefResult XImage::CheckLayout() const
{
    if (m_Format >= kImageFormat_Count) {
        ZefReportErrorF("XImage '%s': format %u does not exist; the image is refused\n", m_Name.GetText(), m_Format);
        return E_FAIL;
    }
    const uint64_t dataSize = m_Data.GetCount();
    if (dataSize == 0)
        return S_OK; // nothing to read past: an image without texels
    if (m_MipLevels == 0 || m_Offsets.GetCount() < m_MipLevels || m_Strides.GetCount() < m_MipLevels) {
        ZefReportErrorF("XImage '%s': %u levels but %u offsets and %u strides; the image is refused\n",
                        m_Name.GetText(), m_MipLevels, m_Offsets.GetCount(), m_Strides.GetCount());
        return E_FAIL;
    }
    for (uint32_t level = 0; level < m_MipLevels; ++level) {
        ZefImageLevelSize layout;
        // For a format without a layout the row count is unknown, so only the level's offset is
        // held against the size of Data.
        uint64_t end = m_Offsets[level];
        if (ZefGetImageLevelSize(m_Format, m_Width, m_Height, level, &layout)) {
            if (m_Strides[level] < layout.Stride) {
                ZefReportErrorF("XImage '%s': level %u has a stride of %u, below its row of %llu bytes; the image "
                                "is refused\n",
                                m_Name.GetText(), level, m_Strides[level], (unsigned long long)layout.Stride);
                return E_FAIL;
            }
            end += uint64_t(m_Strides[level]) * layout.Rows;
        }
        // Ending exactly at the end of Data is allowed: a level at offset 60 with 3 bytes fits 63
        // bytes but not 62.
        if (end > dataSize) {
            ZefReportErrorF("XImage '%s': level %u ends at byte %llu of %llu; the image is refused\n", m_Name.GetText(),
                            level, (unsigned long long)end, (unsigned long long)dataSize);
            return E_FAIL;
        }
    }
    return S_OK;
}

ZefResult XImage::Read(XObjectInputStream* stream)
{
    ZefResult result = XContainer::Read(stream);
    if (ZefFailed(result))
        return result;
    result = CheckLayout();
    // A refused image keeps no texels, so nothing reads past them.
    if (ZefFailed(result))
        m_Data.Edit(0, kMFieldFreeEmpty);
    return result;
}

uint32_t ZefClassifyPixelAlpha(const uint8_t* texels, uint32_t width, uint32_t height)
{
    AlphaSurvey survey;
    const uint64_t count = uint64_t(width) * height;
    for (uint64_t i = 0; i < count; ++i) {
        survey.Add(texels[i * 4 + 3]);
        if (survey.Graded)
            return kImageAlphaGraded;
    }
    return survey.Result();
}

namespace {
bool IsPaletted(uint32_t format)
{
    return format == kImageFormat_P8 || format == kImageFormat_P4 || format == kImageFormat_P2P8 ||
           format == kImageFormat_P2P4;
}

// Palette index of texel x of a row: a byte, or a nibble with the first texel of a pair high.
uint32_t PaletteIndex(uint32_t format, const uint8_t* row, uint32_t x)
{
    if (format == kImageFormat_P8 || format == kImageFormat_P2P8)
        return row[x];
    // For the byte 0xA3, texel 0 has index 0xA and texel 1 has index 3.
    return (x & 1) ? row[x / 2] & 0xF : row[x / 2] >> 4;
}
} // namespace

ZefResult XImage::ClassifyAlpha()
{
    const uint32_t format = m_Format;
    uint32_t alphaClass = kImageAlphaOpaque;
    // Only these formats need their texels read. A8 counts as graded by its format alone, and all
    // others, among them paletted images without a palette, stay opaque even if level 0 is not
    // inside Data.
    const bool scanned = format == kImageFormat_A8R8G8B8 || format == kImageFormat_A1R5G5B5 ||
                         format == kImageFormat_DXT1 || format == kImageFormat_DXT3 ||
                         (IsPaletted(format) && m_Palette != nullptr);
    if (format == kImageFormat_A8) {
        alphaClass = kImageAlphaGraded;
    } else if (scanned) {
        ZefImageLevelSize layout;
        uint32_t stride = 0;
        const uint8_t* level = GetLevelTexels(0, &stride, &layout);
        if (level == nullptr)
            return E_FAIL;
        AlphaSurvey survey;
        if (format == kImageFormat_DXT1 || format == kImageFormat_DXT3) {
            const uint32_t blockBytes = format == kImageFormat_DXT1 ? 8 : 16;
            // Blocks are counted from the computed row and rows are stepped by the stored stride,
            // so padding after a row is not taken for blocks. A DXT1 row 10 texels wide has 24 / 8
            // = 3 blocks.
            const uint64_t blocksPerRow = layout.Stride / blockBytes;
            for (uint64_t row = 0; row < layout.Rows; ++row) {
                for (uint64_t b = 0; b < blocksPerRow; ++b) {
                    const uint8_t* block = level + row * stride + b * blockBytes;
                    if (format == kImageFormat_DXT3) {
                        // The first 8 bytes of the block hold 4-bit alphas, low nibble first.
                        // Multiplying by 17 spreads 0 to 15 over 0 to 255, so 15 becomes 255 and
                        // counts as opaque.
                        for (int i = 0; i < 16; ++i)
                            survey.Add(((block[i / 2] >> ((i & 1) * 4)) & 0xF) * 17u);
                        continue;
                    }
                    // Punch-through: with colour 0 not above colour 1, index 3 is clear.
                    if (Le16(block) > Le16(block + 2))
                        continue;
                    // Two-bit indices follow the two colours, one byte for each row of four
                    // texels: texel 6 is in bits 4-5 of byte 5. Opaque texels need no adding, as
                    // they would not change the result.
                    for (int i = 0; i < 16; ++i)
                        if (((block[4 + i / 4] >> ((i & 3) * 2)) & 3) == 3)
                            survey.Add(0);
                }
            }
        } else if (format == kImageFormat_P2P8 || format == kImageFormat_P2P4) {
            // Swizzled indices: the order is lost, but every byte of the level is texels.
            const uint64_t bytes = uint64_t(stride) * layout.Rows;
            // The survey does not depend on order, so unswizzling is not needed. The scan goes on
            // after a graded texel because a later index may still lie outside the palette.
            for (uint64_t i = 0; i < bytes; ++i) {
                const uint32_t first = format == kImageFormat_P2P8 ? level[i] : level[i] >> 4;
                uint32_t alpha = 255;
                if (!PaletteAlpha(m_Palette, first, &alpha))
                    return E_FAIL;
                survey.Add(alpha);
                if (format == kImageFormat_P2P4) {
                    if (!PaletteAlpha(m_Palette, level[i] & 0xF, &alpha))
                        return E_FAIL;
                    survey.Add(alpha);
                }
            }
        } else if (format == kImageFormat_A8R8G8B8) {
            // No texel can fail here, and once one is graded the answer is settled.
            for (uint32_t y = 0; y < layout.Height && !survey.Graded; ++y) {
                const uint8_t* row = level + uint64_t(y) * stride;
                for (uint32_t x = 0; x < layout.Width; ++x)
                    survey.Add(row[x * 4 + 3]);
            }
        } else {
            // Unlike the loop above, this one does not stop at a graded texel: a later index past
            // the end of the palette must still fail the call.
            for (uint32_t y = 0; y < layout.Height; ++y) {
                const uint8_t* row = level + uint64_t(y) * stride;
                for (uint32_t x = 0; x < layout.Width; ++x) {
                    uint32_t alpha = 255;
                    if (format == kImageFormat_A1R5G5B5) {
                        alpha = (Le16(row + x * 2) & 0x8000) ? 255 : 0;
                    } else if (!PaletteAlpha(m_Palette, PaletteIndex(format, row, x), &alpha)) {
                        return E_FAIL;
                    }
                    survey.Add(alpha);
                }
            }
        }
        alphaClass = survey.Result();
    }
    SetAlphaClass(alphaClass);
    return S_OK;
}

ZefResult XImage::ApplyColorKey(const ZefColor4ub& key)
{
    // One level is required because the rewrite below fills level 0 only.
    if (m_MipLevels != 1 || (m_Format != kImageFormat_R8G8B8 && m_Format != kImageFormat_X8R8G8B8))
        return S_FALSE;
    ZefImageLevelSize layout;
    uint32_t sourceStride = 0;
    const uint8_t* source = GetLevelTexels(0, &sourceStride, &layout);
    if (source == nullptr)
        return E_FAIL;
    // Texels are stored red, green, blue (then the unused byte).
    const uint32_t texelBytes = m_Format == kImageFormat_R8G8B8 ? 3 : 4;
    auto keyed = [&](const uint8_t* t) { return t[0] == key.r && t[1] == key.g && t[2] == key.b; };
    bool found = false;
    // The search comes before any change, so an image without the key keeps its format and block.
    for (uint32_t y = 0; y < layout.Height && !found; ++y)
        for (uint32_t x = 0; x < layout.Width && !found; ++x)
            found = keyed(source + uint64_t(y) * sourceStride + uint64_t(x) * texelBytes);
    if (!found)
        return S_FALSE;

    // Keep the old texels (the block stays alive while this array holds it), then lay out anew.
    MFieldBlock* old = m_Data.GetBlock();
    old->AddRef();
    const uint32_t oldFormat = m_Format;
    // The format has to change before the layout is made, since the stride follows from it: a row
    // of two R8G8B8 texels grows from 6 to 8 bytes.
    m_Format = kImageFormat_A8R8G8B8;
    ZefResult result = AllocateMipLevels();
    if (ZefFailed(result)) {
        m_Format = oldFormat;
        old->Release();
        return result;
    }
    // This is the address in source again; it stays valid through the reference taken on the old
    // block.
    const uint8_t* oldTexels = old->Elements() + (source - old->Elements());
    uint8_t* target = m_Data.Edit(m_Data.GetCount()) + m_Offsets[0];
    const uint32_t targetStride = m_Strides[0];
    for (uint32_t y = 0; y < layout.Height; ++y) {
        for (uint32_t x = 0; x < layout.Width; ++x) {
            const uint8_t* t = oldTexels + uint64_t(y) * sourceStride + uint64_t(x) * texelBytes;
            uint8_t* d = target + uint64_t(y) * targetStride + uint64_t(x) * 4;
            if (keyed(t)) {
                d[0] = d[1] = d[2] = d[3] = 0;
            } else {
                d[0] = t[0];
                d[1] = t[1];
                d[2] = t[2];
                d[3] = 255;
            }
        }
    }
    old->Release();
    // No scan is needed: at least one texel was keyed to alpha 0, and the others have 255.
    SetAlphaClass(kImageAlphaBinary);
    return S_OK;
}
