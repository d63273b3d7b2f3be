#pragma once
// XChildSelector: the cull-sort visits only child SelectedChild of the group (none when it is
// not below the child count); other actions visit every child.
#include "engine/scene/graph/XCore.h"

class XChildSelector : public XCore
{
    ZEF_DECLARE_CLASS(XChildSelector, XCore, "{8e446eea-06d9-4573-abd0-99632618c817}")
public:
    uint32_t m_SelectedChild = 0;
    // The cull-sort's handler lives with the traversal rows (XSceneDataTraversal::VisitSelectedChild).
};
