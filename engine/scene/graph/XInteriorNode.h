#pragma once
// XInteriorNode: a node with children, visited in array order.
#include "engine/runtime/described/MField.h"
#include "engine/scene/graph/XNode.h"

class XInteriorNode : public XNode
{
    ZEF_DECLARE_CLASS(XInteriorNode, XNode, "{8be307a9-b705-4753-9d80-55f01b2122f8}")
public:
    // Reads the stored fields, then refuses array elements of the wrong class.
    ZefResult Read(XObjectInputStream* stream) override;

    MFieldRefArray<XNode> m_Children;

    uint32_t GetChildCount() const { return m_Children.GetCount(); }
    XNode* GetChild(uint32_t index) const { return index < m_Children.GetCount() ? m_Children[index] : nullptr; }
    ZefResult AddChild(XNode* child) { return m_Children.Append(child); }
};
