#include "engine/scene/graph/XViewPlaneAlignTransform.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XViewPlaneAlignTransform, XTransform, 0)
