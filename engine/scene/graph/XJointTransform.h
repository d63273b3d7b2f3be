#pragma once
// XJointTransform: a skeleton joint. p -> p * diag(Scale) * RotateAxis * Rotate *
// JointOrientation + Translate, the axis and orientation rotations in XYZ order.
#include "engine/scene/graph/XTransform.h"

class XJointTransform : public XTransform
{
    ZEF_DECLARE_CLASS(XJointTransform, XTransform, "{2752ea87-bad4-48ec-af92-86470a92b186}")
public:
    void UpdateMatrix();

    const XVector3& GetRotateAxis() const { return m_RotateAxis; }
    const XVector3& GetJointOrientation() const { return m_JointOrientation; }
    void SetRotateAxis(const XVector3& v)
    {
        m_RotateAxis = v;
        ZefMarkModified(this);
    }
    void SetJointOrientation(const XVector3& v)
    {
        m_JointOrientation = v;
        ZefMarkModified(this);
    }

private:
    XVector3 m_RotateAxis = {0.0f, 0.0f, 0.0f};
    XVector3 m_JointOrientation = {0.0f, 0.0f, 0.0f};
};
