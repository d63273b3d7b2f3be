#include "engine/scene/data/geometry/XIndexedQuadSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XIndexedQuadSet, XIndexedGeoSet, 0)
