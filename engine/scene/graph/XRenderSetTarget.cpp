#include "engine/scene/graph/XRenderSetTarget.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XRenderSetTarget, XShape, 0)
