/*
 * Describes the skeleton reference of a skin and releases it at destruction.
 */
#include "engine/scene/graph/XSkin.h"

#include "engine/runtime/described/XValueType.h"

namespace {
// The class is XNode, not XSkeleton, so a whole subtree of bones can be attached.
const XContainerRefInfo kSkeletonClass = {"XNode", {nullptr, nullptr}};
}

ZEF_IMPLEMENT_CLASS(XSkin, XInteriorNode, .Schema = true)

XSkin::~XSkin()
{
    ZefReplaceRef(m_Skeleton, nullptr);
}

ZefResult XSkin::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XSkin, m_Skeleton, "Skeleton", XVT_Container, 0, &kSkeletonClass, nullptr));
    return cls->FinishSchema();
}
