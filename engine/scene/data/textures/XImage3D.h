#pragma once
// XImage3D: an image of Depth slices.
#include "engine/scene/data/textures/XImage.h"

class XImage3D : public XImage
{
    ZEF_DECLARE_CLASS(XImage3D, XImage, "{46c978a7-a263-4d3b-91ec-d2478c46dbdd}")
public:
    uint16_t m_Depth = 0;
};
