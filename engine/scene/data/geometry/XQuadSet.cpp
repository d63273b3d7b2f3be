#include "engine/scene/data/geometry/XQuadSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XQuadSet, XGeoSet, 0)
