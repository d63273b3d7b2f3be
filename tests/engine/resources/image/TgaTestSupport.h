/*
 * Builds TGA files in memory and turns loaded images back into plain RGBA bytes that tests can
 * compare. A test fills in a TgaHeader, TgaFile joins its 18 bytes, the body and a footer, and
 * LoadTga carries the result through a memory stream into XTgaLoader. TopDownRgba then undoes the
 * engine's storage: rows from the bottom up, row stride, packed nibbles and palettes.
 */
#pragma once
// TGA files written byte by byte, and loading bytes through XTgaLoader.
#include "tests/support/ImageTestSupport.h"

#include "engine/resources/image/XTgaLoader.h"
#include "engine/runtime/io/XMemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tgatest {

using imagetest::Bytes;

// The defaults make a 1x1 uncompressed 24-bit colour file, so a test sets just the fields it is
// about.
struct TgaHeader
{
    uint8_t IdLength = 0;
    uint8_t ColourMapType = 0;
    uint8_t ImageType = 2;
    uint16_t FirstEntry = 0;
    uint16_t MapLength = 0;
    uint8_t EntryBits = 0;
    uint16_t Width = 1;
    uint16_t Height = 1;
    uint8_t Depth = 24;
    uint8_t Descriptor = 0;
};

// Written byte by byte because a copy of the struct would carry its padding and the machine's byte
// order. 16-bit fields go low byte first: a width of 300 becomes 0x2C, 0x01. The four zeros are
// the x and y origin.
inline Bytes HeaderBytes(const TgaHeader& h)
{
    return Bytes{h.IdLength,
                 h.ColourMapType,
                 h.ImageType,
                 uint8_t(h.FirstEntry),
                 uint8_t(h.FirstEntry >> 8),
                 uint8_t(h.MapLength),
                 uint8_t(h.MapLength >> 8),
                 h.EntryBits,
                 0,
                 0,
                 0,
                 0,
                 uint8_t(h.Width),
                 uint8_t(h.Width >> 8),
                 uint8_t(h.Height),
                 uint8_t(h.Height >> 8),
                 h.Depth,
                 h.Descriptor};
}

// Header, body and the 26-byte footer of a new-style file.
inline Bytes TgaFile(const TgaHeader& h, const Bytes& body)
{
    Bytes file = HeaderBytes(h);
    file.insert(file.end(), body.begin(), body.end());
    const char footer[] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
    // 25 is eight zero bytes plus the 17 characters of the signature with its full stop; the zero
    // pushed next makes 26.
    file.insert(file.end(), footer, footer + 25);
    file.push_back(0);
    return file;
}

inline ZefPtr<XMemoryStream> StreamOf(const Bytes& bytes)
{
    ZefPtr<XMemoryStream> stream(XMemoryStream::Create());
    uint32_t written = 0;
    // data() of an empty vector may be null, so nothing is written and the stream stays empty.
    if (!bytes.empty()) {
        EXPECT_EQ(stream->Write(bytes.data(), uint32_t(bytes.size()), &written), S_OK);
    }
    EXPECT_EQ(stream->Seek(0, kZefSeekSet, nullptr), S_OK);
    return stream;
}

inline ZefResult LoadTga(const Bytes& bytes, XImage* image)
{
    ZefPtr<XTgaLoader> loader(static_cast<XTgaLoader*>(XTgaLoader::CreateObject()));
    ZefPtr<XMemoryStream> stream = StreamOf(bytes);
    return loader->Load(stream.Get(), image);
}

// The picture of a loaded image, top row first, four bytes (red, green, blue, alpha) a
// texel; A8 gives its value in the first three bytes and alpha 255.
inline Bytes TopDownRgba(const XImage* image)
{
    Bytes out;
    uint32_t stride = 0;
    ZefImageLevelSize layout;
    const uint8_t* texels = image->GetLevelTexels(0, &stride, &layout);
    if (texels == nullptr)
        return out;
    const uint8_t* palette = image->m_Palette != nullptr ? image->m_Palette->m_Data.GetData() : nullptr;
    // Stored row 0 is the bottom of the picture, so y counts down. The test comes before the
    // decrement: a height of 2 visits rows 1 and 0, and a height of 0 visits none.
    for (uint32_t y = image->m_Height; y-- > 0;) {
        const uint8_t* row = texels + uint64_t(y) * stride;
        for (uint32_t x = 0; x < image->m_Width; ++x) {
            switch (image->m_Format) {
            case kImageFormat_R8G8B8:
                out.insert(out.end(), {row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 255});
                break;
            case kImageFormat_A8R8G8B8:
                // In memory the bytes already stand as red, green, blue, alpha, whatever order the
                // format's name gives.
                out.insert(out.end(), row + x * 4, row + x * 4 + 4);
                break;
            case kImageFormat_A8:
                out.insert(out.end(), {row[x], row[x], row[x], 255});
                break;
            default: { // P8, P4: palette entries blue, green, red, alpha
                // P4 holds two texels a byte, the even x in the high nibble: 0x13 gives index 1 at
                // x = 0 and 3 at x = 1.
                const uint32_t index = image->m_Format == kImageFormat_P8 ? row[x]
                                       : (x & 1)                          ? row[x / 2] & 0xF
                                                                          : row[x / 2] >> 4;
                const uint8_t* e = palette + index * 4;
                out.insert(out.end(), {e[2], e[1], e[0], e[3]});
                break;
            }
            }
        }
    }
    return out;
}

} // namespace tgatest
