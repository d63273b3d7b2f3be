#pragma once
// XPalette: the colour entries of palettised images. ApiHandle is the rendering interface's
// handle, never stored; IndexSize is the bits per index of the images that use it.
#include "engine/runtime/described/MField.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/textures/XImageFormat.h"

class XPalette : public XContainer
{
    ZEF_DECLARE_CLASS(XPalette, XContainer, "{ebfcfd09-03f8-4c35-bb90-c3f84946a947}")
public:
    uint32_t m_ApiHandle = 0;
    uint8_t m_IndexSize = 0;
    uint8_t m_Flags = 0;
    uint32_t m_Format = kPaletteFormat_R8G8B8A8;
    MFieldArray<uint8_t> m_Data;
};
