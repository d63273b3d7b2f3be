#include "engine/scene/data/vertex/XVertexDataSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XVertexDataSet, XContainer, 0)
