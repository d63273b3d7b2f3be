#pragma once
// XMeshVertexStream: a stream of vertices in which every three emitted vertices make a triangle.
// Geometry producers write their triangles through it; the mesh builder answers it.
#include "engine/runtime/base/XUnknown.h"

// Attribute kinds of SetAttribute and DeclareAttribute.
enum XMeshVertexAttribute : uint32_t
{
    kMeshVertexPosition = 0, // x, y, z
    kMeshVertexTexCoord = 1, // u, v of set 0
    kMeshVertexColour = 2,   // red, green, blue, alpha in 0..1
    kMeshVertexNormal = 3,   // x, y, z
    kMeshVertexWeights = 4,  // the declared number of weights
};

class XMeshVertexStream : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{9B1F3E52-6C0A-4D8E-A7E4-2F6D1C3B8A90}");

    virtual ZefResult BeginStream() = 0;
    // For kMeshVertexWeights: count weights per vertex (at most 64, else E_INVALIDARG).
    virtual ZefResult DeclareAttribute(uint32_t kind, uint32_t count) = 0;
    // flag must be 0 (E_FAIL otherwise): starts a new triangle.
    virtual ZefResult ResetStream(uint32_t flag) = 0;
    virtual ZefResult EndStream() = 0;
    // The value of one attribute of the next vertex; E_INVALIDARG for an unknown kind.
    virtual ZefResult SetAttribute(uint32_t kind, const float* values) = 0;
    virtual ZefResult EmitVertex() = 0;

protected:
    ~XMeshVertexStream() = default;
};
