#pragma once
// XSkeleton: the bones of a skeleton as parallel arrays, one entry per joint.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/text/XString.h"
#include "engine/scene/graph/XNode.h"

class XSkeleton : public XNode
{
    ZEF_DECLARE_CLASS(XSkeleton, XNode, "{19663b3f-0e63-452c-8c44-236a541e9c70}")
public:
    MFieldArray<XMatrix4> m_JointTransforms;
    MFieldArray<uint8_t> m_ParentTransforms;
    MFieldArray<XString> m_JointNames;
    MFieldArray<XMatrix4> m_PoseMatrices;
    MFieldArray<XMatrix4> m_Transforms;
};
