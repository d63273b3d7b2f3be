#include "engine/scene/data/vertex/XColorSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XColorSet, XVertexDataSet, 0)
