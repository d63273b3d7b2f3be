#include "engine/scene/data/vertex/XNormalSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XNormalSet, XVertexDataSet, 0)
