#pragma once
// XSpriteSet: textured quads, one per sprite, in parallel arrays: FrameNumber (the font frame
// shown), Position (centre), Rotation (radians; none when empty), Size ((1, 1) when empty), Color
// (one entry for all, none for white) and Enable (when not empty, 0 hides a sprite). The fields
// after Enable hold the renderer's vertex-buffer state and are never stored.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/geometry/XGeometry.h"

class XSpriteSet : public XGeometry
{
    ZEF_DECLARE_CLASS(XSpriteSet, XGeometry, "{40ec7673-fb47-4b31-a3fc-f96ec0c4bbba}")
public:
    // FrameNumber has an entry per sprite (Position); Rotation, Size and Enable are empty or
    // have one per sprite; Color is empty, one entry for all, or one per sprite.
    ZefResult CheckCounts() const;
    ZefResult Read(XObjectInputStream* stream) override;

    // Set when the renderer must rebuild its quads; 1 when new.
    uint8_t m_Rebuild = 1;

    MFieldArray<uint8_t> m_FrameNumber;
    MFieldArray<XVector3> m_Position;
    MFieldArray<float> m_Rotation;
    MFieldArray<ZefVec2f> m_Size;
    MFieldArray<ZefColor4ub> m_Color;
    MFieldArray<uint8_t> m_Enable;
    uint32_t m_CurrentVBStride = 0;
    uint32_t m_IndexAPIHandle = 0;
    uint32_t m_CurrentMaxSpriteCount = 0;
    uint8_t m_RenderHints = 0;
};
