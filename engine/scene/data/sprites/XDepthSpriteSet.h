#pragma once
// XDepthSpriteSet: sprites with a depth image and three-component sizes; otherwise as
// XSpriteSet.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/geometry/XGeometry.h"
#include "engine/scene/data/textures/XImage.h"

class XDepthSpriteSet : public XGeometry
{
    ZEF_DECLARE_CLASS(XDepthSpriteSet, XGeometry, "{47c81f60-a115-446c-8973-13f1746db8f3}")
public:
    ~XDepthSpriteSet() override;

    // FrameNumber has an entry per sprite (Position); Rotation, Size and Enable are empty or
    // have one per sprite; Color is empty, one entry for all, or one per sprite.
    ZefResult CheckCounts() const;
    ZefResult Read(XObjectInputStream* stream) override;

    // Set when the renderer must rebuild its quads; 1 when new.
    uint8_t m_Rebuild = 1;

    MFieldArray<uint8_t> m_FrameNumber;
    XImage* m_DepthImage = nullptr;
    MFieldArray<XVector3> m_Position;
    MFieldArray<float> m_Rotation;
    MFieldArray<XVector3> m_Size;
    MFieldArray<ZefColor4ub> m_Color;
    MFieldArray<uint8_t> m_Enable;
    uint32_t m_CurrentVBStride = 0;
    uint32_t m_IndexAPIHandle = 0;
    uint32_t m_CurrentMaxSpriteCount = 0;
    uint8_t m_RenderHints = 0;

    void SetDepthImage(XImage* object) { ZefReplaceRef(m_DepthImage, object); }
};
