#pragma once
// XCoord3psSet: 16-bit positions decoded as Origin + s * Scale, per axis.
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/data/vertex/XCoord3sSet.h"

class XCoord3psSet : public XCoord3sSet
{
    ZEF_DECLARE_CLASS(XCoord3psSet, XCoord3sSet, "{aa403ec1-f3a6-4a4e-ad32-e8600ec7af5d}")
public:
    XVector3 Decode(uint32_t i) const override;

    XVector3 m_Origin = {0.0f, 0.0f, 0.0f};
    XVector3 m_Scale = {0.0f, 0.0f, 0.0f};
};
