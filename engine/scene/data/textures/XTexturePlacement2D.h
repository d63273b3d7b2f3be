#pragma once
// XTexturePlacement2D: a texture matrix built from a placement. A coordinate (u, v) is scaled
// by RepeatUV, moved by Offset, then turned counter-clockwise by RotateUV (radians) about the
// texture's centre. The setters mark the placement modified; Matrix is rebuilt at the next use.
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/textures/XTextureMatrix.h"

class XTexturePlacement2D : public XTextureMatrix
{
    ZEF_DECLARE_CLASS(XTexturePlacement2D, XTextureMatrix, "{dfbf2335-cce5-465d-8d60-87a06cb24575}")
public:
    // When the modified mark is set: rebuilds Matrix from Offset, RepeatUV and RotateUV,
    // clears the mark and answers 0. Otherwise answers 1 and leaves Matrix as it is.
    int UpdateMatrix();

    ZefVec2f m_Offset = {0.0f, 0.0f};
    ZefVec2f m_RepeatUV = {1.0f, 1.0f};
    float m_RotateUV = 0.0f;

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
