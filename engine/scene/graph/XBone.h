#pragma once
// XBone: an interior node of a skeleton. PoseMatrix is the bind pose; Transform, the current
// skinning matrix, is PoseMatrix * model-view, recomputed by the cull-sort at every visit.
#include "engine/runtime/math/XMatrix4.h"
#include "engine/scene/graph/XInteriorNode.h"

class XBone : public XInteriorNode
{
    ZEF_DECLARE_CLASS(XBone, XInteriorNode, "{0d0ffe87-0bed-47a4-a5ef-72e1f7496954}")
public:
    XMatrix4 m_PoseMatrix = XMatrix4::Identity;
    XMatrix4 m_Transform = XMatrix4::Identity;
    bool m_Affine = false;

    // Transform = PoseMatrix * modelView.
    void UpdateTransform(const XMatrix4& modelView) { m_Transform.Multiply(m_PoseMatrix, modelView); }
};
