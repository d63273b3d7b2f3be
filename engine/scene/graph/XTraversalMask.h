#pragma once
// XTraversalMask: the group's children are visited only by actions whose traversal mask
// shares a bit with Mask.
#include "engine/scene/graph/XCore.h"

class XTraversalMask : public XCore
{
    ZEF_DECLARE_CLASS(XTraversalMask, XCore, "{205cef8f-1718-4ccf-9394-132c0353af8e}")
public:
    uint32_t m_Mask = 0x7FFFFFFF;
};
