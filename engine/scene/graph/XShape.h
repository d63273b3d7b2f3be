#pragma once
// XShape: a leaf that draws one geometry with one shader. Bits 1-2 of Flags hold the shape's
// transparency class: 0 opaque, 1 blended (goes to the transparent bin), 2 cut-out, 3 invalid.
#include "engine/runtime/described/MField.h"
#include "engine/scene/graph/XNode.h"
#include "engine/scene/graph/XParameterChunk.h"

enum XTransparencyClass : uint32_t
{
    kTransparencyOpaque = 0,
    kTransparencyBlended = 1,
    kTransparencyCutOut = 2,
    kTransparencyInvalid = 3,
};
constexpr uint32_t kTransparencyShift = 1;
constexpr uint32_t kTransparencyMask = 0x6;

// Transparency class held in bits 1-2 of a Flags word.
constexpr uint32_t ZefGetTransparencyClass(uint32_t flags)
{
    return (flags & kTransparencyMask) >> kTransparencyShift;
}
constexpr uint32_t ZefSetTransparencyClass(uint32_t flags, uint32_t transparency)
{
    return (flags & ~kTransparencyMask) | ((transparency << kTransparencyShift) & kTransparencyMask);
}

class XShape : public XNode
{
    ZEF_DECLARE_CLASS(XShape, XNode, "{f39f012e-de00-451b-9b10-cb09402f24b4}")
public:
    // Reads the stored fields, then refuses array elements of the wrong class.
    ZefResult Read(XObjectInputStream* stream) override;

    ~XShape() override;

    uint32_t m_Flags = 0;
    XContainer* m_Shader = nullptr;   // an XShader
    XContainer* m_Geometry = nullptr; // an XGeometry
    uint32_t m_SortKey = 0;
    MFieldRefArray<XParameterChunk> m_Parameters;

    uint32_t GetTransparencyClass() const { return ZefGetTransparencyClass(m_Flags); }
    void SetTransparencyClass(uint32_t transparency) { m_Flags = ZefSetTransparencyClass(m_Flags, transparency); }
    // The transparent bin takes blended shapes only.
    bool GoesToTransparentBin() const { return GetTransparencyClass() == kTransparencyBlended; }
    void SetShader(XContainer* shader) { ZefReplaceRef(m_Shader, shader); }
    void SetGeometry(XContainer* geometry) { ZefReplaceRef(m_Geometry, geometry); }
};
