#pragma once
// XRenderSetTarget: a render-to-image shape that selects the target. The OpenGL renderer
// draws nothing for it.
#include "engine/scene/graph/XShape.h"

class XRenderSetTarget : public XShape
{
    ZEF_DECLARE_CLASS(XRenderSetTarget, XShape, "{e80445e4-3879-4eec-9134-87a0103e538a}")
};
