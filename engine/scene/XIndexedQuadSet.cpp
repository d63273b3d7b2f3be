/*
 * Implements XIndexedQuadSet as a scene container on XIndexedGeoSet, without own fields.
 */
#include "engine/scene/XIndexedQuadSet.h"

#include "engine/runtime/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XIndexedQuadSet, XIndexedGeoSet, 0)
