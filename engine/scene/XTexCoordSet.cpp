/*
 * Implements XTexCoordSet as a scene container on XVertexDataSet, without own fields.
 */
#include "engine/scene/XTexCoordSet.h"

#include "engine/runtime/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XTexCoordSet, XVertexDataSet, 0)
