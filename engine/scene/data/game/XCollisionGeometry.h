#pragma once
// XCollisionGeometry: a collision mesh node: material values, Vertices (three floats per
// vertex) and Indices (three per triangle).
#include "engine/runtime/described/MField.h"
#include "engine/scene/graph/XNode.h"

class XCollisionGeometry : public XNode
{
    ZEF_DECLARE_CLASS(XCollisionGeometry, XNode, "{f61bf2d7-f882-4cdf-8893-3aa84ae16022}")
public:
    // Whole triangles whose indices select stored vertices; S_OK or E_FAIL with one log line.
    ZefResult CheckCounts() const;
    // The record, then CheckCounts: a refused mesh keeps no triangles.
    ZefResult Read(XObjectInputStream* stream) override;

    float m_Restitution = 0.0f;
    float m_Friction = 0.0f;
    float m_Mass = 0.0f;
    MFieldArray<uint16_t> m_Indices;
    MFieldArray<float> m_Vertices;
};
