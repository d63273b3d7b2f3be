#include "engine/scene/graph/XProxy.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XProxy, XNode, 0)
