/*
 * Implements XQuadSet as a scene container on XGeoSet, without own fields.
 */
#include "engine/scene/XQuadSet.h"

#include "engine/runtime/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XQuadSet, XGeoSet, 0)
