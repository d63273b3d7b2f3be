#pragma once
// XViewPlaneAlignTransform: evaluated like XTransform; the cull-sort then replaces the rotation
// of the accumulated model-view matrix by Scale, so the subtree faces the view plane.
#include "engine/scene/graph/XTransform.h"

class XViewPlaneAlignTransform : public XTransform
{
    ZEF_DECLARE_CLASS(XViewPlaneAlignTransform, XTransform, "{87d5e0b2-bb99-47fe-ae60-30cf894ccd79}")
};
