#pragma once
// XMatrix: a core that transforms its group's children by Matrix (applied before the matrix
// the traversal already carries). Flags is stored with the matrix and read by no action.
#include "engine/runtime/math/XMatrix43.h"
#include "engine/scene/graph/XCore.h"

class XMatrix : public XCore
{
    ZEF_DECLARE_CLASS(XMatrix, XCore, "{51672d19-b40a-4e08-b836-72a4cc51a649}")
public:
    XMatrix43 m_Matrix = XMatrix43::Identity;
    uint32_t m_Flags = 0;
};
