#pragma once
// XCoord3sSet_1uScale: 16-bit fixed-point positions, decoded as s / 2^FractionalBits.
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/data/vertex/XCoord3sSet.h"

class XCoord3sSet_1uScale : public XCoord3sSet
{
    ZEF_DECLARE_CLASS(XCoord3sSet_1uScale, XCoord3sSet, "{c327099f-7de0-462a-8f17-9d9d64df976a}")
public:
    XVector3 Decode(uint32_t i) const override;

    uint8_t m_FractionalBits = 0;
};
