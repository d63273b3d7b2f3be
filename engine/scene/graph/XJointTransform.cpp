/*
 * Adds the two extra rotations of a joint as source fields and builds the joint's matrix from them
 * and the inherited translate, rotate and scale. Only m_Rotate follows m_RotateOrder.
 */
#include "engine/scene/graph/XJointTransform.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XJointTransform, XTransform, .Schema = true)

ZefResult XJointTransform::Schema(XContainerClass* cls)
{
    const XVector3 zero = {0.0f, 0.0f, 0.0f};
    AddSourceField(cls, ZEF_FIELD(XJointTransform, m_RotateAxis, "RotateAxis", XVT_Vector3f), &zero);
    AddSourceField(cls, ZEF_FIELD(XJointTransform, m_JointOrientation, "JointOrientation", XVT_Vector3f), &zero);
    return cls->FinishSchema();
}

void XJointTransform::UpdateMatrix()
{
    ZefClearModified(this);
    XMatrix3 axis, rotate, orientation, partial;
    ZefEulerToMatrix(m_RotateAxis, kRotateOrderXYZ, axis);
    ZefEulerToMatrix(m_Rotate, m_RotateOrder, rotate);
    ZefEulerToMatrix(m_JointOrientation, kRotateOrderXYZ, orientation);
    // Points are row vectors, so the left factor acts first: axis, then rotate, then orientation.
    partial.Multiply(axis, rotate);
    m_Matrix.R.Multiply(partial, orientation);
    // Scaling the rows of the finished product puts the scale ahead of all three rotations.
    m_Matrix.R.Scale(m_Scale.x, m_Scale.y, m_Scale.z);
    m_Matrix.T = m_Translate;
}
