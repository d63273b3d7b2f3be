#pragma once
// XProxy: a node that the gather-scene action hands to the scene with its path.
#include "engine/scene/graph/XNode.h"

class XProxy : public XNode
{
    ZEF_DECLARE_CLASS(XProxy, XNode, "{3f53286e-6847-46d1-a9d3-5be9e91d3a15}")
};
