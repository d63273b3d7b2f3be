#pragma once
// XMultiTexFont: a font of several glyph pages, with glyph lookups for 8-bit (AsciiMap) and
// 16-bit (CharacterMap) character codes.
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/shaders/XMultiTexFontPage.h"
#include "engine/scene/data/shaders/XShader.h"

class XMultiTexFont : public XShader
{
    ZEF_DECLARE_CLASS(XMultiTexFont, XShader, "{933dd818-ffc9-4034-ba1c-cfac496e0281}")
public:
    // Reference arrays read from a file hold only objects of their classes.
    ZefResult Read(XObjectInputStream* stream) override;

    // Replaces the first attribute whose class is or derives from the attribute's class (true),
    // or appends the attribute (false).
    bool SetAttribute(XAttribute* attribute) { return ZefPutAttribute(m_Attributes, attribute); }

    MFieldRefArray<XAttribute> m_Attributes;
    MFieldRefArray<XMultiTexFontPage> m_FontPages;
    MFieldArray<uint16_t> m_AsciiMap;
    MFieldArray<uint16_t> m_CharacterMap;
};
