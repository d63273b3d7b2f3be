#pragma once
// XGroup: an interior node with an optional core that applies to all its children. Without a
// core a group behaves as a plain interior node.
#include "engine/scene/graph/XCore.h"
#include "engine/scene/graph/XInteriorNode.h"

class XGroup : public XInteriorNode
{
    ZEF_DECLARE_CLASS(XGroup, XInteriorNode, "{ded0cdae-4db7-42e2-84a7-8bc056730ba7}")
public:
    ~XGroup() override;

    XCore* m_Core = nullptr;

    XCore* GetCore() const { return m_Core; }
    void SetCore(XCore* core) { ZefReplaceRef(m_Core, core); }
};
