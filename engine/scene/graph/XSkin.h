#pragma once
// XSkin: an interior node whose Skeleton (any node holding the bones) is visited before the
// children.
#include "engine/scene/graph/XInteriorNode.h"

class XSkin : public XInteriorNode
{
    ZEF_DECLARE_CLASS(XSkin, XInteriorNode, "{428c389d-f4f7-41bd-aa94-359ead62df6e}")
public:
    ~XSkin() override;

    XNode* m_Skeleton = nullptr;

    void SetSkeleton(XNode* skeleton) { ZefReplaceRef(m_Skeleton, skeleton); }
};
