#include "engine/scene/data/vertex/XTexCoordSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XTexCoordSet, XVertexDataSet, 0)
