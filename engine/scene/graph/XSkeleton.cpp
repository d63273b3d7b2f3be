/*
 * Registers the parallel per-joint arrays of a skeleton, without defaults.
 */
#include "engine/scene/graph/XSkeleton.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XSkeleton, XNode, .Schema = true)

ZefResult XSkeleton::Schema(XContainerClass* cls)
{
    cls->AddMField(ZEF_MFIELD(XSkeleton, m_JointTransforms, "JointTransforms", XVT_Matrix4f));
    // Entries are single bytes, so a value here can only lie between 0 and 255. The entry at one
    // index belongs to the same joint as that index in the other arrays.
    cls->AddMField(ZEF_MFIELD(XSkeleton, m_ParentTransforms, "ParentTransforms", XVT_Uint8));
    cls->AddMField(ZEF_MFIELD(XSkeleton, m_JointNames, "JointNames", XVT_String));
    cls->AddMField(ZEF_MFIELD(XSkeleton, m_PoseMatrices, "PoseMatrices", XVT_Matrix4f));
    cls->AddMField(ZEF_MFIELD(XSkeleton, m_Transforms, "Transforms", XVT_Matrix4f));
    return cls->FinishSchema();
}
