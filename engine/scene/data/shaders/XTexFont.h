#pragma once
// XTexFont: a simple shader whose first texture stage holds the glyphs. Per 8-bit character
// code: CharCoords, the texture coordinates of the glyph's top-left corner, and CharSizes, its
// width and height in texture coordinates.
#include "engine/runtime/described/MField.h"
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/shaders/XSimpleShader.h"

class XTexFont : public XSimpleShader
{
    ZEF_DECLARE_CLASS(XTexFont, XSimpleShader, "{1aff34ee-ae4f-45b3-a669-e60bfefeb727}")
public:
    // The writable CharSizes and CharCoords arrays, resized to count entries.
    ZefVec2f* GetCharSizes(uint32_t count, uint32_t flags = 0) { return m_CharSizes.Edit(count, flags); }
    ZefVec2f* GetCharCoords(uint32_t count, uint32_t flags = 0) { return m_CharCoords.Edit(count, flags); }

    MFieldArray<ZefVec2f> m_CharCoords;
    MFieldArray<ZefVec2f> m_CharSizes;
};
