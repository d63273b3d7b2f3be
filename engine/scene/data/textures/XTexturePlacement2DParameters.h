/*
 * Keeps a texture placement as three plain values whose setters store the value and then mark the
 * chunk modified; unlike XTexturePlacement2D it holds no matrix.
 */
#pragma once
// XTexturePlacement2DParameters: a per-shape texture placement (Offset, RepeatUV, RotateUV).
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/graph/XParameterChunk.h"

class XTexturePlacement2DParameters : public XParameterChunk
{
    ZEF_DECLARE_CLASS(XTexturePlacement2DParameters, XParameterChunk, "{97b5c6d6-f1eb-44d4-b6c0-67a82acd6acb}")
public:
    ZefVec2f m_Offset = {0.0f, 0.0f};
    ZefVec2f m_RepeatUV = {1.0f, 1.0f};
    float m_RotateUV = 0.0f;

    // Assigning m_Offset directly skips the modified mark, so changes go through the setter.
    void SetOffset(const ZefVec2f& value)
    {
        m_Offset = value;
        ZefMarkModified(this);
    }
    void SetRepeatUV(const ZefVec2f& value)
    {
        m_RepeatUV = value;
        ZefMarkModified(this);
    }
    void SetRotateUV(float value)
    {
        m_RotateUV = value;
        ZefMarkModified(this);
    }
};
