#pragma once
// XMultiPageSpriteSet: sprites whose frames lie on several texture pages of the shader's font,
// with a vertical colour gradient per quad: kGradientTop colours the top edge TopColor,
// kGradientBottom the bottom edge BottomColor, kGradientBoth both; sprites below
// FirstGradientCharacter get none. The gradient fields exist from layout 2 on; older objects keep
// the defaults (no gradient).
#include "engine/runtime/described/MField.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/geometry/XGeometry.h"

class XMultiPageSpriteSet : public XGeometry
{
    ZEF_DECLARE_CLASS(XMultiPageSpriteSet, XGeometry, "{f345786f-5cf1-43ab-ab41-0e40776d0897}")
public:
    enum GradientFlags : uint32_t
    {
        kGradientNone = 0,
        kGradientTop = 1,
        kGradientBottom = 2,
        kGradientBoth = 3,
    };

    // FrameNumber has an entry per sprite (Position); Rotation, Size and Enable are empty or
    // have one per sprite; Color is empty, one entry for all, or one per sprite.
    ZefResult CheckCounts() const;
    ZefResult Read(XObjectInputStream* stream) override;

    // Set when the renderer must rebuild its quads; 1 when new.
    uint8_t m_Rebuild = 1;

    MFieldArray<uint16_t> m_FrameNumber;
    MFieldArray<XVector3> m_Position;
    MFieldArray<float> m_Rotation;
    MFieldArray<ZefVec2f> m_Size;
    MFieldArray<ZefColor4ub> m_Color;
    MFieldArray<uint8_t> m_Enable;
    uint8_t m_RenderHints = 0;
    uint32_t m_GradientSettings = kGradientNone;
    ZefColor4ub m_TopColor = {0, 0, 0, 0};
    ZefColor4ub m_BottomColor = {0, 0, 0, 0};
    uint32_t m_FirstGradientCharacter = 0;
};
