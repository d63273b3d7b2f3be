/*
 * Implements XCoordSet as a scene container on XVertexDataSet, without own fields.
 */
#include "engine/scene/XCoordSet.h"

#include "engine/runtime/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XCoordSet, XVertexDataSet, 0)
