#pragma once
// XGeometry: the base of what a shape draws with its shader. Instantiable, but it holds no
// primitives; BoundBox starts empty (minimum above maximum).
#include "engine/runtime/math/XBoundBox.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/graph/XNode.h"

class XGeometry : public XContainer
{
    ZEF_DECLARE_CLASS(XGeometry, XContainer, "{5b23f9b9-ef3f-4de0-b7a9-87367921a69d}")
public:
    // Transparency class of the geometry: opaque unless a geo-set's Flags say otherwise.
    virtual uint32_t GetTransparency() const { return 0; }

    // Renderer state, never stored: the display list compiled for the geometry (the draw
    // action calls it instead of drawing when set) and the renderer's own word.
    uint32_t m_DisplayList = 0;
    uint32_t m_RendererState = 0;

    XBoundBox m_BoundBox = XBoundBox::Empty;
    uint32_t m_BoundMode = kUpdateModeDynamic;
};
