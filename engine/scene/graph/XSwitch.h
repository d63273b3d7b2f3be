#pragma once
// XSwitch: one ChildMask bit per child of the group (bit i for child i). The traversals of the
// engine visit every child whatever the mask says.
#include "engine/scene/graph/XCore.h"

class XSwitch : public XCore
{
    ZEF_DECLARE_CLASS(XSwitch, XCore, "{6d0b4510-61b3-44f0-a283-c117e3b45abf}")
public:
    uint64_t m_ChildMask = 0;
};
