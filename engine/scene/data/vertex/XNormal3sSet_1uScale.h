#pragma once
// XNormal3sSet_1uScale: 16-bit fixed-point normals, decoded as s / 2^FractionalBits (the
// quantisation stores normals with 7 fractional bits).
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/data/vertex/XNormal3sSet.h"

class XNormal3sSet_1uScale : public XNormal3sSet
{
    ZEF_DECLARE_CLASS(XNormal3sSet_1uScale, XNormal3sSet, "{e647218d-a085-4818-a920-98cbe16f26e2}")
public:
    // The decoded normal of vertex i (i below the Normal count).
    XVector3 Decode(uint32_t i) const;

    uint8_t m_FractionalBits = 0;
};
